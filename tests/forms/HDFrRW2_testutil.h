// Shared helpers of the form file tests: a scratch folder with the table SPECIES (and SITES)
// open, and loading a fixture form into a FormDef.
#pragma once
#include <functional>
#include <string>

#include "commands/HDSettings.h"
#include "engine/HDUSE_testutil.h"
#include "engine/HDCmd.h"
#include "engine/HDSym.h"
#include "forms/HDFrRW2.h"
#include "support/HSReg1.h"
#include "support/HSmes3.h"
#include "support/HWpos.h"

namespace formtest {

using tabletest::fs::path;
namespace fs = std::filesystem;

inline path FormFixtures() { return path(VX_FIXTURES) / "forms"; }

// The bytes become characters one for one, so line ends and accented code page bytes reach the
// comparisons as they stand in the file.
inline std::string ReadText(const path &p) {
  auto b = tabletest::ReadBytes(p);
  return std::string(b.begin(), b.end());
}

// Nothing is added or converted: a caller that needs the line ends of a form file writes \r\n
// itself.
inline void WriteText(const path &p, const std::string &s) {
  tabletest::WriteBytes(p, std::vector<uint8_t>(s.begin(), s.end()));
}

// Owns the form in form_ and frees it on the next Load and in TearDown. A derived class calls this
// SetUp first and this TearDown last.
class FormTest : public tabletest::TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    ASSERT_TRUE(InitSymbolTable());
    // The sizes are global settings, pinned here because tests compute with them: EditFontSize + 4
    // must be 13 on any machine.
    EditFontSize = 9;
    LabelFontSize = 10;
    ButtonFontSize = 8;
    ListBoxFontSize = 7;
    FormSize = 0;
    CheckPageConsistency = 0;
    SystemFontSize = 8;
    // Fixed answers replace the three hooks, so that a written form can be compared byte for byte
    // with a stored one on any day. The hooks are plain function pointers, so these lambdas cannot
    // capture anything.
    FormInfoInputHook = [] { return FormInfoInput{}; };
    FormWriteDateHook = [] { return std::string("24.12.2026"); };
    FormWriteVersionHook = [] { return std::string("2.6.0.0"); };
    // Fields count from 1 in this order: NAME is 1, PHOTO 8, SITE 12, LAST 17. The type changes
    // below and the FLDID lines of the tests rely on these numbers, so new fields belong at the
    // end.
    species_ = MakeTable("SPECIES.DBF", {{"NAME", ftChar, 30, 0},   {"GENUS", ftChar, 20, 0},
                                         {"COUNT", ftNumeric, 5, 0}, {"WEIGHT", ftNumeric, 8, 2},
                                         {"FOUND", ftDate, 8, 0},    {"ALIVE", ftLogical, 1, 0},
                                         {"NOTES", ftMemo, 10, 0},   {"PHOTO", ftChar, 80, 0},
                                         {"PHOTO2", ftChar, 80, 0},  {"DOC", ftChar, 80, 0},
                                         {"REL", ftNumeric, 6, 0},   {"SITE", ftNumeric, 6, 0},
                                         {"F13", ftChar, 5, 0},      {"F14", ftChar, 5, 0},
                                         {"F15", ftChar, 5, 0},      {"F16", ftChar, 5, 0},
                                         {"LAST", ftChar, 5, 0}});
    ASSERT_NE(species_, nullptr);
    // Types that only a table-definition file gives.
    species_->Field(8).type = ftGraphic;
    species_->Field(9).type = ftGraphic;
    species_->Field(10).type = ftText;
    species_->Field(11).type = ftRelate;
    species_->Field(12).type = ftPoint;
    WriteText(dir_ / "LIST.TXT", "a\r\nb\r\n");
    WriteText(dir_ / "PROG.PRF", "; program\r\n");
    // Tests check ErrorPending, so entries left by the preparation must not count.
    ClearErrorStack();
  }
  // Goes back in roughly the reverse order: the form first, while its tables are still there, and
  // the symbol table last.
  void TearDown() override {
    FreeFormDef(form_);
    FormInfoInputHook = keepInfo_;
    FormWriteDateHook = keepDate_;
    FormWriteVersionHook = keepVersion_;
    ResetSettingsToStartValues();
    TableTest::TearDown();
    FreeSymbolTable();
  }

  WorkArea *OpenSites() {
    WorkArea *s = MakeTable("SITES.DBF", {{"SNAME", ftChar, 20, 0}, {"LINK", ftNumeric, 6, 0}});
    if (s) s->Field(2).type = ftPoint;
    return s;
  }

  // Loads a fixture (or any file) as the form of SPECIES.
  int32_t Load(const path &file, uint8_t mode = 0, bool query = false) {
    // Any pointer into the previous form is dead after this. To keep that form, set form_ to null
    // before the call, as WriteAndReadBack does.
    FreeFormDef(form_);
    // LoadFormDef gets no path of its own, so the work area has to name the file first. It still
    // names the last loaded file afterwards.
    species_->formFile = file.string();
    return LoadFormDef(species_, form_, nullptr, query, mode);
  }
  int32_t LoadFixture(const std::string &name, uint8_t mode = 0, bool query = false) {
    return Load(FormFixtures() / name, mode, query);
  }

  WorkArea *species_ = nullptr;
  FormDef *form_ = nullptr;
  // These initialisers run when the fixture is constructed, before SetUp replaces the hooks, and
  // so catch the values that TearDown puts back.
  FormInfoInput (*keepInfo_)() = FormInfoInputHook;
  std::string (*keepDate_)() = FormWriteDateHook;
  std::string (*keepVersion_)() = FormWriteVersionHook;
};

// Every attribute of two forms alike, run-time fields aside; the first difference named.
inline std::string FormDifference(const FormDef &a, const FormDef &b) {
  auto d = [](const char *what, int n) { return std::string(what) + " of object " + std::to_string(n); };
  if (a.PageCount != b.PageCount) return "PageCount";
  if (a.WidthPercent != b.WidthPercent || a.HeightPercent != b.HeightPercent) return "percent";
  if (a.DesignWidth != b.DesignWidth || a.DesignHeight != b.DesignHeight) return "design size";
  if (a.TableAlias1 != b.TableAlias1 || a.TableAlias2 != b.TableAlias2 || a.TableAlias3 != b.TableAlias3)
    return "table aliases";
  for (int n = 1; n <= kFormSlots; ++n) {
    const FormObject &x = a.Obj(n), &y = b.Obj(n);
// Returns from the whole function at the first difference, with text such as "Left of object 7: 5
// / 50". Text attributes need the second macro, since std::to_string takes only numbers.
#define VX_SAME(field) \
  if (x.field != y.field) return d(#field, n) + ": " + std::to_string(x.field) + " / " + std::to_string(y.field);
#define VX_SAME_TEXT(field) \
  if (x.field != y.field) return d(#field, n) + ": '" + x.field + "' / '" + y.field + "'";
    // An attribute missing from this list can get lost in a round trip unnoticed, so a new
    // FormObject member belongs here too.
    VX_SAME(ObjType) VX_SAME(FieldNo) VX_SAME(Left) VX_SAME(Top) VX_SAME(Page) VX_SAME(Width) VX_SAME(Height)
    VX_SAME(ItemHeightAdjust) VX_SAME(LinkedObject) VX_SAME(PrevObject) VX_SAME(NextObject) VX_SAME(TabOrder)
    VX_SAME(FontNo) VX_SAME(FontSize) VX_SAME(SizeSetting) VX_SAME(SizeDelta) VX_SAME(TextColour)
    VX_SAME(BackColour) VX_SAME(FontStyle) VX_SAME(StyleValue) VX_SAME(ReplaceTarget) VX_SAME(ReplaceKind)
    VX_SAME(Options) VX_SAME(ListObject) VX_SAME(DblClickAction) VX_SAME(DeleteAction) VX_SAME(InsertAction)
    VX_SAME(StandardPart) VX_SAME(NeedsFill) VX_SAME(Generated) VX_SAME(ReadOnly) VX_SAME(FieldEvent)
    VX_SAME_TEXT(SourceLine) VX_SAME_TEXT(FileName) VX_SAME_TEXT(Hint1) VX_SAME_TEXT(Hint2)
    VX_SAME_TEXT(Caption1) VX_SAME_TEXT(Caption2) VX_SAME_TEXT(Caption3) VX_SAME_TEXT(ReplaceText)
    if ((x.ReplaceExpr == nullptr) != (y.ReplaceExpr == nullptr)) return d("ReplaceExpr", n);
#undef VX_SAME
#undef VX_SAME_TEXT
  }
  // Tests compare the result with "", so a failure prints the name of the differing attribute. Of
  // ReplaceExpr only its presence is compared.
  return "";
}

}  // namespace formtest
