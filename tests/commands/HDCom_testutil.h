// Shared set-up of the command tests: a scratch folder with small tables, the symbol table,
// the memo of the command window and the echo window as line lists.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/HDCom.h"
#include "commands/HDHpr.h"
#include "commands/hdseq3.h"
#include "engine/HDSym.h"
#include "tests/engine/HDUSE_testutil.h"

namespace comtest {

namespace fs = std::filesystem;
using tabletest::RawField;

struct LineMemo : TextMemoLink {
  std::vector<std::string> lines;
  void Clear() override { lines.clear(); }
  void AddLine(const std::string &line) override { lines.push_back(line); }
  void AppendToLastLine(const std::string &text) override {
    if (lines.empty()) lines.emplace_back();
    lines.back() += text;
  }
  void ReplaceLastLine(const std::string &line) override {
    if (lines.empty()) lines.emplace_back();
    lines.back() = line;
  }
};

// Echo windows of the test: every line any of them gets.
inline std::vector<std::string> &EchoLines() {
  static std::vector<std::string> lines;
  return lines;
}
struct TestEcho : EchoWindowLink {
  std::string pending;
  bool AddEchoText(const std::string &text, bool newLine) override {
    pending += text;
    if (newLine) {
      EchoLines().push_back(pending);
      pending.clear();
    }
    return true;
  }
  void CloseEcho(bool) override {
    if (!pending.empty()) EchoLines().push_back(pending);
  }
};

// A record text: the mark, then each value padded to its field (numbers right-aligned).
inline std::string Rec(const std::vector<RawField> &fields, const std::vector<std::string> &values,
                       bool deleted = false) {
  std::string r(1, deleted ? '*' : ' ');
  for (size_t i = 0; i < fields.size(); ++i) {
    std::string v = i < values.size() ? values[i] : "";
    v.resize(std::min<size_t>(v.size(), fields[i].length));
    std::string pad(fields[i].length - v.size(), ' ');
    r += fields[i].letter == 'N' ? pad + v : v + pad;
  }
  return r;
}

inline std::string ReadText(const fs::path &p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Lines of a text file without their CR LF.
inline std::vector<std::string> ReadLines(const fs::path &p) {
  std::vector<std::string> out;
  std::string all = ReadText(p), cur;
  for (char c : all) {
    if (c == '\n') {
      if (!cur.empty() && cur.back() == '\r') cur.pop_back();
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

inline int MsgBoxAnswer = 7;
inline int ScriptedMsgBox(const std::string &, const std::string &, int, intptr_t) { return MsgBoxAnswer; }

inline std::vector<std::string> &ShownErrors() {
  static std::vector<std::string> shown;
  return shown;
}
inline void RecordErrorDialog(void *, const std::string &message, const std::string &extra, bool) {
  ShownErrors().push_back(extra);
}

class CommandTest : public tabletest::TableTest {
 protected:
  void SetUp() override {
    tabletest::TableTest::SetUp();
    ASSERT_TRUE(InitSymbolTable());
    ListDelim = 9;
    ConvertToANSI = true;
    EchoLines().clear();
    ShownErrors().clear();
    OpenEchoHook_Set([](WindowHandle, int32_t, int32_t, bool) -> std::unique_ptr<EchoWindowLink> {
      return std::make_unique<TestEcho>();
    });
    MsgBoxAnswer = 7;
    MsgBoxHook = ScriptedMsgBox;
    ErrorDialogHook = RecordErrorDialog;
  }
  void TearDown() override {
    OpenEchoHook_Set(nullptr);
    MsgBoxHook = nullptr;
    ErrorDialogHook = nullptr;
    area = nullptr;
    FreeSymbolTable();
    tabletest::TableTest::TearDown();
  }

  // The people table: NAME C 12, AGE N 3, WEIGHT N 6.2, CITY C 10; 8 records, record 3
  // marked deleted.
  void MakePeople(const std::string &name = "PEOPLE.DBF") {
    std::vector<RawField> f = {{"NAME", 'C', 12, 0}, {"AGE", 'N', 3, 0}, {"WEIGHT", 'N', 6, 2}, {"CITY", 'C', 10, 0}};
    std::vector<std::string> recs = {
        Rec(f, {"Anna", "34", "61.50", "Bonn"}),     Rec(f, {"Bert", "51", "80.25", "Berlin"}),
        Rec(f, {"Cleo", "27", "55.00", "Bonn"}, true), Rec(f, {"Dora", "65", "70.00", "Kiel"}),
        Rec(f, {"Emil", "8", "30.10", ""}),          Rec(f, {"Fritz", "42", "90.00", "Berlin"}),
        Rec(f, {"Gerd", "19", "75.75", "Bonn"}),     Rec(f, {"Hanna", "88", "50.00", "Kiel"}),
    };
    tabletest::WriteBytes(dir_ / name, tabletest::BuildDbf(f, recs));
  }

  void WriteFile(const std::string &name, const std::string &text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }

  // Runs one typed line; the id it returns.
  int32_t Run(const std::string &line) {
    bool quit = false;
    return ExecuteCommandLine(area, quit, line, &memo, nullptr);
  }
  // Runs lines in order, each expected to succeed.
  void RunAll(const std::vector<std::string> &lines) {
    for (const auto &l : lines) ASSERT_EQ(Run(l), 0) << l;
  }

  // The id passed on by the entry pushed as place, 0 when there is none.
  static int32_t PassedOn(int32_t place) {
    for (int i = 1; i <= kErrorStackSlots; ++i)
      if (ErrorSlot(i).id == place) return ErrorSlot(i).passedOnId;
    return 0;
  }
  static bool OnStack(int32_t id) {
    for (int i = 1; i <= kErrorStackSlots; ++i)
      if (ErrorSlot(i).id == id) return true;
    return false;
  }

  WorkArea *area = nullptr;
  LineMemo memo;
};

}  // namespace comtest
