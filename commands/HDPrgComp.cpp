// Program compiler: turns a .PRF file and its includes into the statement and label lists
// of a program window.
#include <algorithm>
#include <cstring>

#include "commands/HDPrg.h"
#include "commands/HDSettings.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

// Reads a program file line by line, pulls in include files where they stand, and fills the
// statement and label lists of an HProgram. CompileProgram clears the earlier result, SourceFile
// sorts the lines into includes, labels, comments and statements, and ResolveJumps then links
// jumps to labels. Errors go through Report, which clears prog.compiled and either adds a line to
// the memo or keeps the first text. A word's position in the table below is its opcode, so VECDRAW
// at 61 meets row 61 of the chart statements, and a word inserted in the middle would shift all
// later ones.
const char *const StatementKeywords[kOpcodeCount] = {
    "[comment]", "#DEBUG", "#ECHO", "#COMMENT", "#ERROR", "#FORMAT", "#PROGRAM", "#REFR", "#STATUS",
    "DEFINE", "MOV", "FIND", "JNF", "JNEOF", "OUT", "JA", "JB", "EXIT", "OUTTEXT", "STRM", "CND",
    "RESET", "CD", "JMP", "CALL", "RET", "GO", "CVT", "USEIND", "PUT", "STOR", "CON", "KBD", "OPEN",
    "SETD", "CLRD", "QDEL", "OUTL", "ADDFLD", "FLDEXS", "CLB", "INDEX", "FILE", "SKIP", "CONX", "OUTP",
    "OUTPL", "CPS", "APB", "FLSH", "RLD", "CFL", "FFL", "AFL", "CPY", "PCK", "SFLT", "CFLT", "ADDF",
    "ADDR", "CMPR", "VECDRAW", "DFL", "FILEX", "CPF", "FFND", "NFND", "FDEL", "CMP", "SLF", "JE",
    "RELE", "JAE", "JBE", "FLDD", "TSK", "MMOV", "MPUT", "REQ", "RSUB", "BRW", "LB.TOC", "LB.CLR",
    "LB.ADD", "LB.SEL", "LB.IDX", "LB.CAP", "SX", "EDT", "CLR", "APR", "EDTM", "LS.FREE", "REIDX",
    "LAB.TOC", "LAB.CAP", "FNC", "MD", "OPT.INI", "OPT.LBL", "OPT.SET", "OPT.EXE", "OPT.RES", "POB",
    "JNE", "CHBI", "CHB", "SLN", "OPT.ENB", "GSYS", "SSYS", "TXT.AP", "TXT.CR", "TXT.OP", "TXT.RD",
    "TXT.RS", "TXT.WR", "TXT.GO", "TXT.CL", "TXT.WL", "OPT.ONE", "EDM", "RSEL", "GRAPH", "#PROGRESS",
    "OL.INI", "OL.LBL", "OL.ENB", "OL.SET", "OL.EXE", "OL.RES", "MFN", "SELDATE", "RL.INI", "RL.ADD",
    "RL.EXE", "RL.RES", "WAIT", "FSEL", "CAO", "CDA", "TERM", "DSEL", "WRMEMO", "RDMEMO", "EXEC",
    "POPL", "CLA", "SELCOL", "XCHI", "WORK", "INARRAY", "CRDB", "DLDB", "GFN", "TXT.RDL", "LS.INI",
    "LS.ADD", "LS.EXE", "OPT.RD", "OPT.WR", "NSYS", "DSP", "FREE", "#VAR", "LS.SIZE", "#VERSION",
    "FSIZE", "XREQ", "INDANC", "INDANCGO", "IMG.SHOW", "IMG.TOC", "ALB.CR", "ALB.ADD", "ALB.SHOW",
    "VECCHRT", "REG.RINT", "REG.RREAL", "REG.RSTR", "REG.WRITE", "FCREA", "RNF", "SAVEREC", "RESTREC",
    "FDATE", "INC", "DEC", "MFSEL", "MSELECT", "IMG.RESIZE", "IMG.INFO",
};

// These opcodes carry a label name as their whole operand text. A new jump statement must be
// listed here, or ResolveJumps passes over it and its target is not set.
bool IsLabelOpcode(uint8_t op) {
  switch (op) {
    case kOpJnf: case kOpJneof: case kOpJa: case kOpJb: case kOpJmp: case kOpCall: case kOpJe:
    case kOpJae: case kOpJbe: case kOpJne:
      return true;
    default:
      return false;
  }
}

void ProgramStatement::SetOperandText(std::string_view s) {
  // The length is stored in one byte, so kOperandTextMax must not exceed 255. No terminator is
  // written; textLength marks the end.
  if (s.size() > kOperandTextMax) s = s.substr(0, kOperandTextMax);
  std::memcpy(text, s.data(), s.size());
  textLength = static_cast<uint8_t>(s.size());
}

std::string OperandAt(const ProgramStatement &st, int i) {
  // Operand numbers and start positions both count from 1. For the text "A,BC" operand 2 has start
  // 3 and length 2, which gives "BC". An absent or empty operand gives an empty string, and blanks
  // around an operand are kept.
  if (i < 1 || i > kMaxOperands) return {};
  const int start = st.operandStart[i - 1], length = st.operandLength[i - 1];
  if (start < 1 || length <= 0 || start > st.textLength) return {};
  return std::string(st.OperandText().substr(static_cast<size_t>(start - 1), static_cast<size_t>(length)));
}

namespace {

// messages: 1631-1638, 1640, 1001, 1002, 1003, 1004
int32_t HeadingMessage(int32_t kind) {
  if (kind == kCeLineTooLong) return 1001;
  if (kind == kCeTooManyIncludes) return 1003;
  if (kind == kCeTooManyLabels) return 1881;
  // The remaining kinds follow the message numbers in order, so kind 1 gives 1631. A new kind
  // needs a message at that place or a line of its own above.
  return 1630 + kind;
}

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

struct Compile {
  HProgram &prog;
  CompileResult &result;
  TextMemoLink *memo;
  bool commentMode = false;
  int32_t count = 0;  // statements so far, over all files
  bool recorded = false;

  // Without a memo the first error ends the compile; with one, work goes on so that further errors
  // can be listed.
  bool Stops() const { return recorded && !memo; }

  void Report(int32_t kind, const std::string &textIn, int32_t fileIndex, int32_t line) {
    if (Stops()) return;
    recorded = true;
    result.fileIndex = fileIndex;
    result.line = line;
    prog.compiled = false;
    // The clamp keeps the lookup inside the name table whatever index is passed.
    const std::string location =
        prog.sourceFiles[static_cast<size_t>(std::clamp(fileIndex, 0, kMaxIncludes))] + " @ " + IntStr(line);
    // Messages and file names are screen text already; only the program's own text is in code
    // page 437.
    const bool named = kind == kCeOpen || kind == kCeIncludeMissing || kind == kCeTooManyIncludes;
    const std::string text = named ? textIn : TranslatedCopy(textIn, kOemToAnsi);
    std::string msg;
    switch (kind) {
      case kCeOpen: msg = MsgText(153) + " : " + text; break;
      case kCeIncludeMissing: msg = location + MsgText(153) + " : " + text; break;
      // The text still begins with the label's colon, which position 1 skips.
      case kCeLabelTwice: msg = location + " : " + MsgText(412) + " : " + text.substr(1, 80); break;
      case kCeUnknownKeyword: msg = location + " : " + MsgText(413) + " : " + text; break;
      case kCeParentheses: msg = location + " : " + MsgText(1007) + " : " + text; break;
      case kCeQuote: msg = location + " : " + MsgText(1006) + " : " + text; break;
      case kCeTooManyLines: msg = MsgText(414); break;
      case kCeUnknownLabel: msg = MsgText(415) + " : " + text + " (" + location + ")"; break;
      case kCeTooManyOperands: msg = location + " : Parameter overflow."; break;
      case kCeLineTooLong: msg = location + " : " + MsgText(1002) + " : " + text; break;
      case kCeTooManyIncludes: msg = location + " : " + MsgText(1004) + " : " + text; break;
      case kCeTooManyLabels: msg = location + " : " + MsgText(1882) + " : " + text; break;
      default: break;
    }
    result.heading = MsgText(HeadingMessage(kind));
    result.kind = kind;
    // With a memo each message becomes a line and errorText stays empty, while kind, heading and
    // line describe the latest error.
    if (memo) {
      memo->AddLine(msg);
    } else if (result.errorText.empty()) {
      result.errorText = msg.substr(0, 255);
    }
  }

  bool SourceFile(std::string name, int32_t fileIndex);
  bool Include(const std::string &line, int32_t fileIndex, int32_t lineNo);
  void StatementLine(ProgramStatement &st, std::string part, int32_t fileIndex, int32_t lineNo);
  void LabelLine(std::string part, int32_t fileIndex, int32_t lineNo);
  void ResolveJumps();
};

// Cuts the end-of-line comment: the first ';' after the first character that lies outside
// single quotes. TABs outside single quotes become blanks.
std::string StatementPart(const std::string &line) {
  std::string part = line;
  // A line that starts with ';' is a comment and stays whole. Elsewhere a quoted ';' is text: OUT
  // 'a;b' ;note is cut only before the second one.
  if (line.size() > 1 && line[0] != ';') {
    bool quoted = false;
    for (size_t p = 0; p < line.size(); ++p) {
      if (line[p] == '\'') quoted = !quoted;
      else if (line[p] == ';' && p >= 1 && !quoted) {
        part = line.substr(0, p);
        break;
      }
    }
  }
  bool quoted = false;
  for (char &c : part) {
    if (c == '\'') quoted = !quoted;
    else if (c == '\t' && !quoted) c = ' ';
  }
  return part;
}

void Compile::StatementLine(ProgramStatement &st, std::string part, int32_t fileIndex, int32_t lineNo) {
  // The added blank gives a keyword without operands, such as RET, an end for the search to find.
  part += ' ';
  const size_t blank = part.find(' ');
  std::string keyword = UpperCopy(part.substr(0, blank));
  std::string rest = part.substr(blank + 1);
  TrimStr(rest);
  uint8_t opcode = 0;
  // Starts at 1 because 0 is the comment entry and also means that no keyword matched.
  for (int i = 1; i < kOpcodeCount; ++i) {
    if (keyword == StatementKeywords[i]) {
      opcode = static_cast<uint8_t>(i);
      break;
    }
  }
  if (opcode == 0) Report(kCeUnknownKeyword, keyword, fileIndex, lineNo);
  TrimStr(rest);
  // Operand positions must point inside the stored text, so a longer rest is refused
  // (as typed command lines are) instead of being cut.
  if (rest.size() > kOperandTextMax) {
    Report(kCeLineTooLong, keyword, fileIndex, lineNo);
    st.opcode = 0;
    st.SetOperandText(rest);
    return;
  }
  st.opcode = opcode;
  int n = 1;
  st.operandStart[0] = 1;
  char quote = 0;
  int depth = 0;
  const int length = static_cast<int>(rest.size());
  // Splits the operands by position instead of copying them. A comma or TAB separates only outside
  // quotes and parentheses: "F(A,B),C" gives operand 1 at 1 with length 6 and operand 2 at 8 with
  // length 1.
  for (int p = 1; p <= length; ++p) {
    char &c = rest[static_cast<size_t>(p - 1)];
    if (c == '"' || c == '\'') {
      // Only the same kind of quote closes the text, so an apostrophe inside double quotes is
      // ordinary text.
      if (!quote) quote = c;
      else if (c == quote) quote = 0;
    } else if (quote) {
      continue;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if ((c == ',' || c == '\t') && depth == 0) {
      if (n <= kMaxOperands) st.operandLength[n - 1] = static_cast<uint16_t>(p - st.operandStart[n - 1]);
      else Report(kCeTooManyOperands, keyword, fileIndex, lineNo);
      // Goes on counting past the limit; the checks on n keep the extra operands out of the
      // position arrays.
      ++n;
      if (n <= kMaxOperands) st.operandStart[n - 1] = static_cast<uint16_t>(p + 1);
      else Report(kCeTooManyOperands, keyword, fileIndex, lineNo);
    } else {
      // Only unquoted text is raised to upper case, in place, so the positions stay valid. Jump
      // operands need this to match label names, which are stored in upper case.
      c = UpperOemChar(c);
    }
  }
  // The last operand has no separator after it, so its length runs to the end of the text. An
  // empty rest gives length 0.
  if (n <= kMaxOperands) st.operandLength[n - 1] = static_cast<uint16_t>(length + 1 - st.operandStart[n - 1]);
  else Report(kCeTooManyOperands, keyword, fileIndex, lineNo);
  // One error is enough here, since an unclosed quote can also hide the closing parenthesis.
  if (depth != 0) Report(kCeParentheses, keyword, fileIndex, lineNo);
  else if (quote) Report(kCeQuote, keyword, fileIndex, lineNo);
  st.SetOperandText(rest);
  // Any operand but OFF, even none, turns comment mode on. It takes effect from the next line and
  // carries over into other files.
  if (opcode == kOpCommentMode) commentMode = st.OperandText() != "OFF";
}

void Compile::LabelLine(std::string part, int32_t fileIndex, int32_t lineNo) {
  part = UpperCopy(part);
  TrimStr(part);
  const std::string text = part.substr(1, 80);
  // With a memo a repeated label is still added after the report; ResolveJumps uses the first
  // match.
  for (int32_t i = 1; i <= prog.labels.Count; ++i)
    if (prog.Label(i)->Name() == text) Report(kCeLabelTwice, part, fileIndex, lineNo);
  ProgramLabel label;
  const std::string name = text.substr(0, kLabelNameMax);
  std::memcpy(label.name, name.data(), name.size());
  label.nameLength = static_cast<uint8_t>(name.size());
  // SourceFile has already counted the label's own line, so this is the statement after it: a
  // label on statement 5 stores 6.
  label.statementIndex = count + 1;
  if (name == "ONERROR") prog.errorHandlerIndex = label.statementIndex;
  // A label the full list cannot take is named here, with its line: jumps to it would
  // otherwise fail far from the cause.
  if (prog.labels.Count >= prog.labels.Capacity) {
    Report(kCeTooManyLabels, part, fileIndex, lineNo);
    return;
  }
  ListPut(prog.labels, prog.labels.Count + 1, &label);
}

bool Compile::Include(const std::string &line, int32_t fileIndex, int32_t lineNo) {
  // The name is written in the program's code page; files are named in that of names.
  std::string name = line.size() > 3 ? TranslatedCopy(line.substr(3), kOemToAnsi) : std::string();
  // The name is tried as written first, then in the folder of the program file.
  if (!FileFound(name, AllowPool, true)) {
    name = DirPart(prog.programFile) + name;
    if (!FileFound(name, AllowPool, true)) {
      Report(kCeIncludeMissing, name, fileIndex, lineNo);
      return false;
    }
  }
  const std::string bare = UpperCopy(FileNamePart(name));
  // Only bare names are compared, so files of the same name in different folders count as one. A
  // repeated include is skipped without error.
  for (int i = 1; i <= prog.includeCount; ++i)
    if (UpperCopy(prog.sourceFiles[static_cast<size_t>(i)]) == bare) return true;
  // The name table holds the program file and 16 includes; a 17th is an error, not a
  // write past its end.
  if (prog.includeCount >= kMaxIncludes) {
    Report(kCeTooManyIncludes, FileNamePart(name), fileIndex, lineNo);
    return false;
  }
  // The name is entered before the file is read: errors inside it need the name, and an include
  // that names itself again is then skipped.
  ++prog.includeCount;
  prog.sourceFiles[static_cast<size_t>(prog.includeCount)] = FileNamePart(name);
  return SourceFile(name, prog.includeCount);
}

bool Compile::SourceFile(std::string name, int32_t fileIndex) {
  TextFile file;
  if (OpenTextFile(name, file, AllowPool, true, 0) != 0) {
    Report(kCeOpen, name, fileIndex, 0);
    return false;
  }
  const int32_t maxLine = prog.statements.Capacity;
  int32_t lineNo = 0;
  std::string line;
  bool more = true;
  while (count < maxLine && !Stops()) {
    if (!ReadTextLine(file, line, 1 << 20)) {
      more = false;
      break;
    }
    ++lineNo;
    // Include lines take no statement of their own, but they do count in lineNo, so reported lines
    // match the file.
    if (line.size() >= 2 && line[0] == '#' && (line[1] == 'i' || line[1] == 'I')) {
      if (!Include(line, fileIndex, lineNo)) {
        CloseFileQuiet(file);
        return false;
      }
      continue;
    }
    ++count;
    size_t b = 0;
    while (b < line.size() && IsBlankOrTab(line[b])) ++b;
    line.erase(0, b);
    // An empty line becomes a comment and keeps its place in the list. It also ensures that
    // line[0] and part[0] exist below.
    if (line.empty()) line = ";";
    // Lines with '#' pass through, or #COMMENT OFF could never end comment mode.
    if (commentMode && line[0] != '#') line.insert(line.begin(), ';');
    const std::string part = StatementPart(line);
    ProgramStatement st;
    // Comments and labels keep this raw line as their text; StatementLine replaces it with the
    // operands alone.
    st.SetOperandText(line);
    if (part[0] == ':') LabelLine(part, fileIndex, lineNo);
    else if (part[0] != ';') StatementLine(st, part, fileIndex, lineNo);
    st.sourceLine = lineNo;
    st.fileIndex = fileIndex;
    ListPut(prog.statements, count, &st);
  }
  // A program that fills the list exactly is accepted; only one more line in the file makes it too
  // long.
  if (more && count >= maxLine) {
    std::string probe;
    if (ReadTextLine(file, probe, 1 << 20)) Report(kCeTooManyLines, "", fileIndex, lineNo);
  }
  // A read that failed is no end of the program: the statements before it would run alone.
  const int32_t readError = file.readError;
  CloseFileQuiet(file);
  if (readError != 0) {
    LastIOResult = readError;
    Report(kCeOpen, name, fileIndex, lineNo);
    return false;
  }
  // The flag is shared by all files, so one error in an include also ends the file that named it,
  // and jumps are not resolved against incomplete lists.
  return !recorded;
}

// Runs after all files are read, so a jump may name a label further down or in an include.
void Compile::ResolveJumps() {
  for (int32_t i = 1; i <= prog.statements.Count && !Stops(); ++i) {
    ProgramStatement *st = prog.Statement(i);
    if (!IsLabelOpcode(st->opcode)) continue;
    bool found = false;
    for (int32_t k = 1; k <= prog.labels.Count; ++k) {
      if (prog.Label(k)->Name() == st->OperandText()) {
        // Takes back the one added in LabelLine, so the target is the label's own statement:
        // stored 6 becomes 5. errorHandlerIndex is not reduced this way.
        st->jumpTarget = prog.Label(k)->statementIndex - 1;
        found = true;
        break;
      }
    }
    if (!found) Report(kCeUnknownLabel, std::string(st->OperandText()), st->fileIndex, st->sourceLine);
  }
}

}  // namespace

bool CompileProgram(HProgram &prog, CompileResult &result, TextMemoLink *memo) {
  result = CompileResult{};
  // Starts as true and is cleared by Report alone, so the value returned tells whether any error
  // was reported.
  prog.compiled = true;
  ListTruncate(prog.statements, 1);
  ListTruncate(prog.labels, 1);
  prog.errorHandlerIndex = 0;
  prog.includeCount = 0;
  for (std::string &s : prog.sourceFiles) s.clear();
  prog.sourceFiles[0] = FileNamePart(prog.programFile);
  Compile c{prog, result, memo};
  if (!IsListValid(prog.statements) || !IsListValid(prog.labels)) {
    c.Report(kCeOpen, prog.programFile, 0, 0);
    return prog.compiled;
  }
  if (c.SourceFile(prog.programFile, 0)) c.ResolveJumps();
  return prog.compiled;
}

bool CompileFile(HProgram &prog, const std::string &fileName, CompileResult &result, TextMemoLink *memo) {
  prog.programFile = fileName;
  // The result is turned round against CompileProgram: true here means that the compile failed.
  return !CompileProgram(prog, result, memo);
}
