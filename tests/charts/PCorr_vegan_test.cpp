// Cross-check with R: the six coefficients equal vegan's designdist with the same formulas
// over the 0/1 matrix, and the merge levels and clusters equal hclust's average linkage on
// 1 - similarity with cutree's memberships (fixtures without ties, every pair sharing).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>
#include <random>
#include <sstream>

#include "charts/similarity_test_util.h"
#include "support/HSstr1_test_run.h"

namespace {

// Both tests here give the same items to two programs: R reads them as a 0/1 CSV, the code under
// test as a presence list. The helpers cover R's side only.
class SimilarityVegan : public SimilarityFixture {
 protected:
  // The 0/1 matrix of items 1..n over characteristics 1..largest, one row per line.
  std::string MatrixCsv(const std::map<int, std::set<int>> &items, int largest) {
    // Rows come out in the map's ascending key order, so row i is item i as long as the items are
    // numbered 1 to n without a gap. Items {1,3} with largest 4 give "1,0,1,0".
    std::string csv;
    for (const auto &[item, chars] : items) {
      for (int c = 1; c <= largest; ++c) csv += std::string(c > 1 ? "," : "") + (chars.count(c) ? "1" : "0");
      csv += "\n";
    }
    return csv;
  }
  // True only if Rscript ends with exit code 0. Each call overwrites check.R; --vanilla keeps the
  // user's profile and saved workspace from changing the result.
  bool R(const std::string &script, std::string &out) {
    const std::string file = Write("check.R", script);
    return RunProgram({"/usr/bin/Rscript", "--vanilla", file}, out) == 0;
  }
};

// The index is the coefficient number; entry 0 only fills the place. J is the number shared, A and
// B are the two items' own counts, P is the number of columns, so P-A-B+J counts what both lack.
// With A=4, B=3, J=2, P=10, formula 4 gives 2/5 = 0.4 and formula 5 gives (2+5)/10 = 0.7.
const char *const kFormulas[7] = {"",
                                  "J",
                                  "J/pmin(A,B)",
                                  "J*J/(A*B)",
                                  "J/(A+B-J)",
                                  "(J+(P-A-B+J))/P",
                                  "(sqrt(J*(P-A-B+J))+J)/(sqrt(J*(P-A-B+J))+(A-J)+(B-J))"};

// Takes rng() directly, without a library distribution, so a seed gives the same items with every
// standard library. shareFirst puts characteristic 1 into each item, so every pair shares at least
// one.
std::map<int, std::set<int>> RandomItems(std::mt19937 &rng, int n, int chars, int percent, bool shareFirst) {
  std::map<int, std::set<int>> items;
  for (int i = 1; i <= n; ++i) {
    if (shareFirst) items[i].insert(1);
    for (int c = 1; c <= chars; ++c)
      if (static_cast<int>(rng() % 100) < percent) items[i].insert(c);
    // An item that drew nothing gets one characteristic; an empty row would make J/pmin(A,B)
    // divide 0 by 0.
    if (items[i].empty()) items[i].insert(1 + static_cast<int>(rng() % chars));
  }
  items[n].insert(chars);  // the largest characteristic number is the matrix's width
  return items;
}

TEST_F(SimilarityVegan, CoefficientsEqualDesigndist) {
  std::mt19937 rng(4611);
  const int n = 18, chars = 30;
  const auto items = RandomItems(rng, n, chars, 30, false);
  const std::string csv = Write("x.csv", MatrixCsv(items, chars));
  std::string script = "suppressMessages(library(vegan))\nx <- as.matrix(read.csv('" + csv + "', header = FALSE))\n";
  // Prints one line "c i j value" for each pair i < j, which the loop below reads back. 15
  // significant digits are enough for the 1e-12 tolerance.
  for (int c = 1; c <= 6; ++c)
    script += "d <- as.matrix(designdist(x, method = '" + std::string(kFormulas[c]) +
              "', terms = 'binary'))\nfor (i in 1:(nrow(x) - 1)) for (j in (i + 1):nrow(x)) cat(" + std::to_string(c) +
              ", i, j, sprintf('%.15g', d[i, j]), '\\n')\n";
  std::string out;
  ASSERT_TRUE(R(script, out)) << out << " (scripts/setup.sh test installs r-base-core and r-cran-vegan)";
  PresenceData data;
  std::vector<std::string> lines;
  std::istringstream text(PresenceList(items));
  // Drops the character left in front of the newline. An empty line stays empty, since size() - 1
  // then wraps to the largest count.
  for (std::string l; std::getline(text, l);) lines.push_back(l.substr(0, l.size() - 1));
  ASSERT_EQ(ParsePresenceLines(lines, data), 0);
  PresenceSimilarities sim[7];
  for (int c = 1; c <= 6; ++c) ASSERT_EQ(ComputePresenceSimilarities(data, c, sim[c]), 0);
  std::istringstream in(out);
  int checked = 0, c, i, j;
  double v;
  while (in >> c >> i >> j >> v) {
    // The matrix has its own numbering: compactOf turns an item number into it, and 0 is taken as
    // "not in the matrix".
    const int32_t a = sim[c].compactOf[static_cast<size_t>(i)], b = sim[c].compactOf[static_cast<size_t>(j)];
    if (!a || !b || sim[c].matrix.Count(a, b) == 0) continue;  // pairs sharing nothing keep no cell
    EXPECT_NEAR(sim[c].matrix.Value(a, b), v, 1e-12) << c << " " << i << " " << j;
    ++checked;
  }
  // Guards against output that broke off or pairs that were nearly all skipped: 18 items make 153
  // pairs, so 918 values are possible and more than 360 are required.
  EXPECT_GT(checked, 6 * 60);
}

TEST_F(SimilarityVegan, ClusteringEqualsHclustAverage) {
  std::mt19937 rng(77);
  int fixtures = 0;
  for (int attempt = 0; attempt < 200 && fixtures < 3; ++attempt) {
    const int n = 12, chars = 1000;
    const auto items = RandomItems(rng, n, chars, 35, true);
    // The second fixture uses coefficient 3, the first and third use 4.
    const int coefficient = fixtures == 1 ? 3 : 4;
    // Only fixtures without ties among the pair values.
    std::vector<double> values;
    for (int i = 1; i <= n; ++i)
      for (int j = i + 1; j <= n; ++j) {
        std::vector<int> shared;
        std::set_intersection(items.at(i).begin(), items.at(i).end(), items.at(j).begin(), items.at(j).end(),
                              std::back_inserter(shared));
        values.push_back(SimilarityCoefficient(coefficient, static_cast<int>(shared.size()),
                                               static_cast<int>(items.at(i).size()),
                                               static_cast<int>(items.at(j).size()), chars));
      }
    std::sort(values.begin(), values.end());
    // Sorting puts near-equal values side by side, so checking neighbours is enough. With a tie
    // the two programs could merge in different orders; such an attempt is dropped and not
    // counted.
    if (std::adjacent_find(values.begin(), values.end(), [](double x, double y) { return y - x < 1e-9; }) !=
        values.end())
      continue;
    SCOPED_TRACE(attempt);
    SimilaritySettings s;
    s.coefficient = coefficient;
    ASSERT_EQ(Run(PresenceList(items), s), 0);
    std::vector<std::pair<int, int>> merges;
    std::vector<double> levels;
    std::istringstream clt(Read("S.CLT"));
    // Fixed columns: two item numbers of five characters each, then the level in twelve.
    for (std::string l; std::getline(clt, l);) {
      merges.push_back({std::stoi(l.substr(0, 5)), std::stoi(l.substr(5, 5))});
      levels.push_back(std::stod(l.substr(10, 12)));
    }
    ASSERT_EQ(static_cast<int>(merges.size()), n - 1);
    const std::string csv = Write("x.csv", MatrixCsv(items, chars));
    // hclust works on distances, hence 1 - s. The H line carries the n - 1 heights, each C line a
    // k followed by one cluster number for each item.
    const std::string script = "suppressMessages(library(vegan))\nx <- as.matrix(read.csv('" + csv +
                               "', header = FALSE))\ns <- as.matrix(designdist(x, method = '" + kFormulas[coefficient] +
                               "', terms = 'binary'))\nh <- hclust(as.dist(1 - s), 'average')\n"
                               "cat('H', sprintf('%.10f', h$height), '\\n')\n"
                               "for (k in 2:(nrow(x) - 1)) cat('C', k, cutree(h, k = k), '\\n')\n";
    std::string out;
    ASSERT_TRUE(R(script, out)) << out;
    std::istringstream in(out);
    std::string tag;
    std::vector<double> heights;
    std::map<int, std::vector<int>> cut;
    while (in >> tag) {
      std::string line;
      std::getline(in, line);
      std::istringstream l(line);
      if (tag == "H") {
        for (double h; l >> h;) heights.push_back(h);
      } else {
        int k;
        l >> k;
        for (int m; l >> m;) cut[k].push_back(m);
      }
    }
    ASSERT_EQ(static_cast<int>(heights.size()), n - 1);
    // Heights rise while similarity levels fall, so both lists run in merge order and 1 - height
    // is the level.
    for (int k = 0; k < n - 1; ++k) EXPECT_NEAR(levels[static_cast<size_t>(k)], 1 - heights[static_cast<size_t>(k)], 2e-7);
    // After n - k merges the merge list leaves k clusters: those of cutree(h, k).
    for (int k = 2; k <= n - 1; ++k) {
      std::vector<int> parent(static_cast<size_t>(n) + 1);
      std::iota(parent.begin(), parent.end(), 0);
      // Follows the parents up to the item that is its own parent. It captures by reference, so it
      // sees the links that the merges add next.
      std::function<int(int)> root = [&](int x) { return parent[static_cast<size_t>(x)] == x ? x : root(parent[static_cast<size_t>(x)]); };
      for (int m = 0; m < n - k; ++m) parent[static_cast<size_t>(root(merges[static_cast<size_t>(m)].second))] = root(merges[static_cast<size_t>(m)].first);
      const std::vector<int> &r = cut[k];
      ASSERT_EQ(static_cast<int>(r.size()), n);
      // Cluster numbers are arbitrary, so the test compares whether each pair is together in both
      // results, not the numbers themselves.
      for (int a = 1; a <= n; ++a)
        for (int b = a + 1; b <= n; ++b)
          EXPECT_EQ(root(a) == root(b), r[static_cast<size_t>(a - 1)] == r[static_cast<size_t>(b - 1)]) << k << ": " << a << " " << b;
    }
    ++fixtures;
  }
  // Fails if 200 attempts did not yield three fixtures without ties; otherwise the test could pass
  // with nothing compared.
  EXPECT_EQ(fixtures, 3);
}

}  // namespace
