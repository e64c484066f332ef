// The text editor's core: moving text between files, memory buffers and the editor's list
// of lines, the old ".WS" word-processor form, and the editing rules that do not need a
// window (caret position, Ctrl+T, the whole-word find). The window is support/win/HWTEdit2.
//
// Stored text is code page 437 with CR LF line ends and one Ctrl-Z at the end; the editor's
// lines are Windows-1252 without line ends.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using EditLines = std::vector<std::string>;

constexpr int32_t kEditBufferSize = 65520;
// Largest file or saved text (Ctrl-Z included) the editor takes; what it saves it can open again.
constexpr int32_t kEditTextMax = 65520 - 1024;
constexpr uint8_t kEditEndMark = 26;

// Splits text into lines: CR LF, LF and CR each end a line, an empty line stays, Ctrl-Z ends
// the text, text after the last line end is a last line.
EditLines SplitEditText(const uint8_t *data, size_t length);

// Loads a text file (at most kEditTextMax bytes) into lines, ".WS" text converted and, with
// oemToAnsi, translated to Windows-1252. Errors are shown with the owner; true when none was.
bool LoadMemoFile(const std::string &fileName, EditLines &lines, void *owner, bool oemToAnsi);
// Saves the lines (the old file kept as .BAK); a text too long is refused whole. Errors are
// shown with the owner; true when none was. Without toOem the lines are saved as shown.
bool SaveMemoFile(const std::string &fileName, const EditLines &lines, void *owner, bool toOem = true);
// The lines into a buffer of kEditBufferSize bytes: CR LF after every line, trailing empty
// lines dropped, one Ctrl-Z (counted in length), blanks behind, translated to code page 437
// (with toOem). A text that does not fit in kEditTextMax bytes gives 34100101 (pushed) and length 0.
int32_t MemoToBuffer(uint8_t *buffer, const EditLines &lines, int32_t &length, bool toOem = true);
// Bytes the lines take in a buffer (Ctrl-Z included); beyond kEditTextMax they cannot be saved.
int64_t MemoBufferLength(const EditLines &lines);
// Text beginning with ".WS" (any case) becomes the system's '|0' markup; other text is copied
// unchanged. length is the source's length on entry and the target's on exit; nothing is read
// past length nor written past capacity.
void ConvertWsText(int32_t &length, const uint8_t *source, uint8_t *target, bool lineEnds,
                   size_t capacity = kEditBufferSize);
// 1-based line and column of selStart in the lines (each line end counts one character).
void MemoCaretPos(const EditLines &lines, int32_t selStart, int32_t &column, int32_t &line);

// Ctrl+T at caret (0-based) in line: a run of blanks, or a word and the delimiter after it.
void DeleteWordRight(std::string &line, int32_t caret);
bool IsEditDelimiter(char c);
// Characters that continue a word for the whole-word find (Windows-1252).
bool IsEditWordChar(char c);
// First occurrence of what in text at or after from (-1 when none): without matchCase both
// compared in upper case; with wholeWord only where no word character stands either side.
int64_t FindEditText(const std::string &text, size_t from, const std::string &what, bool matchCase,
                     bool wholeWord);
