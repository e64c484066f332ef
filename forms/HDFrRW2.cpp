// Form file reader: one line at a time through the command parser, one small handler per
// keyword, the reader's state in one struct.
#include "forms/HDFrRW2.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <new>

#include "commands/HAMain2.h"
#include "engine/HDCmd.h"
#include "engine/HDDEF.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "platform/os/osnames.h"
#include "support/HSReg1.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HWpos.h"
#include "support/hserr2.h"

// Entries after the first four start out as empty strings.
std::array<std::string, 17> FormFonts = {"MS Sans Serif", "MS Sans Serif", "MS Sans Serif", "MS Sans Serif"};

// One row per language, in the order of the object type numbers, so a new type needs its name at
// the same place in each row. The accented letters are single Windows-1252 bytes. A hex escape
// swallows following hex digits, so a letter from a to f straight after one needs a split string.
const char *const FormObjectTypeNames[3][kFormObjectTypeCount] = {
    {"Undefined", "Char field", "Num field", "Memo field", "H field", "Log field", "Graph field",
     "Label", "Page", "Bevel", "Connect", "Graph button", "Image", "Memo show only", "Replace",
     "Listbox", "Listbox action", "Combobox", "Date", "ShowImage"},
    {"Undefiniert", "Zeichenfeld", "Numerisches Feld", "Memo-Feld", "Verweis-Feld",
     "Logisches Feld", "Grafisches Feld", "Beschriftung", "Seite", "Rahmen",
     "Verbindung zu Datenbank", "Grafik Knopf", "Grafik", "Memo Anzeige", "Ersetzugsobjekt",
     "Liste", "Liste / Aktion", "Auswahlbox", "Datum", "Grafikanzeige"},
    {"Sin definici\xF3n", "Campo de caracter", "Campo de n\xFAmero", "Campo de texto",
     "Campo relacionado", "Campo l\xF3gico", "Imagen", "Etiqueta", "P\xE1gina", "Cuadro",
     "Connexi\xF3n a otra tabla", "Imagen but\xF3n", "Im\xE1gen", "Mostrar texto",
     "Objecto de remplazo", "Lista", "Lista / Actividad", "Liste de selecci\xF3n", "Fecha",
     "Imagen"},
};

namespace {

// Keyword numbers of the command table that the reader carries out.
enum : uint16_t {
  kwText = 63, kwBgCol = 64, kwResize = 66, kwCBox = 67, kwLbAction = 68, kwLBox = 69,
  kwColour = 70, kwPosObj = 71, kwStyle = 72, kwFldId = 73, kwArea = 74, kwPages = 75,
  kwLabel = 76, kwPageLbl = 77, kwFont = 78, kwFldLbl = 79, kwBevel = 80, kwConnect = 81,
  kwDbAlias = 82, kwFAlias = 83, kwPrevious = 84, kwNext = 85, kwFSize = 86, kwHint = 87,
  kwF7Repl = 88, kwImage = 103, kwDbAliasA = 104, kwFntSize = 105, kwHeight = 106,
  kwAssign = 107,
};

// The largest design size the reader takes: that of the largest screen-size class.
constexpr int32_t kMaxDesignWidth = 2400;
constexpr int32_t kMaxDesignHeight = 1800;

std::string Unquoted(std::string s) {
  UnquoteStr(s);
  return s;
}

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Result of resolving an object argument.
enum class Ref { Ok, Skip, Failed };

// Carries what one line leaves for the next. LoadFormDef feeds it line by line as long as res is
// 0. Handlers report a serious error through PushLineErr, which sets res and ends the read, and a
// tolerable one through PushNoticeErr, after which the next line follows.
struct Reader {
  WorkArea *area;
  FormDef &f;
  void *owner;
  bool query;
  uint8_t mode;

  std::string fileShort;   // form file name without folder
  std::string suffix;      // " @ line n in NAME.FRM"
  std::string rawLine;     // the line before tabs and code page were touched
  CommandObject cmd;
  int32_t res = 0;

  int32_t lastObject = 0;  // 0 = none
  // Raised before use, so the first object gets tab position 0.
  int32_t tabCounter = -1;
  int32_t graphSlot = kFirstGraphSlot;
  // The object of the last field placed by FLDID; the next one takes it as its PrevObject.
  int32_t prevField = 0;
  // partStandard holds for a whole section and is switched by marker comments. lineStandard holds
  // for one line and is set anew from it, unless a leading "#" takes that line out.
  bool partStandard = true;
  bool lineStandard = true;
  // One bit for each slot number. Slots count from 1, hence the extra bit at 0.
  std::bitset<kFormSlots + 1> companion;

  Reader(WorkArea *a, FormDef &form, void *o, bool q, uint8_t m) : area(a), f(form), owner(o), query(q), mode(m) {}

  std::string Arg(int n) const { return CommandArg(cmd, n); }
  int ArgCount() const { return CommandArgCount(cmd); }
  // What objects keep in StandardPart: 1 for the standard section, 0 for additions.
  uint8_t Part() const { return lineStandard ? 1 : 0; }

  // An error of this line: pushed with the offending text and the line suffix; ends the read.
  void PushLineErr(int32_t id, const std::string &text, int32_t inner = 0) {
    PushError(id, inner, res, text + suffix);
  }
  // A notice: shown at once or dropped; the reading goes on.
  void PushNoticeErr(int32_t id, const std::string &text) { PushAndShowError(id, 0, owner, text + suffix); }

  // An object number that may stand for the last defined object (1024).
  Ref RefObject(const std::string &arg, int32_t errId, int32_t &n) {
    if (ParseInt(arg, n) != 0) return PushLineErr(errId, arg), Ref::Failed;
    if (n == kFormSlots) {
      // Skip is silent. Defining handlers set lastObject to 0 before they start, so if FLDID drops
      // an unknown field with a notice, the lines for position and label that follow with 1024 are
      // passed over, and do not hit the object before it.
      if (lastObject == 0) return Ref::Skip;
      n = lastObject;
      return Ref::Ok;
    }
    if (n < 1 || n > kFormSlots) return PushLineErr(errId, arg), Ref::Failed;
    return Ref::Ok;
  }

  // The slot of a defining keyword (1024 is slot 1024). A slot that holds a companion of a
  // graphic field cannot take an object of the file.
  bool DefSlot(const std::string &arg, int32_t errId, int32_t &n) {
    if (ParseInt(arg, n) != 0 || n < 1 || n > kFormSlots) return PushLineErr(errId, arg), false;
    return FreeOfCompanion(n);
  }
  bool FreeOfCompanion(int32_t n) {
    if (!companion[static_cast<size_t>(n)]) return true;
    PushLineErr(31012301, std::to_string(n));
    return false;
  }

  // Value of the colour group: "$" or "#" hexadecimal, else decimal.
  static bool ColourNumber(const std::string &arg, int32_t &v) {
    // The two parsers report in opposite ways: ParseHex gives true on success, ParseInt gives 0.
    // "$FF" and "255" are the same value here.
    if (!arg.empty() && (arg[0] == '$' || arg[0] == '#')) return ParseHex(arg, v);
    return ParseInt(arg, v) == 0;
  }

  // Values above 255 cannot be held by these attributes: the line is skipped with a notice.
  bool Byte255(int32_t v, const std::string &arg) {
    // Only the upper end is tested. Negative numbers pass, and each caller decides on them: the
    // height adjustment allows them down to -19.
    if (v <= 255) return true;
    PushNoticeErr(31012101, arg);
    return false;
  }

  static bool FontSizeType(uint8_t t) {
    // The tests are ranges over the type numbers, so the order of the types counts. For types
    // outside, the two font size keywords have no effect and give no message.
    return (t >= fotCharField && t <= fotPage) || t == fotConnect || t == fotGraphButton ||
           (t >= fotListBox && t <= fotDateField);
  }

  // Left, top, width, height, page of POSOBJ, BEVEL and IMAGE (arguments 2..6).
  bool Position(FormObject &o) {
    // All five numbers are read and checked before the first is stored, so a faulty line leaves
    // the object as it was.
    int32_t v[4];
    for (int i = 0; i < 4; ++i)
      if (ParseInt(Arg(i + 2), v[i]) != 0) return PushLineErr(31010701, Arg(i + 2)), false;
    int32_t page = 0;
    if (ParseInt(Arg(6), page) != 0) return PushLineErr(31010701, Arg(6)), false;
    if (page < 1 || page > 16) return PushLineErr(31011101, Arg(6)), false;
    o.Left = v[0];
    o.Top = v[1];
    o.Width = v[2];
    // A combobox gets a fixed height of 1, whatever the file says.
    o.Height = o.ObjType == fotComboBox ? 1 : v[3];
    o.Page = page;
    // An object on a later page raises the page count: with 2 pages so far, one on page 4 makes it
    // 4. A PAGES line further down still sets its own number.
    if (page > f.PageCount) f.PageCount = page;
    return true;
  }

  void Line(const std::string &line);
  void Dispatch();

  void Text();
  void Colour(uint16_t kw);
  void Resize();
  void CBox();
  void LbAction();
  void LBox();
  void PosObj();
  void FldId();
  void Area();
  void Pages();
  void Label(uint16_t kw);
  void PageLbl();
  void Bevel();
  void Connect();
  void DbAlias();
  void PrevNext(uint16_t kw);
  void F7Repl();
  void Image();
  void CheckPass(const std::string &formFile);
};

// Takes one line through the steps: comment markers, part mark, code page, parser, handler. Blank
// lines and comments end early, and a line that parses to no command does nothing.
void Reader::Line(const std::string &input) {
  std::string line = input;
  TrimStr(line);
  if (line.empty()) return;
  if (line[0] == ';') {
    // The markers are searched for anywhere in the comment and in either case. Only the one that
    // would change the present section is looked for.
    UpcaseStr(line);
    if (partStandard) {
      if (line.find("END OF STANDARD") != std::string::npos || line.find("EOS") != std::string::npos)
        partStandard = lineStandard = false;
    } else if (line.find("BEGIN OF STANDARD") != std::string::npos || line.find("BOS") != std::string::npos) {
      partStandard = lineStandard = true;
    }
    return;
  }
  // A leading "#" marks this single line as an addition, and is removed so that the parser sees a
  // normal keyword.
  if (line[0] == '#') {
    line.erase(0, 1);
    lineStandard = false;
  } else {
    lineStandard = partStandard;
  }
  // Kept before tabs and code page are changed, for F7REPL, which stores it as SourceLine. It is
  // already trimmed and has lost its "#".
  rawLine = line;
  for (char &c : line)
    if (c == '\t') c = ' ';
  TranslateStr(line, kOemToAnsi);
  // Each InitCommand is matched by the DoneCommand at the end. None of the branches between
  // returns early, so the command is released after errors too.
  InitCommand(cmd, area);
  if (int32_t r = ParseCommandLine(cmd, line)) {
    PushLineErr(31010400, line, r);
  } else if (int32_t r2 = CheckCommand(cmd, owner)) {
    PushLineErr(31010500, line, r2);
  } else if (!cmd.text.empty()) {
    Dispatch();
  }
  DoneCommand(cmd);
}

void Reader::Dispatch() {
  const uint16_t kw = CommandNumber(cmd);
  // For aliases alone, the field lines still have to be read: FALIAS names an object, and only
  // FLDID tells which field that object shows.
  if (mode & kFormAliasesOnly) {
    switch (kw) {
      case kwFldId: return FldId();
      case kwDbAlias:
      case kwDbAliasA: return DbAlias();
      case kwFAlias: return Label(kw);
      default: return;
    }
  }
  switch (kw) {
    case kwText: return Text();
    case kwBgCol:
    case kwColour:
    case kwStyle:
    case kwFont:
    case kwFSize:
    case kwFntSize:
    case kwHeight: return Colour(kw);
    case kwResize: return Resize();
    case kwCBox: return CBox();
    case kwLbAction: return LbAction();
    case kwLBox: return LBox();
    case kwPosObj: return PosObj();
    case kwFldId: return FldId();
    case kwArea: return Area();
    case kwPages: return Pages();
    case kwLabel:
    case kwFldLbl:
    case kwFAlias:
    case kwHint:
    case kwAssign: return Label(kw);
    case kwPageLbl: return PageLbl();
    case kwBevel: return Bevel();
    case kwConnect: return Connect();
    case kwDbAlias:
    case kwDbAliasA: return DbAlias();
    case kwPrevious:
    case kwNext: return PrevNext(kw);
    case kwF7Repl: return F7Repl();
    case kwImage: return Image();
    default: return;  // table-definition lines and commands pass
  }
}

void Reader::Text() {
  int32_t n = 0;
  const std::string a = Arg(1);
  if (ParseInt(a, n) != 0 || n < 1 || n > kFormSlots) return PushLineErr(31017201, a);
  // 1024 would mean the object before, but this keyword makes a new one and needs a number of its
  // own. The error differs from that for a wrong number.
  if (n == kFormSlots) return PushLineErr(31017301, a);
  if (!FreeOfCompanion(n)) return;
  FormObject &o = f.Obj(n);
  o.ObjType = fotMemoShow;
  o.BackColour = 0xFFFFFF;
  o.StandardPart = 0;
  lastObject = n;
}

// Serves all keywords with an object and one value. The value may be a decimal or hexadecimal
// number; STYLE also takes a word and FONT a field name, so a text that is no number is an error
// only where no such meaning exists.
void Reader::Colour(uint16_t kw) {
  int32_t n = 0;
  Ref ref = RefObject(Arg(1), 31011901, n);
  if (ref != Ref::Ok) return;
  FormObject &o = f.Obj(n);
  const std::string a = Arg(2);
  int32_t v = 0;
  bool number = ColourNumber(a, v);
  const bool hex = !a.empty() && (a[0] == '$' || a[0] == '#');
  switch (kw) {
    case kwBgCol:
    case kwColour:
      if (!number) return PushLineErr(31012001, a);
      (kw == kwBgCol ? o.BackColour : o.TextColour) = v;
      return;
    case kwStyle:
      // The four words stand for 1 to 4 in this order. An unknown word gives 0, and the line then
      // changes nothing.
      if (!number) {
        if (hex) return PushLineErr(31012001, a);
        static const char *const words[] = {"BOXRAISED", "BOXLOWERED", "FRAMERAISED", "FRAMELOWERED"};
        v = 0;
        for (int i = 0; i < 4; ++i)
          if (a == words[i]) v = i + 1;
      }
      if (!Byte255(v, a) || v < 1) return;
      o.StyleValue = v;
      // FontStyle gets the lower four bits only: a style of 18 gives 2, while StyleValue keeps 18.
      o.FontStyle = static_cast<uint8_t>(v & 15);
      return;
    case kwFont: {
      if (!number) {
        int fld = hex ? 0 : FieldNumber(area, a);
        if (fld == 0) return PushLineErr(31017001, a);
        // Only fields 1..15 fit into the font number.
        if (fld > 15) return PushNoticeErr(31012901, a);
        // A field name makes the font depend on the record: field 3 gives font number 35. A plain
        // number in the file is stored as it is.
        o.FontNo = 32 + fld;
        return;
      }
      if (v < 0 || !Byte255(v, a)) return;
      o.FontNo = v;
      return;
    }
    default: break;
  }
  if (!number) return PushLineErr(31012001, a);
  if (!Byte255(v, a)) return;
  if (kw == kwHeight) {
    // Values outside -19 to 49 are ignored without a message.
    if (v >= -19 && v <= 49) o.ItemHeightAdjust = v;
    return;
  }
  if (!FontSizeType(o.ObjType)) return;
  if (kw == kwFSize) {
    // FormSize is held within the table of size classes, so a setting out of range picks the
    // nearest class and does not read past the end.
    int cls = std::clamp<int32_t>(FormSize, 0, static_cast<int32_t>(FormSizeClasses.size()) - 1);
    double h = FormSizeClasses[static_cast<size_t>(cls)].height;
    o.SizeSetting = v;
    // The size is scaled from the design to the screen class. With a class height of 768, a value
    // of 20 and a design height of 600, 768 * 20 * 0.6 / 600 is 15.36, so 15. DesignHeight must be
    // final by then, which means that AREA has to stand before this line. SizeSetting keeps the
    // number from the file.
    o.FontSize = static_cast<int32_t>(std::nearbyint(h * v * 0.6 / f.DesignHeight));
  } else {
    o.SizeDelta = v;
    // This comes on top of the size reached so far, so it has to follow FSIZE, which sets FontSize
    // anew and would wipe it out. SizeDelta keeps the bare difference.
    o.FontSize += v;
  }
}

void Reader::Resize() {
  // Both percentages must lie between 10 and 100. They are stored only when both are good, so a
  // faulty line never leaves half a setting.
  int32_t w = 0, h = 0;
  if (ParseInt(Arg(1), w) != 0 || w < 10 || w > 100) return PushLineErr(31016301, Arg(1));
  if (ParseInt(Arg(2), h) != 0 || h < 10 || h > 100) return PushLineErr(31016301, Arg(2));
  f.WidthPercent = w;
  f.HeightPercent = h;
}

void Reader::CBox() {
  lastObject = 0;
  int32_t n = 0;
  if (!DefSlot(Arg(1), 31016101, n)) return;
  std::string items = Arg(2);
  UnquoteLongStr(items);
  TrimStr(items);
  if (items.size() > 255) return PushLineErr(31016901, "");
  const std::string field = Arg(3);
  int fld = FieldNumber(area, field);
  if (fld == 0) return PushLineErr(31016201, field);
  const FieldDesc &fd = area->Field(fld);
  // The field stores the number of the chosen item, so it has to be numeric and without decimals.
  if (fd.type != ftNumeric || fd.decimals != 0) return PushLineErr(31016301, field);
  FormObject &o = f.Obj(n);
  o.ObjType = fotComboBox;
  o.FieldNo = fld;
  o.Caption1 = items;
  o.FontSize = EditFontSize;
  o.StandardPart = Part();
  o.TabOrder = ++tabCounter;
  o.Options = Arg(4) == "1" ? 1 : 0;
  o.ReadOnly = Arg(5) == "1" ? 1 : 0;
  // The table field learns how the form shows it: 2 for read only, 1 for open to input.
  area->Field(fld).formShown = o.ReadOnly ? 2 : 1;
  lastObject = n;
}

void Reader::LbAction() {
  lastObject = 0;
  int32_t n = 0;
  if (!DefSlot(Arg(1), 31013701, n)) return;
  int32_t list = 0;
  if (ParseInt(Arg(2), list) != 0) return PushLineErr(31013801, Arg(2));
  // The list box must have been defined further up. Otherwise the action stays in the form with a
  // notice, tied to no list.
  if (list != 0 && (list < 1 || list > kFormSlots || f.Obj(list).ObjType != fotListBox)) {
    PushNoticeErr(31013900, Arg(2));
    list = 0;
  }
  FormObject &o = f.Obj(n);
  o.ObjType = fotListAction;
  o.ListObject = list;
  o.FileName = Unquoted(Arg(3));
  o.StandardPart = Part();
  o.FontSize = ButtonFontSize;
  // The search works on a copy: FileName keeps the name as written in the form file, without the
  // folder where it was found. A missing file ends the read.
  std::string found = o.FileName;
  if (!FileFound(found, true, true)) return PushLineErr(31014000, o.FileName);
  int32_t options = 0;
  if (ParseInt(Arg(4), options) != 0) return PushLineErr(31014501, Arg(4));
  o.Options = options;
  // Option bits tie the action to an event of its list: 8 for the double click, 128 for Delete,
  // 256 for Insert. Options of 136 set the first two. If two actions claim the same event, the
  // later line wins.
  if (list != 0) {
    FormObject &box = f.Obj(list);
    if (options & 8) box.DblClickAction = n;
    if (options & 128) box.DeleteAction = n;
    if (options & 256) box.InsertAction = n;
  }
  lastObject = n;
}

void Reader::LBox() {
  lastObject = 0;
  int32_t n = 0;
  if (!DefSlot(Arg(1), 31012801, n)) return;
  FormObject &o = f.Obj(n);
  std::string file = Unquoted(Arg(2));
  if (!file.empty()) {
    if (!FileFound(file, true, true)) return PushLineErr(31014401, Arg(2));
    // Unlike an action, the list box keeps the name as FileFound returned it.
    o.FileName = file;
  }
  int32_t options = 0;
  // The options may be left out and are then 0, but if given they must be a number.
  if (ArgCount() >= 3 && ParseInt(Arg(3), options) != 0) return PushLineErr(31015101, Arg(3));
  o.ObjType = fotListBox;
  o.StandardPart = Part();
  o.FontSize = ListBoxFontSize;
  o.Options = options;
  o.NeedsFill = 1;
  lastObject = n;
}

void Reader::PosObj() {
  int32_t n = 0;
  Ref ref = RefObject(Arg(1), 31010701, n);
  if (ref != Ref::Ok) return;
  FormObject &o = f.Obj(n);
  if (!Position(o)) return;
  // The three companions of a graphic field move to its page with it, else they would show on
  // another page than their field. Their places are not set here.
  if (o.ObjType == fotGraphField && o.LinkedObject >= kFirstGraphSlot && o.LinkedObject + 2 <= kFormSlots)
    for (int k = 0; k < 3; ++k) f.Obj(o.LinkedObject + k).Page = o.Page;
}

// Places a table field on the form and picks the kind of control from the field's type. All checks
// come before the first change to the object, including those for the companions of a graphic
// field.
void Reader::FldId() {
  lastObject = 0;
  int32_t n = 0;
  const std::string objArg = Arg(2);
  if (ParseInt(objArg, n) != 0) return PushLineErr(31010601, objArg);
  if (n < 1 || n > kFormSlots) return PushLineErr(31017401, objArg);
  if (!FreeOfCompanion(n)) return;
  const std::string field = Arg(1);
  const int fld = FieldNumber(area, field);
  // A field the table does not have costs only this object. The form still loads after a field was
  // taken out of the table, and as lastObject is 0, following lines with 1024 are skipped.
  if (fld == 0) return PushNoticeErr(31017601, field);
  FieldDesc &fd = area->Field(fld);
  if (fd.type == ftText) return PushLineErr(31011701, "File");
  if (fd.type == ftRelate) return PushLineErr(31011701, "Relational");
  const bool graphic = fd.type == ftGraphic;
  // The first companion slot is fixed here, since graphSlot moves on below.
  const int32_t g = graphSlot;
  if (graphic) {
    // Three companion slots are needed below slot 1024; a slot the file used is not taken.
    if (g + 2 > kFormSlots - 1) return PushLineErr(31012201, field);
    for (int k = 0; k < 3; ++k)
      if (g + k == n || f.Obj(g + k).ObjType != fotUndefined) return PushLineErr(31012301, std::to_string(g + k));
  }
  FormObject &o = f.Obj(n);
  // A first guess at the tab chain: back to the field placed before, on to the next number. The
  // last field of the table returns to 1, if its object number is not below its field number:
  // field 12 of 12 as object 12 leads to 1, object 5 to 6. PREVIOUS and NEXT lines can replace
  // both.
  o.PrevObject = prevField;
  prevField = n;
  o.NextObject = (fld == area->fieldCount && n >= fld) ? 1 : n + 1;
  o.FontSize = fd.type == ftLogical ? LabelFontSize : fd.type == ftMemo ? ButtonFontSize : EditFontSize;
  o.TabOrder = ++tabCounter;
  o.StandardPart = Part();
  o.BackColour = 0xFFFFFF;
  switch (fd.type) {
    case ftNumeric: o.ObjType = fotNumField; break;
    case ftDate: o.ObjType = fotDateField; break;
    case ftLogical: o.ObjType = fotLogField; break;
    case ftMemo: o.ObjType = fotMemoField; break;
    case ftPoint: o.ObjType = fotPointField; break;
    case ftGraphic: o.ObjType = fotGraphField; break;
    default: o.ObjType = fotCharField; break;
  }
  o.FieldNo = fld;
  // Only objects below slot 513 in the standard part make the field a standard one.
  fd.formStandard = (n < 513 && lineStandard) ? 1 : 0;
  // For a query these settings of the file are left aside, so they cannot keep a search value from
  // being entered.
  if (!query) {
    o.ReadOnly = Arg(3) == "1" ? 1 : 0;
    fd.formShown = o.ReadOnly ? 2 : 1;
    o.FieldEvent = Arg(4) == "1" ? 1 : 0;
  }
  if (graphic) {
    // The next graphic field starts three slots further on, behind the button, the frame and the
    // image of this one.
    graphSlot = g + 3;
    o.Generated = 1;
    // A graphic field points to itself in both directions. Field and button also know each other
    // through LinkedObject, which POSOBJ uses to find the companions.
    o.PrevObject = o.NextObject = n;
    o.LinkedObject = g;
    FormObject &button = f.Obj(g);
    button.ObjType = fotGraphButton;
    button.Generated = 1;
    button.FontSize = ButtonFontSize;
    button.TabOrder = ++tabCounter;
    button.LinkedObject = n;
    button.StandardPart = Part();
    FormObject &frame = f.Obj(g + 1);
    frame.ObjType = fotBevel;
    frame.Generated = 1;
    frame.StandardPart = Part();
    // The image stands for the graphic field when the form is written: it belongs to the
    // same part and knows its field.
    FormObject &image = f.Obj(g + 2);
    image.ObjType = fotImage;
    image.StandardPart = Part();
    image.ListObject = n;
    // The marks keep later lines of the file from defining objects in these slots.
    for (int k = 0; k < 3; ++k) companion[static_cast<size_t>(g + k)] = true;
  }
  lastObject = n;
}

// Small designs are raised first and then tested: 640 by 480 becomes 800 by 600 and passes. The
// design has to be wider than high, so 800 by 800 is refused.
void Reader::Area() {
  int32_t w = 0, h = 0;
  if (ParseInt(Arg(1), w) != 0) return PushLineErr(31010801, Arg(1));
  if (ParseInt(Arg(2), h) != 0) return PushLineErr(31010901, Arg(2));
  if (w < 800) w = 800;
  if (h < 600) h = 600;
  if (w <= h || w > kMaxDesignWidth || h > kMaxDesignHeight) return PushLineErr(31013301, "");
  f.DesignWidth = w;
  f.DesignHeight = h;
}

void Reader::Pages() {
  int32_t p = 0;
  if (ParseInt(Arg(1), p) != 0 || p < 1 || p > 16) return PushLineErr(31011101, Arg(1));
  f.PageCount = p;
}

// LABEL, FLDLBL, FALIAS, HINT and ASSIGN: an object and up to three texts.
void Reader::Label(uint16_t kw) {
  int32_t n = 0;
  Ref ref = RefObject(Arg(1), 31011001, n);
  if (ref != Ref::Ok) return;
  FormObject &o = f.Obj(n);
  // A text missing from the line comes out empty, and each keyword below decides what empty means.
  const std::string t1 = Unquoted(Arg(2)), t2 = Unquoted(Arg(3)), t3 = Unquoted(Arg(4));
  switch (kw) {
    case kwLabel:
      // LABEL alone makes a new object here, so it alone must keep off companion slots. The other
      // keywords add to what is there. After setting the type it goes on to store the captions as
      // FLDLBL does.
      if (!FreeOfCompanion(n)) return;
      o.ObjType = fotLabel;
      o.FontSize = LabelFontSize;
      o.BackColour = -1;
      o.StandardPart = Part();
      lastObject = n;
      [[fallthrough]];
    case kwFldLbl:
      o.Caption1 = t1;
      o.Caption2 = t2;
      // Without a third text, the second one serves for that language.
      o.Caption3 = t3.empty() ? t2 : t3;
      return;
    case kwFAlias:
      // The alias belongs to the table field and not to the object, so an object without a field
      // of this table is passed over.
      if (o.FieldNo >= 1 && o.FieldNo <= area->fieldCount) {
        FieldDesc &fd = area->Field(o.FieldNo);
        const std::string *texts[3] = {&t1, &t2, &t3};
        // An empty text leaves the alias already there. Longer ones are cut at 32 characters.
        for (int i = 0; i < 3; ++i)
          if (!texts[i]->empty()) fd.alias[static_cast<size_t>(i)] = texts[i]->substr(0, 32);
      }
      return;
    case kwHint:
      o.Hint1 = t1;
      o.Hint2 = t2;
      return;
    default:  // ASSIGN
      if (o.ObjType != fotShowImage)
        return PushLineErr(31017701, FormObjectTypeNames[0][o.ObjType < kFormObjectTypeCount ? o.ObjType : 0]);
      o.FileName = t1;
      return;
  }
}

void Reader::PageLbl() {
  lastObject = 0;
  int32_t n = 0;
  // The slot is checked before anything is stored, so a page label cannot land on a companion.
  if (!DefSlot(Arg(1), 31011201, n)) return;
  int32_t page = 0;
  if (ParseInt(Arg(2), page) != 0) return PushLineErr(31011801, Arg(2));
  FormObject &o = f.Obj(n);
  o.ObjType = fotPage;
  o.Caption1 = Unquoted(Arg(3));
  o.Caption2 = Unquoted(Arg(4));
  o.Caption3 = Unquoted(Arg(5));
  o.Page = page;
  o.FontNo = 0;
  o.FontSize = LabelFontSize;
  o.StandardPart = Part();
  lastObject = n;
}

void Reader::Bevel() {
  int32_t n = 0;
  const std::string a = Arg(1);
  if (ParseInt(a, n) != 0 || n < 1 || n > kFormSlots) return PushLineErr(31010701, a);
  if (n == kFormSlots) {
    // The suffix starts with a blank, which is cut off because it follows a text that already ends
    // in one.
    PushError(31015201, 0, res, "RepID @ " + suffix.substr(suffix.empty() ? 0 : 1));
    return;
  }
  if (!FreeOfCompanion(n)) return;
  FormObject &o = f.Obj(n);
  if (!Position(o)) return;
  o.ObjType = fotBevel;
  // Style 3 is the one the word FRAMERAISED gives. A STYLE line after this one can change it.
  o.StyleValue = 3;
  o.StandardPart = Part();
  lastObject = n;
}

void Reader::Image() {
  int32_t n = 0;
  // Unlike BEVEL, 1024 is accepted here and means the object defined last, which then becomes an
  // image box.
  Ref ref = RefObject(Arg(1), 31010701, n);
  if (ref != Ref::Ok) return;
  if (!FreeOfCompanion(n)) return;
  FormObject &o = f.Obj(n);
  if (!Position(o)) return;
  o.ObjType = fotShowImage;
  o.StandardPart = 0;
  lastObject = n;
}

// Ties a button to another table. The mode bits decide how strict this is: 1 turns a missing table
// or field from a notice into an error, 2 together with 1 tries to open the table, and 4 makes a
// failed opening a notice again.
void Reader::Connect() {
  lastObject = 0;
  int32_t n = 0;
  if (!area->baseArea) return PushNoticeErr(31016701, Arg(1));
  if (!DefSlot(Arg(1), 31015401, n)) return;
  std::string table = Arg(2);
  if (int32_t r = NormalizeTableName(table)) return PushLineErr(31012500, Arg(2), r);
  int other = WorkAreaOfFile(table, true);
  if (other == 0) {
    if (!(mode & 1)) {
      PushNoticeErr(31015601, Arg(2));
    } else if (!(mode & 2)) {
      return PushLineErr(31015601, Arg(2));
    } else {
      WorkArea *opened = nullptr;
      int32_t r = OpenTable(table, opened, true, true, owner, 0, 2);
      if (r == 0) {
        // The table is looked up again after opening, because the object stores the number of the
        // work area and not the pointer. Opened but not found there counts as failed.
        other = WorkAreaOfFile(table, true);
        if (other == 0) r = 31120501;
      }
      if (other == 0) {
        if (mode & 4) PushNoticeErr(31015500, Arg(2));
        else return PushLineErr(31015500, Arg(2), r);
      }
    }
  }
  // The options are stored even when the table is missing, but the type stays undefined until
  // table and both fields are found. So a connection that could not be settled never acts as a
  // button.
  FormObject &o = f.Obj(n);
  int32_t options = 0;
  if (ArgCount() >= 5 && ParseInt(Arg(5), options) != 0) PushNoticeErr(31015901, Arg(5));
  o.Options = options;
  lastObject = n;
  if (other == 0) return;
  WorkArea *wa = WorkAreaTable[static_cast<size_t>(other)];
  // A field must be a pointer field of the other table, unless the options lift this: bit 4 for
  // the key field, bit 16 for the field shown.
  auto fieldOk = [&](const std::string &name, int32_t anyBit, int &fld) {
    fld = FieldNumber(wa, name);
    return fld != 0 && ((options & anyBit) || wa->Field(fld).type == ftPoint);
  };
  int key = 0, show = 0;
  if (!fieldOk(Arg(3), 4, key)) {
    if (mode & 1) return PushLineErr(31015701, Arg(3));
    return PushNoticeErr(31015701, Arg(3));
  }
  if (!fieldOk(Arg(4), 16, show)) {
    if (mode & 1) return PushLineErr(31015801, Arg(4));
    return PushNoticeErr(31015801, Arg(4));
  }
  // Three numbers in one: area 2, key field 3 and shown field 5 give 2 * 65536 + 3 * 256 + 5 =
  // 131845. Area, key and shown field come back by dividing, so both field numbers have to stay
  // below 256.
  o.FieldNo = other * 65536 + key * 256 + show;
  o.ObjType = fotConnect;
  o.FontSize = ButtonFontSize;
  o.StandardPart = Part();
}

// DBALIAS and DBALIASA both hold the aliases in code page 437, as the file does.
void Reader::DbAlias() {
  std::string *targets[3] = {&f.TableAlias1, &f.TableAlias2, &f.TableAlias3};
  for (int i = 0; i < 3; ++i) {
    // Cut to 40 characters before the code page changes, and then stored in both places.
    std::string a = Unquoted(Arg(i + 1)).substr(0, 40);
    TranslateStr(a, kAnsiToOem);
    *targets[i] = a;
    // An empty alias clears the form's copy but leaves the name the table already has.
    if (!a.empty()) area->tableAlias[static_cast<size_t>(i)] = a;
  }
}

void Reader::PrevNext(uint16_t kw) {
  // "+" and "-" count from the object itself: for object 7 they give 8 and 6. For object 1, "-"
  // gives 0, which is accepted here; CheckPass later turns 0 into a link to the object itself.
  int32_t n = 0;
  Ref ref = RefObject(Arg(1), 31012601, n);
  if (ref != Ref::Ok) return;
  const std::string a = Arg(2);
  int32_t target = 0;
  if (a == "+") target = n + 1;
  else if (a == "-") target = n - 1;
  else if (ParseInt(a, target) != 0) return PushLineErr(31012701, a);
  // A target is an object number; anything else would address no slot.
  if (target < 0 || target > kFormSlots) return PushLineErr(31012401, a);
  (kw == kwPrevious ? f.Obj(n).PrevObject : f.Obj(n).NextObject) = target;
}

void Reader::F7Repl() {
  lastObject = 0;
  int32_t n = 0;
  if (!DefSlot(Arg(1), 31013201, n)) return;
  int32_t kind = 0;
  if (ParseInt(Arg(4), kind) != 0) return PushLineErr(31013601, Arg(4));
  FormObject &o = f.Obj(n);
  const std::string source = Arg(2);
  // The source is either a field name or the number of a label or list action. The latter must be
  // defined above this line, as its type is tested now.
  o.FileName = source;
  o.SourceLine = rawLine;
  const int fld = FieldNumber(area, source);
  int32_t target = 0;
  if (ParseInt(source, target) == 0 && !source.empty() && target >= 1 && target <= kFormSlots - 1 &&
      (f.Obj(target).ObjType == fotLabel || f.Obj(target).ObjType == fotListAction))
    o.ReplaceTarget = target;
  o.ReplaceKind = kind;
  // A second rule for the same slot replaces the first, so the first one's expression is released
  // here before the pointer is lost.
  FreeCompiledExpr(o.ReplaceExpr);
  const std::string text = Arg(3);
  // Kind 20 names a file instead of an expression and nothing is compiled. If the file is missing,
  // the kind becomes 0 and the object is not made into a rule.
  if (kind == 20) {
    std::string file = text;
    if (FileFound(file, false, true)) o.ReplaceText = text;
    else o.ReplaceKind = 0;
  } else {
    o.ReplaceText = text;
    // Lines were turned to Windows-1252 for showing; the rule's literals must meet table data
    // and symbols in the code page the file holds.
    NExType *e = nullptr;
    if (NewCompiledExpr(TranslatedCopy(text, kAnsiToOem), area, owner, 0, e) != 0 || e == nullptr) {
      // A rule that does not compile is dropped with a notice and the form loads without it. The
      // type is not set on this way out.
      FreeCompiledExpr(e);
      PushNoticeErr(31013501, text);
      o.ReplaceTarget = 0;
      return;
    }
    o.ReplaceExpr = e;
  }
  if (o.ReplaceKind != 0) {
    o.FieldNo = fld;
    o.ObjType = fotReplace;
    o.StandardPart = Part();
  }
}

// Repairs the tab chain and the pages after the last line, since links may point to objects
// defined further down. Each repair gives a notice with the object number, and none ends the load.
// A link that is 0, out of range or on another page becomes a link to the object itself.
void Reader::CheckPass(const std::string &formFile) {
  auto note = [&](int32_t id, int n) { PushAndShowError(id, 0, owner, formFile + " / " + std::to_string(n)); };
  // A target outside the slots gives false, as there is no page to compare. The callers test the
  // range themselves.
  auto onOtherPage = [&](int32_t target, int32_t page) {
    return target >= 1 && target <= kFormSlots && f.Obj(target).Page != page;
  };
  for (int n = 1; n <= kFormSlots; ++n) {
    FormObject &o = f.Obj(n);
    const uint8_t t = o.ObjType;
    if (!((t >= fotCharField && t <= fotGraphField) || t == fotComboBox || t == fotDateField)) continue;
    if (o.NextObject == 0) note(31014901, n), o.NextObject = n;
    else if (o.NextObject > kFormSlots || onOtherPage(o.NextObject, o.Page)) note(31014601, n), o.NextObject = n;
    if (o.PrevObject == 0) note(31015001, n), o.PrevObject = n;
    else if (o.PrevObject > kFormSlots) note(31016801, n), o.PrevObject = n;
    else if (onOtherPage(o.PrevObject, o.Page)) note(31014701, n), o.PrevObject = n;
    if (o.Page == 0 || o.Page > f.PageCount) {
      note(31014801, n);
      // A page beyond the count raises the count: with 2 pages and an object on page 3 the form
      // gets 3. Page 0, or one too high for this, takes the object out of the form.
      if (o.Page >= 1 && o.Page <= 15) f.PageCount = o.Page;
      else o.ObjType = fotUndefined;
    }
  }
}

// The control is only let go, not destroyed, while the compiled expression belongs to the object
// and is freed.
void ReleaseObject(FormObject &o) {
  o.Control = nullptr;
  FreeCompiledExpr(o.ReplaceExpr);
}

FormInfoInput DefaultFormInfoInput() {
  FormInfoInput in;
  in.startMode = ActiveShell;
  in.version = VersionText(false);
  std::string text;
  // A symbol that does not exist or cannot be evaluated leaves the default. The existence test
  // comes first, so an absent symbol is not evaluated at all.
  if (GlobalSymbolExistsHook("APP") && EvaluateTextOnce(nullptr, nullptr, "APP", text, 255) == 0) in.app = text;
  if (GlobalSymbolExistsHook("SR") && EvaluateTextOnce(nullptr, nullptr, "SR", text, 255) == 0) {
    int32_t r = 0;
    if (ParseInt(text, r) == 0) in.release = r;
  }
  return in;
}

// The form is built only to be thrown away: what stays are the aliases that the handlers wrote
// into the work area. It is freed after an error too.
int32_t LoadFormAliases(WorkArea *area, void *owner) {
  FormDef *form = nullptr;
  int32_t r = LoadFormDef(area, form, owner, false, kFormAliasesOnly);
  FreeFormDef(form);
  return r;
}

}  // namespace

// Can be pointed at another function, so that the label can be made from other values.
FormInfoInput (*FormInfoInputHook)() = DefaultFormInfoInput;

// Fills the information label and gives true, or changes nothing and gives false. It needs start
// mode 1, a label in the reserved slot and one of the accepted application names.
bool MakeFormInfoLabel(FormDef &form, const FormInfoInput &input) {
  if (input.startMode != 1 || form.Obj(kFormInfoSlot).ObjType != fotLabel) return false;
  const std::string app = UpperCopy(TrimmedCopy(input.app));
  if (!(StartsWith(app, "VOSCA") || StartsWith(app, "TESMER") || app == "MORVANTA")) return false;
  const std::string name = TrimmedCopy(input.app) == "MORVANTA" ? "Morvanta" : TrimmedCopy(input.app);
  FormObject &o = form.Obj(kFormInfoSlot);
  o.TextColour = 0x008000;
  o.FontSize = SystemFontSize - 3;
  o.Page = 1;
  // The position is given for a design 800 wide and scaled: at a width of 1200 it is 670 * 1200 /
  // 800 = 1005.
  o.Left = 670 * form.DesignWidth / 800;
  o.Top = 2;
  o.Caption1 = MsgText(1150) + "\r\n" + name + " SR" + std::to_string(input.release) + "\r\nVendrix " +
               input.version;
  o.Caption2 = o.Caption3 = o.Caption1;
  FormObject &next = form.Obj(kFormInfoSlot + 1);
  // The slot after the label is emptied. Its expression must be released first, because the
  // assignment overwrites the pointer.
  ReleaseObject(next);
  next = FormObject{};
  return true;
}

// Builds the form from its file. On return form is either complete with a result of 0, or null
// with the error. A form passed in is freed first, so the variable must be null or own one.
// Aliases already written to the work area stay there even if a later line fails.
int32_t LoadFormDef(WorkArea *area, FormDef *&form, void *owner, bool query, uint8_t mode) {
  FreeFormDef(form);
  if (area == nullptr) return PushErr(31011501);
  if (area->fileName.empty()) return PushErr(31011601);
  form = new (std::nothrow) FormDef();
  if (form == nullptr) return PushErr(31010100);

  // The name is worked out once and kept in the work area, so later loads skip the registry.
  if (area->formFile.empty()) {
    std::string name = area->fileName;
    FormFileName(name);
    area->formFile = name;
  }
  std::string fileName = area->formFile;
  Reader rd(area, *form, owner, query, mode);
  TextFile tf;
  if (int32_t r = OpenTextFile(fileName, tf, true, true, 0)) {
    if (!NotThereResult(LastIOResult)) {
      // A form there that cannot be read is no missing one: a form made anew would replace it.
      PushError(kFormFileUnreadable, r, rd.res, area->formFile);
    } else {
      // No form file at all: the box says how a table gets its form, not only that a file is missing.
      if (!OsFileExists(area->formFile)) PushErr(31010200, 0, area->formFile);
      PushError(31010300, r, rd.res, area->formFile);
    }
  } else {
    rd.fileShort = FileNamePart(fileName);
    std::string line;
    int lineNo = 0;
    while (rd.res == 0 && ReadTextLine(tf, line, 255)) {
      ++lineNo;
      // Set before the line is read by the parser, because each message of the handlers ends with
      // it.
      rd.suffix = " @ line " + std::to_string(lineNo) + " in " + rd.fileShort;
      rd.Line(line);
    }
    // A read that failed ends the text early: the objects after it would be lost.
    if (rd.res == 0 && tf.readError != 0) {
      LastIOResult = tf.readError;
      PushError(kFormFileUnreadable, 0, rd.res, area->formFile);
    }
    CloseFileQuiet(tf);
    // Both steps need the whole form, so they are left out when only aliases were read, and after
    // an error.
    if (rd.res == 0 && CheckPageConsistency == 1 && !(mode & kFormAliasesOnly)) rd.CheckPass(rd.fileShort);
    if (rd.res == 0 && !(mode & kFormAliasesOnly)) MakeFormInfoLabel(*form, FormInfoInputHook());
  }
  if (rd.res != 0) FreeFormDef(form);
  return rd.res;
}

// Takes null as well, and sets the pointer to null, so a second call does no harm. The expressions
// go first, as they are out of reach once the form is deleted.
void FreeFormDef(FormDef *&form) {
  if (form == nullptr) return;
  for (FormObject &o : form->objects) ReleaseObject(o);
  delete form;
  form = nullptr;
}

// Uses only the last folder and the file name: C:\DATA\SALES\CUST.DBF gives
// VENDRIX.BASE.SALES.CUST.FORM. A name without a folder gives an empty key. Tables with the same
// folder and file name share one key, even on different drives.
std::string FormRegistryKey(const std::string &tableFileName) {
  std::string p = tableFileName;
  StripExt(p);
  const size_t last = p.find_last_of("\\/");
  if (last == std::string::npos) return {};
  const size_t before = last == 0 ? std::string::npos : p.find_last_of("\\/", last - 1);
  // Starts behind the separator before the last folder, or at the beginning if there is none. The
  // remaining separator is then turned into a dot, its place counted from the new start.
  std::string key = p.substr(before == std::string::npos ? 0 : before + 1);
  key[last - (before == std::string::npos ? 0 : before + 1)] = '.';
  return "VENDRIX.BASE." + UpperCopy(key) + ".FORM";
}

// Normally the table's own name with FRM. A registry entry can name another form, but it counts
// only if its base name differs from the table's and the file is found; otherwise the normal name
// stands.
void FormFileName(std::string &fileName, size_t maxLength) {
  std::string p = fileName;
  StripExt(p);
  std::string result = p;
  const std::string key = FormRegistryKey(fileName);
  if (!key.empty()) {
    std::string text;
    if (GetRegistryStr(key, text)) {
      UnquoteStr(text);
      std::string found = text;
      if (!text.empty() && UpperCopy(NameWithoutExt(FileNamePart(text))) != UpperCopy(FileNamePart(p)) &&
          FileFound(found, true, true))
        result = found;
    }
  }
  // The extension is set for a form from the registry too, so the result ends in FRM either way,
  // within maxLength.
  ForceExt(result, "FRM", static_cast<int>(maxLength));
  fileName = result.substr(0, maxLength);
}

bool HasApplId(const WorkArea *area) { return area && !TrimmedCopy(area->applCode).empty(); }

// Has to be called once at start: the engine reaches the alias reader only through this hook.
void InstallFormFileHooks() { LoadFormAliasesHook = LoadFormAliases; }
