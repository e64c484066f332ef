// Cross-check with R: a hierarchical clustering made by R's hclust, written as a merge list,
// reads into a tree whose clusters below every level are those of R's cutree.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <numeric>
#include <sstream>

#include "charts/PDendro2.h"
#include "charts/dendrogram_test_util.h"
#include "support/HSstr1_test_run.h"

namespace {

const char *const kScript = R"(
x <- matrix(c(1.0, 1.2, 0.8, 5.1, 5.3, 4.7, 9.2, 9.0, 8.4, 2.9, 6.6, 7.7, 3.3, 0.2,
              2.0, 2.3, 1.9, 6.0, 6.4, 5.5, 1.1, 1.7, 0.9, 4.4, 8.8, 3.1, 7.2, 9.9), ncol = 2)
h <- hclust(dist(x), method = "average")
n <- nrow(x)
for (i in seq_len(n - 1)) cat("M", h$merge[i, 1], h$merge[i, 2], sprintf("%.5f", h$height[i]), "\n")
for (k in 2:(n - 1)) cat("C", k, cutree(h, k = k), "\n")
)";

class DendrogramHclust : public DendrogramFixture {};

TEST_F(DendrogramHclust, ClustersBelowEachLevelAreThoseOfCutree) {
  const std::string script = Write("h.R", kScript);
  std::string out;
  ASSERT_EQ(RunProgram({"/usr/bin/Rscript", "--vanilla", script}, out), 0)
      << out << " (scripts/setup.sh test installs r-base-core)";
  std::istringstream in(out);
  std::string tag;
  std::vector<std::pair<int, int>> merges;
  std::vector<double> heights;
  std::map<int, std::vector<int>> cut;  // k -> cluster of each item
  while (in >> tag) {
    if (tag == "M") {
      int a, b;
      double h;
      in >> a >> b >> h;
      merges.push_back({a, b});
      heights.push_back(h);
    } else if (tag == "C") {
      int k;
      in >> k;
      std::string line;
      std::getline(in, line);
      std::istringstream l(line);
      for (int c; l >> c;) cut[k].push_back(c);
    }
  }
  const int n = static_cast<int>(merges.size()) + 1;
  ASSERT_EQ(n, 14);
  // R numbers a singleton -j and a cluster by its merge step; the merge list names a
  // cluster after its first item, as the analyses write it.
  std::vector<int> name(merges.size() + 1);
  auto nameOf = [&](int m) { return m < 0 ? -m : name[static_cast<size_t>(m)]; };
  std::string body;
  for (size_t i = 0; i < merges.size(); ++i) {
    const int a = nameOf(merges[i].first), b = nameOf(merges[i].second);
    name[i + 1] = a;
    body += MergeLine(a, b, heights[i]);
  }
  m_.mergeListName = Write("h.CLT", body);
  ASSERT_EQ(m_.ReadMergeList(m_.mergeListName), 0);
  ASSERT_EQ(m_.BuildLayout(), 0);
  EXPECT_EQ(m_.leafCount, n);
  for (int k = 2; k <= n - 1; ++k) {
    SCOPED_TRACE(k);
    // Cut between the levels of merge n - k and n - k + 1: join the clusters of every
    // merge node at or below the cut, as the tree holds them.
    const double level = (heights[static_cast<size_t>(n - k - 1)] + heights[static_cast<size_t>(n - k)]) / 2;
    std::vector<int> parent(static_cast<size_t>(n + 1));
    std::iota(parent.begin(), parent.end(), 0);
    std::function<int(int)> root = [&](int i) { return parent[static_cast<size_t>(i)] == i ? i : root(parent[static_cast<size_t>(i)]); };
    for (const DendrogramNode &node : m_.nodes) {
      if (!node.merge || node.level > level) continue;
      const int a = m_.nodes[static_cast<size_t>(node.left - 1)].item;
      const int b = m_.nodes[static_cast<size_t>(node.right - 1)].item;
      parent[static_cast<size_t>(root(a))] = root(b);
    }
    const std::vector<int> &r = cut[k];
    ASSERT_EQ(static_cast<int>(r.size()), n);
    for (int i = 1; i <= n; ++i)
      for (int j = i + 1; j <= n; ++j)
        EXPECT_EQ(root(i) == root(j), r[static_cast<size_t>(i - 1)] == r[static_cast<size_t>(j - 1)]) << i << " " << j;
  }
}

}  // namespace
