// The layout editor without a window: nudges, properties, saving with a backup, DISPLAY
// FORM TO.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "forms/HDForm6_testutil.h"
#include "forms/HDForm6edit.h"
#include "support/HSstr1_test_run.h"
#include "tests/common/vx_kill.h"
#include "tests/common/vx_told.h"

using namespace formwin;

namespace {

std::function<void(LayoutEditor &)> &Script() {
  static std::function<void(LayoutEditor &)> f;
  return f;
}

std::string Slurp(const fs::path &p) {
  auto b = tabletest::ReadBytes(p);
  return std::string(b.begin(), b.end());
}

class LayoutEditTest : public FormWindowTest {
 protected:
  void SetUp() override {
    FormWindowTest::SetUp();
    keepEditor_ = LayoutEditorWindowHook;
    fs::copy_file(EntryForm(), dir_ / "ENTRY.FRM");
    area_->formFile = (dir_ / "ENTRY.FRM").string();
    FormSize = 0;
    LineHeight = 24;
    FormWriteDateHook = [] { return std::string("24.12.2026"); };
    FormWriteVersionHook = [] { return std::string("2.6.0.0"); };
    LayoutEditorWindowHook = [](LayoutEditor &e) {
      if (Script()) Script()(e);
    };
  }
  void TearDown() override {
    LayoutEditorWindowHook = keepEditor_;
    Script() = nullptr;
    FormWriteDateHook = keepDate_;
    FormWriteVersionHook = keepVersion_;
    FormWindowTest::TearDown();
  }

  // Opens the editor on ENTRY with f as the user; the editor's error id.
  int32_t Edit(std::function<void(LayoutEditor &)> f, const std::string &target = "") {
    Script() = std::move(f);
    FormDef *form = nullptr;
    int32_t r = EditFormLayout(area_, form, nullptr, target, false, true, false, "");
    EXPECT_EQ(form, nullptr);
    return r;
  }

  // The form as the reader gives it now.
  FormDef *Reload(const fs::path &file) {
    area_->formFile = file.string();
    FormDef *f = nullptr;
    EXPECT_EQ(LoadFormDef(area_, f, nullptr, false, 3), 0);
    return f;
  }

  void (*keepEditor_)(LayoutEditor &) = nullptr;
  decltype(FormWriteDateHook) keepDate_ = FormWriteDateHook;
  decltype(FormWriteVersionHook) keepVersion_ = FormWriteVersionHook;
};

struct KeyCase {
  const char *what;
  FormRect start;
  int key;
  bool big, resize;
  FormRect expected;
};

TEST_F(LayoutEditTest, KeysMoveAndResizeWithinTheBounds) {
  ASSERT_EQ(Edit([](LayoutEditor &e) {
              const int ew = e.s.layout.geo.editWidth, eh = e.s.layout.geo.editHeight;
              ASSERT_GT(ew, 100);
              const KeyCase cases[] = {
                  {"left by 1", {10, 10, 50, 20}, lkLeft, false, false, {9, 10, 50, 20}},
                  {"left at 0", {0, 10, 50, 20}, lkLeft, false, false, {0, 10, 50, 20}},
                  {"left by 5 below 0", {3, 10, 50, 20}, lkLeft, true, false, {3, 10, 50, 20}},
                  {"left by 5 to 0", {5, 10, 50, 20}, lkLeft, true, false, {0, 10, 50, 20}},
                  {"up by 5", {5, 12, 50, 20}, lkUp, true, false, {5, 7, 50, 20}},
                  {"up at 0", {5, 0, 50, 20}, lkUp, false, false, {5, 0, 50, 20}},
                  {"right to the edge", {ew - 51, 0, 50, 20}, lkRight, false, false, {ew - 50, 0, 50, 20}},
                  {"right over the edge", {ew - 50, 0, 50, 20}, lkRight, false, false, {ew - 50, 0, 50, 20}},
                  {"right by 5 over the edge", {ew - 54, 0, 50, 20}, lkRight, true, false, {ew - 54, 0, 50, 20}},
                  {"down to the edge", {0, eh - 25, 50, 20}, lkDown, true, false, {0, eh - 20, 50, 20}},
                  {"down over the edge", {0, eh - 20, 50, 20}, lkDown, false, false, {0, eh - 20, 50, 20}},
                  {"narrower to 8", {0, 0, 9, 20}, lkLeft, false, true, {0, 0, 8, 20}},
                  {"narrower than 8", {0, 0, 8, 20}, lkLeft, false, true, {0, 0, 8, 20}},
                  {"narrower by 5 to 7", {0, 0, 12, 20}, lkLeft, true, true, {0, 0, 12, 20}},
                  {"narrower by 5 to 8", {0, 0, 13, 20}, lkLeft, true, true, {0, 0, 8, 20}},
                  {"lower than 8", {0, 0, 50, 8}, lkUp, false, true, {0, 0, 50, 8}},
                  {"lower by 5", {0, 0, 50, 20}, lkUp, true, true, {0, 0, 50, 15}},
                  {"wider", {0, 0, 50, 20}, lkRight, true, true, {0, 0, 55, 20}},
                  {"wider over the edge", {ew - 50, 0, 50, 20}, lkRight, false, true, {ew - 50, 0, 50, 20}},
                  {"higher", {0, 0, 50, 20}, lkDown, false, true, {0, 0, 50, 21}},
                  {"higher over the edge", {0, eh - 20, 50, 20}, lkDown, true, true, {0, eh - 20, 50, 20}},
              };
              e.SelectLayoutObject(2);
              for (const KeyCase &c : cases) {
                e.s.layout.Spec(2)->rect = c.start;
                EXPECT_TRUE(e.KeyDown(c.key, c.big, c.resize));
                EXPECT_EQ(e.s.layout.Spec(2)->rect, c.expected) << c.what;
                EXPECT_EQ(e.props.left, std::to_string(e.s.layout.Spec(2)->rect.left)) << c.what;
              }
              EXPECT_TRUE(e.s.saveEnabled);
              e.s.CancelClick();
            }),
            0);
  // Cancelled: nothing written, no backup, the warning.
  EXPECT_EQ(Slurp(dir_ / "ENTRY.FRM"), Slurp(EntryForm()));
  EXPECT_FALSE(fs::exists(dir_ / "ENTRY.~FRM1"));
  EXPECT_EQ(ErrorSlot(1).id, 31120305);
}

TEST_F(LayoutEditTest, SavingWithoutAMoveWritesNothing) {
  ASSERT_EQ(Edit([](LayoutEditor &e) {
              e.SelectLayoutObject(2);  // selecting enables Save in the box, nothing moved
              e.s.saveEnabled = false;
              e.s.SaveClick();
            }),
            0);
  EXPECT_EQ(Slurp(dir_ / "ENTRY.FRM"), Slurp(EntryForm()));
  EXPECT_FALSE(fs::exists(dir_ / "ENTRY.~FRM1"));
  EXPECT_EQ(ErrorSlot(1).id, 31120305);
}

TEST_F(LayoutEditTest, SaveStoresTheGeometryAndKeepsTheOldFileAsBackup) {
  ASSERT_EQ(Edit([](LayoutEditor &e) {
              e.SelectLayoutObject(2);
              // Three lines and a bit of a text field stay three lines.
              e.s.layout.Spec(2)->rect = {120, 50, 310, 80};
              e.props.fontSize = "14";
              e.props.result = 1;
              e.props.left = "120";
              e.props.top = "50";
              e.props.width = "310";
              e.props.height = "80";
              e.ApplyObjectProperties();
              // A label deleted.
              e.SelectLayoutObject(3);
              e.props.result = 2;
              e.ApplyObjectProperties();
              e.s.SaveClick();
            }),
            0);
  // The old file is the backup, byte for byte.
  std::string out;
  EXPECT_EQ(RunProgram({"/usr/bin/cmp", (dir_ / "ENTRY.~FRM1").string(), EntryForm().string()}, out), 0) << out;
  const std::string text = Slurp(dir_ / "ENTRY.FRM");
  EXPECT_EQ(text.find("Menge"), std::string::npos) << text;
  EXPECT_NE(text.find("POSOBJ\t1024,120,50,310,3,1"), std::string::npos) << text;
  FormDef *f = Reload(dir_ / "ENTRY.FRM");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Obj(2).Height, 3);
  EXPECT_EQ(f->Obj(2).FontSize, 14);  // the font size edit survives the save
  EXPECT_EQ(f->Obj(3).ObjType, fotUndefined);
  FreeFormDef(f);
}

TEST_F(LayoutEditTest, TallTextFieldsKeepOneUnit) {
  // Ten lines and more would read back as pixels: such heights are stored as pixels.
  ASSERT_EQ(Edit([](LayoutEditor &e) {
              e.s.layout.Spec(2)->rect.height = 260;
              e.s.SetSaveState(true);
              e.s.SaveClick();
            }),
            0);
  ASSERT_EQ(Edit([](LayoutEditor &e) {
              EXPECT_EQ(e.s.layout.Spec(2)->rect.height, 260);
              e.s.CancelClick();
            }),
            0);
}

struct PageCase {
  int pageCount;
  const char *text;
  int page, pages;
};

TEST_F(LayoutEditTest, ApplyTakesPagesOneToOneMoreThanTheForm) {
  const PageCase cases[] = {
      {2, "2", 2, 2},  {2, "1", 1, 2},  {2, "3", 3, 3},   {2, "4", 1, 2},    {2, "0", 1, 2},
      {2, "x", 1, 2},  {9, "10", 10, 10}, {15, "16", 16, 16}, {16, "17", 1, 16},
  };
  for (const PageCase &c : cases) {
    ASSERT_EQ(Edit([&](LayoutEditor &e) {
                e.s.form->PageCount = c.pageCount;
                e.SelectLayoutObject(2);
                e.props.page = c.text;
                e.props.result = 1;
                e.ApplyObjectProperties();
                EXPECT_EQ(e.s.form->Obj(2).Page, c.page) << c.text;
                EXPECT_EQ(e.s.form->PageCount, c.pages) << c.text;
                EXPECT_EQ(e.props.result, 0);
                e.s.CancelClick();
              }),
              0);
  }
}

TEST_F(LayoutEditTest, PropertiesFollowTheObjectType) {
  ASSERT_EQ(Edit([](LayoutEditor &e) {
              e.SelectLayoutObject(2);  // a text field bound to NAME
              EXPECT_NE(e.props.headline.find(" : "), std::string::npos);
              EXPECT_NE(e.props.headline.find("\"NAME\""), std::string::npos) << e.props.headline;
              EXPECT_TRUE(e.props.positionEnabled);
              EXPECT_FALSE(e.props.captionsEnabled);
              EXPECT_TRUE(e.props.fontEnabled);
              EXPECT_EQ(e.s.view[2].colour, kLayoutHighlight);
              e.SelectLayoutObject(1);  // a label: captions, the font colour marked
              EXPECT_TRUE(e.props.captionsEnabled);
              EXPECT_EQ(e.props.captions[1], "Name");
              EXPECT_EQ(e.s.view[1].fontColour, kLayoutHighlight);
              EXPECT_NE(e.s.view[2].colour, kLayoutHighlight);  // the old one got its look back
              e.s.CancelClick();
            }),
            0);
}

struct QuestionCase {
  int answer;
  bool entryWritten, otherWritten;
  const char *formPath;
};

TEST_F(LayoutEditTest, AFormFileOfAnotherNameAsksWhereToSave) {
  const QuestionCase cases[] = {
      {kIdYes, true, false, "ENTRY.FRM"},
      {kIdNo, false, true, "OTHER.FRM"},
      {kIdCancel, false, false, "OTHER.FRM"},
  };
  for (const QuestionCase &c : cases) {
    fs::remove(dir_ / "ENTRY.FRM");
    for (auto &p : fs::directory_iterator(dir_))
      if (p.path().filename().string().find("~FRM") != std::string::npos) fs::remove(p.path());
    fs::copy_file(EntryForm(), dir_ / "OTHER.FRM", fs::copy_options::overwrite_existing);
    area_->formFile = (dir_ / "OTHER.FRM").string();
    static int answer;
    answer = c.answer;
    MsgBoxHook = [](const std::string &, const std::string &, int flags, intptr_t) -> int {
      EXPECT_EQ(flags, kMbYesNoCancel);
      return answer;
    };
    bool shown = false;
    ASSERT_EQ(Edit([&](LayoutEditor &e) {
                shown = true;
                e.SelectLayoutObject(2);
                e.KeyDown(lkRight, true, false);
                e.s.SaveClick();
              }),
              0);
    EXPECT_EQ(shown, c.answer != kIdCancel);
    EXPECT_EQ(fs::exists(dir_ / "ENTRY.FRM"), c.entryWritten) << c.answer;
    EXPECT_EQ(fs::exists(dir_ / "OTHER.~FRM1"), c.otherWritten) << c.answer;
    EXPECT_EQ(FileNamePart(area_->formFile), c.formPath) << c.answer;
  }
}

TEST_F(LayoutEditTest, AFailedWriteLeavesTheOldFileAndNoBackup) {
  // The new file cannot be made: a folder stands where it would go.
  fs::create_directory(dir_ / "ENTRY.FRM.$$$");
  const int32_t r = Edit([](LayoutEditor &e) {
    e.SelectLayoutObject(2);
    e.KeyDown(lkDown, false, false);
    e.s.SaveClick();
  });
  EXPECT_EQ(r, 31130300);
  EXPECT_EQ(Slurp(dir_ / "ENTRY.FRM"), Slurp(EntryForm()));
  EXPECT_FALSE(fs::exists(dir_ / "ENTRY.~FRM1"));
}

TEST_F(LayoutEditTest, NoFreeBackupNameWritesNothing) {
  for (int n = 1; n <= 99; ++n) std::ofstream(dir_ / ("ENTRY.~FRM" + std::to_string(n))) << "x";
  const int32_t r = Edit([](LayoutEditor &e) {
    e.SelectLayoutObject(2);
    e.KeyDown(lkDown, false, false);
    e.s.SaveClick();
  });
  EXPECT_EQ(r, 31120400);
  EXPECT_EQ(Slurp(dir_ / "ENTRY.FRM"), Slurp(EntryForm()));
  EXPECT_FALSE(fs::exists(dir_ / "ENTRY.FRM.$$$"));
}

TEST_F(LayoutEditTest, ExportNeedsNoWindowAndIsStable) {
  LayoutEditorWindowHook = [](LayoutEditor &) { ADD_FAILURE() << "no window for an export"; };
  ASSERT_EQ(ExportFormFile(nullptr, area_, "COPY1"), 0);
  ASSERT_EQ(ExportFormFile(nullptr, area_, "COPY2.FRM"), 0);
  const std::string one = Slurp(dir_ / "COPY1.FRM"), two = Slurp(dir_ / "COPY2.FRM");
  // Only the head names the target.
  auto body = [](const std::string &t) { return t.substr(t.find("; File")); };
  EXPECT_EQ(body(one), body(two));
  EXPECT_EQ(one.find("AREA"), std::string::npos);  // class 0 writes no AREA line
  // Exporting the same target twice gives the same file.
  ASSERT_EQ(ExportFormFile(nullptr, area_, "COPY1"), 0);
  EXPECT_EQ(Slurp(dir_ / "COPY1.FRM"), one);
  EXPECT_EQ(Slurp(dir_ / "COPY1.~FRM1"), one);
}

TEST_F(LayoutEditTest, SaveLoadAndSaveGiveTheSameFile) {
  // The fixture has no AREA (800 x 600); the editor runs in class 3 (1024 x 768).
  FormSize = 3;
  ASSERT_EQ(ExportFormFile(nullptr, area_, "ROUND1"), 0);
  const std::string first = Slurp(dir_ / "ROUND1.FRM");
  EXPECT_NE(first.find("AREA\t1024,768"), std::string::npos) << first;
  area_->formFile = (dir_ / "ROUND1.FRM").string();
  ASSERT_EQ(ExportFormFile(nullptr, area_, "ROUND1"), 0);
  EXPECT_EQ(Slurp(dir_ / "ROUND1.FRM"), first);
  area_->formFile = (dir_ / "ROUND1.FRM").string();
  ASSERT_EQ(ExportFormFile(nullptr, area_, "ROUND1"), 0);
  EXPECT_EQ(Slurp(dir_ / "ROUND1.FRM"), first);
}

TEST_F(LayoutEditTest, ExportErrors) {
  EXPECT_EQ(ExportFormFile(nullptr, nullptr, "X"), 31140101);
  EXPECT_EQ(ExportFormFile(nullptr, area_, "  "), 31140201);
  area_->formFile = (dir_ / "MISSING.FRM").string();
  EXPECT_EQ(ExportFormFile(nullptr, area_, "X"), 31140300);
  EXPECT_FALSE(fs::exists(dir_ / "X.FRM"));
}

TEST_F(LayoutEditTest, DisplayFormToWritesTheFile) {
  InstallFormCommandHooks();
  bool quit = false;
  WorkArea *area = area_;
  ASSERT_EQ(ExecuteCommandLine(area, quit, "DISPLAY FORM TO TYPED", nullptr, nullptr), 0);
  EXPECT_TRUE(fs::exists(dir_ / "TYPED.FRM"));
  FormDef *f = Reload(dir_ / "TYPED.FRM");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Obj(2).ObjType, fotCharField);
  FreeFormDef(f);
}

}  // namespace

namespace {

// A save of the layout killed at any of its file changes leaves the form file there, the old
// one or the new one, and a backup only beside the new one or as a whole copy of the old one.
TEST_F(LayoutEditTest, SaveKilledAnywhereLeavesTheOldOrTheNewForm) {
  const std::string old = Slurp(EntryForm());
  auto save = [this] {
    Edit([](LayoutEditor &e) {
      e.SelectLayoutObject(2);
      e.KeyDown(lkDown, true, false);
      e.s.SaveClick();
    });
  };
  auto reset = [this] {
    for (const auto &e : fs::directory_iterator(dir_))
      if (e.path().filename().string().rfind("ENTRY.", 0) == 0 && e.path().extension() != ".DBF") fs::remove(e.path());
    fs::copy_file(EntryForm(), dir_ / "ENTRY.FRM");
    area_->formFile = (dir_ / "ENTRY.FRM").string();
  };
  reset();
  save();
  const std::string saved = Slurp(dir_ / "ENTRY.FRM");
  ASSERT_NE(saved, old);
  const int points = vxkill::KillAtEachFileChange(reset, save, [&](int point) {
    ASSERT_TRUE(fs::exists(dir_ / "ENTRY.FRM")) << point;
    const std::string now = Slurp(dir_ / "ENTRY.FRM");
    EXPECT_TRUE(now == old || now == saved) << point;
    if (fs::exists(dir_ / "ENTRY.~FRM1")) EXPECT_EQ(Slurp(dir_ / "ENTRY.~FRM1"), old) << point;
    if (point == 0) EXPECT_EQ(now, saved);
  });
  EXPECT_GT(points, 3);
}

}  // namespace

namespace {

// The same save on a disk that fails (EIO) or is full (ENOSPC) at any one of its file changes:
// failed leaves the folder byte for byte as it was; done means the new form in place and the old
// one as its backup, also when what fails comes after the rename that put the new one in place.
TEST_F(LayoutEditTest, SaveOnAFailingDiskIsToldAsTheFilesShow) {
  const std::string old = Slurp(EntryForm());
  auto save = [this] {
    return Edit([](LayoutEditor &e) {
      e.SelectLayoutObject(2);
      e.KeyDown(lkDown, true, false);
      e.s.SaveClick();
    });
  };
  const fs::path before = dir_.string() + "_before";
  auto reset = [&] {
    for (const auto &e : fs::directory_iterator(dir_))
      if (e.path().filename().string().rfind("ENTRY.", 0) == 0 && e.path().extension() != ".DBF") fs::remove(e.path());
    fs::copy_file(EntryForm(), dir_ / "ENTRY.FRM");
    area_->formFile = (dir_ / "ENTRY.FRM").string();
    vxtold::CopyTree(dir_, before);
    ClearErrorStack();
  };
  reset();
  ASSERT_EQ(save(), 0);
  const std::string saved = Slurp(dir_ / "ENTRY.FRM");
  for (const int err : {EIO, ENOSPC}) {
    SCOPED_TRACE(err);
    int done = 0, failed = 0;
    const int points = vxkill::FailAtEachFileChange(
        reset, save,
        [&](int point, int32_t r) {
          SCOPED_TRACE(point);
          if (r == 0) {
            ++done;
            EXPECT_EQ(Slurp(dir_ / "ENTRY.FRM"), saved);
            EXPECT_EQ(Slurp(dir_ / "ENTRY.~FRM1"), old);
          } else {
            ++failed;
            EXPECT_EQ(vxtold::DiffR(before, dir_), "");
          }
        },
        err);
    EXPECT_GT(points, 3);
    EXPECT_GT(failed, 2);
    EXPECT_GE(done, 2);  // the last run, and the folder sync after the rename
  }
  fs::remove_all(before);
}

// DISPLAY FORM TO under names of 8.3, 9.3 and 8.4 characters, upper and lower case, there and
// not there: a form written reads again under the name it was written under (the form reader
// takes long names); an extension longer than 3 is refused before anything is written.
TEST_F(LayoutEditTest, DisplayFormToALongNameIsRefusedOrReadsAgain) {
  InstallFormCommandHooks();
  for (const char *n : {"LONGNAM8", "longnam8", "LONGNAME9", "longname9", "LONGNAM8.ABCD", "LONGNAME9.FRM"})
    for (bool there : {false, true}) {
      SCOPED_TRACE(std::string(n) + (there ? " (there)" : ""));
      std::string stem = UpperCopy(std::string(n));
      const std::string ext = stem.find('.') == std::string::npos ? "" : stem.substr(stem.find('.'));
      stem = stem.substr(0, stem.find('.'));
      const fs::path file = dir_ / (ext.empty() ? stem + ".FRM" : std::string(n));
      std::error_code ec;
      fs::remove(file, ec);
      if (there) fs::copy_file(EntryForm(), file);
      // The form reader takes names longer than 8 before the point (the form written reads
      // again); an extension longer than 3 the name check refuses.
      const bool refused = ext.size() > 4;
      area_->formFile = (dir_ / "ENTRY.FRM").string();  // the form written becomes the table's
      const auto before = there ? Slurp(file) : std::string();
      bool quit = false;
      WorkArea *area = area_;
      ClearErrorStack();
      const int32_t r = ExecuteCommandLine(area, quit, "DISPLAY FORM TO " + std::string(n), nullptr, nullptr);
      if (refused) {
        EXPECT_NE(r, 0);
        EXPECT_EQ(ErrorCauseId(), 2010701) << "the name check's: extension longer than 3 (message 1828)";
        EXPECT_EQ(there ? Slurp(file) : std::string(), before) << "nothing written";
        EXPECT_EQ(fs::exists(file), there);
      } else {
        std::string text, extra;
        bool warning = false;
        if (r != 0 && GetErrorCause(text, extra, warning)) ADD_FAILURE() << text << " [" << extra << "]";
        EXPECT_EQ(r, 0);
        FormDef *f = Reload(file);
        ASSERT_NE(f, nullptr) << file;
        EXPECT_EQ(f->Obj(2).ObjType, fotCharField);
        FreeFormDef(f);
      }
      ClearErrorStack();
      fs::remove(file, ec);
    }
}

}  // namespace
