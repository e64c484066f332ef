// Shared helpers of the form window tests: the table ENTRY with the fixture form
// window/entry.FRM, records written through the engine, and a form built in code.
#pragma once
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "commands/HDCom.h"
#include "commands/HDSettings.h"
#include "engine/HDIO.h"
#include "engine/HDSym.h"
#include "engine/HDUSE_testutil.h"
#include "forms/HDForm6.h"
#include "forms/HDFrRW2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HWpos.h"
#include "support/hserr2.h"

namespace formwin {

namespace fs = std::filesystem;

inline fs::path EntryForm() { return fs::path(VX_FIXTURES) / "forms" / "window" / "entry.FRM"; }

// Field numbers of ENTRY.DBF.
enum : int { fName = 1, fAmount, fFound, fAlive, fKind, fRef, fColour };

// The fields of ENTRY.DBF, for tables made like it.
inline std::vector<tabletest::RawField> EntryFields() {
  return {{"NAME", 'C', 20, 0}, {"AMOUNT", 'N', 5, 2}, {"FOUND", 'D', 8, 0}, {"ALIVE", 'L', 1, 0},
          {"KIND", 'N', 2, 0},  {"REF", 'N', 6, 0},    {"COLOUR", 'C', 6, 0}};
}

// The ids of every error the error window was asked to show, once ErrorDialogHook is
// RecordShownErrors.
inline std::set<int32_t> &ShownErrors() {
  static std::set<int32_t> shown;
  return shown;
}
inline void RecordShownErrors(void *, const std::string &, const std::string &, bool) {
  for (int i = 1; i <= kErrorStackSlots; ++i)
    if (ErrorSlot(i).id) ShownErrors().insert(ErrorSlot(i).id);
}

class FormWindowTest : public tabletest::TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    ASSERT_TRUE(InitSymbolTable());
    ResetSettingsToStartValues();
    keepScreen_ = FormScreenSizeHook;
    keepWindow_ = FormWindowHook;
    keepPicture_ = FormPictureHook;
    keepAsk_ = AskFormQuestionHook;
    keepHelpLine_ = FormHelpLineShown;
    keepMsgBox_ = MsgBoxHook;
    keepDialog_ = ErrorDialogHook;
    keepDpi_ = DpiFactor;
    keepSelect_ = SelectReferenceHook;
    keepPick_ = PickCharacterHook;
    keepChoice_ = ChoiceListHook;
    keepEntry_ = FormEntryHooks;
    MsgBoxHook = [](const std::string &, const std::string &, int, intptr_t) -> int { return kIdOk; };
    LoadMessageFile(std::string(VX_BIN_DIR) + "/VENDRIX2.MSG", 0, 'D');
    // Written like other programs write tables (0Dh after the descriptors), so that
    // python's dbfread reads what the form saved.
    tabletest::WriteBytes(dir_ / "ENTRY.DBF", tabletest::BuildDbf(EntryFields(), {}));
    ASSERT_EQ(OpenTable("ENTRY", area_, false, false, nullptr, 0, 2), 0);
    ASSERT_NE(area_, nullptr);
    area_->Field(fRef).type = ftPoint;
    area_->formFile = EntryForm().string();
    ClearErrorStack();
  }
  void TearDown() override {
    FormScreenSizeHook = keepScreen_;
    FormWindowHook = keepWindow_;
    FormPictureHook = keepPicture_;
    AskFormQuestionHook = keepAsk_;
    FormHelpLineShown = keepHelpLine_;
    MsgBoxHook = keepMsgBox_;
    ErrorDialogHook = keepDialog_;
    DpiFactor = keepDpi_;
    SelectReferenceHook = keepSelect_;
    PickCharacterHook = keepPick_;
    ChoiceListHook = keepChoice_;
    FormEntryHooks = keepEntry_;
    while (BreadcrumbDepth() > 0) PopBreadcrumb();
    ClearMessageTable();
    ResetSettingsToStartValues();
    TableTest::TearDown();
    FreeSymbolTable();
  }

  // One record from field texts as the file stores them (code page 437).
  int32_t AddRecord(const std::vector<std::string> &texts) {
    std::vector<uint8_t> rec(static_cast<size_t>(area_->recordLength), ' ');
    for (size_t i = 0; i < texts.size(); ++i)
      if (int32_t e = PutFieldText(area_, rec.data(), static_cast<int>(i + 1), texts[i], 255)) return e;
    return WriteRecord(area_, area_->recordCount + 1, rec.data());
  }

  WorkArea *area_ = nullptr;
  void (*keepScreen_)(int &, int &) = nullptr;
  void (*keepWindow_)(FormSession &) = nullptr;
  bool (*keepPicture_)(FormSession &, int, const std::string &, std::string &) = nullptr;
  int (*keepAsk_)(int, int, int, int, void *, int &) = nullptr;
  bool keepHelpLine_ = false;
  MsgBoxHookFn keepMsgBox_ = nullptr;
  ErrorDialogFn keepDialog_ = nullptr;
  double keepDpi_ = 0.8;
  decltype(SelectReferenceHook) keepSelect_ = nullptr;
  decltype(PickCharacterHook) keepPick_ = nullptr;
  decltype(ChoiceListHook) keepChoice_ = nullptr;
  FormEntryServices keepEntry_;
};

}  // namespace formwin
