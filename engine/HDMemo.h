// Memo files (.DBT): the text of a memo field lives in 512-byte blocks of the table's memo
// file, the field holds the number of the memo's first block. Reading, copying to and from
// text files, searching, and editing memos and text files in the text editor window.
//
// None of these writes the table record: a routine that changes the field puts the new block
// number into the caller's record buffer, and the caller writes the record.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/HDDEF.h"

constexpr int32_t kMemoBlockSize = 512;
constexpr int32_t kMemoBufferSize = 65520;
constexpr uint8_t kMemoEndMark = 0x1A;
// A memo ends with two end marks; reading stops at the first.
constexpr int32_t kMemoEndMarks = 2;
// Longest text the editor can save whole (its buffer less the room it keeps for one line).
constexpr int32_t kMemoEditorMax = 64496;

// Font names of the memo editor, chosen by index 0..16 (numbered setting 11).
extern std::array<std::string, 17> MemoFontNames;

// Where the memo editor was last; left -1: not placed yet.
struct MemoEditorPlacement {
  int32_t left = -1;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
};
extern MemoEditorPlacement MemoEditorPlace;

// The memo file of a field: its name with the extension DBT; a name without a folder lies
// beside the table.
std::string MemoFileName(const WorkArea *area, int field);
// A buffer for any memo of the field's memo file, however long: the file's size + 1, at least
// kMemoBufferSize. 0, or the I/O result of a memo file that is there but cannot be measured
// (a smaller buffer would cut a long memo without a word); a missing one takes the least.
int32_t WholeMemoCapacity(const WorkArea *area, int field, int64_t &capacity);

// Makes an empty memo file (two zeroed blocks, the next free block in the header) under
// name when no file is there; an existing file is left as it is. 0, or the I/O error.
int32_t CreateEmptyMemoFile(const std::string &name);

// On entry length is the buffer's capacity, on exit the number of text bytes read (the end
// mark not counted). A field holding nothing, blanks or "0" is no memo (length 0).
int32_t ReadMemo(const WorkArea *area, const uint8_t *record, int field, uint8_t *buffer, int32_t &length);
// Conversion modes: 0 none, 1 ANSI to OEM, 2 OEM to ANSI, 3 ANSI to ASCII.
int32_t MemoToFile(const WorkArea *area, const uint8_t *record, int field, const std::string &fileName,
                   int mode);
int32_t FileToMemo(const WorkArea *area, uint8_t *record, int field, const std::string &fileName, int mode);
// Stores length bytes of text as a new memo at the end of the field's memo file and puts its
// block number into the record.
int32_t BufferToMemo(const WorkArea *area, uint8_t *record, int field, const uint8_t *data, int32_t length);
// caseFlag 0 compares case-blind (code page 437), 1 exactly; found is 1 when the text occurs.
int32_t MemoSearch(const WorkArea *area, const uint8_t *record, int field, const std::string &text,
                   uint8_t &found, int caseFlag);
// The memo part of FULLTEXT: true when the field's memo holds the word, case ignored.
bool MemoHoldsWord(WorkArea *area, const uint8_t *record, int field, const std::string &word);
// editable goes in true when the memo may be changed and comes back true when the user saved.
int32_t EditMemoField(WorkArea *&area, uint8_t *record, int field, int fontIndex, int fontSize,
                      const std::string &caption, bool &editable, void *owner);
// The ED command: a name with "*" or "?" is a mask for the file selection first.
int32_t EditTextFile(const std::string &name, const std::string &caption, bool readOnly, void *owner,
                     bool clipboard, bool oem);

// ---- the windows, reached through hooks; the defaults show nothing and never block

// One memo in the text editor window.
struct MemoEditSession {
  void *owner = nullptr;
  std::string caption;
  bool editable = false;              // in: the text may be changed
  std::vector<std::string> lines;     // in and out: the lines in the Windows code page
  std::string fontName;               // in and out: the user may choose another font
  int32_t fontSize = 0;
  MemoEditorPlacement *placement = nullptr;  // left -1: centre on the owner
  bool saved = false;                 // out: the user saved
  bool modified = false;              // out: the text was changed
};
using MemoEditorFn = void (*)(MemoEditSession &session);
extern MemoEditorFn MemoEditorHook;  // default: closed at once, nothing saved

// One text file in the text editor window (load, show or copy to the clipboard, save with a
// .BAK copy); errors it pushes are shown by EditTextFile.
struct TextFileEditSession {
  void *owner = nullptr;
  std::string fileName;
  std::string caption;
  bool readOnly = false;
  bool clipboard = false;
  bool oem = false;       // loaded from code page 437
  bool asShown = false;   // saved as shown (else in code page 437)
};
using TextFileEditorFn = void (*)(const TextFileEditSession &session);
extern TextFileEditorFn TextFileEditorHook;  // default: nothing

// File selection for a mask: true with the chosen file's full name, false when cancelled.
using MemoFileSelectFn = bool (*)(const std::string &mask, std::string &chosen, void *owner);
extern MemoFileSelectFn MemoFileSelectHook;  // default: cancelled
