// A chart data file that warns (some data left out, cut or replaced; what the SVG converter
// does not convert), opened in MGraph2 as a person opens it: as the program's argument and
// with the load button's file dialog. Its box comes once for each reading the person asks
// for: switching away from MGraph2 and back, and resizing the chart window, draw the chart
// again without the same box; Show reads the file again and says it again, once.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chartapp/ChartKinds.h"
#include "chartapp/ChartRun.h"
#include "chartapp/win/MGMain.h"
#include "charts/win/HGrafikWin.h"
#include "common/vx_tmpdir.h"
#include "platform/qt/VxPagePlayer.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/hserr2.h"
#include "support/win/win_drive.h"
#include "support/win/win_test_util.h"
#include "tests/chartapp/win/mgraph2_drive.h"
#include "tests/chartapp/win/sample_folder.h"

namespace fs = std::filesystem;

namespace {

struct WarningCase {
  const char *file;
  int kind;
  std::function<std::string(const std::string &folder)> text;  // the file, from the samples
  const char *message;  // the box's cause
  std::string extra;    // its details
  std::vector<const char *> run = {};  // buttons of an analysis window that read the data
  const char *show = "Button1";        // what draws again as the person asks (nullptr: the
                                       // window reads the file only when it opens)
  bool redraws = true;                 // draws again by itself when resized
};

std::string Slurp(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Replaced(std::string text, const std::string &from, const std::string &to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

const char *const kLeftOut = "Chart: some data is left out, cut or replaced; the rest is drawn";

std::string Fixed(const std::string &text) { return text; }

std::vector<WarningCase> Cases() {
  std::vector<WarningCase> c;
  c.push_back({"WARN1.MVQ", 1,
               [](const std::string &) {
                 return Fixed(";C: Ranges\r\n;D: 1,RANGES.CFG,BEDS.PSC\r\nArietites bucklandi\t10\t18\r\n"
                              "Psiloceras planorbis\t14\t10\r\n");
               },
               kLeftOut, "Chart kind 1, line 4: Psiloceras planorbis\t14\t10", {}, nullptr});
  c.push_back({"WARN1P.MVQ", 1,
               [](const std::string &) {
                 std::string t = ";C: Many ranges\r\n;D: 1,RANGES.CFG,BEDS.PSC\r\n#LinesPerPage\t2\r\n";
                 for (int i = 1; i <= 300; ++i) t += "Taxon " + std::to_string(i) + "\t10\t18\r\n";
                 return t;
               },
               kLeftOut, "257", {}, "BtShow"});
  c.push_back({"WARN4.MVQ", 4,
               [](const std::string &folder) {
                 return Slurp(folder + "/PRESENCE.MVQ") + "    1    2\r\n";
               },
               "Similarity analysis: a line is given twice in the list (counted once)", "", {"Button1"}, "Button1"});
  c.push_back({"WARN7.MVQ", 7,
               [](const std::string &) {
                 std::string t = ";C: Deep section\r\n;D: 7,SECTION.CFG\r\nN;Deep\r\n";
                 for (int i = 1; i <= 300; ++i)
                   t += "D;" + std::to_string(i) + ";2;0;C0C0C0;1;" + (i == 150 ? std::string(95, 'B') : "Bed " + std::to_string(i)) + "\r\n";
                 return t;
               },
               kLeftOut, "Chart kind 7, line 153: D;150;2;0;C0C0C0;1;" + std::string(95, 'B')});
  c.push_back({"WARN8.MVQ", 8,
               [](const std::string &) {
                 return Fixed(";C: Grain\r\n;D: 8,GRAIN.CFG,,0,0,0\r\nL 1,Sand,$0000FF\r\nL 2,Silt,$00C000\r\n"
                              "T 1,Core A\r\nV 1,1,-5\r\nV 1,2,8\r\n");
               },
               kLeftOut, "Chart kind 8, line 6: V 1,1,-5"});
  c.push_back({"WARN30.MVQ", 30,
               [](const std::string &folder) {
                 return Replaced(Slurp(folder + "/PLATE.MVQ"), "SHELL.GIF", "NOSUCH.GIF");
               },
               "The picture file cannot be read.", "NOSUCH.GIF"});
  c.push_back({"WARN32.SVG", 32,
               [](const std::string &) {
                 return Fixed("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"120\"\r\n"
                              "  viewBox=\"0 0 0 120\">\r\n<rect x=\"10\" y=\"10\" width=\"180\" height=\"100\" fill=\"red\"/>\r\n"
                              "</svg>\r\n");
               },
               "Chart: parameter number or value outside its range (the default is used)",
               "Chart kind 32, line 2:   viewBox=\"0 0 0 120\">", {}, "Button1", false});
  c.push_back({"MIXED.SVG", 32,
               [](const std::string &) {
                 return Fixed("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"210mm\" height=\"297mm\" viewBox=\"0 0 210 297\">\r\n"
                              "<rect x=\"10\" y=\"10\" width=\"40\" height=\"30\" fill=\"red\" />\r\n"
                              "<path d=\"M 60 10 L 100 40 L 60 40 Z\" fill=\"blue\" />\r\n"
                              "<path d=\"M 110 10 L 150 40\" stroke=\"black\" />\r\n<g>\r\n<g>\r\n"
                              "<path d=\"M 10 60 L 50 90 L 10 90 Z\" fill=\"green\" />\r\n</g>\r\n</g>\r\n"
                              "<text x=\"60\" y=\"80\"><tspan>Hello tspan</tspan></text>\r\n</svg>\r\n");
               },
               "SVG: these parts of the drawing are not converted and not drawn (what and how often):", "path 3",
               {}, "Button1", false});
  return c;
}

// Steps run one after another from timers of the program's own loop: a step may stay in a
// modal loop it opened (a timer does not fire again while its own call runs), so each step
// has a timer of its own, started when the step before acts.
class Steps {
 public:
  struct Step {
    const char *what;
    std::function<bool()> ready;
    std::function<void()> act;
  };
  // A step not ready after ms fails the test, and the modal windows up are given up so that
  // the program's loops end.
  explicit Steps(std::vector<Step> steps, int ms = 30000) : steps_(std::move(steps)), timers_(steps_.size()) {
    for (size_t i = 0; i < steps_.size(); ++i)
      QObject::connect(&timers_[i], &QTimer::timeout, [this, i, ms] {
        if (!steps_[i].ready()) {
          if (clock_.elapsed() < ms) return;
          timers_[i].stop();
          ADD_FAILURE() << "still waiting for " << steps_[i].what;
          while (QWidget *w = QApplication::activeModalWidget()) {
            wintest::GiveUp(w);
            if (QApplication::activeModalWidget() == w) break;
          }
          return;
        }
        timers_[i].stop();
        next_ = i + 1;
        clock_.start();
        if (next_ < steps_.size()) timers_[next_].start(10);
        steps_[i].act();
      });
    clock_.start();
    if (!timers_.empty()) timers_[0].start(10);
  }
  ~Steps() {
    for (QTimer &t : timers_) t.stop();
  }
  bool Done() const { return next_ == steps_.size(); }
  std::string Waiting() const { return Done() ? "" : steps_[next_].what; }

 private:
  std::vector<Step> steps_;
  std::vector<QTimer> timers_;
  size_t next_ = 0;
  QElapsedTimer clock_;
};

// The chart windows an analysis window opens are closed as they come.
class OpenedChartsCloser {
 public:
  explicit OpenedChartsCloser(const QString &keep) {
    QObject::connect(&timer_, &QTimer::timeout, [keep] { CloseOtherChartWindow(keep); });
    timer_.start(20);
  }

 private:
  QTimer timer_;
};

class WarningBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    session_ = std::make_unique<MGraph2Session>();
    StartSampleFolder(dir_.Path());
    if (HasFatalFailure()) return;
    env_ = SampleStartEnv(dir_.Path());
  }
  void TearDown() override {
    delete main_.data();
    session_.reset();
    ResetChartRun();
    ClearMessageTable();
  }
  void Start(const std::vector<std::string> &args) { StartMGraph2(main_, args, &env_); }

  VxTempDir dir_{"warnboxes"};
  std::unique_ptr<MGraph2Session> session_;
  MGraphStartEnv env_;
  QPointer<Tpmainmenu> main_;
};

TEST_F(WarningBoxes, OneBoxForEachReadingAskedFor) {
  for (const WarningCase &c : Cases()) {
    const std::string text = c.text(dir_.Path());
    std::ofstream(dir_.Path(c.file), std::ios::binary) << text;
  }
  for (bool byArgument : {true, false}) {
    for (const WarningCase &c : Cases()) {
      if (!byArgument && !std::string(c.file).ends_with(".MVQ")) continue;  // the load button lists chart data files
      if (!byArgument && !c.run.empty()) continue;  // an analysis window: its run button reads
      SCOPED_TRACE(std::string(c.file) + (byArgument ? " as argument" : " by the load button"));
      ClearErrorStack();
      const ChartKindRow *row = FindChartKind(c.kind, true);
      ASSERT_NE(row, nullptr);
      const QString windowClass = row->className;
      ErrorBoxes boxes;
      OpenedChartsCloser closer(windowClass);
      QPointer<QWidget> chart;
      std::shared_ptr<const vxgdi::Page> shown;
      size_t saidBeforeShow = 0;
      auto chartUp = [&] {
        QWidget *w = QApplication::activeModalWidget();
        return w && w->isVisible() && w->objectName() == windowClass;
      };
      auto page = [&]() -> std::shared_ptr<const vxgdi::Page> {
        auto *box = chart ? chart->findChild<VxPageBox *>(QStringLiteral("PaintBox1")) : nullptr;
        return box ? box->page() : nullptr;
      };
      std::vector<Steps::Step> steps;
      steps.push_back({"the chart window", chartUp, [&] {
                         chart = QApplication::activeModalWidget();
                         wintest::DriveWindow d(chart);
                         for (const char *b : c.run) d.Click(b);
                       }});
      // The person goes to another window and back, and makes the chart window larger.
      QPointer<QWidget> elsewhere;  // a window of the chart window's, which its modality lets in
      steps.push_back({"the first box answered", [&] { return !boxes.said.empty() && chartUp(); },
                       [&] {
                         shown = page();
                         elsewhere = new QWidget(chart, Qt::Window);
                         elsewhere->setObjectName(QStringLiteral("Elsewhere"));
                         elsewhere->setGeometry(10, 10, 200, 100);
                         elsewhere->show();
                         elsewhere->activateWindow();
                       }});
      steps.push_back({"another window active", [&] { return elsewhere && elsewhere->isActiveWindow(); },
                       [&] {
                         elsewhere->hide();
                         elsewhere->deleteLater();
                         chart->activateWindow();
                       }});
      steps.push_back({"the chart window active again", [&] { return chart && chart->isActiveWindow() && chartUp(); },
                       [&] { chart->resize(chart->width() + 40, chart->height() + 30); }});
      // A window that draws draws again by itself; an analysis window draws nothing until
      // asked, so it is asked at once.
      std::shared_ptr<const vxgdi::Page> beforeShow;
      steps.push_back({"the chart drawn again",
                       [&] { return chartUp() && (!c.redraws || !shown || page() != shown); },
                       [&] {
                         saidBeforeShow = boxes.said.size();
                         beforeShow = page();
                         if (c.show) wintest::DriveWindow(chart).Click(c.show);
                         else wintest::DriveWindow(chart).CloseByFrame();
                       }});
      // Show draws again, and says the warning again only when it read the file again.
      if (c.show)
        steps.push_back({"the drawing of Show",
                         [&] {
                           return chartUp() && (boxes.said.size() > saidBeforeShow || !beforeShow ||
                                                page() != beforeShow);
                         },
                         [&] { wintest::DriveWindow(chart).CloseByFrame(); }});
      Steps driver(std::move(steps));
      if (byArgument) {
        delete main_.data();
        Start({"mgraph2", dir_.Path(c.file)});
      } else {
        if (!main_) Start({"mgraph2"});
        LoadByFileSelect(main_, dir_.Path(), c.file);
      }
      if (HasFatalFailure()) return;
      EXPECT_TRUE(wintest::WaitUntil([&] { return driver.Done() && main_ && main_->isVisible(); }, wintest::kStateMs))
          << "waiting for " << driver.Waiting();
      EXPECT_EQ(saidBeforeShow, 1u) << "boxes before Show";
      EXPECT_LE(boxes.said.size(), saidBeforeShow + 1) << "boxes after Show";
      // Long details are cut in the box: what it says begins with them.
      const std::string expected = std::string(c.message) + " | " + c.extra;
      for (const std::string &said : boxes.said) {
        const std::string head = said.substr(0, std::min(said.size(), expected.size()));
        EXPECT_EQ(head, expected.substr(0, std::max<size_t>(head.size(), std::string(c.message).size() + 3)))
            << said;
      }
    }
  }
}

}  // namespace
