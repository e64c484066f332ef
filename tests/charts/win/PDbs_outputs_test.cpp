// The structure chart's written pages read back by other programs: WMF by libwmf and EMF
// by emf2svg, with the boxes and texts of each page counted in the readers' SVG, and their
// rsvg-convert renders compared with the Qt replay of the same page.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "charts/HGrafikLib1.h"
#include "charts/PDbs.h"
#include "charts/win/chart_outputs_util.h"
#include "common/vx_tmpdir.h"
#include "platform/qt/VxPagePlayer.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {

using chartout::Difference;

size_t CountOf(const std::string &body, const std::regex &re) {
  return static_cast<size_t>(std::distance(std::sregex_iterator(body.begin(), body.end(), re), std::sregex_iterator()));
}

class StructureOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPage_ = PageSettings;
    savedStructure_ = Structure;
    savedColumns_ = ColumnCount;
    ResetAllPageSettings();
    ResetChartRun();
    StructureInitialValues();
    ColumnCount = kStructureStartColumns;
    Structure.linesPerPage = 4;
    Structure.boxTextPt = 36;  // texts that weigh in the comparison of the pictures
    Structure.chartLineColor = vxgdi::Rgb(255, 0, 0);
    Structure.columLineColor = vxgdi::Rgb(0, 0, 255);
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    ASSERT_TRUE(dir_.Ok());
    // Six rows: four on page 1, two on page 2; seven boxes in all.
    std::string body = ";C: Base structure of B.DBF\r\n;D: 10,BASE.CFG,,0,0,0\r\nC+\r\nTaxa\r\nS+\r\n.f\r\nC+\r\nSites\r\n"
                       "S+\r\n.g\r\nC+\r\nRegions\r\nC-\r\nC-\r\n";
    for (int i = 1; i <= 5; ++i) body += "R+\r\n.f\r\nC+\r\nRow " + IntStr(i) + "\r\nC-\r\n";
    std::ofstream(dir_.Path("B.MVQ"), std::ios::binary) << body + "C-\r\n";
    m_.sourceFile = dir_.Path("B.MVQ");
    ChartFiles.targetFile = dir_.Path("B.WMF");
  }
  void TearDown() override {
    ClearErrorStack();
    PageSettings = savedPage_;
    Structure = savedStructure_;
    ColumnCount = savedColumns_;
    ResetChartRun();
  }
  ChartPageSettings savedPage_;
  StructureSettings savedStructure_;
  int32_t savedColumns_ = 5;
  VxTempDir dir_{"pdbsout"};
  StructureChart m_;
};

TEST_F(StructureOutputs, MetafilesOpenInOtherProgramsAndLookLikeTheReplay) {
  for (int format : {1, 0}) {
    const bool emf = format == 0;
    SCOPED_TRACE(emf ? "EMF" : "WMF");
    PageSettings.enhancedWmf = emf;
    ASSERT_EQ(m_.DrawStructurePages(1, false), 0);
    ASSERT_EQ(m_.pageCount, 2);
    ASSERT_EQ(m_.DrawStructurePages(-1, true), 0);
    ASSERT_EQ(m_.writtenFiles.size(), 2u);
    const size_t boxes[2] = {6, 2};  // page 1: Taxa, Sites, Regions and rows 1..3; page 2: rows 4 and 5
    for (int page = 1; page <= 2; ++page) {
      SCOPED_TRACE(page);
      const std::string file = m_.writtenFiles[static_cast<size_t>(page - 1)];
      EXPECT_EQ(file, dir_.Path("B_" + IntStr(page) + (emf ? ".EMF" : ".WMF")));
      const std::string svg = file + ".svg";
      const std::string body = chartout::MetafileToSvg(file, emf, svg);
      ASSERT_FALSE(body.empty());
      // The boxes in their pen colour and their texts, page by page.
      const std::regex box(emf ? R"re(<rect [^>]*stroke="#FF0000")re" : R"re(<rect [^>]*stroke:red)re");
      EXPECT_EQ(CountOf(body, box), boxes[page - 1]);
      if (emf) {
        // A name too wide for its box takes more lines.
        EXPECT_GE(CountOf(body, std::regex("<text ")), boxes[page - 1]);
        // Rows 4 and 5 hang from column 1: the box starts a fifth of its column in.
        const int32_t colW = PageGeometry.printWidth / m_.columnsDrawn, left = PageGeometry.offsetX + colW + colW * 60 / 300;
        if (page == 2) EXPECT_EQ(CountOf(body, std::regex("<rect x=\"" + IntStr(left) + "\\.0000\"[^>]*#FF0000")), 2u);
      } else {
        // libwmf writes a text character by character.
        std::string letters;
        const std::regex ch(R"re(>([^<]*)</text>)re");
        for (auto it = std::sregex_iterator(body.begin(), body.end(), ch); it != std::sregex_iterator(); ++it)
          letters += (*it)[1].str();
        // A name too wide for its box breaks at its blank.
        letters.erase(std::remove(letters.begin(), letters.end(), ' '), letters.end());
        EXPECT_EQ(letters, page == 1 ? "TaxaSitesRegionsRow1Row2Row3" : "Row4Row5");
      }
      if (page == 1) {
        ASSERT_EQ(m_.DrawStructurePages(1, false), 0);
        // emf2svg draws every pen one page unit wide: the EMF's replay does the same, at one
        // pixel a unit, where its one pixel hair line is that wide too.
        vxgdi::Page shown = *m_.lastPage;
        const int w = emf ? shown.width : 840, h = emf ? shown.height : 1188;
        ASSERT_GT(w, 0);
        ASSERT_GT(h, 0);
        const std::string png = svg + ".png";
        chartout::Run({"/usr/bin/rsvg-convert", "-w", IntStr(w), "-b", "white", "-o", png, svg});
        const std::string replay = dir_.Path(emf ? "qt_emf.png" : "qt_wmf.png");
        if (emf)
          for (vxgdi::Record &r : shown.records)
            if (auto *pen = std::get_if<vxgdi::RecPen>(&r)) pen->pen.width = 1;
        ASSERT_TRUE(RenderPage(shown, w, h).save(QString::fromStdString(replay)));
        vxgdi::Page bare = shown;
        bare.records.resize(bare.records.size() / 8);  // the frame and little else
        ASSERT_TRUE(RenderPage(bare, w, h).save(QString::fromStdString(dir_.Path("bare.png"))));
        const double same = Difference(png, replay), other = Difference(png, dir_.Path("bare.png"));
        std::printf("%s: difference to the replay %.4f, to the bare page %.4f\n", emf ? "EMF" : "WMF", same, other);
        EXPECT_LT(same, 0.05);
        EXPECT_LT(same, other / 2);
      }
    }
  }
}

}  // namespace
