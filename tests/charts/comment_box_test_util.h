// Whether a page, or a metafile written and read back, carries the comment box of a chart
// (found by its line), and the written cases of a chart that draws the box wherever the
// setting asks for it.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "charts/HGrafikLib1.h"
#include "platform/gdi/VxMetafile.h"

namespace commentbox {

// The comment line the cases' data files carry.
constexpr const char *kLine = "Fundort Kalkberg";

inline bool PageShows(const vxgdi::Page &page, const std::string &text) {
  for (const vxgdi::Record &r : page.records)
    if (auto t = std::get_if<vxgdi::RecText>(&r); t && t->text == text) return true;
  return false;
}

// The file read back by our metafile reader; a file that cannot be read shows nothing.
inline bool FileShows(const std::string &file, const std::string &text) {
  vxgdi::Page back;
  if (vxgdi::ReadMetafileFile(file, back) != 0) return false;
  return PageShows(back, text);
}

// The number of texts in the file read back; -1 when it cannot be read.
inline int FileTextCount(const std::string &file) {
  vxgdi::Page back;
  if (vxgdi::ReadMetafileFile(file, back) != 0) return -1;
  return static_cast<int>(back.Count<vxgdi::RecText>());
}

// For EMF and WMF, with and without margins, the box on and off: write(n) writes the chart
// (its data file holding "#COMMENT " + kLine) to a file of its own and returns its name;
// the file read back carries the box exactly when the setting is on.
template <class Write>
void ExpectBoxAsSetInWrittenFiles(Write write) {
  struct Case {
    int format;
    bool noMargins, comments;
  } cases[] = {{1, false, true}, {1, true, true}, {0, false, true}, {0, true, true}, {1, true, false}, {0, false, false}};
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.format) + std::to_string(c.noMargins) + std::to_string(c.comments));
    PageSettings.fileFormat = c.format;
    PageSettings.noMargins = c.noMargins;
    PageSettings.showComments = c.comments;
    const std::string file = write(++n);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(FileShows(file, kLine), c.comments);
    EXPECT_GT(FileTextCount(file), 0);  // read back whole
  }
}

}  // namespace commentbox
