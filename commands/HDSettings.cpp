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

// ---- the table
const SettingDef SettingDefs[kSettingCount + 1] = {
    {"", "", ' ', "", 0},
    {"HDFRM", "Font0", 'C', "MS Sans Serif", 25},
    {"HDFRM", "Font1", 'C', "MS Sans Serif", 25},
    {"HDFRM", "Font2", 'C', "MS Sans Serif", 25},
    {"HDFRM", "Font3", 'C', "MS Sans Serif", 25},
    {"HDFRM", "EditFontSize", 'I', "9", 25},
    {"HDFRM", "FormSize", 'I', "3", 25},
    {"HDFRM", "LineHeight", 'I', "0", 25},
    {"HDDEF", "MaxDynamicSymbols", 'I', "1024", 25},
    {"HDCON", "MaxConnectShow", 'I', "256", 25},
    {"HDSEL", "MaxSelectShow", 'I', "256", 25},  // 10
    {"HDMEMO", "TextFont", 'I', "0", 25},
    {"HDMEMO", "TextFontSize", 'I', "10", 25},
    {"MORVANTA", "Run26", 'I', "0", 26},
    {"HDFRM", "ButtonHeight", 'I', "24", 26},
    {"HDFRM", "HeightAddjust", 'I', "100", 26},
    {"MORVANTA", "OptionHeight", 'I', "865", 26},
    {"MORVANTA", "OptionWidth", 'I', "1200", 26},
    {"HDBROWSE", "XFaktor", 'R', "1.5", 25},
    {"HDBROWSE", "YFaktor", 'I', "4", 25},
    {"HDBROWSE", "MinXWidth", 'I', "100", 25},  // 20
    {"APPCOML", "MaxHistory", 'I', "32", 25},
    {"MORVANTA", "ArcFileSize", 'I', "12000000", 25},
    {"MORVANTA", "ArcFileNum", 'I', "200", 25},
    {"MORVANTA", "TempFileName", 'C', "$temp", 25},
    {"MORVANTA", "TempFileCount", 'I', "1", 25},
    {"HSSTR", "Language", 'I', "0", 25},
    {"HDFRM", "FormTarget", 'C', "", 25},
    {"HDDEF", "MaxKeyWide", 'I', "80", 25},
    {"HDDEF", "CarryOn", 'I', "0", 25},
    {"HDDEF", "ShowDel", 'I', "1", 25},  // 30
    {"HDFRM", "ShowProfilError", 'I', "0", 25},
    {"HDFRM", "ShowFieldHints", 'I', "1", 25},
    {"HDSEL", "ShowDeletedItems", 'I', "1", 25},
    {"HDSEL", "ShowDeleteSign", 'I', "1", 25},
    {"HDFRM", "SubFieldColor", 'I', "8453888", 25},
    {"HSFILE", "PoolPath", 'C', "", 25},
    {"HDAPP", "CdfMarker", 'I', "9", 25},
    {"HDFRM", "ConnRequestSave", 'I', "0", 25},
    {"HDFRM", "CheckPageConsistency", 'I', "0", 25},
    {"HWXSEL", "ShowTruePrfNames", 'I', "0", 25},  // 40
    {"MORVANTA", "AlbumCacheMess", 'I', "0", 26},
    {"MORVANTA", "SearchFormWidth", 'I', "1200", 26},
    {"HSSTR", "DateType", 'I', "6", 25},
    {"HDPRG", "Status", 'I', "0", 25},
    {"HDPRG", "Program", 'I', "0", 25},
    {"HDPRG", "Step", 'I', "0", 25},
    {"HDPRG", "Echo", 'I', "0", 25},
    {"HDFRM", "GraphicDirectory", 'C', "", 25},
    {"HDFRM", "LabelFontSize", 'I', "10", 25},
    // Places 50 and 51 are not used by any module; a file's lines for them are kept.
    {"UNUSED", "Setting50", 'C', "", 25},  // 50
    {"UNUSED", "Setting51", 'C', "", 25},
    {"MORVANTA", "ReorgOptions", 'I', "15", 25},
    {"HDCON", "ListPortion%", 'I', "40", 25},
    {"HDSEQ", "ListDelim", 'I', "9", 25},
    {"HDCON", "MaxRecursion", 'I', "2", 25},
    {"HDPRG", "MaxLine", 'I', "5000", 25},
    {"HDPRG", "MaxLabel", 'I', "512", 25},
    {"HDFRM", "CheckConnections", 'I', "1", 25},
    {"HSSTR", "ListItemHeight", 'I', "0", 26},
    {"HWERROR", "ShowWarningErrors", 'I', "0", 25},  // 60
    {"HDFRM", "ButtonFontSize", 'I', "9", 25},
    {"HDFRM", "MemoFontSize", 'I', "10", 25},
    {"MORVANTA", "SearchFormHeight", 'I', "900", 26},
    {"HDIDX", "BufferSizeMB", 'I', "8", 25},
    {"HDIDX", "PageSizeMB", 'I', "2", 25},
    {"HDFRM", "Font4", 'C', "MS Sans Serif", 25},
    {"HDFRM", "Font5", 'C', "MS Sans Serif", 25},
    {"HDFRM", "Font6", 'C', "MS Sans Serif", 25},
    {"HDFRM", "Font7", 'C', "MS Sans Serif", 25},
    {"HDFRM", "RequestSave", 'I', "0", 25},  // 70
    {"HDCON", "ExtCountMode", 'I', "1", 25},
    {"HDSEQ", "ExtListMode", 'I', "0", 25},
    {"HDFRM", "ListBoxFontSize", 'I', "9", 25},
    {"HDFRM", "ShowListBoxHint", 'I', "1", 25},
    {"HDIDX", "PageOpenKB", 'I', "512", 25},
    {"HDSEQ", "ConvertToANSI", 'I', "1", 25},
    {"MORVANTA", "TextSearchMode", 'I', "1", 25},
    {"HDCOM", "ComLineWidth", 'I', "800", 26},
    {"MORVANTA", "SearchMode", 'I', "0", 26},
    {"HSSTR", "ASCIISort", 'I', "1", 25},  // 80
    {"HDCON", "ShowMaxGraphMB", 'I', "20", 25},
    {"HDCON", "GraphSizeRequest", 'I', "1", 25},
    {"HDFRM", "BreadCrumb", 'I', "0", 25},
    {"HDCON", "ShowGraphHint", 'I', "1", 25},
    {"HDDEF", "GraphDrive", 'I', "0", 25},
    {"HDSEL", "ShowHint", 'I', "1", 25},
    {"HDFRM", "LBHorScrBar", 'I', "0", 25},
    {"HDIO", "NoCacheMemory", 'I', "0", 25},
    {"HDFRM", "ShowBlueHint", 'I', "1", 25},
    {"HSSTR", "OpenWithinFrame", 'I', "0", 25},  // 90
    {"MORVANTA", "XPos", 'I', "0", 25},
    {"MORVANTA", "YPos", 'I', "0", 25},
    {"MAP", "Datapath", 'C', "MAP\\", 25},
    {"HDSEL", "FrecMinCheck", 'I', "512", 25},
    {"HDSEL", "FrecShow", 'I', "32", 25},
    {"HDFRM", "CitLocCheck", 'I', "50", 25},
    {"HDFRM", "CitLocShow", 'I', "25", 25},
    {"HDFRM", "AltPlus", 'I', "89", 25},
    {"HDFILE", "IndexLevel2", 'I', "512", 25},
    {"HDFILE", "IndexCount", 'I', "1000", 25},  // 100
    {"HDCON", "ShowGraphSize", 'I', "1", 25},
    {"HDBROWSE", "KeepPosition", 'I', "0", 25},
    {"HDFRM", "GraphExtendedSelect", 'I', "0", 25},
    {"HDFRM", "NumFieldLeftAlign", 'I', "0", 25},
    {"HDCOM", "ComLineHeight", 'I', "400", 26},
    {"HDFRM", "LowerMargin", 'I', "-1", 25},
    {"HDPRG", "AllowPool", 'I', "0", 25},
    {"HDFRM", "BetterDelInfo", 'I', "0", 25},
    {"HDDEF", "WorkingDir", 'C', "", 25},
    {"HDIO", "CopyImage", 'I', "0", 25},  // 110
    {"HDFRM", "DocumentDirectory", 'C', "", 25},
    {"MORVANTA", "FldListWidth", 'I', "900", 26},
    {"VDXIDE", "Fontsize", 'I', "8", 25},
    {"VDXIDE", "Fontname", 'C', "MS Sans Serif", 25},
    {"VDXIDE", "XPos", 'I', "0", 25},
    {"VDXIDE", "YPos", 'I', "0", 25},
    {"VDXIDE", "XSize", 'I', "800", 25},
    {"VDXIDE", "YSize", 'I', "600", 25},
    {"VDXIDE", "SourcePath", 'C', "", 25},
    {"HDSEL", "StrictSelect", 'I', "0", 26},  // 120
    {"HDFILE", "DocFolder", 'C', "", 25},
    {"HDCON", "GraphTextLines", 'I', "0", 25},
    {"HDIO", "LastCreatePath", 'C', "", 25},
    {"APPCOML", "MemoColour", 'I', "0", 26},
    {"APPCOML", "MemoStyle", 'I', "0", 26},
    {"APPCOML", "MemoFont", 'C', "MS Sans Serif", 25},
    {"APPCOML", "MemoFontPt", 'I', "8", 25},
    {"HDFRM", "FormSizeMax", 'I', "0", 25},
    {"WORDMILL", "WriteFDV1", 'I', "1", 25},
    {"HDUSE", "AdmitLocalPrj", 'I', "0", 25},  // 130
    {"MORVANTA", "FldListHeight", 'I', "750", 26},
    {"MORVANTA", "MapXSize", 'I', "800", 25},
    {"MORVANTA", "MapYSize", 'I', "600", 25},
    {"VDXIDE", "Fontcolour", 'I', "0", 25},
    {"VDXIDE", "Fontstyle", 'I', "0", 25},
    {"HDFRM", "SubFieldColorDis", 'I', "42495", 25},
    {"MORVANTA", "PointCorrection", 'R', "0.2", 26},
    {"HDDEF", "SystemButtonPt", 'I', "10", 25},
    {"MORVANTA", "AlbumMemory", 'I', "512", 25},
    {"HDUSE", "CheckConflicts", 'I', "1", 25},  // 140
    {"HWXSEL", "XSelHeight", 'I', "630", 26},
    {"HWXSEL", "XSelWidth", 'I', "880", 26},
    {"HSSTR", "SystemFont", 'C', "MS Sans Serif", 26},
    {"HSSTR", "SystemFontSize", 'I', "8", 26},
    {"TEXTEDIT", "EditWindowWidth", 'I', "600", 26},
    {"TEXTEDIT", "EditWindowHeight", 'I', "450", 26},
    {"HDUSE", "UpdateKeys", 'I', "1", 26},
    {"MORVANTA", "WWidth", 'I', "1200", 26},
    {"MORVANTA", "WHeight", 'I', "900", 26},
    {"HDFRM", "LabelFontName", 'C', "MS Sans Serif", 26},  // 150
    {"HDFRM", "EditFontName", 'C', "MS Sans Serif", 26},
    {"HDFRM", "LBFontName", 'C', "MS Sans Serif", 26},
    {"HDFRM", "BtFontName", 'C', "MS Sans Serif", 26},
    {"HDFILE", "DirSelWidth", 'I', "500", 26},
    {"HDFILE", "DirSelHeight", 'I', "500", 26},
    {"MORVANTA", "BaseFontSizeCorr", 'I', "2", 26},
    {"MORVANTA", "BaseFontColour", 'I', "16777215", 26},
    {"HSSTR", "DecimalType", 'I', "0", 26},
    {"HDFRM", "FormColour", 'I', "13160658", 26},
    {"HSSTR", "SystemBtHeight", 'I', "36", 26},  // 160
    {"MORVANTA", "BaseFontBGColour", 'I', "9498256", 26},
    {"TEXTEDIT", "EditWindowPosX", 'I', "0", 26},
    {"TEXTEDIT", "EditWindowPosY", 'I', "0", 26},
    {"VDXIDE", "Tabs", 'I', "0", 26},
};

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
int32_t EditFontSize, FormSize, LineHeight, ButtonHeight;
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

double XFaktor, YFaktor;
int32_t MinXWidth;
bool KeepPosition;

int32_t MaxHistory, ComLineWidth, ComLineHeight, MemoColour;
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

std::string UnusedSetting50, UnusedSetting51;

std::array<BaseSizeEntry, kBaseListSize> BaseSizeList;

namespace {

// How a setting's variable is held.
enum class Var : uint8_t { Str, I32, U16, U8, Bool, Flag8, Real, Style, Fixed };

struct Binding {
  Var kind;
  void *p;
};

Binding BindingOf(int n) {
  switch (n) {
    case 1: return {Var::Str, &Font0};
    case 2: return {Var::Str, &Font1};
    case 3: return {Var::Str, &Font2};
    case 4: return {Var::Str, &Font3};
    case 5: return {Var::I32, &EditFontSize};
    case 6: return {Var::I32, &FormSize};
    case 7: return {Var::I32, &LineHeight};
    case 8: return {Var::U16, &MaxDynamicSymbols};
    case 9: return {Var::U16, &MaxConnectShow};
    case 10: return {Var::U16, &MaxSelectShow};
    case 11: return {Var::I32, &TextFont};
    case 12: return {Var::I32, &TextFontSize};
    case 13: return {Var::I32, &Run26};
    case 14: return {Var::I32, &ButtonHeight};
    case 15: return {Var::Real, &HeightAddjust};
    case 16: return {Var::I32, &OptionHeight};
    case 17: return {Var::I32, &OptionWidth};
    case 18: return {Var::Real, &XFaktor};
    case 19: return {Var::Real, &YFaktor};
    case 20: return {Var::I32, &MinXWidth};
    case 21: return {Var::I32, &MaxHistory};
    case 22: return {Var::I32, &ArcFileSize};
    case 23: return {Var::I32, &ArcFileNum};
    case 24: return {Var::Str, &TempFileName};
    case 25: return {Var::U8, &TempFileCount};
    case 26: return {Var::U8, &Language};
    case 27: return {Var::Str, &FormTarget};
    case 28: return {Var::U16, &MaxKeyWide};
    case 29: return {Var::U8, &CarryOn};
    case 30: return {Var::U8, &ShowDel};
    case 31: return {Var::I32, &ShowProfilError};
    case 32: return {Var::I32, &ShowFieldHints};
    case 33: return {Var::U8, &ShowDeletedItems};
    case 34: return {Var::U8, &ShowDeleteSign};
    case 35: return {Var::I32, &SubFieldColor};
    case 36: return {Var::Str, &PoolPath};
    case 37: return {Var::I32, &AppendCdfMarker};
    case 38: return {Var::I32, &ConnRequestSave};
    case 39: return {Var::I32, &CheckPageConsistency};
    case 40: return {Var::I32, &ShowTruePrfNames};
    case 41: return {Var::Bool, &AlbumCacheMess};
    case 42: return {Var::I32, &SearchFormWidth};
    case 43: return {Var::U8, &DateType};
    case 44: return {Var::Bool, &StatusFlag};
    case 45: return {Var::Bool, &ListFlag};
    case 46: return {Var::Bool, &StepFlag};
    case 47: return {Var::Bool, &EchoFlag};
    case 48: return {Var::Str, &GraphicDirectory};
    case 49: return {Var::I32, &LabelFontSize};
    case 50: return {Var::Str, &UnusedSetting50};
    case 51: return {Var::Str, &UnusedSetting51};
    case 52: return {Var::I32, &ReorgOptions};
    case 53: return {Var::U16, &ListPortion};
    case 54: return {Var::U8, &ListDelim};
    case 55: return {Var::U16, &MaxRecursion};
    case 56: return {Var::I32, &MaxLine};
    case 57: return {Var::I32, &MaxLabel};
    case 58: return {Var::I32, &CheckConnections};
    case 59: return {Var::I32, &ListItemHeight};
    case 60: return {Var::U8, &ShowWarningErrors};
    case 61: return {Var::I32, &ButtonFontSize};
    case 62: return {Var::I32, &MemoFontSize};
    case 63: return {Var::I32, &SearchFormHeight};
    case 64: return {Var::I32, &BufferSizeMB};
    case 65: return {Var::I32, &PageSizeMB};
    case 66: return {Var::Str, &Font4};
    case 67: return {Var::Str, &Font5};
    case 68: return {Var::Str, &Font6};
    case 69: return {Var::Str, &Font7};
    case 70: return {Var::I32, &RequestSave};
    case 71: return {Var::Bool, &ExtCountMode};
    case 72: return {Var::U8, &ExtListMode};
    case 73: return {Var::I32, &ListBoxFontSize};
    case 74: return {Var::I32, &ShowListBoxHint};
    case 75: return {Var::I32, &PageOpenKB};
    case 76: return {Var::Bool, &ConvertToANSI};
    case 77: return {Var::U8, &TextSearchMode};
    case 78: return {Var::I32, &ComLineWidth};
    case 79: return {Var::I32, &SearchMode};
    case 80: return {Var::U8, &ASCIISort};
    case 81: return {Var::I32, &ShowMaxGraphMB};
    case 82: return {Var::Bool, &GraphSizeRequest};
    case 83: return {Var::Bool, &BreadCrumb};
    case 84: return {Var::Bool, &ShowGraphHint};
    case 85: return {Var::I32, &GraphDrive};
    case 86: return {Var::U8, &ShowHint};
    case 87: return {Var::I32, &LBHorScrBar};
    case 88: return {Var::Flag8, &NoCacheMemory};
    case 89: return {Var::I32, &ShowBlueHint};
    case 90: return {Var::I32, &OpenWithinFrame};
    case 91: return {Var::I32, &MrvXPos};
    case 92: return {Var::I32, &MrvYPos};
    case 93: return {Var::Str, &MapDataPath};
    case 94: return {Var::I32, &FrecMinCheck};
    case 95: return {Var::I32, &FrecShow};
    case 96: return {Var::I32, &CitLocCheck};
    case 97: return {Var::I32, &CitLocShow};
    case 98: return {Var::I32, &AltPlus};
    case 99: return {Var::I32, &IndexLevel2};
    case 100: return {Var::I32, &IndexCount};
    case 101: return {Var::Bool, &ShowGraphSize};
    case 102: return {Var::Bool, &KeepPosition};
    case 103: return {Var::I32, &GraphExtendedSelect};
    case 104: return {Var::I32, &NumFieldLeftAlign};
    case 105: return {Var::I32, &ComLineHeight};
    case 106: return {Var::I32, &LowerMargin};
    case 107: return {Var::Bool, &AllowPool};
    case 108: return {Var::Bool, &BetterDelInfo};
    case 109: return {Var::Str, &WorkingDir};
    case 110: return {Var::I32, &CopyImage};
    case 111: return {Var::Str, &DocumentDirectory};
    case 112: return {Var::I32, &FldListWidth};
    case 113: return {Var::I32, &IdeFontSize};
    case 114: return {Var::Str, &IdeFontName};
    case 115: return {Var::I32, &IdeXPos};
    case 116: return {Var::I32, &IdeYPos};
    case 117: return {Var::I32, &IdeXSize};
    case 118: return {Var::I32, &IdeYSize};
    case 119: return {Var::Str, &IdeSourcePath};
    case 120: return {Var::Bool, &StrictSelect};
    case 121: return {Var::Str, &DocFolder};
    case 122: return {Var::U8, &GraphTextLines};
    case 123: return {Var::Str, &LastCreatePath};
    case 124: return {Var::I32, &MemoColour};
    case 125: return {Var::Style, &MemoStyle};
    case 126: return {Var::Str, &MemoFont};
    case 127: return {Var::I32, &MemoFontPt};
    case 128: return {Var::Bool, &FormSizeMax};
    case 129: return {Var::Bool, &WriteFDV1};
    case 130: return {Var::Flag8, &AdmitLocalPrj};
    case 131: return {Var::I32, &FldListHeight};
    case 132: return {Var::I32, &MapXSize};
    case 133: return {Var::I32, &MapYSize};
    case 134: return {Var::I32, &IdeFontColour};
    case 135: return {Var::Style, &IdeFontStyle};
    case 136: return {Var::I32, &SubFieldColorDis};
    case 137: return {Var::Real, &PointCorrection};
    case 138: return {Var::I32, &SystemButtonPt};
    case 139: return {Var::I32, &AlbumMemory};
    case 140: return {Var::Flag8, &CheckConflicts};
    case 141: return {Var::I32, &XSelHeight};
    case 142: return {Var::I32, &XSelWidth};
    case 143: return {Var::Str, &SystemFont};
    case 144: return {Var::I32, &SystemFontSize};
    case 145: return {Var::I32, &EditWindowWidth};
    case 146: return {Var::I32, &EditWindowHeight};
    case 147: return {Var::Fixed, &UpdateKeys};
    case 148: return {Var::I32, &WWidth};
    case 149: return {Var::I32, &WHeight};
    case 150: return {Var::Str, &LabelFontName};
    case 151: return {Var::Str, &EditFontName};
    case 152: return {Var::Str, &LBFontName};
    case 153: return {Var::Str, &BtFontName};
    case 154: return {Var::I32, &DirSelWidth};
    case 155: return {Var::I32, &DirSelHeight};
    case 156: return {Var::I32, &BaseFontSizeCorr};
    case 157: return {Var::I32, &BaseFontColour};
    case 158: return {Var::I32, &DecimalType};
    case 159: return {Var::I32, &FormColour};
    case 160: return {Var::I32, &SystemBtHeight};
    case 161: return {Var::I32, &BaseFontBGColour};
    case 162: return {Var::I32, &EditWindowPosX};
    case 163: return {Var::I32, &EditWindowPosY};
    default: return {Var::I32, &IdeTabs};  // 164
  }
}

bool IsFontSetting(int n) { return (n >= 1 && n <= 4) || (n >= 66 && n <= 69); }

// Separator for a folder value: the one the value already uses, '\' by default.
char FolderSep(const std::string &s) {
  return s.find('/') != std::string::npos && s.find('\\') == std::string::npos ? '/' : '\\';
}

void WithTrailingSep(std::string &s) {
  if (!s.empty() && !IsDirSep(s.back())) s += FolderSep(s);
}

void StoreText(int n, std::string t) {
  if (IsFontSetting(n) && t.size() > 30) t.resize(30);
  if (t.size() > static_cast<size_t>(kShortStrMax)) t.resize(kShortStrMax);
  if (n == 36) {
    // A drive has no meaning here, so a value starting with "\" is taken as it is.
    if (t.empty()) t = OsCurrentFolder();
    WithTrailingSep(t);
  }
  *static_cast<std::string *>(BindingOf(n).p) = std::move(t);
}

int64_t Clamp(int64_t v, int64_t lo, int64_t hi) { return std::min(std::max(v, lo), hi); }

// The range rules of the table; v is the whole number that reaches the variable.
int64_t IntRule(int n, int64_t v) {
  auto outside = [&](int64_t lo, int64_t hi, int64_t r) { return v < lo || v > hi ? r : v; };
  switch (n) {
    case 5: case 49: case 73: return outside(6, 24, 9);
    case 6: return outside(5, 13, 5);
    case 7:
      if (v < 20 || v > 100) {
        const int cls = std::clamp(FormSize, 0, 13);
        return std::lround(std::nearbyint(ScreenClasses[static_cast<size_t>(cls)].height * 20.0 / 600.0));
      }
      return v;
    case 9: case 10: return std::min<int64_t>(v, 1024);
    case 11: return v > 16 ? 0 : v;
    case 25: return v > 900 ? 1 : v;
    case 42: return v < 1200 ? 1200 : v;
    case 53: return outside(15, 85, 40);
    case 55: return outside(1, 4, 2);
    case 59: return outside(0, 100, 0);
    case 63: return v < 800 ? 800 : v;
    case 64: case 65: return outside(1, 256, 4);
    case 75: return outside(1, 4096, 256);
    case 139: return v > 3072 ? 512 : v;
    case 159: return v == kBtnFaceText ? kBtnFaceColour : v;
    default: return v;
  }
}

void StoreNumber(int n, double x) {
  const Binding b = BindingOf(n);
  if (b.kind == Var::Real) {
    if (n == 15 && (x < 80.0 || x > 120.0)) x = 100.0;
    *static_cast<double *>(b.p) = x;
    return;
  }
  const int64_t whole = static_cast<int64_t>(std::clamp(x, -2147483648.0, 2147483647.0));
  if (n == 26 && (whole < 0 || whole > 2)) return;  // other languages leave it unchanged
  const int64_t v = IntRule(n, whole);
  // Values beyond a narrow variable's width are limited to it.
  switch (b.kind) {
    case Var::I32: *static_cast<int32_t *>(b.p) = static_cast<int32_t>(v); break;
    case Var::U16: *static_cast<uint16_t *>(b.p) = static_cast<uint16_t>(Clamp(v, 0, 65535)); break;
    case Var::U8: *static_cast<uint8_t *>(b.p) = static_cast<uint8_t>(Clamp(v, 0, 255)); break;
    case Var::Bool: *static_cast<bool *>(b.p) = n == 41 ? v > 0 : v != 0; break;
    case Var::Flag8: *static_cast<uint8_t *>(b.p) = v != 0 ? 1 : 0; break;
    case Var::Style: {
      auto &style = *static_cast<uint8_t *>(b.p);
      const auto bits = static_cast<uint8_t>(v & (kStyleItalic | kStyleUnderline | kStyleStrikeOut));
      style = (v & kStyleBold) ? static_cast<uint8_t>(kStyleBold | bits) : static_cast<uint8_t>(style | bits);
      break;
    }
    case Var::Fixed: *static_cast<bool *>(b.p) = true; break;
    default: break;
  }
}

// Free form: up to 12 decimals, trailing zeros dropped; always with the point.
std::string RealFree(double x) { return RealStr(x, 0, -1, false); }

std::string RealWidth4(double x) {
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 1);
  std::string s(buf, res.ptr);
  while (s.size() < 4) s.insert(s.begin(), ' ');
  return s;
}

std::string ValueText(int n) {
  const Binding b = BindingOf(n);
  switch (b.kind) {
    case Var::Str: {
      std::string s = *static_cast<const std::string *>(b.p);
      if (n == 121) WithTrailingSep(s);
      return s;
    }
    case Var::I32: {
      const int32_t v = *static_cast<const int32_t *>(b.p);
      return std::to_string(n == 159 && v == kBtnFaceColour ? kBtnFaceText : v);
    }
    case Var::U16: return std::to_string(*static_cast<const uint16_t *>(b.p));
    case Var::U8: case Var::Style: return std::to_string(*static_cast<const uint8_t *>(b.p));
    case Var::Bool: return *static_cast<const bool *>(b.p) ? "1" : "0";
    case Var::Flag8: return n == 130 ? "0" : (*static_cast<const uint8_t *>(b.p) ? "1" : "0");
    case Var::Real: {
      const double x = *static_cast<const double *>(b.p);
      return n == 18 ? RealWidth4(x) : RealFree(x);
    }
    case Var::Fixed: return "1";
  }
  return {};
}

std::string JoinPath(const std::string &dir, const char *name) { return dir + "/" + name; }

bool UserDataReady() { return !UserDataDir.empty() && OsFolderExists(UserDataDir); }

}  // namespace

int32_t GetSettingText(int n, std::string &text, size_t maxLength) {
  if (n < 1) return PushErr(41020101);
  if (n > kSettingCount) return PushErr(41020201);
  text = ValueText(n);
  if (text.size() > maxLength) text.resize(maxLength);
  return 0;
}

int32_t SetSettingText(int n, std::string_view text) {
  std::string t(text);
  if (!t.empty() && (t.front() == '\'' || t.front() == '"')) t = t.size() >= 2 ? t.substr(1, t.size() - 2) : "";
  if (n < 1) return PushErr(41010101);
  if (n > kSettingCount) return PushErr(41010201);
  const SettingDef &d = SettingDefs[n];
  if (t == "default") t = d.defaultText;
  if (d.type == 'C') {
    StoreText(n, std::move(t));
    return 0;
  }
  double x = 0.0;
  if (ParseReal(t, x) != 0 || !std::isfinite(x)) return PushErr(41010301, 0, t);
  // A whole-number setting kept in a real variable reads back the fraction it was written with.
  if (d.type == 'I' && BindingOf(n).kind != Var::Real) x = std::trunc(x);
  StoreNumber(n, x);
  return 0;
}

int32_t SettingLabel(int n, std::string &text, size_t maxLength) {
  text.clear();
  if (n < 1) return PushErr(41030101);
  if (n > kSettingCount) return PushErr(41030201);
  text = std::string(SettingDefs[n].group) + "." + SettingDefs[n].name;
  if (text.size() > maxLength) text.resize(maxLength);
  return 0;
}

int32_t ReadWriteSettingsFile(int kind, int writeFlag) {
  if (!UserDataReady()) return 0;
  const std::string path = JoinPath(UserDataDir, kind == 25 ? kSettingsFile25 : kSettingsFile26);
  if (writeFlag == 0) {
    std::string name = path;
    TextFile f;
    if (OpenTextFile(name, f, false, true, 0) != 0) return 1;
    int32_t failure = 0;
    std::string line;
    while (ReadTextLine(f, line, 4096)) {
      if (line.empty() || line[0] == ';') continue;
      const size_t tab = line.find('\t');
      if (tab == std::string::npos) continue;
      int32_t number = 0;
      if (ParseInt(std::string_view(line).substr(0, tab), number) != 0) continue;
      std::string value = line.substr(tab + 1);
      if (kind == 25 && number >= 1 && number <= kSettingCount && SettingDefs[number].release == 26)
        value = "default";
      // A refused line costs only its own setting: the lines after it are still read.
      if (SetSettingText(number, value) != 0) failure = 2;
    }
    CloseFileQuiet(f);
    return failure;
  }
  std::string out;
  out.reserve(16384);
  for (int n = 1; n <= kSettingCount; ++n) {
    std::string label, value;
    if (SettingLabel(n, label) != 0) return 4;
    if (GetSettingText(n, value) != 0) return 5;
    out += "; " + label + "\r\n";
    out += std::to_string(n) + "\t" + value + "\r\n";
  }
  // Written beside the old file and put in place only when complete: the old file
  // becomes the .BAK, and a failed write leaves it where it was.
  if (WriteBufferToFile(out.data(), path, static_cast<int64_t>(out.size()), kWriteBackup, true) != 0) return 3;
  return 0;
}

namespace {
void ResetStartValues(bool ownedElsewhereStrings) {
  Font0 = Font1 = Font2 = Font3 = Font4 = Font5 = Font6 = Font7 = "MS LineDraw";
  EditFontSize = 9;
  FormSize = 0;
  LineHeight = 24;
  MaxDynamicSymbols = 1024;
  MaxConnectShow = 256;
  MaxSelectShow = 256;
  TextFont = 0;
  TextFontSize = 10;
  Run26 = 0;
  ButtonHeight = 24;
  HeightAddjust = 100.0;
  OptionHeight = 865;
  OptionWidth = 1200;
  XFaktor = 1.0;
  YFaktor = 2.0;
  MinXWidth = 80;
  MaxHistory = 32;
  ArcFileSize = 12000000;
  ArcFileNum = 200;
  TempFileName = "$TEMP";
  TempFileCount = 0;
  Language = 1;
  FormTarget.clear();
  MaxKeyWide = 80;
  CarryOn = 0;
  ShowDel = 1;
  ShowProfilError = 0;
  ShowFieldHints = 1;
  ShowDeletedItems = 1;
  ShowDeleteSign = 1;
  SubFieldColor = 14745504;
  if (ownedElsewhereStrings) PoolPath.clear();
  AppendCdfMarker = 44;
  ConnRequestSave = 1;
  CheckPageConsistency = 0;
  ShowTruePrfNames = 0;
  AlbumCacheMess = false;
  SearchFormWidth = 0;
  DateType = 6;
  StatusFlag = ListFlag = StepFlag = EchoFlag = true;
  GraphicDirectory.clear();
  LabelFontSize = 10;
  UnusedSetting50.clear();
  UnusedSetting51.clear();
  ReorgOptions = 15;
  ListPortion = 40;
  ListDelim = 32;
  MaxRecursion = 2;
  MaxLine = 5000;
  MaxLabel = 512;
  CheckConnections = 1;
  ListItemHeight = 0;
  ShowWarningErrors = 0;
  ButtonFontSize = 9;
  MemoFontSize = 10;
  SearchFormHeight = 0;
  BufferSizeMB = 8;
  PageSizeMB = 2;
  RequestSave = 0;
  ExtCountMode = true;
  ExtListMode = 0;
  ListBoxFontSize = 9;
  ShowListBoxHint = 1;
  PageOpenKB = 512;
  ConvertToANSI = true;
  TextSearchMode = 1;
  ComLineWidth = 800;
  SearchMode = 0;
  ASCIISort = 1;
  ShowMaxGraphMB = 20;
  GraphSizeRequest = true;
  BreadCrumb = false;
  ShowGraphHint = true;
  GraphDrive = 0;
  ShowHint = 1;
  LBHorScrBar = 0;
  NoCacheMemory = 0;
  ShowBlueHint = 1;
  OpenWithinFrame = 0;
  MrvXPos = MrvYPos = 0;
  MapDataPath = "MAP\\";
  FrecMinCheck = 512;
  FrecShow = 32;
  CitLocCheck = 80;
  CitLocShow = 25;
  AltPlus = 89;
  IndexLevel2 = 512;
  IndexCount = 1000;
  ShowGraphSize = true;
  KeepPosition = true;
  GraphExtendedSelect = 0;
  NumFieldLeftAlign = 0;
  ComLineHeight = 400;
  LowerMargin = -1;
  AllowPool = false;
  BetterDelInfo = false;
  WorkingDir.clear();
  CopyImage = 0;
  DocumentDirectory.clear();
  FldListWidth = 900;
  IdeFontSize = 12;
  IdeFontName = "Courier New";
  IdeXPos = IdeYPos = 0;
  IdeXSize = 1200;
  IdeYSize = 900;
  IdeSourcePath.clear();
  StrictSelect = false;
  DocFolder.clear();
  GraphTextLines = 1;
  LastCreatePath.clear();
  MemoColour = 0;
  MemoStyle = 0;
  MemoFont = "Arial";
  MemoFontPt = 10;
  FormSizeMax = false;
  WriteFDV1 = false;
  AdmitLocalPrj = 0;
  FldListHeight = 750;
  MapXSize = MapYSize = 0;
  IdeFontColour = 0;
  IdeFontStyle = 0;
  SubFieldColorDis = 8421631;
  PointCorrection = 1.31;
  SystemButtonPt = 10;
  AlbumMemory = 512;
  CheckConflicts = 1;
  XSelHeight = 630;
  XSelWidth = 800;
  if (ownedElsewhereStrings) SystemFont = "Arial";
  SystemFontSize = 7;
  EditWindowWidth = 600;
  EditWindowHeight = 300;
  UpdateKeys = true;
  WWidth = 1100;
  WHeight = 800;
  LabelFontName = EditFontName = LBFontName = BtFontName = "MS Sans Serif";
  DirSelWidth = DirSelHeight = 500;
  BaseFontSizeCorr = 2;
  BaseFontColour = 16777215;
  DecimalType = 0;
  FormColour = kBtnFaceColour;
  SystemBtHeight = 36;
  BaseFontBGColour = 9498256;
  EditWindowPosX = EditWindowPosY = 0;
  IdeTabs = 32;
}

// The variables hold their start values from program load on. Texts of other modules
// may not be constructed yet at this point; they start with the same values anyway.
struct StartValues {
  StartValues() { ResetStartValues(false); }
} startValues;
}  // namespace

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
  if (value == 0) return;
  const std::string key = BaseListName(name);
  for (BaseSizeEntry &e : BaseSizeList) {
    if (e.name == key || e.name.empty() || e.value == 0) {
      e.name = key;
      e.value = value;
      return;
    }
  }
  BaseSizeList.back() = {key, value};
}

int32_t BaseSize(std::string_view name) {
  const std::string key = BaseListName(name);
  for (const BaseSizeEntry &e : BaseSizeList)
    if (e.name == key) return e.value;
  return 0;
}

void LoadBasesFile() {
  for (BaseSizeEntry &e : BaseSizeList) e = {};
  std::string name;
  if (UserDataReady()) {
    name = JoinPath(UserDataDir, kBasesFile);
    if (!FileFound(name, false, true)) name.clear();
  }
  if (name.empty()) name = JoinPath(ProgramDir, kBasesFile);
  TextFile f;
  if (OpenTextFile(name, f, false, true, 0) != 0) return;
  std::string line;
  // Lines beyond the 64 entries are not read.
  for (size_t i = 0; i < BaseSizeList.size() && ReadTextLine(f, line, 1024); ++i) {
    BaseSizeEntry &e = BaseSizeList[i];
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    e.name = line.substr(0, std::min<size_t>(tab, 64));
    int32_t v = 0;
    if (ParseInt(std::string_view(line).substr(tab + 1, 10), v) == 0) e.value = v;
  }
  CloseFileQuiet(f);
}

void SaveBasesFile() {
  if (!UserDataReady()) return;
  std::string out;
  for (const BaseSizeEntry &e : BaseSizeList)
    if (e.value > 0) out += e.name + "\t" + std::to_string(e.value) + "\r\n";
  if (WriteBufferToFile(out.data(), JoinPath(UserDataDir, kBasesFile), static_cast<int64_t>(out.size()),
                        kWriteNew, true) != 0)
    return;
  for (BaseSizeEntry &e : BaseSizeList) e = {};
}
