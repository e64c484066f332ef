/*
 * Keeps the program's numbered settings in plain global variables and moves them as text between a
 * table, the callers and a file in the user-data folder. SettingDefs links each number to a
 * variable, its storage kind, a range rule and flags; SetSettingText parses and adjusts a text on
 * the way in, and GetSettingText turns the variable back into text. ReadWriteSettingsFile runs
 * both over the file, and a failed read blocks later writing so that a file not fully read is not
 * replaced. A second part holds a small list of bases with one number each, loaded, looked up and
 * saved under the same guard. Start values are stored while the program's globals are constructed,
 * before a file is read.
 */
#include "commands/HDSettings.h"

#include "engine/HDCmd.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "commands/hdapp4.h"
#include "engine/HDDEF.h"
#include "engine/HDIO.h"
#include "engine/HDIbuild.h"
#include "engine/HDIndx3.h"
#include "engine/HDUSE.h"
#include "platform/os/osfile.h"
#include "platform/os/osnames.h"
#include "support/HSDsk17.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/HWpos.h"
#include "support/hserr2.h"

// FormSize is an index into this table, so the number of entries is tied to the upper limit 13 in
// the FormSize row and in LineHeightRule. Inserting an entry in the middle would give the numbers
// in existing settings files a different screen class.
const std::array<ScreenClass, 14> ScreenClasses = {{{600, 800},
                                                     {600, 1024},
                                                     {600, 1280},
                                                     {768, 1024},
                                                     {768, 1200},
                                                     {800, 1024},
                                                     {800, 1280},
                                                     {800, 1500},
                                                     {900, 1200},
                                                     {1024, 1280},
                                                     {1024, 1600},
                                                     {1200, 1600},
                                                     {1536, 2048},
                                                     {1800, 2400}}};

// ---- the variables (start values; ResetSettingsToStartValues repeats them)
std::string Font0, Font1, Font2, Font3, Font4, Font5, Font6, Font7;
// FormSize picks the screen class from which LineHeightRule derives a missing LineHeight. FormSize
// has the lower setting number, so a file written here sets it first; changing it later does not
// recompute LineHeight.
int32_t EditFontSize, FormSize, LineHeight, ButtonHeight;
// A percentage typed as a whole-number setting but held in a double, so a text such as 97.5 keeps
// its fraction. Values outside 80 to 120 become 100.
double HeightAddjust;
std::string FormTarget;
int32_t ShowProfilError, ShowFieldHints, SubFieldColor, ConnRequestSave, CheckPageConsistency;
std::string GraphicDirectory;
int32_t LabelFontSize, CheckConnections, ButtonFontSize, MemoFontSize, RequestSave, ListBoxFontSize,
    ShowListBoxHint;
bool BreadCrumb;
int32_t LBHorScrBar, ShowBlueHint, CitLocCheck, CitLocShow, AltPlus, GraphExtendedSelect,
    NumFieldLeftAlign, LowerMargin;
bool BetterDelInfo;
std::string DocumentDirectory;
bool FormSizeMax;
int32_t SubFieldColorDis;
std::string LabelFontName, EditFontName, LBFontName, BtFontName;
int32_t FormColour;

// The table keeps the address of a variable without its type, and StoreWhole casts it back by the
// row's kind. Changing a variable's type here therefore needs the same change of kind in its row,
// or the store writes the wrong number of bytes.
uint16_t MaxDynamicSymbols, MaxKeyWide;
uint8_t CarryOn;
std::string WorkingDir;

uint16_t MaxConnectShow, ListPortion, MaxRecursion;
bool ExtCountMode;
bool ShowGraphHint;

uint16_t MaxSelectShow;
uint8_t ShowDeletedItems, ShowDeleteSign, ShowHint;
int32_t FrecMinCheck, FrecShow;
bool StrictSelect;

int32_t TextFont, TextFontSize, EditWindowWidth, EditWindowHeight, EditWindowPosX, EditWindowPosY;

int32_t Run26, OptionHeight, OptionWidth, ArcFileSize, ArcFileNum;
std::string TempFileName;
uint8_t TempFileCount;
bool AlbumCacheMess;
int32_t SearchFormWidth, ReorgOptions, SearchFormHeight;
uint8_t TextSearchMode;
int32_t MrvXPos, MrvYPos, FldListWidth, FldListHeight, MapXSize, MapYSize;
double PointCorrection;
int32_t AlbumMemory, WWidth, WHeight, BaseFontSizeCorr, BaseFontColour, BaseFontBGColour;

// XFaktor is shown, and so also saved, with one decimal, while YFaktor goes through the free form
// and keeps more of its fraction.
double XFaktor, YFaktor;
int32_t MinXWidth;
bool KeepPosition;

int32_t MaxHistory, ComLineWidth, ComLineHeight, MemoColour;
// A set of style bits rather than a number on a scale; StoreWhole keeps only the bits for bold,
// italic, underline and strike-out from what is set.
uint8_t MemoStyle;
std::string MemoFont;
int32_t MemoFontPt;

uint8_t ListDelim, ExtListMode;
bool ConvertToANSI;

bool StatusFlag, ListFlag, StepFlag, EchoFlag;
int32_t MaxLine, MaxLabel;
bool AllowPool;

int32_t ShowTruePrfNames, XSelHeight, XSelWidth;

std::string DocFolder, LastCreatePath;
bool UpdateKeys;
int32_t DirSelWidth, DirSelHeight;

std::string MapDataPath;
bool WriteFDV1;

int32_t IdeFontSize;
std::string IdeFontName;
int32_t IdeXPos, IdeYPos, IdeXSize, IdeYSize;
std::string IdeSourcePath;
int32_t IdeFontColour;
uint8_t IdeFontStyle;
int32_t IdeTabs;

// These give rows 50 and 51 a place to hold their text, so that reading a file and writing it
// again carries those lines through.
std::string UnusedSetting50, UnusedSetting51;

// A place counts as free when its name is empty or its value is 0, so 0 cannot be stored as a real
// value.
std::array<BaseSizeEntry, kBaseListSize> BaseSizeList;

namespace {

// ---- range rules: they adjust a number on its way to the variable; false leaves the
// variable as it is.

// Outside Lo..Hi the number becomes Else.
template <int Lo, int Hi, int Else>
bool Within(double &v) {
  // Both ends are allowed, and a number outside is replaced by Else, not moved to the nearer end.
  // ListPortion% uses 15, 85 and 40, so 85 stays and 90 becomes 40.
  if (v < Lo || v > Hi) v = Else;
  return true;
}
// Above Max the number becomes Else.
template <int Max, int Else>
bool Above(double &v) {
  // There is no lower limit here: -5 for MaxConnectShow passes the rule and is raised to 0 only by
  // StoreWhole, because the variable is unsigned. 5000 becomes 1024.
  if (v > Max) v = Else;
  return true;
}
// Below Min the number becomes Else.
template <int Min, int Else>
bool Below(double &v) {
  // Used for the size of the search form: a height of 500 becomes 800, while 1000 passes, as there
  // is no upper limit.
  if (v < Min) v = Else;
  return true;
}

// Outside 20..100 the line height follows the screen-size class.
bool LineHeightRule(double &v) {
  // A text of 0 lands here too, so 0 works as a request for the height that fits the screen class.
  if (v < 20 || v > 100) {
    // The clamp is needed because start values bypass the range rule of FormSize, and other code
    // can write the variable directly; without it the index could leave the table.
    const int cls = std::clamp(FormSize, 0, 13);
    // The scale is 20 for a screen height of 600. Class 3 has height 768, which gives 25.6 and
    // rounds to 26; the highest class, 1800, gives 60, so the derived values stay inside the
    // accepted range.
    v = static_cast<double>(std::lround(std::nearbyint(ScreenClasses[static_cast<size_t>(cls)].height * 20.0 / 600.0)));
  }
  return true;
}

// Languages other than 0..2 leave the setting unchanged.
bool LanguageRule(double &v) { return v >= 0 && v <= 2; }

// Only a positive number switches it on.
bool PositiveIsOn(double &v) {
  // Differs from a plain V::Bool setting, where anything but 0 means on: with this rule -1
  // switches the setting off.
  v = v > 0 ? 1 : 0;
  return true;
}

// The text of the system button-face colour stands for the colour itself.
bool ButtonFaceRule(double &v) {
  // ValueText does the reverse replacement, so the caller and the file see the text number while
  // the variable holds the colour. Both directions must be changed together.
  if (v == kBtnFaceText) v = kBtnFaceColour;
  return true;
}

using V = SettingVar;

}  // namespace

// ---- the table: one row a setting
const SettingDef SettingDefs[kSettingCount + 1] = {
    {0, "", "", ' ', "", 0, V::None, nullptr, "", nullptr, 0},
    {1, "HDFRM", "Font0", 'C', "MS Sans Serif", 25, V::Str, &Font0, "MS LineDraw", nullptr, kSetFontName},
    {2, "HDFRM", "Font1", 'C', "MS Sans Serif", 25, V::Str, &Font1, "MS LineDraw", nullptr, kSetFontName},
    {3, "HDFRM", "Font2", 'C', "MS Sans Serif", 25, V::Str, &Font2, "MS LineDraw", nullptr, kSetFontName},
    {4, "HDFRM", "Font3", 'C', "MS Sans Serif", 25, V::Str, &Font3, "MS LineDraw", nullptr, kSetFontName},
    {5, "HDFRM", "EditFontSize", 'I', "9", 25, V::I32, &EditFontSize, "9", Within<kFormFontSizeMin, kFormFontSizeMax, 9>, 0},
    {6, "HDFRM", "FormSize", 'I', "3", 25, V::I32, &FormSize, "0", Within<5, 13, 5>, 0},
    {7, "HDFRM", "LineHeight", 'I', "0", 25, V::I32, &LineHeight, "24", LineHeightRule, 0},
    {8, "HDDEF", "MaxDynamicSymbols", 'I', "1024", 25, V::U16, &MaxDynamicSymbols, "1024", nullptr, 0},
    {9, "HDCON", "MaxConnectShow", 'I', "256", 25, V::U16, &MaxConnectShow, "256", Above<1024, 1024>, 0},
    {10, "HDSEL", "MaxSelectShow", 'I', "256", 25, V::U16, &MaxSelectShow, "256", Above<1024, 1024>, 0},
    {11, "HDMEMO", "TextFont", 'I', "0", 25, V::I32, &TextFont, "0", Above<16, 0>, 0},
    {12, "HDMEMO", "TextFontSize", 'I', "10", 25, V::I32, &TextFontSize, "10", nullptr, 0},
    {13, "MORVANTA", "Run26", 'I', "0", 26, V::I32, &Run26, "0", nullptr, 0},
    {14, "HDFRM", "ButtonHeight", 'I', "24", 26, V::I32, &ButtonHeight, "24", nullptr, 0},
    {15, "HDFRM", "HeightAddjust", 'I', "100", 26, V::Real, &HeightAddjust, "100.0", Within<80, 120, 100>, 0},
    {16, "MORVANTA", "OptionHeight", 'I', "865", 26, V::I32, &OptionHeight, "865", nullptr, 0},
    {17, "MORVANTA", "OptionWidth", 'I', "1200", 26, V::I32, &OptionWidth, "1200", nullptr, 0},
    {18, "HDBROWSE", "XFaktor", 'R', "1.5", 25, V::Real, &XFaktor, "1.0", nullptr, kSetWidth4},
    {19, "HDBROWSE", "YFaktor", 'I', "4", 25, V::Real, &YFaktor, "2.0", nullptr, 0},
    {20, "HDBROWSE", "MinXWidth", 'I', "100", 25, V::I32, &MinXWidth, "80", nullptr, 0},
    {21, "APPCOML", "MaxHistory", 'I', "32", 25, V::I32, &MaxHistory, "32", nullptr, 0},
    {22, "MORVANTA", "ArcFileSize", 'I', "12000000", 25, V::I32, &ArcFileSize, "12000000", nullptr, 0},
    {23, "MORVANTA", "ArcFileNum", 'I', "200", 25, V::I32, &ArcFileNum, "200", nullptr, 0},
    {24, "MORVANTA", "TempFileName", 'C', "$temp", 25, V::Str, &TempFileName, "$TEMP", nullptr, 0},
    {25, "MORVANTA", "TempFileCount", 'I', "1", 25, V::U8, &TempFileCount, "0", Above<900, 1>, 0},
    {26, "HSSTR", "Language", 'I', "0", 25, V::U8, &Language, "1", LanguageRule, 0},
    {27, "HDFRM", "FormTarget", 'C', "", 25, V::Str, &FormTarget, "", nullptr, 0},
    {28, "HDDEF", "MaxKeyWide", 'I', "80", 25, V::U16, &MaxKeyWide, "80", nullptr, 0},
    {29, "HDDEF", "CarryOn", 'I', "0", 25, V::U8, &CarryOn, "0", nullptr, 0},
    {30, "HDDEF", "ShowDel", 'I', "1", 25, V::U8, &ShowDel, "1", nullptr, 0},
    {31, "HDFRM", "ShowProfilError", 'I', "0", 25, V::I32, &ShowProfilError, "0", nullptr, 0},
    {32, "HDFRM", "ShowFieldHints", 'I', "1", 25, V::I32, &ShowFieldHints, "1", nullptr, 0},
    {33, "HDSEL", "ShowDeletedItems", 'I', "1", 25, V::U8, &ShowDeletedItems, "1", nullptr, 0},
    {34, "HDSEL", "ShowDeleteSign", 'I', "1", 25, V::U8, &ShowDeleteSign, "1", nullptr, 0},
    {35, "HDFRM", "SubFieldColor", 'I', "8453888", 25, V::I32, &SubFieldColor, "14745504", nullptr, 0},
    {36, "HSFILE", "PoolPath", 'C', "", 25, V::Str, &PoolPath, "", nullptr, kSetPoolFolder | kSetOwnedBelow},
    {37, "HDAPP", "CdfMarker", 'I', "9", 25, V::I32, &AppendCdfMarker, "44", nullptr, 0},
    {38, "HDFRM", "ConnRequestSave", 'I', "0", 25, V::I32, &ConnRequestSave, "1", nullptr, 0},
    {39, "HDFRM", "CheckPageConsistency", 'I', "0", 25, V::I32, &CheckPageConsistency, "0", nullptr, 0},
    {40, "HWXSEL", "ShowTruePrfNames", 'I', "0", 25, V::I32, &ShowTruePrfNames, "0", nullptr, 0},
    {41, "MORVANTA", "AlbumCacheMess", 'I', "0", 26, V::Bool, &AlbumCacheMess, "0", PositiveIsOn, 0},
    {42, "MORVANTA", "SearchFormWidth", 'I', "1200", 26, V::I32, &SearchFormWidth, "0", Below<1200, 1200>, 0},
    {43, "HSSTR", "DateType", 'I', "6", 25, V::U8, &DateType, "6", nullptr, 0},
    {44, "HDPRG", "Status", 'I', "0", 25, V::Bool, &StatusFlag, "1", nullptr, 0},
    {45, "HDPRG", "Program", 'I', "0", 25, V::Bool, &ListFlag, "1", nullptr, 0},
    {46, "HDPRG", "Step", 'I', "0", 25, V::Bool, &StepFlag, "1", nullptr, 0},
    {47, "HDPRG", "Echo", 'I', "0", 25, V::Bool, &EchoFlag, "1", nullptr, 0},
    {48, "HDFRM", "GraphicDirectory", 'C', "", 25, V::Str, &GraphicDirectory, "", nullptr, 0},
    {49, "HDFRM", "LabelFontSize", 'I', "10", 25, V::I32, &LabelFontSize, "10", Within<kFormFontSizeMin, kFormFontSizeMax, 9>, 0},
    // Places 50 and 51 are not used by any module; a file's lines for them are kept.
    {50, "UNUSED", "Setting50", 'C', "", 25, V::Str, &UnusedSetting50, "", nullptr, 0},
    {51, "UNUSED", "Setting51", 'C', "", 25, V::Str, &UnusedSetting51, "", nullptr, 0},
    {52, "MORVANTA", "ReorgOptions", 'I', "15", 25, V::I32, &ReorgOptions, "15", nullptr, 0},
    {53, "HDCON", "ListPortion%", 'I', "40", 25, V::U16, &ListPortion, "40", Within<15, 85, 40>, 0},
    {54, "HDSEQ", "ListDelim", 'I', "9", 25, V::U8, &ListDelim, "32", nullptr, 0},
    {55, "HDCON", "MaxRecursion", 'I', "2", 25, V::U16, &MaxRecursion, "2", Within<1, 4, 2>, 0},
    {56, "HDPRG", "MaxLine", 'I', "5000", 25, V::I32, &MaxLine, "5000", nullptr, 0},
    {57, "HDPRG", "MaxLabel", 'I', "512", 25, V::I32, &MaxLabel, "512", nullptr, 0},
    {58, "HDFRM", "CheckConnections", 'I', "1", 25, V::I32, &CheckConnections, "1", nullptr, 0},
    {59, "HSSTR", "ListItemHeight", 'I', "0", 26, V::I32, &ListItemHeight, "0", Within<0, 100, 0>, 0},
    {60, "HWERROR", "ShowWarningErrors", 'I', "0", 25, V::U8, &ShowWarningErrors, "0", nullptr, 0},
    {61, "HDFRM", "ButtonFontSize", 'I', "9", 25, V::I32, &ButtonFontSize, "9", nullptr, 0},
    {62, "HDFRM", "MemoFontSize", 'I', "10", 25, V::I32, &MemoFontSize, "10", nullptr, 0},
    {63, "MORVANTA", "SearchFormHeight", 'I', "900", 26, V::I32, &SearchFormHeight, "0", Below<800, 800>, 0},
    {64, "HDIDX", "BufferSizeMB", 'I', "8", 25, V::I32, &BufferSizeMB, "8", Within<1, 256, 4>, 0},
    {65, "HDIDX", "PageSizeMB", 'I', "2", 25, V::I32, &PageSizeMB, "2", Within<1, 256, 4>, 0},
    {66, "HDFRM", "Font4", 'C', "MS Sans Serif", 25, V::Str, &Font4, "MS LineDraw", nullptr, kSetFontName},
    {67, "HDFRM", "Font5", 'C', "MS Sans Serif", 25, V::Str, &Font5, "MS LineDraw", nullptr, kSetFontName},
    {68, "HDFRM", "Font6", 'C', "MS Sans Serif", 25, V::Str, &Font6, "MS LineDraw", nullptr, kSetFontName},
    {69, "HDFRM", "Font7", 'C', "MS Sans Serif", 25, V::Str, &Font7, "MS LineDraw", nullptr, kSetFontName},
    {70, "HDFRM", "RequestSave", 'I', "0", 25, V::I32, &RequestSave, "0", nullptr, 0},
    {71, "HDCON", "ExtCountMode", 'I', "1", 25, V::Bool, &ExtCountMode, "1", nullptr, 0},
    {72, "HDSEQ", "ExtListMode", 'I', "0", 25, V::U8, &ExtListMode, "0", nullptr, 0},
    {73, "HDFRM", "ListBoxFontSize", 'I', "9", 25, V::I32, &ListBoxFontSize, "9", Within<kFormFontSizeMin, kFormFontSizeMax, 9>, 0},
    {74, "HDFRM", "ShowListBoxHint", 'I', "1", 25, V::I32, &ShowListBoxHint, "1", nullptr, 0},
    {75, "HDIDX", "PageOpenKB", 'I', "512", 25, V::I32, &PageOpenKB, "512", Within<1, 4096, 256>, 0},
    {76, "HDSEQ", "ConvertToANSI", 'I', "1", 25, V::Bool, &ConvertToANSI, "1", nullptr, 0},
    {77, "MORVANTA", "TextSearchMode", 'I', "1", 25, V::U8, &TextSearchMode, "1", nullptr, 0},
    {78, "HDCOM", "ComLineWidth", 'I', "800", 26, V::I32, &ComLineWidth, "800", nullptr, 0},
    {79, "MORVANTA", "SearchMode", 'I', "0", 26, V::I32, &SearchMode, "0", nullptr, 0},
    {80, "HSSTR", "ASCIISort", 'I', "1", 25, V::U8, &ASCIISort, "1", nullptr, 0},
    {81, "HDCON", "ShowMaxGraphMB", 'I', "20", 25, V::I32, &ShowMaxGraphMB, "20", nullptr, 0},
    {82, "HDCON", "GraphSizeRequest", 'I', "1", 25, V::Bool, &GraphSizeRequest, "1", nullptr, 0},
    {83, "HDFRM", "BreadCrumb", 'I', "0", 25, V::Bool, &BreadCrumb, "0", nullptr, 0},
    {84, "HDCON", "ShowGraphHint", 'I', "1", 25, V::Bool, &ShowGraphHint, "1", nullptr, 0},
    {85, "HDDEF", "GraphDrive", 'I', "0", 25, V::I32, &GraphDrive, "0", nullptr, 0},
    {86, "HDSEL", "ShowHint", 'I', "1", 25, V::U8, &ShowHint, "1", nullptr, 0},
    {87, "HDFRM", "LBHorScrBar", 'I', "0", 25, V::I32, &LBHorScrBar, "0", nullptr, 0},
    {88, "HDIO", "NoCacheMemory", 'I', "0", 25, V::Flag8, &NoCacheMemory, "0", nullptr, 0},
    {89, "HDFRM", "ShowBlueHint", 'I', "1", 25, V::I32, &ShowBlueHint, "1", nullptr, 0},
    {90, "HSSTR", "OpenWithinFrame", 'I', "0", 25, V::I32, &OpenWithinFrame, "0", nullptr, 0},
    {91, "MORVANTA", "XPos", 'I', "0", 25, V::I32, &MrvXPos, "0", nullptr, 0},
    {92, "MORVANTA", "YPos", 'I', "0", 25, V::I32, &MrvYPos, "0", nullptr, 0},
    {93, "MAP", "Datapath", 'C', "MAP\\", 25, V::Str, &MapDataPath, "MAP\\", nullptr, 0},
    {94, "HDSEL", "FrecMinCheck", 'I', "512", 25, V::I32, &FrecMinCheck, "512", nullptr, 0},
    {95, "HDSEL", "FrecShow", 'I', "32", 25, V::I32, &FrecShow, "32", nullptr, 0},
    {96, "HDFRM", "CitLocCheck", 'I', "50", 25, V::I32, &CitLocCheck, "80", nullptr, 0},
    {97, "HDFRM", "CitLocShow", 'I', "25", 25, V::I32, &CitLocShow, "25", nullptr, 0},
    {98, "HDFRM", "AltPlus", 'I', "89", 25, V::I32, &AltPlus, "89", nullptr, 0},
    {99, "HDFILE", "IndexLevel2", 'I', "512", 25, V::I32, &IndexLevel2, "512", nullptr, 0},
    {100, "HDFILE", "IndexCount", 'I', "1000", 25, V::I32, &IndexCount, "1000", nullptr, 0},
    {101, "HDCON", "ShowGraphSize", 'I', "1", 25, V::Bool, &ShowGraphSize, "1", nullptr, 0},
    {102, "HDBROWSE", "KeepPosition", 'I', "0", 25, V::Bool, &KeepPosition, "1", nullptr, 0},
    {103, "HDFRM", "GraphExtendedSelect", 'I', "0", 25, V::I32, &GraphExtendedSelect, "0", nullptr, 0},
    {104, "HDFRM", "NumFieldLeftAlign", 'I', "0", 25, V::I32, &NumFieldLeftAlign, "0", nullptr, 0},
    {105, "HDCOM", "ComLineHeight", 'I', "400", 26, V::I32, &ComLineHeight, "400", nullptr, 0},
    {106, "HDFRM", "LowerMargin", 'I', "-1", 25, V::I32, &LowerMargin, "-1", nullptr, 0},
    {107, "HDPRG", "AllowPool", 'I', "0", 25, V::Bool, &AllowPool, "0", nullptr, 0},
    {108, "HDFRM", "BetterDelInfo", 'I', "0", 25, V::Bool, &BetterDelInfo, "0", nullptr, 0},
    {109, "HDDEF", "WorkingDir", 'C', "", 25, V::Str, &WorkingDir, "", nullptr, 0},
    {110, "HDIO", "CopyImage", 'I', "0", 25, V::I32, &CopyImage, "0", nullptr, 0},
    {111, "HDFRM", "DocumentDirectory", 'C', "", 25, V::Str, &DocumentDirectory, "", nullptr, 0},
    {112, "MORVANTA", "FldListWidth", 'I', "900", 26, V::I32, &FldListWidth, "900", nullptr, 0},
    {113, "VDXIDE", "Fontsize", 'I', "8", 25, V::I32, &IdeFontSize, "12", nullptr, 0},
    {114, "VDXIDE", "Fontname", 'C', "MS Sans Serif", 25, V::Str, &IdeFontName, "Courier New", nullptr, 0},
    {115, "VDXIDE", "XPos", 'I', "0", 25, V::I32, &IdeXPos, "0", nullptr, 0},
    {116, "VDXIDE", "YPos", 'I', "0", 25, V::I32, &IdeYPos, "0", nullptr, 0},
    {117, "VDXIDE", "XSize", 'I', "800", 25, V::I32, &IdeXSize, "1200", nullptr, 0},
    {118, "VDXIDE", "YSize", 'I', "600", 25, V::I32, &IdeYSize, "900", nullptr, 0},
    {119, "VDXIDE", "SourcePath", 'C', "", 25, V::Str, &IdeSourcePath, "", nullptr, 0},
    {120, "HDSEL", "StrictSelect", 'I', "0", 26, V::Bool, &StrictSelect, "0", nullptr, 0},
    {121, "HDFILE", "DocFolder", 'C', "", 25, V::Str, &DocFolder, "", nullptr, kSetShownWithSep},
    {122, "HDCON", "GraphTextLines", 'I', "0", 25, V::U8, &GraphTextLines, "1", nullptr, 0},
    {123, "HDIO", "LastCreatePath", 'C', "", 25, V::Str, &LastCreatePath, "", nullptr, 0},
    {124, "APPCOML", "MemoColour", 'I', "0", 26, V::I32, &MemoColour, "0", nullptr, 0},
    {125, "APPCOML", "MemoStyle", 'I', "0", 26, V::Style, &MemoStyle, "0", nullptr, 0},
    {126, "APPCOML", "MemoFont", 'C', "MS Sans Serif", 25, V::Str, &MemoFont, "Arial", nullptr, 0},
    {127, "APPCOML", "MemoFontPt", 'I', "8", 25, V::I32, &MemoFontPt, "10", nullptr, 0},
    {128, "HDFRM", "FormSizeMax", 'I', "0", 25, V::Bool, &FormSizeMax, "0", nullptr, 0},
    {129, "WORDMILL", "WriteFDV1", 'I', "1", 25, V::Bool, &WriteFDV1, "0", nullptr, 0},
    {130, "HDUSE", "AdmitLocalPrj", 'I', "0", 25, V::Flag8, &AdmitLocalPrj, "0", nullptr, kSetReadsZero},
    {131, "MORVANTA", "FldListHeight", 'I', "750", 26, V::I32, &FldListHeight, "750", nullptr, 0},
    {132, "MORVANTA", "MapXSize", 'I', "800", 25, V::I32, &MapXSize, "0", nullptr, 0},
    {133, "MORVANTA", "MapYSize", 'I', "600", 25, V::I32, &MapYSize, "0", nullptr, 0},
    {134, "VDXIDE", "Fontcolour", 'I', "0", 25, V::I32, &IdeFontColour, "0", nullptr, 0},
    {135, "VDXIDE", "Fontstyle", 'I', "0", 25, V::Style, &IdeFontStyle, "0", nullptr, 0},
    {136, "HDFRM", "SubFieldColorDis", 'I', "42495", 25, V::I32, &SubFieldColorDis, "8421631", nullptr, 0},
    {137, "MORVANTA", "PointCorrection", 'R', "0.2", 26, V::Real, &PointCorrection, "1.31", nullptr, 0},
    {138, "HDDEF", "SystemButtonPt", 'I', "10", 25, V::I32, &SystemButtonPt, "10", nullptr, 0},
    {139, "MORVANTA", "AlbumMemory", 'I', "512", 25, V::I32, &AlbumMemory, "512", Above<3072, 512>, 0},
    {140, "HDUSE", "CheckConflicts", 'I', "1", 25, V::Flag8, &CheckConflicts, "1", nullptr, 0},
    {141, "HWXSEL", "XSelHeight", 'I', "630", 26, V::I32, &XSelHeight, "630", nullptr, 0},
    {142, "HWXSEL", "XSelWidth", 'I', "880", 26, V::I32, &XSelWidth, "800", nullptr, 0},
    {143, "HSSTR", "SystemFont", 'C', "MS Sans Serif", 26, V::Str, &SystemFont, "Arial", nullptr, kSetOwnedBelow},
    {144, "HSSTR", "SystemFontSize", 'I', "8", 26, V::I32, &SystemFontSize, "7", nullptr, 0},
    {145, "TEXTEDIT", "EditWindowWidth", 'I', "600", 26, V::I32, &EditWindowWidth, "600", nullptr, 0},
    {146, "TEXTEDIT", "EditWindowHeight", 'I', "450", 26, V::I32, &EditWindowHeight, "300", nullptr, 0},
    {147, "HDUSE", "UpdateKeys", 'I', "1", 26, V::Fixed, &UpdateKeys, "1", nullptr, 0},
    {148, "MORVANTA", "WWidth", 'I', "1200", 26, V::I32, &WWidth, "1100", nullptr, 0},
    {149, "MORVANTA", "WHeight", 'I', "900", 26, V::I32, &WHeight, "800", nullptr, 0},
    {150, "HDFRM", "LabelFontName", 'C', "MS Sans Serif", 26, V::Str, &LabelFontName, "MS Sans Serif", nullptr, 0},
    {151, "HDFRM", "EditFontName", 'C', "MS Sans Serif", 26, V::Str, &EditFontName, "MS Sans Serif", nullptr, 0},
    {152, "HDFRM", "LBFontName", 'C', "MS Sans Serif", 26, V::Str, &LBFontName, "MS Sans Serif", nullptr, 0},
    {153, "HDFRM", "BtFontName", 'C', "MS Sans Serif", 26, V::Str, &BtFontName, "MS Sans Serif", nullptr, 0},
    {154, "HDFILE", "DirSelWidth", 'I', "500", 26, V::I32, &DirSelWidth, "500", nullptr, 0},
    {155, "HDFILE", "DirSelHeight", 'I', "500", 26, V::I32, &DirSelHeight, "500", nullptr, 0},
    {156, "MORVANTA", "BaseFontSizeCorr", 'I', "2", 26, V::I32, &BaseFontSizeCorr, "2", nullptr, 0},
    {157, "MORVANTA", "BaseFontColour", 'I', "16777215", 26, V::I32, &BaseFontColour, "16777215", nullptr, 0},
    {158, "HSSTR", "DecimalType", 'I', "0", 26, V::I32, &DecimalType, "0", nullptr, 0},
    {159, "HDFRM", "FormColour", 'I', "13160658", 26, V::I32, &FormColour, "13160658", ButtonFaceRule, kSetBtnFace},
    {160, "HSSTR", "SystemBtHeight", 'I', "36", 26, V::I32, &SystemBtHeight, "36", nullptr, 0},
    {161, "MORVANTA", "BaseFontBGColour", 'I', "9498256", 26, V::I32, &BaseFontBGColour, "9498256", nullptr, 0},
    {162, "TEXTEDIT", "EditWindowPosX", 'I', "0", 26, V::I32, &EditWindowPosX, "0", nullptr, 0},
    {163, "TEXTEDIT", "EditWindowPosY", 'I', "0", 26, V::I32, &EditWindowPosY, "0", nullptr, 0},
    {164, "VDXIDE", "Tabs", 'I', "0", 26, V::I32, &IdeTabs, "32", nullptr, 0},
};

namespace {

// Separator for a folder value: the one the value already uses, '\' by default.
char FolderSep(const std::string &s) {
  // A value that mixes both separators gets '\', as does one with none: "D:/pool" gives '/', while
  // "D:\a/b" and "pool" give '\'.
  return s.find('/') != std::string::npos && s.find('\\') == std::string::npos ? '/' : '\\';
}

void WithTrailingSep(std::string &s) {
  // An empty value stays empty, since a lone separator would turn "no folder" into the root
  // folder. A value that already ends in either separator is left alone.
  if (!s.empty() && !IsDirSep(s.back())) s += FolderSep(s);
}

// Texts have no range rule, so the flags of the row do the adjusting here. Over-long texts are cut
// without an error, and SetSettingText reports success for them.
void StoreText(const SettingDef &d, std::string t) {
  if ((d.flags & kSetFontName) && t.size() > 30) t.resize(30);
  if (t.size() > static_cast<size_t>(kShortStrMax)) t.resize(kShortStrMax);
  if (d.flags & kSetPoolFolder) {
    // A drive has no meaning here, so a value starting with "\" is taken as it is.
    if (t.empty()) t = OsCurrentFolder();
    // This comes after the empty value has been replaced, so the current folder gets its separator
    // as well: "D:\work" is stored as "D:\work\".
    WithTrailingSep(t);
  }
  *static_cast<std::string *>(d.variable) = std::move(t);
}

// Works in 64 bits so that the limits are applied before the value is narrowed.
int64_t Clamp(int64_t v, int64_t lo, int64_t hi) { return std::min(std::max(v, lo), hi); }

// Puts a whole number into the variable; values beyond a narrow variable's width are
// limited to it.
void StoreWhole(const SettingDef &d, int64_t v) {
  // The kind decides how the untyped address is read, so it must match the declared type of the
  // variable. V::Str and V::Real do not belong here and would fall through to default without
  // storing anything.
  switch (d.kind) {
    // No limit is applied at this point because StoreNumber has already brought the number into
    // the 32-bit range.
    case V::I32: *static_cast<int32_t *>(d.variable) = static_cast<int32_t>(v); break;
    // A bare cast would wrap: 70000 would become 4464. With the limit it becomes 65535, and a
    // negative number becomes 0.
    case V::U16: *static_cast<uint16_t *>(d.variable) = static_cast<uint16_t>(Clamp(v, 0, 65535)); break;
    case V::U8: *static_cast<uint8_t *>(d.variable) = static_cast<uint8_t>(Clamp(v, 0, 255)); break;
    case V::Bool: *static_cast<bool *>(d.variable) = v != 0; break;
    // Reduced to 1 or 0, so that code comparing the byte with 1 works even when the user typed
    // another number.
    case V::Flag8: *static_cast<uint8_t *>(d.variable) = v != 0 ? 1 : 0; break;
    case V::Style: {
      auto &style = *static_cast<uint8_t *>(d.variable);
      const auto bits = static_cast<uint8_t>(v & (kStyleItalic | kStyleUnderline | kStyleStrikeOut));
      style = (v & kStyleBold) ? static_cast<uint8_t>(kStyleBold | bits) : static_cast<uint8_t>(style | bits);
      break;
    }
    // The number is ignored: whatever is typed or read from a file, this setting stays on, and
    // ValueText reports "1" for it.
    case V::Fixed: *static_cast<bool *>(d.variable) = true; break;
    default: break;
  }
}

void StoreNumber(const SettingDef &d, double x) {
  if (d.kind == V::Real) {
    // A rule works on the local copy x, so a false result leaves the variable with its earlier
    // value. HeightAddjust takes this path: 130 comes back from the rule as 100.
    if (d.rule && !d.rule(x)) return;
    *static_cast<double *>(d.variable) = x;
    return;
  }
  // The limits come before the cast because converting a double beyond the integer's range is
  // undefined in C++. 3000000000 becomes 2147483647, and the cast then drops any fraction, so the
  // rule sees a whole number.
  double whole = static_cast<double>(static_cast<int64_t>(std::clamp(x, -2147483648.0, 2147483647.0)));
  // A refusal is silent: Language set to 5 keeps its old value, and SetSettingText still returns
  // 0.
  if (d.rule && !d.rule(whole)) return;
  StoreWhole(d, static_cast<int64_t>(whole));
}

// The start value goes in as it stands: the range rules are for what users set.
void StoreStartValue(const SettingDef &d) {
  const std::string t = d.startText;
  // Texts are stored directly rather than through StoreText, so an empty start value for PoolPath
  // stays empty instead of becoming the current folder.
  switch (d.kind) {
    case V::None: break;
    case V::Str: *static_cast<std::string *>(d.variable) = t; break;
    case V::Real: *static_cast<double *>(d.variable) = std::strtod(t.c_str(), nullptr); break;
    // StoreWhole merges a value without the bold bit into the style already held. The direct store
    // lets a reset replace the old style completely.
    case V::Style: *static_cast<uint8_t *>(d.variable) = static_cast<uint8_t>(std::strtol(t.c_str(), nullptr, 10)); break;
    default: {
      int64_t v = std::strtoll(t.c_str(), nullptr, 10);
      // The rules are skipped on this path, so the replacement made by ButtonFaceRule has to be
      // repeated here.
      if ((d.flags & kSetBtnFace) && v == kBtnFaceText) v = kBtnFaceColour;
      StoreWhole(d, v);
    }
  }
}

// Free form: up to 12 decimals, trailing zeros dropped; always with the point.
std::string RealFree(double x) { return RealStr(x, 0, -1, false); }

// One decimal, padded with blanks on the left to four characters: 1.5 gives " 1.5" and 2.36 gives
// " 2.4". The settings file is written from this text, so further decimals are lost on the way
// through it.
std::string RealWidth4(double x) {
  char buf[400];
  // Even the largest double needs only 309 digits before the point, plus sign, point and one
  // decimal, so it fits into 400 characters and the result code needs no test.
  auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 1);
  std::string s(buf, res.ptr);
  while (s.size() < 4) s.insert(s.begin(), ' ');
  return s;
}

// The counterpart of the Store functions: what it returns goes into the settings file and comes
// back through SetSettingText. A new kind needs a case here, in StoreWhole or StoreNumber, and in
// StoreStartValue.
std::string ValueText(const SettingDef &d) {
  switch (d.kind) {
    case V::None: return {};
    case V::Str: {
      std::string s = *static_cast<const std::string *>(d.variable);
      // The separator is added to a copy, so the variable keeps what was typed. It does reach the
      // file, so after saving and reading again the variable holds it too.
      if (d.flags & kSetShownWithSep) WithTrailingSep(s);
      return s;
    }
    case V::I32: {
      const int32_t v = *static_cast<const int32_t *>(d.variable);
      return std::to_string((d.flags & kSetBtnFace) && v == kBtnFaceColour ? kBtnFaceText : v);
    }
    case V::U16: return std::to_string(*static_cast<const uint16_t *>(d.variable));
    case V::U8: case V::Style: return std::to_string(*static_cast<const uint8_t *>(d.variable));
    case V::Bool: return *static_cast<const bool *>(d.variable) ? "1" : "0";
    case V::Flag8:
      // A setting with kSetReadsZero shows "0" even while it is on. The file is written from this
      // text, so switching it on does not carry over to the next run by way of a saved file.
      return (d.flags & kSetReadsZero) ? "0" : (*static_cast<const uint8_t *>(d.variable) ? "1" : "0");
    case V::Real: {
      const double x = *static_cast<const double *>(d.variable);
      return (d.flags & kSetWidth4) ? RealWidth4(x) : RealFree(x);
    }
    case V::Fixed: return "1";
  }
  return {};
}

std::string JoinPath(const std::string &dir, const char *name) { return dir + "/" + name; }

// The empty name is tested first, since JoinPath would turn it into a path directly below the
// root.
bool UserDataReady() { return !UserDataDir.empty() && OsFolderExists(UserDataDir); }

}  // namespace

// With a number out of range, text keeps its old content; SettingLabel differs by clearing it
// first. A text longer than maxLength is cut and still counts as success.
int32_t GetSettingText(int n, std::string &text, size_t maxLength) {
  if (n < 1) return PushErr(41020101);
  if (n > kSettingCount) return PushErr(41020201);
  text = ValueText(SettingDefs[n]);
  if (text.size() > maxLength) text.resize(maxLength);
  return 0;
}

int32_t SetSettingText(int n, std::string_view text) {
  std::string t(text);
  // One pair of enclosing quotes is taken off before anything else, so a quoted "default" also
  // asks for the default. The last character is dropped along with the first without being
  // compared, and a lone quote gives an empty text.
  if (!t.empty() && (t.front() == '\'' || t.front() == '"')) t = t.size() >= 2 ? t.substr(1, t.size() - 2) : "";
  if (n < 1) return PushErr(41010101);
  if (n > kSettingCount) return PushErr(41010201);
  // Row 0 is a filler, so the setting number is the index itself. A row out of place would
  // silently send a value to another variable.
  const SettingDef &d = SettingDefs[n];
  // The default takes the same path as typed text, including the range rule, unlike a start value.
  // The comparison is exact, so "Default" is an ordinary text.
  if (t == "default") t = d.defaultText;
  if (d.type == 'C') {
    StoreText(d, std::move(t));
    return 0;
  }
  double x = 0.0;
  // Infinity and NaN must stop here: a NaN would pass through the comparisons of the rules and the
  // clamp in StoreNumber and then reach an undefined cast to an integer. On this error the
  // variable is unchanged.
  if (ParseReal(t, x) != 0 || !std::isfinite(x)) return PushErr(41010301, 0, t);
  // A whole-number setting kept in a real variable reads back the fraction it was written with.
  if (d.type == 'I' && d.kind != V::Real) x = std::trunc(x);
  StoreNumber(d, x);
  return 0;
}

int32_t SettingLabel(int n, std::string &text, size_t maxLength) {
  text.clear();
  if (n < 1) return PushErr(41030101);
  if (n > kSettingCount) return PushErr(41030201);
  // Gives for example "HDFRM.EditFontSize", which is also the comment written above the value in
  // the settings file.
  text = std::string(SettingDefs[n].group) + "." + SettingDefs[n].name;
  if (text.size() > maxLength) text.resize(maxLength);
  return 0;
}

namespace {
// The settings file read at the start was there and could not be read.
bool settingsUnread = false;
// The last member is false when the file could not be opened and true when reading broke off after
// it was open.
UnreadFile settingsUnreadAs;  // the file and the failure, while settingsUnread
}  // namespace

// The argument is filled only when the result is true; otherwise the caller's object stays as it
// was.
bool SettingsFileUnread(UnreadFile &file) {
  if (settingsUnread) file = settingsUnreadAs;
  return settingsUnread;
}

// A writeFlag of 0 reads, anything else writes. Results are 0 for done or no user-data folder, 1
// no file, 2 at least one line refused, 3 saving failed, 4 or 5 a label or value could not be
// made, and 6 the file could not be read.
int32_t ReadWriteSettingsFile(int kind, int writeFlag) {
  if (!UserDataReady()) return 0;
  const std::string path = JoinPath(UserDataDir, kind == 25 ? kSettingsFile25 : kSettingsFile26);
  if (writeFlag == 0) {
    std::string name = NameOrBackup(path);
    TextFile f;
    // Each read decides afresh whether writing is allowed, so a later successful read lifts the
    // block left by an earlier failure.
    settingsUnread = false;
    if (OpenTextFile(name, f, false, true, 0) != 0) {
      // A missing file is no failure: the flag stays false, so the next write may create the file.
      // Any other result means there may be content that writing would destroy.
      if (NotThereResult(LastIOResult)) return 1;
      settingsUnread = true;
      settingsUnreadAs = {name, LastIOResult, false};
      PushUnreadFile(name, LastIOResult, false);
      return 6;
    }
    int32_t failure = 0;
    std::string line;
    while (ReadTextLine(f, line, 4096)) {
      if (line.empty() || line[0] == ';') continue;
      // The first tab ends the number, so further tabs belong to the value. Lines with no tab, or
      // with something other than a number before it, are passed over and do not count as refused.
      const size_t tab = line.find('\t');
      if (tab == std::string::npos) continue;
      int32_t number = 0;
      if (ParseInt(std::string_view(line).substr(0, tab), number) != 0) continue;
      std::string value = line.substr(tab + 1);
      // Settings marked 26 do not take their value from the file of kind 25. A line setting number
      // 42 to 1500 there is read as "default", which ends as 1200 after the range rule.
      if (kind == 25 && number >= 1 && number <= kSettingCount && SettingDefs[number].release == 26)
        value = "default";
      // A refused line costs only its own setting: the lines after it are still read.
      if (SetSettingText(number, value) != 0) failure = 2;
    }
    // The loop also ends when reading fails, and only readError tells that from the end of the
    // file. Settings from the lines already read stay in force, but writing is blocked because the
    // rest of the file is unknown.
    settingsUnread = f.readError != 0;
    if (settingsUnread) {
      settingsUnreadAs = {name, f.readError, true};
      PushUnreadFile(name, f.readError, true);
    }
    CloseFileQuiet(f);
    // A read failure outranks a refused line, so a result of 2 means the file was read to its end.
    return settingsUnread ? 6 : failure;
  }
  // Writing now would replace the unread file with values the user may not have chosen. Callers
  // get 6 and the file on disk stays as it is.
  if (settingsUnread) return 6;
  std::string out;
  out.reserve(16384);
  for (int n = 1; n <= kSettingCount; ++n) {
    std::string label, value;
    if (SettingLabel(n, label) != 0) return 4;
    if (GetSettingText(n, value) != 0) return 5;
    // The label line starts with ';', which the reading loop skips, so it serves only people who
    // open the file. Setting 5 at value 9 gives "; HDFRM.EditFontSize" and then 5, a tab and 9.
    out += "; " + label + "\r\n";
    out += std::to_string(n) + "\t" + value + "\r\n";
  }
  // Written beside the old file and put in place only when complete: the old file
  // becomes the .BAK, and a failed write leaves it where it was (and is told).
  if (SaveListFile(out, path, true) != 0) return 3;
  return 0;
}

namespace {
void ResetStartValues(bool ownedElsewhereStrings) {
  for (int n = 1; n <= kSettingCount; ++n) {
    const SettingDef &d = SettingDefs[n];
    // Rows with kSetOwnedBelow point to std::string objects defined in other modules. Assigning to
    // one before its constructor has run is undefined, so the call made during program load leaves
    // them out.
    if ((d.flags & kSetOwnedBelow) && !ownedElsewhereStrings) continue;
    StoreStartValue(d);
  }
}

// The variables hold their start values from program load on. Texts of other modules
// may not be constructed yet at this point; they start with the same values anyway.
struct StartValues {
  // Globals of one source file are constructed from top to bottom, so this object must stay below
  // the setting variables and SettingDefs. Placed above them, it would write into strings that do
  // not exist yet.
  StartValues() { ResetStartValues(false); }
} startValues;
}  // namespace

// For use once the program is running, when all strings are constructed, so PoolPath and
// SystemFont are reset as well.
void ResetSettingsToStartValues() { ResetStartValues(true); }

// ---- list of bases

std::string BaseListName(std::string_view name) {
  std::string s(name);
  UpcaseStr(s);
  std::replace(s.begin(), s.end(), ' ', '~');
  if (s.size() > 64) s.resize(64);
  return s;
}

void SetBaseSize(std::string_view name, int32_t value) {
  // 0 marks a free place and is also what BaseSize returns for an unknown name, so storing it
  // would have no meaning.
  if (value == 0) return;
  const std::string key = BaseListName(name);
  for (BaseSizeEntry &e : BaseSizeList) {
    // The first match or free place is used, whichever comes earlier. If a free place stands
    // before an older entry of the same name, the new value still counts, because BaseSize also
    // searches from the front.
    if (e.name == key || e.name.empty() || e.value == 0) {
      e.name = key;
      e.value = value;
      return;
    }
  }
  // With the list full and the name not in it, the last entry is given up and the others keep
  // their places.
  BaseSizeList.back() = {key, value};
}

// A result of 0 stands for an unknown base as well as for an entry whose number could not be read.
int32_t BaseSize(std::string_view name) {
  const std::string key = BaseListName(name);
  for (const BaseSizeEntry &e : BaseSizeList)
    if (e.name == key) return e.value;
  return 0;
}

namespace {
// The list of the user-data folder was there and could not be read: not written over.
bool basesUnread = false;
}  // namespace

// The old content is dropped first, so sizes set since the last save are lost by a new load. The
// list of the user-data folder is preferred to the one in the program folder.
void LoadBasesFile() {
  for (BaseSizeEntry &e : BaseSizeList) e = {};
  basesUnread = false;
  std::string name;
  TextFile f;
  bool own = false;
  if (UserDataReady()) {
    name = JoinPath(UserDataDir, kBasesFile);
    own = OpenTextFile(name, f, false, true, 0) == 0;
    // Only a list that is not there is taken from the program folder instead.
    if (!own && !NotThereResult(LastIOResult)) {
      // The list stays empty here. Falling back to the program folder's list would let the next
      // save put it over the user's own, unread one.
      basesUnread = true;
      return;
    }
  }
  if (!own) {
    name = JoinPath(ProgramDir, kBasesFile);
    if (OpenTextFile(name, f, false, true, 0) != 0) return;
  }
  std::string line;
  // Lines beyond the 64 entries are not read.
  for (size_t i = 0; i < BaseSizeList.size() && ReadTextLine(f, line, 1024); ++i) {
    // An entry takes the place of its line, so a line without a tab leaves a free place in
    // between, which SetBaseSize can fill later.
    BaseSizeEntry &e = BaseSizeList[i];
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    // The name is taken as written, without BaseListName. Lines from SaveBasesFile already have
    // that form; a name typed into the file in lower case would not be found by BaseSize. The
    // limit of 64 is the same in both.
    e.name = line.substr(0, std::min<size_t>(tab, 64));
    int32_t v = 0;
    // Ten characters are enough for 2147483647. A text that is no number leaves the value at 0, so
    // the place counts as free and is not saved again.
    if (ParseInt(std::string_view(line).substr(tab + 1, 10), v) == 0) e.value = v;
  }
  // Only the user's own list matters here, as saving does not touch the one in the program folder.
  // Entries read before the failure can still be looked up.
  if (own && f.readError != 0) basesUnread = true;
  CloseFileQuiet(f);
}

// A successful save empties the list in memory, so BaseSize finds nothing until LoadBasesFile runs
// again. When saving fails, or is skipped with result 0, the entries stay.
int32_t SaveBasesFile() {
  if (!UserDataReady() || basesUnread) return 0;
  std::string out;
  // Free places are left out, which closes the gaps in the list. Negative values can be looked up
  // during the run but are not saved.
  for (const BaseSizeEntry &e : BaseSizeList)
    if (e.value > 0) out += e.name + "\t" + std::to_string(e.value) + "\r\n";
  if (int32_t r = SaveListFile(out, JoinPath(UserDataDir, kBasesFile))) return r;
  for (BaseSizeEntry &e : BaseSizeList) e = {};
  return 0;
}
