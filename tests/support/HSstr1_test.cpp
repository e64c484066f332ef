/*
 * Checks the string library from its code tables up to the routines built on them: case rules,
 * trimming, file names, sort keys, hex numbers, markup, similarity, and the module's settings and
 * hooks. Expected values come from listings and worked cases in the tests, and for the code tables
 * also from Python's codecs when Python is installed. Text is in OEM codes unless a test names
 * ANSI, so many results pass through OemToAnsiTable first. The library keeps settings, hooks and
 * the selected sort key in globals, and a test that changes a setting or hook puts it back,
 * because a later test checks the start values.
 */
#include "support/HSstr1.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "support/HSstr1_test_run.h"

namespace {
// Builds a string from character codes, zero included. It avoids hex escapes in literals, which
// would swallow a following letter such as the a in "\x8Ea".
std::string B(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s += static_cast<char>(c);
  return s;
}

// Listing of code pairs "aa>bb" with ranges "aa-bb>cc" (one target) or "aa-bb>cc-dd" (a run).
std::map<int, int> ParsePairs(const char *listing) {
  std::map<int, int> m;
  std::string all(listing);
  size_t pos = 0;
  while (pos < all.size()) {
    size_t end = all.find_first_of(" ,", pos);
    if (end == std::string::npos) end = all.size();
    // Splitting at blanks and commas leaves empty items where both stand together, as in "42>44,
    // 43>45"; they are skipped below.
    std::string item = all.substr(pos, end - pos);
    pos = end + 1;
    if (item.empty()) continue;
    size_t gt = item.find('>');
    std::string k = item.substr(0, gt), v = item.substr(gt + 1);
    int lo = std::stoi(k.substr(0, 2), nullptr, 16), hi = lo;
    // A range such as "46-50" has its end at index 3, after two digits and the dash.
    if (k.size() > 2) hi = std::stoi(k.substr(3, 2), nullptr, 16);
    int vlo = std::stoi(v.substr(0, 2), nullptr, 16);
    bool run = v.size() > 2;
    // "46-50>4A-54" is a run, so 46 gives 4A and 50 gives 54, while "C0-C6>41" gives 41 for all
    // seven codes. The end of a target run is not read. A code listed twice keeps its last target,
    // which leaves the map smaller than the listing; the size checks in the tests notice that.
    for (int c = lo; c <= hi; ++c) m[c] = run ? vlo + (c - lo) : vlo;
  }
  return m;
}

// Puts ASCIISort back when the test's scope ends, also when a failed ASSERT leaves it early.
// Without it the sort order chosen by one test would reach the next.
struct SettingsGuard {
  uint8_t ascii = ASCIISort;
  ~SettingsGuard() { ASCIISort = ascii; }
};
}  // namespace

// ----------------------------------------------------------------------------- code tables
TEST(CodeTables, OemToAnsiIsAPermutationAndAnsiToOemItsExactInverse) {
  // 256 codes going to 256 places without a repeat must fill every place, so seen is enough to
  // prove a permutation. The two round trips then prove the inverse in both directions.
  bool seen[256] = {};
  for (int c = 0; c < 256; ++c) {
    EXPECT_FALSE(seen[OemToAnsiTable[c]]) << c;
    seen[OemToAnsiTable[c]] = true;
    EXPECT_EQ(AnsiToOemTable[OemToAnsiTable[c]], c) << c;
    EXPECT_EQ(OemToAnsiTable[AnsiToOemTable[c]], c) << c;
  }
}

TEST(CodeTables, OemToAnsiTakesTheListedEntries) {
  auto listed = ParsePairs(
      "15>A7 7C>A6 9E>91 A9>D7 B0>A8 B1>A9 B2>AE B3>7C B4>B4 B5>B8 B6>C0 B7>C1 B8>15 B9>B9 BA>BE "
      "BB>C2 BC>C3 BD>C8 BE>CA BF>CB C0>CC C1>CD C2>CE C3>CF C4>D0 C5>86 C6>D3 C7>D4 C8>D5 C9>D8 "
      "CA>D9 CB>DA CC>DB CD>DD CE>87 CF>E3 D0>F0 D1>F5 D2>FD D3>FE D4>81 D5>82 D6>92 D7>84 D8>99 "
      "D9>D2 DA>DE DB>88 DC>89 DD>8A DE>8B DF>8C E0>8D E2>8E E3>B6 E4>8F E5>90 E7>93 E8>A4 E9>94 "
      "EA>AD EB>96 EC>97 ED>F8 EE>80 EF>98 F0>85 F2>9A F3>9B F4>9C F5>9D F7>AF F9>B7 FA>95 FB>9E "
      "FC>B3 FE>9F");
  // The count guards the listing itself: an entry dropped or typed twice would otherwise go
  // unnoticed.
  ASSERT_EQ(listed.size(), 77u);
  for (auto [oem, ansi] : listed) EXPECT_EQ(OemToAnsiTable[oem], ansi) << std::hex << oem;
  // Characters both code pages have, from the published charts.
  const std::vector<std::pair<int, int>> chart = {
      {0x00, 0x00}, {0x1F, 0x1F}, {0x41, 0x41}, {0x7F, 0x7F}, {0x80, 0xC7}, {0x81, 0xFC},
      {0x84, 0xE4}, {0x8E, 0xC4}, {0x94, 0xF6}, {0x99, 0xD6}, {0x9A, 0xDC}, {0x9C, 0xA3},
      {0xA4, 0xF1}, {0xA5, 0xD1}, {0xE1, 0xDF}, {0xE6, 0xB5}, {0xF1, 0xB1}, {0xF6, 0xF7},
      {0xF8, 0xB0}, {0xFD, 0xB2}, {0xFF, 0xA0}};
  for (auto [oem, ansi] : chart) EXPECT_EQ(OemToAnsiTable[oem], ansi) << std::hex << oem;
}

// Outside oracle: Python's code page 437 and Windows-1252 codecs give every entry that the
// listing does not place.
TEST(CodeTables, OemToAnsiAgreesWithPythonsCodecsOutsideTheListedEntries) {
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
  const char *script =
      "for c in range(256):\n"
      "  u=bytes([c]).decode('cp437')\n"
      "  try: a=u.encode('cp1252')[0]\n"
      "  except UnicodeEncodeError: a=-1\n"
      "  print(c,a)\n";
  std::string out;
  ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c", script}, out), 0);
  // The keys of the listing in the test above, kept by hand; an entry changed there needs the same
  // change here.
  std::set<int> listed = {0x15, 0x7C, 0x9E, 0xA9, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA,
                          0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9,
                          0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8,
                          0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE0, 0xE2, 0xE3, 0xE4, 0xE5, 0xE7, 0xE8, 0xE9,
                          0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF2, 0xF3, 0xF4, 0xF5, 0xF7, 0xF9, 0xFA, 0xFB,
                          0xFC, 0xFE};
  ASSERT_EQ(listed.size(), 77u);
  std::istringstream in(out);
  int c, a, lines = 0, compared = 0;
  while (in >> c >> a) {
    ++lines;
    if (listed.count(c)) continue;
    // Only listed codes may lack a Windows-1252 character. Stopping here keeps -1 from being
    // compared as a table value.
    ASSERT_NE(a, -1) << "code " << c << " has no Windows-1252 character yet is not listed";
    EXPECT_EQ(OemToAnsiTable[c], a) << std::hex << c;
    ++compared;
  }
  EXPECT_EQ(lines, 256);
  // 256 codes less the 77 listed ones.
  EXPECT_EQ(compared, 179);
}

// Outside oracle: every character that Python's code page 437 codec decodes comes back as
// its own byte; the characters of Windows-1252 that code page 437 lacks take the code the
// system's tables give them (they show as themselves on the screen), all others "?".
TEST(CodeTables, UnicodeIntoCodePage437AgreesWithPythonsCodecs) {
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
  // The first loop prints all 256 OEM codes. The second prints only those Windows-1252 characters
  // that code page 437 cannot encode: success there leads to continue, and bytes without a
  // character are passed over.
  const char *script =
      "for c in range(256): print('oem', c, ord(bytes([c]).decode('cp437')))\n"
      "for a in range(128, 256):\n"
      "  try: u = bytes([a]).decode('cp1252')\n"
      "  except UnicodeDecodeError: continue\n"
      "  try: u.encode('cp437'); continue\n"
      "  except UnicodeEncodeError: print('ansi', a, ord(u))\n";
  std::string out;
  ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c", script}, out), 0);
  std::istringstream in(out);
  std::string kind;
  int byte = 0, cp = 0, oem = 0, ansi = 0;
  while (in >> kind >> byte >> cp) {
    bool exact = false;
    const uint8_t got = OemFromUnicode(static_cast<uint32_t>(cp), exact);
    // The number read into byte is an OEM code on an "oem" line and an ANSI code on an "ansi"
    // line, so the two branches index different tables with it.
    if (kind == "oem") {
      ++oem;
      EXPECT_EQ(OemUnicodeTable[byte], cp) << std::hex << byte;
      EXPECT_EQ(got, byte) << std::hex << cp;
      EXPECT_TRUE(exact) << std::hex << cp;
    } else {
      ++ansi;
      EXPECT_EQ(got, AnsiToOemTable[byte]) << std::hex << cp;
      EXPECT_FALSE(exact) << std::hex << cp;
      EXPECT_EQ(OemToAnsiTable[got], byte) << "shows as itself: " << std::hex << cp;
    }
  }
  EXPECT_EQ(oem, 256);
  EXPECT_GT(ansi, 40);  // Ø, „, €, Š ... have no code page 437 character
  struct Case {
    uint32_t cp;
    uint8_t oem;
    bool exact;
  } cases[] = {{0x41, 'A', true}, {0xE9, 0x82, true}, {0xD8, AnsiToOemTable[0xD8], false},
               {0x201E, AnsiToOemTable[0x84], false}, {0x0142, '?', false}, {0x65E5, '?', false},
               {0x1F600, '?', false}, {0x2591, 0xB0, true}};
  for (const Case &c : cases) {
    // Starting from the opposite of the expected flag catches a call that leaves it unset.
    bool exact = !c.exact;
    EXPECT_EQ(OemFromUnicode(c.cp, exact), c.oem) << std::hex << c.cp;
    EXPECT_EQ(exact, c.exact) << std::hex << c.cp;
  }
}

TEST(CodeTables, AnsiToAsciiTakesTheListedEntries) {
  auto listed = ParsePairs(
      "80>45 81>3F 82>3F 83>66 84>22 85>2E 86>7C 87>7C 88>5E 89>25 8A>53 8B>3C 8C>4F 8D>3F 8E>3F "
      "8F>3F 90>3F 91>27 92>60 93>22 94>22 95>2E 96>2D 97>2D 98>7E 99>54 9A>73 9B>3E 9C>6F 9D>3F "
      "9E>3F 9F>59 A0>3F A1>21 A2>63 A3>4C A4>6F A5>59 A6>7C A7>15 A8>7E A9>63 AA>61 AB>3C AC>2C "
      "AD>2D AE>72 AF>7E B0>6F B1>2B B2>32 B3>33 B4>27 B5>6D B6>70 B7>2E B8>2C B9>31 BA>6F BB>3E "
      "BC>31 BD>32 BE>33 BF>3F C0-C6>41 C7>43 C8-CB>45 CC-CF>49 D0>44 D1>4E D2-D6>4F D7>78 D8>4F "
      "D9-DC>55 DD>59 DE>7C DF>73 E0-E6>61 E7>63 E8-EB>65 EC-EF>69 F0>64 F1>6E F2-F6>6F F7>2D "
      "F8>6F F9-FC>75 FD>79 FE>7C FF>79");
  // 128 entries cover 80 to FF completely; the codes below 80 must stay as they are.
  ASSERT_EQ(listed.size(), 128u);
  for (int c = 0; c < 128; ++c) EXPECT_EQ(AnsiToAsciiTable[c], c);
  for (auto [ansi, ascii] : listed) EXPECT_EQ(AnsiToAsciiTable[ansi], ascii) << std::hex << ansi;
}

TEST(CodeTables, CollationIsIdentityExceptTheListedEntries) {
  auto listed = ParsePairs(
      "42>44, 43>45, 44>47, 45>48, 46-50>4A-54, 51>56, 52-55>58-5B, 56-5A>5D-61, 5B>67, 5C>66, "
      "5D>62, 5E>65, 5F>64, 60>63, 61>68, 62>6E, 63>6F, 64>71, 65>72, 66-69>77-7A, 6A-6E>7F-83, "
      "6F>85, 70-73>8A-8D, 74>8F, 75>90, 76-79>95-98, 7A-7E>9A-9E, 7F>A0, 80>45, 81>90, 82>72, "
      "83-86>68, 87>6F, 88-8A>72, 8B-8D>7A, 8E>41, 8F>41, 90>48, 91>9F, 92>A1, 93-95>85, 96>90, "
      "97>90, 99>53, 9A>5B, 9B-9F>A2-A6, A0>68, A1>7A, A2>85, A3>90, A4>83, A5>52, A6-E0>A7-E1, "
      "E1>8E");
  for (int c = 0; c < 256; ++c) {
    auto it = listed.find(c);
    // A code missing from the listing weighs its own value. Different codes may share a weight: 43
    // (C) and 80 (Ç) both give 45, which is what makes them equal in sorting.
    EXPECT_EQ(CollationTable[c], it == listed.end() ? c : it->second) << std::hex << c;
  }
}

TEST(CodeTables, TranslateRoutines) {
  std::string s = B({0x7C, 0x84, 0xFA, 'a'});
  TranslateStr(s, kOemToAnsi);
  // By the table 7C goes to A6, 84 to E4 and FA to 95, while the plain letter stays. The way back
  // must restore all four bytes.
  EXPECT_EQ(s, B({0xA6, 0xE4, 0x95, 'a'}));
  TranslateStr(s, kAnsiToOem);
  EXPECT_EQ(s, B({0x7C, 0x84, 0xFA, 'a'}));
  std::string u = B({0xC4, 0xE9, 0x80, 0x93});
  TranslateStr(u, kAnsiToAscii);
  // C4, E9, 80 and 93 become 41, 65, 45 and 22: accents fall away, the euro sign turns into E and
  // the curly quote into a straight one.
  EXPECT_EQ(u, "AeE\"");
  std::string keep = "abc";
  // A table number that does not exist leaves the text alone.
  TranslateStr(keep, 7);
  EXPECT_EQ(keep, "abc");
  EXPECT_EQ(TranslatedCopy(B({0x81}), kOemToAnsi), B({0xFC}));
  uint8_t buf[256];
  for (int i = 0; i < 256; ++i) buf[i] = static_cast<uint8_t>(i);
  // Done in place over all byte values, the two translations cancel out because the tables are
  // inverse to each other.
  TranslateBuf(buf, 256, kOemToAnsi);
  TranslateBuf(buf, 256, kAnsiToOem);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(buf[i], i);
  std::string longText(255, static_cast<char>(0x84));
  TranslateLongStr(longText, kOemToAnsi);
  EXPECT_EQ(longText, std::string(255, static_cast<char>(0xE4)));
}

// ----------------------------------------------------------------------------- case rules
TEST(CaseRules, UpperAndLowerOfOemCharacters) {
  struct Case {
    int c, upper, lower;
  };
  const Case cases[] = {
      {'a', 'A', 'a'},     {'Z', 'Z', 'z'},     {'1', '1', '1'},     {' ', ' ', ' '},
      {0x84, 0x8E, 0x84},  // ä Ä
      {0x8E, 0x8E, 0x84},  // Ä
      {0x94, 0x99, 0x94},  // ö Ö
      {0x81, 0x9A, 0x81},  // ü Ü
      {0x82, 0x90, 0x82},  // é É
      {0x87, 0x80, 0x87},  // ç Ç
      {0xA4, 0xA5, 0xA4},  // ñ Ñ
      {0x91, 0x92, 0x91},  // æ Æ
      {0x86, 0x8F, 0x86},  // å Å
      {0xE1, 0xE1, 0xE1},  // ß has no upper case here
      {0xF6, 0xF6, 0xF6},  // division sign stays
      {0xA9, 0xA9, 0xA9},  // OEM A9 shows as the multiplication sign, which stays
      {0x98, 0xFE, 0x98},  // ÿ upper-cases to Ÿ, whose OEM place is FE
      {0x85, 0xB6, 0x85},  // à to À, which code page 437 keeps at B6
  };
  for (const Case &k : cases) {
    // The casts are needed because char may be signed: 8E would otherwise compare as a negative
    // number.
    EXPECT_EQ(static_cast<uint8_t>(UpperOemChar(static_cast<char>(k.c))), k.upper) << std::hex << k.c;
    EXPECT_EQ(static_cast<uint8_t>(LowerOemChar(static_cast<char>(k.c))), k.lower) << std::hex << k.c;
  }
}

TEST(CaseRules, UpperThenLowerGivesBackEveryLowerCaseLetter) {
  for (int c = 0; c < 256; ++c) {
    char ch = static_cast<char>(c);
    char up = UpperOemChar(ch);
    if (up != ch) {
      // Only characters that change are taken back. An upper-case letter is already its own upper
      // form, and lowering it would rightly give something else.
      EXPECT_EQ(LowerOemChar(up), ch) << std::hex << c;
    }
    // Upper-casing twice must equal upper-casing once.
    EXPECT_EQ(UpperOemChar(up), up) << std::hex << c;
  }
}

// A letter is what has a case of its own, or one of the few letters without one here (ß, ª,
// º, µ, ƒ, and Œ, œ, Ž, ž, which the case rules leave as they are); nothing else is, neither
// signs nor the box lines whose places hold no letter.
TEST(CaseRules, LettersAreThoseWithACaseAndTheFewWithout) {
  // The codes stand in the order of the letters in the comment above: ß, ª, º, µ, ƒ, Œ, œ, Ž, ž.
  // The last four sit where OemToAnsiTable places them, at DF, F4, E2 and FB.
  const std::set<int> caseless = {0xE1, 0xA6, 0xA7, 0xE6, 0x9F, 0xDF, 0xF4, 0xE2, 0xFB};
  int letters = 0;
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    const bool hasCase = UpperOemChar(ch) != LowerOemChar(ch);
    EXPECT_EQ(IsOemLetter(ch), hasCase || caseless.count(c) > 0) << std::hex << c;
    letters += IsOemLetter(ch);
  }
  // A-Z, a-z and the 73 letters of Windows-1252 beyond ASCII (ˆ is an accent, not a letter).
  EXPECT_EQ(letters, 52 + 73);
  for (int c : {0x9B, 0x9C, 0xA8, 0xB0, 0xC5, 0xDB, 0xE0, 0xE3, 0xF0, 0xF6, 0xF8, 0xFD, 0xFF, 0x40, 0x5F, 0x30})
    EXPECT_FALSE(IsOemLetter(static_cast<char>(c))) << std::hex << c;
}

TEST(CaseRules, StringForms) {
  std::string s = B({'s', 't', 0x84, 'd', 't', 0xE1});
  UpcaseStr(s);
  EXPECT_EQ(s, B({'S', 'T', 0x8E, 'D', 'T', 0xE1}));
  LowcaseStr(s);
  EXPECT_EQ(s, B({'s', 't', 0x84, 'd', 't', 0xE1}));
  EXPECT_EQ(UpperCopy("abc"), "ABC");
  std::string l(300, 'x');
  // 300 characters are more than a length byte can count, so this checks that the long form does
  // not stop at 255.
  UpcaseLongStr(l);
  EXPECT_EQ(l, std::string(300, 'X'));
}

// ----------------------------------------------------------------------------- trimming etc.
TEST(Trim, BlanksAndNulsAtTheEnds) {
  struct Case {
    std::string in, both, left, right;
  };
  // The lengths are given because a literal with a NUL inside would end there. The first input has
  // blanks and NULs mixed at both ends and a blank in the middle, which must stay.
  const Case cases[] = {
      {std::string(" \0a b\0 ", 7), "a b", std::string("a b\0 ", 5), std::string(" \0a b", 5)},
      {std::string(" \0 \0", 4), "", "", ""},
      {"", "", "", ""},
      {"x", "x", "x", "x"},
  };
  for (const Case &k : cases) {
    // The routines change their argument, so each gets a fresh copy.
    std::string a = k.in, b = k.in, c = k.in, d = k.in, e = k.in;
    TrimStr(a);
    TrimStrLeft(b);
    TrimStrRight(c);
    TrimLongStr(d);
    TrimLongStrRight(e);
    EXPECT_EQ(a, k.both);
    EXPECT_EQ(b, k.left);
    EXPECT_EQ(c, k.right);
    EXPECT_EQ(d, k.both);
    EXPECT_EQ(e, k.right);
  }
}

TEST(Trim, PadStrRightStopsAtTheCapacity) {
  std::string s = "ab";
  PadStrRight(s, 5);
  EXPECT_EQ(s, "ab   ");
  PadStrRight(s, 3);
  // A width below the present length changes nothing; padding never cuts.
  EXPECT_EQ(s, "ab   ");
  PadStrRight(s, 40, 8);
  // The capacity of 8 wins over the width of 40.
  EXPECT_EQ(s, "ab      ");
}

TEST(Trim, Unquote) {
  struct Case {
    const char *in, *quoted, *longForm;
  };
  // UnquoteStr takes the quotes off only when the same one stands at both ends. UnquoteLongStr
  // looks at the first character alone and then drops the last one whatever it is, so "abc with
  // only an opening quote becomes ab, and a single quote becomes empty.
  const Case cases[] = {
      {"\"abc\"", "abc", "abc"}, {"'abc'", "abc", "abc"}, {"'abc\"", "'abc\"", "abc"},
      {"\"abc", "\"abc", "ab"},  {"abc", "abc", "abc"},   {"''", "", ""},
      {"\"", "\"", ""},          {"", "", ""},
  };
  for (const Case &k : cases) {
    std::string a = k.in, b = k.in;
    UnquoteStr(a);
    UnquoteLongStr(b);
    EXPECT_EQ(a, k.quoted) << k.in;
    EXPECT_EQ(b, k.longForm) << k.in;
  }
}

TEST(Trim, CharPositionsAndSwap) {
  // Positions count from 1, which leaves 0 free for "not found".
  EXPECT_EQ(CharPos('b', "abcb"), 2);
  EXPECT_EQ(LastCharPos('b', "abcb"), 4);
  EXPECT_EQ(CharPos('z', "abcb"), 0);
  EXPECT_EQ(LastCharPos('z', ""), 0);
  char a[] = "1234", b[] = "abcd";
  SwapBytes(a, b, 3);
  // Three bytes are swapped, so the fourth stays on its own side.
  EXPECT_STREQ(a, "abc4");
  EXPECT_STREQ(b, "123d");
}

// ----------------------------------------------------------------------------- file names
TEST(FileNames, PartsWithBothSeparators) {
  struct Case {
    const char *in, *name, *dir, *noExt, *ext;
  };
  // Both separators end a folder, even mixed in one path, and a dot before the last separator
  // belongs to the folder: DIR.X gives NAME no extension. Of several dots the last one counts, so
  // a.b.c has the extension c. ExtPart gives at most ten characters, as the x.abcdefghijkl case
  // shows, while NameWithoutExt still takes the whole extension off.
  const Case cases[] = {
      {"C:\\DIR\\NAME.DBF", "NAME.DBF", "C:\\DIR\\", "C:\\DIR\\NAME", "DBF"},
      {"dir/sub/name.txt", "name.txt", "dir/sub/", "dir/sub/name", "txt"},
      {"C:\\DIR.X\\NAME", "NAME", "C:\\DIR.X\\", "C:\\DIR.X\\NAME", ""},
      {"a/b.c\\d", "d", "a/b.c\\", "a/b.c\\d", ""},
      {"NAME.", "NAME.", "", "NAME", ""},
      {"README", "README", "", "README", ""},
      {"x.abcdefghijkl", "x.abcdefghijkl", "", "x", "abcdefghij"},
      {"a.b.c", "a.b.c", "", "a.b", "c"},
      {"dir\\", "", "dir\\", "dir\\", ""},
  };
  for (const Case &k : cases) {
    EXPECT_EQ(FileNamePart(k.in), k.name) << k.in;
    EXPECT_EQ(DirPart(k.in), k.dir) << k.in;
    EXPECT_EQ(NameWithoutExt(k.in), k.noExt) << k.in;
    EXPECT_EQ(ExtPart(k.in), k.ext) << k.in;
    std::string s = k.in;
    StripDir(s);
    EXPECT_EQ(s, k.name);
    s = k.in;
    StripExt(s);
    EXPECT_EQ(s, k.noExt);
  }
}

TEST(FileNames, StripDirKeepsAtMost200Characters) {
  std::string s = "d\\" + std::string(250, 'n');
  StripDir(s);
  EXPECT_EQ(s, std::string(200, 'n'));
  std::string plain(250, 'n');
  StripDir(plain);
  // Without a folder to strip the text is left as it is, even above 200 characters.
  EXPECT_EQ(plain.size(), 250u);
}

TEST(FileNames, ForceExt) {
  struct Case {
    const char *in, *ext, *out;
  };
  const Case cases[] = {{"TABLE.DBF", "VX2", "TABLE.VX2"},
                        {"README", "TXT", "README.TXT"},
                        {"C:\\DIR.X\\NAME", "DBF", "C:\\DIR.X\\NAME.DBF"},
                        {"dir/a.b/c.frm", "FRM", "dir/a.b/c.FRM"}};
  for (const Case &k : cases) {
    std::string s = k.in;
    ForceExt(s, k.ext);
    EXPECT_EQ(s, k.out);
  }
  // Name and extension are the same string here. The extension must be read before the name is
  // changed, or the result would not hold x.abc whole.
  std::string same = "x.abc";
  ForceExt(same, same);
  EXPECT_EQ(same, "x.x.abc");
  // 254 characters and the dot already make 255, the most a result may have, so DBF no longer
  // fits.
  std::string cut(254, 'n');
  ForceExt(cut, "DBF");
  EXPECT_EQ(cut.size(), 255u);
}

TEST(FileNames, PictureKind) {
  struct Case {
    const char *name;
    int kind;
  };
  // The extension decides regardless of case, and 0 means no known picture. In d.jpg\x the dot
  // belongs to the folder, so that is 0 as well.
  const Case cases[] = {{"a.bmp", 1}, {"A.EMF", 2}, {"x.Gif", 3}, {"photo.jpeg", 4}, {"p.JPG", 4},
                        {"m.wmf", 5}, {"x.png", 0}, {"noext", 0}, {"d.jpg\\x", 0}, {"d/x.jpg", 4}};
  for (const Case &k : cases) EXPECT_EQ(PictureKind(k.name), k.kind) << k.name;
}

// ----------------------------------------------------------------------------- sort keys
TEST(SortKeys, ByteOrderWithAsciiSortOne) {
  SettingsGuard g;
  ASCIISort = 1;
  EXPECT_TRUE(KeyLessStr("B", "a"));
  EXPECT_FALSE(KeyLessStr("a", "B"));
  EXPECT_TRUE(KeyLessStr("AB", "ABC"));
  EXPECT_TRUE(KeyLessStr("", "A"));
  EXPECT_FALSE(KeyLessStr("A", ""));
  EXPECT_FALSE(KeyLessStr("A", "A"));
  EXPECT_TRUE(KeyLessStr("A", B({0x8E})));  // A before Ä by code
  EXPECT_TRUE(KeyEqualStr("abc", "abc"));
  EXPECT_FALSE(KeyEqualStr("A", B({0x8E})));
  // A trailing blank counts in the comparison.
  EXPECT_FALSE(KeyEqualStr("A", "A "));
}

TEST(SortKeys, CollationWithAsciiSortOtherThanOne) {
  SettingsGuard g;
  // Any value but 1 selects the weights, so values on both sides of 1 and the largest byte are
  // tried.
  for (int v : {0, 2, 255}) {
    ASCIISort = static_cast<uint8_t>(v);
    EXPECT_TRUE(KeyLessStr("B", "a"));  // weights 44 and 68
    EXPECT_FALSE(KeyLessStr("a", "B"));
    EXPECT_TRUE(KeyLessStr("Z", "a"));
    EXPECT_TRUE(KeyEqualStr("A", B({0x8E})));  // Ä weighs as A
    EXPECT_TRUE(KeyEqualStr(B({0x84}), "a"));  // ä weighs as a
    EXPECT_TRUE(KeyLessStr("AB", "ABC"));
    EXPECT_TRUE(KeyLessStr("", "A"));
    EXPECT_FALSE(KeyLessStr("ABC", "AB"));
    // The weights are 8D for s, 8E for ß and 8F for t.
    EXPECT_TRUE(KeyLessStr("s", B({0xE1})));  // ß just after s
    EXPECT_TRUE(KeyLessStr(B({0xE1}), "t"));
    EXPECT_TRUE(KeyLessStr("A", "b"));
    EXPECT_TRUE(KeyLessStr("1", "A"));
    EXPECT_FALSE(KeyEqualStr("A", "AB"));
  }
}

TEST(SortKeys, CollationOrderOfAWordList) {
  SettingsGuard g;
  ASCIISort = 0;
  // Sorted by weight: upper-case letters first, accented letters with their base letter.
  std::vector<std::string> words = {"bach", B({0x84, 'r', 'z'}), "Zorn", B({0x8E, 'r', 'a'}), "Abel",
                                    "arm", "Bach", "st", B({0x73, 0xE1}), "su"};
  std::sort(words.begin(), words.end(), [](const std::string &a, const std::string &b) { return KeyLessStr(a, b); });
  // Abel comes before Ära because Ä weighs as A and the second letter decides, 6E for b against 8C
  // for r. In the same way arm precedes ärz at the third letter. No two words weigh the same, so
  // the unstable std::sort gives one fixed order.
  std::vector<std::string> want = {"Abel", B({0x8E, 'r', 'a'}), "Bach", "Zorn", "arm", B({0x84, 'r', 'z'}),
                                   "bach", B({0x73, 0xE1}), "st", "su"};
  EXPECT_EQ(words, want);
  ASCIISort = 1;
  std::sort(words.begin(), words.end(), [](const std::string &a, const std::string &b) { return KeyLessStr(a, b); });
  // By plain codes the accented letters lie above 7F and move to the end: sß comes after su, and ä
  // (84) comes before Ä (8E).
  want = {"Abel", "Bach", "Zorn", "arm", "bach", "st", "su", B({0x73, 0xE1}), B({0x84, 'r', 'z'}),
          B({0x8E, 'r', 'a'})};
  EXPECT_EQ(words, want);
}

TEST(SortKeys, SelectedPairOnRecords) {
  SettingsGuard g;
  ASCIISort = 1;
  // Records of 8 bytes: key at position 3.
  uint8_t r1[8] = {9, 9, 200, 0x01, 0x00, 0xFF, 0xFF, 0xFF};
  uint8_t r2[8] = {0, 0, 100, 0x00, 0x01, 0x01, 0x00, 0x00};
  // Positions count from 1, so 3 is index 2 of the array, where r1 has 200 and r2 has 100. The
  // selection holds for the calls that follow until another is made.
  SelectKeyCompare(r1, 8, 3, 0);  // byte
  EXPECT_TRUE(SelectedKeyLess(r2, r1));
  EXPECT_EQ(SelectedKeyType(), 0);
  EXPECT_EQ(SelectedKeyPosition(), 3);
  EXPECT_EQ(SelectedRecordLength(), 8);
  EXPECT_EQ(SelectedKeyBuffer(), r1);
  SelectKeyCompare(r1, 8, 4, 1);  // word, little-endian: 1 and 256
  EXPECT_TRUE(SelectedKeyLess(r1, r2));
  // The key is signed. Compared as unsigned numbers, FFFFFF00 would be the larger of the two.
  SelectKeyCompare(r1, 8, 5, 2);  // int32 at 5: r1 = FFFFFF00 (-256), r2 = 00000101 (257)
  EXPECT_TRUE(SelectedKeyLess(r1, r2));
  EXPECT_FALSE(SelectedKeyEqual(r1, r2));
  SelectKeyCompare(r1, 8, 5, 9);  // unknown type keeps the selection
  EXPECT_EQ(SelectedKeyType(), 2);
  EXPECT_TRUE(SelectedKeyLess(r1, r2));
  uint8_t s1[6] = {'x', 3, 'a', 'b', 'c', 0};
  // The length byte 2 ends the key after "ab", so the z behind it must not count and the key is
  // less than "abc".
  uint8_t s2[6] = {'y', 2, 'a', 'b', 'z', 'z'};
  SelectKeyCompare(s1, 6, 2, 3);  // short string: length byte then characters
  EXPECT_TRUE(SelectedKeyLess(s2, s1));
  s2[1] = 3;
  s2[4] = 'c';
  // Both keys now read "abc" with length 3. The last bytes differ, 0 and z, but lie beyond the
  // length.
  EXPECT_TRUE(SelectedKeyEqual(s1, s2));
}

// ----------------------------------------------------------------------------- markup and hex
TEST(Hex, HexStrAndParseHex) {
  EXPECT_EQ(HexStr(0), "0");
  EXPECT_EQ(HexStr(-255), "-FF");
  EXPECT_EQ(HexStr(0x1A2B), "1A2B");
  // The amount 80000000 does not fit a positive int32_t, so simply negating the number would
  // overflow.
  EXPECT_EQ(HexStr(INT32_MIN), "-80000000");
  EXPECT_EQ(HexStr(INT32_MAX), "7FFFFFFF");
  struct Case {
    const char *text;
    bool ok;
    int32_t n;
  };
  // A minus sign negates only as the very first character; in "1-0" and "$-#a" it is passed over
  // like $ and #. A bad character fails the call but leaves the value read so far, 1 for "1G".
  // Eight digits wrap into the sign, which makes FFFFFFFF -1.
  const Case cases[] = {{"$1F", true, 31},  {"#ff", true, 255},       {"-1f", true, -31},
                        {"1G", false, 1},   {"", true, 0},            {"1-0", true, 16},
                        {"FFFFFFFF", true, -1}, {" 1", false, 0},    {"$-#a", true, 10}};
  for (const Case &k : cases) {
    // A start value that no case expects shows whether the result was written, on failure too.
    int32_t n = 12345;
    EXPECT_EQ(ParseHex(k.text, n), k.ok) << k.text;
    EXPECT_EQ(n, k.n) << k.text;
  }
}

TEST(Markup, RtfCharText) {
  EXPECT_EQ(RtfCharText('A'), "A");
  EXPECT_EQ(RtfCharText('\\'), "\\\\");
  EXPECT_EQ(RtfCharText('{'), "\\{");
  EXPECT_EQ(RtfCharText('}'), "\\}");
  EXPECT_EQ(RtfCharText(0xE4), "\\'E4");
  // 129 is written as an escape, but 128 gives nothing, as the last list shows.
  EXPECT_EQ(RtfCharText(129), "\\'81");
  for (int c : {1, 2, 4, 9, 10, 13, 19, 23, 32, 91, 93, 122, 124, 126, 127})
    EXPECT_EQ(RtfCharText(static_cast<uint8_t>(c)), std::string(1, static_cast<char>(c))) << c;
  // These control codes vanish from the text, whereas those in the list above pass through
  // unchanged.
  for (int c : {0, 3, 5, 8, 11, 12, 14, 18, 20, 22, 24, 31, 128})
    EXPECT_EQ(RtfCharText(static_cast<uint8_t>(c)), "") << c;
}

TEST(Markup, RtfOemCharTextAlwaysWritesTwoHexDigits) {
  EXPECT_EQ(RtfOemCharText('A'), "A");
  EXPECT_EQ(RtfOemCharText('\\'), "\\\\");
  // The code is translated to ANSI before it is written: 84 becomes E4, 15 becomes A7 and 80
  // becomes C7.
  EXPECT_EQ(RtfOemCharText(0x84), "\\'E4");  // ä
  EXPECT_EQ(RtfOemCharText(0x15), "\\'A7");  // §
  // Unlike RtfCharText, which drops codes 0 and 5, this form writes them out, with a leading zero.
  EXPECT_EQ(RtfOemCharText(0x00), "\\'00");
  EXPECT_EQ(RtfOemCharText(0x05), "\\'05");
  EXPECT_EQ(RtfOemCharText(0x80), "\\'C7");
}

TEST(Markup, HtmlCharText) {
  struct Case {
    int c;
    bool lineBreak, markup;
    const char *out;
  };
  // With lineBreak set, 13 becomes the <BR> tag and 10 vanishes, so a CR LF pair gives one break.
  // The markup flag decides whether &, < and > are escaped. High codes are written as ANSI
  // numbers: 81 is FC, hence 252, and FA is 95, hence 149. Code 15 goes out as it is, although the
  // OEM table has another character for it.
  const Case cases[] = {
      {10, true, true, ""},          {13, true, false, "<BR>"},   {13, false, false, "\r\n"},
      {'&', false, true, "&amp;"},   {'&', false, false, "&"},    {'<', false, true, "&#60;"},
      {'<', false, false, "<"},      {'>', false, true, "&#62;"}, {'>', false, false, ">"},
      {0x81, false, false, "&#252;"}, {0, false, false, "&#0;"},  {0xFA, false, false, "&#149;"},
      {'a', true, true, "a"},        {0x7F, false, false, "\x7F"}, {0x15, false, false, "\x15"},
  };
  for (const Case &k : cases)
    EXPECT_EQ(HtmlCharText(static_cast<uint8_t>(k.c), k.lineBreak, k.markup), k.out) << k.c;
}

// ----------------------------------------------------------------------------- similarity
TEST(Similarity, Cases) {
  std::string a = "ABC", b = "abc";
  EXPECT_EQ(LongStrSimilarity(a, b), 100);
  EXPECT_EQ(b, "ABC");  // upper-cased in place
  EXPECT_EQ(StrSimilarity("ABC", ""), 0);
  // Two empty texts are equal and still give 0; without this case the formula would divide by
  // zero.
  EXPECT_EQ(StrSimilarity("", ""), 0);
  EXPECT_EQ(StrSimilarity("ABC", "XYZ"), 0);
  // Equal letters also match when the texts are shifted against each other. The total must be cut
  // to the length 3 for the result to be 100: (6 + 6) * 50 / 6.
  EXPECT_EQ(StrSimilarity("AAA", "AAA"), 100);
  // ABCD against ABXD: alignments give total 3, longest 2; (3 + 6) * 50 / 10 = 45.
  EXPECT_EQ(StrSimilarity("ABCD", "ABXD"), 45);
  // A against AB: total 1, longest 1; (1 + 1) * 50 / 3 = 33.
  EXPECT_EQ(StrSimilarity("A", "AB"), 33);
  EXPECT_EQ(StrSimilarity("A", "ab"), StrSimilarity("ab", "A"));
}

TEST(Similarity, LongTextsStayWithinRange) {
  // 10,000 equal characters: (T(longest) + T(total)) x 50 is above 5 x 10^9.
  std::string a(10000, 'A'), b(10000, 'a');
  // T(10000) is 50,005,000, so the product is 5,000,500,000 before the division. That is beyond 32
  // bits and needs a wider type to come out as 100.
  EXPECT_EQ(LongStrSimilarity(a, b), 100);
  std::string c(3000, 'A'), d(2000, 'A');
  int r = LongStrSimilarity(c, d);
  EXPECT_GE(r, 0);
  EXPECT_LE(r, 100);
  // total is cut to the shorter length: (T(2000) + T(2000)) x 50 div T(3000).
  EXPECT_EQ(r, (2000LL * 2001) * 50 / (3000LL * 3001 / 2));
}

// ----------------------------------------------------------------------------- others
TEST(Module, VersionFromTheBuildConstant) {
  EXPECT_STREQ(kProgramVersion, "2.6.0.0");
  // The short form leaves out the last of the four parts. A change of the build constant needs the
  // numbers in this test changed with it.
  EXPECT_EQ(VersionText(false), "2.6.0");
  EXPECT_EQ(VersionText(true), "2.6.0.0");
  EXPECT_EQ(VersionMajor, 2);
  EXPECT_EQ(VersionMinor, 6);
}

TEST(Module, MessageBoxDefaultGivesTheCancelAnswer) {
  ASSERT_NE(MsgBoxHook, nullptr);
  EXPECT_EQ(ShowMsgBox("c", "t", kMbOk, 0), kIdOk);
  EXPECT_EQ(ShowMsgBox("c", "t", kMbOkCancel, 0), kIdCancel);
  EXPECT_EQ(ShowMsgBox("c", "t", kMbYesNoCancel, 0), kIdCancel);
  // Without a cancel button the answer is the one that declines: No here, Abort below. The added
  // 20 lies outside the button choice and must not disturb it.
  EXPECT_EQ(ShowMsgBox("c", "t", kMbYesNo | 0x20, 0), kIdNo);
  EXPECT_EQ(ShowMsgBox("c", "t", kMbRetryCancel, 0), kIdCancel);
  EXPECT_EQ(ShowMsgBox("c", "t", kMbAbortRetryIgnore, 0), kIdAbort);
  // Static because the hook is a plain function pointer: a lambda that captures a local variable
  // could not be assigned to it.
  static std::string seen;
  MsgBoxHookFn old = MsgBoxHook;
  MsgBoxHook = [](const std::string &caption, const std::string &text, int, intptr_t) -> int {
    seen = caption + "|" + text;
    return kIdYes;
  };
  EXPECT_EQ(ShowMsgBox("Cap", "Text", kMbYesNo, 0), kIdYes);
  EXPECT_EQ(seen, "Cap|Text");
  // The hook is shared by the process, so the default goes back in place for later tests.
  MsgBoxHook = old;
}

TEST(Module, HourglassHook) {
  static int shows = 0, hides = 0;
  auto old = HourglassHook;
  ShowHourglass();  // default does nothing
  HourglassHook = [](bool on) { on ? ++shows : ++hides; };
  ShowHourglass();
  HideHourglass();
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(hides, 1);
  HourglassHook = old;
}

TEST(Module, TempFolderNeverFailsAndEndsWithASeparator) {
  const char *old = std::getenv("TMPDIR");
  // The value is copied at once, since setenv may make the pointer that getenv returned invalid.
  std::string saved = old ? old : "";
  std::string s;
  setenv("TMPDIR", "/var/tmp", 1);
  GetTempFolder(s);
  EXPECT_EQ(s, "/var/tmp/");
  setenv("TMPDIR", "/x/y/", 1);
  GetTempFolder(s);
  EXPECT_EQ(s, "/x/y/");
  // A variable that is set but empty is treated like a missing one and gives /tmp/.
  setenv("TMPDIR", "", 1);
  GetTempFolder(s);
  EXPECT_EQ(s, "/tmp/");
  unsetenv("TMPDIR");
  GetTempFolder(s);
  EXPECT_EQ(s, "/tmp/");
  // If TMPDIR was not set before the test it stays unset, as the unsetenv above left it.
  if (old) setenv("TMPDIR", saved.c_str(), 1);
}

TEST(Module, StartValuesAndInit) {
  // These are the values the program starts with, so they hold only while no earlier test in the
  // same process leaves a setting changed.
  EXPECT_EQ(ASCIISort, 1);
  EXPECT_EQ(DateType, 6);
  EXPECT_EQ(DecimalType, 0);
  EXPECT_EQ(Language, 0);
  EXPECT_EQ(DecimalSep, '.');
  // StrLibInit reads the screen size from these variables, so they must be set before the call.
  StrLibScreenWidth = 1800;
  StrLibScreenHeight = 1536;
  StrLibInit();
  EXPECT_DOUBLE_EQ(ScreenFactor, 1.5);
  EXPECT_DOUBLE_EQ(ScreenHeightFactor, 1.5);
  EXPECT_FALSE(ProgramDir.empty());
  // The two folders follow opposite rules: ProgramDir has no separator at its end and TempDir has
  // one. Code that joins a name to them must add the separator only for the first.
  EXPECT_NE(ProgramDir.back(), '/');
  ASSERT_FALSE(TempDir.empty());
  EXPECT_EQ(TempDir.back(), '/');
  StrLibScreenWidth = 1024;
  StrLibScreenHeight = 768;
  StrLibInit();
  // In proportion to the 1.5 above, 1024 and 768 would give about 0.85 and 0.75. The factors stay
  // at 1.0, so a small screen does not shrink anything.
  EXPECT_DOUBLE_EQ(ScreenFactor, 1.0);
  EXPECT_DOUBLE_EQ(ScreenHeightFactor, 1.0);
  StrLibScreenWidth = 0;
  StrLibScreenHeight = 0;
  StrLibDone();
}
