/*
 * Counts how many ranges overlap each interval of a time raster and writes the counts as a new
 * tab-separated bar chart file. AdjustBarChart reads the source into records, takes boundaries
 * from a raster file or computes evenly spaced ones, then counts one block of equal group and name
 * at a time. Ages are held as values of 0 or below, so boundaries fall as their index rises. The
 * output is built in memory and written once at the end, so an earlier error leaves the target
 * untouched.
 */
#include "charts/PChartv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "charts/ChartLineError.h"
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

int32_t ReadLines(std::string name, std::vector<std::string> &lines, int32_t openId, bool search) {
  const std::string given = name;
  TextFile f;
  if (int32_t r = OpenTextFile(name, f, search, true, 0); r != 0) return PassOn(r, openId, given);
  std::string line;
  while (ReadTextLine(f, line, 1024)) lines.push_back(line);
  if (int32_t r = CloseFileResult(f); r != 0) return PassOn(r, openId, given);
  return 0;
}

// The title of a bar chart caption ";C: NAME.MVQ : title"; without ".MVQ" the file name.
std::string CaptionTitle(const std::string &caption, const std::string &source) {
  size_t p = UpperCopy(caption).find(".MVQ");
  if (p == std::string::npos) return FileNamePart(source);
  // For ";C: A.MVQ : Title" p goes from 5 to 12, the T; a caption ending sooner gives an empty
  // title.
  p += 4 + 3;  // ".MVQ" and " : "
  return p < caption.size() ? caption.substr(p) : std::string();
}
}  // namespace

int32_t ReadRangeLines(const std::vector<std::string> &lines, std::vector<RangeRecord> &ranges,
                       std::string &caption, std::vector<std::string> &hashLines) {
  static const int32_t fieldIds[4] = {kAdGroupField, kAdNameField, kAdFromField, kAdToField};
  ranges.clear();
  hashLines.clear();
  caption.clear();
  int n = 0;
  for (const std::string &line : lines) {
    ++n;
    if (line.empty()) continue;
    if (line[0] == ';') {
      if (n == 1) caption = line;
      continue;
    }
    if (line[0] == '#') {
      // Lines past the 64th and characters past the 80th are dropped without an error.
      if (hashLines.size() < 64) hashLines.push_back(line.substr(0, 80));
      continue;
    }
    std::string text = line.substr(0, line.find(';'));
    RangeRecord rec;
    std::string *texts[2] = {&rec.group, &rec.name};
    double *ages[2] = {&rec.from, &rec.to};
    for (int k = 0; k < 4; ++k) {
      int32_t r = k < 2 ? ReadLineField(text, '\t', 'S', k + 1, *texts[k], false)
                        : ReadLineField(text, '\t', 'R', k + 1, *ages[k - 2], false);
      // The first bad field ends the read; an error is pushed for it and for each required field
      // after it, but its own id is returned.
      if (r != 0) {
        for (int m = k; m < 4; ++m) PushErr(r, fieldIds[m], ChartLineErrorText(5, n, line));
        return fieldIds[k];
      }
    }
    // The result is ignored because the pattern may be missing; AdjustBarChart then writes "-1".
    ReadLineField(text, '\t', 'S', 5, rec.pattern, true);
    if (rec.group.size() > kAdTextMax || rec.name.size() > kAdTextMax || rec.pattern.size() > kAdTextMax)
      return PushChartLineError(kAdTextTooLong, 0, 5, n, line);
    if (ranges.size() >= size_t(kAdMaxEntries)) return PushChartLineError(kAdTooManyRanges, 0, 5, n, line);
    // Sources may give ages with either sign: 65 and -65 both become -65.
    if (rec.from > 0) rec.from = -rec.from;
    if (rec.to > 0) rec.to = -rec.to;
    ranges.push_back(std::move(rec));
  }
  return 0;
}

int32_t ReadRasterLines(const std::vector<std::string> &lines, std::vector<double> &boundary,
                        const std::string &fileName) {
  boundary.assign(2, 0.0);  // index 0 unused, entry 1 is 0
  int n = 0;
  for (const std::string &line : lines) {
    ++n;
    if (line.empty() || line[0] == ';') continue;
    double b = 0;
    if (int32_t r = ReadLineField(line, '\t', 'R', 2, b, false); r != 0)
      return PassOn(r, kAdRasterField, ChartLineErrorText(5, n, line, fileName));
    // Index 0 takes a slot, so a size of kAdMaxEntries + 1 means the raster is full.
    if (boundary.size() > size_t(kAdMaxEntries)) return PushChartLineError(kAdTooManyRasterLines, 0, 5, n, line, fileName);
    // Each interval lies between a boundary and the next older one: a raster listed oldest
    // first (or with a positive age) would count every range nowhere or in the wrong place.
    if (!(b < boundary.back())) return PushChartLineError(kAdRasterOrder, 0, 5, n, line, fileName);
    boundary.push_back(b);
  }
  return 0;
}

int32_t AdjustBarChart(const AdjustJob &job, AdjustResult *result) {
  AdjustResult local;
  AdjustResult &res = result ? *result : local;
  res = AdjustResult{};
  std::vector<std::string> lines, hashLines;
  std::string caption;
  if (int32_t r = ReadLines(job.source, lines, kAdSourceOpen, false); r != 0) return r;
  if (int32_t r = ReadRangeLines(lines, res.ranges, caption, hashLines); r != 0) return r;
  double max = -2000, min = 2000;
  for (const RangeRecord &g : res.ranges) {
    max = std::max({max, g.from, g.to});
    min = std::min({min, g.from, g.to});
  }
  std::vector<double> &bd = res.boundary;
  if (job.useRasterFile) {
    std::vector<std::string> rl;
    if (int32_t r = ReadLines(job.raster, rl, kAdRasterOpen, true); r != 0) return r;
    if (int32_t r = ReadRasterLines(rl, bd, job.raster); r != 0) return r;
  } else {
    const double range = max - min;
    // Shifts the raster up by a twentieth of the range while n covers 1.1 times it: ages -100 to 0
    // at accuracy 1 give 110 boundaries, from 4 down to -105.
    max += std::trunc(range / 20);
    const double n = std::trunc(1.1 * range / job.accuracy);
    // Tested while n is still a double, before the cast to int. Without ranges n is negative, no
    // boundary is added and only the head lines are written.
    if (n > kAdMaxEntries) return PushErr(kAdRasterTooBig, 0, "");
    bd.assign(1, 0.0);
    for (int k = 1; k <= int(n); ++k) bd.push_back(max - k * job.accuracy);
  }
  const int N = int(bd.size()) - 1;

  std::string out;
  auto write = [&](const std::string &text) {
    out += text + "\r\n";
    ++res.linesWritten;
  };
  write(";C: " + FileNamePart(job.target) + " : " + CaptionTitle(caption, job.source) + " / angepaszt");
  write(";D: 1," + job.cfg + "," + job.raster);
  for (const std::string &h : hashLines) write(h);

  std::vector<double> count(std::max(N + 1, 1), 0.0);
  std::string group, name, pattern;
  bool haveGroup = false, haveName = false;
  // Writes the finished block's nonzero intervals, oldest first, and clears the counts for the
  // next. It uses the current group, name and pattern, so it must run before these change.
  auto flush = [&]() {
    for (int k = N; k >= 2; --k) {
      if (count[k] == 0) continue;
      write(group + "\t" + name + "\t" + RealStr(bd[k], 7, 2) + "\t" + RealStr(bd[k - 1], 7, 2) + "\t" + pattern +
            "\t" + RealStr(count[k], 0, 0));
      res.greatest = std::max(res.greatest, count[k]);
    }
    std::fill(count.begin(), count.end(), 0.0);
    if (job.greatestCount) job.greatestCount(res.greatest);
  };
  const int total = int(res.ranges.size());
  for (int i = 0; i < total; ++i) {
    const RangeRecord &g = res.ranges[i];
    // Only neighbouring records form a block; a group and name that return later start a new one.
    if (!haveGroup || g.group != group) {
      if (haveGroup) flush();
      group = g.group;
      name = g.name;
      haveGroup = haveName = true;
    } else if (g.name != name) {
      if (haveName) flush();
      name = g.name;
      haveName = true;
    }
    pattern = g.pattern.empty() ? "-1" : g.pattern;
    // Interval k runs from bd[k] up to bd[k - 1]. Both comparisons are strict, so with boundaries
    // 0, -10, -20, -30 a range from -20 to -10 counts only in interval 3, not in those it merely
    // touches.
    for (int k = N; k >= 2; --k)
      if (g.from < bd[k - 1] && g.to > bd[k]) count[k] += 1;
    if (job.progress) job.progress(i + 1, total);
  }
  if (haveGroup) flush();
  // The chart takes the file's name only when whole: a full or failing disk leaves the old one.
  // error ids: 2020203
  if (int32_t r = WriteBufferToFile(out.data(), job.target, static_cast<int64_t>(out.size()), kWriteNew, true)) {
    res.linesWritten = 0;
    return PassOn(r, r == 2020203 ? kAdTargetCreate : kAdTargetWrite, job.target);
  }
  return 0;
}

bool ParseAccuracy(const std::string &text, double &accuracy) {
  double x = 0;
  // The negated range test also refuses a NaN; accuracy keeps its old value on failure.
  if (ParseReal(TrimmedCopy(text), x) != 0 || !(x >= kAdAccuracyMin && x <= kAdAccuracyMax)) return false;
  accuracy = x;
  return true;
}

std::string AccuracyText(double accuracy) {
  char buf[64];
  // 15 digits keep binary rounding out of the text: 0.1 stays "0.1", where 17 would give
  // 0.10000000000000001.
  std::snprintf(buf, sizeof buf, "%.15g", accuracy);
  return buf;
}
