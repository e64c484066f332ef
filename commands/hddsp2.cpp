/*
 * Writes listings of table files, program status, a table's structure, memory variables and the
 * tree of linked tables, and counts the filled field values of the open tables. Each listing opens
 * a text channel, writes numbered lines until one fails, and closes the channel through
 * CloseChannel, which keeps the earlier error. ListStatus and ListMemoryVariables can append to a
 * caller's vector instead and then never open a channel. The work areas come from the global
 * WorkAreaTable and the variables from DynSymb. ListStatus runs FilledValueCount, which reads the
 * open tables record by record and leaves its speed in FilledValueRate.
 */
#include "commands/hddsp2.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/HDIO.h"
#include "engine/HDIndx3.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "platform/os/osnames.h"
#include "engine/NPScan.h"
#include "platform/os/osfile.h"
#include "support/HSTxt4.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

// Filled values counted per millisecond by the last FilledValueCount that ran to its end and took
// at least one millisecond; a quicker or a failed count leaves the former figure.
double FilledValueRate = 0.0;

namespace {

// Type letters of the structure listing by internal field type.
constexpr char kStructureLetters[] = "CNDLMFGRH";

struct OwnerName {
  int32_t owner;
  const char *name;
};
// Owner numbers shown by name; OwnerText shows one not listed here as its number.
constexpr OwnerName kOwnerNames[4] = {
    {1050, "APPL"}, {1030, "DB_PRG"}, {2000, "DB_PRG USER"}, {1031, "DB_FRM"}};

// Pads with blanks up to n bytes but never cuts, so a longer text pushes the columns after it to
// the right.
std::string Padded(std::string s, int n) {
  if (static_cast<int>(s.size()) < n) s.append(static_cast<size_t>(n) - s.size(), ' ');
  return s;
}

// Closes the channel; a failure is pushed as closeId unless an earlier error is the result.
int32_t CloseChannel(TextChannel &ch, int32_t result, int32_t closeId, const std::string &toName) {
  // The channel is closed whatever result says. With an earlier error in result, a failure of the
  // close itself is dropped, so the caller gets the first cause.
  int32_t r = CloseTextChannel(ch, true, true);
  if (r != 0 && result == 0) return PushErr(closeId, r, toName);
  return result;
}

std::string CurrentFolderText() { return OsCurrentFolder(); }

}  // namespace

// Heap figures: what malloc handed out, what the process holds in memory, its address space.
void HeapSizes(int64_t &allocated, int64_t &committed, int64_t &total) {
  // uordblks counts the blocks in use inside the heap, hblkhd the large blocks malloc maps on
  // their own; neither includes the other, so the sum is what was handed out.
  struct mallinfo2 mi = mallinfo2();
  allocated = static_cast<int64_t>(mi.uordblks + mi.hblkhd);
  // Both figures stay 0 when the status file cannot be read or lacks the line.
  committed = 0;
  total = 0;
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line)) {
    auto kb = [&](const char *key, int64_t &out) {
      size_t n = std::char_traits<char>::length(key);
      // Compares the start of the line, so the key has to include its colon to match one entry.
      if (line.compare(0, n, key) != 0) return;
      std::istringstream s(line.substr(n));
      int64_t v = 0;
      s >> v;
      // The system gives these figures in kB: "VmRSS:   5120 kB" is read as 5120, the unit being
      // left in the stream, and becomes 5242880 bytes.
      out = v * 1024;
    };
    kb("VmRSS:", committed);
    kb("VmSize:", total);
  }
}

// Sets dots from the right. 1234567 first becomes "1234.567"; that is 8 characters, more than 7,
// so the second dot goes in at 8 - 7 = 1 and gives "1.234.567". 123456 stops at "123.456", which
// has exactly 7.
std::string GroupedCountText(int32_t n) {
  std::string s = IntStr(n);
  if (s.size() > 3) s.insert(s.size() - 3, ".");
  if (s.size() > 7) s.insert(s.size() - 7, ".");
  return s;
}

// Replaces text rather than adding to it: owner 1050 gives "LIB APPL", an owner not in the table
// its plain number.
void OwnerText(int32_t owner, std::string &text) {
  for (const OwnerName &o : kOwnerNames)
    if (o.owner == owner) {
      text = std::string("LIB ") + o.name;
      return;
    }
  text = IntStr(owner);
}

// Builds the commands that create a variable again: a DEFINE line and, when there is a text, a
// second line that sets it. Name X, type N and text "a + b" give "DEFINE X,N" and "LET X,(a + b)";
// an empty text leaves the DEFINE alone, without a line end.
std::string SymbolProgramText(const std::string &name, const std::string &typeName, bool formula,
                              const std::string &text) {
  std::string out = "DEFINE " + name + "," + typeName;
  if (text.empty()) return out;
  // The command parser splits arguments at blanks and commas outside quotes and brackets,
  // so a text holding such a separator is bracketed to stay the second argument.
  bool split = false;
  // The quote character that is open, or 0 outside quotes. Only the same character closes it, so
  // an apostrophe inside double quotes is plain text.
  char quote = 0;
  int depth = 0;
  for (char c : text) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      // Inside brackets a quote character is not tracked; there the bracket depth alone hides the
      // separators.
      if (depth == 0) quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // A closing bracket without an opening one is ignored. A negative depth would hide every
      // later separator from the depth == 0 test.
      if (depth > 0) --depth;
    } else if (depth == 0 && (c == ' ' || c == ',' || c == '\xF0' || c == ';')) {
      // Reached outside quotes and brackets only: "a b" is split and gets brackets, while "'a b'"
      // and "f(a, b)" stay as they are.
      split = true;
    }
  }
  std::string value = split ? "(" + text + ")" : text;
  out += "\r\n";
  out += formula ? "FUNCTION " : "LET ";
  out += name + "," + value;
  return out;
}

// ---------------------------------------------------------------- DIR, DISPLAY FILES

int32_t ListTableFiles(const std::string &toName, uint8_t outputMode, uint8_t displayMode, WindowHandle owner) {
  // Lists the tables of the current folder, one line each. A table already open is described from
  // its work area; any other is opened just long enough to read its record count and date.
  std::vector<OsDirEntry> files;
  OsListFolder(CurrentFolderText(), "*.DBF", files);
  // Folders whose names match the pattern are taken out first, so that the size below is the
  // number of lines to come and the progress count ends at the right total.
  files.erase(std::remove_if(files.begin(), files.end(), [](const OsDirEntry &e) { return e.isFolder; }),
              files.end());
  // Limits the size before the cast, which could otherwise turn negative.
  const int32_t tables = static_cast<int32_t>(std::min<size_t>(files.size(), INT32_MAX));
  TextChannel ch;
  InitTextChannel(ch, 0);
  int32_t r = OpenTextChannel(ch, toName, 313, 0, 214, 10, 100, outputMode, true, displayMode, owner, nullptr,
                              false, false);  // messages: 313, 214
  if (r != 0) {
    PushErr(27010100, r, toName);
    // error ids: 27010300
    return CloseChannel(ch, 27010100, 27010300, toName);
  }
  // A long listing shows its progress as record listings do, when the channel counts none.
  std::unique_ptr<CountWindowLink> progress;
  if (!ch.count && tables >= kDirCountFrom)
    progress = StartCountWindow(owner, 313, 0, 0, CountStep(tables), 0, tables, false, std::string());
  int32_t result = 0;
  int32_t ordinal = 0;
  for (const OsDirEntry &e : files) {
    ++ordinal;
    std::string full = CurrentFolderText() + "/" + e.name;
    std::string key = full;
    NormalizeTableName(key);
    // A nonzero task means the table is open already; its area is used and must not be closed
    // here.
    int task = WorkAreaOfFile(key, false);
    WorkArea *area = task ? WorkAreaTable[static_cast<size_t>(task)] : nullptr;
    bool openedHere = false;
    int32_t openResult = 0;
    if (!area) {
      // A table that cannot be opened is shown as such; its error is no error of the listing.
      bool pendingBefore = ErrorPending();
      // Notes whether errors were waiting before the attempt: the stack is cleared after a failed
      // open only if it was empty, so that an older error is not lost with the new one.
      openResult = OpenTable(full, area, false, true, owner, 0, 0);
      if (openResult != 0 || !area) {
        if (!pendingBefore) ClearErrorStack();
        area = nullptr;
        // An open that reports success but gives no area is made a failure too, because the branch
        // below for opened tables reads through area.
        if (openResult == 0) openResult = -1;
      } else {
        openedHere = true;
      }
    }
    std::string line = Padded(e.name, 14);
    if (openResult != 0) {
      line += MsgText(315);
    } else {
      if (openedHere)
        line += MsgText(317);
      else
        line += MsgText(316) + " (Task" + IntStr(task, 3) + ")";
      line = Padded(line, 40);
      line += IntStr(area->recordCount, 8) + " " + MsgText(165);
      std::string date;
      // The date is left off when the header has none or when it cannot be turned into text.
      if (area->headerDate > 0 && DateText(area->headerDate, date)) line += "   " + date;
    }
    r = WriteTextChannel(ch, line, ordinal, 0, true);
    // Closes the table before the result of the write is looked at, so a failed write leaves no
    // work area open. The line is complete by now; area must not be used after this.
    if (openedHere) CloseWorkArea(area, false);
    if (r != 0) {
      result = PushErr(27010200, r, toName);
      break;
    }
    // The window steps a copy, so ordinal, which numbers the lines, is not touched by it. A false
    // answer ends the listing with 27010605.
    int32_t counter = ordinal;
    if (progress && !progress->StepCount(counter, 0)) {
      // error ids: 27010605
      result = PushErr(27010605, 0, toName);
      break;
    }
  }
  if (progress) progress->EndCount(0, 0, 0, std::string());
  // ordinal is still 0 only when the folder holds no table; the listing then consists of this one
  // message.
  if (result == 0 && ordinal == 0) {
    r = WriteTextChannel(ch, MsgText(321), 1, 0, true);
    if (r != 0) result = PushErr(27010500, r, toName);
  }
  // error ids: 27010300
  return CloseChannel(ch, result, 27010300, toName);
}

// ---------------------------------------------------------------- DISPLAY STATUS

int32_t ListStatus(WorkArea *current, const std::string &toName, uint8_t outputMode,
                   std::vector<std::string> *target, WindowHandle owner, uint8_t displayMode) {
  // With a target the channel is neither initialised nor opened, so that path has to return before
  // CloseChannel at the end.
  TextChannel ch;
  if (!target) {
    InitTextChannel(ch, toName.empty() ? 0 : 1);
    int32_t r = OpenTextChannel(ch, toName, 323, 0, 163, 1, 100, outputMode, true, displayMode, owner, nullptr,
                                false, false);  // messages: 323, 163
    if (r != 0) {
      PushErr(27030100, r, toName);
      // error ids: 27030800
      return CloseChannel(ch, 27030100, 27030800, toName);
    }
  }
  int32_t counter = 0;
  // One numbering runs through the head, the work areas and their index lines. Adding to target
  // cannot report an error, so the error branches below concern the channel.
  auto put = [&](const std::string &line) -> int32_t {
    ++counter;
    if (target) {
      target->push_back(line);
      return 0;
    }
    return WriteTextChannel(ch, line, counter, 0, true);
  };

  int64_t allocated = 0, committed = 0, total = 0;
  HeapSizes(allocated, committed, total);
  // The whole head is built before its first line is written. FilledValueCount reads every record
  // of the tables it counts, so large open tables delay the listing here.
  const std::string head[5] = {
      MsgText(300) + VersionText(true),
      MsgText(301) + CurrentFolderText(),
      MsgText(314) + SizeText(allocated) + " / " + SizeText(committed) + " / " + SizeText(total),
      MsgText(299) + IntStr(SymbolTableUsage()) + "%",
      MsgText(302) + GroupedCountText(FilledValueCount(false)),
  };
  int32_t result = 0;
  for (const std::string &line : head) {
    int32_t r = put(line);
    if (r != 0) {
      result = PushErr(27030200, r, toName);
      break;
    }
  }
  // The test of result also ends the loop after a failed index line, which sets result without a
  // break.
  for (int n = 1; result == 0 && n <= kWorkAreaSlots; ++n) {
    WorkArea *a = WorkAreaTable[static_cast<size_t>(n)];
    if (!a) continue;
    std::string line = (a == current) ? " ->  " : "     ";
    // An area that holds a slot but has no table file is still listed, as closed; empty slots are
    // passed over.
    if (a->HasTableFile()) {
      // A path as long as its column or longer keeps a blank before the next column.
      const std::string path = ShownFileName(a);
      line += (a->baseArea == 1 ? "!" : " ") + IntStr(n, 2) + " : " +
              Padded(path, std::max(50, static_cast<int>(path.size()) + 1));
      line += "R:" + IntStr(a->recordCount, 7) + " C:" + IntStr(a->cacheSize, 7);
    } else {
      line += IntStr(n, 3) + "   (CLOSED)";
    }
    int32_t r = put(line);
    if (r != 0) {
      result = PushErr(27030300, r, toName);
      break;
    }
    // A table with a master index gets a second line with the index file, key expression, key type
    // and key length, and the creation date if there is one.
    if (a->HasTableFile() && a->masterIndex) {
      const IndexHeader &h = a->masterIndex->header;
      std::string ix = "           Index " + OsShownPaths(IndexHooks.fileName(a->masterIndex)) + " on " + IndexKeyExprText(h) +
                       (h.keyType == 0 ? ", C" : ", N") + ", " + IntStr(h.keyLength);
      std::string created;
      if (h.creationDate > 0 && DateText(h.creationDate, created)) ix += " created " + created;
      r = put(ix);
      if (r != 0) result = PushErr(27030400, r, toName);
    }
  }
  if (target) return result;
  // error ids: 27030800
  return CloseChannel(ch, result, 27030800, toName);
}

// ---------------------------------------------------------------- DISPLAY STRUCTURE

int32_t ListTableStructure(WorkArea *area, const std::string &toName, uint8_t outputMode, WindowHandle owner,
                           uint8_t displayMode) {
  // With nothing to show, it returns 0 before a channel is opened. The tests depend on their
  // order: IsOpenWorkArea has to accept the pointer before HasTableFile is called through it.
  if (!area || !IsOpenWorkArea(area) || !area->HasTableFile()) return 0;
  TextChannel ch;
  InitTextChannel(ch, 0);
  int32_t r = OpenTextChannel(ch, toName, 320, 0, 163, 1, area->fieldCount + 5, outputMode, true, displayMode,
                              owner, nullptr, false, false);  // messages: 320, 163
  if (r != 0) {
    PushErr(27020100, r, toName);
    // error ids: 27021100, 27020200, 27020300, 27020400
    return CloseChannel(ch, 27020100, 27021100, toName);
  }
  // Each line is kept with the error id to push if writing it fails, so one loop can write them
  // all and still tell which part failed.
  std::vector<std::pair<std::string, int32_t>> lines;
  lines.push_back({MsgText(318), 27020200});
  lines.push_back({MsgText(319), 27020300});
  lines.push_back({"", 27020400});
  for (const FieldDesc &f : area->fields) {
    std::string line = f.name + "\t\t";
    // A type beyond ftPoint is shown as '?', which keeps the index from running past the letters.
    line += f.type <= ftPoint ? kStructureLetters[f.type] : '?';
    line += "\t" + IntStr(f.length, 6);
    // Only numeric fields show decimals: length 10 with 2 decimals reads "10,2".
    if (f.type == ftNumeric) line += "," + IntStr(f.decimals);
    // error ids: 27020500, 27020600, 27020700, 27020800, 27020900, 27021000
    lines.push_back({line, 27020500});
  }
  lines.push_back({"", 27020600});
  lines.push_back({MsgText(214) + ShownFileName(area) + (area->fileMode == 0 ? " SHARED" : " EXCLUSIV"), 27020700});
  lines.push_back({Padded("DBC", 16) + " : " + IntStr(WorkAreaNumber(area), 7), 27020800});
  lines.push_back({Padded(MsgText(221), 16) + " : " + IntStr(area->recordLength, 7), 27020900});
  lines.push_back({Padded(MsgText(165), 16) + " : " + IntStr(area->recordCount, 7) + MsgText(322) +
                       IntStr(area->cacheSize, 7),
                   27021000});
  int32_t result = 0;
  int32_t counter = 0;
  for (const auto &[text, id] : lines) {
    r = WriteTextChannel(ch, text, ++counter, 0, true);
    if (r != 0) {
      result = PushErr(id, r, toName);
      break;
    }
  }
  // error ids: 27021100
  return CloseChannel(ch, result, 27021100, toName);
}

// ---------------------------------------------------------------- DISPLAY MEMORY

int32_t ListMemoryVariables(const std::string &toName, uint8_t outputMode, uint8_t displayMode,
                            std::vector<std::string> *target, WindowHandle owner) {
  // No symbol table, or an empty one, is no error: nothing is opened or written.
  if (!DynSymb || DynSymb->count <= 0) return 0;
  TextChannel ch;
  if (!target) {
    InitTextChannel(ch, 0);
    int32_t r = OpenTextChannel(ch, toName, 324, 0, 163, 1, DynSymb->count, outputMode, true, displayMode, owner,
                                nullptr, false, false);  // messages: 324, 163
    if (r != 0) {
      PushErr(27040100, r, toName);
      // error ids: 27040300
      return CloseChannel(ch, 27040100, 27040300, toName);
    }
  }
  // A named destination gets commands that define the variables again; the screen and a target get
  // lines meant for reading.
  const bool programForm = !toName.empty() && !target;
  int32_t result = 0;
  for (int32_t n = 1; n <= DynSymb->count; ++n) {
    const SymbolEntry *e = SymbolSlot(n);
    // Unused slots are skipped, but n goes on counting and is also the line number given to the
    // channel, so those numbers can have gaps.
    if (!e || e->name.empty()) continue;
    const std::string typeName(ExprTypeName(e->value.kind));
    std::string text;
    if (programForm) {
      // A command file: its lines are read as typed lines, in the code page of the screen.
      text = TranslatedCopy(SymbolProgramText(e->name, typeName, e->formula != 0, e->Text()), kOemToAnsi);
    } else {
      text = e->name + " : " + typeName;
      if (const std::string &t = e->Text(); !t.empty()) text += e->formula ? " = FUNCTION(" + t + ")" : " = " + t;
      // An owner above the last work area slot is named by OwnerText; one from 1 to kWorkAreaSlots
      // is the work area of that number; 0 or less adds nothing.
      if (e->owner > kWorkAreaSlots) {
        std::string o;
        OwnerText(e->owner, o);
        text += " | " + o;
      } else if (e->owner >= 1) {
        // The owning area may be closed by now, so its slot is tested before the alias is asked
        // for.
        const WorkArea *a = WorkAreaTable[static_cast<size_t>(e->owner)];
        text += a ? " | TAB \"" + TableAlias(a) + "\"" : std::string(" | nil");
      }
    }
    if (target) {
      target->push_back(text);
      continue;
    }
    int32_t r = WriteTextChannel(ch, text, n, 0, true);
    if (r != 0) {
      result = PushErr(27040200, r, toName);
      break;
    }
  }
  if (target) return result;
  // error ids: 27040300
  return CloseChannel(ch, result, 27040300, toName);
}

// ---------------------------------------------------------------- DISPLAY BASE

namespace {

// The state of one export, passed by reference through the recursion so that the line numbers and
// the list of tables met cover the whole tree. It does not own the channel, which must outlive it.
struct BaseExport {
  TextChannel *ch;
  std::string toName;
  std::string visited;  // "#alias#" of every table met
  int32_t counter = 0;
};

// Writes a table as a block from "C+" with its alias to "C-", and inside it, by recursion, a block
// for each linked table. If A points to B and C, the order is C+ A, S+, the pointer field, C+ B,
// C-, R+, the second field, C+ C, C-, and the closing C-.
int32_t WriteStructureBlock(BaseExport &x, const WorkArea *area) {
  const std::string alias = TableAlias(area);
  int32_t r = WriteTextChannel(*x.ch, "C+\r\n" + alias, ++x.counter, 0, true);
  if (r != 0) return PushErr(27070400, r, x.toName);
  // The marks on both sides make the search exact: alias AB is not found inside "#ABC#".
  const std::string marker = "#" + alias + "#";
  if (x.visited.find(marker) == std::string::npos) {
    // Has to be noted before the links are followed. With A pointing to B and B back to A, the
    // second visit to A then writes an empty block and the recursion ends.
    x.visited += marker;
    bool first = true;
    for (int f = 1; f <= static_cast<int>(area->fields.size()); ++f) {
      const FieldDesc &d = area->Field(f);
      if (d.type != ftPoint || d.linkedArea == 0) continue;
      const WorkArea *linked = WorkAreaTable[d.linkedArea];
      if (!linked) continue;
      r = WriteTextChannel(*x.ch, first ? "S+" : "R+", ++x.counter, 0, true);
      if (r != 0) return PushErr(27070500, r, x.toName);
      // Cleared only once a link has been written, so pointer fields skipped above do not use up
      // the "S+".
      first = false;
      r = WriteTextChannel(*x.ch, "." + FieldAlias(area, f), ++x.counter, 0, true);
      if (r != 0) return PushErr(27071000, r, x.toName);
      r = WriteStructureBlock(x, linked);
      // Every level adds its own entry on the way up, so a failure deep in the tree leaves a trail
      // of them.
      if (r != 0) return PushErr(27070900, r, x.toName);
    }
  }
  r = WriteTextChannel(*x.ch, "C-", ++x.counter, 0, true);
  if (r != 0) return PushErr(27070600, r, x.toName);
  return 0;
}

}  // namespace

int32_t ExportBaseStructure(WorkArea *area, const std::string &toName, uint8_t outputMode, WindowHandle owner,
                            uint8_t displayMode) {
  // Only an area marked as base (baseArea 1) is exported; for any other the call returns 0 and
  // writes nothing.
  if (!area || !IsOpenWorkArea(area) || !area->HasTableFile() || area->baseArea != 1) return 0;
  TextChannel ch;
  InitTextChannel(ch, 0);
  int32_t r = OpenTextChannel(ch, toName, 320, 0, 163, 1, area->fieldCount + 5, outputMode, true, displayMode,
                              owner, nullptr, false, false);
  if (r != 0) {
    PushErr(27070100, r, toName);
    // error ids: 27070800
    return CloseChannel(ch, 27070100, 27070800, toName);
  }
  BaseExport x{&ch, toName, {}, 0};
  int32_t result = 0;
  r = WriteTextChannel(ch, ";C: Base structure of " + FileNamePart(ShownFileName(area)), ++x.counter, 0, true);
  if (r != 0) result = PushErr(27070200, r, toName);
  // Each step runs only while result is 0, so a failure falls through to the one close at the end.
  if (result == 0) {
    r = WriteTextChannel(ch, ";D: 10,BASE.CFG,,0,0,0", ++x.counter, 0, true);
    if (r != 0) result = PushErr(27070300, r, toName);
  }
  if (result == 0) {
    r = WriteStructureBlock(x, area);
    if (r != 0) result = PushErr(27070700, r, toName);
  }
  // error ids: 27070800
  return CloseChannel(ch, result, 27070800, toName);
}

// ---------------------------------------------------------------- filled values

int32_t FilledValueCount(bool includePool) {
  using Clock = std::chrono::steady_clock;
  // Counts the fields that hold a value in all records of the open tables. A failed allocation or
  // read gives 0 for the whole count, not the part reached so far.
  const auto start = Clock::now();
  std::string current = CurrentFolderText();
  // The folder gets a closing separator so that it can be compared with the pool path; the test
  // below also tries a backslash ending.
  if (current.empty() || !IsDirSep(current.back())) current += '/';
  // Names compared as the file layer finds them.
  const std::string &pool = PoolPath;
  const bool poolIsCurrent = !pool.empty() && (OsSameNameCaseBlind(pool, current) ||
                                               OsSameNameCaseBlind(pool, CurrentFolderText() + "\\"));
  int32_t count = 0;
  for (int n = 1; n <= kWorkAreaSlots; ++n) {
    WorkArea *a = WorkAreaTable[static_cast<size_t>(n)];
    if (!a || !a->HasTableFile()) continue;
    // A table lies in the pool when the pool path plus its bare file name gives its full name
    // again. Such tables are left out unless the caller asks for them or the pool is the current
    // folder.
    if (!pool.empty() && OsSameNameCaseBlind(a->fileName, pool + FileNamePart(a->fileName)) && !includePool &&
        !poolIsCurrent)
      continue;
    std::vector<uint8_t> buffer;
    try {
      buffer.assign(static_cast<size_t>(a->recordLength) + 1, ' ');
    } catch (...) {
      return 0;
    }
    for (int32_t rec = 1; rec <= a->recordCount; ++rec) {
      if (ReadRecord(a, rec, buffer.data()) != 0) return 0;
      for (int f = 1; f <= static_cast<int>(a->fields.size()); ++f) {
        std::string text;
        if (GetFieldText(a, buffer.data(), f, text, 255) != 0) return 0;
        TrimStrRight(text);
        // A blank field counts for no type, so the cases below deal only with texts that have
        // characters.
        if (text.empty()) continue;
        switch (a->Field(f).type) {
          case ftChar: case ftDate: case ftGraphic: ++count; break;
          case ftNumeric: case ftMemo: case ftPoint:
            // A zero counts as not filled. The number may stand right-aligned in its field, so
            // leading blanks are removed first: "   0" is compared as "0".
            if (TrimmedCopy(text) != "0") ++count;
            break;
          case ftLogical:
            // A question mark is a logical field without a value; any other character in it
            // counts.
            if (text != "?") ++count;
            break;
          default: break;
        }
      }
    }
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  // A count done in under a millisecond would divide by zero, so the former rate is kept.
  if (ms > 0) FilledValueRate = static_cast<double>(count) / static_cast<double>(ms);
  return count;
}
