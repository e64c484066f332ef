// Reading form files: one table of fixture files with the form each gives or the error that
// ends the reading, then the cases that need more set-up (connections, parts of the base).
#include "forms/HDFrRW2_testutil.h"

namespace formtest {
namespace {

using Check = std::function<void(const FormDef &, const WorkArea &)>;

// One row of the table: the fixture file, the mode and query flag it is read with, the expected
// result, and a check of the form and the work area. The check runs for result 0 alone, so rows
// that expect an error leave it null.
struct ReadCase {
  const char *file;
  uint8_t mode;
  bool query;
  int32_t result;
  Check check;
};

// Object slots count from 1 to kFormSlots inclusive.
bool NoObjects(const FormDef &f) {
  for (int n = 1; n <= kFormSlots; ++n)
    if (f.Obj(n).ObjType != fotUndefined) return false;
  return true;
}

// A new fixture needs one more row here. The row's index becomes part of the test's name, so a row
// put in the middle renames the tests after it.
const ReadCase kReadCases[] = {
    {"comments_only.FRM", 0, false, 0,
     [](const FormDef &f, const WorkArea &) {
       EXPECT_TRUE(NoObjects(f));
       // From here on these are the values a form has when its file sets nothing: one page, full
       // size, and the smallest design size.
       EXPECT_EQ(f.PageCount, 1);
       EXPECT_EQ(f.WidthPercent, 100);
       EXPECT_EQ(f.HeightPercent, 100);
       EXPECT_EQ(f.DesignWidth, 800);
       EXPECT_EQ(f.DesignHeight, 600);
     }},
    {"keywords.FRM", 0, false, 0,
     [](const FormDef &f, const WorkArea &a) {
       EXPECT_EQ(f.TableAlias1, "Arten2");
       EXPECT_EQ(f.TableAlias2, "Species2");
       // The form's third alias is empty while the work area has one, so the two sets are kept
       // apart and must be checked apart.
       EXPECT_EQ(f.TableAlias3, "");
       EXPECT_EQ(a.tableAlias[0], "Arten2");
       EXPECT_EQ(a.tableAlias[2], "Especies");
       EXPECT_EQ(f.DesignWidth, 1024);
       EXPECT_EQ(f.DesignHeight, 768);
       EXPECT_EQ(f.WidthPercent, 90);
       EXPECT_EQ(f.HeightPercent, 80);
       EXPECT_EQ(f.PageCount, 2);
       const FormObject &name = f.Obj(1);
       EXPECT_EQ(name.ObjType, fotCharField);
       EXPECT_EQ(name.FieldNo, 1);
       EXPECT_EQ(name.Left, 10);
       EXPECT_EQ(name.Top, 20);
       EXPECT_EQ(name.Width, 200);
       EXPECT_EQ(name.Height, 21);
       EXPECT_EQ(name.Page, 1);
       EXPECT_EQ(name.Caption1, "Name");
       EXPECT_EQ(name.Caption3, "Name");
       EXPECT_EQ(name.Hint2, "Scientific name");
       EXPECT_EQ(name.FontNo, 2);
       EXPECT_EQ(name.SizeSetting, 10);
       // 600 (class 0) x 10 x 0.6 / 768 rounds to 5, then FNTSIZE adds 2.
       EXPECT_EQ(name.FontSize, 7);
       EXPECT_EQ(name.SizeDelta, 2);
       EXPECT_EQ(name.TextColour, 0xFF);
       EXPECT_EQ(name.BackColour, 0x00FF00);
       EXPECT_EQ(name.StyleValue, 5);
       EXPECT_EQ(name.FontStyle, 5);
       EXPECT_EQ(name.ItemHeightAdjust, 7);
       EXPECT_EQ(name.PrevObject, 0);
       EXPECT_EQ(name.NextObject, 2);
       EXPECT_EQ(name.TabOrder, 0);
       EXPECT_EQ(name.StandardPart, 1);
       EXPECT_EQ(a.Field(1).alias[2], "Nombre");
       EXPECT_EQ(a.Field(1).formShown, 1);
       EXPECT_EQ(a.Field(1).formStandard, 1);
       const FormObject &genus = f.Obj(2);
       EXPECT_EQ(genus.ReadOnly, 1);
       EXPECT_EQ(genus.FieldEvent, 1);
       EXPECT_EQ(a.Field(2).formShown, 2);
       EXPECT_EQ(genus.PrevObject, 1);
       EXPECT_EQ(genus.NextObject, 3);
       EXPECT_EQ(f.Obj(3).ObjType, fotMemoField);
       EXPECT_EQ(f.Obj(3).FontSize, ButtonFontSize);
       EXPECT_EQ(f.Obj(4).ObjType, fotLogField);
       EXPECT_EQ(f.Obj(4).FontSize, LabelFontSize);
       EXPECT_EQ(f.Obj(5).ObjType, fotDateField);
       const FormObject &cbox = f.Obj(6);
       EXPECT_EQ(cbox.ObjType, fotComboBox);
       EXPECT_EQ(cbox.Caption1, "1 one,2 two");
       EXPECT_EQ(cbox.FieldNo, 3);
       EXPECT_EQ(cbox.Options, 1);
       EXPECT_EQ(cbox.ReadOnly, 1);
       EXPECT_EQ(cbox.Height, 1);
       EXPECT_EQ(cbox.TabOrder, 5);
       EXPECT_EQ(f.Obj(7).ObjType, fotMemoShow);
       EXPECT_EQ(f.Obj(7).BackColour, 0xFFFFFF);
       EXPECT_EQ(f.Obj(7).StandardPart, 0);
       EXPECT_EQ(f.Obj(8).ObjType, fotLabel);
       EXPECT_EQ(f.Obj(8).Caption3, "Label");
       EXPECT_EQ(f.Obj(8).BackColour, -1);
       EXPECT_EQ(f.Obj(8).FontNo, 32 + 13);
       EXPECT_EQ(f.Obj(9).Caption3, "Tres");
       const FormObject &page = f.Obj(10);
       EXPECT_EQ(page.ObjType, fotPage);
       EXPECT_EQ(page.Page, 2);
       // The byte E1h is the a with acute accent in Windows-1252, the code page in which the
       // controls take their text.
       EXPECT_EQ(page.Caption3, "P\xE1gina 2");
       EXPECT_EQ(f.Obj(11).ObjType, fotBevel);
       EXPECT_EQ(f.Obj(11).StyleValue, 4);
       EXPECT_EQ(f.Obj(12).ObjType, fotShowImage);
       EXPECT_EQ(f.Obj(12).FileName, "pic one.jpg");
       const FormObject &list = f.Obj(13);
       EXPECT_EQ(list.ObjType, fotListBox);
       EXPECT_EQ(list.Options, 3);
       EXPECT_EQ(list.NeedsFill, 1);
       // Looks for the name within the text, so a folder in front of it does not matter.
       EXPECT_NE(list.FileName.find("LIST.TXT"), std::string::npos);
       // The link goes both ways: the list names object 14 for its three actions, and object 14
       // names list 13 in ListObject.
       EXPECT_EQ(list.DblClickAction, 14);
       EXPECT_EQ(list.DeleteAction, 14);
       EXPECT_EQ(list.InsertAction, 14);
       const FormObject &action = f.Obj(14);
       EXPECT_EQ(action.ObjType, fotListAction);
       EXPECT_EQ(action.ListObject, 13);
       EXPECT_EQ(action.FileName, "PROG.PRF");
       const FormObject &repl = f.Obj(15);
       EXPECT_EQ(repl.ObjType, fotReplace);
       EXPECT_EQ(repl.FieldNo, 1);
       EXPECT_NE(repl.ReplaceExpr, nullptr);
       // The line is kept as it was written, beside the expression made from it.
       EXPECT_EQ(repl.SourceLine, "F7REPL 15,NAME,TRIM(NAME),1");
     }},
    {"long_line.FRM", 0, false, 0,
     [](const FormDef &f, const WorkArea &) {
       EXPECT_EQ(f.Obj(5).Caption1, "Short");
       EXPECT_EQ(f.Obj(5).Caption2, "");
     }},
    {"fontsize_word.FRM", 0, false, 31010500, nullptr},
    {"posobj_first.FRM", 0, false, 0,
     [](const FormDef &f, const WorkArea &) {
       // A position for an object that does not exist yet has no effect, neither on the object nor
       // on the page count.
       EXPECT_EQ(f.Obj(3).Left, 0);
       EXPECT_EQ(f.PageCount, 1);
     }},
    {"bevel_1024.FRM", 0, false, 31015201, nullptr},
    {"text_1024.FRM", 0, false, 31017301, nullptr},
    {"area_small.FRM", 0, false, 0,
     [](const FormDef &f, const WorkArea &) {
       // This is the first entry of FormSizeClasses, the smallest size a form can have; the next
       // row expects the last entry.
       EXPECT_EQ(f.DesignWidth, 800);
       EXPECT_EQ(f.DesignHeight, 600);
     }},
    {"area_largest.FRM", 0, false, 0,
     [](const FormDef &f, const WorkArea &) {
       EXPECT_EQ(f.DesignWidth, 2400);
       EXPECT_EQ(f.DesignHeight, 1800);
     }},
    {"area_1600.FRM", 0, false, 0,
     [](const FormDef &f, const WorkArea &) {
       EXPECT_EQ(f.DesignWidth, 1600);
       EXPECT_EQ(f.DesignHeight, 1200);
     }},
    // Classes 12 and 13 are written by the writer, so the reader takes them.
    {"area_2048.FRM", 0, false, 0,
     [](const FormDef &f, const WorkArea &) {
       EXPECT_EQ(f.DesignWidth, 2048);
       EXPECT_EQ(f.DesignHeight, 1536);
     }},
    {"area_square.FRM", 0, false, 31013301, nullptr},
    {"area_too_big.FRM", 0, false, 31013301, nullptr},
    {"pages_17.FRM", 0, false, 31011101, nullptr},
    // Lines of a table definition pass the check and are ignored.
    {"definition_lines.FRM", 0, false, 0,
     [](const FormDef &f, const WorkArea &a) {
       EXPECT_EQ(f.Obj(1).ObjType, fotLabel);
       EXPECT_EQ(a.applCode, "");
     }},
    {"posobj_page3.FRM", 0, false, 0, [](const FormDef &f, const WorkArea &) { EXPECT_EQ(f.PageCount, 3); }},
    {"aliases_only.FRM", kFormAliasesOnly, false, 0,
     [](const FormDef &f, const WorkArea &a) {
       // In this mode the aliases of the table and its fields are taken, while object 3 is not
       // made.
       EXPECT_EQ(f.Obj(3).ObjType, fotUndefined);
       EXPECT_EQ(f.Obj(1).ObjType, fotCharField);
       EXPECT_EQ(a.tableAlias[0], "Arten");
       EXPECT_EQ(a.Field(1).alias[0], "Nom");
     }},
    {"aliases_only_bad.FRM", kFormAliasesOnly, false, 31010500, nullptr},
    {"parts.FRM", 0, false, 0,
     [](const FormDef &f, const WorkArea &a) {
       const int expected[] = {1, 0, 1, 0, 0, 1, 1, 0};
       // The list counts from 0 and the objects from 1, hence n - 1. Objects 1, 3, 6 and 7 belong
       // to the standard part.
       for (int n = 1; n <= 8; ++n) EXPECT_EQ(f.Obj(n).StandardPart, expected[n - 1]) << n;
       EXPECT_EQ(a.Field(1).formStandard, 1);
       EXPECT_EQ(a.Field(2).formStandard, 0);
     }},
    {"memo_field.FRM", 0, false, 0,
     [](const FormDef &f, const WorkArea &) { EXPECT_EQ(f.Obj(1).FontSize, ButtonFontSize); }},
    {"file_field.FRM", 0, false, 31011701, nullptr},
    {"relational_field.FRM", 0, false, 31011701, nullptr},
    {"query_readonly.FRM", 0, true, 0,
     [](const FormDef &f, const WorkArea &a) {
       // The same file is read twice, here for a query: the field must not be read-only, has no
       // field event, and is not entered as shown in the work area. The next row reads it without
       // the query flag and expects the first two set.
       EXPECT_EQ(f.Obj(1).ReadOnly, 0);
       EXPECT_EQ(f.Obj(1).FieldEvent, 0);
       EXPECT_EQ(a.Field(1).formShown, 0);
     }},
    {"query_readonly.FRM", 0, false, 0,
     [](const FormDef &f, const WorkArea &) {
       EXPECT_EQ(f.Obj(1).ReadOnly, 1);
       EXPECT_EQ(f.Obj(1).FieldEvent, 1);
     }},
    {"cbox_decimals.FRM", 0, false, 31016301, nullptr},
    {"styles.FRM", 0, false, 0,
     [](const FormDef &f, const WorkArea &) {
       EXPECT_EQ(f.Obj(1).StyleValue, 4);
       EXPECT_EQ(f.Obj(2).FontStyle, 3);  // bold and italic
     }},
    {"two_graphics.FRM", 0, false, 0,
     [](const FormDef &f, const WorkArea &) {
       const FormObject &g = f.Obj(1);
       EXPECT_EQ(g.ObjType, fotGraphField);
       EXPECT_EQ(g.Generated, 1);
       // With no other object given for the focus, the field is its own predecessor and successor.
       EXPECT_EQ(g.PrevObject, 1);
       EXPECT_EQ(g.NextObject, 1);
       // Each graphic field takes three slots from 960 on: button 960, bevel 961 and image 962 for
       // the first, 963 to 965 for the second. The field and its button point at each other.
       EXPECT_EQ(g.LinkedObject, 960);
       EXPECT_EQ(f.Obj(960).ObjType, fotGraphButton);
       EXPECT_EQ(f.Obj(960).LinkedObject, 1);
       EXPECT_EQ(f.Obj(961).ObjType, fotBevel);
       EXPECT_EQ(f.Obj(962).ObjType, fotImage);
       // The companions must lie on the page of their field.
       for (int k = 960; k <= 962; ++k) EXPECT_EQ(f.Obj(k).Page, 2) << k;
       EXPECT_EQ(f.Obj(2).LinkedObject, 963);
       EXPECT_EQ(f.Obj(963).ObjType, fotGraphButton);
       EXPECT_EQ(f.Obj(965).ObjType, fotImage);
     }},
    // A value above 255 skips its line with a notice; later lines are still read.
    {"value_256.FRM", 0, false, 0,
     [](const FormDef &f, const WorkArea &) {
       EXPECT_EQ(f.Obj(1).FontNo, 3);
       // The zeros are what the skipped lines leave behind; object 2 below proves that reading
       // went on after them.
       EXPECT_EQ(f.Obj(1).StyleValue, 0);
       EXPECT_EQ(f.Obj(1).SizeSetting, 0);
       EXPECT_EQ(f.Obj(1).SizeDelta, 0);
       EXPECT_EQ(f.Obj(1).FontSize, 10);
       EXPECT_EQ(f.Obj(2).ObjType, fotLabel);
     }},
    {"companion_slot_object.FRM", 0, false, 31012301, nullptr},
    {"companion_slot_taken.FRM", 0, false, 31012301, nullptr},
    {"next_outside.FRM", 0, false, 31012401, nullptr},
    {"prev_outside.FRM", 0, false, 31012401, nullptr},
    {"font_field16.FRM", 0, false, 0,
     [](const FormDef &f, const WorkArea &) { EXPECT_EQ(f.Obj(1).FontNo, 32 + 15); }},
    {"replace.FRM", 0, false, 0,
     [](const FormDef &f, const WorkArea &) {
       EXPECT_EQ(f.Obj(15).ObjType, fotReplace);
       // This replacement goes to object 5, so it has no field number; the one in keywords.FRM
       // goes to a field.
       EXPECT_EQ(f.Obj(15).ReplaceTarget, 5);
       EXPECT_EQ(f.Obj(15).FieldNo, 0);
       EXPECT_EQ(f.Obj(16).ObjType, fotUndefined);  // kind 20 without its file
       EXPECT_EQ(f.Obj(16).ReplaceKind, 0);
       EXPECT_EQ(f.Obj(17).ObjType, fotUndefined);  // no such function: a notice
       EXPECT_EQ(f.Obj(17).ReplaceExpr, nullptr);
     }},
    {"lbaction_not_list.FRM", 0, false, 0,
     [](const FormDef &f, const WorkArea &) {
       // The action object itself is made, but neither side gets the link, as object 5 is no list.
       EXPECT_EQ(f.Obj(6).ObjType, fotListAction);
       EXPECT_EQ(f.Obj(6).ListObject, 0);
       EXPECT_EQ(f.Obj(5).DblClickAction, 0);
     }},
    {"lbox_missing.FRM", 0, false, 31014401, nullptr},
    {"assign_wrong.FRM", 0, false, 31017701, nullptr},
    {"no_field.FRM", 0, false, 0,
     [](const FormDef &f, const WorkArea &) {
       EXPECT_EQ(f.Obj(1).ObjType, fotUndefined);
       EXPECT_EQ(f.Obj(1).Left, 0);  // the POSOBJ after the skipped line has no object
       EXPECT_EQ(f.Obj(2).ObjType, fotLabel);
     }},
    {"resize_bad.FRM", 0, false, 31016301, nullptr},
    {"missing.FRM", 0, false, 31010300, nullptr},
};

// Joins the shared form fixture with the table's rows, so each row is a test of its own with fresh
// set-up.
class FormReadTable : public FormTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(FormReadTable, GivesTheFormOrTheError) {
  const ReadCase &c = GetParam();
  int32_t r = LoadFixture(c.file, c.mode, c.query);
  EXPECT_EQ(r, c.result) << c.file;
  // A failed read must leave no form behind and have the returned error on top of the stack. There
  // is nothing further to check then.
  if (c.result != 0) {
    EXPECT_EQ(form_, nullptr) << "a failed read leaves no form";
    EXPECT_EQ(TopError(), c.result);
    return;
  }
  ASSERT_NE(form_, nullptr);
  // Lines skipped with a notice count as success, so they must not leave an error pending.
  EXPECT_FALSE(ErrorPending()) << c.file;
  if (c.check) c.check(*form_, *species_);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FormReadTable, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase> &info) {
                           // Test names may hold only letters, digits and underscores and must be
                           // unique. The extension is cut off and the index added:
                           // comments_only.FRM in the first row becomes comments_only_0. Without
                           // the index the two rows of query_readonly.FRM would clash.
                           std::string n = info.param.file;
                           n = n.substr(0, n.find('.'));
                           return n + "_" + std::to_string(info.index);
                         });

TEST_F(FormTest, ErrorTextNamesTheArgumentAndTheLine) {
  EXPECT_EQ(LoadFixture("next_outside.FRM"), 31012401);
  // The extra text is made of the refused argument, the line number and the file name without its
  // folder.
  EXPECT_EQ(ErrorSlot(ErrorCursor()).extra, "2000 @ line 2 in next_outside.FRM");
}

TEST_F(FormTest, OpenFailureNamesTheFile) {
  EXPECT_EQ(LoadFixture("missing.FRM"), 31010300);
  EXPECT_NE(ErrorSlot(ErrorCursor()).extra.find("missing.FRM"), std::string::npos);
}

// A missing work area and a work area without a table are told apart by their error, and the
// caller's form pointer stays null in both cases.
TEST_F(FormTest, NoWorkAreaOrNoTable) {
  FormDef *f = nullptr;
  EXPECT_EQ(LoadFormDef(nullptr, f, nullptr, false, 0), 31011501);
  WorkArea empty;
  EXPECT_EQ(LoadFormDef(&empty, f, nullptr, false, 0), 31011601);
  EXPECT_EQ(f, nullptr);
}

TEST_F(FormTest, NoticeOfAValueAbove255NamesTheLine) {
  ShowWarningErrors = 1;
  std::vector<std::string> shown;
  // The hook cannot capture, so it reaches the local list through a static pointer.
  static std::vector<std::string> *sink;
  sink = &shown;
  ErrorDialogFn keep = ErrorDialogHook;
  ErrorDialogHook = [](void *, const std::string &, const std::string &extra, bool) { sink->push_back(extra); };
  EXPECT_EQ(LoadFixture("value_256.FRM"), 0);
  // Put back before the checks: a failed ASSERT leaves the test at once, and the hook would then
  // write to a list that no longer exists.
  ErrorDialogHook = keep;
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[0], "256 @ line 2 in value_256.FRM");
  EXPECT_EQ(shown[4], "256 @ line 7 in value_256.FRM");
}

TEST_F(FormTest, TwentySecondGraphicFieldIsRefused) {
  std::vector<tabletest::FieldSpec> fields;
  static std::vector<std::string> names;
  names.clear();
  // The names are complete before c_str() is taken below. Adding to the vector later could move
  // the strings and leave the field list with dead pointers.
  for (int i = 1; i <= 22; ++i) names.push_back("G" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  for (auto &n : names) fields.push_back({n.c_str(), ftChar, 10, 0});
  WorkArea *many = MakeTable("MANY.DBF", fields);
  ASSERT_NE(many, nullptr);
  // The fields are made as text and turned into graphic fields in memory, as the reader goes by
  // the type in the work area.
  for (int i = 1; i <= 22; ++i) many->Field(i).type = ftGraphic;
  many->formFile = (FormFixtures() / "graphics_22.FRM").string();
  // Twenty-one fields with three companion slots each fill 960 to 1022. The 22nd would need 1023
  // to 1025.
  EXPECT_EQ(LoadFormDef(many, form_, nullptr, false, 0), 31012201);
  EXPECT_EQ(form_, nullptr);
  EXPECT_EQ(ErrorSlot(ErrorCursor()).extra, "G22 @ line 22 in graphics_22.FRM");
}

// With the check switched on, a focus link that is 0, leads to another page or leads to an object
// on no page is turned to the object itself. An object on page 0 is freed, and a higher page
// number raises the page count.
TEST_F(FormTest, CheckPassRepairsTheFocusChainAndPages) {
  CheckPageConsistency = 1;
  ASSERT_EQ(LoadFixture("check_pass.FRM"), 0);
  // Stands for this first form only. The second load below gives form_ another one, so the checks
  // after it go through form_.
  const FormDef &f = *form_;
  EXPECT_EQ(f.Obj(1).NextObject, 1);  // 0
  EXPECT_EQ(f.Obj(1).PrevObject, 1);  // 0
  EXPECT_EQ(f.Obj(2).NextObject, 2);  // on another page
  EXPECT_EQ(f.Obj(2).PrevObject, 2);
  EXPECT_EQ(f.Obj(3).Page, 2);        // page 2 raises the page count
  EXPECT_EQ(f.PageCount, 2);
  EXPECT_EQ(f.Obj(4).ObjType, fotUndefined);  // page 0: freed
  EXPECT_EQ(f.Obj(5).PrevObject, 5);          // slot 1024 lies on no page
  // With the check off, the same file must come through unrepaired: the link stays 0 and the
  // object on page 0 stays.
  CheckPageConsistency = 0;
  ASSERT_EQ(LoadFixture("check_pass.FRM"), 0);
  EXPECT_EQ(form_->Obj(1).NextObject, 0);
  EXPECT_EQ(form_->Obj(4).ObjType, fotCharField);
}

// Label 200 is rewritten in start mode 1 for certain application names, whatever their case. The
// whole name must match: one letter more, another name or another start mode leaves the label and
// its neighbour as the file has them.
TEST_F(FormTest, InformationLabelOfAnApplicationBase) {
  struct Row {
    uint8_t startMode;
    const char *app;
    bool made;
  } rows[] = {{1, "MORVANTA", true}, {1, "vosca2", true}, {1, "Tesmer", true},
              {2, "MORVANTA", false}, {1, "OTHER", false}, {1, "MORVANTAX", false}};
  // Static because the hook below is a lambda without captures; it gets the values of the current
  // row in each round.
  static FormInfoInput in;
  for (const Row &r : rows) {
    in = FormInfoInput{r.startMode, r.app, 19, "2.6.0"};
    FormInfoInputHook = [] { return in; };
    ASSERT_EQ(LoadFixture("info_label.FRM"), 0);
    const FormObject &o = form_->Obj(200);
    if (!r.made) {
      EXPECT_EQ(o.Caption1, "Info") << r.app;
      EXPECT_EQ(form_->Obj(201).ObjType, fotLabel);
      continue;
    }
    // The name in capitals is expected with just its first letter large; the other names appear as
    // they were given.
    const std::string name = std::string(r.app) == "MORVANTA" ? "Morvanta" : r.app;
    EXPECT_EQ(o.Caption1, MsgText(1150) + "\r\n" + name + " SR19\r\nVendrix 2.6.0") << r.app;
    EXPECT_EQ(o.Caption3, o.Caption1);
    EXPECT_EQ(o.TextColour, 0x008000);
    EXPECT_EQ(o.FontSize, 5);
    EXPECT_EQ(o.Left, 670);
    EXPECT_EQ(o.Top, 2);
    // The neighbouring label is removed when the information text takes its place.
    EXPECT_EQ(form_->Obj(201).ObjType, fotUndefined);
  }
}

TEST_F(FormTest, ConnectionToAnOpenTable) {
  // The table has to be open before the form is read, since the connection stores the number of
  // its work area.
  WorkArea *sites = OpenSites();
  ASSERT_NE(sites, nullptr);
  // Connections are followed inside a base only, so the area is marked as part of one for this
  // test.
  species_->baseArea = 1;
  ASSERT_EQ(LoadFixture("connect.FRM"), 0);
  const FormObject &c = form_->Obj(30);
  EXPECT_EQ(c.ObjType, fotConnect);
  // Three numbers are packed into one: the work area above the low 16 bits, and two byte-sized
  // numbers below. For work area 3 this is 196608 + 512 + 1 = 197121.
  EXPECT_EQ(c.FieldNo, WorkAreaNumber(sites) * 65536 + 2 * 256 + 1);
  EXPECT_EQ(c.Options, 16);
  EXPECT_EQ(c.Left, 1);
  EXPECT_EQ(c.FontSize, ButtonFontSize);
  // A key field that is no POINT field: a notice without mode 1, an error with it.
  EXPECT_EQ(LoadFixture("connect_bad_key.FRM"), 0);
  EXPECT_EQ(form_->Obj(30).ObjType, fotUndefined);
  // The failing load comes after the one that succeeds, so the object check above still has a form
  // to look at.
  EXPECT_EQ(LoadFixture("connect_bad_key.FRM", 1), 31015701);
  species_->baseArea = 0;
}

TEST_F(FormTest, ConnectionToATableThatIsNotOpen) {
  species_->baseArea = 1;
  EXPECT_EQ(LoadFixture("connect_missing.FRM"), 0);
  // In mode 0 the connection is passed over and reading goes on, as the label after it proves.
  EXPECT_EQ(form_->Obj(31).ObjType, fotLabel);
  // The same missing table has three outcomes here: mode 1 gives one error, mode 3 (1 + 2)
  // another, and mode 7 (1 + 2 + 4) accepts the file.
  EXPECT_EQ(LoadFixture("connect_missing.FRM", 1), 31015601);
  EXPECT_EQ(LoadFixture("connect_missing.FRM", 3), 31015500);
  EXPECT_EQ(LoadFixture("connect_missing.FRM", 7), 0);
  species_->baseArea = 0;
  // Outside a base the line is only a notice.
  EXPECT_EQ(LoadFixture("connect_missing.FRM", 1), 0);
  EXPECT_EQ(form_->Obj(30).ObjType, fotUndefined);
}

TEST_F(FormTest, FormFileNameFromTheTablePathOrTheRegistry) {
  std::string name = "C:\\DATA\\BASE1\\SPECIES.DBF";
  // The name is changed in place: the table's path goes in and the form's path comes out, by
  // default with just the extension replaced.
  FormFileName(name);
  EXPECT_EQ(name, "C:\\DATA\\BASE1\\SPECIES.FRM");
  // The registry names a form of another name that exists: it is used (found whatever its case).
  fs::create_directories(dir_ / "other");
  WriteText(dir_ / "other" / "Shared.frm", "; shared\r\n");
  ASSERT_TRUE(CreateRegistry());
  // The key holds the table's folder and its name, here BASE1 and SPECIES. The value is in quotes,
  // which must not end up in the file name.
  PutRegistryStr("VENDRIX.BASE.BASE1.SPECIES.FORM", "\"" + (dir_ / "other" / "SHARED.FRM").string() + "\"");
  name = "C:\\DATA\\BASE1\\SPECIES.DBF";
  FormFileName(name);
  // Compared in capitals, because the entry and the file on disk are spelled differently and
  // either spelling would do.
  EXPECT_EQ(UpperCopy(name), UpperCopy((dir_ / "other" / "Shared.frm").string()));
  // A registry entry of the table's own name, or of a missing file, is not used.
  PutRegistryStr("VENDRIX.BASE.BASE1.SPECIES.FORM", (dir_ / "other" / "SPECIES.FRM").string());
  // Set again because the call before has replaced it with the form's name.
  name = "C:\\DATA\\BASE1\\SPECIES.DBF";
  FormFileName(name);
  EXPECT_EQ(name, "C:\\DATA\\BASE1\\SPECIES.FRM");
  // The registry is shared by the whole program, so the entry must not stay for later tests.
  FreeRegistry();
}

TEST_F(FormTest, WorkAreaKeepsItsFormFileAndFindsItWhateverTheCase) {
  WriteText(dir_ / "species.frm", "LABEL 1,\"x\"\r\n");
  // Without a stored form file the loader has to find one by the table's name, here spelled in
  // small letters on disk. It then keeps the name in the work area.
  species_->formFile.clear();
  ASSERT_EQ(LoadFormDef(species_, form_, nullptr, false, 0), 0);
  EXPECT_EQ(UpperCopy(FileNamePart(species_->formFile)), "SPECIES.FRM");
  EXPECT_EQ(form_->Obj(1).ObjType, fotLabel);
}

TEST_F(FormTest, OpeningWithTheFormAliasFlagTakesTheAliases) {
  // Puts the real alias reader behind the hook that OpenTable calls for the otFormAliases flag.
  InstallFormFileHooks();
  WriteText(dir_ / "SPECIES.FRM", "DBALIAS \"Arten\",\"Species\"\r\nFLDID NAME,1\r\nFALIAS 1024,\"Name\",\"Taxon\"\r\n");
  WorkArea *a = nullptr;
  // The pointer is emptied before the areas are closed, so that nothing uses the fixture's table
  // afterwards. It has to be closed because the test opens the same table again with the flag.
  species_ = nullptr;
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  ASSERT_EQ(OpenTable("SPECIES", a, false, false, nullptr, otFormAliases, 2), 0);
  // Index 1 is the second name of the DBALIAS line; the field's alias below is counted in the same
  // way.
  EXPECT_EQ(a->tableAlias[1], "Species");
  EXPECT_EQ(a->Field(1).alias[1], "Taxon");
  EXPECT_FALSE(ErrorPending());
  // Back to a hook that does nothing, so tables opened by later tests do not read form files.
  LoadFormAliasesHook = [](WorkArea *, void *) -> int32_t { return 0; };
}

// The answer depends on whether the table has an application code; no work area counts as having
// none.
TEST_F(FormTest, HasApplIdFollowsTheTableDefinition) {
  EXPECT_FALSE(HasApplId(species_));
  species_->applCode = "MRV";
  EXPECT_TRUE(HasApplId(species_));
  EXPECT_FALSE(HasApplId(nullptr));
}

TEST_F(FormTest, FreeFormDefReleasesExpressionsAndEmptiesTheReference) {
  ASSERT_EQ(LoadFixture("keywords.FRM"), 0);
  // Control points at the form itself to show that FreeFormDef leaves it alone. Deleting through
  // it would free the form twice.
  form_->Obj(1).Control = form_;
  FreeFormDef(form_);
  EXPECT_EQ(form_, nullptr);
  FreeFormDef(form_);  // nothing for an empty reference
}

// Pins both ends of the size table, since form files and the font size calculation depend on its
// order. Class 0 is 800 x 600 and class 13 is 2400 x 1800, both four to three.
TEST(FormSizeTable, ClassesOfTheFormSize) {
  ASSERT_EQ(FormSizeClasses.size(), 14u);
  EXPECT_EQ(FormSizeClasses[0].height, 600);
  EXPECT_EQ(FormSizeClasses[0].width, 800);
  EXPECT_EQ(FormSizeClasses[13].height, 1800);
  EXPECT_EQ(FormSizeClasses[13].width, 2400);
  EXPECT_EQ(FormFonts[0], "MS Sans Serif");
  EXPECT_EQ(FormFonts[3], "MS Sans Serif");
  EXPECT_EQ(FormFonts[4], "");
}

}  // namespace
}  // namespace formtest
