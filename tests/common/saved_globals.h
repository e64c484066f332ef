// The hooks, folders and numbered settings that core tests change, saved before each test
// and put back after it, so that every test binary also passes when all its tests run in
// one process. A test binary registers RestoreGlobalsAfterEachTest once (see
// tests/engine/restore_globals.cpp).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "commands/HAMain2.h"
#include "commands/HDCom.h"
#include "commands/HDPrg.h"
#include "commands/HDPrgAlbum.h"
#include "commands/HDSettings.h"
#include "engine/HDIO.h"
#include "engine/HDIbuild.h"
#include "engine/HDMemo.h"
#include "engine/HDStruct.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "engine/HDVX2.h"
#include "engine/NPScan.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace vxtest {

// Puts the given variables back, when it goes, to what they held when it was made.
template <typename... T>
class Saved {
 public:
  explicit Saved(T &...vars) : vars_(vars...), values_(vars...) {}
  ~Saved() { Restore(); }
  void Restore() { vars_ = values_; }
  Saved(const Saved &) = delete;
  Saved &operator=(const Saved &) = delete;

 private:
  std::tuple<T &...> vars_;
  std::tuple<T...> values_;
};

// Every numbered setting's variable, copied as its row says it is held: the range rules
// play no part, so values outside them come back too.
class SavedSettings {
 public:
  SavedSettings() {
    for (int n = 1; n <= kSettingCount; ++n) {
      const SettingDef &d = SettingDefs[n];
      if (d.kind == SettingVar::Str) texts_.push_back(*static_cast<const std::string *>(d.variable));
      else bytes_.emplace_back(static_cast<const char *>(d.variable), Width(d.kind));
    }
  }
  ~SavedSettings() { Restore(); }
  void Restore() const {
    size_t t = 0, b = 0;
    for (int n = 1; n <= kSettingCount; ++n) {
      const SettingDef &d = SettingDefs[n];
      if (d.kind == SettingVar::Str) *static_cast<std::string *>(d.variable) = texts_[t++];
      else bytes_[b++].copy(static_cast<char *>(d.variable), Width(d.kind));
    }
  }

 private:
  static size_t Width(SettingVar k) {
    switch (k) {
      case SettingVar::I32: return sizeof(int32_t);
      case SettingVar::U16: return sizeof(uint16_t);
      case SettingVar::Real: return sizeof(double);
      case SettingVar::Bool: case SettingVar::Fixed: return sizeof(bool);
      default: return sizeof(uint8_t);
    }
  }
  std::vector<std::string> texts_;
  std::vector<std::string> bytes_;
};

// Everything a core test may change that outlives it.
struct SavedGlobals {
  Saved<decltype(IndexHooks), decltype(IndexProgressHooks), decltype(FreeExprHook), decltype(StructureAppendHook),
        decltype(RewriteFaultHook), decltype(GlobalSymbolExistsHook), decltype(ReleaseOwnerSymbolsHook),
        decltype(ReleaseChainedFieldSymbolsHook), decltype(ReadTableDefinitionHook), decltype(LoadFormAliasesHook),
        decltype(LoadErrorNamesHook), decltype(HourglassHook), decltype(IndexExistsQuestionHook),
        decltype(FullTextMemoSearchHook), decltype(MemoEditorHook), decltype(TextFileEditorHook),
        decltype(MemoFileSelectHook), decltype(FieldListEditorHook), decltype(OpenIndexHook),
        decltype(BuildIndexHook), decltype(SymbolQuestionHook), decltype(SelectLinkedRecordHook),
        decltype(SetSettingTextHook), decltype(GetSettingTextHook)>
      engineHooks{IndexHooks, IndexProgressHooks, FreeExprHook, StructureAppendHook, RewriteFaultHook,
                  GlobalSymbolExistsHook, ReleaseOwnerSymbolsHook, ReleaseChainedFieldSymbolsHook,
                  ReadTableDefinitionHook, LoadFormAliasesHook, LoadErrorNamesHook, HourglassHook,
                  IndexExistsQuestionHook, FullTextMemoSearchHook, MemoEditorHook, TextFileEditorHook,
                  MemoFileSelectHook, FieldListEditorHook, OpenIndexHook, BuildIndexHook, SymbolQuestionHook,
                  SelectLinkedRecordHook, SetSettingTextHook, GetSettingTextHook};
  Saved<decltype(ResolveNameHook), decltype(FetchNameValueHook), decltype(RecordPlaceholderHook), decltype(QbeHook),
        decltype(FieldOffsetHook), decltype(FieldLengthHook), decltype(FieldNameHook), decltype(FieldInfoHook),
        decltype(FullTextHook), decltype(SymbolVisibleHook), decltype(ReadArrayElementHook),
        decltype(SystemVariableHook)>
      expressionHooks{ResolveNameHook, FetchNameValueHook, RecordPlaceholderHook, QbeHook, FieldOffsetHook,
                      FieldLengthHook, FieldNameHook, FieldInfoHook, FullTextHook, SymbolVisibleHook,
                      ReadArrayElementHook, SystemVariableHook};
  Saved<decltype(SelectFileHook), decltype(SelectFolderHook), decltype(MsgBoxHook), decltype(ErrorDialogHook)>
      dialogHooks{SelectFileHook, SelectFolderHook, MsgBoxHook, ErrorDialogHook};
  Saved<decltype(ProgramChartHooks), decltype(ProgramAlbumHooks), decltype(RecordAppendedHook)> programHooks{
      ProgramChartHooks, ProgramAlbumHooks, RecordAppendedHook};
  Saved<std::string, std::string, std::string, std::string> folders{ProgramDir, UserDataDir, WorkingFolder,
                                                                    ProgramName};
  Saved<decltype(BaseSizeList)> bases{BaseSizeList};
  SavedSettings settings;
  std::vector<StartCheck> startChecks{std::begin(StartChecks), std::end(StartChecks)};
  std::filesystem::path cwd = std::filesystem::current_path();

  ~SavedGlobals() {
    std::copy(startChecks.begin(), startChecks.end(), std::begin(StartChecks));
    std::error_code ec;
    std::filesystem::current_path(cwd, ec);
  }
};

// Saves before every test and puts back after it (after the fixture's own TearDown).
class RestoreGlobalsAfterEachTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo &) override { saved_ = std::make_unique<SavedGlobals>(); }
  void OnTestEnd(const ::testing::TestInfo &) override { saved_.reset(); }
  std::unique_ptr<SavedGlobals> saved_;
};

// Registers the listener once; a test binary calls it from a namespace-scope initialiser.
inline bool RegisterGlobalRestore() {
  ::testing::UnitTest::GetInstance()->listeners().Append(new RestoreGlobalsAfterEachTest);
  return true;
}

}  // namespace vxtest
