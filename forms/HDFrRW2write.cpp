// Form file writer: sorted copies of the objects, the focus chain of each page rebuilt, and
// only what differs from what the reader would give on its own. Every file it makes reads
// back to the same form.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/HDDEF.h"
#include "engine/HDUSE.h"
#include "forms/HDFrRW2.h"
#include "support/HSDsk17.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {

std::string DefaultWriteDate() { return TodayText(); }
std::string DefaultWriteVersion() { return VersionText(true); }

constexpr const char *kEol = "\r\n";
constexpr size_t kMaxReadLine = 255;  // the reader cuts longer lines

bool IsFieldType(uint8_t t) { return (t >= fotCharField && t <= fotLogField) || t == fotDateField; }

// The key groups objects by kind and decides their order in the file. A field on page 2 at Top 50,
// Left 120 gets 100000 + 20000 + 500 + 12 = 120512, and SectionHead turns that into section 1.
// Other kinds mostly keep slot order. A graphic field falls to the default, since its image is
// what gets written.
int32_t SortKeyOf(const FormObject &o, int slot) {
  switch (o.ObjType) {
    case fotCharField: case fotNumField: case fotMemoField: case fotPointField: case fotLogField:
    case fotImage: case fotMemoShow: case fotComboBox: case fotDateField:
      return 100000 + o.Page * 10000 + o.Top * 10 + o.Left / 10;
    case fotLabel: return 200000 + slot;
    case fotBevel: case fotShowImage: return 300000 + slot;
    case fotListBox: return 400000 + slot;
    case fotListAction: return 500000 + o.ListObject * 100 + slot;
    case fotReplace: return 700000 + slot;
    case fotConnect: return 800000 + slot;
    case fotPage: return 900000 + slot;
    default: return o.SortKey;
  }
}

// Indexed by SortKey / 100000. SectionHead adds one line end and one empty line after the text, so
// the line breaks inside these strings are extra spacing.
const char *const kSectionHeads[10] = {
    "",
    "; === Form objects\r\n\r\n; --- Data fields",
    "; --- Labels",
    "; --- Frames and Images",
    "\r\n; --- Lists",
    "; --- List Actions",
    "\r\n; --- CBoxes",
    "; --- Replace",
    "\r\n; --- Connections",
    "\r\n; --- Page labels",
};

// Collects the text in out while mirroring what the reader will have in mind at the same point:
// designHeight, prevField and section all depend on objects arriving in sorted order. An error
// does not stop the writing. It stays in res, and FormFileText then gives out no text at all.
struct Writer {
  WorkArea *area;
  const FormDef &f;
  std::string out;
  int32_t res = 0;
  int32_t designHeight = 600;  // what the reader will take from the head
  int32_t prevField = 0;       // the reader's previous FLDID object so far
  int section = 0;

  Writer(WorkArea *a, const FormDef &form) : area(a), f(form) {}

  // Only the first error is pushed; once PushError has set res, later ones are ignored.
  void PushWriteErr(int32_t id, const std::string &text) {
    if (res == 0) PushError(id, 0, res, text);
  }

  void Line(const std::string &s) {
    // The limit counts the text without CR LF: 255 characters pass, 256 raise the error. Only the
    // first 40 go into the message.
    if (s.size() > kMaxReadLine) PushWriteErr(31130601, s.substr(0, 40));
    out += s;
    out += kEol;
  }

  // A text in quotes the reader takes off again; line breaks and a text with both kinds
  // of quote cannot be written.
  std::string Quoted(const std::string &x) {
    // Double quotes are the normal case; a text holding a double quote is put in single quotes
    // instead. When neither works, an empty pair is returned so that the caller can finish its
    // line, while res makes the whole file fail.
    const bool dq = x.find('"') != std::string::npos;
    if ((dq && x.find('\'') != std::string::npos) || x.find_first_of("\r\n") != std::string::npos) {
      PushWriteErr(31130501, x.substr(0, 60));
      return "\"\"";
    }
    return dq ? "'" + x + "'" : "\"" + x + "\"";
  }
  std::string Oem(const std::string &x) { return TranslatedCopy(x, kAnsiToOem); }
  std::string Q(const std::string &x) { return "," + Quoted(Oem(x)); }

  // A file name as the reader takes it back: bare when the lookup finds the same file by
  // its bare name, quoted when blanks, commas or lower case would not survive the parser.
  std::string FileArg(const std::string &name, bool bareWhenFound) {
    std::string n = name;
    if (bareWhenFound) {
      // Both lookups run on copies, and it is the names FileFound leaves in them that are
      // compared. If either lookup fails or they end at different files, the full name is kept.
      std::string bare = FileNamePart(name), full = name;
      std::string foundBare = bare, foundFull = full;
      if (FileFound(foundBare, true, true) && FileFound(foundFull, true, true) && foundBare == foundFull) n = bare;
    }
    n = Oem(n);
    if (n.find_first_of(" ,;\t\"'()") != std::string::npos || n != UpperCopy(n)) return Quoted(n);
    return n;
  }

  // Gives an empty string for a null area or a number outside the table, which the CONN case of
  // Object uses as its test for an unusable connection.
  std::string FieldName(const WorkArea *wa, int n) const {
    return wa && n >= 1 && n <= wa->fieldCount ? wa->Field(n).name : std::string();
  }

  void SectionHead(int32_t key) {
    int s = key / 100000;
    // Sorted order keeps the objects of a section together, so a head is due only when the number
    // changes.
    if (s == section) return;
    section = s;
    if (s >= 1 && s <= 9) {
      out += kSectionHeads[s];
      out += kEol;
      out += kEol;
    }
  }

  // Font size the reader gives an object of this kind before FSIZE and FNTSIZE.
  static int32_t BaseFontSize(const FormObject &o, const WorkArea *wa) {
    // These sizes must agree with the reader's. FontGroup subtracts them from FontSize, so a
    // difference would show up as FNTSIZE lines nobody asked for and change the size on reading
    // back. The types that end in 0 are those SizeType turns away.
    switch (o.ObjType) {
      case fotLogField: return LabelFontSize;
      case fotMemoField: case fotConnect: case fotListAction: case fotGraphButton: return ButtonFontSize;
      case fotLabel: case fotPage: return LabelFontSize;
      case fotListBox: return ListBoxFontSize;
      case fotCharField: case fotNumField: case fotPointField: case fotDateField: case fotComboBox:
      case fotImage: case fotGraphField: return EditFontSize;
      default: return 0;
    }
  }
  static bool SizeType(uint8_t t) {
    return (t >= fotCharField && t <= fotPage) || t == fotConnect || t == fotGraphButton ||
           (t >= fotListBox && t <= fotDateField) || t == fotImage;
  }
  // The background for which no BGCOL line is needed: white for fields, none (-1) for labels, 0
  // for the rest.
  int32_t DefaultBack(uint8_t t) const {
    if (IsFieldType(t) || t == fotImage || t == fotMemoShow) return 0xFFFFFF;
    if (t == fotLabel) return -1;
    return 0;
  }

  void FontGroup(const FormObject &o) {
    const std::string p = "\t1024,";
    if (o.FontNo != 0) {
      // FontNo 35 splits into 32 and 3 and is written as the name of field 3. A plain number such
      // as 16 leaves no 32 and goes out as it is, as does 32+n when the table has no field n.
      const int fld = o.FontNo & 15;
      if ((o.FontNo & ~15) == 32 && fld >= 1 && fld <= area->fieldCount)
        Line("FONT" + p + area->Field(fld).name);
      else
        Line("FONT" + p + std::to_string(o.FontNo));
    }
    if (SizeType(o.ObjType)) {
      int32_t expected = BaseFontSize(o, area);
      if (o.SizeSetting != 0) {
        Line("FSIZE" + p + std::to_string(o.SizeSetting));
        // For classes 1 to 13 designHeight is this same height, so the two cancel and an FSIZE of
        // 20 expects size 12. Class 0 writes no AREA line, and its height is measured against 600.
        int cls = std::clamp<int32_t>(FormSize, 0, 13);
        expected = static_cast<int32_t>(
            std::nearbyint(FormSizeClasses[static_cast<size_t>(cls)].height * o.SizeSetting * 0.6 / designHeight));
      }
      // A font size changed apart from FNTSIZE goes first; the last FNTSIZE keeps SizeDelta.
      const int32_t correction = o.FontSize - expected - o.SizeDelta;
      // With FontSize 14, expected 10 and SizeDelta 1 the correction is 3: the lines FNTSIZE 3 and
      // FNTSIZE 1 add up to 14 again.
      if (correction != 0) Line("FNTSIZE" + p + std::to_string(correction));
      // Written even for a SizeDelta of 0 when a correction went before, or the reader would keep
      // the correction as SizeDelta.
      if (o.SizeDelta != 0 || correction != 0) Line("FNTSIZE" + p + std::to_string(o.SizeDelta));
    }
    if (o.TextColour != 0) Line("COLOUR" + p + "$" + HexStr(o.TextColour));
    if (o.BackColour != DefaultBack(o.ObjType)) Line("BGCOL" + p + "$" + HexStr(o.BackColour));
    const bool frame = o.ObjType == fotBevel;
    // A bevel with StyleValue 3 and no FontStyle bits needs no line; 3 together with such bits
    // does.
    if (frame ? (o.StyleValue != 3 || o.FontStyle != 0) && o.StyleValue != 0 : o.StyleValue != 0)
      Line("STYLE" + p + std::to_string(o.StyleValue));
    if (o.ItemHeightAdjust != 0) Line("HEIGHT" + p + std::to_string(o.ItemHeightAdjust));
  }

  // An object that was never placed (page 0) has no position the reader would take.
  void PosObj(const FormObject &o) {
    if (o.Page < 1 || o.Page > 16) return;
    Line("POSOBJ\t1024," + std::to_string(o.Left) + "," + std::to_string(o.Top) + "," + std::to_string(o.Width) +
         "," + std::to_string(o.Height) + "," + std::to_string(o.Page));
  }

  // defPrev and defNext are the links the reader sets by itself, so only a link that departs from
  // them costs a line.
  void PrevNext(const FormObject &o, int32_t defPrev, int32_t defNext) {
    if (o.PrevObject != defPrev) Line("PREV\t1024," + std::to_string(o.PrevObject));
    if (o.NextObject != defNext) Line("NEXT\t1024," + std::to_string(o.NextObject));
  }

  void Captions(const char *kw, const std::string &c1, const std::string &c2, const std::string &c3) {
    if (c1.empty() && c2.empty() && c3.empty()) return;
    std::string s = std::string(kw) + "\t1024" + Q(c1);
    // An empty second caption is still written when a different third one follows, to hold its
    // place. A third caption equal to the second is left out.
    if (!c2.empty() || (!c3.empty() && c3 != c2)) s += Q(c2);
    if (!c3.empty() && c3 != c2) s += Q(c3);
    Line(s);
  }
  void Hint(const FormObject &o) {
    if (o.Hint1.empty() && o.Hint2.empty()) return;
    Line("HINT\t1024" + Q(o.Hint1) + (o.Hint2.empty() ? "" : Q(o.Hint2)));
  }

  // The aliases come from the table's field definition, not from the form object. A third alias
  // that only repeats the field name, in whatever case, is left out.
  void FAlias(int fld) {
    if (fld < 1 || fld > area->fieldCount) return;
    const FieldDesc &d = area->Field(fld);
    if (d.alias[0].empty()) return;
    std::string s = "FALIAS\t1024," + Quoted(Oem(d.alias[0]));
    if (!d.alias[1].empty()) {
      s += Q(d.alias[1]);
      if (!d.alias[2].empty() && UpperCopy(d.alias[2]) != UpperCopy(d.name)) s += Q(d.alias[2]);
    }
    Line(s);
  }

  // Read-only is the first flag and field event the second, so an event alone needs a 0 in front.
  static std::string Flags(const FormObject &o) {
    if (o.FieldEvent && o.ReadOnly) return ",1,1";
    if (o.FieldEvent) return ",0,1";
    if (o.ReadOnly) return ",1";
    return "";
  }

  // Needs a FieldNo within the table; FormFileText has already dropped copies without one.
  void Field(const FormObject &o) {
    const int fld = o.FieldNo;
    const int32_t num = o.Number;
    Line("FLDID\t" + area->Field(fld).name + "," + std::to_string(num) + Flags(o));
    // The reader links a field to the FLDID before it and to the next number. Object 3 written
    // after object 2 therefore needs no PREV or NEXT if its neighbours are 2 and 4. The table's
    // last field wraps to 1 when its object number is not below its field number.
    int32_t defPrev = prevField, defNext = (fld == area->fieldCount && num >= fld) ? 1 : num + 1;
    prevField = num;
    FAlias(fld);
    if (o.ObjType == fotImage) {
      defPrev = defNext = num;  // a graphic field is outside the focus chain until told
      // For an image, FileName holds the ready arguments of POSOBJ, page included, not just a file
      // name.
      if (!o.FileName.empty()) Line("POSOBJ\t" + o.FileName);
    } else {
      PosObj(o);
    }
    PrevNext(o, defPrev, defNext);
    FontGroup(o);
    Captions("FLDLBL", o.Caption1, o.Caption2, o.Caption3);
    Hint(o);
  }

  // Position, font group, captions and hints of a connection or list, then an empty line.
  void PlacedWithCaptions(const FormObject &o) {
    PosObj(o);
    FontGroup(o);
    Captions("FLDLBL", o.Caption1, o.Caption2, o.Caption3);
    Hint(o);
    out += kEol;
  }

  void Object(const FormObject &o) {
    const std::string num = std::to_string(o.Number);
    switch (o.ObjType) {
      case fotCharField: case fotNumField: case fotMemoField: case fotPointField: case fotLogField:
      case fotDateField: case fotImage:
        Field(o);
        out += kEol;
        return;
      case fotMemoShow:
        Line("TEXT\t" + num);
        PosObj(o);
        // A memo display takes no part in the ring FormFileText builds, so the links it brought
        // along are what is written.
        PrevNext(o, 0, 0);
        FontGroup(o);
        Captions("FLDLBL", o.Caption1, o.Caption2, o.Caption3);
        Hint(o);
        out += kEol;
        return;
      case fotComboBox: {
        std::string s = "CBOX\t" + num + "," + Quoted(Oem(o.Caption1)) + "," + area->Field(o.FieldNo).name;
        // The order differs from Flags: here the Options flag comes first and read-only second.
        if (o.ReadOnly) s += o.Options == 1 ? ",1,1" : ",0,1";
        else if (o.Options == 1) s += ",1";
        Line(s);
        PosObj(o);
        FontGroup(o);
        Hint(o);
        // Combo boxes do belong to the ring, and with defaults of 0 their links are spelled out in
        // full.
        PrevNext(o, 0, 0);
        out += kEol;
        return;
      }
      case fotLabel:
        Line("LABEL\t" + num + Q(o.Caption1) + (!o.Caption2.empty() || (!o.Caption3.empty() && o.Caption3 != o.Caption2) ? Q(o.Caption2) : "") +
             (!o.Caption3.empty() && o.Caption3 != o.Caption2 ? Q(o.Caption3) : ""));
        PosObj(o);
        FontGroup(o);
        out += kEol;
        return;
      case fotPage: {
        std::string s = "PAGELBL\t" + num + "," + std::to_string(o.Page) + Q(o.Caption1);
        // Unlike a label, a page label writes its third caption even when it equals the second.
        if (!o.Caption2.empty() || !o.Caption3.empty()) s += Q(o.Caption2);
        if (!o.Caption3.empty()) s += Q(o.Caption3);
        Line(s);
        FontGroup(o);
        return;
      }
      case fotBevel:
      case fotShowImage:
        if (o.Number < 1) return;
        Line(std::string(o.ObjType == fotBevel ? "BEVEL\t" : "IMAGE\t") + num + "," + std::to_string(o.Left) + "," +
             std::to_string(o.Top) + "," + std::to_string(o.Width) + "," + std::to_string(o.Height) + "," +
             std::to_string(o.Page));
        if (o.ObjType == fotShowImage && !o.FileName.empty()) Line("ASSIGN\t1024," + FileArg(o.FileName, false));
        FontGroup(o);
        return;
      case fotConnect: {
        // FieldNo packs three numbers: 131844 is area 2, key field 3, display field 4 (2*65536 +
        // 3*256 + 4). The area must be open, because the line names the table and its fields.
        // Otherwise the whole write fails.
        const int other = o.FieldNo >> 16;
        const WorkArea *wa = other >= 1 && other <= kWorkAreaSlots ? WorkAreaTable[static_cast<size_t>(other)] : nullptr;
        const std::string key = FieldName(wa, (o.FieldNo >> 8) & 255), show = FieldName(wa, o.FieldNo & 255);
        if (key.empty() || show.empty()) return PushWriteErr(31130701, num);
        Line("CONN\t" + num + "," + BareTableName(wa->fileName) + "," + key + "," + show +
             (o.Options != 0 ? "," + std::to_string(o.Options) : ""));
        return PlacedWithCaptions(o);
      }
      case fotReplace:
        // The line goes back as it was read, so changes made only to ReplaceText, ReplaceTarget or
        // ReplaceKind do not reach the file.
        Line(o.SourceLine);
        return;
      case fotListBox:
      case fotListAction:
        if (o.ObjType == fotListBox)
          Line("LBOX\t" + num + "," + (o.FileName.empty() ? std::string("\"\"") : FileArg(o.FileName, true)) + "," +
               std::to_string(o.Options));
        else
          Line("LBAC\t" + num + "," + std::to_string(o.ListObject) + "," + FileArg(o.FileName, true) + "," +
               std::to_string(o.Options));
        return PlacedWithCaptions(o);
      default:
        return;
    }
  }
};

// The graphic field that an image stands for: its ListObject, else the field linking to it.
int OwnerOfImage(const FormDef &f, int slot) {
  // The image sits two slots after the button its field links to: a field with LinkedObject 960
  // owns image 962. 0 means no owner, and the caller then skips the image.
  const FormObject &img = f.Obj(slot);
  if (img.ListObject >= 1 && img.ListObject <= kFormSlots && f.Obj(img.ListObject).ObjType == fotGraphField)
    return img.ListObject;
  for (int n = 1; n <= kFormSlots; ++n)
    if (f.Obj(n).ObjType == fotGraphField && f.Obj(n).LinkedObject + 2 == slot) return n;
  return 0;
}

}  // namespace

std::string (*FormWriteDateHook)() = DefaultWriteDate;
std::string (*FormWriteVersionHook)() = DefaultWriteVersion;

int32_t FormFileText(WorkArea *area, const FormDef *form, const std::string &fileName, int mode, std::string &text) {
  text.clear();
  if (form == nullptr || area == nullptr || fileName.empty() || mode < 1 || mode > 4)
    return PushErr(31130101, 0, fileName);
  const FormDef &f = *form;

  // Copies in sorted order; the caller's form is never changed.
  std::vector<FormObject> copies;
  copies.reserve(256);
  for (int n = 1; n <= kFormSlots; ++n) {
    const FormObject &o = f.Obj(n);
    if (o.ObjType == fotUndefined || o.ObjType == fotGraphButton) continue;
    FormObject c = o;
    // The slot is the object's number; whatever Number the caller's form holds is ignored.
    c.Number = n;
    if (o.ObjType == fotImage) {
      const int owner = OwnerOfImage(f, n);
      if (owner == 0) continue;
      // The image stands for its graphic field, which gives what is written: its flags,
      // colours and fonts, and its place, as the form runtime keeps it in the image or, when
      // no window was built from the form, as the field has it.
      const FormObject &g = f.Obj(owner);
      c = g;
      c.ObjType = fotImage;
      // writePart passes over generated objects, and this copy has to be written on behalf of its
      // field.
      c.Generated = 0;
      c.StandardPart = o.StandardPart;
      c.FileName = o.FileName;
      if (c.FileName.empty() && g.Page >= 1 && g.Page <= 16)
        c.FileName = "1024," + std::to_string(g.Left) + "," + std::to_string(g.Top) + "," + std::to_string(g.Width) +
                     "," + std::to_string(g.Height) + "," + std::to_string(g.Page);
      // FLDID and the focus chain must name the graphic field, not the slot of its image.
      c.Number = owner;
    }
    if ((IsFieldType(c.ObjType) || c.ObjType == fotImage || c.ObjType == fotComboBox) &&
        (c.FieldNo < 1 || c.FieldNo > area->fieldCount))
      continue;  // names no field of the table
    // For an image this uses the field's page and position copied above, so it sorts among the
    // other fields by place.
    c.SortKey = SortKeyOf(c, n);
    c.Control = nullptr;
    c.ReplaceExpr = nullptr;
    copies.push_back(std::move(c));
  }
  // Stable, so objects with equal keys stay in slot order and the same form gives the same
  // sequence each time.
  std::stable_sort(copies.begin(), copies.end(),
                   [](const FormObject &a, const FormObject &b) { return a.SortKey < b.SortKey; });

  // Focus chain of each page in sorted order, closed into a ring.
  for (int page = 1; page <= f.PageCount; ++page) {
    FormObject *first = nullptr, *prev = nullptr;
    for (FormObject &c : copies) {
      const uint8_t t = c.ObjType;
      if (!(IsFieldType(t) || t == fotImage || t == fotComboBox) || c.Page != page) continue;
      if (prev) {
        c.PrevObject = prev->Number;
        prev->NextObject = c.Number;
      } else {
        first = &c;
      }
      prev = &c;
    }
    if (first) {
      prev->NextObject = first->Number;
      first->PrevObject = prev->Number;
    }
  }

  Writer w(area, f);
  const std::string table = FileNamePart(area->fileName);
  const std::string target = FileNamePart(fileName);
  for (const std::string *a : {&f.TableAlias1, &f.TableAlias2, &f.TableAlias3})
    w.Line(";C: " + (a->empty() ? table + " > " + target : *a));
  w.Line("; File : " + table);
  w.Line("; Vendrix Release : V. " + FormWriteVersionHook());
  w.Line("; WrForm  Release : 9");
  w.Line("; Date : " + FormWriteDateHook());
  w.out += kEol;
  w.Line("; === General information");
  w.out += kEol;
  {
    std::string s = "DBALIASA\t" + w.Quoted(f.TableAlias1) + "," + w.Quoted(f.TableAlias2);
    if (!f.TableAlias3.empty()) s += "," + w.Quoted(f.TableAlias3);
    w.Line(s);
  }
  const int cls = std::clamp<int32_t>(FormSize, 0, 13);
  if (cls > 0) {
    const ScreenClass &sc = FormSizeClasses[static_cast<size_t>(cls)];
    w.Line("AREA\t" + std::to_string(sc.width) + "," + std::to_string(sc.height));
    // Must be set before objects are written, since FontGroup divides by it.
    w.designHeight = sc.height;
  }
  if (f.WidthPercent != 100 || f.HeightPercent != 100) {
    w.Line("RESIZE\t" + std::to_string(f.WidthPercent) + "," + std::to_string(f.HeightPercent));
    w.out += kEol;
  }
  w.Line("PAGES\t" + std::to_string(f.PageCount));
  w.out += kEol;

  auto writePart = [&](int part) {  // 1 standard, 0 own, -1 all
    // Each part starts its heads afresh. prevField is deliberately not reset here, as in mode 4
    // the reader runs through both parts as one file.
    w.section = 0;
    for (const FormObject &c : copies) {
      if (c.Generated || (part >= 0 && c.StandardPart != part)) continue;
      w.SectionHead(c.SortKey);
      w.Object(c);
    }
  };
  switch (mode) {
    case 1: writePart(1); break;
    case 2: writePart(0); break;
    case 3: writePart(-1); break;
    default:
      writePart(1);
      w.out += kEol;
      w.Line("; --- END OF STANDARD");
      w.out += kEol;
      writePart(0);
      break;
  }
  // text was cleared at the start and is filled only here, so after a failure the caller holds an
  // empty string.
  if (w.res != 0) return w.res;
  text = std::move(w.out);
  return 0;
}

// The complete text is built before the file is touched, so a form that cannot be written leaves
// the target alone. If the write itself fails, its code is passed on with the pushed error, and
// the id PushError puts in res is returned.
int32_t WriteFormFile(WorkArea *area, const FormDef *form, const std::string &fileName, int mode) {
  std::string text;
  if (int32_t r = FormFileText(area, form, fileName, mode, text)) return r;
  if (int32_t r = WriteBufferToFile(text.data(), fileName, static_cast<int64_t>(text.size()), kWriteNew, true)) {
    int32_t res = 0;
    PushError(31130300, r, res, fileName);
    return res;
  }
  return 0;
}
