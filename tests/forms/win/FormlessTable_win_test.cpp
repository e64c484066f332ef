// A table without a form typed at in the command window: EDIT, DISPLAY and APPEND say that
// the table has no form and how one is made, and the command counts as failed; a form
// written by hand as the README shows it opens.
// The engine's headers name members "slots", which Qt defines as a macro: they come first.
#include "commands/HDCom.h"
#include "commands/HDSettings.h"
#include "engine/HDIndx3.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "engine/HDUSE_testutil.h"
#include "forms/HDForm6.h"

#include "forms/win/HDForm6.h"
#include "tests/commands/win/command_window_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/hserr2.h"
#include "support/win/HWhooks.h"
#include "support/win/win_drive.h"
#include "support/win/win_test_util.h"

namespace {

namespace fs = std::filesystem;
using wintest::DriveWindow;
using wintest::ModalAnswer;

class FormlessTable : public cmdwintest::CommandWindowFixture {
 protected:
  void SetUp() override {
    SetUpCommandEngine("vxnoform", VX_SOURCE_DIR "/data/VENDRIX.ERR");
    if (HasFatalFailure()) return;
    fs::current_path(dir_);
    UserDataDir = dir_.string();
    InstallFormWindowHooks();
    // Made by CREATE and filled from a text file: a table, no form.
    tabletest::WriteBytes(dir_ / "FOSSILS.DBF",
                          tabletest::BuildDbf({{"GENUS", 'C', 20, 0}, {"SPECIES", 'C', 20, 0}, {"FOUND", 'D', 8, 0}},
                                              {" Ammonites           bifrons             19870512",
                                               " Belemnites          paxillosus          19910730"}));
    OpenCommandWindow(nullptr);
  }
  void TearDown() override {
    delete window_.data();
    FormEntryHooks = entry_;
    FormWindowHook = formWindow_;
    AskFormQuestionHook = ask_;
    CommandWindowFixture::TearDown();
  }

  FormEntryServices entry_ = FormEntryHooks;
  decltype(FormWindowHook) formWindow_ = FormWindowHook;
  decltype(AskFormQuestionHook) ask_ = AskFormQuestionHook;
};

// The box names the form file the table would have and tells how to get one; the memo says
// "Error" after it, and nothing was written beside the table.
TEST_F(FormlessTable, EditDisplayAndAppendSayHowAFormIsMade) {
  Command("USE FOSSILS");
  ASSERT_EQ(LastMemoLine(), "OK");
  for (const char *verb : {"EDIT", "DISPLAY", "APPEND"}) {
    std::string message, extra;
    ModalAnswer box("TErrorMes", [&](QWidget *w) {
      message = GetText(w->findChild<QLabel *>("Label2"));
      extra = GetText(w->findChild<QLabel *>("Label3"));
      DriveWindow(w).Click("OKBut");
    });
    Command(verb);
    EXPECT_TRUE(box.Done()) << verb;
    EXPECT_EQ(message, MsgText(2397)) << verb;
    EXPECT_TRUE(std::regex_search(extra, std::regex("FOSSILS\\.FRM$"))) << extra;
    EXPECT_EQ(LastMemoLine(), "Error") << verb;
  }
  EXPECT_FALSE(fs::exists(dir_ / "FOSSILS.FRM"));
  for (const auto &entry : fs::directory_iterator(dir_))
    EXPECT_NE(entry.path().extension().string(), ".FRM") << entry.path();
}

// The README's hand-written form, word for word: EDIT opens it on the first record; Cancel
// closes it and the command is done.
TEST_F(FormlessTable, TheReadmesHandWrittenFormOpens) {
  std::ifstream readme(fs::path(VX_SOURCE_DIR) / "README.md");
  std::string line, form;
  bool inSection = false;
  while (std::getline(readme, line)) {
    if (line.rfind("## ", 0) == 0) inSection = line == "## A table without a form";
    if (inSection && line.rfind("      ", 0) == 0) form += line.substr(6) + "\r\n";
  }
  ASSERT_NE(form.find("FLDID"), std::string::npos);
  // The README's example names the fields GENUS, SPECIES and FOUND, as this table has them.
  std::ofstream(dir_ / "FOSSILS.FRM", std::ios::binary) << form;
  Command("USE FOSSILS");
  std::string genus;
  int shownFields = 0;
  ModalAnswer shown("TDBEdit", [&](QWidget *w) {
    auto *form = static_cast<TDBEdit *>(w);
    for (int n = 1; n <= kFormSlots; ++n)
      if (form->Session().form->Obj(n).FieldNo > 0 && form->ObjectControl(n)) ++shownFields;
    genus = GetText(form->ObjectControl(2));
    DriveWindow(w).Click(form->BtAb);
  });
  Command("EDIT");
  EXPECT_TRUE(shown.Done());
  EXPECT_EQ(shownFields, 3);
  EXPECT_EQ(genus, "Ammonites");
  EXPECT_EQ(LastMemoLine(), "OK");
}

}  // namespace
