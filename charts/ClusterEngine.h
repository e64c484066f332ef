// Numerical taxonomy without a window: a value matrix (.MTX) becomes distances (.DIS) and a
// similarity table (.MDS); the distances are merged by average linkage into a merge list
// (.CLT) that the dendrogram draws. The two routines meet only through these files.
#pragma once
#include <cstdint>
#include <string>

constexpr int32_t kClusterCharsMax = 4096;
// Items of one run: the merge keeps (n + 1)^2 cells, the dendrogram takes 10240 leaves at most.
constexpr int32_t kClusterItemsMax = 10240;

// Error ids (unit 71).
constexpr int32_t kClusterLimits = 71010300;      // characteristics or items outside the limits
constexpr int32_t kClusterMtxOpen = 71010600;
constexpr int32_t kClusterMtxChar = 71010700;     // field 1 unreadable or outside 1..NChars
constexpr int32_t kClusterMtxItem = 71010800;     // field 2 unreadable or outside 1..NItems
constexpr int32_t kClusterMtxValue = 71010900;
constexpr int32_t kClusterNoKnownValue = 71011001;
constexpr int32_t kClusterDisCreate = 71011100;
constexpr int32_t kClusterMdsCreate = 71011200;
constexpr int32_t kClusterNoSharedChar = 71011401;  // warning: such pairs take the largest distance
constexpr int32_t kClusterDisOpen = 71020200;
constexpr int32_t kClusterDisFirst = 71020300;
constexpr int32_t kClusterDisSecond = 71020400;
constexpr int32_t kClusterDisValue = 71020500;
constexpr int32_t kClusterCltCreate = 71020600;
constexpr int32_t kClusterDisPairMissing = 71020700;

// Reads Name (its extension forced to MTX when useMtxExt), writes Name.DIS and Name.MDS.
// A raw value equal to missing is unknown; everything else is a value, whatever its z-score.
int32_t ComputeClusterDistances(const std::string &name, int32_t nChars, int32_t nItems, double missing,
                                bool useMtxExt);
// Where one MergeClusters spent its time (seconds): reading the .DIS file, merging, writing
// the .CLT; and the threads the reading was given.
struct ClusterMergeTimes {
  double read = 0, merge = 0, write = 0;
  int32_t threads = 0;
};
// Reads Name.DIS and writes Name.CLT (average linkage over similarities). scanAll looks at
// every pair in every step, the slow form the quick search is checked against.
int32_t MergeClusters(const std::string &name, int32_t nItems, bool scanAll = false,
                      ClusterMergeTimes *times = nullptr);
// Threads that read a large distance file: 0 (the default) takes one for each processor the
// process may run on; another number fixes it.
void SetClusterThreads(int32_t count);
// A value as the work files hold it: width 10, 5 decimals (as "%10.5f" and RealStr write
// it), a comma for the point when asked.
std::string ClusterValueText(double x, bool comma);
// The chart run's cluster job on a chart data file: 54 characteristics, 55 items, 0.0 unknown.
int32_t RunClusterOnChartFile(const std::string &fileName);
