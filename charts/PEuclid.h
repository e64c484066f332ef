// Euclidean analysis (numerical taxonomy) without its window: the characteristic data
// file read into a value matrix, the cluster run's work files, the text report converted
// to RTF, the bar chart file and the two-characteristic point diagram file. Everything is
// named from the source name S (S.X: S with extension X; S_x: S without extension, then x).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kEuclidHeaderMax = 5;
constexpr int kEuclidCatalogueMax = 128;
constexpr int kEuclidCharsMax = 40;
constexpr int kEuclidItemsMax = 512;
constexpr int kEuclidInfoMax = 4;
constexpr int kEuclidValueTextsMax = 10;
constexpr int kEuclidSlots = 16;  // per item: 1-4 INFO lines, 5-14 value texts, 15 identification
constexpr int kEuclidLeafBlock = 10240;
constexpr double kEuclidMissing = 99.0;

// Error ids (units 72 and 73).
enum : int32_t {
  kEuAppliedEntry = 72050200,
  kEuSourceOpen = 73050100,
  kEuIdNumber = 73050300,
  kEuValueField = 73050400,   // + 100 * (field - 1)
  kEuRatioZero = 73050804,    // warning: an "R" value divided by 0 stays missing
  kEuTooMany = 73050901,      // more lines than a fixed table of the analysis holds
  kEuNoItems = 73051001,      // no item: the file holds no data
  kEuLstCreate = 73010100,
  kEuMtxCreate = 73010200,
  kEuDistances = 73010300,
  kEuMerge = 73010400,
  kEuAscCreate = 73020100,
  kEuTmpOpen = 73020200,
  kEuTabOpen = 73020300,
  kEuGroupStart = 73020400,       // first group line, value table (also field 2 or 3 of an area line)
  kEuLeafItem = 73020500,         // value table
  kEuGroupStartNext = 73020600,   // value table
  kEuGroupStartList = 73020700,   // first group line, main list
  kEuGroupName = 73020800,
  kEuGroupLabel = 73020900,
  kEuResCreate = 73021000,
  kEuLeafItemList = 73021100,
  kEuGroupStartListNext = 73021200,
  kEuGroupNameNext = 73021300,
  kEuGroupLabelNext = 73021400,
  kEuConvert = 73021500,
  kEuChartCreate = 73030100,
  kEuChartTmpOpen = 73030200,
  kEuChartTabOpen = 73030300,
  kEuChartGroupStart = 73030400,
  kEuChartGroupLabel = 73030500,
  kEuChartLeafItem = 73030600,
  kEuChartGroupStartNext = 73030700,
  kEuChartGroupLabelNext = 73030800,
  kEuDiagramCreate = 73040100,
  kEuDiagramTmpOpen = 73040300,
  kEuDiagramLeafItem = 73040400,
};

struct EuclidCharacteristic {
  uint8_t number = 0;  // catalogue number 1..128
  char letter = 0;     // V minimum, B maximum, D average, R ratio
  std::string name;    // applied name, at most 77 characters ("" for another letter)
};

struct EuclidCatalogueEntry {
  std::string code;  // at most 5 characters
  std::string name;  // at most 58 characters
};

struct EuclidData {
  std::vector<std::string> header;
  std::array<EuclidCatalogueEntry, kEuclidCatalogueMax> catalogue;
  std::vector<EuclidCharacteristic> chars;
  int32_t nItems = 0;
  std::vector<double> matrix = std::vector<double>(size_t(kEuclidCharsMax) * kEuclidItemsMax, kEuclidMissing);
  std::vector<std::array<std::string, kEuclidSlots>> texts;  // item i at i - 1, slot n at n - 1
  std::vector<int32_t> coverage;                            // per characteristic

  int32_t NChars() const { return static_cast<int32_t>(chars.size()); }
  // Characteristic k (1-based) of item i (1-based).
  double &Cell(int k, int i) { return matrix[size_t(k - 1) * kEuclidItemsMax + size_t(i - 1)]; }
  double Cell(int k, int i) const { return matrix[size_t(k - 1) * kEuclidItemsMax + size_t(i - 1)]; }
  const std::string &Text(int i, int slot) const { return texts[size_t(i - 1)][size_t(slot - 1)]; }
  void Reset();
};

struct EuclidOptions {
  bool cluster = true;
  bool text = true;
  bool textFull = true;
  bool renumber = true;
  bool deleteTemp = true;
};

// S with the extension ext, and S without extension followed by suffix.
std::string EuclidFile(const std::string &source, const char *ext);
std::string EuclidSuffixFile(const std::string &source, const char *suffix);

// Reads the characteristic data file (found by lookup). Returns 0 or the first error id;
// every error is on the stack (a warning alone returns 0).
int32_t ReadEuclidData(const std::string &source, EuclidData &data);
// The same from lines already read (the fuzz target uses it).
int32_t ParseEuclidLines(const std::vector<std::string> &lines, EuclidData &data);

// Cluster run: S.LST and S.MTX, then the cluster engine's distances and merge list (S.CLT).
int32_t WriteEuclidMatrix(const EuclidData &data, const std::string &source);
int32_t RunEuclidEngine(const EuclidData &data, const std::string &source);
// S.DAT: every line of S.MDS after the item's leaf position and a TAB (skipped quietly
// when S.MDS cannot be read or S.DAT not written).
void WriteEuclidSimilarityTable(const std::string &source, const std::vector<int32_t> &leafPositions);
// Deletes S.LST, S.MTX, S.DIS, S.CLT and S.MDS, each by its own name when it exists.
void DeleteEuclidWorkFiles(const std::string &source);

// The report: S.ASC converted to S.RTF (full) or SX.RTF; rtfName gets the name.
int32_t WriteEuclidReport(const EuclidData &data, const EuclidOptions &options, const std::string &source,
                          std::string *rtfName = nullptr);
// S_Chart.MVQ, the bar chart of the leaf order.
int32_t WriteEuclidChart(const EuclidData &data, const EuclidOptions &options, const std::string &source);
// S_Diagramm.MVQ of characteristics x and y (1-based).
int32_t WriteEuclidDiagram(const EuclidData &data, const EuclidOptions &options, const std::string &source, int x,
                           int y);
