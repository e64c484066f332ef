// Shared fixture of the record selection tests: ENTRY's reference field linked to NAMES, a
// table of 30 names (accented ones included), with NAME as the display expression.
#pragma once
#include <algorithm>
#include <filesystem>

#include "engine/HDIbuild.h"
#include "engine/HDIndx3.h"
#include "engine/HDUSE.h"
#include "engine/HDVX2.h"
#include "engine/NPScan.h"
#include "forms/HDSelect3.h"
#include "tests/forms/HDForm6_testutil.h"

namespace selecttest {

using namespace formwin;

// Windows-1252.
inline const char *const kNames[30] = {
    "Abies alba", "Abies cephalonica", "Abies grandis", "Acer campestre", "Acer platanoides", "\xC1" "brego",
    "Aesculus", "Betula pendula", "B\xE9" "r\xE9" "nice", "Carpinus", "\xC7" "edille", "Corylus", "D\xFC" "rer",
    "\xC9" "lodea", "Fagus sylvatica", "Fraxinus", "G\xFC" "nther", "Juglans", "Larix decidua", "M\xFC" "ller",
    "Mueller", "Mulberry", "Mu\xF1" "oz", "\xD6" "hring", "Picea abies", "Pinus", "Quercus robur", "Sorbus",
    "Tilia", "Ulmus"};
// Record numbers, counted from 1, in the order of the names folded to plain upper-case letters.
// Record 6 folds to ABREGO and so stands between Abies grandis (3) and Acer campestre (4); record
// 20 folds to MULLER and follows Mulberry (22).
inline const std::vector<int32_t> kAllInKeyOrder = {1,  2,  3,  6,  4,  5,  7,  9,  8,  10, 11, 12, 13, 14, 15,
                                             16, 17, 18, 19, 21, 22, 20, 23, 24, 25, 26, 27, 28, 29, 30};

// The hooks are plain function pointers, so their lambdas cannot capture the fixture; the values
// they exchange with a test are globals, which SetUp resets. A g_today of 0 means the real date.
inline int32_t g_today = 0;
inline int g_answer = kIdCancel;
inline int g_asked = 0;

class SelectTest : public FormWindowTest {
 protected:
  void SetUp() override {
    FormWindowTest::SetUp();
    keepToday_ = SelectTodayHook;
    keepWindow_ = SelectWindowHook;
    g_today = 0;
    SelectTodayHook = [] { return g_today ? g_today : TodayNumber(); };
    g_asked = 0;
    g_answer = kIdCancel;
    MsgBoxHook = [](const std::string &, const std::string &, int, intptr_t) -> int {
      ++g_asked;
      return g_answer;
    };
    OpenIndexHook = OpenAreaIndex;
    BuildIndexHook = BuildIndex;
    ErrorDialogHook = RecordShownErrors;
    ShownErrors().clear();
  }
  void TearDown() override {
    SelectTodayHook = keepToday_;
    SelectWindowHook = keepWindow_;
    FormWindowTest::TearDown();
  }
  // Static, so that the captureless lambda in SetUp can call it without a fixture object.
  static int32_t TodayNumber() {
    int32_t d = 0;
    ParseDate(TodayText(), d);
    return d;
  }

  // NAMES.DBF with the first count names (stored in code page 437), linked from ENTRY's
  // reference field with NAME as its display expression.
  void OpenNames(int count, const std::vector<int> &deleted = {}, const std::string &table = "NAMES") {
    // The table starts without records and takes ENTRY's field layout; the loop then appends each
    // name at recordCount + 1, so kNames[i] becomes record i + 1.
    tabletest::WriteBytes(dir_ / (table + ".DBF"), tabletest::BuildDbf(EntryFields(), {}));
    ASSERT_EQ(OpenTable(table, names_, false, false, nullptr, 0, 2), 0);
    names_->formFile = EntryForm().string();
    std::vector<uint8_t> rec(static_cast<size_t>(names_->recordLength), ' ');
    for (int i = 0; i < count; ++i) {
      std::string n = kNames[i];
      TranslateStr(n, kAnsiToOem);
      // Byte 0 of a record is its deletion mark. The deleted list holds record numbers, hence i +
      // 1: {1, 20} marks kNames[0] and kNames[19].
      rec[0] = std::find(deleted.begin(), deleted.end(), i + 1) != deleted.end() ? '*' : ' ';
      ASSERT_EQ(PutFieldText(names_, rec.data(), 1, n, 255), 0);
      ASSERT_EQ(WriteRecord(names_, names_->recordCount + 1, rec.data()), 0);
    }
    area_->Field(fRef).linkedArea = static_cast<uint8_t>(WorkAreaNumber(names_));
    area_->Field(fRef).chooseExpr = AddPrj("NAME", kPrjChoose);
    ClearErrorStack();
  }
  // A compiled expression of the linked table, owned by it like a definition file's (its close
  // frees it).
  uint16_t AddPrj(const std::string &text, uint8_t kind) {
    auto *e = new NExType;
    InitExpr(*e, names_, nullptr, 0, nullptr);
    EXPECT_EQ(CompileExpr(*e, text), 0);
    PrjList.push_back({e, static_cast<uint8_t>(WorkAreaNumber(names_)), kind});
    // The size after the append is the new entry's number counted from 1, which leaves 0 to mean
    // that a field has no expression.
    return static_cast<uint16_t>(PrjList.size());
  }
  // The request names only the calling area and its field; the linked table is found through that
  // field, so OpenNames has to run first.
  SelectRequest Request(bool newAllowed = false, bool recent = false) {
    SelectRequest rq;
    rq.calling = area_;
    rq.field = fRef;
    rq.newAllowed = newAllowed;
    rq.offerRecent = recent;
    return rq;
  }
  // Holds for the default table name only; a test that passes another name to OpenNames builds its
  // own path.
  std::string Sfx() { return Path("NAMES.SFX"); }

  WorkArea *names_ = nullptr;
  int32_t (*keepToday_)() = nullptr;
  void (*keepWindow_)(SelectionModel &, void *) = nullptr;
};

}  // namespace selecttest
