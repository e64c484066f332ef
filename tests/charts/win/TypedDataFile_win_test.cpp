// The data file's name typed into a chart or analysis window, the focus still in its edit,
// then Show, Write or Start pressed by its Alt key or clicked: the window acts on the name
// typed. A name that names no file is said with the typed name, and the file shown before is
// neither drawn, written nor analysed again in its place. Each window through the dispatcher,
// offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <array>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "chartapp/ChartRun.h"
#include "charts/HGrafikLib1.h"
#include "charts/PDendro2.h"
#include "charts/PGeo.h"
#include "charts/win/ChartWindowBase.h"
#include "charts/win/HGrafikWin.h"
#include "charts/win/PDbs.h"
#include "charts/win/PDendro2.h"
#include "charts/win/PEuclid.h"
#include "charts/win/PFactor.h"
#include "charts/win/PGeo.h"
#include "common/vx_file_text.h"
#include "common/vx_tmpdir.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/win_test_util.h"

using wintest::ModalAnswer;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> boxExtras, boxTexts;
void RecordBox(void *, const std::string &message, const std::string &extra, bool) {
  boxExtras.push_back(extra);
  boxTexts.push_back(message);
}

QSize BigScreen() { return QSize(1600, 1200); }

class TypedDataFile : public ::testing::Test {
 protected:
  void SetUp() override {
    savedDialog_ = ErrorDialogHook;
    savedUserData_ = UserDataDir;
    savedScreen_ = ChartScreenSizeHook;
    savedPage_ = PageSettings;
    savedGeo_ = GeoSection;
    savedObjects_ = SectionObjects;
    savedDendro_ = Dendrogram;
    savedCluster_ = ClusterRunHook;
    ClusterRunHook = [](const std::string &) -> int32_t { return 0; };  // the merge list is written beside
    ErrorDialogHook = RecordBox;
    ChartScreenSizeHook = BigScreen;
    boxExtras.clear();
    boxTexts.clear();
    ASSERT_TRUE(dir_.Ok());
    fs::create_directories(dir_.Path("user"));
    UserDataDir = dir_.Path("user");
    ResetAllPageSettings();
    ResetChartRun();
    ResetSectionObjects();
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    ASSERT_EQ(LoadMessageFile(std::string(VX_BIN_DIR) + "/VENDRIX2.MSG", kMessagesReset, 'E'), 0);
    ASSERT_EQ(LoadMessageFile(std::string(VX_BIN_DIR) + "/MVQ24.MSG", kMessagesMerge, 'E'), 0);
    // The boxes' texts: the open errors', the chart windows'.
    ASSERT_EQ(LoadErrorFile(std::string(VX_BIN_DIR) + "/HSYSTEM.ERR"), 0);
    ASSERT_EQ(LoadErrorFile(std::string(VX_BIN_DIR) + "/MGRAPH.ERR"), 0);
    InstallGeoSectionWindow();
    InstallStructureWindow();
    InstallFactorWindow();
    InstallEuclidWindow();
    InstallDendrogramWindow();
  }
  void TearDown() override {
    ErrorDialogHook = savedDialog_;
    UserDataDir = savedUserData_;
    ChartScreenSizeHook = savedScreen_;
    PageSettings = savedPage_;
    GeoSection = savedGeo_;
    SectionObjects = savedObjects_;
    Dendrogram = savedDendro_;
    ClusterRunHook = savedCluster_;
    ClearErrorStack();
    ResetChartRun();
    ClearMessageTable();
  }
  std::string Write(const std::string &name, const std::string &text) {
    VxWriteFile(dir_.Path(name), text);
    return dir_.Path(name);
  }
  std::set<std::string> Files() const {
    std::set<std::string> out;
    for (const auto &e : fs::directory_iterator(dir_.Path(""))) out.insert(e.path().filename().string());
    return out;
  }
  // The data file of each kind, and a second one of the same kind (a name typed that is taken).
  std::string Data(int kind, const std::string &stem) {
    switch (kind) {
      case 7:
        Write("PATTERN.PAR", "#\n0,0,100,100,1\n0,100,100,0,1\n");
        Write("LITHOL.PAR", "Marl\t1\tC0C0C0\n");
        Write("BIOGENE.PAR", "#\nCIRCLE,0,0,0,100,100\n");
        return Write(stem + ".MVQ", ";C: cliff\n;D: 7,GEO.CFG\nN;Cliff\nD;1;10;0;C0C0C0;1\nD;2;20;0;FFFFFF;0\n");
      case 10:
        return Write(stem + ".MVQ", ";C: Base\r\n;D: 10,BASE.CFG,,0,0,0\r\nC+\r\nTaxa\r\nS+\r\n.f\r\nC+\r\nRow 0\r\nC-\r\nC-\r\n");
      case 12: {
        std::string merges;
        for (int a = 1; a <= 7; a += 2) merges += "    " + IntStr(a) + "    " + IntStr(a + 1) + "   0.90000    " + IntStr(a) + "\n";
        merges += "    1    3   0.50000    1\n    5    7   0.50000    5\n    1    5   0.20000    1\n";
        Write(stem + ".CLT", merges);
        return Write(stem + ".MVQ", ";C: tree\r\n;D: 12\r\n");
      }
      case 60: {
        std::string text = ";C: Factors\r\n;D: 60,FA.CFG\r\n#1;a\r\n#2;b\r\n#3;c\r\n";
        for (int r = 1; r <= 6; ++r)
          for (int c = 1; c <= 3; ++c) text += IntStr(r) + ";" + IntStr(c) + ";" + IntStr(r * c + (r % 2) * c * c) + "\r\n";
        return Write(stem + ".MVQ", text);
      }
      default:
        return Write(stem + ".MVQ", ";C: T\r\n;D: 80,EU.CFG,,0,0,0\r\nHEADER\r\nTaxa|01|1\r\nEND\r\nCHARS\r\n01\tLength\r\nEND\r\n"
                                    "APPLIED\r\n1V,\r\nINFO\r\nAlpha|01|1\r\n\r\n\r\n\r\nDATA\r\n1;4;3.5\r\nIDNUM;11\r\n"
                                    "INFO\r\nBeta|01|1\r\n\r\n\r\n\r\nDATA\r\n1;4;3.6\r\nIDNUM;12\r\n");
    }
  }
  VxTempDir dir_{"typedsrc"};

 private:
  decltype(ErrorDialogHook) savedDialog_;
  std::string savedUserData_;
  QSize (*savedScreen_)() = nullptr;
  ChartPageSettings savedPage_;
  GeoSectionSettings savedGeo_;
  std::array<SectionObject, 6> savedObjects_;
  DendrogramSettings savedDendro_;
  int32_t (*savedCluster_)(const std::string &) = nullptr;
};

// The data file the window works on.
std::string SourceOf(QWidget *w) {
  if (auto *b = qobject_cast<TChartWindowBase *>(w)) return b->SourceFileName;
  if (auto *f = qobject_cast<TFactor *>(w)) return f->SourceFileName;
  if (auto *e = qobject_cast<TEuclid *>(w)) return e->SourceFileName;
  if (auto *d = qobject_cast<Tdendrogramm *>(w)) return d->MergeListName;
  ADD_FAILURE() << "no data file known of " << w->objectName().toStdString();
  return "";
}

// Typed as a keyboard gives the letters: each a key with its text, to the focus widget.
void TypeIntoFocus(const QString &text) {
  for (const QChar ch : text)
    QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

TEST_F(TypedDataFile, ShowWriteAndStartActOnTheNameTypedOrSayItNamesNoFile) {
  struct Case {
    const char *what;
    int kind;
    const char *window;
    const char *button;  // pressed by its Alt key, or clicked
    Qt::Key key;         // with Alt; Qt::Key_unknown: clicked
    const char *typed;   // in the data file's folder; "" : a second file of the kind, which is taken
    bool writes;         // the action writes a file (none may come)
    const char *says = "not found or not readable";  // the box's text; for a file written empty, "empty"
    const char *holds = "";  // what a file said to be empty holds
  };
  const Case cases[] = {
      {"section, Alt+W, no such file", 7, "TPGeoChart", "Button2", Qt::Key_W, "NOPE.MVQ", true},
      {"section, Show clicked, half typed", 7, "TPGeoChart", "Button1", Qt::Key_unknown, "G", false},
      {"section, Alt+S, another file", 7, "TPGeoChart", "Button1", Qt::Key_S, "", false},
      {"structure, Alt+S, blanks and umlauts", 10, "TDBStru", "Button1", Qt::Key_S, "H\u00f6hle S\u00fcd.MVQ", false},
      {"structure, Write clicked, no such file", 10, "TDBStru", "Button2", Qt::Key_unknown, "NOPE.MVQ", true},
      {"factors, Alt+S (Start), no such file", 60, "TFactor", "Button1", Qt::Key_S, "NOPE.MVQ", false},
      {"factors, Alt+S (Start), another file", 60, "TFactor", "Button1", Qt::Key_S, "", false},
      {"taxonomy, Cluster clicked, no such file", 80, "TEuclid", "Button1", Qt::Key_unknown, "NOPE.MVQ", true},
      {"dendrogram, Alt+W, no such file", 12, "Tdendrogramm", "Button2", Qt::Key_W, "NOPE.CLT", true},
      {"dendrogram, Alt+S, another file", 12, "Tdendrogramm", "Button1", Qt::Key_S, "", false},
      {"factors, Alt+S (Start), an empty file", 60, "TFactor", "Button1", Qt::Key_S, "EMPTY.MVQ", false, "empty"},
      {"taxonomy, Cluster clicked, an empty file", 80, "TEuclid", "Button1", Qt::Key_unknown, "EMPTY.MVQ", true, "empty"},
      {"taxonomy, Alt+C (Cluster, alone on its letter), an empty file", 80, "TEuclid", "Button1", Qt::Key_C, "EMPTY.MVQ", true, "empty"},
      // Line breaks and blanks are no data either: as empty as 0 bytes.
      {"factors, Alt+S (Start), a line break only", 60, "TFactor", "Button1", Qt::Key_S, "NL.MVQ", false, "empty", "\n"},
      {"factors, Start clicked, blank lines of CR LF", 60, "TFactor", "Button1", Qt::Key_unknown, "BLANK.MVQ", false, "empty",
       " \r\n\t\r\n   \r\n"},
      {"taxonomy, Alt+C, a line break only", 80, "TEuclid", "Button1", Qt::Key_C, "NL.MVQ", true, "empty", "\r\n"},
      {"taxonomy, Cluster clicked, blanks and line breaks", 80, "TEuclid", "Button1", Qt::Key_unknown, "BLANK.MVQ", true, "empty",
       "  \n\n\t\n"},
      // An empty file saved as UTF-8 by an editor holds its byte order mark alone.
      {"factors, Alt+S (Start), a UTF-8 byte order mark only", 60, "TFactor", "Button1", Qt::Key_S, "BOM.MVQ", false, "empty",
       "\xEF\xBB\xBF"},
      {"factors, Start clicked, a UTF-8 byte order mark and blank lines", 60, "TFactor", "Button1", Qt::Key_unknown, "BOMNL.MVQ",
       false, "empty", "\xEF\xBB\xBF\r\n \r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    boxExtras.clear();
    boxTexts.clear();
    const std::string data = Data(c.kind, "FIRST");
    const bool another = c.typed[0] == '\0';
    std::string typed = another ? Data(c.kind, "SECOND") : dir_.Path("") + c.typed;
    const bool empty = std::string(c.says) == "empty";
    if (empty) Write(c.typed, c.holds);
    if (another && c.kind == 12) typed = NameWithoutExt(typed) + ".CLT";
    std::string shownBefore, shownAfter, sourceBefore, sourceAfter;
    std::set<std::string> filesBefore, filesAfter;
    QWidget owner;
    ModalAnswer a(c.window, [&](QWidget *w) {
      auto *edit = w->findChild<QLineEdit *>("esfile");
      auto *button = w->findChild<QPushButton *>(c.button);
      ASSERT_NE(edit, nullptr);
      ASSERT_NE(button, nullptr);
      ASSERT_TRUE(button->isEnabled());
      QApplication::processEvents();  // the first drawing the show asks for
      boxExtras.clear();
      boxTexts.clear();
      shownBefore = GetText(edit);
      sourceBefore = SourceOf(w);
      filesBefore = Files();
      edit->setFocus();
      edit->selectAll();
      TypeIntoFocus(QString::fromStdString(typed));
      if (c.key == Qt::Key_unknown) QTest::mouseClick(button, Qt::LeftButton);
      else QTest::keyClick(QApplication::focusWidget(), c.key, Qt::AltModifier);
      QApplication::processEvents();
      shownAfter = GetText(edit);
      sourceAfter = SourceOf(w);
      filesAfter = Files();
      w->close();
    });
    ASSERT_EQ(RunChartFile(&owner, data, false), 0);
    ASSERT_TRUE(a.Done());
    const std::string typedName = ToWin1252(QString::fromStdString(typed));
    if (another) {
      EXPECT_EQ(sourceAfter, typedName);  // taken: the window works on it now
      EXPECT_EQ(shownAfter, typedName);
      EXPECT_TRUE(boxExtras.empty()) << boxExtras.front();
      continue;
    }
    EXPECT_EQ(boxExtras.size(), 1u);
    if (!boxExtras.empty()) {
      EXPECT_NE(boxExtras[0].find(typedName), std::string::npos) << boxExtras[0];
      EXPECT_NE(boxTexts[0].find(c.says), std::string::npos) << boxTexts[0];
      if (empty) {
        EXPECT_EQ(boxTexts[0].find("not found"), std::string::npos) << boxTexts[0];
      }
    }
    EXPECT_EQ(sourceAfter, sourceBefore);  // the file in force, not taken for the one typed
    EXPECT_EQ(shownAfter, shownBefore);
    if (c.writes) {
      EXPECT_EQ(filesAfter, filesBefore);
    }
  }
}

}  // namespace
