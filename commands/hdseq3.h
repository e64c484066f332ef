// Record-scope commands: DELETE, RECALL, REPLACE, LIST, FORM (report forms), COUNT, SUM and
// XML walk the records of a table in one routine, writing through a text channel.
#pragma once
#include <cstdint>
#include <string>

#include "commands/HDSettings.h"
#include "engine/HDCmd.h"
#include "engine/HDDEF.h"
#include "support/HWpos.h"

struct NExType;

// Verb numbers of the command table that walk records.
enum : int {
  kVerbDelete = 7,
  kVerbForm = 14,
  kVerbList = 17,
  kVerbRecall = 21,
  kVerbReplace = 22,
  kVerbCount = 31,
  kVerbSum = 52,
  kVerbXml = 56,
};

// Progress modes: 0 none, 1 progress window, 2 progress window and end message.
enum : int { kProgressNone = 0, kProgressWindow = 1, kProgressWithEnd = 2 };

constexpr int kMaxFormLines = 256;
constexpr int kMaxFormItems = 251;
constexpr int kMaxFormSteps = 512;
constexpr int kMaxSumItems = 32;

// The record walk reads the numbered settings ListDelim (54) and ConvertToANSI (76).

// Walks the records of area in scope (scopeMode/scopeRecord as ScopeFirstRecNo takes them)
// that pass forExpr, doing the verb's work. target: the TO name ("" screen, "PRN" printer),
// the symbol of COUNT, or REPLACE's WITH text. list/argCount: the command's positional
// arguments (may be nullptr). formFile: FORM's report form.
int32_t ProcessRecordScope(WorkArea *area, int verb, const std::string &target, WindowHandle owner,
                           uint8_t displayMode, int progressMode, NExType *forExpr,
                           const CommandFileNames *list, int scopeMode, int32_t scopeRecord,
                           int32_t argCount, const std::string &formFile, uint8_t outputMode);

// Whether a word reads as a record number (a number, rounded to a whole one), and which.
bool ReadsAsWholeNumber(const std::string &s, int32_t &n);

// Marks every record deleted in the tables open from the current folder.
int32_t DeleteFolderTables(WindowHandle owner);
// Recalls every record of base (at depth 0; deeper only those not marked) and the records
// its POINT fields link to, following the links of recalled records table by table.
int32_t RecallLinkedRecords(WorkArea *base, int32_t &depth);

// 0 the value may be stored into the target, 1 the target is no field or symbol, 2 the types
// do not fit.
int CheckReplaceTarget(const NExType &target, const NExType &value);

// True when a FOR condition is tested on the record bytes without the evaluator (field
// against constant comparisons joined by AND and OR).
bool IsDirectCondition(const NExType &condition, const WorkArea *area);

// Text of value as an XML element body: markup and every character outside printable ASCII
// as character references (code page 437 in, ASCII out).
std::string XmlEscapedText(const std::string &value);
// A well-formed element name for a column name.
std::string XmlElementName(const std::string &name);
