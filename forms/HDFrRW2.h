// Form descriptions: the objects of a table's data-entry form as read from its .FRM file
// (code page 437, CR LF) and written back. No window here: the form runtime and the layout
// editor build their windows from a FormDef.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "commands/HDSettings.h"

struct WorkArea;
struct NExType;

constexpr int kFormSlots = 1024;        // objects 1..1024
constexpr int kFirstGraphSlot = 960;    // companions of graphic fields: three slots each
constexpr int kFormInfoSlot = 200;      // slot of the information label of an application base
constexpr int kFormAliasesOnly = 8;     // LoadFormDef mode: only FLDID, DBALIAS(A), FALIAS

// Form font table: entry 0 the default font, 1..16 the fonts FONT n names (settings Font0..
// Font7 hold entries 0..7). Entries 0..3 start as "MS Sans Serif".
extern std::array<std::string, 17> FormFonts;

// Screen-size classes 0..13 (height x width), indexed by setting 6 (FormSize).
inline const std::array<ScreenClass, 14> &FormSizeClasses = ScreenClasses;

enum FormObjectType : uint8_t {
  fotUndefined = 0,
  fotCharField = 1,
  fotNumField = 2,
  fotMemoField = 3,
  fotPointField = 4,
  fotLogField = 5,
  fotGraphField = 6,
  fotLabel = 7,
  fotPage = 8,
  fotBevel = 9,
  fotConnect = 10,
  fotGraphButton = 11,
  fotImage = 12,
  fotMemoShow = 13,
  fotReplace = 14,
  fotListBox = 15,
  fotListAction = 16,
  fotComboBox = 17,
  fotDateField = 18,
  fotShowImage = 19,
};
constexpr int kFormObjectTypeCount = 20;

// Names the system shows for each type: English (at most 20 characters), German and
// Spanish (at most 30; Windows-1252).
extern const char *const FormObjectTypeNames[3][kFormObjectTypeCount];

struct FormObject {
  int32_t SortKey = 0;          // set by the writer on its copies
  int32_t Number = 0;           // object number as the writer writes it
  int32_t FieldNo = 0;          // bound field; Connect: area*65536 + key*256 + display
  int32_t Left = 0, Top = 0;
  int32_t Page = 0;
  int32_t Width = 0, Height = 0;
  int32_t ItemHeightAdjust = 0; // -19..49
  int32_t LinkedObject = 0;     // graphic field <-> graph button
  int32_t PrevObject = 0, NextObject = 0;
  int32_t TabOrder = 0;
  int32_t FontNo = 0;           // 0 default, 1..16 FormFonts, 32+n from field n (1..15)
  int32_t FontSize = 0;
  int32_t SizeSetting = 0;      // FSIZE as read
  int32_t SizeDelta = 0;        // FNTSIZE as read
  int32_t TextColour = 0;
  int32_t BackColour = 0;       // -1 none
  uint8_t FontStyle = 0;        // 1 bold, 2 italic, 4 underline, 8 strike-out
  int32_t StyleValue = 0;
  int32_t ReplaceTarget = 0;
  std::string SourceLine;       // F7REPL line as it stood in the file
  std::string FileName;
  std::string Hint1, Hint2;
  std::string Caption1, Caption2, Caption3;
  std::string ReplaceText;
  uint8_t ObjType = fotUndefined;
  void *Control = nullptr;      // run time only
  int32_t RunValue = 0;         // run time only
  int32_t ReplaceKind = 0;      // 20: ReplaceText names a file
  int32_t Options = 0;
  int32_t ListObject = 0;
  int32_t DblClickAction = 0, DeleteAction = 0, InsertAction = 0;
  uint8_t StandardPart = 0;
  uint8_t NeedsFill = 0;
  uint8_t Generated = 0;        // companion made by the reader; never written
  NExType *ReplaceExpr = nullptr;  // owned by the FormDef
  uint8_t ReadOnly = 0;
  uint8_t FieldEvent = 0;
};

struct FormDef {
  std::array<FormObject, kFormSlots + 1> objects;  // slot n is object n; slot 0 unused
  int32_t PageCount = 1;
  int32_t WidthPercent = 100, HeightPercent = 100;
  int32_t DesignWidth = 800, DesignHeight = 600;
  std::string TableAlias1, TableAlias2, TableAlias3;  // at most 40 characters each
  std::string EventProgram;                           // set by the form runtime

  FormObject &Obj(int n) { return objects[static_cast<size_t>(n)]; }
  const FormObject &Obj(int n) const { return objects[static_cast<size_t>(n)]; }
};

// Reads the work area's form file into a new FormDef (form must be empty). query: the
// read-only and field-event arguments of FLDID are not applied. Mode bits: 1 a CONNECT to a
// table that is not open is an error, 2 open that table, 4 a failed open is only a notice,
// 8 aliases only. 0 or the error id (pushed); on failure form stays empty.
int32_t LoadFormDef(WorkArea *area, FormDef *&form, void *owner, bool query, uint8_t mode);
// Clears the controls, releases the replace expressions and the FormDef; form becomes empty.
void FreeFormDef(FormDef *&form);
// Turns a table's path into the path of its form file (settings-registry key
// VENDRIX.BASE.<folder>.<name>.FORM, else the table path with the extension FRM).
void FormFileName(std::string &fileName, size_t maxLength = 255);
// That registry key of a table's path ("" for a path without folder).
std::string FormRegistryKey(const std::string &tableFileName);
// True when the table definition names an application id.
bool HasApplId(const WorkArea *area);

// Writes form as a form file: mode 1 the standard part, 2 the own part, 3 all objects,
// 4 the standard part, a separator comment, then the own part. The file is made beside the
// target and renamed over it, so a failed write leaves the old file whole. 0 or the error
// id (pushed; earlier pending errors stay).
int32_t WriteFormFile(WorkArea *area, const FormDef *form, const std::string &fileName, int mode);
// The text WriteFormFile would write (fileName only names the target in the head).
int32_t FormFileText(WorkArea *area, const FormDef *form, const std::string &fileName, int mode, std::string &text);

// What the writer puts into the file head; tests set fixed answers.
extern std::string (*FormWriteDateHook)();     // default: today as date text
extern std::string (*FormWriteVersionHook)();  // default: major.minor.release.build

// What the information label of an application base needs to know: how the program was
// entered (1 = the library button), the value of the symbol "APP", the open base's structure
// release and the program version (major.minor.release).
struct FormInfoInput {
  uint8_t startMode = 0;
  std::string app;
  int32_t release = 0;
  std::string version;
};
extern FormInfoInput (*FormInfoInputHook)();  // default: ActiveShell, symbols APP and SR
// Turns slot 200 into the information label when the input asks for it; true when it did.
bool MakeFormInfoLabel(FormDef &form, const FormInfoInput &input);

// Lets opening a table with the form-alias flag read the aliases of its form file.
void InstallFormFileHooks();
