// Layout editor without a window: selection, nudges, the object properties, copying the
// geometry back, saving with a backup, DISPLAY FORM TO.
#include "forms/HDForm6edit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "commands/HDCom.h"
#include "commands/HDSettings.h"
#include "engine/HDDEF.h"
#include "engine/HDStruct.h"
#include "engine/HDUSE.h"
#include "platform/os/osfile.h"
#include "platform/os/osnames.h"
#include "support/HSDsk17.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/hserr2staged.h"

namespace {

constexpr int32_t kWhite = 0xFFFFFF;

void CancelEditor(LayoutEditor &e) { e.s.result = 0; }

int TypeNameRow() { return Language == 0 ? 1 : Language == 2 ? 2 : 0; }

bool HasCaptions(int t) {
  return t == fotMemoField || t == fotLabel || t == fotPage || t == fotConnect || t == fotListAction;
}
bool WithoutFont(int t) { return t == fotPage || t == fotBevel || t == fotImage || t == fotShowImage; }
bool ParseNumber(const std::string &text, int32_t &v) { return ParseInt(TrimmedCopy(text), v) == 0; }

// False for a height the form counts in lines (or a one-line field), as the builder reads it.
bool HeightInPixels(int type, int32_t height) {
  switch (type) {
    case fotCharField: case fotPointField: return height >= 10;
    case fotListBox: return height >= 30;
    case fotNumField: case fotLogField: case fotComboBox: case fotDateField: return false;
    default: return true;
  }
}

// The design size the written file will carry: the AREA of the size class, or the
// reader's default when the class writes none.
void FileDesignSize(int &width, int &height) {
  const int cls = std::clamp<int32_t>(FormSize, 0, 13);
  if (cls > 0) {
    width = FormSizeClasses[static_cast<size_t>(cls)].width;
    height = FormSizeClasses[static_cast<size_t>(cls)].height;
  } else {
    width = 800;
    height = 600;
  }
}

// Inverse of the builder's scaling for a file of the given design size, so that building
// from the stored value gives the control's value again.
struct Unscale {
  FormGeometry g;  // as the builder will have it when the file is read again
  int X(int x) const {
    const int d = g.designWidth - 24;
    if (d <= 0 || g.pages.width <= 0) return x;
    int v = static_cast<int>((static_cast<int64_t>(x) * d + g.pages.width - 1) / g.pages.width);
    while (v > 0 && g.ScaleX(v - 1) >= x) --v;
    while (g.ScaleX(v) < x) ++v;
    return v;
  }
  int Y(int y) const {
    if (g.verticalScale <= 0) return y;
    int v = static_cast<int>(std::lround(y / g.verticalScale));
    while (v > 0 && g.ScaleY(v) > y) --v;
    while (g.ScaleY(v) < y) ++v;
    return v;
  }
};

}  // namespace

void (*LayoutEditorWindowHook)(LayoutEditor &) = CancelEditor;

bool LayoutEditor::Draggable(int object) const {
  if (object < 1 || object > kFormSlots || !s.form || !s.layout.Spec(object)) return false;
  if (object == 100 || ((object == 200 || object == 201) && !s.mode.reservedMovable)) return false;
  const FormObject &o = s.form->Obj(object);
  if (o.Generated) return false;
  const int t = o.ObjType;
  return t != fotUndefined && t != fotGraphField && t != fotGraphButton && t != fotImage;
}

bool LayoutEditor::Selectable(int object) const {
  if (!s.form || object < 1 || object > kFormSlots) return false;
  const FormObject &o = s.form->Obj(object);
  // Pages have no control of their own: their tab stands for them.
  if (o.ObjType == fotPage) return o.Page >= 1 && o.Page <= s.form->PageCount;
  return s.layout.Spec(object) != nullptr;
}

void LayoutEditor::SelectLayoutObject(int object) {
  if (!s.form) return;
  if (selected >= 1 && selected <= kFormSlots && s.layout.Spec(selected)) {
    const FormObject &o = s.form->Obj(selected);
    FormControlView &v = s.view[static_cast<size_t>(selected)];
    switch (o.ObjType) {
      case fotMemoField: case fotConnect: case fotListAction: v.bold = false; break;
      case fotPointField:
        v.colourSet = true;
        v.colour = SubFieldColor;
        v.fontColour = 0;
        break;
      case fotLabel:
        v.colourSet = true;
        v.fontColour = o.TextColour;
        v.colour = -1;
        break;
      case fotShowImage:
        v.colourSet = true;
        v.colour = kWhite;
        break;
      case fotCharField: case fotNumField: case fotLogField: case fotListBox: case fotComboBox: case fotDateField:
        v.colourSet = true;
        v.colour = o.TextColour != 0 ? o.TextColour : kWhite;
        v.fontColour = 0;
        break;
      default: break;
    }
  }
  selected = object;
  if (!Selectable(object)) {
    selected = 0;
    return;
  }
  const FormObject &o = s.form->Obj(object);
  FormControlView &v = s.view[static_cast<size_t>(object)];
  switch (o.ObjType) {
    case fotCharField: case fotNumField: case fotPointField: case fotListBox: case fotComboBox: case fotDateField:
      v.colourSet = true;
      v.colour = kLayoutHighlight;
      v.fontColour = 0;
      break;
    case fotMemoField: case fotConnect: case fotListAction: v.bold = true; break;
    case fotLogField:
      v.checked = 0;
      v.colourSet = true;
      v.colour = kLayoutHighlight;
      break;
    case fotLabel:
      v.colourSet = true;
      v.fontColour = kLayoutHighlight;
      v.colour = -1;
      break;
    case fotShowImage:
      v.colourSet = true;
      v.colour = kLayoutHighlight;
      break;
    default: break;
  }
  ShowObjectProperties(true);
}

void LayoutEditor::ShowObjectProperties(bool enableSave) {
  if (!Selectable(selected)) return;
  const FormControlSpec *spec = s.layout.Spec(selected);
  propertiesCreated = true;
  if (!s.saveEnabled) s.SetSaveState(enableSave);
  const FormObject &o = s.form->Obj(selected);
  const int t = o.ObjType < kFormObjectTypeCount ? o.ObjType : 0;
  ObjectProperties p;
  p.result = props.result;
  p.headline = MsgText(1571) + std::to_string(selected) + " : " + FormObjectTypeNames[TypeNameRow()][t];
  const bool bound = o.FieldNo > 0 && s.area && o.FieldNo <= s.area->fieldCount &&
                     ((t >= fotCharField && t <= fotGraphField) || t == fotComboBox || t == fotDateField);
  if (bound) p.headline += " \"" + FieldNameByNumber(s.area, o.FieldNo) + "\"";
  if (t == fotPage || !spec) {
    p.positionEnabled = p.deleteEnabled = false;
  } else {
    p.page = std::to_string(o.Page);
    p.left = std::to_string(spec->rect.left);
    p.top = std::to_string(spec->rect.top);
    p.width = std::to_string(spec->rect.width);
    p.height = std::to_string(spec->rect.height);
  }
  if (HasCaptions(t)) {
    p.captionsEnabled = true;
    p.captions = {o.Caption1, o.Caption2, o.Caption3};
  }
  if (WithoutFont(t)) {
    p.fontEnabled = false;
    p.colour = kPropertyGrey;
  } else if (spec) {
    p.fontNo = std::to_string(o.FontNo);
    p.fontSize = std::to_string(spec->fontSize);
    p.colour = o.TextColour;
  }
  props = p;
}

void LayoutEditor::ApplyObjectProperties() {
  const uint8_t result = props.result;
  props.result = 0;
  if (result == 0 || !Selectable(selected)) return;
  s.SetSaveState(true);
  FormObject &o = s.form->Obj(selected);
  const int t = o.ObjType;
  if (t == fotPage) {
    if (result == 1) {
      o.Caption1 = props.captions[0];
      o.Caption2 = props.captions[1];
      o.Caption3 = props.captions[2];
      if (static_cast<size_t>(o.Page) <= s.layout.tabCaptions.size())
        s.layout.tabCaptions[static_cast<size_t>(o.Page - 1)] = ObjectCaption(o);
    }
    return;
  }
  FormControlSpec *spec = s.layout.Spec(selected);
  if (!spec) return;
  FormControlView &v = s.view[static_cast<size_t>(selected)];
  if (result == 2) {
    v.enabled = false;
    v.colourSet = true;
    v.colour = kPropertyGrey;
    v.fontColour = 0x808080;
    o.ObjType = fotUndefined;
    return;
  }
  if (HasCaptions(t)) {
    o.Caption1 = props.captions[0];
    o.Caption2 = props.captions[1];
    o.Caption3 = props.captions[2];
    spec->caption = ObjectCaption(o);
    v.caption = spec->caption;
    v.captionSet = true;
  }
  int32_t n = 0;
  if (ParseNumber(props.page, n)) {
    if (n >= 1 && n <= s.form->PageCount) {
      o.Page = spec->page = n;
    } else if (n == s.form->PageCount + 1 && n <= 16) {
      ++s.form->PageCount;
      o.Page = spec->page = n;
    }
  }
  auto take = [](const std::string &text, int &into, int low) {
    int32_t x = 0;
    if (ParseNumber(text, x) && x >= low && x <= 9999) into = x;
  };
  take(props.left, spec->rect.left, 0);
  take(props.top, spec->rect.top, 0);
  take(props.width, spec->rect.width, 1);
  take(props.height, spec->rect.height, 1);
  if (WithoutFont(t)) return;
  if (ParseNumber(props.fontNo, n) && n >= 0 && n <= 47) o.FontNo = n;
  if (ParseNumber(props.fontSize, n) && n >= 1 && n <= 99) spec->fontSize = n;
  spec->textColour = o.TextColour = props.colour;
}

bool LayoutEditor::KeyDown(int key, bool big, bool resize) {
  if (!s.form || selected < 1 || selected > kFormSlots) return false;
  FormControlSpec *spec = s.layout.Spec(selected);
  if (!spec) return false;
  const int step = big ? 5 : 1;
  FormRect &r = spec->rect;
  const int ew = s.layout.geo.editWidth, eh = s.layout.geo.editHeight;
  switch (key) {
    case lkLeft:
      if (resize) {
        if (r.width - step > 7) r.width -= step;
      } else if (r.left - step >= 0) {
        r.left -= step;
      }
      break;
    case lkUp:
      if (resize) {
        if (r.height - step > 7) r.height -= step;
      } else if (r.top - step >= 0) {
        r.top -= step;
      }
      break;
    case lkRight:
      if (r.left + step + r.width <= ew) (resize ? r.width : r.left) += step;
      break;
    case lkDown:
      if (r.top + step + r.height <= eh) (resize ? r.height : r.top) += step;
      break;
    default: return false;
  }
  s.SetSaveState(true);
  ShowObjectProperties(true);
  return true;
}

void LayoutEditor::Dropped(int object, int page, int x, int y) {
  if (!Draggable(object)) return;
  FormControlSpec *spec = s.layout.Spec(object);
  spec->rect.left = std::max(0, x);
  spec->rect.top = std::max(0, y);
  if (page >= 1 && page <= s.form->PageCount) spec->page = s.form->Obj(object).Page = page;
  s.SetSaveState(true);
}

void LayoutEditor::CopyLayoutBack() {
  if (!s.form) return;
  FormDef &f = *s.form;
  int dw = 800, dh = 600;
  FileDesignSize(dw, dh);
  Unscale u{s.layout.geo};
  u.g.designWidth = dw;
  u.g.verticalScale = static_cast<double>(FormSizeClasses[static_cast<size_t>(s.layout.geo.sizeClass)].height) / dh;
  const int line = s.layout.geo.lineHeight > 0 ? s.layout.geo.lineHeight : 24;
  const FormGeometry &built = s.layout.geo;
  for (int n = 1; n <= kFormSlots; ++n) {
    FormObject &o = f.Obj(n);
    const int t = o.ObjType;
    const FormControlSpec *spec = s.layout.Spec(n);
    // A graph field is not moved in the editor (its companions are placed from it when it is
    // built), and an object without a control stays where it was: both get their places in
    // the units of the file that is written, as every moved object does.
    if (t == fotGraphField || (!spec && t != fotUndefined && t != fotPage && t != fotReplace && t != fotGraphButton &&
                               t != fotImage && !o.Generated)) {
      o.Left = u.X(built.ScaleX(o.Left));
      o.Top = u.Y(built.ScaleY(o.Top));
      o.Width = u.X(built.ScaleX(o.Width));
      if (HeightInPixels(t, o.Height)) o.Height = std::max(1, u.Y(built.ScaleY(o.Height)));
      // The image keeps the graphic field's place for the writer.
      if (t == fotGraphField && o.LinkedObject >= 1 && o.LinkedObject + 2 <= kFormSlots) {
        FormObject &img = f.Obj(o.LinkedObject + 2);
        if (img.ObjType == fotImage)
          img.FileName = "1024," + std::to_string(o.Left) + "," + std::to_string(o.Top) + "," +
                         std::to_string(o.Width) + "," + std::to_string(o.Height) + "," + std::to_string(o.Page);
      }
      continue;
    }
    if (!spec || t == fotUndefined || o.Generated || t == fotGraphButton || t == fotImage) continue;
    o.Left = u.X(spec->rect.left);
    o.Top = u.Y(spec->rect.top);
    o.Width = u.X(spec->rect.width);
    const int h = spec->rect.height;
    switch (t) {
      case fotCharField: case fotPointField: {
        const int lines = h / line;
        // Ten lines and more read back as pixels: such a field keeps its pixels.
        o.Height = lines >= 10 ? std::max(10, u.Y(h)) : std::max(1, lines);
        break;
      }
      case fotNumField: case fotLogField: case fotComboBox: case fotDateField: o.Height = 1; break;
      case fotLabel:
        // A label sizes itself to its text: the height it shows is not the one it was given.
        if (!spec->autoSize) o.Height = std::max(1, u.Y(h));
        break;
      case fotMemoField: case fotConnect: case fotListAction:
        // A button counted in button heights keeps its count while it keeps its height.
        if (!(o.Height >= 1 && o.Height <= 4 && h == o.Height * ButtonHeight)) o.Height = std::max(1, u.Y(h));
        break;
      case fotListBox: {
        // Heights below 30 read back as lines.
        const int px = u.Y(h);
        o.Height = px < 30 ? std::max(1, h / line) : px;
        break;
      }
      default: o.Height = std::max(1, u.Y(h)); break;
    }
    if (spec->fontSize > 0) o.FontSize = spec->fontSize;
  }
  f.DesignWidth = dw;
  f.DesignHeight = dh;
}

// error ids: 31120400, 31130300
int32_t SaveFormLayout(WorkArea *area, FormDef &form, const std::string &targetFile) {
  std::string target = targetFile;
  ForceExt(target, "FRM", 255);
  std::string text;
  if (int32_t r = FormFileText(area, &form, target, HasApplId(area) ? 4 : 3, text)) return r;
  // The new file first: a failed write leaves the old file and makes no backup.
  const std::string fresh = target + ".$$$";
  // Whatever fails names the form file, never the new file's passing name.
  struct NameFresh {
    const std::string &fresh, &target;
    ~NameFresh() { NameStagedFileAs(fresh, target); }
  } named{fresh, target};
  if (int32_t r = WriteBufferToFile(text.data(), fresh, static_cast<int64_t>(text.size()), kWriteNew, true)) {
    OsDeleteFile(fresh);
    return PushErr(31130300, r, target);
  }
  bool there = false;
  if (int32_t r = OsFileLookup(target, there)) {
    OsDeleteFile(fresh);
    return PushErr(31130300, OsStepFailed(OsStep::Look, r), target);
  }
  if (!there) {
    if (int32_t r = RenameFileTo(fresh, target)) {
      OsDeleteFile(fresh);
      return PushErr(31130300, r, target);
    }
    return 0;
  }
  // The backup is a second name of the old file, and one rename puts the new one in its
  // place: the form file is there whatever stops the save. Once that rename is made the save
  // is done; before it a failure leaves the old file and no backup.
  std::string backup;
  if (!FreeBackupName(target, "~FRM", backup)) {
    OsDeleteFile(fresh);
    return PushErr(31120400, 0, target);
  }
  if (int32_t r = ReplaceTableFile(target, fresh, backup)) {
    LastIOResult = r;
    OsDeleteFile(fresh);
    return PushErr(31120400, r, target);
  }
  return 0;
}

namespace {

// The settings the editor runs with, back at every exit.
struct EditorSettings {
  bool breadCrumb = BreadCrumb;
  double heightAdjust = HeightAddjust;
  EditorSettings() {
    BreadCrumb = false;
    HeightAddjust = 100;
  }
  ~EditorSettings() {
    BreadCrumb = breadCrumb;
    HeightAddjust = heightAdjust;
  }
};

}  // namespace

namespace {

// Builds formDef (loaded from the area's form file when not given) into the editor in design
// mode at the present size class. 0 or the pushed id.
// error ids: 31120100, 31120200
int32_t BuildEditor(LayoutEditor &ed, WorkArea *area, FormDef *&formDef, void *owner, bool reservedMovable,
                    std::vector<uint8_t> &buffer) {
  if (!formDef) {
    if (int32_t e = LoadFormDef(area, formDef, owner, false, 3)) {
      PushErr(31120100, e, area->formFile);
      // A form there that cannot be read is told apart: no form is made anew over it.
      return e == kFormFileUnreadable ? e : 31120100;
    }
  }
  buffer.assign(static_cast<size_t>(std::max(area->recordLength, 1)), ' ');
  ed.s.Attach(area, buffer.data(), owner, 0, 0);
  ed.s.mode.design = true;
  ed.s.mode.displayOnly = true;
  ed.s.mode.reservedMovable = reservedMovable;
  ed.s.form = formDef;
  int w = 0, h = 0;
  FormScreenSizeHook(w, h);
  int32_t r = BuildFormLayout(ed.s.form, area, ed.s.mode, w, h, 0, 0, nullptr, ed.s.layout);
  formDef = ed.s.form;
  if (r) {
    ed.s.form = nullptr;
    return PushErr(31120200, r, area->fileName);
  }
  ed.s.layout.geo.left = ed.s.layout.geo.top = 1;
  ed.s.left = ed.s.top = 1;
  return 0;
}

}  // namespace

int32_t LayoutFormForWrite(WorkArea *area, FormDef *&formDef, void *owner, bool reservedMovable) {
  EditorSettings keep;
  if (!area || area->fileName.empty()) return PushErr(31120100, 0, "");
  LayoutEditor ed;
  std::vector<uint8_t> buffer;
  if (int32_t r = BuildEditor(ed, area, formDef, owner, reservedMovable, buffer)) return r;
  ed.CopyLayoutBack();
  ed.s.form = nullptr;  // the caller's
  return 0;
}

// error ids: 31120100, 31120200, 31120305
int32_t EditFormLayout(WorkArea *area, FormDef *&formDef, void *owner, const std::string &targetFile,
                       bool reservedMovable, bool freeAfter, bool nonInteractive, const std::string &caption) {
  EditorSettings keep;
  auto finish = [&](int32_t r) {
    if (freeAfter) FreeFormDef(formDef);
    return r;
  };
  if (!area || area->fileName.empty()) return finish(PushErr(31120100, 0, ""));
  std::string target = targetFile;
  std::string formPath;  // the form path the area keeps once the form is read
  if (target.empty()) {
    std::string formFile = area->formFile;
    if (formFile.empty()) {
      formFile = area->fileName;
      FormFileName(formFile);
    }
    target = formFile;
    const std::string table = UpperCopy(NameWithoutExt(FileNamePart(area->fileName)));
    if (UpperCopy(NameWithoutExt(FileNamePart(formFile))) != table) {
      const int answer = ShowMsgBox(MsgText(359), MsgText(298) + " " + FileNamePart(formFile), kMbYesNoCancel,
                                    reinterpret_cast<intptr_t>(owner));
      if (answer != kIdYes && answer != kIdNo) return finish(0);
      if (answer == kIdYes) {
        target = area->fileName;
        ForceExt(target, "FRM", 255);
      }
      formPath = target;
    }
  }
  // Read from the file that was found, whatever the answer names as the place to save.
  LayoutEditor ed;
  std::vector<uint8_t> buffer;
  if (int32_t r = BuildEditor(ed, area, formDef, owner, reservedMovable, buffer)) return finish(r);
  if (!formPath.empty()) area->formFile = formPath;
  ed.target = target;
  ed.s.caption = caption;
  ed.s.result = -1;
  if (!nonInteractive) {
    ed.s.open = true;
    ed.s.backVisible = ed.s.nextVisible = false;
    LayoutEditorWindowHook(ed);
    ed.s.open = false;
  } else {
    ed.s.result = target.empty() ? 0 : 1;
  }
  int32_t r = 0;
  if (ed.s.result != 1) {
    PushErr(31120305, 0, target);
  } else {
    ed.CopyLayoutBack();
    r = SaveFormLayout(area, *formDef, target);
  }
  ed.s.form = nullptr;  // the caller's
  return finish(r);
}

// error ids: 31140101, 31140201, 31140300
int32_t ExportFormFile(void *owner, WorkArea *area, const std::string &targetFile, int spare) {
  (void)spare;
  if (!area) return PushErr(31140101);
  if (TrimmedCopy(targetFile).empty()) return PushErr(31140201);
  FormDef *form = nullptr;
  if (int32_t e = EditFormLayout(area, form, owner, TrimmedCopy(targetFile), false, true, true, ""))
    return PushErr(31140300, e, targetFile);
  return 0;
}
