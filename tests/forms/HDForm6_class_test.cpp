// A form written by the layout editor (DISPLAY FORM TO, Save without a change) at a size
// class other than the one its file was laid out for: every object and attribute stays, the
// form shows the same at that class, and writing it again gives the same bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "forms/HDForm6_testutil.h"
#include "forms/HDForm6edit.h"

using namespace formwin;

namespace {

std::string Slurp(const fs::path &p) {
  auto b = tabletest::ReadBytes(p);
  return std::string(b.begin(), b.end());
}

// The form of PICS in the units of a file laid out for width x height (none: 800 x 600):
// labels with colours, a text field with a bigger font, a graphic field that is read-only
// with a field event and its own colour, a memo button, a frame, a list box and a label
// reaching over the page's right edge.
std::string PicsForm(int width, int height) {
  auto x = [&](int v) { return std::to_string(v * (width - 24) / 776); };
  auto y = [&](int v) { return std::to_string(v * height / 600); };
  std::ostringstream f;
  f << "DBALIASA\t\"Bilder\",\"Pictures\",\"Imagenes\"\r\n";
  if (width != 800) f << "AREA\t" << width << "," << height << "\r\n";
  f << "PAGES\t2\r\n"
    << "LABEL\t1,\"Name\",\"Name\",\"Nombre\"\r\n"
    << "POSOBJ\t1024," << x(10) << "," << y(40) << "," << x(110) << ",1,1\r\n"
    << "COLOUR\t1024,$FF0000\r\n"
    << "FLDID\tNAME,2\r\n"
    << "POSOBJ\t1024," << x(130) << "," << y(40) << "," << x(220) << ",1,1\r\n"
    << "FNTSIZE\t1024,2\r\n"
    << "HINT\t1024,\"Name des Fundes\",\"Name of the find\"\r\n"
    << "FLDID\tNOTE,3\r\n"
    << "POSOBJ\t1024," << x(130) << "," << y(80) << "," << x(90) << ",1,1\r\n"
    << "FLDLBL\t1024,\"Notiz\",\"Note\",\"Nota\"\r\n"
    << "FLDID\tPIC,20,1,1\r\n"
    << "POSOBJ\t1024," << x(420) << "," << y(40) << "," << x(246) << "," << y(200) << ",2\r\n"
    << "COLOUR\t1024,$00FF00\r\n"
    << "HINT\t1024,\"Bild\",\"Picture\"\r\n"
    << "LABEL\t21,\"Rand\",\"Edge\",\"Borde\"\r\n"
    << "POSOBJ\t1024," << x(700) << "," << y(120) << "," << x(120) << ",1,1\r\n"
    << "BGCOL\t1024,$C0C0C0\r\n"
    << "BEVEL\t30," << x(5) << "," << y(5) << "," << x(700) << "," << y(400) << ",1\r\n"
    << "LBOX\t31,\"\",0\r\n"
    << "POSOBJ\t1024," << x(130) << "," << y(150) << "," << x(200) << ",5,1\r\n"
    << "PAGELBL\t40,1,\"Daten\",\"Data\",\"Datos\"\r\n"
    << "PAGELBL\t41,2,\"Bild\",\"Picture\",\"Imagen\"\r\n";
  return f.str();
}

// What a form holds apart from the places: one line per object.
std::string Attributes(const FormDef &f) {
  std::ostringstream o;
  o << f.PageCount << " " << f.TableAlias1 << "/" << f.TableAlias2 << "/" << f.TableAlias3 << "\n";
  for (int n = 1; n <= kFormSlots; ++n) {
    const FormObject &b = f.Obj(n);
    if (b.ObjType == fotUndefined) continue;
    o << n << ": type " << int(b.ObjType) << " field " << b.FieldNo << " page " << b.Page << " font " << b.FontNo
      << "/" << b.FontSize << "/" << int(b.FontStyle) << " colours " << b.TextColour << "/" << b.BackColour
      << " style " << b.StyleValue << " flags " << int(b.ReadOnly) << int(b.FieldEvent) << int(b.StandardPart)
      << int(b.Generated) << " texts " << b.Caption1 << "|" << b.Caption2 << "|" << b.Caption3 << "|" << b.Hint1
      << "|" << b.Hint2 << "|" << b.Options;
    // A label sizes itself to its text; the height it was given stays as it was.
    if (b.ObjType == fotLabel) o << " height " << b.Height;
    o << "\n";
  }
  return o.str();
}

// The controls of the form as the layout editor builds it at the present class.
std::string Places(FormDef *&f, WorkArea *area) {
  FormWindowMode mode;
  mode.design = true;
  mode.displayOnly = true;
  FormLayout layout;
  int w = 0, h = 0;
  FormScreenSizeHook(w, h);
  EXPECT_EQ(BuildFormLayout(f, area, mode, w, h, 0, 0, nullptr, layout), 0);
  // A graphic field by its whole place; its companions follow from that, in the form's units.
  std::ostringstream o;
  for (const FormControlSpec &s : layout.controls) {
    const FormObject &b = f->Obj(s.object);
    if (b.ObjType == fotGraphField) {
      const FormGeometry &g = layout.geo;
      o << s.object << " p" << b.Page << " " << g.ScaleX(b.Left) << "," << g.ScaleY(b.Top) << "," << g.ScaleX(b.Width)
        << "," << g.ScaleY(b.Height) << "\n";
      continue;
    }
    if (b.Generated || b.ObjType == fotImage) continue;
    o << s.object << " p" << s.page << " " << s.rect.left << "," << s.rect.top << "," << s.rect.width << ","
      << s.rect.height << " font " << s.fontSize << "\n";
  }
  return o.str();
}

class FormClassTest : public FormWindowTest {
 protected:
  void SetUp() override {
    FormWindowTest::SetUp();
    FormScreenSizeHook = [](int &w, int &h) {
      w = 2400;
      h = 1800;
    };
    FormWriteDateHook = [] { return std::string("24.12.2026"); };
    FormWriteVersionHook = [] { return std::string("2.6.0.0"); };
    LineHeight = 24;
    tabletest::WriteBytes(dir_ / "PICS.DBF",
                          tabletest::BuildDbf({{"NAME", 'C', 20, 0}, {"PIC", 'C', 60, 0}, {"NOTE", 'M', 10, 0}}, {}));
    ASSERT_EQ(OpenTable("PICS", pics_, false, false, nullptr, 0, 2), 0);
    pics_->Field(2).type = ftGraphic;
  }
  void TearDown() override {
    FormWriteDateHook = keepDate_;
    FormWriteVersionHook = keepVersion_;
    FormWindowTest::TearDown();
  }
  FormDef *Load(const fs::path &file) {
    pics_->formFile = file.string();
    FormDef *f = nullptr;
    EXPECT_EQ(LoadFormDef(pics_, f, nullptr, false, 3), 0) << Slurp(file);
    return f;
  }

  WorkArea *pics_ = nullptr;
  decltype(FormWriteDateHook) keepDate_ = FormWriteDateHook;
  decltype(FormWriteVersionHook) keepVersion_ = FormWriteVersionHook;
};

TEST_F(FormClassTest, WrittenAtAnotherClassAFormKeepsEveryObject) {
  struct Case {
    int width, height;  // the file's design size
    int sizeClass;      // the class the editor runs in
  } cases[] = {
      {800, 600, 0},   {800, 600, 3},   {800, 600, 11},   {1024, 768, 0},  {1024, 768, 11},
      {1600, 1200, 3}, {1600, 1200, 11}, {1280, 1024, 11}, {1280, 1024, 9},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at class " +
                 std::to_string(c.sizeClass));
    std::ofstream(dir_ / "PICS.FRM", std::ios::binary | std::ios::trunc) << PicsForm(c.width, c.height);
    FormSize = c.sizeClass;
    FormDef *original = Load(dir_ / "PICS.FRM");
    ASSERT_NE(original, nullptr);
    const std::string places = Places(original, pics_), attributes = Attributes(*original);
    FreeFormDef(original);

    pics_->formFile = (dir_ / "PICS.FRM").string();
    ASSERT_EQ(ExportFormFile(nullptr, pics_, "OUT"), 0);
    const std::string written = Slurp(dir_ / "OUT.FRM");
    EXPECT_NE(written.find("FLDID\tPIC,20,1,1\r\n"), std::string::npos) << written;
    EXPECT_EQ(written.find("BGCOL\t1024,$0\r\n"), std::string::npos) << written;
    FormDef *again = Load(dir_ / "OUT.FRM");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Places(again, pics_), places) << written;
    EXPECT_EQ(Attributes(*again), attributes) << written;
    FreeFormDef(again);

    // Written again from what it wrote: the same bytes.
    pics_->formFile = (dir_ / "OUT.FRM").string();
    ASSERT_EQ(ExportFormFile(nullptr, pics_, "OUT2"), 0);
    const std::string second = Slurp(dir_ / "OUT2.FRM");
    EXPECT_EQ(second.substr(second.find("; File")), written.substr(written.find("; File")));
    fs::remove(dir_ / "OUT.FRM");
    fs::remove(dir_ / "OUT2.FRM");
    for (const auto &e : fs::directory_iterator(dir_))
      if (e.path().filename().string().find(".~FRM") != std::string::npos) fs::remove(e.path());
  }
}

// The layout editor's Save of a form it did not change, at a class other than the file's.
TEST_F(FormClassTest, SaveWithoutAChangeKeepsTheGraphicField) {
  std::ofstream(dir_ / "PICS.FRM", std::ios::binary | std::ios::trunc) << PicsForm(800, 600);
  FormSize = 11;
  auto keep = LayoutEditorWindowHook;
  LayoutEditorWindowHook = [](LayoutEditor &e) { e.s.result = 1; };
  pics_->formFile = (dir_ / "PICS.FRM").string();
  FormDef *form = nullptr;
  EXPECT_EQ(EditFormLayout(pics_, form, nullptr, "", false, true, false, ""), 0);
  LayoutEditorWindowHook = keep;
  const std::string saved = Slurp(dir_ / "PICS.FRM");
  // Laid out for 800 x 600 at 420,40,246 (852, 80, 499 pixels at class 11), it is written
  // for 1600 x 1200 at those pixels.
  EXPECT_NE(saved.find("AREA\t1600,1200\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("FLDID\tPIC,20,1,1\r\nPOSOBJ\t1024,852,80,499,400,2\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("COLOUR\t1024,$FF00\r\n"), std::string::npos) << saved;
}

}  // namespace
