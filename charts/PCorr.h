// Similarity analysis without its window: items (samples, localities) compared by the
// characteristics (taxa) they hold, or by a ready list of pair similarities; one of six
// coefficients per pair, the similarity matrix as a text file, average-linkage clustering
// into a merge list (.CLT) and the dendrogram opened on it through the view.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Error ids (unit 72).
enum : int32_t {
  kSimDataOpen = 72040100,
  kSimTooManyRecords = 72040301,  // text: the count
  kSimItemField = 72040400,       // passed on; text: columns 1-5
  kSimCharField = 72040500,       // passed on; text: columns 6-10
  kSimItemAbove = 72040601,       // text: the number
  kSimCharAbove = 72040701,
  kSimMatrixCreate = 72041200,    // text: the dimension
  kSimCompactFull = 72030101,
  kSimPairLine = 72032500,        // passed on
  kSimOrderTooLong = 72042601,
  kSimOrderLine = 72041400,       // passed on; text: the line
  kSimLabelLoad = 72041600,       // passed on; text: the label file
  kSimMatrixFileCreate = 72041700,
  kSimNoPair = 72041801,
  kSimMergeCreate = 72041900,
  kSimNumberBelowOne = 72042701,  // text: the line
  kSimTooManyLabels = 72042801,   // the matrix file holds 500 items at most
  kSimRepeatedLine = 72042904,    // warning: an item-characteristic line given twice
};

constexpr int32_t kSimRecordsMax = 49999;
constexpr int32_t kSimNumberMax = 10000;
constexpr int kSimHashLinesMax = 64;
constexpr int kSimOrderMax = 500;
constexpr int kSimLabelsMax = 10000;
constexpr size_t kSimLabelMax = 127;
// The matrix takes dimension^2 cells of 12 bytes in one list of at most 64 MiB.
constexpr int32_t kSimDimensionMax = 2364;

// The dimension of the last run (1000 before any); kept for the program run.
extern int32_t SimilarityMatrixDimension;

// "Simple Correlation [C]" .. "Baroni-Urbani [...]" for 1..6; "" otherwise.
const char *SimilarityCoefficientName(int coefficient);
// Value of coefficient 1..6 for two items with n1 and n2 characteristics of which c are
// shared, absences counted up to largestChar.
double SimilarityCoefficient(int coefficient, int32_t c, int32_t n1, int32_t n2, int32_t largestChar);

struct PresenceRecord {
  int32_t item = 0, characteristic = 0;
};

// A presence list as read: each item-characteristic pair once, in file order.
struct PresenceData {
  std::vector<PresenceRecord> records;
  std::vector<std::string> infoLines;  // ";I" texts for comment lines 3..16
  std::vector<std::string> hashLines;  // "#" lines for the head of the merge list
  int32_t largestItem = 0, largestCharacteristic = 0;
  int32_t repeated = 0;  // lines that named a pair again
};

// A pair list as read: (i, j, value) in file order.
struct PairRecord {
  int32_t i = 0, j = 0;
  double value = 0;
};
struct PairData {
  std::vector<PairRecord> pairs;
  int32_t largestItem = 0;
};

// Both readers push their errors; 0 or the id that ended the reading. A pair list keeps the
// pairs before an unreadable line.
int32_t ParsePresenceLines(const std::vector<std::string> &lines, PresenceData &data);
int32_t ParsePairLines(const std::vector<std::string> &lines, PairData &data);

// The upper triangle of a square matrix of cells (value, count) indexed by compact numbers.
class SimilarityMatrix {
 public:
  static constexpr double kMerged = -10;
  void Create(int32_t dimension);
  int32_t Dimension() const { return dim_; }
  size_t Index(int32_t a, int32_t b) const {
    return a <= b ? static_cast<size_t>(a) * dim_ + b : static_cast<size_t>(b) * dim_ + a;
  }
  double &Value(int32_t a, int32_t b) { return value_[Index(a, b)]; }
  int32_t &Count(int32_t a, int32_t b) { return count_[Index(a, b)]; }
  double Value(int32_t a, int32_t b) const { return value_[Index(a, b)]; }
  int32_t Count(int32_t a, int32_t b) const { return count_[Index(a, b)]; }
  void Store(int32_t a, int32_t b, double v) {
    value_[Index(a, b)] = v;
    count_[Index(a, b)] = 1;
  }

 private:
  int32_t dim_ = 0;
  std::vector<double> value_;
  std::vector<int32_t> count_;
};

// The similarities of a presence list with their compact numbering.
struct PresenceSimilarities {
  SimilarityMatrix matrix;
  std::vector<int32_t> compactOf;     // item number -> compact number, 0 = none
  std::vector<int32_t> itemOf;        // compact number -> item number (index 0 unused)
  int32_t stored = 0;                 // pairs that received a value
};
// Every pair of items that shares a characteristic gets its value; gauge(percent) after
// each first item. 0 or the pushed error id (the matrix does not fit).
int32_t ComputePresenceSimilarities(const PresenceData &data, int coefficient, PresenceSimilarities &out,
                                    const std::function<void(int)> &gauge = {});

// Average linkage over the stored cells of items 1..n; emit(i, j, level) for each merge.
// scanAll: every cell is scanned in every step (the plain search the quick one must equal).
void ClusterSimilarities(SimilarityMatrix &m, int32_t n, bool scanAll,
                         const std::function<void(int32_t, int32_t, double)> &emit,
                         const std::function<void(int)> &gauge = {});

// One merge line: items right-aligned in 5 columns each, the level with 7 decimals in 12,
// the first item again in 5.
std::string MergeListLine(int32_t a, int32_t b, double level);

struct SimilaritySettings {
  int coefficient = 1;  // 1..6
  bool writeMatrixFile = false;
  bool asciiLabels = false;  // labels of the matrix file in the DOS code page
  int decimals = 2;          // 0..7
  bool pairInput = false;
  std::string labelFile;
};

// What a run shows, and the dendrogram it opens; a run without a view shows nothing.
// The status shows messages: 172, 2071-2075
class SimilarityView {
 public:
  virtual ~SimilarityView() = default;
  virtual void ShowStatus(int message, bool alert) {}
  virtual void ShowGauge(int percent) {}
  virtual void ShowValues(const std::string &text) {}
  // Opens the dendrogram on the merge list with the label list; true when it wrote its output.
  virtual bool ShowDendrogram(const std::string &mergeList, const std::string &labelFile) { return false; }
};

// The whole analysis of a data file: 0 or the last error id it pushed (warnings do not
// count). mergeListName receives the merge list written ("" when none).
int32_t RunSimilarityAnalysis(const std::string &dataFile, const SimilaritySettings &settings,
                              SimilarityView *view, std::string &mergeListName, bool scanAll = false);
