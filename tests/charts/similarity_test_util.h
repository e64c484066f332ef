// What the similarity analysis tests share: a fixture with a folder, the error stack and the
// chart run's comment lines kept, presence and pair list writers, and a view that records
// what a run shows.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "charts/HGrafikLib1.h"
#include "charts/PCorr.h"
#include "common/vx_file_text.h"
#include "common/vx_tmpdir.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

// One presence record: item in columns 1-5, characteristic in 6-10.
inline std::string PresenceLine(int item, int ch) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%5d%5d\r\n", item, ch);
  return buf;
}

// Items with their characteristics as a presence list, items ascending.
inline std::string PresenceList(const std::map<int, std::set<int>> &items) {
  std::string text;
  for (const auto &[item, chars] : items)
    for (int c : chars) text += PresenceLine(item, c);
  return text;
}

inline std::string PairLine(int i, int j, const std::string &value) {
  return std::to_string(i) + "\t" + std::to_string(j) + "\t" + value + "\r\n";
}

class RecordingView : public SimilarityView {
 public:
  std::vector<int> statuses;
  std::vector<int> gauges;
  std::string values;
  int dendrograms = 0;
  std::string dendrogramList, dendrogramLabels, commentLine1;
  bool answer = false;
  void ShowStatus(int message, bool) override { statuses.push_back(message); }
  void ShowGauge(int percent) override { gauges.push_back(percent); }
  void ShowValues(const std::string &text) override { values = text; }
  bool ShowDendrogram(const std::string &mergeList, const std::string &labels) override {
    ++dendrograms;
    dendrogramList = mergeList;
    dendrogramLabels = labels;
    commentLine1 = CommentLines.lines[0];
    return answer;
  }
};

class SimilarityFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    ASSERT_TRUE(dir_.Ok());
    savedComments_ = CommentLines;
    savedDimension_ = SimilarityMatrixDimension;
    savedDecimal_ = DecimalType;
    DecimalType = 0;
  }
  void TearDown() override {
    ClearErrorStack();
    CommentLines = savedComments_;
    SimilarityMatrixDimension = savedDimension_;
    DecimalType = savedDecimal_;
  }
  std::string Write(const std::string &name, const std::string &text) {
    VxWriteFile(dir_.Path(name), text);
    return dir_.Path(name);
  }
  std::string Read(const std::string &name) { return VxReadFile(dir_.Path(name)); }
  // Runs the analysis on a data file written from text; the label file is "L.TXT" beside it.
  int32_t Run(const std::string &text, SimilaritySettings s = {}, const std::string &name = "S.MVQ",
              bool scanAll = false) {
    const std::string data = Write(name, text);
    if (s.labelFile.empty()) s.labelFile = "L.LST";
    return RunSimilarityAnalysis(data, s, &view_, merge_, scanAll);
  }
  // Ids on the error stack, oldest first.
  std::vector<int32_t> Errors() const {
    std::vector<int32_t> ids;
    for (int k = 1; k <= kErrorStackSlots; ++k)
      if (ErrorSlot(k).id != 0) ids.push_back(ErrorSlot(k).id);
    return ids;
  }
  VxTempDir dir_{"simil"};
  RecordingView view_;
  std::string merge_;
  CommentLineList savedComments_;
  int32_t savedDimension_ = 0;
  int32_t savedDecimal_ = 0;
};
