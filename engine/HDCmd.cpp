// Command parser: normalises a command line and records verb, clauses and arguments
// as slices of the normalised text; CheckCommand applies the verb's rules.
#include "engine/HDCmd.h"

#include <algorithm>

#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

// No verb takes a RECORD clause: nothing reads its value, and a record verb given one would
// walk every record. A record is named by the number before the field or list.
const CommandTableEntry CommandTable[kCommandTableSize + 1] = {
    {"", 0, {0, 0, 0, 0, 0, 0}},
    {"APPEND", -1, {0,2,0,0,0,0}},  // 1
    {"ERASE", -3, {0,0,0,0,0,0}},  // 2
    {"COMPRESS", -3, {1,0,0,0,2,0}},  // 3
    {"COPY", -3, {1,0,0,0,2,0}},  // 4
    {"CREATE", 1, {0,0,0,0,0,0}},  // 5
    {"DO", 1, {0,0,0,0,0,0}},  // 6
    {"DELETE", -1, {0,0,0,0,2,0}},  // 7
    {"DISPLAY", -1, {2,0,0,0,2,0}},  // 8
    {"EDIT", -1, {0,0,0,0,2,0}},  // 9
    {"FIND", 1, {0,0,0,0,0,0}},  // 10
    {"FREE", 0, {0,0,0,0,0,0}},  // 11
    {"INDEX", -1, {1,0,0,1,0,0}},  // 12
    {"FUNCTION", 2, {0,0,0,0,0,0}},  // 13
    {"FORM", -1, {2,1,0,0,2,0}},  // 14
    {"LDFORM", 1, {0,0,0,0,0,0}},  // 15
    {"RESET", 0, {0,0,0,0,0,0}},  // 16
    {"LIST", -3, {2,0,0,0,2,0}},  // 17
    {"CALL", 1, {0,0,0,0,0,0}},  // 18
    {"PACK", -1, {0,0,0,0,0,0}},  // 19
    {"QUIT", 0, {0,0,0,0,0,0}},  // 20
    {"RECALL", -1, {0,0,0,0,2,0}},  // 21
    {"REPLACE", -2, {0,0,1,0,2,0}},  // 22
    {"SAVE", 0, {0,0,0,0,0,0}},  // 23
    {"SET", -3, {2,0,0,0,0,0}},  // 24
    {"__SORT", 0, {1,0,0,1,0,0}},  // 25
    {"_DIR", -1, {0,0,0,0,0,0}},  // 26
    {"USE", -3, {0,0,0,0,0,0}},  // 27
    {"SELECT", 1, {0,0,0,0,0,0}},  // 28
    {"MODIFY", 1, {0,0,0,0,0,0}},  // 29
    {"__JOIN", 0, {1,0,1,0,0,0}},  // 30
    {"COUNT", -3, {2,0,0,0,2,0}},  // 31
    {"_READ", 1, {0,0,0,0,0,0}},  // 32
    {"DEFINE", -2, {0,0,0,0,0,0}},  // 33
    {"_!", -2, {0,0,0,0,0,0}},  // 34
    {"OPEN", -2, {0,0,0,0,0,0}},  // 35
    {"CLOSE", -1, {0,0,0,0,0,0}},  // 36
    {"ADD", 1, {1,0,0,0,2,0}},  // 37
    {"_CHECK", 1, {2,0,0,0,0,0}},  // 38
    {"__CALL", -2, {0,0,0,0,0,0}},  // 39
    {"ED", -1, {0,0,0,0,0,0}},  // 40
    {"__WAIT", 0, {0,0,0,0,0,0}},  // 41
    {"CLS", 0, {0,0,0,0,0,0}},  // 42
    {"__@", 3, {0,0,0,0,0,0}},  // 43
    {"?", -2, {0,0,0,0,0,0}},  // 44
    {"__GO", 1, {0,0,0,0,0,0}},  // 45
    {"LET", 2, {0,0,0,0,0,0}},  // 46
    {"_STORE", 1, {0,0,0,0,0,0}},  // 47
    {"_LOAD", 1, {0,0,0,0,0,0}},  // 48
    {"BROWSE", -3, {0,0,0,0,2,0}},  // 49
    {"RELEASE", 1, {0,0,0,0,0,0}},  // 50
    {"**", 2, {0,0,0,0,0,0}},  // 51
    {"SUM", -2, {0,0,0,0,2,0}},  // 52
    {"__MAIL", 1, {2,0,0,0,2,2}},  // 53
    {"__SHOW", -1, {0,0,0,0,0,0}},  // 54
    {"CD", -2, {0,0,0,0,0,0}},  // 55
    {"XML", -3, {2,0,0,0,2,0}},  // 56
    {"#####", 0, {0,0,0,0,0,0}},  // 57
    {"SHRTLIST", 1, {0,0,0,0,0,0}},  // 58
    {"APPL", 0, {1,0,0,0,0,0}},  // 59
    {"SETFORM", 0, {1,0,0,0,0,0}},  // 60
    {"ADDALIAS", 0, {1,1,0,0,0,0}},  // 61
    {"CARRYON", 1, {0,0,0,0,0,0}},  // 62
    {"TEXT", 1, {0,0,0,0,0,0}},  // 63
    {"BGCOL", 2, {0,0,0,0,0,0}},  // 64
    {"NAME", 2, {0,0,0,0,0,0}},  // 65
    {"RESIZE", 2, {0,0,0,0,0,0}},  // 66
    {"CBOX", -3, {0,0,0,0,0,0}},  // 67
    {"LBACTION", 4, {0,0,0,0,0,0}},  // 68
    {"LBOX", -3, {0,0,0,0,0,0}},  // 69
    {"COLOUR", 2, {0,0,0,0,0,0}},  // 70
    {"POSOBJ", 6, {0,0,0,0,0,0}},  // 71
    {"STYLE", 2, {0,0,0,0,0,0}},  // 72
    {"FLDID", -2, {0,0,0,0,0,0}},  // 73
    {"AREA", 2, {0,0,0,0,0,0}},  // 74
    {"PAGES", 1, {0,0,0,0,0,0}},  // 75
    {"LABEL", -2, {0,0,0,0,0,0}},  // 76
    {"PAGELBL", -2, {0,0,0,0,0,0}},  // 77
    {"FONT", 2, {0,0,0,0,0,0}},  // 78
    {"FLDLBL", -2, {0,0,0,0,0,0}},  // 79
    {"BEVEL", 6, {0,0,0,0,0,0}},  // 80
    {"CONNECT", -2, {0,0,0,0,0,0}},  // 81
    {"DBALIAS", -2, {0,0,0,0,0,0}},  // 82
    {"FALIAS", -2, {0,0,0,0,0,0}},  // 83
    {"PREVIOUS", 2, {0,0,0,0,0,0}},  // 84
    {"NEXT", 2, {0,0,0,0,0,0}},  // 85
    {"FSIZE", 2, {0,0,0,0,0,0}},  // 86
    {"HINT", -2, {0,0,0,0,0,0}},  // 87
    {"F7REPL", 4, {0,0,0,0,0,0}},  // 88
    {"NEWREC", 1, {0,0,0,0,1,0}},  // 89
    {"FILTER", 1, {0,0,1,0,0,0}},  // 90
    {"REINDEX", 1, {0,0,0,0,0,0}},  // 91
    {"TYPE", 1, {1,0,0,0,0,0}},  // 92
    {"RELATE", 1, {1,0,0,0,0,0}},  // 93
    {"POINT", 1, {1,0,0,0,0,0}},  // 94
    {"CLAUSE", 2, {0,0,0,0,1,0}},  // 95
    {"DOMAIN", 1, {0,0,0,0,1,0}},  // 96
    {"AUTOTEST", 1, {1,0,0,0,0,0}},  // 97
    {"MEMO", 2, {0,1,0,0,0,0}},  // 98
    {"SHOWFLD", 2, {0,0,1,0,0,0}},  // 99
    {"CHOOSE", 2, {0,0,1,0,0,0}},  // 100
    {"KEY", 2, {0,0,0,0,0,0}},  // 101
    {"INI", 1, {1,0,0,0,0,0}},  // 102
    {"IMAGE", 6, {0,0,0,0,0,0}},  // 103
    {"DBALIASA", -2, {0,0,0,0,0,0}},  // 104
    {"FNTSIZE", 2, {0,0,0,0,0,0}},  // 105
    {"HEIGHT", 2, {0,0,0,0,0,0}},  // 106
    {"ASSIGN", 2, {0,0,0,0,0,0}},  // 107
};

// The order is that of clauseRule and of item slots 1 to 6, so word k belongs to slot kCmdItemTo +
// k. Changing one means changing all three.
const char *const ClauseWords[6] = {"TO", "FROM", "WITH", "ON", "FOR", "RECORD"};

int32_t SearchMode = 0;

namespace {

// This byte separates tokens like a blank, and outside a clause it also brackets an argument: the
// first one holds the argument open across blanks, the next one or a comma ends it. X MOD 2
// between two such bytes is one argument instead of three.
constexpr char kSepF0 = '\xF0';

// Words of the line that an error's extra text quotes, in the code page of the error window.
std::string Shown(const CommandObject &cmd, std::string_view lineText) {
  return cmd.oemLine ? TranslatedCopy(lineText, kOemToAnsi) : std::string(lineText);
}

int32_t SearchModeSetting() { return SearchMode; }

// The parameter is unsigned so that bytes from 128 up pass the last test; a plain char could
// arrive negative, hence the casts at the calls.
bool IsWordChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c >= 128;
}

// Needs upper-case input, which Normalise gives. Words longer than three letters also match by
// exactly their first three, so FRO, WIT and REC work but WITHO does not.
int ClauseIndex(const std::string &tok) {
  for (int i = 0; i < 6; ++i) {
    std::string w = ClauseWords[i];
    if (tok == w || (w.size() > 3 && tok == w.substr(0, 3))) return i;
  }
  return -1;
}

// Drops trailing blanks and NULs, cuts the line at a ';' outside quotes and upper-cases what is
// not quoted. Quoted text passes byte for byte.
std::string Normalise(const std::string &line) {
  size_t end = line.size();
  while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\0')) --end;
  std::string out;
  out.reserve(end + 1);
  char quote = 0;
  for (size_t i = 0; i < end; ++i) {
    char c = line[i];
    if (quote) {
      if (c == quote) quote = 0;
      out += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      out += c;
    } else if (c == ';') {
      break;
    } else {
      out += UpperOemChar(c);
    }
  }
  // The added blank gives the last token a separator too. The tokenizer relies on it: a token that
  // ends without one can then only come from an unclosed quote or parenthesis.
  out += ' ';
  return out;
}

}  // namespace

// Resets the pointers without freeing anything, so an object that already holds an expression or a
// file name list must go through DoneCommand first. It also clears oemLine, so a caller sets that
// flag afterwards.
void InitCommand(CommandObject &cmd, WorkArea *currentArea) {
  cmd.text.clear();
  for (auto &it : cmd.items) it = CommandItem{};
  cmd.verbNumber = 0;
  cmd.lastItem = 6;
  cmd.forExpr = nullptr;
  cmd.outputMode = 5;
  cmd.scopeRecord = 0;
  cmd.scopeMode = 0;
  cmd.area = currentArea;
  cmd.fileNames = nullptr;
  cmd.oemLine = false;
}

// Keywords and most separators are left out of the text, and items point into what remains. COPY
// A, B TO X FOR N = 1 becomes COPYABXN=1 with the verb at 1 (length 4), arguments at 5 and 6, TO
// at 7 and FOR at 8 (length 3). Only the text and items are reset here; verbNumber and forExpr
// keep their values until CheckCommand or DoneCommand.
int32_t ParseCommandLine(CommandObject &cmd, const std::string &line) {
  const std::string src = Normalise(line);
  const size_t n = src.size();
  std::string &text = cmd.text;
  text.clear();
  for (auto &it : cmd.items) it = CommandItem{};
  cmd.lastItem = 6;

  bool haveVerb = false;
  int openClause = -1;     // item index of the open clause
  int openArg = -1;        // item index of an argument kept open by F0h
  int curItem = -1;        // item the previous token was appended to
  bool endedOnComma = false;
  size_t i = 0;
  auto closeItem = [&](int item) {
    // Text is only ever appended, so an item reaches from its start to the present end. With 10
    // bytes of text and a start of 8 the length is 11 - 8 = 3.
    cmd.items[item].length = static_cast<int32_t>(text.size()) + 1 - cmd.items[item].start;
  };

  // Blanks and commas ahead of a token are skipped as a run, so A,,B gives two arguments and no
  // empty one between them.
  while (i < n) {
    while (i < n && (src[i] == ' ' || src[i] == ',')) ++i;
    if (i >= n) break;
    // One token up to its separator; quotes and parentheses protect separators.
    std::string tok;
    char sep = 0;
    while (i < n) {
      char c = src[i];
      if (c == ' ' || c == ',' || c == kSepF0) {
        sep = c;
        ++i;
        // A blank directly followed by a comma counts as the comma, so that in TO X , A the comma
        // still ends the TO clause.
        if (c == ' ' && i < n && src[i] == ',') {
          sep = ',';
          ++i;
        }
        break;
      }
      if (c == '\'' || c == '"') {
        size_t close = src.find(c, i + 1);
        if (close == std::string::npos) {
          tok.append(src, i, std::string::npos);
          i = n;
          break;
        }
        // The quotes stay in the token, and the token goes on after the closing one, so 'my
        // file'/A is a single token.
        tok.append(src, i, close - i + 1);
        i = close + 1;
      } else if (c == '(') {
        // Nested parentheses are counted, so F(A, (B C)) stays one token with its blanks and comma
        // intact.
        int depth = 0;
        size_t j = i;
        for (; j < n; ++j) {
          if (src[j] == '(') ++depth;
          else if (src[j] == ')' && --depth == 0) break;
        }
        if (j >= n) {
          tok.append(src, i, std::string::npos);
          i = n;
          break;
        }
        tok.append(src, i, j - i + 1);
        i = j + 1;
      } else {
        tok += c;
        ++i;
      }
    }
    if (sep == 0) break;  // an unclosed quote or parenthesis: the token is not recorded

    // The first token is the verb whatever it says, even a clause word.
    if (!haveVerb) {
      haveVerb = true;
      text = tok;
      cmd.items[kCmdItemVerb] = {1, static_cast<int32_t>(tok.size())};
      curItem = kCmdItemVerb;
      endedOnComma = sep == ',';
      continue;
    }

    // Only a whole token can be a clause word. A quoted 'TO' still carries its quotes here and
    // therefore stays a value.
    int clause = ClauseIndex(tok);
    if (clause >= 0) {
      int item = kCmdItemTo + clause;
      // A clause word ends whatever is open, including an argument whose second F0h has not come.
      if (openArg >= 0) {
        closeItem(openArg);
        openArg = -1;
      }
      if (openClause >= 0) {
        closeItem(openClause);
        openClause = -1;
      }
      // Starts are 1-based, so a start other than 0 means the clause was already given on this
      // line.
      if (cmd.items[item].start != 0) return PushErr(23010201, 0, ClauseWords[clause]);
      cmd.items[item].start = static_cast<int32_t>(text.size()) + 1;
      openClause = item;
      curItem = item;
      // A comma before a clause word, as in LIST A, TO X, does not ask for an empty argument.
      endedOnComma = false;
      continue;
    }

    // Whole tokens only: X=1 AND Y=2 becomes X=1&Y=2, while an AND inside quotes or parentheses is
    // left as written.
    if (tok == "AND") tok = "&";
    else if (tok == "OR") tok = "|";
    else if (tok == "QBE") tok = "?";

    // An open clause takes every further token up to a comma or the next clause word, so arguments
    // after a clause need a comma: LIST TO X, A.
    int target = openClause >= 0 ? openClause : openArg;
    if (target < 0) {
      // Tested before the increment, because slot 32 is the last one. It holds argument 26.
      if (cmd.lastItem >= kCmdItemCount - 1) return PushErr(23010401, 0, Shown(cmd, tok.substr(0, 40)));
      target = ++cmd.lastItem;
      cmd.items[target].start = static_cast<int32_t>(text.size()) + 1;
    } else if (target == curItem && static_cast<int32_t>(text.size()) >= cmd.items[target].start &&
               !tok.empty() &&
               IsWordChar(static_cast<unsigned char>(text.back())) &&
               IsWordChar(static_cast<unsigned char>(tok.front()))) {
      // Two words of one value keep a blank between them (X MOD 2, not XMOD2).
      text += ' ';
    }
    text += tok;
    curItem = target;
    endedOnComma = sep == ',';

    if (openClause >= 0) {
      if (sep == ',') {
        closeItem(openClause);
        openClause = -1;
      }
    } else if (openArg >= 0) {
      if (sep == ',' || sep == kSepF0) {
        closeItem(openArg);
        openArg = -1;
      }
    } else if (sep == kSepF0) {
      // The argument stays open, and following tokens are appended to it until a comma, another
      // F0h, a clause word or the end of the line.
      openArg = target;
    } else {
      closeItem(target);
    }
  }

  if (openClause >= 0) closeItem(openClause);
  if (openArg >= 0) closeItem(openArg);
  // A line that ends with a comma has one more, empty, argument.
  if (endedOnComma && haveVerb) {
    if (cmd.lastItem >= kCmdItemCount - 1) return PushErr(23010401, 0, "");
    int item = ++cmd.lastItem;
    // Length 0 reads back as empty text, but lastItem counts the argument, so the rules in
    // CheckCommand see it: QUIT, has one argument and is refused.
    cmd.items[item] = {static_cast<int32_t>(text.size()) + 1, 0};
  }
  // Checked only now because a clause gets its length when it is closed. A clause word with
  // nothing after it ends up with length 0.
  for (int c = 0; c < 6; ++c) {
    const CommandItem &it = cmd.items[kCmdItemTo + c];
    if (it.start != 0 && it.length <= 0) return PushErr(23010301, 0, ClauseWords[c]);
  }
  return 0;
}

// Absent items, empty items and slots out of range all give an empty string; a caller who must
// tell absent from empty looks at the item's start.
std::string CommandItemText(const CommandObject &cmd, int item) {
  if (item < 0 || item >= kCmdItemCount) return {};
  const CommandItem &it = cmd.items[item];
  if (it.start <= 0 || it.length <= 0) return {};
  size_t from = static_cast<size_t>(it.start - 1);
  if (from >= cmd.text.size()) return {};
  return cmd.text.substr(from, static_cast<size_t>(it.length));
}

namespace {
// Cuts to 255 bytes. CommandWithClause and CommandArg do not use it and return the full text.
std::string Short(std::string s) {
  if (s.size() > 255) s.resize(255);
  return s;
}
}  // namespace

std::string CommandFileName(std::string_view lineText) {
  std::string name(lineText);
  UnquoteStr(name);
  TranslateStr(name, kOemToAnsi);
  return name;
}

std::string FileNameFromText(std::string_view text) { return TranslatedCopy(text, kOemToAnsi); }
std::string TextFromFileName(std::string_view name) { return TranslatedCopy(name, kAnsiToOem); }

std::string CommandVerb(const CommandObject &cmd) { return Short(CommandItemText(cmd, kCmdItemVerb)); }
uint16_t CommandNumber(const CommandObject &cmd) { return cmd.verbNumber; }
// An empty result means the screen or no TO clause at all. The names match only without a mode
// suffix, which CheckCommand strips from the item.
std::string CommandOutputTarget(const CommandObject &cmd) {
  std::string v = CommandItemText(cmd, kCmdItemTo);
  if (v == "CON" || v == "SCREEN") return {};
  if (v == "PRIN" || v == "PRINTER") return "PRN";
  return Short(v);
}
std::string CommandFromClause(const CommandObject &cmd) { return Short(CommandItemText(cmd, kCmdItemFrom)); }
std::string CommandWithClause(const CommandObject &cmd) { return CommandItemText(cmd, kCmdItemWith); }
std::string CommandOnClause(const CommandObject &cmd) { return Short(CommandItemText(cmd, kCmdItemOn)); }
std::string CommandForClause(const CommandObject &cmd) { return Short(CommandItemText(cmd, kCmdItemFor)); }
// Slots 0 to 6 are the verb and the clauses, so a lastItem of 6 means no arguments and 8 means
// two.
int32_t CommandArgCount(const CommandObject &cmd) { return std::clamp(cmd.lastItem - 6, 0, kCmdMaxArgs); }
std::string CommandArg(const CommandObject &cmd, int n) {
  if (n < 1 || n > CommandArgCount(cmd)) return {};
  return CommandItemText(cmd, kCmdFirstArgItem + n - 1);
}
std::string CommandArgStr(const CommandObject &cmd, int n) { return Short(CommandArg(cmd, n)); }
uint8_t CommandOutputMode(const CommandObject &cmd) { return cmd.outputMode; }

// Needs a parsed line, and should run once for each: it shortens the TO item in place, so a second
// run would no longer find the mode suffix, and it overwrites forExpr without freeing it. An empty
// line passes with verbNumber unchanged.
int32_t CheckCommand(CommandObject &cmd, void *ownerComponent) {
  if (cmd.text.empty()) return 0;
  const std::string verb = CommandItemText(cmd, kCmdItemVerb);
  int found = 0;
  // A verb matches in full or by exactly its first four letters, and the search does not stop at a
  // hit, so the last match wins: PAGE fits PAGES (75) and PAGELBL (77) and becomes 77. The order
  // of the table therefore matters.
  for (int e = 1; e <= kCommandTableSize; ++e) {
    std::string_view w = CommandTable[e].word;
    if (verb == w || (verb.size() == 4 && w.size() >= 4 && w.substr(0, 4) == verb)) found = e;
  }
  if (found == 0) return PushErr(23030101, 0, Shown(cmd, Short(verb)));
  cmd.verbNumber = static_cast<uint16_t>(found);
  const CommandTableEntry &rule = CommandTable[found];

  const int c = CommandArgCount(cmd);
  const int r = rule.argRule;
  // The special cases come first to give their own error numbers; the last test is then left with
  // verbs that take two or more, such as BEVEL with five arguments instead of six. Rule -3 passes
  // them all.
  if (c == 0 && (r > 0 || r == -2)) return PushErr(23030201, 0, Shown(cmd, Short(verb)));
  if (c > 0 && r == 0) return PushErr(23030301, 0, Shown(cmd, Short(verb)));
  if (c > 1 && (r == 1 || r == -1)) return PushErr(23030401, 0, Shown(cmd, Short(verb)));
  if (r > 0 && c != r) return PushErr(23030501, 0, Shown(cmd, Short(verb)));

  for (int k = 0; k < 6; ++k) {
    bool given = cmd.items[kCmdItemTo + k].start != 0;
    int cr = rule.clauseRule[k];
    if (given && cr == 0) return PushErr(23030601, 0, ClauseWords[k]);
    if (!given && (cr == 1 || cr == 3)) return PushErr(23030701, 0, ClauseWords[k]);
  }

  // Screen output and a missing TO clause skip this block, so outputMode keeps the value it had.
  if (!CommandOutputTarget(cmd).empty()) {
    cmd.outputMode = 5;
    CommandItem &to = cmd.items[kCmdItemTo];
    std::string v = CommandItemText(cmd, kCmdItemTo);
    // A slash and one letter at the end select the output mode: OUT.TXT/A gives mode 0 and cuts
    // the item from 9 bytes to 7. The suffix goes before the quotes because it stands outside
    // them, as in 'my file'/A.
    if (v.size() >= 2 && v[v.size() - 2] == '/') {
      switch (v.back()) {
        case 'A': cmd.outputMode = 0; break;
        case 'O': cmd.outputMode = 1; break;
        case 'B': cmd.outputMode = 2; break;
        case 'L': cmd.outputMode = 3; break;
        case 'Q': cmd.outputMode = 5; break;
        default: return PushErr(23030801, 0, Shown(cmd, std::string(1, v.back())));
      }
      to.length -= 2;
      v.resize(v.size() - 2);
    }
    if (!v.empty() && (v.front() == '\'' || v.front() == '"')) {
      if (v.size() >= 2) {
        // Moving the start by one and shortening by two drops both quotes from the slice; the text
        // itself is not changed, so other items keep their positions.
        to.start += 1;
        to.length -= 2;
        v = v.substr(1, v.size() - 2);
      } else {
        to.length = 0;
        v.clear();
      }
    }
    if (int32_t e = CheckFileName(v, true); e != 0) {
      int32_t res = 0;
      PushError(e, 23030900, res, cmd.oemLine ? CommandFileName(Short(v)) : Short(v));
      return e;
    }
  }

  // Compiled last, so an earlier refusal leaves no new expression behind. The full clause is used,
  // not the 255 bytes of CommandForClause; without a FOR clause forExpr becomes null.
  const std::string forText = CommandItemText(cmd, kCmdItemFor);
  return NewCompiledExpr(forText, cmd.area, ownerComponent, SearchModeSetting(), cmd.forExpr);
}

// Frees the expression and the file name list, which the command owns, but not the work area. Both
// pointers end up null, so calling it again does no harm.
void DoneCommand(CommandObject &cmd) {
  FreeCompiledExpr(cmd.forExpr);
  delete cmd.fileNames;
  cmd.fileNames = nullptr;
  cmd.verbNumber = 0;
  cmd.text.clear();
  for (auto &it : cmd.items) it = CommandItem{};
  cmd.lastItem = 6;
}
