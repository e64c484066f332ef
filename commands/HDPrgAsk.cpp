// Program statements that ask the user and fill controls of host windows (see HDPrgAsk.h).
#include "commands/HDPrgAsk.h"

#include <algorithm>
#include <memory>
#include <new>

#include "commands/HDSettings.h"
#include "engine/HDCmd.h"
#include "engine/HDSym.h"
#include "support/HSDsk17.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "platform/os/osend.h"
#include "support/HSRunBreak.h"
#include "support/HSstr1.h"
#include "support/HWpos.h"

// What the dialog statements keep for one run.
struct ProgramDialogState {
  // Made by OPT.INI and handed over to OPT.EXE. While it is null, the statements that label, set,
  // enable, read or show boxes fail with their own "no dialog" code.
  std::unique_ptr<OptionDialogModel> options;
  // Box n lies at index n - 1 as 0 or 1. The array outlives the model, so OPT.RES, the
  // first-ticked query and the result file can still read it after the dialog is gone.
  std::array<int32_t, kOptionBoxMax> optionResults{};
  bool optionOk = false;
  int32_t boxCount = 0;  // from OPT.INI or OL.INI

  // The model borrows the entries buffer through a plain pointer, so the buffer must stay
  // allocated while a list is being built or shown.
  std::unique_ptr<OptionListModel> optionList;
  std::unique_ptr<OptionListBuffer> entries;  // made once per run

  std::unique_ptr<ChoiceListModel> choiceList;

  std::unique_ptr<RecordListModel> recordList;
  std::unique_ptr<RecordChoiceBuffer> choices;  // made once per run
  // Zero-based index of the last record added, -1 for none. It also tells how far the choices
  // buffer is filled.
  int32_t lastIndex = -1;
  // The last choice RL.RES has looked at, -1 before the first. It keeps its place from one RL.RES
  // to the next.
  int32_t cursor = -1;

  // One position shared by the option dialog, the ordered list and the record list; -1 means none
  // is remembered yet. The input dialog keeps its own pair below.
  int32_t dialogLeft = -1, dialogTop = -1;
  int32_t inputLeft = -1, inputTop = -1;

  // Numbers of host controls, not pointers: each statement looks its control up again through
  // FindHostControl, so no pointer to a control is kept between statements. 0 means none taken.
  int32_t listBoxRef = 0, labelRef = 0, pictureRef = 0;
  uint32_t lastColour = 0;  // black at the start
};

namespace {

// The state is made at first use, so callers never meet a null one. Code that has just a const run
// (Label, CurrentPicture) cannot call this and must test run.dialogs itself.
ProgramDialogState &State(ProgramRun &run) {
  if (!run.dialogs) run.dialogs = std::make_shared<ProgramDialogState>();
  return *run.dialogs;
}

WindowHandle Owner(const ProgramRun &run) { return run.prog.ownerComponent; }

// Takes a copy because TranslateLongStr changes its argument in place. Texts coming from the
// program are OEM, those given to dialogs and controls are ANSI; Ansi2Oem is the way back for
// answers stored in symbols.
std::string Oem2Ansi(std::string s) {
  TranslateLongStr(s, kOemToAnsi);
  return s;
}
std::string Ansi2Oem(std::string s) {
  TranslateLongStr(s, kAnsiToOem);
  return s;
}
std::string Unquoted(std::string s) {
  UnquoteStr(s);
  return s;
}

// Returns false so that "check || Fail(run, code)" records the code and gives the result in one
// expression. It overwrites a code set before, so the statements leave right after calling it, or
// guard the call.
bool Fail(ProgramRun &run, int32_t err) {
  run.errorCode = err;
  return false;
}

// Operand i of value kind ("&" computed).
bool Value(ProgramRun &run, const ProgramStatement &st, int i, std::string &out, int32_t err) {
  return run.OperandValue(OperandAt(st, i), out) || Fail(run, err);
}

// Operand i of value kind holding an integer.
bool IntValue(ProgramRun &run, const ProgramStatement &st, int i, int32_t &n, int32_t evalErr, int32_t intErr) {
  // Two codes keep the causes apart: evalErr when the operand cannot be evaluated, intErr when its
  // value is no integer.
  std::string v;
  if (!Value(run, st, i, v, evalErr)) return false;
  return ParseInt(v, n) == 0 || Fail(run, intErr);
}

// A literal integer operand; empty counts as 0.
bool LiteralInt(ProgramRun &run, const ProgramStatement &st, int i, int32_t &n, int32_t err) {
  // The operand's text is parsed as it stands; unlike in IntValue, a computed operand is not
  // evaluated here.
  return ParseInt(OperandAt(st, i), n) == 0 || Fail(run, err);
}

// The current value of the symbol (or expression) name as text.
bool CurrentValue(ProgramRun &run, const std::string &name, std::string &out) {
  // Reports just success or failure, because each statement has a code of its own for a symbol
  // that cannot be read.
  return EvaluateTextOnce(run.currentArea, run.recordBuffer, name, out, 255) == 0;
}

// A dialog that a stop request closed answered nothing: the answer its close made up is not
// stored, and the run ends after the statement.
bool StoreInt(ProgramRun &run, const std::string &name, int32_t n, bool withArea, int32_t err) {
  // This false comes without an error code, unlike the one from Fail. A caller with a second value
  // to store must stop on either, so that nothing of a stopped dialog reaches a symbol.
  if (StopRequested()) return false;
  return StoreSymbolInt(name, n, withArea ? run.currentArea : nullptr) == 0 || Fail(run, err);
}
bool StoreText(ProgramRun &run, const std::string &name, const std::string &text, bool withArea, int32_t err) {
  if (StopRequested()) return false;
  return StoreSymbolText(name, text, withArea ? run.currentArea : nullptr) == 0 || Fail(run, err);
}

// The caption of the option and choice dialogs when the program gives none.
// messages: 758
std::string DefaultCaption(const ProgramRun &run) { return MsgText(758) + " " + FileNamePart(run.prog.programFile); }

// Returns false when the value has no integer form; n must not be used then. A string is accepted
// when ParseInt takes its whole conversion without error.
bool IntOf(const ExprValue &v, int32_t &n) {
  if (v.kind == kExInteger) {
    n = v.integerValue;
    return true;
  }
  // A real goes through the same text form that TextOf gives, so one too large for ParseInt is
  // refused instead of overflowing in a cast.
  if (v.kind == kExReal) return ParseInt(RealStr(v.realValue, 0, -1), n) == 0;
  return ParseInt(v.stringValue, n) == 0;
}

std::string TextOf(const ExprValue &v) {
  if (v.kind == kExInteger) return IntStr(v.integerValue);
  if (v.kind == kExReal) return RealStr(v.realValue, 0, -1);
  return v.stringValue;
}

// ---- boxes and input

// messages: 418
void DoKbd(ProgramRun &run, ProgramStatement &st) {
  std::string prompt;
  if (!Value(run, st, 1, prompt, 3201)) return;
  prompt = Oem2Ansi(Unquoted(prompt));
  const std::string name = OperandAt(st, 2);
  std::string text;
  // The symbol's present value is the text the input starts with, so a symbol that cannot be read
  // fails before the user is asked.
  if (!CurrentValue(run, name, text)) return void(Fail(run, 3202));
  text = Oem2Ansi(text);
  // Operands 6, 7 and 8 fail with 3203, 3204 and 3205: k is added to the operand number and to the
  // code alike.
  int32_t numbers[3] = {};
  for (int k = 0; k < 3; ++k)
    if (!LiteralInt(run, st, 6 + k, numbers[k], 3203 + k)) return;
  ProgramDialogState &s = State(run);
  const bool ok = AskInputText(MsgText(418), prompt, text, 255, Owner(run), s.inputLeft, s.inputTop,
                               OperandAt(st, 4) == "T", OperandAt(st, 5) == "T", numbers[0], numbers[1], numbers[2]);
  // The next input dialog opens where this one was left, also after Cancel.
  s.inputLeft = LastInputLeft;
  s.inputTop = LastInputTop;
  // 99 is the code these statements share for a dialog the user left without an answer; the symbol
  // keeps its value.
  if (!ok) return void(Fail(run, 99));
  // StoreText makes this check itself, but the AssignSymbol branch below does not, and would
  // otherwise store the answer of a dialog closed by a stop.
  if (StopRequested()) return;
  if (OperandAt(st, 3) == "N") {
    // A number: the answer is taken as the program's expression.
    if (text.empty()) text = "0";
    if (AssignSymbol(run.currentArea, run.recordBuffer, false, text, name) != 0) Fail(run, 3206);
  } else {
    StoreText(run, name, Ansi2Oem(text), true, 3206);
  }
}

// messages: 359, 423
void DoReq(ProgramRun &run, ProgramStatement &st) {
  std::string text;
  if (!Value(run, st, 1, text, 7801)) return;
  text = Unquoted(Oem2Ansi(text));
  int32_t flags = 0;
  if (!LiteralInt(run, st, 2, flags, 7802)) return;
  // Flags of 0 give the box message 423 as caption, any other value gives it message 359.
  const int answer = ShowMsgBox(flags != 0 ? MsgText(359) : MsgText(423), text, flags, 0);
  StoreInt(run, OperandAt(st, 3), answer, true, 7803);
}

// messages: 359, 423
void DoXreq(ProgramRun &run, ProgramStatement &st) {
  std::string text;
  if (!Value(run, st, 1, text, 16801)) return;
  text = Unquoted(Oem2Ansi(text));
  int32_t mask = 0;
  if (!IntValue(run, st, 2, mask, 16802, 16803)) return;
  if (mask < 0 || mask > 255) return void(Fail(run, 16803));  // the box takes a byte
  // A mask of 0 counts as 1 and so also gets the caption of message 423 below.
  if (mask == 0) mask = 1;
  std::string caption;
  // The search runs on the converted text, so 167 is the ANSI code of the section sign.
  // "Title§Body" gives the caption "Title" and the text "Body"; only the first sign splits, later
  // ones stay in the text, which is cut to 250 characters.
  if (const size_t at = text.find(static_cast<char>(167)); at != std::string::npos) {
    caption = text.substr(0, at);
    text = text.substr(at + 1, 250);
  } else {
    caption = MsgText(mask == 1 ? 423 : 359);
  }
  int32_t answer = 0, ticked = 0;
  ShowRequest(Owner(run), caption, text, mask, answer, ticked);
  if (answer == kReqEsc) return void(Fail(run, 99));
  // Both targets are optional. When the first store fails or a stop was requested, the second is
  // skipped, so the first error code stands.
  if (!OperandAt(st, 3).empty() && !StoreInt(run, OperandAt(st, 3), answer, true, 16804)) return;
  if (!OperandAt(st, 4).empty()) StoreInt(run, OperandAt(st, 4), ticked, true, 16805);
}

// ---- option dialog

void DoOptIni(ProgramRun &run, ProgramStatement &st) {
  ProgramDialogState &s = State(run);
  // Dropped before the operands are checked, so an OPT.INI that fails leaves no model, and a
  // following OPT.EXE cannot show the previous dialog by mistake.
  s.options.reset();  // a dialog still open goes first
  int32_t count = 0, width = 0;
  if (!IntValue(run, st, 1, count, 9801, 9802)) return;
  if (count < 1 || count > kOptionBoxMax) return void(Fail(run, 9802));
  std::string caption;
  if (!Value(run, st, 2, caption, 9803)) return;
  caption = Unquoted(caption);
  // Conversion is the program's choice here: unless operand 4 is "1", the caption is passed on as
  // it stands.
  if (OperandAt(st, 4) == "1") caption = Oem2Ansi(caption);
  if (!LiteralInt(run, st, 5, width, 9804)) return;
  auto d = std::make_unique<OptionDialogModel>();
  d->count = count;
  d->exclusive = OperandAt(st, 3) == "1";
  d->width = width;
  d->caption = caption.empty() ? DefaultCaption(run) : caption;
  // The remembered position is taken as a pair. With none yet both are -1, and the model keeps its
  // own default place.
  if (s.dialogLeft >= 1 && s.dialogTop >= 1) {
    d->left = s.dialogLeft;
    d->top = s.dialogTop;
  }
  // Handed to the state only now that all operands have passed, so the other OPT statements never
  // see a half-prepared model.
  s.options = std::move(d);
  s.optionOk = false;
  s.boxCount = count;
}

void DoOptLbl(ProgramRun &run, ProgramStatement &st) {
  int32_t box = 0;
  std::string caption;
  if (!IntValue(run, st, 1, box, 9901, 9902) || !Value(run, st, 2, caption, 9903)) return;
  ProgramDialogState &s = State(run);
  if (!s.options) return void(Fail(run, 9904));
  s.options->SetCaption(box, Unquoted(caption));
}

// OPT.SET and OPT.ENB: a box number and an integer.
bool BoxAndValue(ProgramRun &run, ProgramStatement &st, int32_t &box, int32_t &value, const int32_t (&err)[5]) {
  // The codes in order: box cannot be evaluated, box is no integer, the same two for the value,
  // and no dialog open. After true the caller may use State(run).options without a test.
  if (!IntValue(run, st, 1, box, err[0], err[1]) || !IntValue(run, st, 2, value, err[2], err[3])) return false;
  return State(run).options || Fail(run, err[4]);
}

void DoOptSet(ProgramRun &run, ProgramStatement &st) {
  int32_t box = 0, value = 0;
  // The box is ticked by any value but 0, so -1 ticks it.
  if (BoxAndValue(run, st, box, value, {10002, 10001, 10003, 10001, 10004}))
    State(run).options->SetChecked(box, value != 0);
}

void DoOptEnb(ProgramRun &run, ProgramStatement &st) {
  int32_t box = 0, value = 0;
  // Here the value must be above 0: -1 disables the box, whereas the same -1 ticks it in OPT.SET.
  if (BoxAndValue(run, st, box, value, {10801, 10802, 10803, 10804, 10805}))
    State(run).options->SetEnabled(box, value > 0);
}

void DoOptExe(ProgramRun &run, ProgramStatement &st) {
  ProgramDialogState &s = State(run);
  if (!s.options) return void(Fail(run, 10104));
  // Moving the model out means each OPT.EXE needs its own OPT.INI, also after a bad mask or
  // Cancel. The local pointer frees it on each return below.
  std::unique_ptr<OptionDialogModel> d = std::move(s.options);  // forgotten whatever happens
  const std::string name = OperandAt(st, 1);
  // Without a symbol in operand 1, ApplyMask gets -1; otherwise the symbol's value gives the mask,
  // and the same symbol receives the new one after OK.
  int32_t mask = -1;
  if (!name.empty()) {
    std::string v;
    if (!CurrentValue(run, name, v)) return void(Fail(run, 10101));
    if (ParseInt(v, mask) != 0) return void(Fail(run, 10102));
  }
  d->ApplyMask(mask);
  const bool ok = ProgramDialogHooks_Get().optionDialog(*d, Owner(run));
  // The results are copied before ok is tested, so OPT.RES and OPT.WRITE find the boxes as the
  // dialog left them even when the statement ends with 99. The model counts boxes from 1, the
  // array from 0.
  for (int32_t i = 1; i <= d->count; ++i) s.optionResults[static_cast<size_t>(i - 1)] = d->IsChecked(i) ? 1 : 0;
  s.optionOk = ok;
  if (!ok) return void(Fail(run, 99));
  // The place is remembered after OK alone; Cancel has already returned and leaves the earlier
  // one.
  s.dialogLeft = LastOptionLeft;
  s.dialogTop = LastOptionTop;
  if (!name.empty()) StoreInt(run, name, d->Mask(), false, 10103);
}

void DoOptRes(ProgramRun &run, ProgramStatement &st) {
  int32_t box = 0;
  if (!IntValue(run, st, 1, box, 10203, 10201)) return;
  // The check keeps box - 1 inside the array. It goes by the array's size, not by the number of
  // boxes in the last dialog.
  if (box < 1 || box > kOptionBoxMax) return void(Fail(run, 10201));
  // Before the first OPT.EXE of a run the array holds zeros, so 0 is stored rather than an error
  // raised.
  StoreInt(run, OperandAt(st, 2), State(run).optionResults[static_cast<size_t>(box - 1)], false, 10202);
}

void DoOptOne(ProgramRun &run, ProgramStatement &st) {
  const auto &r = State(run).optionResults;
  // Finds the lowest ticked box: with boxes 3 and 5 ticked the iterator stands at index 2, and 3
  // is stored. With none ticked 0 is stored.
  const auto it = std::find(r.begin(), r.end(), 1);
  StoreInt(run, OperandAt(st, 1), it == r.end() ? 0 : static_cast<int32_t>(it - r.begin()) + 1, false, 12001);
}

void DoOptRead(ProgramRun &run, ProgramStatement &st) {
  ProgramDialogState &s = State(run);
  if (!s.options) return void(Fail(run, 15901));
  std::string name;
  if (!run.FileOperandValue(OperandAt(st, 1), name)) return void(Fail(run, 15902));
  TextFile f;
  if (OpenTextFile(name, f, false, true, 0) != 0) return void(Fail(run, 15903));
  std::string line;
  // Each line has the form "box,value". Empty lines and those starting with ";" are passed over.
  while (ReadTextLine(f, line, 255)) {
    if (line.empty() || line[0] == ';') continue;
    const size_t comma = line.find(',');
    int32_t box = 0, value = 0;
    // Just one character after the comma is read, so "3,1" ticks box 3 and "3,12" does the same.
    // For "3," the substring is empty, which counts as 0 and unticks the box.
    if (comma == std::string::npos || ParseInt(line.substr(0, comma), box) != 0 ||
        ParseInt(line.substr(comma + 1, 1), value) != 0) {
      // Lines before the bad one have already changed the model and stay in force. The loop is
      // left by break, not return, so that the file is still closed.
      Fail(run, 15904);
      break;
    }
    s.options->SetChecked(box, value != 0);
  }
  // A read that failed is no end of the file: the boxes after it would keep their old values.
  const int32_t readError = f.readError;
  CloseFileQuiet(f);
  // An error code already set by a bad line is kept; the read error is reported when nothing else
  // was.
  if (readError != 0 && run.errorCode == 0) {
    // Set after the file is closed, so the close cannot replace the cause of the failed read.
    LastIOResult = readError;
    Fail(run, 15903);
  }
}

void DoOptWrite(ProgramRun &run, ProgramStatement &st) {
  ProgramDialogState &s = State(run);
  // No open dialog is needed, just an earlier INI statement: what is written is the stored
  // results, not the model.
  if (s.boxCount < 1) return void(Fail(run, 16001));
  std::string name;
  if (!run.FileOperandValue(OperandAt(st, 1), name)) return void(Fail(run, 16002));
  std::string text;
  // With two boxes and the second ticked the text is "1,0" and "2,1" on two lines, the form
  // OPT.READ takes. boxCount may also come from OL.INI, whose limit is another one, so the second
  // test keeps the index inside optionResults.
  for (int32_t i = 1; i <= s.boxCount && i <= kOptionBoxMax; ++i)
    text += IntStr(i) + "," + IntStr(s.optionResults[static_cast<size_t>(i - 1)]) + "\r\n";
  // The file takes its name only when whole: a full or failing disk leaves the old one.
  if (WriteBufferToFile(text.data(), name, static_cast<int64_t>(text.size()), kWriteNew, true) != 0)
    Fail(run, 16003);
}

// ---- ordered option list

void DoOlIni(ProgramRun &run, ProgramStatement &st) {
  int32_t count = 0;
  if (!IntValue(run, st, 1, count, 12501, 12502)) return;
  if (count < 1 || count > kOptionEntryMax) return void(Fail(run, 12502));
  std::string caption, label;
  if (!Value(run, st, 2, caption, 12503) || !Value(run, st, 3, label, 12504)) return;
  ProgramDialogState &s = State(run);
  // Entries keep their texts for the whole run; one never labelled stays empty.
  if (!s.entries) s.entries = std::make_unique<OptionListBuffer>();
  auto l = std::make_unique<OptionListModel>();
  l->caption = Unquoted(caption);
  l->label = Unquoted(label);
  l->entries = s.entries.get();
  // Line i - 1 shows entry i: the lines count from 0, the entries from 1. DoOlExe takes the number
  // of entries from the size set here.
  l->lines.resize(static_cast<size_t>(count));
  // Number, enabled and checked start afresh for this list, while the texts are left alone. The
  // number equals the position until OL.LBL gives another.
  for (int32_t i = 1; i <= count; ++i) {
    OptionListEntry &e = (*s.entries)[static_cast<size_t>(i)];
    e.number = i;
    e.enabled = 1;
    e.checked = 0;
  }
  if (s.dialogLeft != -1 && s.dialogTop != -1) {
    l->left = s.dialogLeft;
    l->top = s.dialogTop;
  }
  s.optionList = std::move(l);
  s.boxCount = count;
}

// The entry number of operand 1, checked against the buffer.
bool EntryNumber(ProgramRun &run, ProgramStatement &st, int32_t &entry, int32_t evalErr, int32_t intErr,
                 int32_t rangeErr) {
  if (!IntValue(run, st, 1, entry, evalErr, intErr)) return false;
  // The upper limit is the buffer's, not the count given to OL.INI. An entry beyond that count can
  // be changed, but OL.EXE neither shows it nor puts it into the mask.
  return (entry >= 1 && entry <= kOptionEntryMax) || Fail(run, rangeErr);
}

void DoOlLbl(ProgramRun &run, ProgramStatement &st) {
  ProgramDialogState &s = State(run);
  if (!s.optionList) return void(Fail(run, 12601));
  int32_t entry = 0, number = 0;
  std::string text;
  if (!EntryNumber(run, st, entry, 12602, 12603, 12607) || !Value(run, st, 2, text, 12604) ||
      !IntValue(run, st, 3, number, 12605, 12606))
    return;
  OptionListEntry &e = (*s.entries)[static_cast<size_t>(entry)];
  e.text = Unquoted(text);
  // 0 leaves the entry's number as it is. The number is what OL.RES searches for; the position in
  // the list does not change.
  if (number != 0) e.number = number;
}

// OL.ENB and OL.SET: entry and an integer 0..255.
OptionListEntry *EntryAndValue(ProgramRun &run, ProgramStatement &st, int32_t &value) {
  // A null result means the error code is already set, so the callers simply do nothing then. The
  // comma expressions record the code and yield the null pointer.
  ProgramDialogState &s = State(run);
  if (!s.optionList) return Fail(run, 12701), nullptr;
  int32_t entry = 0;
  if (!EntryNumber(run, st, entry, 12702, 12703, 12703) || !IntValue(run, st, 2, value, 12704, 12705)) return nullptr;
  if (value < 0 || value > 255) return Fail(run, 12705), nullptr;  // kept as a byte
  return &(*s.entries)[static_cast<size_t>(entry)];
}

void DoOlEnb(ProgramRun &run, ProgramStatement &st) {
  int32_t value = 0;
  // The value is stored whole, not reduced to 0 or 1; OL.EXE takes any value but 0 as enabled.
  if (OptionListEntry *e = EntryAndValue(run, st, value)) e->enabled = static_cast<uint8_t>(value);
}

void DoOlSet(ProgramRun &run, ProgramStatement &st) {
  int32_t value = 0;
  if (OptionListEntry *e = EntryAndValue(run, st, value)) e->checked = value >= 1 ? 1 : 0;
}

void DoOlExe(ProgramRun &run, ProgramStatement &st) {
  ProgramDialogState &s = State(run);
  if (!s.optionList) return void(Fail(run, 12901));
  OptionListModel &l = *s.optionList;
  OptionListBuffer &entries = *s.entries;
  const std::string name = OperandAt(st, 1);
  // A mask of 0 or less leaves the ticks made with OL.SET, so a symbol holding 0 does not clear
  // them.
  int32_t mask = 0;
  if (!name.empty()) {
    std::string v;
    if (!CurrentValue(run, name, v)) return void(Fail(run, 12902));
    if (ParseInt(v, mask) != 0) return void(Fail(run, 12903));
  }
  const int32_t count = static_cast<int32_t>(l.lines.size());
  int32_t first = 0;
  // Finds the first enabled entry, which becomes the selected line. A list with none enabled is
  // not shown and fails with 12904.
  for (int32_t i = 1; i <= count && first == 0; ++i)
    if (entries[static_cast<size_t>(i)].enabled != 0) first = i;
  if (first == 0) return void(Fail(run, 12904));
  // Bit i - 1 belongs to entry i, and the mask replaces all ticks: 5 (binary 101) ticks entries 1
  // and 3 and unticks the others. The unsigned cast keeps the shift free of sign bits.
  if (mask >= 1)
    for (int32_t i = 1; i <= count; ++i)
      entries[static_cast<size_t>(i)].checked = ((static_cast<uint32_t>(mask) >> (i - 1)) & 1u) != 0 ? 1 : 0;
  for (int32_t i = 1; i <= count; ++i) {
    const OptionListEntry &e = entries[static_cast<size_t>(i)];
    // An entry with a negative number keeps the blank line made by resize, so the lines after it
    // still match their entries.
    if (e.number >= 1) l.lines[static_cast<size_t>(i - 1)] = {Oem2Ansi(e.text), e.checked != 0};
  }
  l.selected = first - 1;
  // The errors above leave the list in place for another OL.EXE; from here on it is used up, also
  // after Cancel. The reference l still points to the same object, now owned by shown.
  std::unique_ptr<OptionListModel> shown = std::move(s.optionList);  // freed after showing
  const bool ok = ProgramDialogHooks_Get().optionList(*shown, Owner(run));
  if (!ok) return void(Fail(run, 99));
  // Called after OK alone, and before the entries are read for the resulting mask.
  shown->Accept();
  s.dialogLeft = LastOptionLeft;
  s.dialogTop = LastOptionTop;
  // Built unsigned so that setting the top bit is well defined: entries 1 and 3 ticked give 1 + 4
  // = 5. The cast below stores it as a signed integer.
  uint32_t result = 0;
  for (int32_t i = 1; i <= count; ++i)
    if (entries[static_cast<size_t>(i)].checked != 0) result |= 1u << (i - 1);
  if (!name.empty()) StoreInt(run, name, static_cast<int32_t>(result), false, 12905);
}

void DoOlRes(ProgramRun &run, ProgramStatement &st) {
  ProgramDialogState &s = State(run);
  // The entries outlive the list, so the results can be asked for after OL.EXE has used up the
  // model.
  if (!s.entries) return void(Fail(run, 13001));
  int32_t number = 0;
  if (!IntValue(run, st, 1, number, 13002, 13003)) return;
  // Searches by number, not by position, and the first match wins when two entries share one. If
  // entry 2 was given number 20, asking for 20 stores its tick in operand 2 and position 2 in
  // operand 3.
  for (int32_t i = 1; i <= s.boxCount && i <= kOptionEntryMax; ++i) {
    const OptionListEntry &e = (*s.entries)[static_cast<size_t>(i)];
    if (e.number != number) continue;
    if (!StoreInt(run, OperandAt(st, 2), e.checked != 0 ? 1 : 0, false, 13005)) return;
    if (!OperandAt(st, 3).empty()) StoreInt(run, OperandAt(st, 3), i, false, 13006);
    return;
  }
  Fail(run, 13004);
}

// ---- choice list

void DoLsIni(ProgramRun &run, ProgramStatement &st) {
  std::string caption;
  if (!Value(run, st, 1, caption, 15601)) return;
  caption = Unquoted(caption);
  if (OperandAt(st, 2) == "1") caption = Oem2Ansi(caption);
  auto l = std::make_unique<ChoiceListModel>();
  l->caption = caption.empty() ? DefaultCaption(run) : caption;
  // Replaces a list still being built, whose lines are lost.
  State(run).choiceList = std::move(l);
}

void DoLsAdd(ProgramRun &run, ProgramStatement &st) {
  std::string line;
  if (!Value(run, st, 1, line, 15701)) return;
  // Without an LS.INI before it the statement does nothing and sets no error, unlike its OPT and
  // OL counterparts. The operand is evaluated all the same, so a bad one still fails.
  if (ChoiceListModel *l = State(run).choiceList.get()) l->lines.push_back(Oem2Ansi(Unquoted(line)));
}

void DoLsSize(ProgramRun &run, ProgramStatement &st) {
  int32_t w = 0, h = 0;
  if (!LiteralInt(run, st, 1, w, 16501) || !LiteralInt(run, st, 2, h, 16501)) return;
  if (ChoiceListModel *l = State(run).choiceList.get()) {
    l->width = w;
    l->height = h;
  }
}

void DoLsExe(ProgramRun &run, ProgramStatement &st) {
  ProgramDialogState &s = State(run);
  // With no list open nothing is stored: the target symbols keep their values.
  if (!s.choiceList) return;
  // The list is used up by being shown, so the next LS.EXE needs a new LS.INI.
  std::unique_ptr<ChoiceListModel> l = std::move(s.choiceList);
  // Cleared first, so an empty list, which is not shown at all, stores 0 and an empty text.
  // Leaving the dialog is no error here: the program tells it by the number.
  l->chosenNumber = 0;
  l->chosenText.clear();
  if (!l->lines.empty()) ProgramDialogHooks_Get().choiceList(*l, Owner(run));
  if (!StoreInt(run, OperandAt(st, 1), l->chosenNumber, false, 15801)) return;
  if (!OperandAt(st, 2).empty()) StoreText(run, OperandAt(st, 2), Ansi2Oem(l->chosenText), false, 15802);
}

void DoLsFree(ProgramRun &run, ProgramStatement &) { State(run).choiceList.reset(); }

// ---- record list

void DoRlIni(ProgramRun &run, ProgramStatement &st) {
  std::string caption;
  if (!Value(run, st, 1, caption, 13301)) return;
  ProgramDialogState &s = State(run);
  if (!s.choices) s.choices = std::make_unique<RecordChoiceBuffer>();
  // The buffer is reused through the run, so the ticks and record numbers of the previous list
  // must be wiped.
  s.choices->fill(RecordChoice{});
  auto l = std::make_unique<RecordListModel>();
  l->caption = Unquoted(caption);
  int32_t columns = 0;
  // A column count that is missing, no number or outside 2 to 4 is passed over without an error,
  // and the model keeps its default.
  if (ParseInt(OperandAt(st, 2), columns) == 0 && columns >= 2 && columns <= 4) l->columns = columns;
  l->choices = s.choices.get();
  if (s.dialogLeft != -1 && s.dialogTop != -1) {
    l->left = s.dialogLeft;
    l->top = s.dialogTop;
  }
  s.recordList = std::move(l);
  s.lastIndex = -1;
}

// One cached operand of RL.ADD evaluated.
bool CachedOperand(ProgramRun &run, ProgramStatement &st, int i, bool cacheA, int32_t base, ExprValue &v) {
  // A reference to the statement's own pointer: once CacheOperandExpr has filled it, it is seen
  // below, and the next run of the same statement, as in a loop, skips that step.
  NExType *&cache = cacheA ? st.cachedExprA : st.cachedExprB;
  if (!cache) {
    if (int32_t r = run.CacheOperandExpr(st, base, OperandAt(st, i), cacheA); r != 0) return Fail(run, r);
  }
  // Must be set on each call, since the cached expression lives on while the current area and
  // record buffer may have changed.
  SetExprRecord(*cache, run.currentArea, run.recordBuffer);
  // For the record number the base is 13402, so a failed evaluation gives 13405; for the text the
  // base is 13406, which gives 13409.
  return EvaluateExpr(*cache, v) == 0 || Fail(run, base + 3);
}

void DoRlAdd(ProgramRun &run, ProgramStatement &st) {
  ProgramDialogState &s = State(run);
  if (!s.recordList) return void(Fail(run, 13401));
  // lastIndex + 1 is the place the new record would take, so the list is full when that equals
  // kRecordChoiceMax.
  if (s.lastIndex + 1 >= kRecordChoiceMax) return void(Fail(run, 13402));
  ExprValue number, text;
  int32_t record = 0;
  if (!CachedOperand(run, st, 1, true, 13402, number)) return;
  if (!IntOf(number, record)) return void(Fail(run, 13406));
  if (!CachedOperand(run, st, 2, false, 13406, text)) return;
  // Nothing is added until both operands have been evaluated. Line and choice then grow together,
  // so that line i always belongs to choice i.
  s.recordList->lines.push_back(Oem2Ansi(TextOf(text)));
  ++s.lastIndex;
  (*s.choices)[static_cast<size_t>(s.lastIndex)].value = record;
}

void DoRlExe(ProgramRun &run, ProgramStatement &) {
  ProgramDialogState &s = State(run);
  if (!s.recordList) return void(Fail(run, 13501));
  if (s.recordList->lines.empty()) return void(Fail(run, 13502));
  std::unique_ptr<RecordListModel> l = std::move(s.recordList);
  const bool ok = ProgramDialogHooks_Get().recordList(*l, Owner(run));
  // The next RL.RES starts again at the first record, also after Cancel.
  s.cursor = -1;
  if (!ok) Fail(run, 99);
}

void DoRlRes(ProgramRun &run, ProgramStatement &st) {
  ProgramDialogState &s = State(run);
  if (!s.choices) return void(Fail(run, 13601));
  if (OperandAt(st, 1).empty()) return void(Fail(run, 13602));
  int32_t record = 0;
  // Each call goes on from where the last one stopped and stores the next ticked record. With
  // records 10, 20 and 30 and the first and third ticked, three calls store 10, 30 and 0, the 0
  // telling the program's loop to end.
  while (s.cursor < s.lastIndex) {
    ++s.cursor;
    const RecordChoice &c = (*s.choices)[static_cast<size_t>(s.cursor)];
    if (c.checked != 0) {
      record = c.value;
      break;
    }
  }
  StoreInt(run, OperandAt(st, 1), record, true, 13603);
}

// ---- controls of host windows

// The statement's cached operand evaluated: base + 1, + 2 the cache, then noControl when
// the control is missing (0: none needed), then evalErr.
bool ControlValue(ProgramRun &run, ProgramStatement &st, int32_t base, int32_t noControl, int32_t evalErr,
                  ExprValue &v) {
  // The expression is cached before the control is checked, so an operand that cannot be cached is
  // reported first even when the control is missing too.
  if (!st.cachedExprB) {
    if (int32_t r = run.CacheOperandExpr(st, base, OperandAt(st, 1)); r != 0) return Fail(run, r);
  }
  // The caller passes its code for a missing control, or 0. After a true result it can therefore
  // use the control pointer without testing it.
  if (noControl != 0) return Fail(run, noControl);
  SetExprRecord(*st.cachedExprB, run.currentArea, run.recordBuffer);
  return EvaluateExpr(*st.cachedExprB, v) == 0 || Fail(run, evalErr);
}

// LB.TOC, LAB.TOC, IMG.TOC: 0 lets go of the control; a number no host published is refused.
void TakeControl(ProgramRun &run, ProgramStatement &st, HostControlKind kind, int32_t &ref) {
  ExprValue v;
  int32_t n = 0;
  if (!ControlValue(run, st, 8100, 0, 8103, v)) return;
  // ref is changed only after this test, so a refused number leaves the control taken earlier in
  // use. The three statements share the codes from 8100 on.
  if (!IntOf(v, n) || (n != 0 && !FindHostControl(n, kind))) return void(Fail(run, 8104));
  ref = n;
}

void DoLbToc(ProgramRun &run, ProgramStatement &st) {
  TakeControl(run, st, HostControlKind::ListBox, State(run).listBoxRef);
}
void DoLabToc(ProgramRun &run, ProgramStatement &st) {
  TakeControl(run, st, HostControlKind::Label, State(run).labelRef);
}
void DoImgToc(ProgramRun &run, ProgramStatement &st) {
  TakeControl(run, st, HostControlKind::Picture, State(run).pictureRef);
}

// Returns null when the lookup finds no control, which each caller must handle. The cast relies on
// the kind asked for matching the class.
HostListBox *ListBox(ProgramRun &run) {
  return static_cast<HostListBox *>(FindHostControl(State(run).listBoxRef, HostControlKind::ListBox));
}
HostLabel *Label(const ProgramRun &run) {
  if (!run.dialogs) return nullptr;
  return static_cast<HostLabel *>(FindHostControl(run.dialogs->labelRef, HostControlKind::Label));
}

void DoLbClr(ProgramRun &run, ProgramStatement &) {
  if (HostListBox *lb = ListBox(run)) lb->Clear();
  else Fail(run, 8201);
}

void DoLbAdd(ProgramRun &run, ProgramStatement &st) {
  HostListBox *lb = ListBox(run);
  ExprValue v;
  if (!ControlValue(run, st, 8300, lb ? 0 : 8303, 8304, v)) return;
  std::string text = Oem2Ansi(TextOf(v));
  // "A&B" becomes "A&&B" for such a list. The cut to 255 comes after the doubling, so a text full
  // of "&" loses more of its end.
  if (lb->OwnerDrawnFixed()) {
    std::string doubled;
    for (char c : text) {
      doubled += c;
      if (c == '&') doubled += '&';
    }
    text = doubled.substr(0, 255);
  }
  lb->Add(text);
}

void DoLbSel(ProgramRun &run, ProgramStatement &st) {
  HostListBox *lb = ListBox(run);
  ExprValue v;
  int32_t n = 0;
  if (!ControlValue(run, st, 8400, lb ? 0 : 8403, 8404, v)) return;
  if (!IntOf(v, n)) return void(Fail(run, 8405));
  // An empty list ignores the selection without an error; the operand has been checked by then.
  if (lb->Count() > 0) lb->SetSelectedIndex(n);
}

void DoLbIdx(ProgramRun &run, ProgramStatement &st) {
  HostListBox *lb = ListBox(run);
  if (!lb) return void(Fail(run, 8501));
  StoreInt(run, OperandAt(st, 1), lb->SelectedIndex(), true, 8502);
}

void DoLbCap(ProgramRun &run, ProgramStatement &st) {
  HostListBox *lb = ListBox(run);
  if (!lb) return void(Fail(run, 8601));
  StoreInt(run, OperandAt(st, 1), lb->Count(), true, 8601);
}

void DoLabCap(ProgramRun &run, ProgramStatement &st) {
  HostLabel *label = Label(run);
  ExprValue v;
  if (!ControlValue(run, st, 9500, label ? 0 : 9503, 9504, v)) return;
  label->SetText(Oem2Ansi(TextOf(v)));
}

// ---- pickers

void DoSelDate(ProgramRun &run, ProgramStatement &st) {
  const std::string name = OperandAt(st, 1);
  if (name.empty()) return void(Fail(run, 13201));
  std::string v;
  if (!CurrentValue(run, name, v)) return void(Fail(run, 13202));
  int32_t day = 0;
  if (ParseInt(v, day) != 0) return void(Fail(run, 13203));
  // A symbol holding 0 opens the calendar at today's date.
  if (day == 0) day = DateValue(TodayText());
  int32_t first = 0, years = 0;
  // The two operands are checked separately, but a number of years without a first year has no
  // further effect: the dialog then gets 0 for both.
  const bool firstGiven = !OperandAt(st, 2).empty(), yearsGiven = !OperandAt(st, 3).empty();
  // The calendar reaches from year 1 to 9999.
  if (firstGiven && (ParseInt(OperandAt(st, 2), first) != 0 || first < 1 || first > 9999))
    return void(Fail(run, 13204));
  if (yearsGiven && (ParseInt(OperandAt(st, 3), years) != 0 || years < 1 || years > 2020))
    return void(Fail(run, 13205));
  if (firstGiven) {
    if (!yearsGiven) years = 150;
    // Keeps the last year within 9999: from 9900 the default of 150 shrinks to 99, so the years
    // run from 9900 to 9999.
    years = std::min(years, 9999 - first);
    const int32_t year = YearOfDayNo(day);
    // Both ends belong to the range. A start date outside it is an error and is not moved to the
    // nearest year; this covers today's date too when the symbol held 0.
    if (year < first || year > first + years) return void(Fail(run, 13206));
  }
  const int32_t chosen = ProgramDialogHooks_Get().date(day, firstGiven ? first : 0, firstGiven ? years : 0, Owner(run));
  StoreInt(run, name, chosen, true, 13207);
}

// The colour dialog opens with the run's last choice.
void DoSelCol(ProgramRun &run, ProgramStatement &st) {
  uint32_t &last = State(run).lastColour;
  uint32_t colour = last;
  // Leaving this dialog is no error: the symbol and the remembered colour stay as they are, and
  // the program goes on.
  if (!ProgramDialogHooks_Get().colour(colour, Owner(run))) return;
  last = colour;
  // "H" stores the colour as hexadecimal text; otherwise it is stored as a signed integer.
  if (OperandAt(st, 2) == "H") StoreText(run, OperandAt(st, 1), HexStr(static_cast<int32_t>(colour)), true, 14801);
  else StoreInt(run, OperandAt(st, 1), static_cast<int32_t>(colour), true, 14801);
}

// DSEL: operand 1 names one symbol (computed when it starts with "&"); its value is the
// start folder and it receives the chosen folder.
void DoDsel(ProgramRun &run, ProgramStatement &st) {
  const std::string operand = OperandAt(st, 1);
  if (operand.empty()) return void(Fail(run, 14201));
  std::string name;
  // The operand yields the symbol's name, not the folder; the folder is read from that symbol
  // below.
  if (!run.OperandValue(operand, name)) return void(Fail(run, 14205));
  name = Unquoted(TrimmedCopy(name));
  if (name.empty()) return void(Fail(run, 14203));
  std::string start;
  if (!CurrentValue(run, name, start)) return void(Fail(run, 14202));
  // An empty symbol starts in the working folder. FileNameFromText and, for the answer,
  // TextFromFileName convert between program text and file names.
  start = start.empty() ? WorkingDir : FileNameFromText(start);
  // Anything but "0" in operand 2 turns this option on, also a missing operand.
  const std::string folder = ProgramDialogHooks_Get().folder(start, OperandAt(st, 2) != "0", Owner(run));
  if (folder.empty()) return void(Fail(run, 99));
  StoreText(run, name, TextFromFileName(folder), false, 14204);
}

// FSEL and MFSEL share operands 2 to 5.
bool FileRequest(ProgramRun &run, ProgramStatement &st, FilePickRequest &req, int32_t base) {
  // The caller's base separates the codes of the two statements. On false the code is set and req
  // is just partly filled, so it must not be used.
  if (!Value(run, st, 2, req.fileName, base + 7) || !Value(run, st, 3, req.folder, base + 2)) return false;
  req.fileName = FileNameFromText(Unquoted(req.fileName));
  req.folder = FileNameFromText(Unquoted(req.folder));
  req.pickFile = FileNameFromText(OperandAt(st, 4));
  req.compact = OperandAt(st, 5) == "1";
  req.option = fsoByKind;
  return true;
}

void DoFsel(ProgramRun &run, ProgramStatement &st) {
  if (OperandAt(st, 1).empty()) return void(Fail(run, 138001));
  FilePickRequest req;
  if (!FileRequest(run, st, req, 138000)) return;
  std::vector<FileSelectPick> picks;
  if (!ProgramDialogHooks_Get().files(req, picks, Owner(run)) || picks.empty()) return void(Fail(run, 99));
  std::string name;
  // The target name is worked out after the dialog, so an error in it appears when the user has
  // already chosen.
  if (!run.OperandValue(OperandAt(st, 1), name)) return void(Fail(run, 13803));
  name = Unquoted(TrimmedCopy(name));
  if (name.empty()) return void(Fail(run, 13804));
  // Folder and file are joined without a separator, so the folder must bring its own. A single
  // file is wanted here, hence just the first pick counts.
  StoreText(run, name, TextFromFileName(picks.front().folder + picks.front().file), false, 13805);
}

void DoMfsel(ProgramRun &run, ProgramStatement &st) {
  if (OperandAt(st, 1).empty()) return void(Fail(run, 188001));
  FilePickRequest req;
  if (!FileRequest(run, st, req, 188000)) return;
  req.multi = true;
  // The array is checked before the user is asked; these errors end the run.
  const int32_t slot = FindSymbolSlot(OperandAt(st, 1), nullptr);
  int32_t err = 0;
  // Slot 0 means the symbol was not found and must not be looked up. The tests after it go from
  // missing to no array to an array of another kind than text, and each relies on the one before.
  const SymbolEntry *e = slot != 0 ? SymbolSlot(slot) : nullptr;
  if (!e) err = 18803;
  else if (e->arrayNumber == 0) err = 18804;
  else if (e->value.kind != kExString) err = 18805;
  if (err != 0) {
    Fail(run, err);
    run.endNow = true;
    return;
  }
  // Copied before the dialog opens, so the symbol entry is not read again once the user has
  // answered.
  const int32_t arrayNumber = e->arrayNumber, length = e->arrayLength;
  std::vector<FileSelectPick> picks;
  if (!ProgramDialogHooks_Get().files(req, picks, Owner(run)) || picks.empty()) return void(Fail(run, 99));
  int32_t i = 0;
  for (const FileSelectPick &p : picks) {
    if (i >= kFileSelectMax || p.file.empty()) break;
    // i is raised before it is compared and used, so elements count from 1. With an array of 3 and
    // four files, the first three are stored, then the fourth gives 18806 and ends the run.
    if (++i > length) {
      Fail(run, 18806);
      run.endNow = true;
      return;
    }
    ExprValue v;
    v.kind = kExString;
    v.stringValue = TextFromFileName(p.folder + p.file);
    SetArrayElement(arrayNumber, i, v);
  }
  // The elements after the last file chosen are emptied: MFSEL gives no count, and a file of
  // an earlier, larger choice would be taken for a chosen one.
  EmptyArrayFrom(arrayNumber, i + 1);
}

}  // namespace

// The text must match kUserBreakText exactly. Without dialog state or a label taken by LAB.TOC the
// answer is false.
bool UserBreakOnLabel(const ProgramRun &run) {
  const HostLabel *label = Label(run);
  return label && label->Text() == kUserBreakText;
}

// Null when the run has no dialog state or the picture cannot be found; asking does not create the
// state.
HostPicture *CurrentPicture(const ProgramRun &run) {
  if (!run.dialogs) return nullptr;
  return static_cast<HostPicture *>(FindHostControl(run.dialogs->pictureRef, HostControlKind::Picture));
}

// Each row ties a statement number to its handler. The rows are grouped by dialog and not sorted
// by number, so a lookup must not count on their order.
const StatementRow kDialogRows[] = {
    {32, DoKbd},      {78, DoReq},       {168, DoXreq},    {98, DoOptIni},   {99, DoOptLbl},
    {100, DoOptSet},  {108, DoOptEnb},   {101, DoOptExe},  {102, DoOptRes},  {120, DoOptOne},
    {159, DoOptRead}, {160, DoOptWrite}, {125, DoOlIni},   {126, DoOlLbl},   {127, DoOlEnb},
    {128, DoOlSet},   {129, DoOlExe},    {130, DoOlRes},   {156, DoLsIni},   {157, DoLsAdd},
    {165, DoLsSize},  {158, DoLsExe},    {92, DoLsFree},   {133, DoRlIni},   {134, DoRlAdd},
    {135, DoRlExe},   {136, DoRlRes},    {81, DoLbToc},    {94, DoLabToc},   {172, DoImgToc},
    {82, DoLbClr},    {83, DoLbAdd},     {84, DoLbSel},    {85, DoLbIdx},    {86, DoLbCap},
    {95, DoLabCap},   {132, DoSelDate},  {148, DoSelCol},  {142, DoDsel},    {138, DoFsel},
    {188, DoMfsel},
};
const size_t kDialogRowCount = std::size(kDialogRows);
