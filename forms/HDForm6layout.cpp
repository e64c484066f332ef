// Size class, window geometry and the control layout of every form object.
#include <algorithm>
#include <cmath>

#include "commands/HDSettings.h"
#include "engine/HDDEF.h"
#include "engine/HDUSE.h"
#include "forms/HDForm6.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HWpos.h"
#include "support/hserr2.h"

namespace {

// Default for FormScreenSizeHook, so a layout can be computed without a display; it reports a
// fixed 1024 by 768.
void HeadlessScreen(int &w, int &h) {
  w = 1024;
  h = 768;
}

// cls indexes FormSizeClasses unchecked, so callers test the range first. A screen exactly as
// large as the class counts as fitting.
bool Fits(int cls, int w, int h) {
  const ScreenClass &c = FormSizeClasses[static_cast<size_t>(cls)];
  return w >= c.width && h >= c.height;
}

// nearbyint follows the current rounding mode, by default nearest with ties to even: 12.5 gives 12
// and 13.5 gives 14.
int RoundHalfEven(double x) { return static_cast<int>(std::nearbyint(x)); }

int LineHeightPx() { return LineHeight > 0 ? LineHeight : 24; }

}  // namespace

// ChooseFormSizeClass calls through this pointer without a null test, so a replacement must be a
// real function that sets both values.
void (*FormScreenSizeHook)(int &width, int &height) = HeadlessScreen;

// Keeps cls when it is in range and fits the screen. Otherwise, or when the largest is asked for
// on a screen higher than 800 outside design mode, it searches for the fitting class with the
// greatest area. If the search finds nothing, the result is kFallbackSizeClass, whether or not
// that one fits.
int PickFormSizeClass(int cls, bool askLargest, bool designMode, int screenWidth, int screenHeight) {
  bool fitted = cls >= 0 && cls < static_cast<int>(FormSizeClasses.size()) && Fits(cls, screenWidth, screenHeight);
  if (!fitted) cls = kFallbackSizeClass;
  if (!fitted || (screenHeight > 800 && askLargest && !designMode)) {
    cls = kFallbackSizeClass;
    int64_t best = -1;
    bool any = false;
    // The search starts at 1, so class 0 is kept only when the caller passed it in and no search
    // was needed.
    for (int c = 1; c < static_cast<int>(FormSizeClasses.size()); ++c) {
      if (!Fits(c, screenWidth, screenHeight)) continue;
      const ScreenClass &s = FormSizeClasses[static_cast<size_t>(c)];
      int64_t area = static_cast<int64_t>(s.width) * s.height;
      // The strict comparison lets the lowest class number win when two areas are equal.
      if (!any || area > best) {
        best = area;
        cls = c;
        any = true;
      }
    }
  }
  return cls;
}

void ChooseFormSizeClass(bool askLargest, bool designMode) {
  int w = 0, h = 0;
  FormScreenSizeHook(w, h);
  // The result replaces the global FormSize, which Geometry reads again as its starting choice for
  // each window.
  FormSize = PickFormSizeClass(FormSize, askLargest, designMode, w, h);
}

// Maps design units to pixels across the page. With designWidth 824 and a page 1000 wide, x = 400
// gives 400 * 1000 / 800 = 500. The product is taken in 64 bits and the division truncates.
int FormGeometry::ScaleX(int x) const {
  // The 24 matches the margin Geometry takes off the window width. A design width of 24 or less
  // would make the divisor zero or negative, so x is then returned unscaled.
  int d = designWidth - 24;
  if (d <= 0) return x;
  return static_cast<int>(static_cast<int64_t>(x) * pages.width / d);
}

int FormGeometry::ScaleY(int y) const { return RoundHalfEven(y * verticalScale); }

// Falls back step by step: with Language 2 an empty Caption3 leaves Caption2, and an empty
// Caption2 leaves Caption1.
std::string ObjectCaption(const FormObject &o) {
  std::string c = o.Caption1;
  if (Language != 0 && !o.Caption2.empty()) c = o.Caption2;
  if (Language == 2 && !o.Caption3.empty()) c = o.Caption3;
  return c;
}

namespace {

constexpr int32_t kGreyText = 6316128;
// Edit treats a white BackColour like -1, as no colour of its own, and leaves the default
// background.
constexpr int32_t kWhite = 0xFFFFFF;

// The range test relies on the order of the enumerators: a type inserted between fotCharField and
// fotGraphField would count as bound to a field.
bool BoundToField(const FormObject &o) {
  return o.FieldNo > 0 && ((o.ObjType >= fotCharField && o.ObjType <= fotGraphField) || o.ObjType == fotComboBox ||
                           o.ObjType == fotDateField);
}

// Decides which kinds may hold the first focus. List boxes and combo boxes are left out, although
// they are tab stops.
bool TakesInput(FormControlKind k) {
  return k == FormControlKind::Memo || k == FormControlKind::Button || k == FormControlKind::CheckBox;
}

// Builds one window's layout: one small step per stage, one case per object type.
struct LayoutBuilder {
  // Changed while building: GraphCompanions rewrites the slots that belong to a graph field, so
  // the form differs from its file afterwards.
  FormDef &form;
  WorkArea *area;
  const FormWindowMode &mode;
  FormLayout &out;
  // Refers to the geometry inside out. Geometry must fill it before any object is built, because
  // ScaleX and ScaleY read it.
  FormGeometry &g;

  // Works from the size class down to window, page area and scale, and then places the buttons.
  // Finally the window moves up until its lower edge is on the screen or top reaches 1: with
  // height 720 on a 768 screen, top 100 becomes 48.
  void Geometry(int screenW, int screenH, int left, int top) {
    // Setting 6 is kept valid for the screen this window opens on.
    FormSize = PickFormSizeClass(FormSize, FormSizeMax, mode.design, screenW, screenH);
    g.sizeClass = FormSize;
    const ScreenClass &c = FormSizeClasses[static_cast<size_t>(g.sizeClass)];
    g.lineHeight = LineHeightPx();
    g.designWidth = form.DesignWidth;
    // LowerMargin -1 stands for the default of 48 pixels kept free below the window.
    int reserve = LowerMargin == -1 ? 48 : LowerMargin;
    // Nothing is reserved when the screen has room to spare. For a class height of 768 and a
    // reserve of 48, a screen of 1080 exceeds 816 and drops it, while one of 800 keeps it and the
    // window becomes 720 high.
    if (screenH > c.height + reserve) reserve = 0;
    g.width = c.width;
    g.height = c.height - reserve;
    if (!mode.design) {
      // The percentages shrink or enlarge the window in integer arithmetic, for instance 720 * 75
      // / 100 = 540. The layout editor ignores them.
      if (form.HeightPercent != 100) g.height = g.height * form.HeightPercent / 100;
      if (form.WidthPercent != 100) g.width = g.width * form.WidthPercent / 100;
    }
    if (g.height == screenH) g.height -= 4;
    g.pages.height = RoundHalfEven(g.height * 92.0 / 100.0);
    // The bread crumb line needs room only in plain editing. The reserve moves the page area down
    // and is also taken off its height, so its lower edge stays where it was.
    if (BreadCrumb && !mode.query && !mode.append && !mode.design) g.headlineReserve = 3 * SystemFontSize;
    g.pages.top = g.headlineReserve;
    g.pages.height -= g.headlineReserve;
    g.pages.width = g.width - 24;
    g.pages.left = 12;
    double stretch = mode.design ? 100.0 : HeightAddjust;
    int designH = form.DesignHeight > 0 ? form.DesignHeight : 600;
    // Uses the class height, not g.height, so the lower reserve and HeightPercent do not change
    // the scale. A class height of 768 over a design height of 600 gives 1.28 at a stretch of 100.
    g.verticalScale = static_cast<double>(c.height - g.headlineReserve) / designH * stretch / 100.0;
    g.editWidth = g.pages.width - 8;
    g.editHeight = g.pages.height - 41;
    g.left = left;
    g.top = top;
    if (mode.design) {
      g.left = std::min(g.left, 10);
      g.top = std::min(g.top, 10);
    }
    while (g.top + g.height > screenH && g.top > 1) --g.top;
    Buttons();
  }

  // Needs the final window height and page width. Sizes are shares of the page: for 1000 pixels a
  // button is 150 wide and the gap 20, which puts Cancel at 170 and Edit at 340.
  void Buttons() {
    const int w = g.pages.width * 15 / 100, h = SystemBtHeight, gap = g.pages.width * 2 / 100;
    const int y = g.height - h - 16;
    auto at = [&](int x) { return FormRect{x, y, w, h}; };
    g.buttons[fbSave] = at(g.pages.left);
    g.buttons[fbCancel] = at(w + gap);
    g.buttons[fbEdit] = at(2 * (w + gap));
    g.buttons[fbNext] = at(g.pages.Right() - w);
    g.buttons[fbBack] = at(g.pages.Right() - 2 * w - gap);
    out.buttonFontSize = SystemButtonPt;
    out.buttonCaptions[fbSave] = mode.query ? MsgText(293) : MsgText(227);
    out.buttonCaptions[fbCancel] = MsgText(179);
    out.buttonCaptions[fbNext] = MsgText(342);
    out.buttonCaptions[fbBack] = MsgText(343);
    // The layout editor gets its own caption and colour and returns here, so its help rectangle
    // and help font size are not set by this method.
    if (mode.design) {
      out.windowCaption = MsgText(344) + " : " + TableAlias(area) + " (" + ShownFileName(area) + ")";
      out.helpText = MsgText(345) + " " + MsgText(346);
      out.helpShown = true;
      out.windowColour = 0xC0C0C0;
      return;
    }
    out.helpText = MsgText(1685);
    out.helpShown = FormHelpLineShown;
    out.windowColour = FormColour == kBtnFaceColour ? kBtnFaceText : FormColour;
    g.help.top = y;
    g.help.left = g.buttons[fbCancel].Right() + 10;
    g.help.height = h;
    // The help line ends before the Back button, but runs on to the window edge when records are
    // only displayed. The width is held at zero if the buttons leave no room.
    int right = mode.displayOnly ? g.width - 10 : g.buttons[fbBack].left - 10;
    g.help.width = std::max(0, right - g.help.left);
    g.helpFontSize = RoundHalfEven(g.height / 100.0);
  }

  std::string DefaultFont(FormControlKind k) const {
    switch (k) {
      case FormControlKind::Label: return LabelFontName;
      case FormControlKind::ListBox: return LBFontName;
      case FormControlKind::Button: return BtFontName;
      default: return EditFontName;
    }
  }

  void Font(FormObject &o, FormControlSpec &s) {
    // A label takes no font from a field; the form keeps what it says for its file.
    const int32_t fontNo = s.kind == FormControlKind::Label && o.FontNo > 16 ? 0 : o.FontNo;
    // Font numbers 1 to 16 select an entry of FormFonts; anything else takes the default for the
    // kind of control.
    s.fontName = fontNo >= 1 && fontNo <= 16 ? FormFonts[static_cast<size_t>(fontNo)] : DefaultFont(s.kind);
    s.fontSize = o.FontSize;
    s.fontStyle = o.FontStyle;
    s.textColour = o.TextColour;
  }

  // ShowFieldHints selects the source: 1 the hint texts of the form, 2 the table and field name, 3
  // the field alias. Modes 2 and 3 stay empty for objects without a valid field.
  std::string Hint(const FormObject &o, FormControlKind kind) const {
    switch (ShowFieldHints) {
      case 1:
        if (kind == FormControlKind::ListBox && o.Hint1.empty() && ShowListBoxHint != 1) return "";
        return Language != 0 && !o.Hint2.empty() ? o.Hint2 : o.Hint1;
      case 2:
        if (!BoundToField(o) || o.FieldNo > area->fieldCount) return "";
        return BareTableName(area->fileName) + "." + FieldNameByNumber(area, o.FieldNo);
      case 3:
        if (!BoundToField(o) || o.FieldNo > area->fieldCount) return "";
        return FieldAlias(area, o.FieldNo);
      default: return "";
    }
  }

  bool FieldHasLength(const FormObject &o) const { return o.FieldNo > 0 && o.FieldNo <= area->fieldCount; }

  // Builds every text-like field as a word-wrapped memo. The colours set here survive because
  // Object restores them after calling Font.
  void Edit(int n, FormObject &o, FormControlSpec &s) {
    s.kind = FormControlKind::Memo;
    s.wordWrap = true;
    s.rightAlign = o.ObjType == fotNumField && NumFieldLeftAlign != 1;
    switch (o.ObjType) {
      case fotCharField:
      case fotPointField:
        // Heights up to 9 count text lines, larger ones are design units. With a line height of 24
        // and a scale of 1.28, 3 gives 72 pixels and 40 gives 51.
        s.rect.height = o.Height <= 9 ? std::max(1, o.Height) * g.lineHeight : g.ScaleY(o.Height);
        break;
      case fotMemoShow: s.rect.height = g.ScaleY(o.Height); break;
      default: s.rect.height = g.lineHeight; break;
    }
    s.rect.width = g.ScaleX(o.Width);
    // Dates have a fixed limit of 12 characters. Other fields take the length from the table;
    // reference fields get no limit here.
    if (o.ObjType == fotDateField) s.maxLength = 12;
    else if (o.ObjType != fotPointField && FieldHasLength(o)) s.maxLength = area->Field(o.FieldNo).length;
    if (o.ObjType == fotPointField) {
      s.readOnly = mode.displayOnly;
      s.backColour = o.ReadOnly ? SubFieldColorDis : SubFieldColor;
    }
    if (o.ReadOnly && !mode.design) {
      s.readOnly = true;
      if (o.ObjType != fotPointField) s.textColour = kGreyText;
    }
    if (!mode.design) {
      // Skips read-only fields other than references, which would otherwise lose the grey set just
      // above.
      if (!(o.ReadOnly && o.ObjType != fotPointField)) s.textColour = o.TextColour;
      if (o.BackColour != kWhite && o.ObjType != fotPointField && o.BackColour != -1) s.backColour = o.BackColour;
    } else if (o.TextColour != 0) {
      // In the layout editor the text colour is shown as the background of the control.
      s.backColour = o.TextColour;
    }
    if (o.ObjType == fotGraphField) GraphCompanions(n, o, s);
    s.tabStop = true;
    s.tabOrder = o.TabOrder;
  }

  // The button, frame and image beside a graph field take their places from it.
  void GraphCompanions(int n, FormObject &o, FormControlSpec &s) {
    const int r = o.LinkedObject;
    // Three consecutive slots are needed: button, frame and image. If they do not all exist, the
    // field keeps its full width.
    if (r < 1 || r + 2 > kFormSlots) return;
    // For a width of 200 the button gets 30 and the gap 6, which leaves 164 for the field and puts
    // the button at an offset of 170. All values are still design units.
    const int w15 = o.Width * 15 / 100, w3 = o.Width * 3 / 100;
    s.rect.width = g.ScaleX(o.Width - w15 - w3);
    // The picture needs room; the field keeps the height its file gives.
    const int32_t height = std::max<int32_t>(o.Height, 100);
    // Converts the pixel line height back to design units, since the companions are scaled later:
    // 24 / 1.28 rounds to 19, and ScaleY(19) is 24 again.
    const int lineDesign = RoundHalfEven(g.lineHeight / g.verticalScale);
    // Slots are built in ascending order, so the new places take effect only for companions in
    // higher slots than the field's.
    FormObject &bt = form.Obj(r), &frame = form.Obj(r + 1), &img = form.Obj(r + 2);
    bt.Page = frame.Page = img.Page = o.Page;
    bt.FieldNo = o.FieldNo;
    bt.Caption1 = bt.Caption2 = bt.Caption3 = MsgText(225);
    // Zero makes Button fall back to ButtonFontSize, and the height of 1 set below means one row
    // of ButtonHeight.
    bt.FontSize = 0;
    bt.Top = o.Top;
    bt.Left = o.Left + o.Width - w15;
    bt.Width = w15;
    bt.Height = 1;
    frame.Top = o.Top + lineDesign + 5;
    frame.Left = o.Left;
    frame.Width = o.Width;
    frame.Height = height - lineDesign;
    // The image keeps design units like every other object, so it is scaled once, when
    // it is built.
    img.Top = o.Top + lineDesign + 8;
    img.Left = o.Left + 3;
    img.Width = o.Width;
    img.Height = height - lineDesign - 8;
    img.FieldNo = o.FieldNo;
    img.Hint1 = o.Hint1;
    img.Hint2 = o.Hint2;
    img.FontNo = o.FontNo;
    img.FontSize = o.FontSize;
    img.StandardPart = o.StandardPart;
    // The way back to the field. IsGraphImage follows ListObject to recognise the image.
    img.PrevObject = img.NextObject = img.ListObject = n;
    img.Generated = 0;
    // Stores the field's own position, size and page in design units, as its form gives them,
    // since this method leaves o unchanged.
    img.FileName = "1024," + std::to_string(o.Left) + "," + std::to_string(o.Top) + "," + std::to_string(o.Width) +
                   "," + std::to_string(o.Height) + "," + std::to_string(o.Page);
  }

  // Checks the link in both directions: the object names a graph field, and that field's
  // LinkedObject + 2 is this slot. A field linked to 6 owns the image in slot 8.
  bool IsGraphImage(int n, const FormObject &o) const {
    if (o.ListObject < 1 || o.ListObject > kFormSlots) return false;
    const FormObject &gf = form.Obj(o.ListObject);
    return gf.ObjType == fotGraphField && gf.LinkedObject + 2 == n;
  }

  void Button(FormObject &o, FormControlSpec &s) {
    s.kind = FormControlKind::Button;
    s.caption = ObjectCaption(o);
    s.rect.width = g.ScaleX(o.Width);
    // Heights up to 4 count rows of ButtonHeight; larger values are design units.
    s.rect.height = o.Height > 4 ? g.ScaleY(o.Height) : o.Height * ButtonHeight;
    s.fontSize = o.FontSize ? o.FontSize : ButtonFontSize;
    s.enabled = !mode.query;
    s.tabStop = true;
    s.tabOrder = o.TabOrder;
  }

  void CheckBox(FormObject &o, FormControlSpec &s) {
    s.kind = FormControlKind::CheckBox;
    s.caption = ObjectCaption(o);
    // The box scales with the screen resolution instead of the form: a DpiFactor of 1.25 gives 30.
    // Without a caption the control is a square of that size.
    s.rect.height = RoundHalfEven(DpiFactor * 24);
    s.rect.width = s.caption.empty() ? s.rect.height : g.ScaleX(o.Width);
    if (o.ReadOnly && !mode.design) {
      s.enabled = false;
    } else {
      s.tabStop = true;
      s.tabOrder = o.TabOrder;
    }
  }

  void Label(int n, FormObject &o, FormControlSpec &s) {
    s.kind = FormControlKind::Label;
    s.rect.height = g.lineHeight - 2;
    if (o.BackColour != -1) s.backColour = o.BackColour;
    // Slot 199 is a wrapped text area with a height of its own. It gets no caption here, unlike
    // the other labels, which size themselves to their text.
    if (n == 199) {
      s.wordWrap = true;
      s.rect.width = g.ScaleX(o.Width);
      s.rect.height = g.ScaleY(o.Height);
    } else {
      s.autoSize = true;
      s.rect.width = g.ScaleX(o.Width);
      s.caption = ObjectCaption(o);
    }
  }

  void Bevel(FormObject &o, FormControlSpec &s) {
    s.kind = FormControlKind::Bevel;
    s.rect.width = g.ScaleX(o.Width);
    s.rect.height = g.ScaleY(o.Height);
    s.bevelStyle = o.StyleValue;
  }

  void Image(int n, FormObject &o, FormControlSpec &s) {
    s.kind = FormControlKind::Image;
    // The layout editor gives plain images a fixed square of 100 pixels in place of the scaled
    // size.
    if (mode.design && o.ObjType == fotImage) {
      s.rect.width = s.rect.height = 100;
    } else {
      // The image of a graph field starts 3 units to the right of the field but has the same
      // width, so 10 pixels are taken off to keep its right edge inside the frame.
      s.rect.width = g.ScaleX(o.Width) - (IsGraphImage(n, o) ? 10 : 0);
      s.rect.height = g.ScaleY(o.Height);
    }
  }

  void List(FormObject &o, FormControlSpec &s) {
    const bool simpleCombo = o.Options == 2;
    s.kind = simpleCombo ? FormControlKind::SimpleCombo : FormControlKind::ListBox;
    s.rect.width = g.ScaleX(o.Width);
    // Heights below 30 count lines, with at least one; from 30 on they are design units.
    s.rect.height = o.Height < 30 ? std::max(1, o.Height) * g.lineHeight : g.ScaleY(o.Height);
    if (simpleCombo) {
      // A height of 240 pixels gives 240 / 16 - 2 = 13 entries.
      s.dropDownCount = s.rect.height / 16 - 2;
    } else {
      s.itemHeight = o.ItemHeightAdjust;
      s.horizontalScroll = LBHorScrBar == 1;
    }
    // In a query only lists with Options 4 stay usable.
    s.enabled = !mode.query || o.Options == 4;
    if (mode.displayOnly) s.textColour = kGreyText;
    else if (!mode.design) s.textColour = o.TextColour;
    else if (o.TextColour) s.backColour = o.TextColour;
    s.tabStop = true;
    s.tabOrder = o.TabOrder;
  }

  void Combo(FormObject &o, FormControlSpec &s) {
    s.kind = FormControlKind::ComboBox;
    s.rect.width = g.ScaleX(o.Width);
    s.rect.height = g.lineHeight;
    s.itemHeight = s.rect.height - s.rect.height / 6;
    if (!mode.design) {
      // With Options 0 the first entry is a question mark, ahead of those taken from the caption.
      if (o.Options == 0) s.items.push_back("?");
      std::string c = ObjectCaption(o);
      size_t start = 0;
      // Splits the caption at semicolons and keeps empty parts: "A;" yields "A" and an empty
      // entry. An empty caption adds nothing.
      while (!c.empty()) {
        size_t semi = c.find(';', start);
        s.items.push_back(c.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
        if (semi == std::string::npos) break;
        start = semi + 1;
      }
    }
    s.tabStop = true;
    s.tabOrder = o.TabOrder;
  }

  void Page(FormObject &o) {
    if (o.Page < 1 || o.Page > form.PageCount) return;
    out.tabCaptions[static_cast<size_t>(o.Page - 1)] = ObjectCaption(o);
    // The font of the first page's object applies to the whole tab row. A font size of 0 leaves
    // the default set by BuildFormLayout.
    if (o.Page == 1) {
      out.tabFontName = o.FontNo >= 1 && o.FontNo <= 16 ? FormFonts[static_cast<size_t>(o.FontNo)] : LabelFontName;
      if (o.FontSize) out.tabFontSize = o.FontSize;
      out.tabFontStyle = o.FontStyle;
    }
  }

  // Hides what lies beyond the page and cuts what reaches over its edge.
  // The layout editor shows every control whole, so that saving keeps its size.
  void Clip(FormControlSpec &s) {
    if (mode.design) return;
    if (s.rect.left > g.pages.width + 24 || s.rect.top > g.pages.height + g.lineHeight) s.hidden = true;
    // On a page 1000 wide the limit is 992, so a control at 900 with a width of 200 is cut to 92.
    // A control starting beyond the limit ends with width 0.
    if (s.rect.Right() > g.pages.width - 8) s.rect.width = std::max(0, g.pages.width - 8 - s.rect.left);
    if (s.rect.Bottom() > g.pages.height - 32) s.rect.height = std::max(0, g.pages.height - 32 - s.rect.top);
  }

  // Turns one slot into a control. Empty slots, replace rules and page objects return 0 without
  // adding one; a nonzero result stops the loop in BuildFormLayout.
  int32_t Object(int n) {
    FormObject &o = form.Obj(n);
    if (o.ObjType == fotUndefined) return 0;
    if (o.ObjType >= kFormObjectTypeCount) return PushErr(31020401, 0, "Object " + std::to_string(n));
    if (o.ObjType == fotReplace) {
      out.hasReplaceRules = true;
      return 0;
    }
    if (o.Page < 1 || o.Page > form.PageCount) {
      // A wrong page number is shown at once and costs only this object, while the other errors
      // here are returned and end the build.
      PushAndShowError(31020601, 0, nullptr, "Object " + std::to_string(n));
      return 0;
    }
    if (o.ObjType == fotPage) {
      Page(o);
      return 0;
    }
    if (out.controlOf[static_cast<size_t>(n)])
      return PushErr(o.ObjType == fotComboBox ? 31020701 : 31020501, 0, "Object " + std::to_string(n));
    FormControlSpec s;
    s.object = n;
    s.tag = n + 100;
    s.page = o.Page;
    switch (o.ObjType) {
      case fotCharField: case fotNumField: case fotPointField: case fotGraphField: case fotMemoShow:
      case fotDateField: Edit(n, o, s); break;
      case fotMemoField: case fotConnect: case fotGraphButton: case fotListAction: Button(o, s); break;
      case fotLogField: CheckBox(o, s); break;
      case fotLabel: Label(n, o, s); break;
      case fotBevel: Bevel(o, s); break;
      case fotImage: case fotShowImage: Image(n, o, s); break;
      case fotListBox: List(o, s); break;
      case fotComboBox: Combo(o, s); break;
      default: return PushErr(31020401, 0, "Object " + std::to_string(n));
    }
    // Font overwrites size and colour for every kind, so the values chosen by the builders are
    // saved first and put back for buttons, memos and lists.
    const int keepSize = s.fontSize;
    const int32_t keepColour = s.textColour;
    Font(o, s);
    if (s.kind == FormControlKind::Button) s.fontSize = keepSize;
    if (s.kind == FormControlKind::Memo || s.kind == FormControlKind::ListBox) s.textColour = keepColour;
    s.rect.top = g.ScaleY(o.Top);
    s.rect.left = g.ScaleX(o.Left);
    // Clipping compares edges, so it has to follow the scaled top and left.
    Clip(s);
    s.hint = Hint(o, s.kind);
    // The first usable control on page 1 in slot order gets the focus; Disable may move it later.
    if (!out.firstFocus && s.page == 1 && TakesInput(s.kind) && s.enabled && !s.hidden) out.firstFocus = n;
    out.controls.push_back(std::move(s));
    // Stored after the push, so positions count from 1 and 0 means that the slot has no control.
    out.controlOf[static_cast<size_t>(n)] = static_cast<int>(out.controls.size());
    return 0;
  }

  // Runs after all controls exist. It disables every control bound to a listed field, which may
  // leave the first focus on a disabled one, so that is searched again.
  void Disable(const DisabledFields *fields) {
    if (!fields) return;
    for (int32_t f : *fields) {
      if (f == 0) continue;
      for (auto &s : out.controls)
        if (form.Obj(s.object).FieldNo == f && BoundToField(form.Obj(s.object))) s.enabled = false;
    }
    // Along the NEXT chain to the first control that still takes input.
    int n = out.firstFocus;
    // The step limit ends the walk when the NEXT chain forms a ring.
    for (int steps = 0; n && steps <= kFormSlots; ++steps) {
      const FormControlSpec *s = out.Spec(n);
      if (s && s->enabled && TakesInput(s->kind)) break;
      // An object that names itself as next ends the chain; the focus then becomes 0, meaning
      // none.
      int next = form.Obj(n).NextObject;
      n = next == n ? 0 : next;
    }
    out.firstFocus = n;
  }
};

}  // namespace

// Checks the arguments, computes the geometry, builds the slots in ascending order and then
// applies the disabled fields. On failure the form is released through the caller's pointer and an
// error returned, so the caller must not go on using the old definition.
int32_t BuildFormLayout(FormDef *&form, WorkArea *area, const FormWindowMode &mode, int screenWidth,
                        int screenHeight, int left, int top, const DisabledFields *disabledFields,
                        FormLayout &out) {
  out = FormLayout{};
  int32_t r = 0;
  if (!area) r = PushErr(31020101);
  else if (area->fileName.empty()) r = PushErr(31020201);
  else if (!form) r = PushErr(31020301);
  if (r) {
    FreeFormDef(form);
    return r;
  }
  LayoutBuilder b{*form, area, mode, out, out.geo};
  b.Geometry(screenWidth, screenHeight, left, top);
  // At least one caption is allotted, even for a page count of 0. Page objects fill the entries
  // during the loop, so this must come first.
  out.tabCaptions.assign(static_cast<size_t>(std::max(1, form->PageCount)), std::string());
  out.tabFontName = LabelFontName;
  out.tabFontSize = LabelFontSize;
  for (int n = 1; n <= kFormSlots && !r; ++n) {
    // Leaves the loop, not just this slot: without the blue hint no slot from 199 on is built.
    if (n == 199 && ShowBlueHint != 1) break;
    r = b.Object(n);
  }
  if (r) {
    FreeFormDef(form);
    // Both are emptied together because controlOf holds positions in controls.
    out.controls.clear();
    out.controlOf.fill(0);
    return r;
  }
  b.Disable(disabledFields);
  std::string evt = area->fileName;
  // A dot counts as the start of an extension only if no path separator follows it: "DATA.1\CUST"
  // becomes "DATA.1\CUST.EVT".
  size_t dot = evt.find_last_of("./\\");
  if (dot != std::string::npos && evt[dot] == '.') evt.erase(dot);
  evt += ".EVT";
  if (FileFound(evt, false, true)) out.eventProgram = evt;
  // Stays empty when the file was not found, which SelectReferenceValue takes as a sign to run no
  // field event.
  form->EventProgram = out.eventProgram;
  return 0;
}
