// Program output: the output writer and its formats, memo output, the output file, the
// output memo and the text converter.
#include "commands/HDPrgOut.h"

#include <algorithm>
#include <new>
#include <vector>

#include "commands/HDSettings.h"
#include "engine/HDCmd.h"
#include "engine/HDIO.h"
#include "engine/HDMemo.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/HWTEdit2.h"
#include "support/hserr2.h"

namespace {
// error ids: 33300201
// messages: 1620
int32_t NoConverter(std::string source, std::string, std::string, int32_t, uint8_t, WindowHandle, bool, bool) {
  return PushErr(33300201, 0, source);
}
}  // namespace

ConvertTextFileFn ConvertTextFileHook = NoConverter;

// Formats without a case here, 0 and 1 among them, pass the text through unchanged. The text may
// grow: in formats 2, 3, 4 and 7 one character can become several, so a length measured before
// this call does not hold after it.
std::string ConvertOutputText(const std::string &text, uint8_t format) {
  std::string out;
  switch (format) {
    case 2:
      for (unsigned char c : text) out += RtfOemCharText(c);
      return out;
    case 3:
      for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '|') {
          // Together with the loop's own step this drops the bar and the two characters after it:
          // "a|12b" comes out as "ab". A bar near the end of the text simply ends the loop.
          i += 2;
          continue;
        }
        out += HtmlCharText(static_cast<uint8_t>(text[i]), true, false);
      }
      return out;
    case 4:
      for (unsigned char c : text) out += RtfCharText(c);
      return out;
    case 5:
      out = text;
      TranslateLongStr(out, kOemToAnsi);
      return out;
    case 6:
      out = text;
      std::replace(out.begin(), out.end(), static_cast<char>(180), '\'');
      return out;
    case 7:
      for (unsigned char c : text) out += HtmlCharText(c, false, false);
      return out;
    case 8:
      out = text;
      TranslateLongStr(out, kAnsiToOem);
      return out;
    default:
      return text;
  }
}

void WriteOutput(ProgramRun &run, const std::string &text, bool newLine, int32_t &error) {
  std::string s = ConvertOutputText(text, OutputFormat);
  // A line end inside the text is turned into the newLine flag, so the file and the memo both end
  // the line their own way. Only one pair is taken: "abc\r\n\r\n" goes on as "abc\r\n" plus
  // newLine.
  if (!newLine && s.size() > 1 && s.compare(s.size() - 2, 2, "\r\n") == 0) {
    s.resize(s.size() - 2);
    newLine = true;
  }
  const bool fileOpen = run.outputChannel.file.os.IsOpen();
  int32_t r = 0;
  if (fileOpen) r = WriteTextChannel(run.outputChannel, s, 0, 0, newLine);
  if (r == 0) {
    // The memo gets the text only after the file took it, or when no file is open. With neither
    // file nor memo the text is dropped and still counts as written.
    if ((EchoFlag || !fileOpen) && run.outputMemo) {
      // The cut to 255 characters affects the memo only; the file has already received the full
      // text.
      std::string m = s.substr(0, 255);
      // Format N text is in the Windows code page already; a second conversion would garble it.
      if (OutputFormat != 5) TranslateLongStr(m, kOemToAnsi);
      if (newLine) run.outputMemo->AddLine(m);
      else run.outputMemo->AppendToLastLine(m);
    }
    error = 0;
    return;
  }
  // Any other failure leaves error at the caller's preset, which is how each statement reports its
  // own id. A result ending in 04 becomes 99, one ending in 02 does not.
  if ((r % 100) & 4) error = 99;
}

namespace {
// The memo routine's code: 0, 10..24, or 99 when the user stopped the output.
int32_t MemoTextCode(ProgramRun &run, WorkArea *area, uint8_t *buffer, const std::string &fieldSpec,
                     const std::string &memoPath, uint8_t mode, int kind, const std::string &fileName) {
  auto fail = [](int32_t c) { return c; };
  if (!area || !buffer) return fail(10);
  // A dotted spec is followed one link at a time: the field before the first dot gives a record
  // number in the linked table, and the rest is resolved there by calling this function again. So
  // "a.b.c" crosses two links before it reaches the memo field c.
  if (const size_t dot = fieldSpec.find('.'); dot != std::string::npos) {
    const int link = FieldNumber(area, fieldSpec.substr(0, dot));
    if (link <= 0) return fail(11);
    if (area->Field(link).type != ftRelate) return fail(12);
    const uint8_t linked = area->Field(link).linkedArea;
    WorkArea *target = linked ? WorkAreaTable[linked] : nullptr;
    if (!target || !target->HasTableFile()) return fail(13);
    std::string value;
    if (GetFieldText(area, buffer, link, value, 11) != 0) return fail(14);
    int32_t recNo = 0;
    TrimStr(value);
    if (ParseInt(value, recNo) != 0) return fail(15);
    // The linked record is read into a buffer of its own, so the caller's record buffer stays as
    // it is. It lives until the recursive call below has returned, which is as long as that call
    // needs it.
    std::vector<uint8_t> rec;
    try {
      rec.assign(static_cast<size_t>(target->recordLength) + 1, 0);
    } catch (const std::bad_alloc &) {
      return fail(24);
    }
    if (ReadRecord(target, recNo, rec.data()) != 0) return fail(16);
    return MemoTextCode(run, target, rec.data(), fieldSpec.substr(dot + 1, 80), memoPath, mode, kind, fileName);
  }
  const int field = FieldNumber(area, fieldSpec);
  if (field <= 0) return fail(18);
  if (area->Field(field).type != ftMemo) return fail(19);
  // This changes the field of the open work area itself and is not put back afterwards; an empty
  // memoPath leaves the field's own file in place.
  if (!memoPath.empty()) area->Field(field).memoFile = memoPath.substr(0, 80);
  // Kinds 1 and 2 end here and never reach WriteOutput, so OutputFormat has no effect on them.
  // Whatever the memo routine reports, the caller sees code 22.
  if (kind == 1) return MemoToFile(area, buffer, field, fileName, mode) == 0 ? 0 : fail(22);
  if (kind == 2) return FileToMemo(area, buffer, field, fileName, mode) == 0 ? 0 : fail(22);
  // The whole memo, however long: the memo file's size bounds it.
  int64_t capacity = 0;
  if (WholeMemoCapacity(area, field, capacity) != 0) return fail(20);
  // The limit lets capacity fit the 32-bit length used below. It also keeps the doubled text
  // buffer in range: 2 * 0x7fff0000 + 1024 is 0xfffe0400, still below 2^32.
  if (capacity > 0x7fff0000) return fail(17);
  std::vector<uint8_t> raw, text;
  try {
    raw.resize(static_cast<size_t>(capacity));
  } catch (const std::bad_alloc &) {
    return fail(17);
  }
  int32_t length = static_cast<int32_t>(capacity);
  if (ReadMemo(area, buffer, field, raw.data(), length) != 0) return fail(20);
  // The conversion gets room to lengthen the text: a length of 3000 gives 7024 bytes, and an empty
  // memo still gets 1024.
  const size_t textCapacity = static_cast<size_t>(length) * 2 + 1024;
  try {
    text.resize(textCapacity);
  } catch (const std::bad_alloc &) {
    return fail(17);
  }
  ConvertWsText(length, raw.data(), text.data(), true, textCapacity);
  std::string s(reinterpret_cast<const char *>(text.data()), static_cast<size_t>(length));
  // Ctrl+Z is the DOS end-of-text mark, so it and what follows are not printed. The loop after it
  // then takes off all closing line ends, which leaves the last line open for text that follows.
  if (const size_t z = s.find('\x1a'); z != std::string::npos) s.resize(z);
  while (s.size() >= 2 && s.compare(s.size() - 2, 2, "\r\n") == 0) s.resize(s.size() - 2);
  // A text of 450 characters goes out as 200, 200 and 50. Pieces of 200 stay under the 255
  // characters WriteOutput passes to the memo, unless the conversion lengthens them. An empty text
  // writes nothing and succeeds.
  for (size_t at = 0; at < s.size(); at += 200) {
    int32_t err = 21;
    WriteOutput(run, s.substr(at, 200), false, err);
    if (err != 0) return err == 99 ? 99 : fail(21);
  }
  return 0;
}
}  // namespace

// Adds the statement's base to the code, so an unknown field (18) under base 1800 is reported as
// 1818. 0 and 99 go through as they are, because 99 means a user's stop whatever the statement.
int32_t WriteMemoText(ProgramRun &run, WorkArea *area, uint8_t *buffer, const std::string &fieldSpec,
                      const std::string &memoPath, uint8_t mode, int kind, int32_t base,
                      const std::string &fileName) {
  const int32_t c = MemoTextCode(run, area, buffer, fieldSpec, memoPath, mode, kind, fileName);
  return c == 0 || c == 99 ? c : base + c;
}

namespace {

bool IsWordFormat(uint8_t f) { return f == 1 || f == 2 || f == 4; }

// The second operand of the output statements: markup for the word formats.
std::string MarkupOperand(const ProgramStatement &st) { return OperandAt(st, 2); }

// OUT, OUTL, OUTP and OUTPL once their first operand is known.
void WriteOutPair(ProgramRun &run, const ProgramStatement &st, const std::string &value, bool line,
                  int32_t firstErr, int32_t secondErr) {
  const std::string second = MarkupOperand(st);
  const uint8_t f = OutputFormat;
  // When markup follows, the line end is held back for the second write, so that value and markup
  // share one line.
  const bool lineFirst = line && (second.empty() || !IsWordFormat(f));
  int32_t err = firstErr;
  WriteOutput(run, value, lineFirst, err);
  if (err != 0) {
    run.errorCode = err;
    return;
  }
  if (IsWordFormat(f) && !second.empty() && !value.empty()) {
    err = secondErr;
    WriteOutput(run, second, line, err);
    if (err != 0) run.errorCode = err;
  }
}

// The expression is built on the statement's first run and kept in it, so a statement in a loop is
// not parsed again; text matters only on that first run. On failure errorCode is already set and
// the caller just returns.
bool CachedValue(ProgramRun &run, ProgramStatement &st, int32_t base, std::string_view text, std::string &value) {
  if (!st.cachedExprB) {
    if (int32_t r = run.CacheOperandExpr(st, base, text); r != 0) {
      run.errorCode = r;
      return false;
    }
  }
  // The kept expression must be pointed at the current area and buffer on each run, since either
  // may have changed since the last one.
  SetExprRecord(*st.cachedExprB, run.currentArea, run.recordBuffer);
  if (EvaluateExprText(*st.cachedExprB, value, 255) != 0) {
    run.errorCode = base + 3;
    return false;
  }
  return true;
}

void DoOut(ProgramRun &run, ProgramStatement &st, bool line) {
  std::string value;
  if (!CachedValue(run, st, 1400, OperandAt(st, 1), value)) return;
  WriteOutPair(run, st, value, line, 1404, 1405);
}
void DoOut(ProgramRun &run, ProgramStatement &st) { DoOut(run, st, false); }
void DoOutL(ProgramRun &run, ProgramStatement &st) { DoOut(run, st, true); }

// Unlike DoOut, the operand is printed literally: it loses its quotes and is never evaluated.
void DoOutP(ProgramRun &run, ProgramStatement &st, bool line) {
  std::string text = OperandAt(st, 1);
  UnquoteStr(text);
  WriteOutPair(run, st, text, line, 4501, 4502);
}
void DoOutP(ProgramRun &run, ProgramStatement &st) { DoOutP(run, st, false); }
void DoOutPL(ProgramRun &run, ProgramStatement &st) { DoOutP(run, st, true); }

void DoOutText(ProgramRun &run, ProgramStatement &st) {
  std::string spec;
  if (!run.OperandValue(OperandAt(st, 1), spec)) {
    run.errorCode = 1801;
    return;
  }
  if (int32_t r = WriteMemoText(run, run.currentArea, run.recordBuffer, spec, {}, 0, 0, 1800, {}); r != 0) {
    run.errorCode = r;
    return;
  }
  const std::string second = MarkupOperand(st);
  // The markup goes straight to the channel, so it is neither converted by OutputFormat nor echoed
  // to the memo, and without an open file it is skipped.
  if ((OutputFormat == 1 || OutputFormat == 2) && !second.empty() && run.outputChannel.file.os.IsOpen()) {
    const int32_t r = WriteTextChannel(run.outputChannel, second, 0, 0, false);
    if (r != 0) run.errorCode = ((r % 100) & 4) ? 99 : 1802;
  }
}

// messages: 419
void DoStrm(ProgramRun &run, ProgramStatement &st) {
  std::string name;
  if (!run.FileOperandValue(OperandAt(st, 1), name)) {
    run.errorCode = 1901;
    // This return comes before the earlier file is closed, and it is the one failure here that
    // also sets endNow.
    run.endNow = true;
    return;
  }
  // The earlier file's last lines are written by its close: lines that cannot be written
  // (taken back by the close) fail the statement, as they fail the run at its end.
  const bool hadFile = run.outputChannel.file.os.IsOpen();
  if (CloseTextChannel(run.outputChannel, false, false) != 0 && hadFile) {
    InitTextChannel(run.outputChannel, 0);
    run.errorCode = 1903;
    return;
  }
  InitTextChannel(run.outputChannel, 0);
  if (name.empty()) return;
  // DEFAULT is replaced before the test for CON, so a default target of CON also sends the output
  // to the memo.
  if (UpperCopy(name) == "DEFAULT") name = run.defaultTarget;
  run.prog.outputTarget = name;
  if (UpperCopy(name) == "CON") {
    run.prog.outputTarget.clear();
    return;
  }
  // Only the first letter counts, in either case; a missing or other letter keeps the mode that
  // asks.
  const std::string letter = UpperCopy(OperandAt(st, 2).substr(0, 1));
  uint8_t mode = kTxtAsk;
  if (letter == "A") mode = kTxtAppend;
  else if (letter == "B") mode = kTxtBackup;
  else if (letter == "O") mode = kTxtCreate;
  const int32_t r = OpenTextChannel(run.outputChannel, name, 419, 0, 0, 1, 0, mode, false, kTxtNoDisplay,
                                    run.prog.ownerComponent, nullptr, run.skipNameCheck, run.searchFolders);
  // The channel is reset after a failed open, so that WriteOutput finds no open file and a later
  // statement can open one.
  if (r != 0) {
    CloseTextChannel(run.outputChannel, false, false);
    InitTextChannel(run.outputChannel, 0);
    run.errorCode = ((r % 100) & 4) ? 99 : 1902;
  }
}

// keepLine is stored for the next statement: it says whether that one adds a line or replaces this
// one. Two DoConX statements showing "10%" and then "20%" leave just "20%", while after DoCon a
// new line is added. An empty value clears the memo.
void DoCon(ProgramRun &run, ProgramStatement &st, bool keepLine) {
  std::string value;
  if (EvaluateTextOnce(run.currentArea, run.recordBuffer, std::string(st.OperandText()), value, 255) != 0) {
    run.errorCode = 4401;
    return;
  }
  if (!run.outputMemo) return;
  if (value.empty()) {
    run.outputMemo->Clear();
  } else {
    TranslateLongStr(value, kOemToAnsi);
    if (run.conNewLine) run.outputMemo->AddLine(value);
    else run.outputMemo->ReplaceLastLine(value);
  }
  run.conNewLine = keepLine;
  if (run.interactive) ProgramMessagesHook(run.prog);
}
void DoCon(ProgramRun &run, ProgramStatement &st) { DoCon(run, st, true); }
void DoConX(ProgramRun &run, ProgramStatement &st) { DoCon(run, st, false); }

// A dot counts as the start of an extension only after the last path separator: "a.b\x" with DFV
// gives "a.b\x.DFV", not "a.DFV".
std::string WithExtension(const std::string &name, const char *ext) {
  const size_t sep = name.find_last_of("\\/");
  const size_t dot = name.rfind('.');
  const std::string stem = dot != std::string::npos && (sep == std::string::npos || dot > sep) ? name.substr(0, dot) : name;
  return stem + "." + ext;
}

// In the other formats the statement does nothing and reports no error, even for bad operands, so
// one program can run under each format.
void DoCvt(ProgramRun &run, ProgramStatement &st) {
  const uint8_t f = OutputFormat;
  if (!IsWordFormat(f)) return;
  std::string source, target;
  if (!run.FileOperandValue(OperandAt(st, 1), source)) {
    run.errorCode = 2701;
    return;
  }
  if (!run.FileOperandValue(OperandAt(st, 3), target)) {
    run.errorCode = 2702;
    return;
  }
  if (UpperCopy(source) == "DEFAULT") source = run.defaultTarget;
  if (UpperCopy(source) == "CON") {
    run.errorCode = 2703;
    return;
  }
  std::string table = FileNameFromText(OperandAt(st, 2));
  UnquoteStr(table);
  if (table.empty()) {
    run.errorCode = 2704;
    return;
  }
  if (UpperCopy(table) == "DEFAULT") table = run.defaultTarget;
  if (UpperCopy(target) == "DEFAULT") target = run.defaultTarget;
  // The source name serves as the target too, with its extension replaced further down: report.txt
  // becomes report.DOC in format 1 and report.RTF in formats 2 and 4.
  if (target.empty()) target = source;
  // The whole operand is compared here, not just its first letter as in DoStrm, so "BACKUP" fails
  // with 2705.
  const std::string letter = UpperCopy(OperandAt(st, 4));
  uint8_t mode = 5;
  if (letter == "B") mode = 2;
  else if (letter == "O") mode = 1;
  else if (!letter.empty() && letter != "Q") {
    run.errorCode = 2705;
    return;
  }
  const bool word = f == 1;
  table = WithExtension(table, word ? "DFV" : "WDM");
  target = WithExtension(target, word ? "DOC" : "RTF");
  if (ConvertTextFileHook(source, target, table, word ? 1 : 6, mode, run.prog.ownerComponent,
                          OperandAt(st, 5) == "1", run.skipNameCheck) != 0)
    run.errorCode = 2706;
}

// Operand errors use base + 1 to base + 4 and memo codes start at 10, so the two ranges never
// meet: under base 14300 a bad mode is 14304 and an unknown field 14318.
void DoMemoFile(ProgramRun &run, ProgramStatement &st, int kind, int32_t base) {
  std::string spec, file;
  const std::string op1 = OperandAt(st, 1), op2 = OperandAt(st, 2);
  if (op1.empty() || op2.empty()) {
    run.errorCode = base + 1;
    return;
  }
  if (!run.OperandValue(op1, spec)) {
    run.errorCode = base + 2;
    return;
  }
  if (!run.FileOperandValue(op2, file)) {
    run.errorCode = base + 3;
    return;
  }
  int32_t mode = 0;
  // The mode is optional and stays 0 when left out. The range is checked before the cast to
  // uint8_t, which would turn 256 into 0.
  if (const std::string m = OperandAt(st, 3); !m.empty() && (ParseInt(m, mode) != 0 || mode < 0 || mode > 255)) {
    run.errorCode = base + 4;
    return;
  }
  if (int32_t r = WriteMemoText(run, run.currentArea, run.recordBuffer, spec, {}, static_cast<uint8_t>(mode), kind,
                                base, file);
      r != 0)
    run.errorCode = r;
}
void DoWrMemo(ProgramRun &run, ProgramStatement &st) { DoMemoFile(run, st, 1, 14300); }
void DoRdMemo(ProgramRun &run, ProgramStatement &st) { DoMemoFile(run, st, 2, 14400); }

}  // namespace

// The number selects the handler, and error ids are mostly that number times 100, as with 27 and
// 2701. Variants share ids: 37 reports under 1400, 46 under 4500 and 31 under 4400. For overloaded
// handlers the row's function type picks the two-parameter form.
const StatementRow kOutputRows[] = {
    {14, DoOut},   {37, DoOutL},  {45, DoOutP},  {46, DoOutPL},    {18, DoOutText},   {19, DoStrm},
    {31, DoCon},   {44, DoConX},  {27, DoCvt},   {143, DoWrMemo},  {144, DoRdMemo},
};
// The count is taken here because the header declares the array without a size, so its users
// cannot work it out themselves.
const size_t kOutputRowCount = std::size(kOutputRows);
