// The manuals of the command window walked as a user walks them: a new user (fresh home
// and settings folder, no settings file) starts Vendrix as ./run.sh does, copies the
// samples with getting started's own command line, opens the command window with the start
// screen's button and types every example line of every manual in order, pressing Enter.
// What the window and its echo windows show, and the files the manuals show as written,
// must be what the manuals print, byte for byte; the tables are read back by dbfread. The
// walk runs on a first start and again on a later one; any box it did not expect fails it.
#include "tests/common/manual_walk.h"

namespace {

namespace fs = std::filesystem;
using manualwalk::Block;

// The child: Vendrix as ./run.sh starts it (the working folder is the current folder).
void WalkChild() {
  manualwalk::VendrixWalk walk;
  const std::string work = manualwalk::WorkFolder();
  manualwalk::CopySamples();
  if (::testing::Test::HasFatalFailure()) return;
  const bool later = fs::exists(fs::path(work) / "samples" / "SITN.FIX");

  // Each manual in a command window of its own, opened by the start screen's button.
  for (const std::string manual : {"getting-started.md", "commands.md", "programs.md"}) {
    walk.OpenCommandWindow();
    if (::testing::Test::HasFatalFailure()) return;
    for (const Block &b : manualwalk::Blocks(manualwalk::Manual(manual))) {
      if (!b.info.empty() && b.info[0] == "vendrix") walk.RunBlock(manual, b);
      if (::testing::Test::HasFatalFailure()) return;
      if (b.info.size() == 2 && b.info[0] == "text") walk.CheckWrittenText(manual, b);
    }
    walk.CloseCommandWindow();
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_GE(walk.commands, 12);
  EXPECT_EQ(walk.answers.fontsAsked, later ? 0 : 1) << "the first start asks for the fonts, a later one does not";
  walk.CheckNoUnexpectedBox();
  EXPECT_EQ(walk.answers.questions, later ? std::vector<std::string>{MsgText(1362)} : std::vector<std::string>{});

  // The table as other programs read it: the records the manuals appended and deleted.
  EXPECT_EQ(manualwalk::DbfRead(work + "/samples",
                                "t = dbfread.DBF('SITES.DBF', encoding='cp437', load=True)\n"
                                "print(len(t.records), len(t.deleted))\n"
                                "for r in t.records: print(r['LOC_ID'], r['NAME'])\n"
                                "for r in t.deleted: print('*', r['LOC_ID'], r['NAME'])\n"),
            "4 0\n101 H\xC3\xB6hlenstein\n102 Ca\xC3\xB1" "ada Honda\n103 Saint-\xC3\x89tienne\n104 J\xC3\xB6kuls\xC3\xA1\n");
}

TEST(ManualWalk, CommandWindowManualsWordForWord) {
  if (manualwalk::InChild()) {
    WalkChild();
    return;
  }
  manualwalk::RunAsNewUser("ManualWalk.CommandWindowManualsWordForWord", [](const fs::path &, const fs::path &config) {
    EXPECT_TRUE(fs::exists(config / "Vendrix" / "Vendrix26.dat")) << "the start wrote no settings";
  });
}

}  // namespace
