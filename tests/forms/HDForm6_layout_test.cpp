// Size classes, window geometry and the control layouts of the form window.
#include <gtest/gtest.h>

#include "engine/HDUSE.h"
#include "forms/HDForm6_testutil.h"

using namespace formwin;

namespace {

// The rows below are filled by position, so a field added or moved here shifts the values in each
// of them. The two flags sit side by side with the same type, and swapping them would still
// compile.
struct ClassCase {
  int screenW, screenH, setting6;
  bool largest, design;
  int expected;
};

// Two searches are covered. A class that does not fit is first replaced by 5, then by the largest
// that fits, so 800 x 600 with class 3 ends at 5 because that search finds nothing. A class that
// fits gives way to a larger one just when that is asked for, the screen is taller than 800 and
// the editor is not running.
TEST(FormSizeClass, Table) {
  const ClassCase cases[] = {
      {1280, 1024, 13, false, false, 9},   // does not fit: fallback, then the largest by area
      {1600, 1200, 3, true, false, 11},    // tall screen and "largest" asked
      {1600, 1200, 3, true, true, 3},      // the layout editor keeps its class
      {1600, 1200, 3, false, false, 3},    // fits, nothing asked
      {800, 600, 3, false, false, 5},      // nothing of 1..13 fits: the fallback stays
      {800, 600, 0, false, false, 0},      // class 0 fits and is kept
      {1024, 768, 5, false, false, 3},     // 1024 x 800 too tall: 3 is the largest that fits
      {1280, 800, 1, true, false, 1},      // not taller than 800: no search
      {1280, 801, 1, true, false, 6},      // taller than 800: 1280 x 800 is the largest
      {2400, 1800, 0, true, false, 13},
      {1600, 1200, 14, false, false, 11},  // a class outside the table counts as not fitting
      {1600, 1200, -1, false, false, 11},
  };
  for (const auto &c : cases)
    EXPECT_EQ(PickFormSizeClass(c.setting6, c.largest, c.design, c.screenW, c.screenH), c.expected)
        << c.screenW << "x" << c.screenH << " class " << c.setting6;
}

// The hook stands in for the real screen, so the result does not depend on the machine running the
// test. Both the hook and the settings are global. They are put back at the end, and the check
// before that is an EXPECT so that a failure cannot skip the clean-up.
TEST(FormSizeClass, ChooseUsesTheScreenHookAndSetsTheSetting) {
  auto keep = FormScreenSizeHook;
  FormScreenSizeHook = [](int &w, int &h) { w = 1280; h = 1024; };
  FormSize = 13;
  ChooseFormSizeClass(false, false);
  EXPECT_EQ(FormSize, 9);
  FormScreenSizeHook = keep;
  ResetSettingsToStartValues();
}

// Each test describes a form in memory with NewForm and Add, then turns it into a layout with
// Build. Settings such as FormSize and ButtonHeight are globals that the layout reads while it is
// built, so they have to be set before Build.
class FormLayoutTest : public FormWindowTest {
 protected:
  // Replaces the form of the fixture. References handed out by Add for the former form dangle
  // after this call.
  FormDef *NewForm(int pages = 1) {
    FreeFormDef(form_);
    form_ = new FormDef();
    form_->PageCount = pages;
    return form_;
  }
  // Positions and sizes are in design units and get scaled during Build. The returned reference
  // points into form_, which lets a caller set further fields in the same statement. It must not
  // be used after NewForm or a failed Build.
  FormObject &Add(int n, uint8_t type, int left, int top, int width, int height, int page = 1) {
    FormObject &o = form_->Obj(n);
    o.ObjType = type;
    o.Left = left;
    o.Top = top;
    o.Width = width;
    o.Height = height;
    o.Page = page;
    o.BackColour = 0xFFFFFF;
    return o;
  }
  // The screen size is passed in, so one test can lay the same form out for several screens. A
  // failing build frees the form and leaves form_ null. After a successful one the form still
  // belongs to the fixture and can be built again.
  int32_t Build(int screenW, int screenH, FormWindowMode mode = {}, const DisabledFields *disabled = nullptr) {
    return BuildFormLayout(form_, area_, mode, screenW, screenH, 0, 0, disabled, layout_);
  }
  // The form goes first, while the base fixture still has its table open.
  void TearDown() override {
    FreeFormDef(form_);
    FormWindowTest::TearDown();
  }
  FormDef *form_ = nullptr;
  FormLayout layout_;
};

// Window height is the class height, less 48 where the screen is no taller than the class: 768 -
// 48 = 720 on a 768 screen, but the full 768 on a 1200 one. The percentages apply after that, so
// 50 % of 720 gives 360 and 80 % of 1024 gives 819. The pages are 24 narrower than the window.
TEST_F(FormLayoutTest, GeometryTable) {
  struct Case {
    const char *what;
    int screenW, screenH, setting6, heightPct, widthPct;
    bool breadcrumb;
    int width, height, pagesTop, pagesHeight, pagesWidth;
    // The vertical scale comes from the class height and not from the window height. The row with
    // 50 % therefore keeps 768 / 600, while the breadcrumb takes its 24 off first and gives 744 /
    // 600.
    double scale;
  };
  const Case cases[] = {
      {"class 3 with the bottom reserve", 1024, 768, 3, 100, 100, false, 1024, 720, 0, 662, 1000, 768.0 / 600},
      {"screen taller than class + 48", 1600, 1200, 3, 100, 100, false, 1024, 768, 0, 707, 1000, 768.0 / 600},
      {"percentages", 1024, 768, 3, 50, 80, false, 819, 360, 0, 331, 795, 768.0 / 600},
      {"breadcrumb reserve", 1024, 768, 3, 100, 100, true, 1024, 720, 24, 638, 1000, 744.0 / 600},
      {"largest class", 1600, 1200, 11, 100, 100, false, 1600, 1152, 0, 1060, 1576, 1200.0 / 600},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    NewForm();
    // The percentages belong to the form, whereas the settings below are global. Each row sets all
    // of them, so no row inherits a value from the one before.
    form_->HeightPercent = c.heightPct;
    form_->WidthPercent = c.widthPct;
    FormSize = c.setting6;
    BreadCrumb = c.breadcrumb;
    SystemFontSize = 8;
    ASSERT_EQ(Build(c.screenW, c.screenH), 0);
    const FormGeometry &g = layout_.geo;
    EXPECT_EQ(g.width, c.width);
    EXPECT_EQ(g.height, c.height);
    EXPECT_EQ(g.pages.top, c.pagesTop);
    EXPECT_EQ(g.pages.height, c.pagesHeight);
    EXPECT_EQ(g.pages.width, c.pagesWidth);
    EXPECT_EQ(g.pages.left, 12);
    EXPECT_DOUBLE_EQ(g.verticalScale, c.scale);
    EXPECT_EQ(g.editWidth, c.pagesWidth - 8);
    EXPECT_EQ(g.editHeight, c.pagesHeight - 41);
  }
}

// The two directions scale differently. Across, 776 design units are stretched to the page width;
// down, 600 are stretched to the class height. That is why 400 becomes 515 and 100 becomes 128.
TEST_F(FormLayoutTest, ScalingPutsLeft400At515) {
  NewForm();
  FormSize = 3;
  Add(1, fotLabel, 400, 100, 50, 1).Caption1 = "x";
  ASSERT_EQ(Build(1024, 768), 0);
  EXPECT_EQ(layout_.geo.pages.width, 1000);
  EXPECT_EQ(layout_.geo.ScaleX(400), 515);  // 400 * 1000 / 776
  EXPECT_EQ(layout_.Spec(1)->rect.left, 515);
  EXPECT_EQ(layout_.Spec(1)->rect.top, 128);  // 100 * 768 / 600
  // This halves the vertical stretch, 128 to 64. It stays set for the editor build further down,
  // which has to return to 128 in spite of it.
  HeightAddjust = 50;
  ASSERT_EQ(Build(1024, 768), 0);
  EXPECT_EQ(layout_.Spec(1)->rect.top, 64);
  // The layout editor runs unstretched.
  FormWindowMode design;
  design.design = true;
  ASSERT_EQ(Build(1024, 768, design), 0);
  EXPECT_EQ(layout_.Spec(1)->rect.top, 128);
}

// A nested form is laid out while the outer window is still in use. If the scale were kept in a
// global, the second build would overwrite it and the outer window would place later controls
// wrongly. 300 * 768 / 600 = 384 must hold after both builds.
TEST_F(FormLayoutTest, EachWindowKeepsItsOwnVerticalScale) {
  NewForm();
  FormSize = 3;
  Add(1, fotLabel, 0, 300, 50, 1).Caption1 = "x";
  FormLayout outer;
  ASSERT_EQ(BuildFormLayout(form_, area_, {}, 1024, 768, 0, 0, nullptr, outer), 0);
  // A nested form with another design height and the breadcrumb reserve.
  FormDef *inner = new FormDef();
  // Design height and breadcrumb both feed the scale, so the nested value is sure to differ from
  // the outer one.
  inner->DesignHeight = 300;
  BreadCrumb = true;
  FormLayout nested;
  ASSERT_EQ(BuildFormLayout(inner, area_, {}, 1024, 768, 0, 0, nullptr, nested), 0);
  FreeFormDef(inner);
  EXPECT_NE(nested.geo.verticalScale, outer.geo.verticalScale);
  EXPECT_EQ(outer.geo.ScaleY(300), 384);
  EXPECT_EQ(outer.Spec(1)->rect.top, 384);
}

TEST_F(FormLayoutTest, ButtonsAndHelpLine) {
  NewForm();
  FormSize = 11;
  SystemBtHeight = 36;
  SystemButtonPt = 10;
  ASSERT_EQ(Build(1600, 1200), 0);
  const FormGeometry &g = layout_.geo;  // 1600 x 1152, pages 1576 wide
  // The row of buttons ends 16 above the bottom edge, here at y = 1100. Save, Cancel and Edit are
  // counted from the left, Next and Back from the right edge of the pages, 12 + 1576 = 1588.
  const int w = 236, gap = 31, y = 1152 - 36 - 16;
  EXPECT_EQ(g.buttons[fbSave], (FormRect{12, y, w, 36}));
  // Cancel starts at 267 with no 12 added for the left margin, so it stands 19 from Save, while
  // Edit stands the full 31 from Cancel.
  EXPECT_EQ(g.buttons[fbCancel], (FormRect{w + gap, y, w, 36}));
  EXPECT_EQ(g.buttons[fbEdit], (FormRect{2 * (w + gap), y, w, 36}));
  EXPECT_EQ(g.buttons[fbNext], (FormRect{1588 - w, y, w, 36}));
  EXPECT_EQ(g.buttons[fbBack], (FormRect{1588 - 2 * w - gap, y, w, 36}));
  // The help line begins 10 to the right of Cancel, at 513, and ends 10 before Back, at 1075.
  EXPECT_EQ(g.help.left, 2 * w + gap + 10);
  EXPECT_EQ(g.help.Right(), g.buttons[fbBack].left - 10);
  EXPECT_EQ(g.helpFontSize, 12);
  EXPECT_FALSE(layout_.helpShown);
  EXPECT_EQ(layout_.helpText, MsgText(1685));
  EXPECT_EQ(layout_.buttonCaptions[fbSave], MsgText(227));
  EXPECT_EQ(layout_.buttonCaptions[fbNext], MsgText(342));
  EXPECT_EQ(layout_.buttonCaptions[fbBack], MsgText(343));
  FormWindowMode mode;
  mode.displayOnly = true;
  mode.query = true;
  ASSERT_EQ(Build(1600, 1200, mode), 0);
  // In a display-only query window the help line no longer stops at Back but runs to 10 short of
  // the window edge.
  EXPECT_EQ(layout_.geo.help.Right(), 1600 - 10);
  EXPECT_EQ(layout_.buttonCaptions[fbSave], MsgText(293));
  FormWindowMode design;
  design.design = true;
  // Called directly because Build passes zeros for the two arguments before the disabled fields.
  // Even with 300 and 200 there, the editor window lands at 10, 10.
  ASSERT_EQ(BuildFormLayout(form_, area_, design, 1600, 1200, 300, 200, nullptr, layout_), 0);
  EXPECT_EQ(layout_.geo.left, 10);
  EXPECT_EQ(layout_.geo.top, 10);
  EXPECT_TRUE(layout_.helpShown);
  // The file as spelled on disk, not the upper-cased stored name.
  EXPECT_EQ(layout_.windowCaption, MsgText(344) + " : " + TableAlias(area_) + " (" + ShownFileName(area_) + ")");
  EXPECT_NE(ShownFileName(area_), area_->fileName);
}

// One layout per object type, at class 3 (scale 1.28, pages 1000 x 662, lines 24).
TEST_F(FormLayoutTest, ControlSpecificationPerType) {
  // Two pages are needed because objects 16 to 18 lie on the second one.
  NewForm(2);
  FormSize = 3;
  ButtonHeight = 24;
  ButtonFontSize = 9;
  DpiFactor = 0.8;
  ShowFieldHints = 1;
  // Selects the English texts, so the checks below expect Hint2 and Caption2 wherever an object
  // has both languages.
  Language = 1;
  Add(1, fotCharField, 100, 10, 200, 2).FieldNo = fName;
  FormObject &num = Add(2, fotNumField, 100, 40, 100, 1);
  num.FieldNo = fAmount;
  num.Hint1 = "Menge";
  num.Hint2 = "Amount";
  Add(3, fotDateField, 100, 70, 120, 1).FieldNo = fFound;
  Add(4, fotLogField, 100, 100, 120, 1).FieldNo = fAlive;
  FormObject &capBox = Add(5, fotLogField, 300, 100, 120, 1);
  capBox.FieldNo = fAlive;
  capBox.Caption1 = "lebt";
  // Small heights count lines or button heights, large ones are design units. The 2 here gives 2 *
  // 24 = 48, and the 50 of the next object is scaled to 64. The list boxes with 5 and 100 differ
  // in the same way, giving 120 and 128.
  Add(6, fotMemoField, 100, 130, 80, 2).Caption1 = "Notiz";
  Add(7, fotConnect, 200, 130, 80, 50).FontSize = 12;
  FormObject &cb = Add(8, fotComboBox, 100, 160, 150, 1);
  cb.FieldNo = fKind;
  cb.Caption1 = "rot;gruen";
  cb.Caption2 = "red;green";
  FormObject &ref = Add(9, fotPointField, 100, 190, 120, 1);
  ref.FieldNo = fRef;
  ref.ReadOnly = 1;
  FormObject &lbl = Add(10, fotLabel, 10, 10, 80, 1);
  lbl.Caption1 = "Name";
  lbl.FontNo = 20;
  Add(11, fotBevel, 5, 5, 500, 100).StyleValue = 3;
  Add(12, fotListBox, 400, 10, 100, 5);
  Add(13, fotListBox, 400, 200, 100, 100).Options = 2;
  Add(14, fotImage, 600, 10, 100, 100);
  // Replace rules and page entries are objects of the form but get no control. The first just sets
  // a flag in the layout, the second supplies the caption of its tab.
  Add(15, fotReplace, 0, 0, 0, 0, 0);
  FormObject &page = Add(16, fotPage, 0, 0, 0, 0, 2);
  page.Caption1 = "Mehr";
  page.Caption2 = "More";
  FormObject &ro = Add(17, fotCharField, 100, 220, 100, 1, 2);
  ro.FieldNo = fName;
  ro.ReadOnly = 1;
  ro.TextColour = 0xFF;
  FormObject &grey = Add(18, fotMemoShow, 100, 250, 100, 50, 2);
  grey.BackColour = 0x00FF00;
  ASSERT_EQ(Build(1024, 768), 0);

  // An ASSERT cannot be used in a lambda that returns a value, so a missing object is reported
  // with EXPECT and an empty specification is returned. The checks that follow then fail without
  // dereferencing null.
  auto spec = [&](int n) -> const FormControlSpec & {
    const FormControlSpec *s = layout_.Spec(n);
    EXPECT_NE(s, nullptr) << "object " << n;
    // Static, because the lambda returns a reference that must outlive the call.
    static FormControlSpec none;
    return s ? *s : none;
  };
  EXPECT_EQ(spec(1).kind, FormControlKind::Memo);
  // Horizontal values are cut and vertical ones rounded: the width 200 * 1000 / 776 = 257.7
  // becomes 257, the top 10 * 1.28 = 12.8 becomes 13.
  EXPECT_EQ(spec(1).rect, (FormRect{128, 13, 257, 48}));  // two lines
  EXPECT_EQ(spec(1).maxLength, 20);
  EXPECT_EQ(spec(1).tag, 101);
  EXPECT_TRUE(spec(2).rightAlign);
  EXPECT_EQ(spec(2).rect.height, 24);
  EXPECT_EQ(spec(2).hint, "Amount");
  EXPECT_EQ(spec(3).maxLength, 12);
  EXPECT_EQ(spec(4).kind, FormControlKind::CheckBox);
  EXPECT_EQ(spec(4).rect.width, 19);  // no caption: square
  EXPECT_EQ(spec(4).rect.height, 19);
  EXPECT_EQ(spec(5).rect.width, 154);
  EXPECT_EQ(spec(6).kind, FormControlKind::Button);
  EXPECT_EQ(spec(6).rect.height, 48);  // 2 button heights
  // Object 6 names no font size and takes ButtonFontSize; object 7 keeps its own 12.
  EXPECT_EQ(spec(6).fontSize, 9);
  EXPECT_EQ(spec(7).rect.height, 64);  // scaled
  EXPECT_EQ(spec(7).fontSize, 12);
  EXPECT_EQ(spec(8).kind, FormControlKind::ComboBox);
  // The choices come from the caption, split at the semicolons, with a question mark put in front
  // as an extra first entry.
  EXPECT_EQ(spec(8).items, (std::vector<std::string>{"?", "red", "green"}));
  EXPECT_EQ(spec(8).itemHeight, 20);
  EXPECT_EQ(spec(9).backColour, SubFieldColorDis);
  EXPECT_EQ(spec(10).kind, FormControlKind::Label);
  EXPECT_EQ(spec(10).fontName, LabelFontName);
  EXPECT_EQ(form_->Obj(10).FontNo, 20) << "the label shows in the label font; its form keeps what it says";
  EXPECT_EQ(spec(10).rect.height, 22);
  EXPECT_EQ(spec(11).bevelStyle, 3);
  EXPECT_EQ(spec(11).rect, (FormRect{6, 6, 644, 128}));
  EXPECT_EQ(spec(12).kind, FormControlKind::ListBox);
  EXPECT_EQ(spec(12).rect.height, 120);  // five lines
  EXPECT_EQ(spec(13).kind, FormControlKind::SimpleCombo);
  EXPECT_EQ(spec(13).dropDownCount, 128 / 16 - 2);
  EXPECT_EQ(spec(14).kind, FormControlKind::Image);
  EXPECT_EQ(layout_.Spec(15), nullptr);
  EXPECT_TRUE(layout_.hasReplaceRules);
  EXPECT_EQ(layout_.Spec(16), nullptr);
  // Page 1 has no page object, so its tab caption is empty, but it still takes a place in the
  // list.
  EXPECT_EQ(layout_.tabCaptions, (std::vector<std::string>{"", "More"}));
  EXPECT_TRUE(spec(17).readOnly);
  // Being read-only overrides the text colour the object asks for, 0xFF.
  EXPECT_EQ(spec(17).textColour, 6316128);
  EXPECT_EQ(spec(18).backColour, 0x00FF00);
  EXPECT_EQ(layout_.firstFocus, 1);

  // In query mode buttons are disabled; the editor takes a text colour as background.
  FormWindowMode query;
  query.query = true;
  Add(19, fotCharField, 100, 300, 100, 1).TextColour = 0xFF;
  ASSERT_EQ(Build(1024, 768, query), 0);
  EXPECT_FALSE(layout_.Spec(6)->enabled);
  FormWindowMode design;
  design.design = true;
  ASSERT_EQ(Build(1024, 768, design), 0);
  EXPECT_EQ(layout_.Spec(19)->backColour, 0xFF);
  // The editor shows the image at its design width of 100; in the window it would be 128 wide.
  EXPECT_EQ(layout_.Spec(14)->rect.width, 100);
}

// Object 1 starts at 966 and would be 128 wide, so it is cut to 26 to end at 992. Object 2 starts
// at 576 and is cut from 128 to 54 to end at 630. Hidden objects still get a specification, so
// code that looks them up finds one.
TEST_F(FormLayoutTest, ClippingAtThePageEdges) {
  NewForm();
  FormSize = 3;  // pages 1000 x 662
  Add(1, fotCharField, 750, 10, 100, 1);     // reaches beyond 992: narrowed
  Add(2, fotCharField, 10, 450, 100, 100);   // reaches below 630: shortened
  Add(3, fotCharField, 800, 10, 100, 1);     // left 1030 > 1024: hidden
  Add(4, fotCharField, 10, 540, 100, 1);     // top 691 > 662 + 24: hidden
  ASSERT_EQ(Build(1024, 768), 0);
  EXPECT_EQ(layout_.Spec(1)->rect.Right(), 992);
  EXPECT_EQ(layout_.Spec(2)->rect.Bottom(), 630);
  EXPECT_FALSE(layout_.Spec(1)->hidden);
  EXPECT_TRUE(layout_.Spec(3)->hidden);
  EXPECT_TRUE(layout_.Spec(4)->hidden);
  FormWindowMode design;
  design.design = true;
  ASSERT_EQ(Build(1024, 768, design), 0);
  EXPECT_FALSE(layout_.Spec(3)->hidden);
}

// The limit goes by object number: with the setting off, 198 is the last one built. Object 199 is
// special as well, since its caption "x" from the form is dropped.
TEST_F(FormLayoutTest, ShowBlueHintOffBuildsOnlyObjectsBelow199) {
  NewForm();
  for (int n = 1; n <= 300; ++n) Add(n, fotLabel, 10, 10, 10, 1).Caption1 = "x";
  ShowBlueHint = 0;
  ASSERT_EQ(Build(1024, 768), 0);
  EXPECT_EQ(layout_.controls.size(), 198u);
  EXPECT_EQ(layout_.controls.back().object, 198);
  ShowBlueHint = 1;
  ASSERT_EQ(Build(1024, 768), 0);
  EXPECT_EQ(layout_.controls.size(), 300u);
  EXPECT_EQ(layout_.Spec(199)->caption, "");  // the entry program's text label starts empty
  EXPECT_TRUE(layout_.Spec(199)->wordWrap);
}

TEST_F(FormLayoutTest, ObjectOnAMissingPageIsSkippedWithANotice) {
  // Static, so that the hook can write to it without capturing anything.
  static std::string shown;
  shown.clear();
  ErrorDialogHook = [](void *, const std::string &, const std::string &extra, bool) { shown = extra; };
  ShowWarningErrors = 1;
  NewForm(3);
  Add(1, fotLabel, 10, 10, 10, 1).Caption1 = "a";
  // Page 5 of a form with three pages. The build still succeeds, leaves no pending error and goes
  // on with object 3, which lies on the last valid page.
  Add(2, fotLabel, 10, 10, 10, 1, 5).Caption1 = "b";
  Add(3, fotLabel, 10, 10, 10, 1, 3).Caption1 = "c";
  ASSERT_EQ(Build(1024, 768), 0);
  EXPECT_EQ(shown, "Object 2");
  EXPECT_EQ(layout_.Spec(2), nullptr);
  EXPECT_NE(layout_.Spec(3), nullptr);
  EXPECT_FALSE(ErrorPending());
}

TEST_F(FormLayoutTest, BuildErrors) {
  FormLayout out;
  FormDef *none = nullptr;
  // With both the area and the form missing, the error for the area is the one returned, so that
  // check comes first.
  EXPECT_EQ(BuildFormLayout(none, nullptr, {}, 1024, 768, 0, 0, nullptr, out), 31020101);
  EXPECT_EQ(BuildFormLayout(none, area_, {}, 1024, 768, 0, 0, nullptr, out), 31020301);
  NewForm();
  // No control is made for type 25, which makes the whole build fail instead of skipping the
  // object.
  Add(1, 25, 10, 10, 10, 1);
  EXPECT_EQ(Build(1024, 768), 31020401);
  EXPECT_EQ(form_, nullptr);  // freed on failure
  ClearErrorStack();
}

// A missing Spanish text falls back to English and then to German. The fallback runs in that
// direction alone: English stays English even where a Spanish text exists.
TEST_F(FormLayoutTest, SpanishFallsBackToEnglishCaptions) {
  FormObject o;
  o.Caption1 = "Deutsch";
  o.Caption2 = "English";
  const struct {
    uint8_t language;
    const char *caption3;
    const char *expected;
  } cases[] = {{0, "", "Deutsch"}, {1, "", "English"}, {2, "", "English"}, {2, "Espanol", "Espanol"}, {1, "Espanol", "English"}};
  for (const auto &c : cases) {
    Language = c.language;
    o.Caption3 = c.caption3;
    EXPECT_EQ(ObjectCaption(o), c.expected) << int(c.language) << " " << c.caption3;
  }
  o.Caption2.clear();
  o.Caption3.clear();
  Language = 2;
  EXPECT_EQ(ObjectCaption(o), "Deutsch");
}

TEST_F(FormLayoutTest, HintsBySetting) {
  NewForm();
  FormObject &o = Add(1, fotCharField, 10, 10, 100, 1);
  o.FieldNo = fName;
  o.Hint1 = "Hinweis";
  const struct {
    int setting;
    std::string expected;
  } cases[] = {{0, ""}, {1, "Hinweis"}, {2, "ENTRY.NAME"}, {3, FieldAlias(area_, fName)}};
  // Hints are worked out during the build, so a changed setting shows up only after another Build.
  for (const auto &c : cases) {
    ShowFieldHints = c.setting;
    ASSERT_EQ(Build(1024, 768), 0);
    EXPECT_EQ(layout_.Spec(1)->hint, c.expected) << c.setting;
  }
}

TEST_F(FormLayoutTest, DisabledFieldsMoveTheFirstFocusAlongTheChain) {
  NewForm();
  FormObject &a = Add(1, fotCharField, 10, 10, 100, 1);
  a.FieldNo = fName;
  a.NextObject = 2;
  FormObject &b = Add(2, fotNumField, 10, 40, 100, 1);
  b.FieldNo = fAmount;
  b.NextObject = 3;
  Add(3, fotDateField, 10, 70, 100, 1).FieldNo = fFound;
  // The braces set every slot to zero, which stands for no field. The entries are field numbers,
  // and the gap between slots 0 and 7 checks that the search does not stop at the first empty
  // slot.
  DisabledFields disabled{};
  disabled[0] = fName;
  disabled[7] = fAmount;
  ASSERT_EQ(Build(1024, 768, {}, &disabled), 0);
  EXPECT_FALSE(layout_.Spec(1)->enabled);
  EXPECT_FALSE(layout_.Spec(2)->enabled);
  EXPECT_TRUE(layout_.Spec(3)->enabled);
  // Focus would start at object 1. It follows NextObject past the disabled ones, 1 to 2 to 3, and
  // stops at the first that is enabled.
  EXPECT_EQ(layout_.firstFocus, 3);
}

// The graph image is scaled once: at class 9 its width is the scaled width less 10.
TEST_F(FormLayoutTest, GraphImageScaledOnceAtClass9) {
  NewForm();
  FormSize = 9;
  LineHeight = 24;
  FormObject &gf = Add(1, fotGraphField, 100, 100, 300, 200);
  gf.LinkedObject = kFirstGraphSlot;
  gf.Generated = 1;
  // The three slots are left at zero size on purpose. The build derives their places from object 1
  // and writes them back into the form in design units, and scaling follows from there.
  Add(kFirstGraphSlot, fotGraphButton, 0, 0, 0, 0);
  Add(kFirstGraphSlot + 1, fotBevel, 0, 0, 0, 0);
  Add(kFirstGraphSlot + 2, fotImage, 0, 0, 0, 0);
  ASSERT_EQ(Build(1280, 1024), 0);
  const FormGeometry &g = layout_.geo;
  ASSERT_EQ(g.sizeClass, 9);
  const double scale = 1024.0 / 600;
  ASSERT_DOUBLE_EQ(g.verticalScale, scale);
  const int lineDesign = 14;  // rounded(24 / 1.7067)
  // The button takes 45 design units at the right and 9 are left free before it, so the field
  // itself gets 300 - 45 - 9 = 246.
  EXPECT_EQ(layout_.Spec(1)->rect.width, g.ScaleX(300 - 45 - 9));
  const FormObject &img = form_->Obj(kFirstGraphSlot + 2);
  EXPECT_EQ(img.Top, 100 + lineDesign + 8);
  EXPECT_EQ(img.FileName, "1024,100,100,300,200,1");
  EXPECT_EQ(img.ListObject, 1);
  EXPECT_EQ(img.Generated, 0);
  const FormControlSpec *image = layout_.Spec(kFirstGraphSlot + 2);
  ASSERT_NE(image, nullptr);
  // ScaleX(300) is 485 with pages 1256 wide, so the image is 475 wide. Scaling a second time would
  // give about 785.
  EXPECT_EQ(image->rect.width, g.ScaleX(300) - 10);
  EXPECT_EQ(image->rect.height, g.ScaleY(200 - lineDesign - 8));
  EXPECT_EQ(image->rect.left, g.ScaleX(103));
  const FormObject &bt = form_->Obj(kFirstGraphSlot);
  EXPECT_EQ(bt.Left, 100 + 300 - 45);
  EXPECT_EQ(bt.Width, 45);
  EXPECT_EQ(bt.Caption1, MsgText(225));
  EXPECT_EQ(layout_.Spec(kFirstGraphSlot)->rect.height, ButtonHeight);
  const FormObject &frame = form_->Obj(kFirstGraphSlot + 1);
  EXPECT_EQ(frame.Top, 100 + lineDesign + 5);
  EXPECT_EQ(frame.Height, 200 - lineDesign);
}

TEST_F(FormLayoutTest, EventProgramBesideTheTable) {
  NewForm();
  // The file has to exist before the build, which looks for it under the name of the table. The
  // path found is stored in the layout and in the form alike.
  tabletest::WriteBytes(dir_ / "ENTRY.EVT", {'x'});
  ASSERT_EQ(Build(1024, 768), 0);
  EXPECT_FALSE(layout_.eventProgram.empty());
  EXPECT_EQ(form_->EventProgram, layout_.eventProgram);
}

// The trail is shared by the whole process, so the test has to leave it empty. Two entries plus 62
// in the loop fill it, and the refused push leaves the depth at 64.
TEST(FormBreadcrumb, AtMost64EntriesJoinedByArrows) {
  EXPECT_TRUE(PushBreadcrumb("Arten"));
  EXPECT_TRUE(PushBreadcrumb(std::string("Fundorte \xE4", 10)));
  EXPECT_EQ(BreadcrumbText(), "Arten > Fundorte \xE4");
  for (int i = 2; i < kBreadcrumbMax; ++i) EXPECT_TRUE(PushBreadcrumb("x"));
  EXPECT_FALSE(PushBreadcrumb("one too many"));
  EXPECT_EQ(BreadcrumbDepth(), 64);
  while (BreadcrumbDepth() > 0) PopBreadcrumb();
  // A long entry is accepted but shortened: 50 characters go in and 40 come out.
  EXPECT_TRUE(PushBreadcrumb(std::string(50, 'a')));
  EXPECT_EQ(BreadcrumbText().size(), 40u);
  PopBreadcrumb();
}

}  // namespace
