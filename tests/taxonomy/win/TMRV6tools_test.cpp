// The options window's tools open their windows with the options hidden meanwhile (form
// layout, style sheets, the extended options, the program list, the user-data files), and
// its documentation and about pages open their links through the desktop; screenshots of
// the three pages.
// The symbol table names a member "slots", which Qt defines as a macro: it comes first.
#include "engine/HDSym.h"
#include "tests/common/saved_globals.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <set>
#include <string>

#include "commands/HAMain2.h"
#include "commands/HDCom.h"
#include "commands/HDSettings.h"
#include "engine/HDMemo.h"
#include "engine/HDUSE.h"
#include "forms/HDForm6edit.h"
#include "platform/os/osenv.h"
#include "platform/os/osfile.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/HWError3.h"
#include "support/win/HWFileSelect3.h"
#include "support/win/HWMsgBox.h"
#include "support/win/HWhooks.h"
#include "taxonomy/HPOptions3tools.h"
#include "taxonomy/win/HPOptions3.h"
#include "taxonomy/win/HPOptions3tools.h"
#include "taxonomy/win/HPCreate2.h"
#include "taxonomy/win/HPStructure2.h"
#include "tests/support/win/win_drive.h"
#include "tests/support/win/win_test_util.h"
#include "tests/taxonomy/win/demo_launcher_testutil.h"
#include "textout/win/HWRTF22.h"

namespace fs = std::filesystem;

namespace {

using demowin::ShotPath;

// Answers the modal windows that come up one after another, in the order given.
class ModalScript : public QObject {
 public:
  using Step = std::pair<QString, std::function<void(QWidget *)>>;
  explicit ModalScript(std::deque<Step> steps) : steps_(std::move(steps)) {
    timer_.setInterval(2);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start();
  }
  bool Done() const { return steps_.empty(); }

 private:
  void Poll() {
    if (steps_.empty()) {
      timer_.stop();
      return;
    }
    QWidget *w = QApplication::activeModalWidget();
    // The window answered last must be gone before the next one is taken.
    if (w && w == last_.data() && w->isVisible()) return;
    if (w && w->objectName() == steps_.front().first && w->isVisible()) {
      auto act = std::move(steps_.front().second);
      steps_.pop_front();
      last_ = w;
      tries_ = 0;
      act(w);
      return;
    }
    if (++tries_ > 2500) {
      timer_.stop();
      ADD_FAILURE() << "no modal window " << steps_.front().first.toStdString() << " but "
                    << (w ? w->objectName().toStdString() : std::string("none"));
      if (w)
        for (QWidget *c : w->findChildren<QWidget *>())
          if (auto *l = qobject_cast<QLabel *>(c)) ADD_FAILURE() << l->text().toStdString();
          else if (auto *e = qobject_cast<QPlainTextEdit *>(c)) ADD_FAILURE() << e->toPlainText().toStdString();
      wintest::GiveUp(w);
    }
  }
  std::deque<Step> steps_;
  QPointer<QWidget> last_;
  QTimer timer_;
  int tries_ = 0;
};

// The file selection dialog: the listed files (upper case), then the file chosen, or the
// dialog left when file is empty.
std::function<void(QWidget *)> Choose(const std::string &file, std::vector<std::string> *listed = nullptr) {
  return [file, listed](QWidget *w) {
    auto *d = static_cast<TFileSelect *>(w);
    if (listed)
      for (const FileSelectEntry &e : d->Entries()) listed->push_back(UpperCopy(e.file));
    for (int i = 0; !file.empty() && i < static_cast<int>(d->Entries().size()); ++i)
      if (UpperCopy(d->Entries()[static_cast<size_t>(i)].file) == UpperCopy(file)) {
        EXPECT_TRUE(wintest::DriveWindow::ClickRow(d->ListBox1, i));
        EXPECT_TRUE(wintest::DriveWindow::Click(d->Button1));
        return;
      }
    EXPECT_TRUE(wintest::DriveWindow::Click(d->Button2));
  };
}

// The page that holds the control brought up by a click on its tab.
void ShowPageOf(TMRV6 *window, QWidget *control) {
  demowin::ShowPageOf(window->PageControl, control);
  QTest::qWait(20);
}

TMRV6 *g_options = nullptr;
bool g_hiddenMeanwhile = false;
void NoteVisibility() { g_hiddenMeanwhile = g_options && !g_options->isVisible(); }

std::string g_layoutCaption, g_layoutTarget, g_layoutFolder;
void FakeLayoutWindow(LayoutEditor &e) {
  NoteVisibility();
  g_layoutCaption = e.s.caption;
  g_layoutTarget = e.target;
  g_layoutFolder = OsCurrentFolder();
  e.s.result = 1;  // saved as it is
}

std::string g_editedFile, g_editedFolder;
void FakeTextEditor(const TextFileEditSession &s) {
  NoteVisibility();
  g_editedFile = s.fileName;
  g_editedFolder = OsCurrentFolder();
}

std::vector<std::string> g_boxes;
int FakeBox(const std::string &caption, const std::string &text, int, intptr_t) {
  NoteVisibility();
  g_boxes.push_back(caption + "|" + text);
  return kIdOk;
}

std::string Sym(const std::string &name) {
  const int32_t slot = FindSymbolSlot(name, nullptr);
  if (slot == 0) return "<none>";
  const SymbolEntry &e = *SymbolSlot(slot);
  return e.value.kind == kExString ? e.value.stringValue : "<not a string>";
}

int OpenAreas() {
  int n = 0;
  for (WorkArea *a : WorkAreaTable) n += a != nullptr;
  return n;
}

void WriteText(const fs::path &p, const std::string &text) { std::ofstream(p, std::ios::binary) << text; }

std::string ReadText(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class OptionsToolsTest : public demowin::DemoLauncherTest {
 protected:
  void SetUp() override {
    SetUpDemo("vxt");
    InstallOptionsWindow();  // the launcher offers the options
    ASSERT_NE(OpenLauncher(), nullptr);
    base_ = dir_ / "bases" / "MRVDEMO";
    WorkingDir = base_.string();
    hooks_ = std::make_unique<Hooks>(LayoutEditorWindowHook, TextFileEditorHook, MsgBoxHook, OptionsStyleSheetHook);
    LayoutEditorWindowHook = FakeLayoutWindow;
    TextFileEditorHook = FakeTextEditor;
    MsgBoxHook = FakeBox;
    OptionsStyleSheetHook = OpenStyleSheetEditor;
    g_boxes.clear();
    g_hiddenMeanwhile = false;
  }
  void TearDown() override {
    if (window_) window_->Close();
    Flush();
    g_options = nullptr;
    OpenOptionsWindowHook = nullptr;
    hooks_.reset();
    DemoLauncherTest::TearDown();
  }
  // The options from the launcher's Options button, window_ while they show.
  void WithOptions(const std::function<void()> &inOptions) {
    demowin::WithOptions(launcher_, [&](QWidget *w) {
      window_ = static_cast<TMRV6 *>(w);
      g_options = window_;
      inOptions();
    });
    g_options = nullptr;
  }
  // Any change first, so that the tool's return to Cancel's first caption shows.
  void Change() {
    ShowPageOf(window_, window_->Cb3);
    ASSERT_TRUE(wintest::DriveWindow::Click(window_->Cb3));
    ASSERT_EQ(ToWin1252(window_->BtAbbr->text()), MsgText(179));
  }
  void ExpectBack(bool sawWindow = true) {
    if (sawWindow) {
      EXPECT_TRUE(g_hiddenMeanwhile);
    }
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(ToWin1252(window_->BtAbbr->text()), MsgText(kNothingToCancelMessage));
  }

  fs::path base_;
  QPointer<TMRV6> window_;
  using Hooks = vxtest::Saved<decltype(LayoutEditorWindowHook), decltype(TextFileEditorHook), decltype(MsgBoxHook),
                              decltype(OptionsStyleSheetHook)>;
  std::unique_ptr<Hooks> hooks_;
};

TEST_F(OptionsToolsTest, TheFormToolListsTablesWhateverTheirCaseAndEditsTheChosenForm) {
  WriteText(base_ / "lower.dbf", "");  // listed by the mask like the upper-case tables
  WithOptions([&] {
    Change();
    const std::string before = OsCurrentFolder();
    std::vector<std::string> listed;
    ModalScript script({{"TFileSelect", Choose("GENERA.DBF", &listed)}, {"TFileSelect", Choose("")}});
    ShowPageOf(window_, window_->BtEditForm);
    EXPECT_TRUE(wintest::DriveWindow::Click(window_->BtEditForm));
    EXPECT_TRUE(script.Done());
    for (const char *t : {"GENERA.DBF", "SPECIES.DBF", "OCCURR.DBF", "LOWER.DBF"})
      EXPECT_NE(std::find(listed.begin(), listed.end(), t), listed.end()) << t;
    EXPECT_EQ(std::find(listed.begin(), listed.end(), "GENERA.FRM"), listed.end());
    const std::string folder = fs::canonical(base_).string() + "/";
    EXPECT_TRUE(g_layoutCaption.ends_with(" (" + folder + "GENERA.DBF)")) << g_layoutCaption;
    EXPECT_FALSE(g_layoutCaption.starts_with(" ("));  // the table's title comes first
    EXPECT_EQ(UpperCopy(FileNamePart(g_layoutTarget)), "GENERA.FRM");
    EXPECT_EQ(fs::canonical(g_layoutFolder), fs::canonical(base_));
    EXPECT_EQ(OpenAreas(), 0);
    EXPECT_EQ(OsCurrentFolder(), before);
    // Saved: the form file is written anew and the old one kept as its first backup.
    std::string names;
    for (const auto &f : fs::directory_iterator(base_)) names += UpperCopy(f.path().filename().string()) + " ";
    EXPECT_NE(names.find("GENERA.~FR"), std::string::npos) << names;
    EXPECT_TRUE(g_boxes.empty());
    ExpectBack();
  });
}

std::vector<std::string> g_errors;
std::vector<int32_t> g_errorIds;  // the error ids of the boxes shown
void FakeErrorDialog(void *, const std::string &message, const std::string &extra, bool) {
  g_errors.push_back(message + "|" + extra);
  for (int i = 1; i <= kErrorStackSlots; ++i)
    if (ErrorSlot(i).id) g_errorIds.push_back(ErrorSlot(i).id);
}

// The table chosen in the form tool's file selection cannot be opened: its folder or file went
// away after the list was read, or it holds no table. Each is reported once, nothing stays
// open and the selection comes again.
TEST_F(OptionsToolsTest, ATableThatCannotBeOpenedIsReportedAndNothingStaysOpen) {
  const ErrorDialogFn savedDialog = ErrorDialogHook;
  ErrorDialogHook = FakeErrorDialog;
  g_layoutCaption.clear();
  fs::create_directories(base_ / "gone");
  fs::copy_file(base_ / "GENERA.DBF", base_ / "gone" / "GENERA.DBF");
  fs::copy_file(base_ / "GENERA.DBF", base_ / "NONE.DBF");
  WriteText(base_ / "broken.dbf", "not a table");
  struct Case {
    const char *what;
    fs::path folder;       // where the selection starts
    std::string chosen;    // the line clicked
    fs::path goneMeanwhile;  // removed between the click on the line and the one on select
    int32_t id;
  } cases[] = {
      {"no such folder", base_ / "gone", "GENERA.DBF", base_ / "gone", 55010101},
      {"no table file", base_, "NONE.DBF", base_ / "NONE.DBF", 55010201},
      {"no table inside", base_, "BROKEN.DBF", {}, 55010201},
  };
  WithOptions([&] {
    for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      WorkingDir = c.folder.string();
      const std::string before = OsCurrentFolder();
      std::vector<std::string> shown;
      ModalScript script({{"TFileSelect",
                           [&](QWidget *w) {
                             auto *d = static_cast<TFileSelect *>(w);
                             int row = -1;
                             for (int i = 0; i < static_cast<int>(d->Entries().size()); ++i)
                               if (UpperCopy(d->Entries()[static_cast<size_t>(i)].file) == c.chosen) row = i;
                             ASSERT_GE(row, 0);
                             EXPECT_TRUE(wintest::DriveWindow::ClickRow(d->ListBox1, row));
                             if (!c.goneMeanwhile.empty()) fs::remove_all(c.goneMeanwhile);
                             g_errors.clear();  // what the preview of the line told does not count
                             g_errorIds.clear();
                             EXPECT_TRUE(wintest::DriveWindow::Click(d->Button1));
                           }},
                          {"TFileSelect", Choose("")}});
      ShowPageOf(window_, window_->BtEditForm);
      EXPECT_TRUE(wintest::DriveWindow::Click(window_->BtEditForm));
      Flush();
      EXPECT_TRUE(script.Done());
      EXPECT_EQ(g_errors.size(), 1u);
      ASSERT_FALSE(g_errorIds.empty());
      EXPECT_EQ(g_errorIds.back(), c.id);  // the tool's own error, after its cause
      EXPECT_FALSE(ErrorPending());
      EXPECT_EQ(OpenAreas(), 0);
      EXPECT_EQ(OsCurrentFolder(), before);
      EXPECT_TRUE(window_->isVisible());
    }
  });
  EXPECT_TRUE(g_layoutCaption.empty());  // the editor never opened
  ErrorDialogHook = savedDialog;
}

// A mask typed into the file selection lists a form file in lower case; choosing it opens
// the table of that name.
TEST_F(OptionsToolsTest, ATypedNameOpensTheTableOfThatName) {
  fs::rename(base_ / "GENERA.FRM", base_ / "genera.frm");
  g_layoutTarget.clear();
  WithOptions([&] {
    ModalScript script({{"TFileSelect",
                         [](QWidget *w) {
                           auto *d = static_cast<TFileSelect *>(w);
                           wintest::DriveWindow drive(d);
                           EXPECT_TRUE(drive.ClickAndReplace(d->Edit1, "*.frm"));
                           drive.Key(Qt::Key_Tab);
                           Choose("GENERA.FRM")(w);
                         }},
                        {"TFileSelect", Choose("")}});
    ShowPageOf(window_, window_->BtEditForm);
    EXPECT_TRUE(wintest::DriveWindow::Click(window_->BtEditForm));
    Flush();
    EXPECT_TRUE(script.Done());
  });
  EXPECT_EQ(UpperCopy(FileNamePart(g_layoutTarget)), "GENERA.FRM");
  EXPECT_NE(UpperCopy(g_layoutCaption).find("GENERA.DBF)"), std::string::npos) << g_layoutCaption;
  EXPECT_EQ(OpenAreas(), 0);
}

TEST_F(OptionsToolsTest, EachToolOpensItsWindowWithTheOptionsHiddenMeanwhile) {
  WriteText(base_ / "opt26.prf", "DEFINE OPTRUN,C,1041,,extended\n");
  WriteText(base_ / "editprg.prf", "DEFINE PRGLIST,C,1041,,listed\n");
  ASSERT_FALSE(UserDataDir.empty());
  WriteText(fs::path(UserDataDir) / "NOTES.TXT", "a note\r\n");
  ASSERT_EQ(ChangeDir(base_.string()), 0);  // the program list lies in the current folder
  struct Case {
    const char *what;
    QPushButton *TMRV6::*button;
    std::deque<ModalScript::Step> steps;
    std::function<void()> check;
  };
  bool sheetSawWorkingFolder = false;
  std::vector<Case> cases = {
      {"style sheets", &TMRV6::BtRtf2,
       {{"TRTFFmt2",
         [&](QWidget *w) {
           sheetSawWorkingFolder = fs::canonical(OsCurrentFolder()) == fs::canonical(base_);
           NoteVisibility();
           EXPECT_TRUE(wintest::DriveWindow::Click(static_cast<TRTFFmt2 *>(w)->BtQuit));
         }}},
       [&] { EXPECT_TRUE(sheetSawWorkingFolder); }},
      {"extended options", &TMRV6::BtOptions, {}, [] { EXPECT_EQ(Sym("OPTRUN"), "EXTENDED"); }},
      {"program list", &TMRV6::BtEditPrg, {}, [] { EXPECT_EQ(Sym("PRGLIST"), "LISTED"); }},
      {"user-data files", &TMRV6::FeditBt,
       {{"TFileSelect", Choose("NOTES.TXT")}, {"TFileSelect", Choose("")}},
       [&] {
         EXPECT_EQ(fs::canonical(g_editedFile), fs::canonical(fs::path(UserDataDir) / "NOTES.TXT"));
         EXPECT_EQ(fs::canonical(g_editedFolder), fs::canonical(UserDataDir));
       }},
  };
  WithOptions([&] {
    EXPECT_TRUE(window_->BtEditPrg->isEnabled());
    // A screen too small for the style-sheet editor offers no button for it.
    const bool sheets = StyleSheetButtonEnabled(ScreenWidth(), ScreenHeight());
    EXPECT_EQ(window_->BtRtf2->isEnabled(), sheets);
    EXPECT_EQ(ToWin1252(window_->UsrAppEdit->text()), UserDataDir);
    for (Case &c : cases) {
      SCOPED_TRACE(c.what);
      if (c.button == &TMRV6::BtRtf2 && !sheets) continue;
      g_hiddenMeanwhile = false;
      Change();
      const bool showsWindow = !c.steps.empty();
      ModalScript script(std::move(c.steps));
      const std::string before = OsCurrentFolder();
      QPushButton *button = window_->*c.button;
      ASSERT_TRUE(button->isEnabled());
      ShowPageOf(window_, button);
      EXPECT_TRUE(wintest::DriveWindow::Click(button));
      Flush();
      EXPECT_TRUE(script.Done());
      c.check();
      if (std::string(c.what) != "style sheets") {
        EXPECT_EQ(OsCurrentFolder(), before);
      }
      // A program that runs well shows nothing: the missing program below shows the hiding.
      ExpectBack(showsWindow);
    }
    EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
  });
}

// The three tools that close every work area (change a table structure, new table, form
// layout) are refused while a base is open, and the base's tables stay open. A base's main
// screen hides the launcher, the only window offering the options, so the open base is set
// here; the states without a base are reached by clicks in the main screen's tests.
TEST_F(OptionsToolsTest, StructureToolsAreRefusedWhileABaseIsOpen) {
  struct Tool {
    const char *what;
    QPushButton *TMRV6::*button;
    ModalScript::Step answer;  // the tool's window, left at once
  };
  const std::vector<Tool> tools = {
      {"change a table structure", &TMRV6::BtNewField,
       {"TMRV8", [](QWidget *w) { wintest::DriveWindow::Click(static_cast<TMRV8 *>(w)->BtExit); }}},
      {"new table", &TMRV6::BtNewFile,
       {"TMRV9", [](QWidget *w) { wintest::DriveWindow::Click(static_cast<TMRV9 *>(w)->BtExit); }}},
      {"form layout", &TMRV6::BtEditForm, {"TFileSelect", Choose("")}},
  };
  const std::string savedApp = BaseAppId;
  int refused = 0;
  wintest::ModalAnswer options("TMRV6", [&](QWidget *w) {
    auto *o = qobject_cast<TMRV6 *>(w);
    ASSERT_NE(o, nullptr);
    for (const Tool &t : tools) {
      SCOPED_TRACE(t.what);
      BaseAppId = "Morvanta";
      EXPECT_TRUE(BaseIsOpen());
      WorkArea *held = nullptr;
      ASSERT_EQ(OpenTable((base_ / "GENERA.DBF").string(), held, true, false, nullptr, 0, 0), 0);
      std::string shown;
      wintest::ModalAnswer error("TErrorMes", [&](QWidget *e) {
        auto *m = qobject_cast<TErrorMes *>(e);
        ASSERT_NE(m, nullptr);
        shown = ToWin1252(m->Label2->text());
        EXPECT_TRUE(wintest::DriveWindow::Click(m->OKBut));
      });
      // A refused tool shows no window: one that came all the same is left at once.
      ModalScript script({t.answer});
      ShowPageOf(o, o->*t.button);
      EXPECT_TRUE(wintest::DriveWindow::Click(o->*t.button));
      Flush();
      EXPECT_TRUE(error.Done());
      EXPECT_FALSE(script.Done());
      EXPECT_EQ(shown, "Close the application base first");
      EXPECT_TRUE(IsOpenWorkArea(held) && held->HasTableFile());
      WorkArea *none = nullptr;
      CloseAllWorkAreas(none);
      EXPECT_TRUE(o->isVisible());
      ++refused;
    }
    BaseAppId = savedApp;
    EXPECT_TRUE(wintest::DriveWindow::Click(o->BtAbbr));
  });
  EXPECT_TRUE(wintest::DriveWindow::Click(launcher_->BtOpt));
  EXPECT_TRUE(options.Done());
  EXPECT_EQ(refused, 3);
  EXPECT_TRUE(launcher_->isVisible());
}

TEST_F(OptionsToolsTest, AMissingExtendedOptionsProgramIsReportedWhileTheOptionsAreHidden) {
  WithOptions([&] {
    Change();
    ShowPageOf(window_, window_->BtOptions);
    EXPECT_TRUE(wintest::DriveWindow::Click(window_->BtOptions));
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(g_boxes[0].find(kExtendedOptionsProgram), std::string::npos) << g_boxes[0];
    ExpectBack();
  });
}

TEST_F(OptionsToolsTest, WithoutTheProgramListOrTheEditorTheirButtonsOpenNothing) {
  OptionsStyleSheetHook = nullptr;
  WithOptions([&] {
    EXPECT_FALSE(window_->BtEditPrg->isEnabled());  // no EditPrg.PRF in the current folder
    Change();
    // A screen too small for the editor offers no button for it.
    ShowPageOf(window_, window_->BtRtf2);
    if (StyleSheetButtonEnabled(ScreenWidth(), ScreenHeight())) EXPECT_TRUE(wintest::DriveWindow::Click(window_->BtRtf2));
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(ToWin1252(window_->BtAbbr->text()), MsgText(179));  // no tool ran
    EXPECT_FALSE(RunProgramList(OsCurrentFolder(), nullptr));
    EXPECT_TRUE(g_boxes.empty());
  });
}

// A stand-in for xdg-open that writes what it was asked to open into a log.
class FakeOpener {
 public:
  explicit FakeOpener(const fs::path &dir) : log_(dir / "opened.txt") {
    fs::create_directories(dir / "bin");
    WriteText(dir / "bin" / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + log_.string() + "'\n");
    fs::permissions(dir / "bin" / "xdg-open", fs::perms::owner_all);
    path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", ((dir / "bin").string() + ":" + path_).c_str(), 1);
  }
  ~FakeOpener() { setenv("PATH", path_.c_str(), 1); }
  // What the last start opened ("" when nothing came within a few seconds).
  std::string Opened() {
    for (int i = 0; i < 100 && !fs::exists(log_); ++i) QTest::qWait(50);
    QTest::qWait(50);
    std::string s = ReadText(log_);
    fs::remove(log_);
    return s;
  }

 private:
  fs::path log_;
  std::string path_;
};

// What the desktop's opener was handed, in order; nothing is started.
std::vector<std::string> g_opened;
int32_t RecordOpen(const std::string &target) {
  g_opened.push_back(target);
  return 0;
}

void ShowDocumentationPage(TMRV6 *window) { ShowPageOf(window, window->DocLabels[0]); }

TEST_F(OptionsToolsTest, DocumentationLinksOpenTheShippedDocuments) {
  WithOptions([&] {
    const std::vector<DocumentationEntry> &docs = DocumentationEntries();
    ASSERT_EQ(window_->DocLabels.size(), docs.size());
    const OsOpenFn keptOpener = OsOpenHook;
    OsOpenHook = RecordOpen;
    g_opened.clear();
    ShowDocumentationPage(window_);
    Flush();
    // Every manual is there (as PDF, or as its source where the PDF tools were missing), and
    // its row names the file that opens.
    int manuals = 0;
    for (size_t i = 0; i < docs.size(); ++i) {
      SCOPED_TRACE(docs[i].file);
      QLabel *l = window_->DocLabels[i];
      EXPECT_EQ(ToWin1252(l->text()), DocumentationShownName(docs[i]));
      EXPECT_TRUE(fs::exists(fs::path(OsProgramFolder()) / ToWin1252(l->text())));
      EXPECT_EQ(ToWin1252(l->toolTip()), DocumentationHint(docs[i]));
      if (std::string(docs[i].file).starts_with("docs/")) ++manuals;
      ASSERT_TRUE(fs::exists(DocumentationPath(docs[i])));
      ASSERT_TRUE(wintest::DriveWindow::Click(l)) << wintest::WhyNotClickable(l, l->rect().center());
      ASSERT_EQ(g_opened.size(), i + 1);
      EXPECT_EQ(g_opened.back(), fs::canonical(DocumentationPath(docs[i])).string());
    }
    EXPECT_EQ(manuals, 8);
    // The page names the readme's own first line as its subject.
    EXPECT_TRUE(ReadText(fs::path(OsProgramFolder()) / "README.md").starts_with("# Vendrix for Linux"));
    EXPECT_TRUE(g_boxes.empty());
    OsOpenHook = keptOpener;
  });
}

// The documents of a folder of the test's own, the desktop's opener a stand-in that ends as
// each document's row says; the opener's end is watched as the programs watch it.
class DocumentationOpenTest : public OptionsToolsTest {
 protected:
  void SetUp() override {
    OptionsToolsTest::SetUp();
    keptFolder_ = DocumentationFolder;
    keptFailed_ = OsOpenFailedHook.load();
    keptPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    DocumentationFolder = (dir_ / "shipped").string();
    OsOpenFailedHook = PostOpenerFailure;
  }
  void TearDown() override {
    setenv("PATH", keptPath_.c_str(), 1);
    OsOpenFailedHook = keptFailed_;
    DocumentationFolder = keptFolder_;
    OptionsToolsTest::TearDown();
  }
  // Every document of the page except those in missing; a manual in markdown keeps only its
  // source. The opener ends after each file's case (by its name; else at once with 0) and
  // writes the name into a log as it ends.
  fs::path Install(const std::set<std::string> &missing, const std::set<std::string> &markdown,
                   const std::string &cases) {
    for (const DocumentationEntry &e : DocumentationEntries()) {
      if (missing.count(e.file)) continue;
      fs::path f = dir_ / "shipped" / e.file;
      if (markdown.count(e.file)) f.replace_extension(".md");
      fs::create_directories(f.parent_path());
      WriteText(f, "document\n");
    }
    const fs::path log = dir_ / "opener.log";
    fs::create_directories(dir_ / "bin");
    WriteText(dir_ / "bin" / "xdg-open", "#!/bin/sh\ncode=0\ncase \"$(basename \"$1\")\" in\n" + cases +
                                             "esac\nprintf '%s\\n' \"$1\" >> '" + log.string() + "'\nexit $code\n");
    fs::permissions(dir_ / "bin" / "xdg-open", fs::perms::owner_all);
    setenv("PATH", ((dir_ / "bin").string() + ":" + keptPath_).c_str(), 1);
    return log;
  }
  // Waits until the log names count ends, then lets the window thread take what they told.
  static void AwaitOpeners(const fs::path &log, size_t count) {
    const auto ended = [&] {
      std::istringstream in(ReadText(log));
      size_t n = 0;
      for (std::string line; std::getline(in, line);) ++n;
      return n;
    };
    QTest::qWaitFor([&] { return ended() >= count; }, vxtest::kStateMs);
    EXPECT_EQ(ended(), count);
    QTest::qWait(300);
  }
  std::string keptFolder_, keptPath_;
  OsOpenFailedFn keptFailed_ = nullptr;
};

// A box comes for exactly the rows whose document did not open, however late its opener
// failed, naming the file and what is missing; the window stays usable meanwhile.
TEST_F(DocumentationOpenTest, ADocumentThatDoesNotOpenIsToldInABoxHoweverLate) {
  const fs::path log = Install({"docs/mgraph2.pdf"}, {"docs/mrvmap.pdf"},
                               "commands.pdf) sleep 10;;\n"
                               "programs.pdf) sleep 0.1; code=3;;\n"
                               "forms.pdf) sleep 5; code=3;;\n"
                               "morvanta.pdf) sleep 3; code=4;;\n");
  WithOptions([&] {
    ShowDocumentationPage(window_);
    const std::vector<DocumentationEntry> &docs = DocumentationEntries();
    const fs::path shipped = dir_ / "shipped";
    EXPECT_EQ(ToWin1252(window_->DocLabels[6]->text()), "docs/mrvmap.md");  // the source where no PDF is
    for (QLabel *l : window_->DocLabels) EXPECT_TRUE(wintest::DriveWindow::Click(l));
    // The click of the missing one is told at once, while the slow openers still run.
    EXPECT_TRUE(std::any_of(g_boxes.begin(), g_boxes.end(),
                            [](const std::string &b) { return b.find("mgraph2.pdf") != std::string::npos; }));
    EXPECT_FALSE(std::any_of(g_boxes.begin(), g_boxes.end(),
                             [](const std::string &b) { return b.find("forms.pdf") != std::string::npos; }));
    AwaitOpeners(log, docs.size() - 1);
    const struct {
      const char *file;
      std::string why;
    } failing[] = {{"docs/mgraph2.pdf", MsgText(1841)},
                   {"docs/programs.pdf", MsgText(1843) + " PDF"},
                   {"docs/forms.pdf", MsgText(1843) + " PDF"},
                   {"docs/morvanta.pdf", MsgText(1844) + " 4"}};
    ASSERT_EQ(g_boxes.size(), std::size(failing));
    for (const auto &f : failing) {
      SCOPED_TRACE(f.file);
      const fs::path path = fs::exists(shipped / f.file) ? fs::canonical(shipped / f.file) : shipped / f.file;
      const std::string expected = MsgText(172) + "|" + MsgText(1840) + "\r\n" + path.string() + "\r\n" + f.why;
      EXPECT_EQ(std::count(g_boxes.begin(), g_boxes.end(), expected), 1) << (g_boxes.empty() ? "" : g_boxes.back());
    }
    EXPECT_TRUE(window_->isVisible());
  });
}

// The desktop's opener fails for what it lacks (xdg-open's code 4 when the text editor it
// found wants a terminal there is none of): the box names what is missing; another failure
// shows the code with the opener's own words. Real boxes, each answered as a person does,
// one with Enter and one with a click on OK.
TEST_F(DocumentationOpenTest, TheBoxNamesWhatTheOpenerFoundMissing) {
  const fs::path log = Install({}, {},
                               "README.md) echo 'first words' >&2;"
                               " echo '/usr/bin/xdg-open: 811: x-terminal-emulator: not found' >&2; code=4;;\n"
                               "getting-started.pdf) echo 'gio: Failed to find the viewer' >&2; code=4;;\n"
                               "commands.pdf) sh -c 'exec no-such-viewer' 2>&1 | sed 's/^/ /' >&2; code=4;;\n");
  const MsgBoxHookFn keptBox = MsgBoxHook;
  MsgBoxHook = ShowWindowMsgBox;
  WithOptions([&] {
    ShowDocumentationPage(window_);
    const std::vector<DocumentationEntry> &docs = DocumentationEntries();
    const fs::path shipped = dir_ / "shipped";
    const struct {
      const char *file;
      std::string why;
      bool byKey;
    } cases[] = {
        {"README.md", MsgText(1830) + " x-terminal-emulator", true},
        {"docs/getting-started.pdf", MsgText(1844) + " 4\r\ngio: Failed to find the viewer", false},
        {"docs/commands.pdf", MsgText(1830) + " no-such-viewer", true},
    };
    size_t opened = 0;
    for (const auto &c : cases) {
      SCOPED_TRACE(c.file);
      const auto at = std::find_if(docs.begin(), docs.end(), [&](const DocumentationEntry &e) { return c.file == std::string(e.file); });
      ASSERT_NE(at, docs.end());
      QLabel *link = window_->DocLabels[static_cast<size_t>(at - docs.begin())];
      std::string shown;
      wintest::ModalAnswer answer("MsgBox", [&](QWidget *w) {
        shown = ToWin1252(static_cast<QMessageBox *>(w)->text());
        if (c.byKey) {
          EXPECT_TRUE(wintest::DriveWindow(w).Key(Qt::Key_Return));
        } else {
          auto *ok = static_cast<QMessageBox *>(w)->button(QMessageBox::Ok);
          ASSERT_NE(ok, nullptr);
          EXPECT_TRUE(wintest::DriveWindow::Click(ok));
        }
      });
      ASSERT_TRUE(wintest::DriveWindow::Click(link)) << wintest::WhyNotClickable(link, link->rect().center());
      AwaitOpeners(log, ++opened);
      const auto boxShown = [] {
        for (QWidget *w : QApplication::topLevelWidgets())
          if (w->objectName() == "MsgBox" && w->isVisible()) return true;
        return false;
      };
      ASSERT_TRUE(QTest::qWaitFor([&] { return answer.Done() && !boxShown(); }, vxtest::kStateMs)) << answer.Done();
      EXPECT_EQ(shown, MsgText(1840) + "\r\n" + fs::canonical(shipped / c.file).string() + "\r\n" + c.why);
      EXPECT_TRUE(window_->isVisible());
    }
  });
  MsgBoxHook = keptBox;
}

// No opener on the system at all: each click says so, naming the document.
TEST_F(DocumentationOpenTest, WithoutAnOpenerEveryClickSaysWhatIsMissing) {
  Install({}, {}, "");
  setenv("PATH", (dir_ / "nothing").string().c_str(), 1);
  WithOptions([&] {
    ShowDocumentationPage(window_);
    EXPECT_TRUE(wintest::DriveWindow::Click(window_->DocLabels[0]));
    ASSERT_EQ(g_boxes.size(), 1u);
    const std::string path = (dir_ / "shipped" / DocumentationEntries()[0].file).string();
    EXPECT_NE(g_boxes[0].find(path), std::string::npos) << g_boxes[0];
    EXPECT_NE(g_boxes[0].find(MsgText(1842)), std::string::npos) << g_boxes[0];
  });
}

TEST_F(OptionsToolsTest, TheAboutPageNamesTheProgramAndOpensItsAddress) {
  WithOptions([&] {
    const std::string text = ToWin1252(window_->AboutText->text());
    EXPECT_NE(text.find(MsgText(1495)), std::string::npos);
    EXPECT_NE(text.find(MsgText(1496) + " " + VersionText(true)), std::string::npos);
    FakeOpener opener(dir_);
    ShowPageOf(window_, window_->Label5);
    EXPECT_TRUE(wintest::DriveWindow::Click(window_->Label5));
    EXPECT_EQ(opener.Opened(), kMakerWebAddress);
  });
}

// Share of the pixels in r that are clearly blue (the links).
double BlueShare(const QImage &shot, const QRect &r) {
  int blue = 0, all = 0;
  for (int y = r.top(); y < r.bottom(); ++y)
    for (int x = r.left(); x < r.right(); ++x) {
      ++all;
      const QColor c = shot.pixelColor(x, y);
      if (c.blue() > 150 && c.red() < 100 && c.green() < 100) ++blue;
    }
  return all ? static_cast<double>(blue) / all : 0;
}

double DarkShare(const QImage &shot, const QRect &r) {
  int dark = 0, all = 0;
  for (int y = r.top(); y < r.bottom(); ++y)
    for (int x = r.left(); x < r.right(); ++x) {
      ++all;
      if (qGray(shot.pixel(x, y)) < 100) ++dark;
    }
  return all ? static_cast<double>(dark) / all : 0;
}

TEST_F(OptionsToolsTest, ScreenshotsOfTheToolsDocumentationAndAboutPages) {
  ASSERT_EQ(ChangeDir(base_.string()), 0);
  WriteText(base_ / "EditPrg.PRF", "DEFINE PRGLIST,C,1041,,listed\n");
  WithOptions([&] {
    // The page of a control on it, shown by a click on its tab.
    const auto shot = [&](QWidget *onPage, const char *name) {
      ShowPageOf(window_, onPage);
      Flush();
      const QImage img = window_->grab().toImage();
      EXPECT_TRUE(img.save(QString::fromStdString(ShotPath(name))));
      return img;
    };
    // Tools: the tool controls lie whole on the page and none covers another control.
    QWidget *tools = window_->BtEditForm->parentWidget();
    const QImage toolsShot = shot(window_->BtEditForm, "options_tools");
    std::vector<QWidget *> controls;
    for (QWidget *w : tools->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
      if (w->isVisible()) controls.push_back(w);
    EXPECT_GE(controls.size(), 13u);
    for (size_t i = 0; i < controls.size(); ++i) {
      SCOPED_TRACE(controls[i]->objectName().toStdString());
      if (controls[i] == window_->BtEditForm || controls[i] == window_->BtOptions || controls[i] == window_->FeditBt ||
          controls[i] == window_->UsrAppEdit) {
        EXPECT_TRUE(tools->rect().contains(controls[i]->geometry()));
      }
      for (size_t j = i + 1; j < controls.size(); ++j)
        EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry())) << controls[j]->objectName().toStdString();
    }
    for (QPushButton *b : {window_->BtEditForm, window_->BtOptions, window_->BtEditPrg, window_->FeditBt}) {
      SCOPED_TRACE(b->objectName().toStdString());
      EXPECT_TRUE(b->isEnabled());
      const QRect r(b->mapTo(window_, QPoint(0, 0)), b->size());
      EXPECT_GT(DarkShare(toolsShot, r), 0.004);  // its caption is drawn
    }

    const QImage docsShot = shot(window_->DocLabels[0], "options_docs");
    for (QLabel *l : window_->DocLabels) {
      const QRect r(l->mapTo(window_, QPoint(0, 0)), l->size());
      EXPECT_GT(BlueShare(docsShot, r), 0.01) << ToWin1252(l->text());
    }

    const QImage aboutShot = shot(window_->AboutText, "options_about");
    const QRect text(window_->AboutText->mapTo(window_, QPoint(0, 0)), window_->AboutText->size());
    EXPECT_GT(DarkShare(aboutShot, text), 0.01);
    const QRect link(window_->Label5->mapTo(window_, QPoint(0, 0)), window_->Label5->size());
    EXPECT_GT(BlueShare(aboutShot, link), 0.002);
    EXPECT_GE(window_->Label5->y(), window_->AboutText->y() + window_->AboutText->height());
  });
}

}  // namespace
