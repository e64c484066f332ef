// Numbered settings: the 164 settings of the database program, their table, their text
// form and the settings file in the user-data folder; and the list of bases (BASES.DAT).
//
// Every setting is bound to one program variable. Settings whose module lives below the
// commands (string routines, file layer, error stack, dialogs, table layer) keep their
// variable there and are bound to it; the variables of every other setting are declared
// here, with their start values, for the modules that read them.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/HSfil2.h"
#include "support/HWGraph.h"

constexpr int kSettingCount = 164;

// How a setting's variable is held.
enum class SettingVar : uint8_t {
  None,
  Str,    // std::string
  I32,    // int32_t
  U16,    // uint16_t, numbers limited to 0..65535
  U8,     // uint8_t, numbers limited to 0..255
  Bool,   // bool, any number but 0 is on
  Flag8,  // uint8_t 0 or 1
  Real,   // double
  Style,  // uint8_t font style bits: bold starts them over, the others add
  Fixed,  // bool that stays on whatever is set
};

// Adjusts a number on its way to the variable; false leaves the variable as it is.
using SettingRule = bool (*)(double &v);

// Special handling of a setting's text.
enum SettingFlag : uint8_t {
  kSetFontName = 1,      // cut to 30 characters
  kSetPoolFolder = 2,    // empty means the current folder; always ends in a separator
  kSetShownWithSep = 4,  // read back with a trailing separator
  kSetWidth4 = 8,        // read back with one decimal, at least 4 wide
  kSetReadsZero = 16,    // always reads back 0
  kSetBtnFace = 32,      // kBtnFaceText stands for the system button-face colour
  kSetOwnedBelow = 64,   // a text of a lower module, not yet built when this one starts
};

// One row a setting: reading, writing, resetting and the range checks all go by it.
struct SettingDef {
  int number;         // its place in the table
  const char *group;  // module that owns the variable, at most 20 characters
  const char *name;   // at most 20 characters
  char type;          // C text, I integer, R real
  const char *defaultText;
  int32_t release;    // 25 or 26: the settings file that introduced it
  SettingVar kind;
  void *variable;
  const char *startText;  // the variable's value at program load and after a reset
  SettingRule rule;       // nullptr: every number is taken
  uint8_t flags;          // SettingFlag bits
};
// Entries 1..164; entry 0 is empty.
extern const SettingDef SettingDefs[kSettingCount + 1];

// The value of setting n as text, cut to maxLength. 41020101 (n < 1), 41020201 (n > 164).
int32_t GetSettingText(int n, std::string &text, size_t maxLength = 255);
// Sets setting n from text: outer quotes dropped, "default" takes the listed default,
// numbers read with ParseReal. 41010101 (n < 1), 41010201 (n > 164), 41010301 no number;
// after an error the variable is unchanged.
int32_t SetSettingText(int n, std::string_view text);
// "GROUP.Name" of setting n (emptied first). 41030101 (n < 1), 41030201 (n > 164).
int32_t SettingLabel(int n, std::string &text, size_t maxLength = 255);

// Settings file kinds: 26 "Vendrix26.dat", 25 the older "VENDRIX.DAT" (user-data folder).
constexpr const char *kSettingsFile26 = "Vendrix26.dat";
constexpr const char *kSettingsFile25 = "VENDRIX.DAT";
// Reads (writeFlag 0) or writes (1) the settings file. Failure numbers: 0 done (or no
// user-data folder), 1 cannot open, 2 a line was refused, 3 not written (the error of
// SaveListFile pushed), 4 label, 5 value,
// 6 the file is there and could not be read (a failing disk, no rights). A refused line is
// passed over and the rest of the file is still read; the result then says 2. A failed write
// leaves the previous file as it was; after a read that gave 6 nothing is written over it, or the
// person's settings would give way to the defaults. A read that gives 6 pushes it
// (PushUnreadFile).
int32_t ReadWriteSettingsFile(int kind, int writeFlag);
// After a read that gave 6: true, and what PushUnreadFile needs to tell it again (a read
// before the error stack was made pushed nothing).
bool SettingsFileUnread(UnreadFile &file);

// Rows (height, width) of the screen-size classes 0..13 (font-size class, setting 6).
struct ScreenClass {
  int32_t height;
  int32_t width;
};
extern const std::array<ScreenClass, 14> ScreenClasses;

// The system button-face colour as setting 159 holds it (reads back as 13160658).
constexpr int32_t kBtnFaceColour = static_cast<int32_t>(0x8000000F);
constexpr int32_t kBtnFaceText = 13160658;

// ---- list of bases
struct BaseSizeEntry {
  std::string name;   // upper case, blanks as "~", at most 64 characters; "" = free
  int32_t value = 0;  // 0 = free
};
constexpr int kBaseListSize = 64;
constexpr const char *kBasesFile = "BASES.DAT";
extern std::array<BaseSizeEntry, kBaseListSize> BaseSizeList;

void SetBaseSize(std::string_view name, int32_t value);  // value 0 is ignored
int32_t BaseSize(std::string_view name);                 // 0 when not listed
void LoadBasesFile();
// Writes the list into the user-data folder; not when its file there could not be read at the
// load (its other bases' sizes would be lost). 0, or the error of SaveListFile (pushed).
int32_t SaveBasesFile();
// The name as the list compares it: upper case (code page 437), blanks as "~".
std::string BaseListName(std::string_view name);

// ---- variables of the settings (number: group)
// Settings bound elsewhere: 26 Language, 43 DateType, 80 ASCIISort, 158 DecimalType
// (support/HSstr1.h); 36 PoolPath (support/HSfil2.h); 60 ShowWarningErrors
// (support/hserr2.h); 59 ListItemHeight, 90 OpenWithinFrame, 138 SystemButtonPt,
// 143 SystemFont, 144 SystemFontSize, 160 SystemBtHeight (support/HWpos.h); 30 ShowDel
// (engine/HDDEF.h); 88 NoCacheMemory (engine/HDIO.h); 130 AdmitLocalPrj,
// 140 CheckConflicts (engine/HDUSE.h); 64 BufferSizeMB, 75 PageOpenKB (engine/HDIndx3.h);
// 65 PageSizeMB, 99 IndexLevel2, 100 IndexCount (engine/HDIbuild.h); 81 ShowMaxGraphMB,
// 82 GraphSizeRequest, 85 GraphDrive, 101 ShowGraphSize, 110 CopyImage, 122 GraphTextLines
// (support/HWGraph.h).

// HDFRM: the form runtime.
extern std::string Font0, Font1, Font2, Font3, Font4, Font5, Font6, Font7;  // 1-4, 66-69
// The sizes of form labels, data fields and list boxes (5, 49, 73) the file reads back.
constexpr int32_t kFormFontSizeMin = 6, kFormFontSizeMax = 24;
extern int32_t EditFontSize;         // 5
extern int32_t FormSize;             // 6: screen-size class 5..13
extern int32_t LineHeight;           // 7
extern int32_t ButtonHeight;         // 14
extern double HeightAddjust;         // 15
extern std::string FormTarget;       // 27
extern int32_t ShowProfilError;      // 31
extern int32_t ShowFieldHints;       // 32
extern int32_t SubFieldColor;        // 35
extern int32_t ConnRequestSave;      // 38
extern int32_t CheckPageConsistency; // 39
extern std::string GraphicDirectory; // 48
extern int32_t LabelFontSize;        // 49
extern int32_t CheckConnections;     // 58
extern int32_t ButtonFontSize;       // 61
extern int32_t MemoFontSize;         // 62
extern int32_t RequestSave;          // 70
extern int32_t ListBoxFontSize;      // 73
extern int32_t ShowListBoxHint;      // 74
extern bool BreadCrumb;              // 83
extern int32_t LBHorScrBar;          // 87
extern int32_t ShowBlueHint;         // 89
extern int32_t CitLocCheck;          // 96
extern int32_t CitLocShow;           // 97
extern int32_t AltPlus;              // 98
extern int32_t GraphExtendedSelect;  // 103
extern int32_t NumFieldLeftAlign;    // 104
extern int32_t LowerMargin;          // 106
extern bool BetterDelInfo;           // 108
extern std::string DocumentDirectory;  // 111
extern bool FormSizeMax;             // 128
extern int32_t SubFieldColorDis;     // 136
extern std::string LabelFontName, EditFontName, LBFontName, BtFontName;  // 150-153
extern int32_t FormColour;           // 159: kBtnFaceColour for the system colour

// HDDEF: database defaults.
extern uint16_t MaxDynamicSymbols;   // 8
extern uint16_t MaxKeyWide;          // 28
extern uint8_t CarryOn;              // 29
extern std::string WorkingDir;       // 109

// HDCON: connected records.
extern uint16_t MaxConnectShow;      // 9
extern uint16_t ListPortion;         // 53 (ListPortion%)
extern uint16_t MaxRecursion;        // 55
extern bool ExtCountMode;            // 71
extern bool ShowGraphHint;           // 84

// HDSEL: record selection.
extern uint16_t MaxSelectShow;       // 10
extern uint8_t ShowDeletedItems;     // 33
extern uint8_t ShowDeleteSign;       // 34
extern uint8_t ShowHint;             // 86
extern int32_t FrecMinCheck;         // 94
extern int32_t FrecShow;             // 95
extern bool StrictSelect;            // 120

// HDMEMO and TEXTEDIT: memos and the text editor.
extern int32_t TextFont;             // 11
extern int32_t TextFontSize;         // 12
extern int32_t EditWindowWidth;      // 145
extern int32_t EditWindowHeight;     // 146
extern int32_t EditWindowPosX;       // 162
extern int32_t EditWindowPosY;       // 163

// MORVANTA: the taxonomy application.
extern int32_t Run26;                // 13: start counter
extern int32_t OptionHeight;         // 16
extern int32_t OptionWidth;          // 17
extern int32_t ArcFileSize;          // 22
extern int32_t ArcFileNum;           // 23
extern std::string TempFileName;     // 24
extern uint8_t TempFileCount;        // 25
extern bool AlbumCacheMess;          // 41
extern int32_t SearchFormWidth;      // 42
extern int32_t ReorgOptions;         // 52
extern int32_t SearchFormHeight;     // 63
extern uint8_t TextSearchMode;       // 77
extern int32_t MrvXPos, MrvYPos;     // 91, 92
extern int32_t FldListWidth;         // 112
extern int32_t FldListHeight;        // 131
extern int32_t MapXSize, MapYSize;   // 132, 133
extern double PointCorrection;       // 137
extern int32_t AlbumMemory;          // 139
extern int32_t WWidth, WHeight;      // 148, 149
extern int32_t BaseFontSizeCorr;     // 156
extern int32_t BaseFontColour;       // 157
extern int32_t BaseFontBGColour;     // 161

// HDBROWSE: the browse window.
extern double XFaktor;               // 18
extern double YFaktor;               // 19
extern int32_t MinXWidth;            // 20
extern bool KeepPosition;            // 102

// APPCOML and HDCOM: the command window.
extern int32_t MaxHistory;           // 21
extern int32_t ComLineWidth;         // 78
extern int32_t ComLineHeight;        // 105
extern int32_t MemoColour;           // 124
extern uint8_t MemoStyle;            // 125: font style bits
extern std::string MemoFont;         // 126
extern int32_t MemoFontPt;           // 127

// HDSEQ: listings (37 CdfMarker of group HDAPP is AppendCdfMarker, commands/hdapp4.h).
extern uint8_t ListDelim;            // 54
extern uint8_t ExtListMode;          // 72
extern bool ConvertToANSI;           // 76

// HDPRG: the program interpreter (its four trace flags start every run off).
extern bool StatusFlag, ListFlag, StepFlag, EchoFlag;  // 44-47
extern int32_t MaxLine;              // 56
extern int32_t MaxLabel;             // 57
extern bool AllowPool;               // 107

// HWXSEL: the program selection dialog.
extern int32_t ShowTruePrfNames;     // 40
extern int32_t XSelHeight;           // 141
extern int32_t XSelWidth;            // 142

// HDIO, HDFILE, HDUSE: record i/o, files, table use.
extern std::string DocFolder;        // 121
extern std::string LastCreatePath;   // 123
extern bool UpdateKeys;              // 147: always on
extern int32_t DirSelWidth;          // 154
extern int32_t DirSelHeight;         // 155

// MAP and WORDMILL.
extern std::string MapDataPath;      // 93
extern bool WriteFDV1;               // 129

// VDXIDE: the interpreter/editor window.
extern int32_t IdeFontSize;          // 113
extern std::string IdeFontName;      // 114
extern int32_t IdeXPos, IdeYPos;     // 115, 116
extern int32_t IdeXSize, IdeYSize;   // 117, 118
extern std::string IdeSourcePath;    // 119
extern int32_t IdeFontColour;        // 134
extern uint8_t IdeFontStyle;         // 135: font style bits
extern int32_t IdeTabs;              // 164

// Places 50 and 51 have no setting; their lines are kept as read so the file keeps all
// 164 places.
extern std::string UnusedSetting50, UnusedSetting51;

// Font style bits of settings 125 and 135.
enum : uint8_t { kStyleBold = 1, kStyleItalic = 2, kStyleUnderline = 4, kStyleStrikeOut = 8 };

// Back to the start values (tests, and a program that wants a clean slate).
void ResetSettingsToStartValues();
