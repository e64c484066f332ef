// The manual of data-entry forms walked as a user walks it: Vendrix started as ./run.sh
// starts it for a new user, the command window opened by the start screen's button, every
// example line typed and Enter pressed. The form a command opens must show what the manual
// prints (captions and values, line by line); the lines the manual quotes from the
// demonstration base's files must stand in those files, in that order, byte for byte. Runs
// on a first start and a later one; any box it did not expect fails it.
// Sentences the walk does not run are each the subject of a test: DISPLAY FORM TO,
// LayoutEditTest.DisplayFormToWritesTheFile; the numbered backup of the layout editor,
// LayoutEditTest.SaveStoresTheGeometryAndKeepsTheOldFileAsBackup; the size classes,
// FormClassTest.WrittenAtAnotherClassAFormKeepsEveryObject; the table structure tools,
// TMRV6tools_test.cpp and HPStructure2_test.cpp.
#include "tests/common/manual_walk.h"

#include "forms/HDFrRW2.h"
#include "forms/win/HDForm6.h"

namespace {

namespace fs = std::filesystem;
using manualwalk::Block;

const std::string kManual = "forms.md";

// What a form window shows, one line an object in the order of the form: a caption followed
// by the field it names as "caption: value", other objects alone. Line ends in a value show
// as " / ".
std::vector<std::string> FormLines(TDBEdit *form) {
  std::vector<std::string> lines;
  std::string caption;
  for (int n = 1; n <= kFormSlots; ++n) {
    QWidget *c = form->ObjectControl(n);
    if (!c || !c->isVisible()) continue;
    std::string text = OsAnsiToUtf8(GetText(c));
    for (size_t p; (p = text.find("\r\n")) != std::string::npos;) text.replace(p, 2, " / ");
    for (size_t p; (p = text.find('\n')) != std::string::npos;) text.replace(p, 1, " / ");
    if (form->Session().form->Obj(n).ObjType == fotLabel) {
      if (!caption.empty()) lines.push_back(caption);
      caption = text;
      continue;
    }
    lines.push_back(caption.empty() ? text : caption + ": " + text);
    caption.clear();
  }
  if (!caption.empty()) lines.push_back(caption);
  return lines;
}

// A "file NAME" block: its lines stand in the file (code page 437, CR LF) in this order, one
// after the other; a line "..." stands for lines left out.
void CheckQuotedFile(const Block &b) {
  SCOPED_TRACE(kManual + ": " + b.info[1]);
  const fs::path file = fs::path(manualwalk::WorkFolder()) / b.info[1];
  ASSERT_TRUE(fs::exists(file));
  const std::string bytes = starttest::Slurp(file);
  EXPECT_NE(bytes.find("\r\n"), std::string::npos) << "lines do not end in CR LF";
  const std::vector<std::string> lines = manualwalk::Lines(manualwalk::Cp437AsUtf8(bytes));
  size_t at = 0;
  bool gap = false;
  for (const std::string &want : b.lines) {
    if (want == "...") {
      gap = true;
      continue;
    }
    if (gap)
      while (at < lines.size() && lines[at] != want) ++at;
    ASSERT_LT(at, lines.size()) << "not in the file after the lines before it: " << want;
    EXPECT_EQ(lines[at], want);
    ++at;
    gap = false;
  }
}

void WalkChild() {
  manualwalk::VendrixWalk walk;
  // What the program sets for forms: tables read their form, records show in it.
  InstallFormFileHooks();
  InstallFormWindowHooks();
  manualwalk::CopySamples();
  if (::testing::Test::HasFatalFailure()) return;
  // A form opened by EDIT or APPEND is read and closed with Cancel.
  std::vector<std::vector<std::string>> shown;
  QPointer<QWidget> answered;
  walk.answers.other.push_back({"TDBEdit", [&](QWidget *w) {
                                  auto *form = static_cast<TDBEdit *>(w);
                                  if (w == answered) return true;
                                  if (!form->BtAb || !form->BtAb->isVisible()) return false;
                                  answered = w;
                                  shown.push_back(FormLines(form));
                                  wintest::DriveWindow::Click(form->BtAb);
                                  return true;
                                }});
  walk.OpenCommandWindow();
  if (::testing::Test::HasFatalFailure()) return;
  size_t formsChecked = 0;
  int files = 0;
  for (const Block &b : manualwalk::Blocks(manualwalk::Manual(kManual))) {
    if (b.info.empty()) continue;
    if (b.info[0] == "vendrix") {
      shown.clear();
      walk.RunBlock(kManual, b);
      formsChecked = 0;
    } else if (b.info[0] == "form") {
      SCOPED_TRACE(kManual + ": the form after the commands before it");
      ASSERT_LT(formsChecked, shown.size()) << "no form was shown";
      EXPECT_EQ(shown[formsChecked++], b.lines);
    } else if (b.info[0] == "file" && b.info.size() == 2) {
      CheckQuotedFile(b);
      ++files;
    }
    if (::testing::Test::HasFatalFailure()) return;
  }
  walk.CloseCommandWindow();
  EXPECT_GE(files, 2);
  EXPECT_GE(walk.commands, 3);
  walk.CheckNoUnexpectedBox();
  EXPECT_TRUE(walk.answers.questions.empty());

  // Looking and cancelling changed nothing: the base has its records, none appended.
  EXPECT_EQ(manualwalk::DbfRead(manualwalk::WorkFolder() + "/MRVDEMO",
                                "t = dbfread.DBF('SPECIES.DBF', encoding='cp437', load=True)\n"
                                "print(len(t.records), len(t.deleted))\n"),
            "48 0\n");
}

TEST(ManualWalk, FormsManualWordForWord) {
  if (manualwalk::InChild()) {
    WalkChild();
    return;
  }
  manualwalk::RunAsNewUser("ManualWalk.FormsManualWordForWord");
}

}  // namespace
