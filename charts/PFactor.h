// Factor analysis by the centroid method without its window: the value file, the two
// passes with every intermediate matrix kept for the window's grids, and the diagram file
// handed on to the point diagram.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Error ids of the factor analysis (unit 82).
enum : int32_t {
  kFaSourceOpen = 82010300,
  kFaVarNumber = 82010400,   // variable number of a "#" line
  kFaRowField = 82010500,
  kFaVarField = 82010600,
  kFaValueField = 82010700,
  kFaVarRange = 82010801,    // variable number outside 1..16
  kFaRowRange = 82010901,    // row number outside 1..256
  kFaNoKnownValue = 82011001,  // a variable whose every value is missing
  kFaTotalNotPositive = 82011101,  // total of a factor's column sums not above 0
  kFaSourceRead = 82011201,
  kFaDiagramWrite = 82011301,
  kFaNoValues = 82011401,    // no value line: the file holds no data
};

constexpr int kFaMaxVars = 16;
constexpr int kFaMaxRows = 256;
constexpr double kFaMissing = 99.0;

// Row-major square or rectangular matrix of doubles sized by its input.
struct FaMatrix {
  int rows = 0, cols = 0;
  std::vector<double> v;
  void Resize(int r, int c) { rows = r; cols = c; v.assign(size_t(r) * c, 0.0); }
  double &operator()(int r, int c) { return v[size_t(r) * cols + c]; }
  double operator()(int r, int c) const { return v[size_t(r) * cols + c]; }
};

// The value file as read: cells no line names hold 0, missing cells kFaMissing.
struct FactorData {
  int nRows = 0, nVars = 0;
  FaMatrix raw;                     // nRows x nVars
  std::vector<std::string> names;   // kFaMaxVars names, "" when unnamed
};

// Reads a value file (0 or the pushed error id; the error's text is the line).
int32_t ReadFactorData(const std::string &fileName, FactorData &data);
// The same from lines already in memory (the fuzz target and tests use it).
int32_t ParseFactorLines(const std::vector<std::string> &lines, FactorData &data);

// Per-variable column statistics of a value matrix: known (not 99) count, mean, s.
struct FaColumnStats {
  std::vector<int> count;
  std::vector<double> mean;
  std::vector<double> sd;          // 0 for a variable left unstandardised
  std::vector<bool> standardised;
};

// One pass of the centroid extraction with every stage kept.
struct FactorPass {
  FaColumnStats rawStats, stdStats;
  FaMatrix standard;     // standardised values, missing as 99
  FaMatrix corr;         // correlations, diagonal 0
  std::vector<double> diag1;  // diagonal estimates put into corr
  FaMatrix withDiag;     // correlations with the diagonal estimates
  double total1 = 0;     // T
  std::vector<double> a;
  FaMatrix residual;
  std::vector<bool> reflected;
  FaMatrix reflectedM;   // reflected residuals with the new diagonal
  double total2 = 0;     // T2
  std::vector<double> b, h;
};

// Runs one pass; diagonal empty takes the greatest correlation per variable (first pass),
// otherwise the given estimates (the second pass takes the first's communalities).
int32_t RunFactorPass(const FactorData &data, const std::vector<double> &diagonal, FactorPass &pass);
// Both passes; out[1] holds the loadings the diagram uses.
int32_t RunFactorAnalysis(const FactorData &data, FactorPass out[2]);

// Column sums of a square matrix (with or without its diagonal) and their total.
std::vector<double> ColumnSums(const FaMatrix &m, bool withDiagonal, double &total);

// Grid texts: numbers with 3 decimals; column-sum cells without trailing zeros.
std::string FaCellText(double x);
std::string FaSumText(double x);

// <source folder>/<source name>_D.MVQ
std::string FactorDiagramName(const std::string &sourceFile);
// Writes the diagram file; 0 or the pushed error id.
int32_t WriteFactorDiagram(const std::string &sourceFile, const std::string &diagramFile,
                           const std::vector<std::string> &names, const std::vector<double> &a,
                           const std::vector<double> &b);
