// The output side of the search window without its window: which output and target are
// ready, what the target controls show for a profile, the output file a program or a
// listing gets, the temporary output names, the form-size list and the map window's size.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct WorkArea;
struct NExType;
struct FieldListBuffer;

enum SearchOutputKind : int { okEdit = 1, okList = 2, okBrowse = 3, okProfile = 4, okAction = 5 };
enum SearchTarget : int { stNone = 0, stText = 1, stRtf = 2, stScreen = 3, stClipboard = 4 };

// RTF file kinds 0..7 and their extensions.
enum OutputFileKind : int { fkText = 0, fkRtf = 1, fkHtml = 2, fkChart = 3, fkPoints = 4, fkLoc = 5, fkXml = 6, fkPsc = 7 };
extern const std::array<const char *, 8> SearchOutputExtensions;

// A profile caption's marker and what it makes of the RTF target; later rows win.
struct CaptionMarker {
  std::vector<const char *> markers;  // any of them in the caption
  int kind;                           // OutputFileKind
  int caption;                        // message of the RTF target's caption
  bool checksRtf;                     // the RTF target is checked
};
extern const std::vector<CaptionMarker> CaptionMarkers;

// The output and target controls of the search window.
struct SearchOutputState {
  int kind = okEdit;
  int target = stNone;      // recorded also while the target box is hidden
  bool targetBoxVisible = false;
  int fileKind = fkText;
  std::string textName, rtfName;  // the two target edits
  int profileLine = -1, actionLine = -1;
  std::string profileCaption;     // caption of the chosen profile line
  bool xml = false;               // the program-wide XML flag
  bool convertToAnsi = true;      // setting 76
  // Set by the state update:
  bool outputReady = false, targetReady = false;
  bool listButtons = false, browseButton = false, xmlEnabled = false, ansiEnabled = true;
  bool rtfEnabled = false;
  int textCaption = 666, rtfCaption = 667;
};

// The temporary name: TempFileName followed by TempFileCount (for example "$temp1").
std::string TempOutputName();
// Every output with a target raises the count; after 255 comes 0.
void AdvanceTempCount();

// One of the five output buttons (tag = kind).
void SelectOutputKind(SearchOutputState &s, int kind);
// One of the four target buttons (tag = target).
void SelectTarget(SearchOutputState &s, int target);
void SetXmlFlag(SearchOutputState &s, bool on);
// The output and target part of the window's state update.
void UpdateOutputState(SearchOutputState &s);

// The output file name the target gives ("" for none): the RTF name with "ASC" in place of
// its extension when it holds ".RTF" (the program writes marked-up text and converts it).
std::string OutputFileName(const SearchOutputState &s);
// The interpreter's output format for a profile or action: 2 RTF, 5 ANSI, else 0.
int ProgramOutputFormat(const SearchOutputState &s);
// After an output with a target: target names that held the temporary name take the new one.
void RenameTemporaryTargets(SearchOutputState &s);
// A screen or clipboard target is emptied before the output, so that a failed output
// never shows what an earlier one left in the file.
void EmptyTemporaryTarget(const std::string &fileName);

// The map path of an output: an RTF target whose non-empty ".PTM" file the program wrote
// without failing, asked for by the map button.
// An output file there that cannot be looked at is an error pushed (and no map).
bool MapOutputReady(const SearchOutputState &s, const std::string &outputFile, bool failed, bool mapRequested);

// Errors pushed while an output ran mark it failed, whoever pushed them.
class OutputErrorWatch {
 public:
  OutputErrorWatch();
  bool ErrorsPushed() const;
  // The errors pushed since the push count `since` were dealt with: they mark nothing.
  void Excuse(uint32_t since);

 private:
  uint32_t pushes_;
};

// The map window's width or height: the setting when it lies between the least size and
// the screen less 100, else three quarters of the screen, which also becomes the setting.
int32_t MapWindowExtent(int32_t &setting, int32_t least, int32_t screen);

// The list output: LIST, or XML with the XML flag, of the records that satisfy the condition
// (none: all) into the file, with the chosen fields (none: all), its counter window, and the
// question before an existing file is overwritten. 0 or the error id.
int32_t ListFoundRecords(WorkArea *area, const FieldListBuffer *fields, uint16_t count, NExType *condition,
                         const std::string &fileName, bool xml, void *owner);

// The delimiter list of listings: lines tab, comma, semicolon and "other character".
constexpr int kDelimOtherLine = 3;
// The line that shows a delimiter (setting 54) and the text of line 3 for it.
int ListDelimLine(uint8_t delimiter);
std::string ListDelimOtherText(uint8_t delimiter);
// The delimiter lines 0..2 set; 0 for line 3, which asks for a character.
uint8_t ListDelimOfLine(int line);

// The form the edit output uses: the work area's, else the one FormFileName finds, which
// is then kept in the area.
std::string EditFormOfArea(WorkArea *area);
// The edit output's caption: message 661, with " (" + the form's name + ")" when the
// form's name differs from the table's.
std::string EditOutputCaption(const std::string &formFile, const std::string &tableFile);
// A form chosen with the edit output's "..." button: when it is not the current one it
// becomes the area's form and is remembered in the settings registry for the table's next
// opening. True when it changed.
bool ChooseEditForm(WorkArea *area, const std::string &chosenFullName);

// Lines of the form-size list (classes 5..13): "height * width", in brackets when the
// screen is lower or narrower than the class.
std::vector<std::string> FormSizeLines(int screenWidth, int screenHeight);
// The line the list shows for the current class.
int FormSizeLineOfClass(int formSize);
// Leaving the list on a line: a bracketed line gives the current class back, another line
// its class (line + 5).
int FormSizeOfLine(const std::vector<std::string> &lines, int line, int current);
