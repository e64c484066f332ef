// Checks the shipped message files (data/*.MSG) and error-name files (data/*.ERR)
// against each other and against the sources.
//
// What the source scan recognises (everything under the source tree except tests/,
// bench/, data/ and build folders; .cpp, .cc, .h and .hpp files):
//
// Message numbers used by the code:
//   - MsgText(<decimal literal> ...) and MsgText (<literal>), also with a second
//     argument: MsgText(170) / MsgText(170, text); the map's MapMsgText(<literal>) alike.
//   - a comment holding "messages:" followed by numbers and ranges, for numbers that
//     reach MsgText through a variable or a table:  // messages: 166, 167, 169-172
// Error ids pushed by the code:
//   - the first and the second argument of every call whose name starts with "Push"
//     and contains "Err" (PushError, PushErrorText, PushErr, PushAndShowError, and
//     wrappers named like them), when the argument is a decimal literal or a name
//     defined as one (const/constexpr/enum "NAME = 4020301", "#define NAME 4020301";
//     the definition in the same file is taken first, else a unique one elsewhere);
//   - a comment holding "error ids:" followed by ids, for ids pushed through a
//     variable or a table:  // error ids: 4020301, 4020401
// Every such message number needs a D, an E and an S line in a .MSG file; every such
// id must be well formed (7 or 8 digits UU PP NN CC, unit and procedure not 0, class
// 0..15) and its unit, procedure and position must be named in an .ERR file.
// Id 0 (success) is ignored.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kSourceDir = VX_SOURCE_DIR;
const fs::path kDataDir = kSourceDir / "data";

std::string ReadAll(const fs::path &p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : text) {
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

bool AllDigits(const std::string &s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Trim(const std::string &s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// A UTF-8 multi-byte sequence in a file that must be single-byte means an editor
// saved it in the wrong encoding.
bool HasUtf8Sequence(const std::string &line) {
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    unsigned char d = static_cast<unsigned char>(line[i + 1]);
    if (c >= 0xC2 && c <= 0xF4 && d >= 0x80 && d <= 0xBF) return true;
  }
  return false;
}

std::vector<fs::path> DataFiles(const std::string &ext) {
  std::vector<fs::path> out;
  for (const auto &e : fs::directory_iterator(kDataDir)) {
    std::string x = e.path().extension().string();
    std::transform(x.begin(), x.end(), x.begin(), ::toupper);
    if (e.is_regular_file() && x == ext) out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// number -> letters that have a line, over all message files
struct MessageIndex {
  std::map<int, std::set<char>> letters;
  std::vector<std::string> problems;
};

MessageIndex ReadMessageFiles() {
  MessageIndex idx;
  for (const auto &p : DataFiles(".MSG")) {
    std::string name = p.filename().string();
    std::map<std::pair<char, int>, int> seen;  // (letter, number) -> line
    std::map<int, std::string> order;          // letters per number in file order
    int lastNumber = 0;
    int lineNo = 0;
    for (const std::string &line : Lines(ReadAll(p))) {
      ++lineNo;
      std::string where = name + ":" + std::to_string(lineNo) + ": ";
      if (HasUtf8Sequence(line)) idx.problems.push_back(where + "not Windows-1252 (UTF-8 bytes)");
      if (line.empty() || line[0] == ';') continue;
      char letter = line[0];
      if (letter != 'D' && letter != 'E' && letter != 'S' && letter != 'F') {
        idx.problems.push_back(where + "starts neither with a language letter nor with ';'");
        continue;
      }
      if (line.size() < 10 || line[1] != ' ' || line.substr(6, 3) != "   ") {
        idx.problems.push_back(where + "columns: letter, blank, 4-digit number, 3 blanks, text from column 10");
        continue;
      }
      std::string num = Trim(line.substr(2, 4));
      if (!AllDigits(num)) {
        idx.problems.push_back(where + "columns 3-6 are no number");
        continue;
      }
      int n = std::stoi(num);
      if (n < 1 || n > 2400) {
        idx.problems.push_back(where + "number outside 1..2400");
        continue;
      }
      if (line.size() > 156) idx.problems.push_back(where + "text longer than 147 characters");
      if (n < lastNumber) idx.problems.push_back(where + "not sorted by number");
      lastNumber = n;
      auto key = std::make_pair(letter, n);
      if (seen.count(key))
        idx.problems.push_back(where + "second " + letter + " line for " + num + " (first at line " +
                               std::to_string(seen[key]) + ")");
      seen[key] = lineNo;
      order[n] += letter;
      idx.letters[n].insert(letter);
    }
    // D before E before S, so that a missing translation falls back to the primary language.
    for (const auto &[n, letters] : order) {
      std::string kept;
      for (char c : letters)
        if (c != 'F') kept += c;
      if (!std::is_sorted(kept.begin(), kept.end()) || kept.empty())
        idx.problems.push_back(name + ": number " + std::to_string(n) + " has its lines in the order " +
                               letters + " (D, then E, then S)");
    }
  }
  return idx;
}

struct ErrorNames {
  std::set<std::tuple<int, int, int>> places;
  std::vector<std::pair<std::string, int>> messageRefs;  // where, message number
  std::vector<std::string> problems;
};

ErrorNames ReadErrorFiles() {
  ErrorNames en;
  std::map<std::tuple<int, int, int>, std::string> first;
  for (const auto &p : DataFiles(".ERR")) {
    std::string name = p.filename().string();
    int lineNo = 0;
    for (std::string line : Lines(ReadAll(p))) {
      ++lineNo;
      std::string where = name + ":" + std::to_string(lineNo) + ": ";
      if (HasUtf8Sequence(line)) en.problems.push_back(where + "UTF-8 bytes (the file is code page 437)");
      while (!line.empty() && line.back() == ' ') line.pop_back();
      if (line.empty() || line[0] == ';') continue;
      std::vector<std::string> f;
      std::string cur;
      for (char c : line) {
        if (c == ',') {
          f.push_back(cur);
          cur.clear();
        } else {
          cur += c;
        }
      }
      f.push_back(cur);
      if (f.size() != 5) {
        en.problems.push_back(where + "needs five comma-separated fields (no comma in the text)");
        continue;
      }
      bool ok = true;
      int v[4];
      for (int i = 0; i < 4; ++i) {
        std::string t = Trim(f[i]);
        if (!AllDigits(t) || t.size() > 5 || std::stoi(t) > 65535) {
          ok = false;
          break;
        }
        v[i] = std::stoi(t);
      }
      if (!ok) {
        en.problems.push_back(where + "fields 1 to 4 must be numbers 0..65535");
        continue;
      }
      if (f[4].size() > 99) en.problems.push_back(where + "text longer than 99 characters");
      auto key = std::make_tuple(v[0], v[1], v[2]);
      if (first.count(key))
        en.problems.push_back(where + "place already named at " + first[key]);
      else
        first[key] = where;
      en.places.insert(key);
      if (v[3] != 0) en.messageRefs.emplace_back(where, v[3]);
    }
  }
  return en;
}

struct SourceUse {
  std::map<int, std::string> messages;  // number -> first place
  std::map<long, std::string> ids;      // id -> first place
  std::vector<std::string> problems;
};

bool ScannedSource(const fs::path &p) {
  std::string ext = p.extension().string();
  if (ext != ".cpp" && ext != ".cc" && ext != ".h" && ext != ".hpp") return false;
  fs::path rel = fs::relative(p, kSourceDir);
  std::string top = rel.begin()->string();
  return top != "tests" && top != "bench" && top != "data" && top.rfind("build", 0) != 0 && top[0] != '.';
}

// Splits the argument list that starts after an opening parenthesis.
std::vector<std::string> CallArguments(const std::string &text, size_t open) {
  std::vector<std::string> args;
  std::string cur;
  int depth = 0;
  for (size_t i = open + 1; i < text.size(); ++i) {
    char c = text[i];
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') {
      if (depth == 0) {
        args.push_back(Trim(cur));
        return args;
      }
      --depth;
    }
    if (c == ',' && depth == 0) {
      args.push_back(Trim(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  return args;
}

std::vector<long> NumberList(const std::string &list) {
  std::vector<long> out;
  static const std::regex item(R"((\d+)(\s*-\s*(\d+))?)");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), item); it != std::sregex_iterator(); ++it) {
    long a = std::stol((*it)[1]);
    long b = (*it)[3].matched ? std::stol((*it)[3]) : a;
    if (b - a > 2400) b = a;
    for (long n = a; n <= b; ++n) out.push_back(n);
  }
  return out;
}

using SourceFiles = std::vector<std::pair<fs::path, std::string>>;

SourceUse ScanTexts(const SourceFiles &files);

SourceUse ScanSources() {
  SourceFiles files;
  for (auto it = fs::recursive_directory_iterator(kSourceDir); it != fs::recursive_directory_iterator(); ++it) {
    fs::path rel = fs::relative(it->path(), kSourceDir);
    std::string top = rel.begin()->string();
    if (it->is_directory() && (top == "tests" || top == "bench" || top == "data" || top.rfind("build", 0) == 0 ||
                               top[0] == '.')) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && ScannedSource(it->path())) files.emplace_back(it->path(), ReadAll(it->path()));
  }
  return ScanTexts(files);
}

SourceUse ScanTexts(const SourceFiles &files) {
  SourceUse use;
  static const std::regex constDef(R"(\b([A-Za-z_]\w*)\s*(?:=|\{)\s*(\d{7,8})\s*[;,}])");
  static const std::regex defineDef(R"(#\s*define\s+([A-Za-z_]\w*)\s+\(?(\d{7,8})\)?)");
  std::map<std::string, std::map<std::string, long>> fileConsts;
  std::map<std::string, std::set<long>> globalConsts;
  for (const auto &[p, text] : files) {
    for (const std::regex *re : {&constDef, &defineDef})
      for (auto it = std::sregex_iterator(text.begin(), text.end(), *re); it != std::sregex_iterator(); ++it) {
        fileConsts[p.string()][(*it)[1]] = std::stol((*it)[2]);
        globalConsts[(*it)[1]].insert(std::stol((*it)[2]));
      }
  }

  static const std::regex msgCall(R"(\b(?:Map)?MsgText\s*\(\s*(\d+)\s*[,)])");
  static const std::regex msgMarker(R"(messages:\s*([\d ,\-]+))");
  static const std::regex idMarker(R"(error ids:\s*([\d ,]+))");
  static const std::regex pushCall(R"(\bPush\w*Err\w*\s*\()");
  for (const auto &[p, text] : files) {
    std::string rel = fs::relative(p, kSourceDir).string();
    auto lineOf = [&](size_t pos) { return rel + ":" + std::to_string(1 + std::count(text.begin(), text.begin() + pos, '\n')); };
    for (auto it = std::sregex_iterator(text.begin(), text.end(), msgCall); it != std::sregex_iterator(); ++it)
      use.messages.emplace(std::stoi((*it)[1]), lineOf(it->position()));
    for (auto it = std::sregex_iterator(text.begin(), text.end(), msgMarker); it != std::sregex_iterator(); ++it)
      for (long n : NumberList((*it)[1])) use.messages.emplace(static_cast<int>(n), lineOf(it->position()));
    for (auto it = std::sregex_iterator(text.begin(), text.end(), idMarker); it != std::sregex_iterator(); ++it)
      for (long n : NumberList((*it)[1])) use.ids.emplace(n, lineOf(it->position()));
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pushCall); it != std::sregex_iterator(); ++it) {
      size_t open = it->position() + it->length() - 1;
      std::vector<std::string> args = CallArguments(text, open);
      for (size_t a = 0; a < args.size() && a < 2; ++a) {
        std::string arg = args[a];
        size_t colon = arg.rfind("::");
        if (colon != std::string::npos) arg = arg.substr(colon + 2);
        long id = -1;
        if (AllDigits(arg)) {
          id = std::stol(arg);
        } else if (std::regex_match(arg, std::regex(R"([A-Za-z_]\w*)"))) {
          auto &fc = fileConsts[p.string()];
          if (fc.count(arg))
            id = fc[arg];
          else if (globalConsts.count(arg) && globalConsts[arg].size() == 1)
            id = *globalConsts[arg].begin();
        }
        if (id > 0) use.ids.emplace(id, lineOf(it->position()));
      }
    }
  }
  return use;
}

TEST(MessageFiles, FilesAreWellFormed) {
  MessageIndex idx = ReadMessageFiles();
  for (const auto &p : idx.problems) ADD_FAILURE() << p;
  EXPECT_TRUE(fs::exists(kDataDir / "VENDRIX2.MSG"));
  EXPECT_TRUE(fs::exists(kDataDir / "MVQ24.MSG"));
}

TEST(MessageFiles, EveryNumberHasGermanEnglishAndSpanish) {
  MessageIndex idx = ReadMessageFiles();
  for (const auto &[n, letters] : idx.letters)
    for (char c : {'D', 'E', 'S'})
      if (!letters.count(c)) ADD_FAILURE() << "message " << n << " has no " << c << " line";
}

TEST(ErrorNameFiles, FilesAreWellFormedAndTheirMessagesExist) {
  ErrorNames en = ReadErrorFiles();
  for (const auto &p : en.problems) ADD_FAILURE() << p;
  EXPECT_TRUE(fs::exists(kDataDir / "HSYSTEM.ERR"));
  MessageIndex idx = ReadMessageFiles();
  for (const auto &[where, n] : en.messageRefs)
    if (!idx.letters.count(n)) ADD_FAILURE() << where << "message " << n << " is in no .MSG file";
}

TEST(SourceScan, EveryMessageNumberUsedHasAllLanguages) {
  SourceUse use = ScanSources();
  MessageIndex idx = ReadMessageFiles();
  for (const auto &[n, where] : use.messages) {
    if (n == 0) continue;
    if (n < 1 || n > 2400) {
      ADD_FAILURE() << where << ": message number " << n << " outside 1..2400";
      continue;
    }
    for (char c : {'D', 'E', 'S'})
      if (!idx.letters[n].count(c)) ADD_FAILURE() << where << ": message " << n << " has no " << c << " line";
  }
}

TEST(SourceScan, EveryPushedErrorIdIsWellFormedAndNamed) {
  SourceUse use = ScanSources();
  ErrorNames en = ReadErrorFiles();
  for (const auto &[id, where] : use.ids) {
    long cls = id % 100, pos = (id / 100) % 100, proc = (id / 10000) % 100, unit = id / 1000000;
    if (id < 1000000 || id > 99999999 || unit == 0 || proc == 0 || cls > 15) {
      ADD_FAILURE() << where << ": " << id << " is no error id (UU PP NN CC)";
      continue;
    }
    if (!en.places.count({static_cast<int>(unit), static_cast<int>(proc), static_cast<int>(pos)}))
      ADD_FAILURE() << where << ": error id " << id << " is named in no .ERR file (" << unit << "," << proc << ","
                    << pos << ",<message>,<text>)";
  }
}

// The scanner must find the forms it documents; a scan that finds nothing checks nothing.
TEST(SourceScan, RecognisesTheDocumentedForms) {
  SourceFiles files = {
      {kSourceDir / "a.cpp",
       "constexpr int32_t kErrEmpty = 4020301;\n"
       "enum : int32_t { kErrFull = 4020701, kPlace{4029900} };\n"
       "#define ERR_OLD 3030101\n"
       "int f() { MsgText(166); MsgText (167, t); x = MsgText(\n 169 ); MapMsgText(2072);\n"
       "  PushErr(4020101); PushError(kErrEmpty, 0, r, name);\n"
       "  PushErrorText(id,\n   kPlace, r, Concat(a, b));\n"
       "  return PushAndShowError(ERR_OLD, 4010100, owner, \"\");\n"
       "  PushErrFile(vx::kErrFull); PushError(id, passed, r, \"\");\n"
       "  // messages: 170, 171-172\n"
       "  // error ids: 4050101, 4060101\n"
       "  int size = 1048576; }\n"},
      {kSourceDir / "b.cpp", "constexpr int kErrEmpty = 5010101;\nvoid g() { PushErr(kErrEmpty); }\n"},
  };
  SourceUse use = ScanTexts(files);
  std::set<int> msgs;
  for (const auto &m : use.messages) msgs.insert(m.first);
  EXPECT_EQ(msgs, (std::set<int>{166, 167, 169, 170, 171, 172, 2072}));
  std::set<long> ids;
  for (const auto &i : use.ids) ids.insert(i.first);
  EXPECT_EQ(ids, (std::set<long>{4020101, 4020301, 4029900, 3030101, 4010100, 4020701, 4050101, 4060101, 5010101}));
  EXPECT_EQ(use.ids[4020301], "a.cpp:6");
}

}  // namespace
