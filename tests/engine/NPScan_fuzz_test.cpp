// Runs the expression fuzz target over its seed corpus and over generated texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "fuzz/NPScan_fuzz.cpp"

namespace {

// Drives the fuzz entry point from stored seed files, from texts put together out of expression
// fragments, and from plain random bytes. The fixture copies five hooks when it is constructed and
// puts them back after each test, so replacements made while fuzzing do not reach other tests. The
// two random tests assert nothing themselves and fail only through what happens inside the target.
struct ExprFuzz : ::testing::Test {
  ResolveNameFn resolve = ResolveNameHook;
  FetchNameValueFn fetch = FetchNameValueHook;
  ReadArrayElementFn array = ReadArrayElementHook;
  QbeFn qbe = QbeHook;
  RecordPlaceholderFn pick = RecordPlaceholderHook;
  void TearDown() override {
    ResolveNameHook = resolve;
    FetchNameValueHook = fetch;
    ReadArrayElementHook = array;
    QbeHook = qbe;
    RecordPlaceholderHook = pick;
    // Drops errors left by the inputs, so the next test does not find them.
    FreeErrorStack();
  }
  static void Feed(const std::string &s) {
    NPScanFuzzOne(reinterpret_cast<const uint8_t *>(s.data()), s.size());
  }
};

TEST_F(ExprFuzz, SeedCorpus) {
  namespace fs = std::filesystem;
  int n = 0;
  for (const auto &f : fs::directory_iterator(fs::path(VX_FIXTURES) / "npscan")) {
    std::ifstream in(f.path(), std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Feed(data);
    ++n;
  }
  // Without a lower bound, a nearly empty corpus directory would pass unnoticed.
  EXPECT_GE(n, 30);
}

TEST_F(ExprFuzz, GeneratedTexts) {
  // Texts built from the characters, words and literals the scanner treats specially.
  const std::string pieces[] = {
      " ",   "(",    ")",      ",",     ";",       "'",     "\"",    "#",      "$",      "-",
      "+",   "*",    "/",      "^",     "=",       "<>",    ">=",    "<",      "&",      "|",
      "%",   "?",    "?L",     "[",     "]",       "1",     "0",     "9",      "2147483647",
      "1E5", "2.5",  "1.1.2000", "12:30", "$FF",   "#65",   "AND",   "OR",     "DIV",    "MOD",
      "IN",  "SHL",  "SQR",    "N",     "S",       "R",     "SA[",   "ZZ",     "CH[1]",  "T",
      "SUBSTR(", "IFF(", "STR(", "XSTR(", "ROUND(", "GRAW(", "LOG(", "SPACE(", "CHR(",  "TRUNC(",
      "FUNCINFO(", "DELINS(", "INSERT(", "REPLSTR(", "'abc'", "''",  "'x*'",   "e",      "E-",
  };
  // The fixed seed makes a failing round come back on the next run.
  std::mt19937 rng(11);
  for (int round = 0; round < 30000; ++round) {
    std::string text;
    text += static_cast<char>(rng() % 8);  // compare mode and owner
    int len = static_cast<int>(rng() % 24);
    for (int k = 0; k < len; ++k) {
      // About one piece in seven is a raw byte, which breaks up words and brings in control and
      // high characters.
      if (rng() % 7 == 0) text += static_cast<char>(rng() % 256);
      else text += pieces[rng() % std::size(pieces)];
    }
    Feed(text);
  }
}

TEST_F(ExprFuzz, RandomBytes) {
  std::mt19937 rng(5);
  for (int round = 0; round < 5000; ++round) {
    // Lengths run from 0 to 63, so empty input is possible too.
    std::string text(rng() % 64, '\0');
    for (char &c : text) c = static_cast<char>(rng() % 256);
    Feed(text);
  }
}

}  // namespace
