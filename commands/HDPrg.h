// Programs of the statement language (.PRF): the compiler, the run state of one program
// window and the execution loop. The status window only shows this state; everything here
// runs without a window.
#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/HDDEF.h"
#include "engine/NPScan.h"
#include "support/HSTxt4.h"
#include "support/HSuh58.h"
#include "support/HWpos.h"

// ---- compiled program

constexpr int kOpcodeCount = 192;  // opcodes 0..191
constexpr int kMaxOperands = 10;
constexpr int kMaxIncludes = 16;
constexpr size_t kOperandTextMax = 255;
constexpr size_t kLabelNameMax = 40;
constexpr int kCallStackDepth = 8;
constexpr int kTableSlotCount = 128;
constexpr int kFieldListSize = 250;

// Opcodes the compiler and the loop know by number.
enum ProgramOpcode : uint8_t {
  kOpComment = 0, kOpCommentMode = 3, kOpJnf = 12, kOpJneof = 13, kOpJa = 15, kOpJb = 16, kOpJmp = 23,
  kOpCall = 24, kOpJe = 70, kOpJae = 72, kOpJbe = 73, kOpJne = 104, kOpTxtGo = 117,
};

// Keyword of each opcode; entry 0 is never matched.
extern const char *const StatementKeywords[kOpcodeCount];
// True for the ten jumps whose whole operand text is a label.
bool IsLabelOpcode(uint8_t opcode);

// One compiled line. Kept in a record list, so it holds no owning C++ members: the
// expression caches are plain pointers that the run frees.
struct ProgramStatement {
  uint8_t opcode = 0;
  uint8_t textLength = 0;
  char text[kOperandTextMax] = {};  // OperandText
  uint16_t operandStart[kMaxOperands] = {};
  uint16_t operandLength[kMaxOperands] = {};
  int32_t jumpTarget = 0;  // statement holding the label line (32 bits: MaxLine may pass 65,535)
  int32_t sourceLine = 0;
  int32_t targetCode = 0;
  uint32_t symbolGeneration = 0;  // INC, DEC: targetCode is the symbol's slot in this generation
  int32_t fileIndex = 0;  // 0 the program file, 1..16 an include file
  NExType *cachedExprA = nullptr;
  NExType *cachedExprB = nullptr;

  std::string_view OperandText() const { return {text, textLength}; }
  void SetOperandText(std::string_view s);
};

struct ProgramLabel {
  uint8_t nameLength = 0;
  char name[kLabelNameMax] = {};
  int32_t statementIndex = 0;  // the statement after the label line

  std::string_view Name() const { return {name, nameLength}; }
};

// Operand i (1..10) of a statement; an unused one is empty.
std::string OperandAt(const ProgramStatement &st, int i);

// Compile error kinds (9 is not used). 11 and 12 refuse what the stored statement cannot hold.
enum CompileErrorKind : int32_t {
  kCeOpen = 1, kCeIncludeMissing = 2, kCeLabelTwice = 3, kCeUnknownKeyword = 4, kCeParentheses = 5,
  kCeQuote = 6, kCeTooManyLines = 7, kCeUnknownLabel = 8, kCeTooManyOperands = 10,
  kCeLineTooLong = 11, kCeTooManyIncludes = 12, kCeTooManyLabels = 13,
};

// Where a compile error was found and what it was.
struct CompileResult {
  std::string errorText;  // first error (no memo), at most 255 characters
  int32_t fileIndex = 0;
  int32_t line = 0;
  int32_t kind = 0;
  std::string heading;
};

// ---- the program window's state

struct ProgramRun;

// Everything that the Parts keep in the program status window: the compiled lists, the
// file names, the fields the interpreter shares with the window. One per run (RunProgramFile)
// or per compile-and-run cycle of the editor window.
struct HProgram {
  HProgram();
  ~HProgram();
  HProgram(const HProgram &) = delete;
  HProgram &operator=(const HProgram &) = delete;

  bool reportErrors = false;
  std::string outputTarget;
  std::string programFile;
  std::string programPath;  // programFile as a full path, taken when a run starts (PROGRAMNAME)
  std::array<std::string, kMaxIncludes + 1> sourceFiles;
  int32_t includeCount = 0;
  int32_t errorHandlerIndex = 0;
  int64_t opCount = 0;  // statements since the window's timer last read it
  int64_t lastTick = 0;
  RecordList statements;  // ProgramStatement
  RecordList labels;      // ProgramLabel
  bool compiled = false;
  std::array<WorkArea *, kTableSlotCount + 1> tableSlots{};  // slots 1..128
  // The table file each slot held when it was filled: a slot whose area has closed or
  // taken another table since is no slot any more.
  std::array<std::string, kTableSlotCount + 1> tableSlotFiles;
  std::vector<std::string> fieldList;                       // at most 250 names of 128
  WindowHandle ownerComponent = nullptr;
  ProgramRun *run = nullptr;  // the run in progress, for the status display

  int32_t StatementCount() const { return statements.Count; }
  ProgramStatement *Statement(int32_t i) {
    return reinterpret_cast<ProgramStatement *>(statements.Record(i));
  }
  const ProgramLabel *Label(int32_t i) const {
    return reinterpret_cast<const ProgramLabel *>(labels.Record(i));
  }
};

// Windows alive; the list names take a number from it.
extern int32_t ProgramDepth;

// Compiles programFile with its includes. With memo every error becomes a line of it;
// without, the first error stops the compile. Returns the compiled flag.
bool CompileProgram(HProgram &prog, CompileResult &result, TextMemoLink *memo);
// Sets the program file and compiles; true when compiling FAILED.
bool CompileFile(HProgram &prog, const std::string &fileName, CompileResult &result, TextMemoLink *memo);

// ---- globals of the interpreter

// Trace flags StatusFlag, ListFlag, StepFlag, EchoFlag are numbered settings 44-47
// (commands/HDSettings.h).
extern bool DebugAllowed;          // the interpreter/editor window is open
extern uint8_t OutputFormat;       // 0..8
extern int32_t RunNumberCounter;   // last run number drawn (20001..22000)

// ---- the run

// A statement's handler: reads the statement and the run state, sets run.errorCode on
// failure (and run.endNow for the errors that end the run at once).
using StatementHandler = void (*)(ProgramRun &run, ProgramStatement &st);
struct StatementRow {
  uint8_t opcode;
  StatementHandler run;
};

// The run's own text file (TXT statements): one at a time, closed at the end of the run.
struct ProgramTextFile {
  TextFile file;
  uint8_t mode = 0;    // 0 none, 1 open for reading, 2 open for writing
  AppendStart append;  // writing: where the lines since the creation or the append begin
  ProgramTextFile() = default;
  ProgramTextFile(const ProgramTextFile &) = delete;
  ProgramTextFile &operator=(const ProgramTextFile &) = delete;
  ~ProgramTextFile() { Close(); }
  // Closes the file; pending lines that cannot be written are taken back with all lines since
  // the creation or the append (the file ends as it did then). 0, or the error pushed.
  int32_t Close();
};

// The run's file search (FFND, NFND): what the mask matched, and the next one to give.
struct ProgramFileSearch {
  struct Found {
    std::string name;
    int32_t attributes = 0;
  };
  bool active = false;
  std::vector<Found> found;
  size_t next = 0;
};

// A record buffer the run put aside while another table is current; it goes back only to
// the table it was made for, and only while that table's records still fit in it.
struct ParkedBuffer {
  uint8_t *data = nullptr;
  WorkArea *area = nullptr;
  std::string fileName;
  int32_t length = 0;
};

// The dialogs and host controls of a run (commands/HDPrgAsk); made on first use.
struct ProgramDialogState;

struct ProgramRun {
  HProgram &prog;
  WorkArea *&currentArea;
  uint8_t *&recordBuffer;
  NExType *&filter;
  std::string defaultTarget;
  TextMemoLink *outputMemo = nullptr;
  bool closeAllAtEnd = false;
  bool freeFilterAtEnd = false;
  bool interactive = false;
  bool skipNameCheck = false;
  bool searchFolders = false;

  int32_t index = 0;  // current statement, 1-based
  int32_t errorCode = 0;
  uint8_t errorMode = 0;  // 0 stop, 1 ask, 2 capture
  bool equal = true, above = false, found = false, eof = false;
  std::array<int32_t, kCallStackDepth> callStack{};
  int callDepth = 0;
  int32_t handlerIndex = 0;  // 0 none, -1 entered in this run
  int32_t savedError = 0;
  int32_t savedIndex = 0;
  int32_t runNumber = 0;
  std::string programVersion = "unknown";
  TextChannel outputChannel;
  bool conNewLine = true;  // CON starts a new memo line
  uint64_t ops = 0;  // statements run, for the end-of-run report
  std::chrono::steady_clock::time_point startTime;
  bool endNow = false;  // a statement ended the run at once
  bool exitRun = false; // EXIT or FREE
  bool stopped = false;  // ended by a stop request (user break), which no error mode catches
  ProgramTextFile textFile;
  ProgramFileSearch fileSearch;
  std::shared_ptr<ProgramDialogState> dialogs;
  std::shared_ptr<void> album;  // ALB statements (commands/HDPrgAlbum.h); released with the run

  // Record buffers. The caller's buffer stays the caller's: the run never frees it. Every
  // buffer the run allocates is kept in ownedBuffers and freed at the end at the latest.
  uint8_t *startBuffer = nullptr;
  WorkArea *startArea = nullptr;
  std::string startFile;      // the start table's full file name
  int32_t startLength = 0;    // the start table's record length: what the caller's buffer holds
  int32_t bufferLength = 0;   // bytes of the record in recordBuffer
  std::vector<std::unique_ptr<uint8_t[]>> ownedBuffers;
  std::array<ParkedBuffer, kWorkAreaSlots + 1> savedBuffers;
  std::vector<uint8_t> recordCopy;  // CRDB, DLDB
  bool hasRecordCopy = false;
  int32_t indexCursor = 0;  // INDANC, INDANCGO
  uint32_t indexPage = 0;
  // Work areas whose master and second index the run exchanged (XCHI) and not back again,
  // with the table they held then.
  std::array<std::string, kWorkAreaSlots + 1> swappedIndexes;

  ProgramRun(HProgram &p, WorkArea *&area, uint8_t *&buffer, NExType *&flt)
      : prog(p), currentArea(area), recordBuffer(buffer), filter(flt) {}

  // Adds a line to the output memo (code page 437 text shown as Windows-1252).
  void MemoLine(std::string line) const;
  // The operand of value kind: "&text" is evaluated once, anything else is the literal.
  bool OperandValue(const std::string &operand, std::string &result, size_t maxLength = 255);
  // A value operand that becomes visible text: trimmed, one pair of enclosing quotes dropped.
  bool TextOperandValue(const std::string &operand, std::string &result);
  // A value operand that names a file or folder: program text is in code page 437, names
  // are taken in Windows-1252.
  bool FileOperandValue(const std::string &operand, std::string &name);
  // Compiles operand text into the statement's cache B (or A); 0, base + 1 or base + 2.
  int32_t CacheOperandExpr(ProgramStatement &st, int32_t base, std::string_view text, bool cacheA = false);
  uint64_t OperationCount() const { return ops; }
};

// Stores a value into the symbol name as it is (no expression is built from it, so any
// text round-trips); integers go into real symbols too. 0 or the symbol table's error id.
int32_t StoreSymbolValue(const std::string &name, const ExprValue &value, WorkArea *area = nullptr);
int32_t StoreSymbolText(const std::string &name, const std::string &text, WorkArea *area = nullptr);
int32_t StoreSymbolInt(const std::string &name, int32_t n, WorkArea *area = nullptr);

// Frees the expression caches of every statement (end of a run, CAO).
void FreeStatementCaches(HProgram &prog);

// The output line of a run ended by a stop; a typed command that a stop broke ends with it too.
inline constexpr const char *kUserBreakLine = "User break.";

// Runs the program: 0 ended without error, 1 error (report in errorText), 2 user break.
uint8_t InterpretProgram(HProgram &prog, const std::string &fileName, WorkArea *&currentArea,
                         uint8_t *&recordBuffer, NExType *&filter, const std::string &defaultTarget,
                         TextMemoLink *outputMemo, std::string &errorText, bool closeAllAtEnd,
                         bool freeFilterAtEnd, bool interactive, bool skipNameCheck, bool searchFolders);

void SetRunOptions(HProgram &prog, uint8_t outputFormat, bool reportErrors);

// The system variables that only a running program knows: IDEOUTPUT (the output format) and
// PROGRAMNAME (the innermost running program's full path). False for every other number; the
// window library's SystemVariableHook adds the screen's values and passes the rest here.
bool ProgramSystemValue(int32_t number, ExprValue &value);

// The user's break (Esc in the status window, its close, Halt) and the end request are the
// application's one stop state (platform/os/osend.h): the run reads it before and after each
// statement and after the step panel and the error question, and ends as a user break.

// Runs a program file from anywhere (command executor, forms, the taxonomy program);
// true when the run ended without error. A failure is shown in a message box.
bool RunProgramFile(WorkArea *&currentArea, uint8_t *&recordBuffer, const std::string &fileName,
                    TextMemoLink *outputMemo, WindowHandle owner, bool reportErrors, bool freeFilterAtEnd,
                    bool interactive, const std::string &defaultTarget, bool skipNameCheck,
                    bool searchFolders);

// ---- hooks of the program window (headless defaults do nothing)

// Lets pending window messages run (Esc may request a break meanwhile).
extern void (*ProgramMessagesHook)(HProgram &prog);
// Status display, listing and step panel before a statement of an interactive run.
extern void (*TraceStepHook)(ProgramRun &run);
// The program window appears (visible) for the run and goes away after it.
extern void (*ProgramWindowHook)(HProgram &prog, bool visible);

// Each record APR or APB appended: the open application base counts them for its progress
// display. The default counts nothing (no base is open).
extern void (*RecordAppendedHook)();

// Statement groups: each module of statements lists its rows here.
extern const StatementRow kDirectiveRows[];
extern const size_t kDirectiveRowCount;
extern const StatementRow kFlowRows[];
extern const size_t kFlowRowCount;
extern const StatementRow kTableRows[];
extern const size_t kTableRowCount;
extern const StatementRow kSystemRows[];  // numbered settings and the registry
extern const size_t kSystemRowCount;
extern const StatementRow kPictureRows[];  // pictures without a window
extern const size_t kPictureRowCount;
extern const StatementRow kFormRows[];  // forms and the memo editor
extern const size_t kFormRowCount;
extern const StatementRow kChartRows[];  // VECDRAW, GRAPH, VECCHRT
extern const size_t kChartRowCount;
extern const StatementRow kSelectRows[];  // RSUB, RSEL, MSELECT
extern const size_t kSelectRowCount;

// The chart statements' way to the chart program. run shows the chart window of the file
// and returns 0 or the error id it pushed (the default has no chart windows and pushes
// 33300201); windowShown and showWindow read and set the program window's visibility,
// which a chart window may change.
struct ProgramChartServices {
  int32_t (*run)(void *owner, const std::string &fileName, bool batch);
  bool (*windowShown)(HProgram &prog);
  void (*showWindow)(HProgram &prog, bool visible);
};
extern ProgramChartServices ProgramChartHooks;
void ProgramChartHooks_Reset();

// ---- tables of a run (work areas, records, indexes)

// The current table gets its record buffer: the one parked for it, or a new blank one.
bool AttachRecordBuffer(ProgramRun &run);
// Puts the current buffer aside for the current table.
void ParkRecordBuffer(ProgramRun &run);
// FILE: opens the table (or, without a name, leaves or closes the current one); 0 or the
// statement's error number.
int32_t SelectTableFile(ProgramRun &run, const std::string &name, const std::string &slot);
// Start of a run: a current table without a buffer gets one of the run.
void BeginTableRun(ProgramRun &run);
// End of a run: the caller's table current again with the caller's buffer, index exchanges
// undone, the program's indexes closed, the run's buffers freed.
void EndTableRun(ProgramRun &run, const std::string &fileName);
// Output and file statements: commands/HDPrgOut.h.
