// The record selection tests with the real dialog behind the form runtime's, the engine's and
// the programs' selection hooks.
#pragma once
// The engine's headers before Qt's, whose "slots" is a macro.
#include "tests/forms/HDSelect3_testutil.h"
#include "commands/HDPrgSelect.h"
#include "forms/win/HDForm6.h"

namespace selecttest {

class SelectWindowTest : public SelectTest {
 protected:
  void SetUp() override {
    SelectTest::SetUp();
    Language = 1;
    keepEngine_ = SelectLinkedRecordHook;
    keepProgram_ = ProgramSelectHook;
    InstallFormWindowHooks();
  }
  void TearDown() override {
    SelectLinkedRecordHook = keepEngine_;
    ProgramSelectHook = keepProgram_;
    SelectTest::TearDown();
  }
  SelectLinkedRecordFn keepEngine_ = nullptr;
  int32_t (*keepProgram_)(ProgramSelection &) = nullptr;
};

}  // namespace selecttest
