// Command parser: one line of the command language split into verb, clauses and arguments.
#pragma once
#include <array>
#include <cstdint>
#include <string>

struct NExType;
struct WorkArea;

// Item slots of a CommandObject.
constexpr int kCmdItemVerb = 0;
constexpr int kCmdItemTo = 1;
constexpr int kCmdItemFrom = 2;
constexpr int kCmdItemWith = 3;
constexpr int kCmdItemOn = 4;
constexpr int kCmdItemFor = 5;
constexpr int kCmdItemRecord = 6;
constexpr int kCmdFirstArgItem = 7;
constexpr int kCmdItemCount = 33;
constexpr int kCmdMaxArgs = 26;

constexpr int kCommandTableSize = 107;
constexpr int kFileNameListSize = 250;

struct CommandItem {
  int32_t start = 0;  // 1-based position in the text; 0 = absent
  int32_t length = 0;
};

using CommandFileNames = std::array<std::string, kFileNameListSize>;

struct CommandObject {
  std::string text;  // the normalised line
  CommandItem items[kCmdItemCount];
  uint16_t verbNumber = 0;
  int32_t lastItem = 6;
  NExType *forExpr = nullptr;
  uint8_t outputMode = 5;
  int32_t scopeRecord = 0;
  uint8_t scopeMode = 0;
  WorkArea *area = nullptr;
  CommandFileNames *fileNames = nullptr;  // filled by the command executor
  bool oemLine = false;  // the line is in code page 437 (else Windows-1252)
};

struct CommandTableEntry {
  const char *word;
  int8_t argRule;      // n > 0 exactly n; 0 none; -1 none or one; -2 at least one; -3 any
  int8_t clauseRule[6];  // TO FROM WITH ON FOR RECORD: 0 not allowed, 1/3 required, 2 optional
};

// Entries 1..107; index 0 is unused.
extern const CommandTableEntry CommandTable[kCommandTableSize + 1];
extern const char *const ClauseWords[6];

void InitCommand(CommandObject &cmd, WorkArea *currentArea);
int32_t ParseCommandLine(CommandObject &cmd, const std::string &line);
int32_t CheckCommand(CommandObject &cmd, void *ownerComponent);
void DoneCommand(CommandObject &cmd);

// Compiles a FOR-style condition for an area; an empty text gives 0 and no expression.
int32_t NewCompiledExpr(const std::string &text, WorkArea *area, void *ownerComponent,
                        int32_t compareMode, NExType *&expr);
// Finishes and frees an expression made by NewCompiledExpr.
void FreeCompiledExpr(NExType *&expr);

std::string CommandVerb(const CommandObject &cmd);
uint16_t CommandNumber(const CommandObject &cmd);
std::string CommandOutputTarget(const CommandObject &cmd);
std::string CommandFromClause(const CommandObject &cmd);
std::string CommandWithClause(const CommandObject &cmd);
std::string CommandOnClause(const CommandObject &cmd);
std::string CommandForClause(const CommandObject &cmd);
int32_t CommandArgCount(const CommandObject &cmd);
std::string CommandArg(const CommandObject &cmd, int n);
std::string CommandArgStr(const CommandObject &cmd, int n);
uint8_t CommandOutputMode(const CommandObject &cmd);

// A file or folder name a typed line gives (an argument or a clause's text; the line is held in
// code page 437, that of table data) as the file layer and the error window take names: in
// Windows-1252, one pair of enclosing quotes dropped.
std::string CommandFileName(std::string_view lineText);

// The same conversion for names held as program or table text (code page 437, no quotes
// dropped), and back: a name the system gives (a file search, a dialog, a folder) becomes
// such text, so that the program can hand it on as a name again unchanged.
std::string FileNameFromText(std::string_view text);
std::string TextFromFileName(std::string_view name);

// The text of any item (0 verb, 1..6 clauses, 7..32 arguments); empty when absent.
std::string CommandItemText(const CommandObject &cmd, int item);

// Numbered setting 79 (MORVANTA.SearchMode): the string-compare mode FOR conditions are
// compiled with (0 exact, 1 a trailing "*" compares prefixes, 2 as 1 and case-blind).
extern int32_t SearchMode;
