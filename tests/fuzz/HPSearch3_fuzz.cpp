// Fuzz target for the outside text that a search puts into a condition: the first byte picks
// the channel (full-text words, a "C" suggestion's answer, an "N" suggestion's answer, a
// builder value), the rest is the text. Whatever the text, the condition holds it as one
// literal whose value is the text, or the search is refused; it never becomes expression
// text of its own.
//
// libFuzzer build: see cmake/Fuzz.cmake, then
//   build/fuzz/bin/fuzz_HPSearch3_fuzz tests/fixtures/fuzz/HPSearch3
// The taxonomy tests run the same entry over the seed corpus.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/HDDEF.h"
#include "engine/HDSym.h"
#include "engine/NPScan.h"
#include "support/HSstr1.h"
#include "support/HWpos.h"
#include "support/hserr2.h"
#include "taxonomy/HPSearch3.h"

namespace {

void SearchFuzzCheck(bool ok) {
  if (!ok) std::abort();
}

std::string g_fuzzAnswer;
bool FuzzAnswer(const std::string &, const std::string &, std::string &text, int32_t, WindowHandle, int32_t, int32_t,
                bool, bool, int32_t, int32_t, int32_t) {
  text = g_fuzzAnswer;
  return true;
}

// The literal's value, or false when the expression layer refuses it.
bool LiteralValue(const std::string &literal, std::string &value) {
  return EvaluateTextOnce(nullptr, nullptr, literal, value, 100000) == 0;
}

// literal holds exactly value; refused only when a string is longer than the layer takes
// or its pieces are more tokens than an expression has.
void CheckLiteral(const std::string &literal, const std::string &value) {
  std::string back;
  if (LiteralValue(literal, back)) SearchFuzzCheck(back == value);
  else SearchFuzzCheck(value.size() > kExStringMax || 2 * LiteralPieceCount(value) + 1 > kExprTokenSlots);
}

// A value with too many quote changes is refused, naming its length; any other is built.
bool Refused(bool built, const std::string &value) {
  const bool tooMixed = LiteralPieceCount(value) > kLiteralPiecesMax;
  SearchFuzzCheck(built != tooMixed);
  if (tooMixed) SearchFuzzCheck(ErrorPending());
  return tooMixed;
}

std::string TableText(std::string s) {
  if (s.size() > 255) s.resize(255);
  TranslateStr(s, kAnsiToOem);
  return s;
}

}  // namespace

inline int FuzzSearchValues(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const int channel = data[0] % 4;
  const std::string input(reinterpret_cast<const char *>(data) + 1, size - 1);
  std::string text;
  switch (channel) {
    case 0: {  // full-text words
      SearchInputs in;
      in.mode = smFullText;
      in.words = input;
      in.textMode = 2;
      if (Refused(BuildSearchConditionText(nullptr, in, nullptr, text), TableText(input))) break;
      const std::string literal = QuoteAsLiteral(TableText(input));
      SearchFuzzCheck(text == "FULLTEXT(" + literal + ",2)");
      CheckLiteral(literal, TableText(input));
      break;
    }
    case 1:    // a "C" answer into a template that is the placeholder alone
    case 2: {  // an "N" answer
      DefEntry e;
      e.field1 = channel == 1 ? "C" : "N";
      e.field3 = "?";
      SearchInputs in;
      in.mode = smSuggestion;
      in.suggestion = &e;
      g_fuzzAnswer = input;
      AskInputTextHook_Set(FuzzAnswer);
      const bool built = BuildSearchConditionText(nullptr, in, nullptr, text);
      AskInputTextHook_Set(nullptr);
      if (input.empty()) {
        SearchFuzzCheck(!built);
      } else if (channel == 1) {
        if (Refused(built, TableText(input))) break;
        SearchFuzzCheck(text == QuoteAsLiteral(TableText(input)));
        CheckLiteral(text, TableText(input));
      } else if (built) {
        // Only a number passes, and it is the whole condition: digits, a point, a sign in brackets.
        SearchFuzzCheck(!text.empty() && text.find_first_not_of("0123456789.-()") == std::string::npos);
        std::string value;
        SearchFuzzCheck(EvaluateTextOnce(nullptr, nullptr, text, value, 400) == 0);
      }
      break;
    }
    default: {  // a builder value on a character field
      WorkArea area;
      FieldDesc f;
      f.name = "GENUS";
      f.type = ftChar;
      f.length = 12;
      area.fields.push_back(f);
      area.fieldCount = 1;
      SearchHelpRow row;
      row.value = CheckRowValue(&area, SearchHelpRow{"", "", 1, 1, input, "AND"});
      text = BuildSearchHelpText(&area, {row});
      if (input.empty()) {
        SearchFuzzCheck(text.empty());
      } else {
        // The builder's value stays in the screen's code page: the search converts the box once.
        const std::string screen = input.size() > 255 ? input.substr(0, 255) : input;
        const std::string literal = QuoteAsLiteral(screen);
        SearchFuzzCheck(text == "GENUS=" + literal);
        CheckLiteral(literal, screen);
      }
      break;
    }
  }
  ClearErrorStack();
  return 0;
}

#ifndef VX_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = [] {
    CreateErrorStack();
    return true;
  }();
  (void)ready;
  return FuzzSearchValues(data, size);
}
#endif
