// Index building for work areas (INDEX ON), opening an area's index, FIND, ERASE and the
// full-text test behind FULLTEXT.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/HDDEF.h"
#include "engine/HDIndx3.h"

// Numbered settings read by the builder.
extern int32_t PageSizeMB;   // 65
extern int32_t IndexLevel2;  // 99: more records than this are collected and sorted
extern int32_t IndexCount;   // 100: more records than this show a progress window

// Progress window of a long build; step answers false when the user stopped the job.
struct IndexProgressService {
  void (*start)(const std::string &caption, const std::string &text, int32_t maximum);
  bool (*step)(int32_t position);
  void (*done)();
};
extern IndexProgressService IndexProgressHooks;

// File-exists question before an existing index is replaced: 0 continue (keep it), 2 overwrite,
// 3 cancel. The headless default cancels.
using IndexExistsQuestionFn = int (*)(const std::string &question, const std::string &continueCaption,
                                      bool continueEnabled, const std::string &overwriteCaption, void *owner);
extern IndexExistsQuestionFn IndexExistsQuestionHook;

// Shows long builds in the progress window and asks the replace question with the
// file-exists dialog (both reached through the text channel's window hooks). The program
// calls it at start; without it builds stay quiet and the question cancels.
void ConnectIndexDialogs();

// Memo search of FULLTEXT: true when the memo of the field holds the word (case ignored).
using FullTextMemoSearchFn = bool (*)(WorkArea *area, const uint8_t *recordBuffer, int field,
                                      const std::string &word);
extern FullTextMemoSearchFn FullTextMemoSearchHook;

int32_t OpenAreaIndex(WorkArea *area, IndexHandle *&index, NExType *&keyExpr, bool recordCountCheck,
                      bool checkOnly, const std::string &fileName, bool search, bool clearPending);
int32_t BuildIndex(WorkArea *area, IndexHandle *&index, NExType *&keyExpr, void *owner, int existsMode,
                   bool search, bool reuse, int32_t keyLength, const std::string &fileName,
                   const std::string &keyText, bool rawKeys);
int32_t SeekKey(WorkArea *area, IndexHandle *&index, const std::string &key, bool exact);
int32_t EraseFiles(int count, const std::vector<std::string> &names);
uint8_t FullTextMatch(std::string_view words, WorkArea *area, uint8_t *recordBuffer, int32_t mode,
                      int32_t caseFlag);
// True when FullTextMatch on that area in that mode reads only character fields: it can then
// neither push an error nor run a memo search or a show expression.
bool FullTextIsQuiet(const WorkArea *area, int32_t mode);
// FULLTEXT's words split at commas and upcased (unless the case counts) once, for many records.
struct FullTextWords {
  std::vector<std::string> words;
  int32_t mode = 1;
  bool upcase = true;
};
FullTextWords PrepareFullTextWords(std::string_view words, int32_t mode, int32_t caseFlag);
// FullTextMatch with prepared words; -1 when the area is not quiet in their mode (then ask
// FullTextMatch).
int FullTextMatchPrepared(const FullTextWords &w, const WorkArea *area, const uint8_t *record);

// Key length of a new index for the longest sampled key, or for a given length.
int32_t BuildKeyLength(int32_t length, bool given);

// One-time start: the symbol table's index hooks, the evaluator's full-text hook and the
// record layer's index services.
void InitIndexBuilding();
