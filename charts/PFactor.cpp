/*
 * Reads variable values from text lines and extracts two factors from their correlations.
 * ReadFactorData loads the lines and ParseFactorLines turns them into a matrix with names.
 * RunFactorAnalysis then runs RunFactorPass twice, the second time with the communalities h of the
 * first pass as the diagonal, so the order is fixed. WriteFactorDiagram saves a pair of loading
 * columns as a point diagram. Nothing is kept between calls: results travel in FactorData and
 * FactorPass, and failures are pushed on the error stack and returned as ids.
 */
#include "charts/PFactor.h"

#include <algorithm>
#include <cmath>

#include "charts/ChartLineError.h"
#include "charts/HGrafikDraw.h"
#include "support/HSDsk17.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {
// Pushes a support routine's error with the own id passed on; the run answers the own id.
int32_t PassOn(int32_t r, int32_t own, const std::string &text) {
  PushErr(r, own, text);
  return own;
}

// The exact comparison works because the marker is stored and copied, never calculated. A measured
// value of exactly 99 therefore counts as missing too.
bool Known(double x) { return x != kFaMissing; }

// Count and mean of the known values of each column.
void ColumnStats(const FaMatrix &m, FaColumnStats &st) {
  // Only count and mean are set here; sd and standardised stay as the caller has them. A column
  // without known values keeps mean 0, which avoids a division by 0.
  st.count.assign(m.cols, 0);
  st.mean.assign(m.cols, 0.0);
  for (int c = 0; c < m.cols; ++c) {
    double sum = 0;
    for (int r = 0; r < m.rows; ++r)
      if (Known(m(r, c))) { ++st.count[c]; sum += m(r, c); }
    if (st.count[c] > 0) st.mean[c] = sum / st.count[c];
  }
}

// The greatest off-diagonal entry of each row, not less than 0.
std::vector<double> GreatestOffDiagonal(const FaMatrix &m) {
  // Signed values are compared, not magnitudes: a row with -0.7 and 0.2 gives 0.2, and a row of
  // negative entries gives 0.
  std::vector<double> d(m.rows, 0.0);
  for (int i = 0; i < m.rows; ++i)
    for (int j = 0; j < m.cols; ++j)
      if (j != i) d[i] = std::max(d[i], m(i, j));
  return d;
}
}  // namespace

int32_t ParseFactorLines(const std::vector<std::string> &lines, FactorData &data) {
  data = FactorData{};
  data.names.assign(kFaMaxVars, "");
  FaMatrix cells;
  // Full size from the start, because the largest row and variable are known only after the last
  // line. A cell named twice keeps its later value.
  cells.Resize(kFaMaxRows, kFaMaxVars);
  // The counts and the matrix are sized together on every way out: after a bad line the
  // values read before it stay usable, never counts without their cells.
  const int32_t result = [&]() -> int32_t {
    int n = 0;
    for (const std::string &original : lines) {
      // Blank and comment lines count as well, so the number in an error text matches the line in
      // the file.
      ++n;
      std::string line = TrimmedCopy(original);
      if (line.empty() || line[0] == ';') continue;  // empty lines say nothing
      if (line[0] == '#') {
        size_t semi = line.find(';');
        int32_t v = 0;
        // For "#3;Length" the semicolon is at 2, so one character, "3", is parsed and "Length"
        // becomes names[2]. A "#3" without semicolon clears the name. Name lines leave nVars
        // alone: only value lines make a variable count.
        if (int32_t r = ParseInt(TrimmedCopy(line.substr(1, semi == std::string::npos ? std::string::npos : semi - 1)), v);
            r != 0)
          return PassOn(r, kFaVarNumber, ChartLineErrorText(60, n, original));
        if (v < 1 || v > kFaMaxVars) return PushChartLineError(kFaVarRange, 0, 60, n, original);
        data.names[v - 1] = semi == std::string::npos ? std::string() : CutToSlot(line.substr(semi + 1), 64);
        continue;
      }
      std::string f[3];
      size_t start = 0;
      for (int k = 0; k < 3; ++k) {
        size_t semi = line.find(';', start);
        // After the last semicolon start lies one past the end. The find then yields npos, and
        // std::min keeps substr from throwing, so absent fields come out empty. Text after a third
        // semicolon is ignored.
        f[k] = TrimmedCopy(line.substr(std::min(start, line.size()), semi == std::string::npos ? std::string::npos : semi - start));
        start = semi == std::string::npos ? line.size() + 1 : semi + 1;
      }
      int32_t row = 0, var = 0;
      double value = 0;
      // The id is calculated, so the three field ids must stay 100 apart: k = 2 gives 82010500 +
      // 200 = kFaValueField. An empty row field does not get here, since such a line starts with
      // ';' and was skipped as a comment.
      for (int k = 0; k < 3; ++k)  // a missing field is no number
        if (f[k].empty()) return PassOn(1020101, kFaRowField + 100 * k, ChartLineErrorText(60, n, original));
      if (int32_t r = ParseInt(f[0], row); r != 0) return PassOn(r, kFaRowField, ChartLineErrorText(60, n, original));
      if (int32_t r = ParseInt(f[1], var); r != 0) return PassOn(r, kFaVarField, ChartLineErrorText(60, n, original));
      if (int32_t r = ParseReal(f[2], value); r != 0) return PassOn(r, kFaValueField, ChartLineErrorText(60, n, original));
      if (row < 1 || row > kFaMaxRows) return PushChartLineError(kFaRowRange, 0, 60, n, original);
      if (var < 1 || var > kFaMaxVars) return PushChartLineError(kFaVarRange, 0, 60, n, original);
      // Raised only after both range checks, so a rejected line cannot enlarge the matrix.
      // "5;2;1.5" makes nRows at least 5, nVars at least 2 and sets cell (4, 1).
      data.nRows = std::max(data.nRows, int(row));
      data.nVars = std::max(data.nVars, int(var));
      cells(row - 1, var - 1) = value;
    }
    return 0;
  }();
  data.raw.Resize(data.nRows, data.nVars);
  for (int r = 0; r < data.nRows; ++r)
    for (int c = 0; c < data.nVars; ++c) data.raw(r, c) = cells(r, c);
  return result;
}

int32_t ReadFactorData(const std::string &fileName, FactorData &data) {
  std::string name = fileName;
  TextFile f;
  if (int32_t r = OpenTextFile(name, f, true, true, 0); r != 0) return PassOn(r, kFaSourceOpen, fileName);
  std::vector<std::string> lines;
  std::string line;
  while (ReadTextLine(f, line, 1024)) lines.push_back(line);
  // The close result is checked before parsing, so that a failed read is not taken for a shorter
  // file.
  if (int32_t r = CloseFileResult(f); r != 0) return PassOn(r, kFaSourceRead, fileName);
  if (int32_t r = ParseFactorLines(lines, data); r != 0) return r;
  // Blank, comment and name lines only: as empty as a file of 0 bytes, not a chart of nothing.
  if (data.nRows == 0) return PushErr(kFaNoValues, 0, fileName);
  return 0;
}

std::vector<double> ColumnSums(const FaMatrix &m, bool withDiagonal, double &total) {
  std::vector<double> s(m.cols, 0.0);
  total = 0;
  for (int c = 0; c < m.cols; ++c) {
    for (int r = 0; r < m.rows; ++r)
      if (withDiagonal || r != c) s[c] += m(r, c);
    total += s[c];
  }
  return s;
}

int32_t RunFactorPass(const FactorData &data, const std::vector<double> &diagonal, FactorPass &p) {
  const int nR = data.nRows, nV = data.nVars;
  // Clears the whole pass first. The diagonal must therefore not be a member of the same p, or it
  // would be emptied before use; RunFactorAnalysis hands over out[0].h while filling out[1].
  p = FactorPass{};
  // Raw statistics and standardising.
  ColumnStats(data.raw, p.rawStats);
  p.rawStats.sd.assign(nV, 0.0);
  p.rawStats.standardised.assign(nV, false);
  p.standard.Resize(nR, nV);
  for (int c = 0; c < nV; ++c) {
    if (p.rawStats.count[c] == 0)
      return PushErr(kFaNoKnownValue, 0, IntStr(c + 1) + " " + data.names[c]);
    double q = 0;
    const double mean = p.rawStats.mean[c];
    for (int r = 0; r < nR; ++r)
      if (Known(data.raw(r, c))) q += (data.raw(r, c) - mean) * (data.raw(r, c) - mean);
    if (q == 0) continue;  // constant: left as it is, its column stays 0
    // Divides by count - 1, which is at least 1 here: a single known value gives q = 0 and was
    // skipped above. Values 1, 2, 3 have mean 2, q = 2 and s = 1, and become -1, 0, 1.
    const double s = std::sqrt(q / (p.rawStats.count[c] - 1));
    p.rawStats.sd[c] = s;
    p.rawStats.standardised[c] = true;
    for (int r = 0; r < nR; ++r)
      p.standard(r, c) = Known(data.raw(r, c)) ? (data.raw(r, c) - mean) / s : kFaMissing;
  }
  ColumnStats(p.standard, p.stdStats);
  // Pairwise correlations over the rows where both are known.
  p.corr.Resize(nV, nV);
  for (int i = 0; i < nV; ++i)
    for (int j = i + 1; j < nV; ++j) {
      double sxy = 0, sxx = 0, syy = 0;
      // The means are those of each whole column, not of the shared rows alone. A pair without
      // spread, such as one with a constant variable, keeps correlation 0.
      const double mi = p.stdStats.mean[i], mj = p.stdStats.mean[j];
      for (int r = 0; r < nR; ++r) {
        const double x = p.standard(r, i), y = p.standard(r, j);
        if (!Known(x) || !Known(y)) continue;
        sxy += (x - mi) * (y - mj);
        sxx += (x - mi) * (x - mi);
        syy += (y - mj) * (y - mj);
      }
      if (sxx != 0 && syy != 0) p.corr(i, j) = p.corr(j, i) = sxy / (std::sqrt(sxx) * std::sqrt(syy));
    }
  // Factor 1.
  p.diag1 = diagonal.empty() ? GreatestOffDiagonal(p.corr) : diagonal;
  // Brings given estimates to one per variable: missing ones become 0, surplus ones are dropped.
  p.diag1.resize(nV, 0.0);
  p.withDiag = p.corr;
  for (int i = 0; i < nV; ++i) p.withDiag(i, i) = p.diag1[i];
  std::vector<double> sums = ColumnSums(p.withDiag, true, p.total1);
  // Written as a negation so that a NaN total is refused as well, before the square root is taken
  // and divided by.
  if (!(p.total1 > 0)) return PushErr(kFaTotalNotPositive, 0, RealStr(p.total1, 0, 3));
  p.a.resize(nV);
  // Two variables correlating at 0.64 get 0.64 on the diagonal, sums of 1.28 and a total of 2.56.
  // Each loading is then 1.28 / 1.6 = 0.8, and the residuals come to about 0.
  for (int i = 0; i < nV; ++i) p.a[i] = sums[i] / std::sqrt(p.total1);
  // Residuals.
  p.residual = p.withDiag;
  for (int i = 0; i < nV; ++i)
    for (int j = 0; j < nV; ++j) p.residual(i, j) -= p.a[i] * p.a[j];
  // Reflection, variable by variable on the matrix as it stands.
  p.reflectedM = p.residual;
  FaMatrix &m = p.reflectedM;
  p.reflected.assign(nV, false);
  for (int i = 0; i < nV; ++i) {
    int below = 0;
    for (int j = 0; j < nV; ++j)
      if (m(i, j) < -0.001) ++below;
    // More than half of the row must be clearly negative: at least 3 entries for 4 or 5 variables.
    // The diagonal entry counts too.
    if (below <= nV / 2) continue;
    p.reflected[i] = true;
    // Row and column change together to keep the matrix symmetric. Later variables are judged on
    // these changed values, so the loop order affects the result.
    for (int j = 0; j < nV; ++j) m(i, j) = m(j, i) = std::fabs(m(i, j));
  }
  std::vector<double> d2 = GreatestOffDiagonal(m);
  for (int i = 0; i < nV; ++i) m(i, i) = d2[i];
  // Factor 2: no second factor is left when its total is 0.
  sums = ColumnSums(m, true, p.total2);
  p.b.assign(nV, 0.0);
  p.h.resize(nV);
  for (int i = 0; i < nV; ++i) {
    if (p.total2 != 0) p.b[i] = sums[i] / std::sqrt(std::fabs(p.total2));
    // Reflection made the sums positive for this variable; the sign goes back into its loading
    // here. h does not depend on it, since b is squared.
    if (p.reflected[i]) p.b[i] = -p.b[i];
    p.h[i] = p.a[i] * p.a[i] + p.b[i] * p.b[i];
  }
  return 0;
}

int32_t RunFactorAnalysis(const FactorData &data, FactorPass out[2]) {
  if (int32_t r = RunFactorPass(data, {}, out[0]); r != 0) return r;
  return RunFactorPass(data, out[0].h, out[1]);
}

std::string FaCellText(double x) { return RealStr(x, 0, 3); }

std::string FaSumText(double x) {
  std::string t = RealStr(x, 0, 3);
  // Zeros are cut only behind a decimal point, so "100" would stay whole. "1.500" becomes "1.5",
  // "2.000" becomes "2", and "-0.000" ends as "-0" and is turned into "0".
  if (t.find('.') != std::string::npos) {
    while (!t.empty() && t.back() == '0') t.pop_back();
    if (!t.empty() && t.back() == '.') t.pop_back();
  }
  if (t == "-0" || t.empty()) t = "0";
  return t;
}

std::string FactorDiagramName(const std::string &sourceFile) {
  return DirPart(sourceFile) + NameWithoutExt(FileNamePart(sourceFile)) + "_D.MVQ";
}

int32_t WriteFactorDiagram(const std::string &sourceFile, const std::string &diagramFile,
                           const std::vector<std::string> &names, const std::vector<double> &a,
                           const std::vector<double> &b) {
  std::vector<std::string> out = {
      ";C: Faktorendiagramm aus " + NameWithoutExt(sourceFile), ";D: 6,MVQFAC.CFG,,0,0,0", "LABEL X;f1",
      "LABEL Y;f2", "LABEL HEAD;" + FileNamePart(sourceFile)};
  // Stops at the shorter of the two loading columns. A variable beyond the names gets an empty
  // last field.
  for (size_t v = 0; v < a.size() && v < b.size(); ++v)
    out.push_back("DATA POINT;" + RealStr(a[v], 6, 3) + ";" + RealStr(b[v], 6, 3) + ";" +
                  (v < names.size() ? names[v] : std::string()));
  std::string text;
  for (const std::string &line : out) text += line + "\r\n";
  // The diagram takes the file's name only when whole: a full or failing disk leaves the old one.
  if (int32_t r = WriteBufferToFile(text.data(), diagramFile, static_cast<int64_t>(text.size()), kWriteNew, true))
    return PassOn(r, kFaDiagramWrite, diagramFile);
  return 0;
}
