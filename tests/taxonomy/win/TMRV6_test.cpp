// The options window opened by the launcher's Options button: the size list with its
// brackets, the zoom and Alt key edits, what Cancel keeps, the reset offered only before a
// change, and the launcher's return.
// The symbol table names a member "slots", which Qt defines as a macro: it comes first.
#include "engine/HDSym.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "commands/HDCom.h"
#include "commands/HDSettings.h"
#include "common/vx_small_screen.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HSReg1.h"
#include "support/hserr2.h"
#include "support/win/HWpos.h"
#include "taxonomy/win/HPFont.h"
#include "taxonomy/win/HPOptions3.h"
#include "tests/support/win/win_test_util.h"
#include "tests/taxonomy/win/demo_launcher_testutil.h"

namespace {

namespace fs = std::filesystem;
using demowin::ShotPath;
using wintest::DriveWindow;
using wintest::ModalAnswer;

// FakeBox is a free function with no state of its own, so its answer and its call count live here.
// SetUp puts them back to No and 0, and a test sets g_answer just before the click that asks.
int g_answer = kIdNo;
int g_asked = 0;
// Answers at once without showing anything, so a click that raises a question returns instead of
// waiting for a person.
int FakeBox(const std::string &, const std::string &, int, intptr_t) {
  ++g_asked;
  return g_answer;
}

std::vector<int32_t> g_errors;  // the error ids of each error box shown
// Copies the non-zero ids in slot order, so comparing g_errors with a vector checks the order of
// the errors as well as their ids. It appends, so a test that looks at one step alone clears
// g_errors first.
void RecordErrors(void *, const std::string &, const std::string &, bool) {
  for (int i = 1; i <= kErrorStackSlots; ++i)
    if (ErrorSlot(i).id) g_errors.push_back(ErrorSlot(i).id);
}

// The options window as a person reaches it: the launcher's Options button.
class OptionsWindowTest : public demowin::DemoLauncherTest {
 protected:
  // The user-data folder and both dialog hooks are saved before they are replaced, for TearDown to
  // put back. The settings at the end are fixed start values the tests count on: FormSize 6 is row
  // 1 of the size list, and 100 and 'A' are what a refused zoom or Alt key must return to.
  void SetUp() override {
    savedUserData_ = UserDataDir;
    SetUpDemo("vxo");
    InstallOptionsWindow();
    ASSERT_NE(OpenLauncher(), nullptr);
    // The window writes the settings and the registry into the user-data folder: a scratch one.
    fs::create_directories(dir_ / "user");
    UserDataDir = (dir_ / "user").string();
    // A stack is created only when none exists, and madeStack_ is true only if that worked, so
    // TearDown frees nothing that was there before the test.
    madeStack_ = !ErrorStackExists() && CreateErrorStack();
    savedErrors_ = ErrorDialogHook;
    ErrorDialogHook = RecordErrors;
    g_errors.clear();
    savedBox_ = MsgBoxHook;
    MsgBoxHook = FakeBox;
    g_asked = 0;
    g_answer = kIdNo;
    FormSize = 6;
    HeightAddjust = 100;
    AltPlus = 'A';
    DecimalType = 0;
    ShowProfilError = 0;
  }
  // UserDataDir goes back last, so the steps before it still run with the scratch folder as the
  // user-data folder.
  void TearDown() override {
    MsgBoxHook = savedBox_;
    ErrorDialogHook = savedErrors_;
    OpenOptionsWindowHook = nullptr;
    DemoLauncherTest::TearDown();
    ResetSettingsToStartValues();
    ClearErrorStack();
    if (madeStack_) FreeErrorStack();
    FreeRegistry();
    UserDataDir = savedUserData_;
  }
  // The options from the launcher's Options button, window_ while they show.
  void WithOptions(const std::function<void()> &inOptions) {
    // The callback runs while the options window is open. Code after WithOptions runs once it has
    // closed, which is where the tests check what OK or Cancel left in the settings.
    demowin::WithOptions(launcher_, [&](QWidget *w) {
      // The cast is unchecked and relies on the Options button opening a TMRV6.
      window_ = static_cast<TMRV6 *>(w);
      inOptions();
    });
  }
  // A control on a tab page that is not current is hidden and cannot take a click, so the helpers
  // below bring its page to the front first.
  void ShowPageOf(QWidget *control) { demowin::ShowPageOf(window_->PageControl, control); }
  bool ClickOn(QWidget *control) {
    ShowPageOf(control);
    return DriveWindow::Click(control);
  }
  // Typed over the edit's text (on its page).
  bool TypeOver(QLineEdit *e, const std::string &text) {
    ShowPageOf(e);
    return DriveWindow(window_).ClickAndReplace(e, FromWin1252(text));
  }
  // Typed after the edit's text.
  void TypeAtEnd(QLineEdit *e, const std::string &text) {
    ShowPageOf(e);
    DriveWindow drive(window_);
    EXPECT_TRUE(drive.Click(e));
    // The click puts the cursor wherever it lands in the text; End makes sure the new characters
    // follow what is there.
    drive.Key(Qt::Key_End);
    drive.Type(FromWin1252(text));
  }
  // Typed over the edit's text, then Tab leaves it.
  void TypeInto(QLineEdit *e, const std::string &text) {
    // A failed ASSERT leaves only this helper, not the test that called it; the test goes on with
    // the Tab not sent.
    ASSERT_TRUE(TypeOver(e, text));
    // Losing the focus ends the edit. The zoom tests need this, as they look at the value after
    // the edit has been left.
    DriveWindow(window_).Key(Qt::Key_Tab);
  }
  // The result tells only whether the row was clicked, not whether it stayed chosen: a bracketed
  // size is clicked successfully and the list still goes back to the earlier row.
  bool ChooseRow(QListWidget *list, int row) {
    ShowPageOf(list);
    return DriveWindow::ClickRow(list, row);
  }
  // A change a person makes on the control page: a click on a check box.
  void Toggle(QCheckBox *box) { EXPECT_TRUE(ClickOn(box)); }

  // A QPointer turns null when the window is destroyed, so a test can notice that the window
  // closed before its steps were done.
  QPointer<TMRV6> window_;
  MsgBoxHookFn savedBox_ = nullptr;
  ErrorDialogFn savedErrors_ = nullptr;
  std::string savedUserData_;
  bool madeStack_ = false;
};

// Qt's colour dialog answered by its buttons: a colour taken (none given: the one shown), or
// Cancel.
void AnswerColour(QWidget *d, std::optional<QColor> colour, bool take = true) {
  auto *cd = static_cast<QColorDialog *>(d);
  if (colour) cd->setCurrentColor(*colour);
  // The real buttons are clicked rather than the dialog closed from code, so the choice takes the
  // same way as a person's.
  auto *box = cd->findChild<QDialogButtonBox *>();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(DriveWindow::Click(box->button(take ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)));
}

// Runs on whatever screen the machine has: the expected rows and brackets come from FormSizeItems
// for that screen. The fixed list for one known size is in EdgeCasesOn1280x1024.
TEST_F(OptionsWindowTest, EdgeCases) {
  const std::vector<FormSizeItem> items = FormSizeItems(ScreenWidth(), ScreenHeight());
  WithOptions([&] {
    ASSERT_EQ(window_->LbFormSize->count(), static_cast<int>(items.size()));
    for (int i = 0; i < window_->LbFormSize->count(); ++i)
      EXPECT_EQ(ToWin1252(window_->LbFormSize->item(i)->text()), items[static_cast<size_t>(i)].text);
    // Row 1 stands for the FormSize 6 set in SetUp.
    EXPECT_EQ(window_->LbFormSize->currentRow(), 1);
    EXPECT_EQ(window_->BtRtf2->isEnabled(), StyleSheetButtonEnabled(ScreenWidth(), ScreenHeight()));
    EXPECT_TRUE(window_->DelAllButton->isEnabled());
    EXPECT_FALSE(window_->BtOK->isEnabled());
    EXPECT_FALSE(window_->BtUeb->isEnabled());
    QImage shot = window_->grab().toImage();
    EXPECT_TRUE(shot.save(QString::fromStdString(ShotPath("options_display"))));

    // The steps share one window and build on each other, so their order matters. The refused
    // entries come first, because the reset must still be offered after them; "Alt k" is the first
    // change that counts and takes it away.
    struct Step {
      const char *what;
      std::function<void(TMRV6 *)> act;
      std::function<void(TMRV6 *)> check;
    } steps[] = {
        {"a bracketed size keeps the previous choice",
         [&](TMRV6 *w) {
           // On a screen large enough for every size nothing is bracketed; the step then clicks
           // nothing and its check still holds.
           for (size_t i = 0; i < items.size(); ++i)
             if (items[i].bracketed) {
               EXPECT_TRUE(ChooseRow(w->LbFormSize, static_cast<int>(i)));
             }
         },
         [](TMRV6 *w) {
           EXPECT_EQ(w->LbFormSize->currentRow(), 1);
           EXPECT_EQ(FormSize, 6);
         }},
        {"zoom 75", [&](TMRV6 *w) { TypeInto(w->edc, "75"); }, [](TMRV6 *) { EXPECT_EQ(HeightAddjust, 100); }},
        {"zoom 130", [&](TMRV6 *w) { TypeInto(w->edc, "130"); }, [](TMRV6 *) { EXPECT_EQ(HeightAddjust, 100); }},
        {"Alt 1",
         [&](TMRV6 *w) { TypeAtEnd(w->EdAltPlus, "1"); },
         [](TMRV6 *w) { EXPECT_EQ(ToWin1252(w->EdAltPlus->text()), "A"); }},
        {"reset still offered", [](TMRV6 *) {}, [](TMRV6 *w) { EXPECT_TRUE(w->DelAllButton->isEnabled()); }},
        {"Alt k", [&](TMRV6 *w) { EXPECT_TRUE(TypeOver(w->EdAltPlus, "k")); },
         [](TMRV6 *w) {
           // The typed letter is raised to upper case in the edit. The same change withdraws the
           // reset, enables OK and gives the Cancel button the text of message 179.
           EXPECT_EQ(ToWin1252(w->EdAltPlus->text()), "K");
           EXPECT_FALSE(w->DelAllButton->isEnabled());
           EXPECT_TRUE(w->BtOK->isEnabled());
           EXPECT_EQ(ToWin1252(w->BtAbbr->text()), MsgText(179));
         }},
        {"decimal choice at once", [](TMRV6 *w) { EXPECT_TRUE(DriveWindow::ChooseLine(w->cbdec, 1)); },
         [](TMRV6 *) { EXPECT_EQ(DecimalType, 1); }},
        {"a check box waits for OK", [&](TMRV6 *w) { Toggle(w->Cb1); },
         [](TMRV6 *w) {
           // The box shows the new state while the setting keeps the old one until OK or Accept.
           EXPECT_TRUE(w->Cb1->isChecked());
           EXPECT_EQ(ShowProfilError, 0);
         }},
    };
    for (const Step &s : steps) {
      SCOPED_TRACE(s.what);
      s.act(window_);
      s.check(window_);
    }
    // BtAbbr is Cancel. The checks after the window closes show its reach: the decimal choice was
    // applied when made and stays, while the ticked box and the K in the edit are dropped.
    EXPECT_TRUE(ClickOn(window_->BtAbbr));
  });
  EXPECT_EQ(DecimalType, 1);
  EXPECT_EQ(ShowProfilError, 0);
  EXPECT_EQ(AltPlus, 'A');
}

TEST_F(OptionsWindowTest, AcceptAppliesAndOkCloses) {
  WithOptions([&] {
    Toggle(window_->Cb1);
    EXPECT_TRUE(TypeOver(window_->EdAltPlus, "q"));
    EXPECT_TRUE(ClickOn(window_->BtUeb));
    EXPECT_EQ(ShowProfilError, 1);
    EXPECT_EQ(AltPlus, 'Q');
    // After Accept nothing is waiting, so Accept itself goes grey, but OK stays enabled and can
    // still close the window.
    EXPECT_FALSE(window_->BtUeb->isEnabled());
    EXPECT_TRUE(window_->BtOK->isEnabled());
    // The second click unticks the box again. ShowProfilError is 1 from Accept by now, so finding
    // 0 at the end proves that OK applies changes too and does not merely close.
    Toggle(window_->Cb1);
    EXPECT_TRUE(ClickOn(window_->BtOK));
  });
  EXPECT_EQ(ShowProfilError, 0);
}

TEST_F(OptionsWindowTest, ResetAsksAndThenIsNoLongerOffered) {
  // A font name that is no default, set before the window opens, shows whether a reset took place:
  // it must survive the No and be gone after the Yes.
  Font1 = "Some Font";
  WithOptions([&] {
    g_answer = kIdNo;
    EXPECT_TRUE(ClickOn(window_->DelAllButton));
    EXPECT_EQ(g_asked, 1);
    EXPECT_EQ(Font1, "Some Font");
    EXPECT_TRUE(window_->DelAllButton->isEnabled());
    g_answer = kIdYes;
    EXPECT_TRUE(ClickOn(window_->DelAllButton));
    EXPECT_EQ(g_asked, 2);
    EXPECT_NE(Font1, "Some Font");
    EXPECT_FALSE(window_->DelAllButton->isEnabled());
    g_answer = kIdNo;
  });
}

// A reset that cannot empty the registry file says so, changes nothing and stays offered;
// the one that works shows the defaults, so a later OK keeps them.
TEST_F(OptionsWindowTest, AFailedResetIsShownAndAWorkingOneShowsTheDefaults) {
  ASSERT_TRUE(CreateRegistry());
  // This entry is the witness for the registry: it must still be readable after the failed reset
  // and be gone after the one that works.
  ASSERT_TRUE(PutRegistryInt("MRVDEMO.RECORDS", 42));
  Font1 = "Some Font";
  DateType = 5;
  ShowProfilError = 1;
  std::string font;
  uint8_t dateType = 0;
  WithOptions([&] {
    ASSERT_EQ(ToWin1252(window_->EdFont[0]->text()), "Some Font");
    // A folder under the file's name makes writing the file fail whatever rights the test runs
    // with.
    fs::create_directories(RegistryFilePath());  // a folder where the file belongs
    g_answer = kIdYes;
    EXPECT_TRUE(ClickOn(window_->DelAllButton));
    // The cause first (the registry file not written, with the disk's answer), then the reset.
    EXPECT_EQ(g_errors, (std::vector<int32_t>{2180200, 55080101}));
    EXPECT_TRUE(window_->DelAllButton->isEnabled());
    EXPECT_EQ(Font1, "Some Font");
    int32_t n = 0;
    EXPECT_TRUE(GetRegistryInt("MRVDEMO.RECORDS", n));

    // With the folder out of the way the same click succeeds. The recorded errors are cleared as
    // well, so the check for none covers this second attempt alone.
    fs::remove_all(RegistryFilePath());
    g_errors.clear();
    EXPECT_TRUE(ClickOn(window_->DelAllButton));
    g_answer = kIdNo;
    EXPECT_TRUE(g_errors.empty());
    EXPECT_FALSE(window_->DelAllButton->isEnabled());
    EXPECT_FALSE(GetRegistryInt("MRVDEMO.RECORDS", n));
    // The defaults are taken from the settings after the reset rather than written out here, so
    // the test holds if a default changes.
    font = Font1;
    dateType = DateType;
    EXPECT_NE(font, "Some Font");
    EXPECT_EQ(ToWin1252(window_->EdFont[0]->text()), font);
    // DateType counts from 1 and the list rows from 0, so a DateType of 1 is shown as row 0.
    EXPECT_EQ(window_->LBDateType->currentRow(), dateType - 1);
    EXPECT_FALSE(window_->Cb1->isChecked());
    // The controls were refilled by the reset, and that must not count as a change by the user.
    EXPECT_FALSE(window_->BtOK->isEnabled());
    // A change after the reset: OK applies it and keeps the rest at the defaults.
    Toggle(window_->Cb3);
    EXPECT_TRUE(ClickOn(window_->BtOK));
  });
  // OK writes the controls back, so these would return to "Some Font" and 5 if the reset had left
  // the old values on show.
  EXPECT_EQ(Font1, font);
  EXPECT_EQ(DateType, dateType);
  EXPECT_EQ(ShowProfilError, 0);
}

// Settings outside what the lists offer: the lists show no row and OK leaves the settings.
TEST_F(OptionsWindowTest, ListsWithoutARowLeaveTheirSettings) {
  DateType = 9;
  ShowFieldHints = 7;
  WithOptions([&] {
    // -1 is Qt's row number for no current row.
    EXPECT_EQ(window_->LBDateType->currentRow(), -1);
    EXPECT_EQ(window_->LbHints->currentRow(), -1);
    // OK is enabled only once something has changed, so an unrelated box is ticked to be able to
    // click it.
    Toggle(window_->Cb1);
    EXPECT_TRUE(ClickOn(window_->BtOK));
  });
  EXPECT_EQ(ShowProfilError, 1);
  // With DateType one above its row, writing back row -1 would turn the 9 into 0; a list without a
  // row must therefore be skipped.
  EXPECT_EQ(DateType, 9);
  EXPECT_EQ(ShowFieldHints, 7);
}

// The form colour reads "(default)": its dialog starts on the colour the panel shows, and that
// colour taken unchanged stays the default.
TEST_F(OptionsWindowTest, TheFormColourDialogStartsOnTheDefaultItShows) {
  FormColour = kBtnFaceColour;
  WithOptions([&] {
    ASSERT_EQ(ToWin1252(window_->BGPanel->text()), kDefaultColourText);
    // The setting holds the default as kBtnFaceColour, while the panel shows the palette's button
    // colour; the dialog has to start on that real colour.
    const QColor face = QApplication::palette().color(QPalette::Button);
    QColor started;
    {
      // The answer is set up before the click, because the click returns only after the dialog has
      // closed. Done() then tells whether the dialog came up at all.
      ModalAnswer a("ColorDialog1", [&](QWidget *d) {
        started = static_cast<QColorDialog *>(d)->currentColor();
        AnswerColour(d, std::nullopt);
      });
      EXPECT_TRUE(ClickOn(window_->BgColBt));
      EXPECT_TRUE(a.Done());
    }
    EXPECT_EQ(started.rgb(), face.rgb());
    EXPECT_EQ(ToWin1252(window_->BGPanel->text()), kDefaultColourText);
    // Taking the colour already shown is no change, so OK stays disabled.
    EXPECT_FALSE(window_->BtOK->isEnabled());
    {
      ModalAnswer a("ColorDialog1", [](QWidget *d) { AnswerColour(d, QColor(0xE0, 0xFF, 0xD0)); });
      EXPECT_TRUE(ClickOn(window_->BgColBt));
      EXPECT_TRUE(a.Done());
    }
    // The setting keeps blue in the high byte and red in the low one: red E0, green FF, blue D0
    // reads #D0FFE0 and is stored as 0xD0FFE0.
    EXPECT_EQ(ToWin1252(window_->BGPanel->text()), "#D0FFE0");
    EXPECT_TRUE(ClickOn(window_->BtOK));
  });
  EXPECT_EQ(FormColour, 0xD0FFE0);
}

// The font dialog's choice is in the settings file as soon as the dialog closes.
TEST_F(OptionsWindowTest, TheFontDialogsChoiceIsWrittenAtOnce) {
  // Any start value other than 44 will do; it makes the later 44 proof that the dialog's choice
  // arrived.
  LineHeight = 30;
  WithOptions([&] {
    ModalAnswer a("TMRVFont", [](QWidget *d) {
      auto *font = static_cast<TMRVFont *>(d);
      DriveWindow drive(font);
      EXPECT_TRUE(drive.ClickAndReplace(font->EdHeight, "44"));
      drive.Key(Qt::Key_Tab);
      EXPECT_TRUE(drive.Click(font->BtOK));
    });
    EXPECT_TRUE(ClickOn(window_->BtFonts));
    EXPECT_TRUE(a.Done());
    EXPECT_EQ(LineHeight, 44);
    // Read as binary so that the line ends stay as they are on disk; the search below includes the
    // carriage returns.
    std::ifstream file(dir_ / "user" / kSettingsFile26, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    // The line ends on both sides make this match one whole line: without them "17", tab, "44" or
    // "7", tab, "440" would pass too.
    EXPECT_NE(text.str().find("\r\n7\t44\r\n"), std::string::npos);
  });
}

// The structure tools work in the working folder; one that is gone is shown and no tool opens.
TEST_F(OptionsWindowTest, StructureToolsChangeToTheWorkingFolder) {
  struct Case {
    const char *tool;
    // A pointer to member, so the table can be written before the window exists; it is applied to
    // window_ inside the loop.
    QPushButton *TMRV6::*button;
    const char *folder;
    bool opens;
  } cases[] = {{"TMRV9", &TMRV6::BtNewFile, "missing", false},
               {"TMRV8", &TMRV6::BtNewField, "missing", false},
               {"TMRV9", &TMRV6::BtNewFile, "work", true},
               {"TMRV8", &TMRV6::BtNewField, "work", true}};
  WithOptions([&] {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.tool) + " in " + c.folder);
      // Every case starts from the same folder, so a change made by an earlier case cannot pass
      // for one made by this case.
      fs::current_path(cwd_);
      g_errors.clear();
      WorkingDir = (dir_ / c.folder).string();
      fs::path during;
      {
        ModalAnswer a(c.tool, [&](QWidget *w) {
          // Read while the tool is open, since that is when the working folder has to be the
          // current one.
          during = fs::current_path();
          EXPECT_TRUE(DriveWindow(w).Click("BtExit"));
        });
        EXPECT_TRUE(ClickOn(window_->*c.button));
        // For the missing folder the expected result is false: the prepared answer must never have
        // been used, as no tool opened.
        EXPECT_EQ(a.Done(), c.opens);
      }
      if (c.opens) {
        EXPECT_EQ(during, dir_ / c.folder);
        EXPECT_TRUE(g_errors.empty());
      } else {
        EXPECT_EQ(g_errors, std::vector<int32_t>{55090101});
        EXPECT_EQ(fs::current_path(), cwd_);
      }
      EXPECT_TRUE(window_->isVisible());
    }
  });
}

std::string g_folder;
// Stands in for the folder dialog and ignores its title and owner. An empty g_folder plays the
// part of a dialog left without a choice.
std::string FakeFolder(const std::string &, WindowHandle) { return g_folder; }

TEST_F(OptionsWindowTest, ColourAndFolderButtonsFillTheirEditsAndOkAppliesThem) {
  // The fixture does not look after this hook, so the test saves it and puts it back itself.
  const SelectFolderFn savedFolder = SelectFolderHook;
  SelectFolderHook = FakeFolder;
  WithOptions([&] {
    {
      ModalAnswer a("ColorDialog1", [](QWidget *d) { AnswerColour(d, std::nullopt, false); });
      EXPECT_TRUE(ClickOn(window_->Btc1));
      EXPECT_TRUE(a.Done());
    }
    EXPECT_FALSE(window_->BtOK->isEnabled());  // a cancelled dialog changes nothing
    {
      ModalAnswer a("ColorDialog1", [](QWidget *d) { AnswerColour(d, QColor(0x11, 0x22, 0x33)); });
      EXPECT_TRUE(ClickOn(window_->Btc1));
      EXPECT_TRUE(a.Done());
    }
    EXPECT_EQ(ToWin1252(window_->EdColor1->text()), "#332211");  // blue, green, red as the setting holds them
    EXPECT_TRUE(window_->BtOK->isEnabled());
    g_folder = "/data/pool";
    EXPECT_TRUE(ClickOn(window_->BtP1));
    EXPECT_EQ(ToWin1252(window_->EdPoolPath->text()), "/data/pool");
    g_folder = "";
    EXPECT_TRUE(ClickOn(window_->BTSelDir));  // nothing chosen: the folder stays
    EXPECT_TRUE(ClickOn(window_->BtOK));
  });
  EXPECT_EQ(SubFieldColor, 0x332211);
  // The edit shows the folder as chosen; OK stores it with a slash at the end.
  EXPECT_EQ(PoolPath, "/data/pool/");
  SelectFolderHook = savedFolder;
}

// The launcher's Options button opens the window and the launcher comes back.
TEST_F(OptionsWindowTest, OptionsOpenAndTheLauncherReturns) {
  ASSERT_TRUE(launcher_->BtOpt->isEnabled());
  bool launcherHidden = false;
  // Read inside the callback, since the launcher is hidden only while the options are open.
  WithOptions([&] { launcherHidden = !launcher_->isVisible(); });
  EXPECT_TRUE(launcherHidden);
  EXPECT_TRUE(launcher_->isVisible());
  EXPECT_TRUE(launcher_->isEnabled());
}

TEST_F(OptionsWindowTest, TheNewTableToolHidesTheOptionsMeanwhile) {
  WithOptions([&] {
    // A waiting change first, so that the Cancel button's text can be seen to go from message 179
    // to the one for nothing to cancel.
    Toggle(window_->Cb3);
    EXPECT_EQ(ToWin1252(window_->BtAbbr->text()), MsgText(179));
    bool hidden = false;
    ModalAnswer a("TMRV9", [&](QWidget *w) {
      hidden = !window_->isVisible();
      EXPECT_TRUE(DriveWindow(w).Click("BtExit"));
    });
    EXPECT_TRUE(ClickOn(window_->BtNewFile));
    EXPECT_TRUE(a.Done());
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(window_->isVisible());
    // After the tool has been open, the ticked box no longer counts as waiting.
    EXPECT_EQ(ToWin1252(window_->BtAbbr->text()), MsgText(kNothingToCancelMessage));
  });
}

// The window on a 1280 x 1024 screen: the test below runs in a child process on it.
TEST_F(OptionsWindowTest, OnA1280x1024Screen) {
  // Keeps a child process from starting a further child when this test is run there.
  if (vxtest::InSmallScreenChild()) GTEST_SKIP() << "already the child";
  // The test is named by a string, so renaming EdgeCasesOn1280x1024 means changing it here too.
  vxtest::ExpectPassOnScreen("screen-1280x1024.json", "OptionsWindowTest.EdgeCasesOn1280x1024");
}

// Anything that is neither a button nor a line edit is taken for a label by an unchecked cast, so
// only these three kinds may be passed.
std::string Text(const QWidget *w) {
  if (auto *b = qobject_cast<const QAbstractButton *>(w)) return ToWin1252(b->text());
  if (auto *e = qobject_cast<const QLineEdit *>(w)) return ToWin1252(e->text());
  return ToWin1252(static_cast<const QLabel *>(w)->text());
}

// Share of a rectangle's pixels that differ from its commonest colour: text drawn there,
// dark on light or light on a highlight.
double InkShare(const QImage &shot, const QRect &r) {
  // The rectangle must lie within the image. QRect's bottom and right are its last row and column,
  // hence the inclusive loops.
  std::map<QRgb, int> counts;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) ++counts[shot.pixel(x, y)];
  int all = 0, most = 0;
  QRgb background = 0;
  for (const auto &[rgb, n] : counts) {
    all += n;
    if (n > most) most = n, background = rgb;
  }
  int ink = 0;
  // Only a grey difference above 60 counts, which leaves out faint shades. Of 1000 pixels, 900
  // white, 60 black and 40 of grey 220, the white is background, the 220 differs by just 35, and
  // the share is 60 / 1000 = 0.06.
  for (const auto &[rgb, n] : counts)
    if (std::abs(qGray(rgb) - qGray(background)) > 60) ink += n;
  // An empty rectangle has no pixels and gives 0 instead of dividing by zero.
  return all ? static_cast<double>(ink) / all : 0;
}

// Where a control lies in the window's grab.
QRect InWindow(const QWidget *w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

TEST_F(OptionsWindowTest, EdgeCasesOn1280x1024) {
  // In an ordinary run on another screen the test skips; OnA1280x1024Screen starts it on the right
  // one.
  if (ScreenWidth() != 1280 || ScreenHeight() != 1024) GTEST_SKIP() << "for the 1280 x 1024 screen";
  // A stored size larger than the screen.
  OptionWidth = 1400;
  OptionHeight = 1100;
  // These helpers read window_ when called, not here, where no window is open yet.
  const auto display = [this] { return window_->PageControl->widget(TMRV6::kDisplayPage); };
  // The zoom edit sits two rows below the size list, so half the distance is the height of one
  // row.
  const auto step = [this] { return (window_->edc->y() - window_->LbFormSize->y()) / 2; };
  // The search starts at the tools page, so a button that sits on another page gives null.
  const auto tools = [this](const char *name) {
    return window_->PageControl->widget(TMRV6::kToolsPage)->findChild<QWidget *>(QLatin1String(name));
  };
  // Height comes first, then width. 1024 * 1280 fills the screen exactly and has no bracket; 800 *
  // 1500 is low enough but too wide for 1280, so it has one.
  const std::vector<std::string> sizes = {"800 * 1024",   "800 * 1280",    "[800 * 1500]",
                                          "900 * 1200",   "1024 * 1280",   "[1024 * 1600]",
                                          "[1200 * 1600]", "[1536 * 2048]", "[1800 * 2400]"};
  // As in EdgeCases the steps run in order on one window: layout first, then refused entries while
  // nothing waits, then the changes whose fate after Cancel is checked at the end.
  struct Step {
    const char *what;
    std::function<void()> act;
    std::function<void()> check;
  } steps[] = {
      {"a stored size larger than the screen is cut to it", [] {},
       [&] {
         EXPECT_EQ(window_->width(), 1280);
         // The full width is allowed but 40 are kept free of the height, which gives 984. The
         // frame then measures 1250 by 869.
         EXPECT_EQ(window_->height(), 1024 - 40);
         EXPECT_EQ(window_->PageControl->geometry(), QRect(15, 15, 1280 - 30, 984 - 115));
       }},
      {"the display page's rows a sixteenth of the page apart, labels at 25", [] {},
       [&] {
         EXPECT_GE(step(), (display()->height() - 8) / 16);
         EXPECT_LE(step() * 16, window_->PageControl->height());
         // Sixteen rows from the size list to the Alt key, so fifteen steps between the first and
         // the last.
         EXPECT_EQ(window_->EdAltPlus->y() - window_->LbFormSize->y(), 15 * step());
         EXPECT_LE(BottomOf(window_->EdAltPlus), display()->height());
         for (const char *l : {"Lb6", "Lb11", "Label1", "Lb9", "Lb9b", "Lb3", "Lb10", "Lb16", "Lb1", "Lb19", "LbAltKey"}) {
           QLabel *label = display()->findChild<QLabel *>(QLatin1String(l));
           ASSERT_NE(label, nullptr) << l;
           EXPECT_EQ(label->x(), 25) << l;
           EXPECT_FALSE(label->text().isEmpty()) << l;
         }
       }},
      {"a frame 1200 or wider: the edit column ends at two thirds of it", [] {},
       [&] {
         // For the frame of 1250 this is 833.
         const int end = window_->PageControl->width() * 2 / 3;
         for (QWidget *w : {static_cast<QWidget *>(window_->BtP1), static_cast<QWidget *>(window_->Btf[0]),
                            static_cast<QWidget *>(window_->Btf[2]), static_cast<QWidget *>(window_->BtFonts)})
           EXPECT_EQ(RightOf(w), end) << w->objectName().toStdString();
         EXPECT_EQ(RightOf(window_->EdPoolPath) + 8, window_->BtP1->x());
         EXPECT_EQ(window_->BtP1->y(), window_->EdPoolPath->y());
       }},
      {"the window made smaller: the column ends 20 before the frame's edge, the rows closer",
       [&] { window_->resize(1150, 800); },
       [&] {
         EXPECT_EQ(window_->PageControl->geometry(), QRect(15, 15, 1120, 800 - 115));
         // The frame of 1120 is below 1200, so the two-thirds rule no longer applies and the
         // column ends at 1100.
         EXPECT_EQ(RightOf(window_->BtP1), 1120 - 20);
         EXPECT_EQ(RightOf(window_->Btf[1]), 1120 - 20);
         EXPECT_EQ(window_->EdAltPlus->y() - window_->LbFormSize->y(), 15 * step());
         EXPECT_LE(BottomOf(window_->EdAltPlus), display()->height());
       }},
      {"OK, Accept and Cancel a fifth of the width each, equal gaps, 16 above the bottom", [] {},
       [&] {
         // A button is 230 wide, three take 690, and the remaining 460 make four gaps of about
         // 115. The last gap may be off by 2, since it takes up what whole-number division leaves
         // over.
         const int bw = 1150 / 5, gap = window_->BtOK->x();
         for (QPushButton *b : {window_->BtOK, window_->BtUeb, window_->BtAbbr}) {
           EXPECT_EQ(b->width(), bw);
           EXPECT_EQ(BottomOf(b), 800 - 16);
         }
         EXPECT_EQ(window_->BtUeb->x() - RightOf(window_->BtOK), gap);
         EXPECT_EQ(window_->BtAbbr->x() - RightOf(window_->BtUeb), gap);
         EXPECT_NEAR(1150 - RightOf(window_->BtAbbr), gap, 2);
       }},
      {"the tools page: three columns of (frame - 80) / 3, at most 400",
       [&] {
         // Back to the first size: the frame is 1250 again and a column is (1250 - 80) / 3 = 390,
         // just under the limit of 400.
         window_->resize(1280, 984);
         ShowPageOf(window_->BtNewFile);
       },
       [&] {
         const int width = std::min(400, (window_->PageControl->width() - 80) / 3), gap = ByDpi(20);
         QWidget *first[] = {tools("BtNewFile"), tools("BtRtf2"), tools("DelAllButton")};
         for (QWidget *b : first) {
           ASSERT_NE(b, nullptr);
           EXPECT_EQ(b->width(), width);
           EXPECT_EQ(b->y(), gap);
         }
         EXPECT_EQ(first[0]->x(), gap);
         EXPECT_EQ(first[1]->x() - RightOf(first[0]), gap);
         EXPECT_EQ(first[2]->x() - RightOf(first[1]), gap);
         EXPECT_EQ(tools("BtNewField")->x(), first[0]->x());
         EXPECT_EQ(tools("BtEditPrg")->x(), first[1]->x());
         EXPECT_GT(tools("BtNewField")->y(), BottomOf(first[0]));
         // The working folder below the buttons, its picker ending with the last column.
         EXPECT_GT(window_->EDWDir->y(), BottomOf(tools("BtEditPrg")));
         EXPECT_EQ(RightOf(window_->BTSelDir), RightOf(first[2]));
         EXPECT_LT(RightOf(window_->EDWDir), window_->BTSelDir->x());
       }},
      {"Cancel reads Close while nothing waits, not a second OK", [] {},
       [&] {
         EXPECT_EQ(Text(window_->BtAbbr), "Close");
         EXPECT_EQ(Text(window_->BtOK), MsgText(170));
         EXPECT_NE(Text(window_->BtAbbr), Text(window_->BtOK));
         EXPECT_FALSE(window_->BtOK->isEnabled());
         EXPECT_FALSE(window_->BtUeb->isEnabled());
       }},
      {"the size list brackets exactly the sizes larger than the screen", [] {},
       [&] {
         ASSERT_EQ(window_->LbFormSize->count(), static_cast<int>(sizes.size()));
         for (int i = 0; i < window_->LbFormSize->count(); ++i)
           EXPECT_EQ(ToWin1252(window_->LbFormSize->item(i)->text()), sizes[static_cast<size_t>(i)]);
         EXPECT_EQ(window_->LbFormSize->currentRow(), 1);
       }},
      {"choosing a bracketed size keeps the previous choice",
       [&] {
         // The positions of the bracketed entries in the sizes list above; they must be changed
         // together with it.
         for (int i : {2, 5, 6, 7, 8}) EXPECT_TRUE(ChooseRow(window_->LbFormSize, i));
       },
       [&] {
         EXPECT_EQ(window_->LbFormSize->currentRow(), 1);
         EXPECT_EQ(FormSize, 6);
         EXPECT_FALSE(window_->BtOK->isEnabled());
       }},
      {"the style-sheet button is disabled", [] {}, [&] { EXPECT_FALSE(window_->BtRtf2->isEnabled()); }},
      {"zoom 75 brings the stored value back", [&] { TypeInto(window_->edc, "75"); },
       [&] {
         // 75 and the 130 of the next step lie outside the accepted range, whose ends 80 and 120
         // are tried further down. A refused number is replaced in the edit by the stored one.
         EXPECT_EQ(HeightAddjust, 100);
         EXPECT_EQ(Text(window_->edc), "100");
       }},
      {"zoom 130 likewise", [&] { TypeInto(window_->edc, "130"); },
       [&] {
         EXPECT_EQ(HeightAddjust, 100);
         EXPECT_EQ(Text(window_->edc), "100");
       }},
      {"Alt 1 keeps the letter", [&] { TypeAtEnd(window_->EdAltPlus, "1"); },
       [&] { EXPECT_EQ(Text(window_->EdAltPlus), "A"); }},
      {"nothing changed yet: the reset is still offered", [] {},
       [&] {
         EXPECT_TRUE(window_->DelAllButton->isEnabled());
         EXPECT_EQ(Text(window_->BtAbbr), "Close");
       }},
      {"Alt k gives K, and the change takes the reset away",
       [&] {
         EXPECT_TRUE(TypeOver(window_->EdAltPlus, "k"));
       },
       [&] {
         EXPECT_EQ(Text(window_->EdAltPlus), "K");
         EXPECT_EQ(AltPlus, 'A');
         EXPECT_FALSE(window_->DelAllButton->isEnabled());
         EXPECT_TRUE(window_->BtOK->isEnabled());
         EXPECT_TRUE(window_->BtUeb->isEnabled());
         EXPECT_EQ(Text(window_->BtAbbr), MsgText(179));
       }},
      {"zoom 80 and 120 are taken", [&] { TypeInto(window_->edc, "80"); },
       [&] {
         EXPECT_EQ(HeightAddjust, 80);
         // The second value is typed within the check, after the first has been seen to arrive, so
         // both ends of the range are covered by one step.
         TypeInto(window_->edc, "120");
         EXPECT_EQ(HeightAddjust, 120);
       }},
      {"a size within the screen is taken at once", [&] { EXPECT_TRUE(ChooseRow(window_->LbFormSize, 4)); },
       [&] { EXPECT_EQ(FormSize, 9); }},
      {"the decimal choice at once", [&] { EXPECT_TRUE(DriveWindow::ChooseLine(window_->cbdec, 1)); },
       [&] { EXPECT_EQ(DecimalType, 1); }},
      {"a check box waits for OK", [&] { Toggle(window_->Cb1); },
       [&] { EXPECT_EQ(ShowProfilError, 0); }},
  };
  WithOptions([&] {
    for (const Step &s : steps) {
      SCOPED_TRACE(s.what);
      // The steps use window_ without asking, so the loop has to stop once it is null.
      if (!window_) {
        ADD_FAILURE() << "the window closed too early";
        break;
      }
      s.act();
      s.check();
    }
    EXPECT_TRUE(ClickOn(window_->BtAbbr));
  });
  {
    SCOPED_TRACE("Cancel keeps what took effect at once and drops the rest");
    EXPECT_EQ(DecimalType, 1);
    EXPECT_EQ(FormSize, 9);
    EXPECT_EQ(HeightAddjust, 120);
    EXPECT_EQ(ShowProfilError, 0);
    EXPECT_EQ(AltPlus, 'A');
    // Closing stores the window's last size, so the oversized 1400 by 1100 from the start is gone,
    // even though the window was left by Cancel.
    EXPECT_EQ(OptionWidth, 1280);
    EXPECT_EQ(OptionHeight, 984);
  }
  SCOPED_TRACE("opened again, a completed reset is no longer offered");
  WithOptions([&] {
    // Yes for this one question only; the next line but one goes back to No.
    g_answer = kIdYes;
    EXPECT_TRUE(ClickOn(window_->DelAllButton));
    g_answer = kIdNo;
    EXPECT_FALSE(window_->DelAllButton->isEnabled());
    EXPECT_FALSE(window_->BtOK->isEnabled());
  });
}

// What a user sees on the display and control pages: every size, bracketed ones included,
// drawn in the list, and every check box with its text.
TEST_F(OptionsWindowTest, ScreenshotsShowTheSizesAndTheCheckBoxes) {
  WithOptions([&] {
    QListWidget *list = window_->LbFormSize;
    const std::vector<FormSizeItem> items = FormSizeItems(ScreenWidth(), ScreenHeight());
    for (int i = 0; i < list->count(); ++i) {
      SCOPED_TRACE(i);
      list->scrollToItem(list->item(i));
      // Lets the list carry out the scrolling and painting before the picture is taken.
      QApplication::processEvents();
      const QImage shot = window_->grab().toImage();
      // The list gives the row's place within its viewport; adding the viewport's corner turns it
      // into a place in the window's picture.
      const QRect item = list->visualItemRect(list->item(i)).translated(InWindow(list->viewport()).topLeft());
      // Without this a row scrolled out of view would have its ink measured on some other part of
      // the window.
      ASSERT_TRUE(InWindow(list->viewport()).contains(item.center()));
      EXPECT_GT(InkShare(shot, item), 0.01);
      EXPECT_EQ(list->item(i)->text().startsWith('['), items[static_cast<size_t>(i)].bracketed);
    }
    list->scrollToItem(list->item(0));
    QApplication::processEvents();
    EXPECT_TRUE(window_->grab().save(QString::fromStdString(ShotPath("options_display_page"))));
    ShowPageOf(window_->Cb1);
    const QImage shot = window_->grab().toImage();
    EXPECT_TRUE(shot.save(QString::fromStdString(ShotPath("options_control_page"))));
    for (QCheckBox *c : {window_->Cb1, window_->Cb3, window_->Cb4, window_->Cb5, window_->Cb6, window_->Cb7}) {
      SCOPED_TRACE(c->objectName().toStdString());
      EXPECT_TRUE(c->isVisible());
      EXPECT_FALSE(c->text().isEmpty());
      // Only the box and its text are measured, at most the control's own size: empty space to the
      // right of a short text would thin out the share.
      EXPECT_GT(wintest::DarkShare(shot, QRect(InWindow(c).topLeft(), c->sizeHint().boundedTo(c->size()))), 0.02);
    }
  });
}

// The display and control pages on the 1280 x 1024 screen as well.
TEST_F(OptionsWindowTest, ScreenshotsOnA1280x1024Screen) {
  if (vxtest::InSmallScreenChild()) GTEST_SKIP() << "already the child";
  // The test above compares with the sizes for the current screen, so it runs there unchanged. It
  // is named by a string that has to follow any renaming.
  vxtest::ExpectPassOnScreen("screen-1280x1024.json", "OptionsWindowTest.ScreenshotsShowTheSizesAndTheCheckBoxes");
}

}  // namespace
