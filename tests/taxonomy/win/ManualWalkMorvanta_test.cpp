// Morvanta's manual walked as a user walks it: Vendrix started as ./run.sh starts it for a new
// user, the Morvanta button of the start screen, the demonstration base in the working folder
// added with Search and opened, its species searched in full text and by a condition on the
// fields, the finds listed into a file, the base reorganised with a backup and closed. The
// counts the windows show are compared with dbfread's; the listing and the backup's volumes
// with what the manual says of them. A later start finds the base in the launcher and makes
// the day's backup again in place of the first. Any box it did not expect fails it.
// Sentences the walk does not run are each the subject of a test: Restore,
// NewUserPathTest.FromTheFirstStartToTheRestoredBase and the tests of TMRV4_test.cpp; New,
// DemoDrive.BaseMadeWithNewOpens; the table structure tools, TMRV6tools_test.cpp and
// HPStructure2_test.cpp; the documentation page, OptionsToolsTest.DocumentationLinksOpenTheShippedDocuments;
// the RTF, map and action outputs, SearchOutput.DecisionTable and SearchOutput.MapPath; a
// backup of the day replaced only whole, ReorgBase.BackupsOfOneDayReplaceEachOtherWhole.
#include "tests/common/manual_walk.h"

#include <QListWidget>
#include <QRadioButton>
#include <algorithm>
#include <regex>

#include "engine/win/HDMemo.h"
#include "forms/HDFrRW2.h"
#include "forms/win/HDForm6.h"
#include "support/win/HWDialog2.h"
#include "support/win/HWFileHooks.h"
#include "support/win/HWFileSelect3.h"
#include "support/win/HWPSel.h"
#include "support/win/win_test_util.h"
#include "taxonomy/win/HAMorvanta4.h"
#include "taxonomy/win/HDSfld2.h"
#include "taxonomy/win/HPFont.h"
#include "taxonomy/win/HPMain4.h"
#include "taxonomy/win/HPOptions3.h"
#include "taxonomy/win/HPReorg2.h"
#include "taxonomy/win/HPSearch3.h"
#include "taxonomy/win/HPStructure2.h"
#include "tests/taxonomy/win/morvanta_windows.h"

namespace {

namespace fs = std::filesystem;
using wintest::ModalAnswer;

template <class T>
T *Shown() {
  for (QWidget *t : QApplication::topLevelWidgets())
    if (auto *w = qobject_cast<T *>(t); w && w->isVisible()) return w;
  return nullptr;
}

// dbfread's count of the species records for which the Python condition holds.
int32_t SpeciesWhere(const fs::path &base, const std::string &condition) {
  const std::string out = manualwalk::DbfRead(
      base.string(), "t = dbfread.DBF('SPECIES.DBF', encoding='cp437')\n"
                     "text = [f.name for f in t.fields if f.type == 'C']\n"
                     "print(sum(1 for r in t if " + condition + "))\n");
  return std::atoi(out.c_str());
}

// Runs a search of the search window and returns what its count label says.
std::string Search(TMRV2XL *s) {
  EXPECT_TRUE(s->BtSuch->isEnabled());
  EXPECT_TRUE(wintest::DriveWindow::Click(s->BtSuch));
  QTest::qWait(50);
  return GetText(s->CLabel);
}

void WalkChild() {
  // What the program sets for Morvanta's windows (see the Vendrix program's start).
  manualwalk::VendrixWalk walk([] {
    morvantawin::InstallBaseWindows();
    InstallFormFileHooks();
    InstallFormWindowHooks();
    InstallLauncherWindow();
    InstallStructureWindows();
  });
  manualwalk::CopySamples();
  if (::testing::Test::HasFatalFailure()) return;
  const fs::path work = manualwalk::WorkFolder(), base = work / "MRVDEMO", back = work / "backups";
  const bool later = fs::exists(back);
  fs::create_directories(back);

  // The demonstration base in the working folder after the first start.
  EXPECT_EQ(manualwalk::DbfRead(base.string(), "for n in ['GENERA', 'SPECIES', 'LOCALITY', 'OCCURR']:\n"
                                               "    print(n, len(dbfread.DBF(n + '.DBF', encoding='cp437', load=True).records))\n"),
            "GENERA 12\nSPECIES 48\nLOCALITY 36\nOCCURR 320\n");

  // A first start asks for the fonts of the windows; then the start screen's Morvanta button.
  EXPECT_EQ(walk.answers.fontsAsked, later ? 0 : 1);
  ASSERT_TRUE(wintest::DriveWindow(walk.vendrix->screen).Click("BT_MRV"));
  ASSERT_TRUE(wintest::WaitUntil([] { return Shown<TVX2MRV2>() != nullptr; }));
  EXPECT_EQ(walk.answers.fontsAsked, later ? 0 : 1);
  QPointer<TVX2MRV2> launcher = Shown<TVX2MRV2>();
  const std::string listed = "Demonstration base | " + (base / "MRVDEMO.MRV").string();

  if (!later) {
    // Search ... adds a base: its start file and a description.
    EXPECT_EQ(launcher->ListBox1->count(), 0);
    ModalAnswer pick("TFileSelect", [&](QWidget *d) {
      auto *f = static_cast<TFileSelect *>(d);
      ASSERT_TRUE(f->SetFolder(base.string()));
      int row = -1;
      for (size_t i = 0; i < f->Entries().size(); ++i)
        if (f->Entries()[i].file == "MRVDEMO.MRV") row = static_cast<int>(i);
      ASSERT_GE(row, 0);
      ASSERT_TRUE(wintest::DriveWindow::ClickRow(f->ListBox1, row));
      wintest::DriveWindow::Click(f->Button1);
    });
    ModalAnswer describe("TPrgDlg", [](QWidget *d) {
      auto *p = static_cast<TPrgDlg *>(d);
      wintest::DriveWindow(d).ClickAndReplace(p->Memo1, "Demonstration base");
      wintest::DriveWindow::Click(p->Button1);
    });
    ASSERT_TRUE(wintest::DriveWindow::Click(launcher->BtSuchen));
    ASSERT_TRUE(wintest::WaitUntil([&] { return pick.Done() && describe.Done(); }));
  }
  // The launcher lists the bases opened before.
  ASSERT_EQ(launcher->ListBox1->count(), 1);
  // After the first opening the entry also names the base's program.
  EXPECT_EQ(ToWin1252(launcher->ListBox1->item(0)->text()), later ? listed + " (Morvanta)" : listed);

  // Open: the main screen of the base.
  ASSERT_TRUE(wintest::DriveWindow::ClickRow(launcher->ListBox1, 0));
  ASSERT_TRUE(wintest::DriveWindow::Click(launcher->BtOeffnen));
  ASSERT_TRUE(wintest::WaitUntil([] { return Shown<TMRV1BXL>() != nullptr; }));
  QPointer<TMRV1BXL> screen = Shown<TMRV1BXL>();
  EXPECT_EQ(screen->Caption(), "Morvanta : Demonstration base");

  // Searching the species: the window says how many were found out of how many.
  ASSERT_TRUE(wintest::DriveWindow::Click(screen->ButtonLabel(3)));
  ASSERT_TRUE(wintest::DriveWindow::Click(screen->BtRech));
  ASSERT_TRUE(wintest::WaitUntil([] { return Shown<TMRV2XL>() != nullptr; }));
  QPointer<TMRV2XL> search = Shown<TMRV2XL>();
  const auto said = [](int32_t n) { return std::to_string(n) + " " + MsgText(165) + " (48)"; };
  ASSERT_TRUE(wintest::DriveWindow::Click(search->rb_SMVt, Qt::LeftButton, {}, QPoint(8, search->rb_SMVt->height() / 2)));
  ASSERT_TRUE(search->rb_SMVt->isChecked());
  ASSERT_NE(manualwalk::Manual("morvanta.md").find("(`triassic`)"), std::string::npos) << "the manual's example changed";
  ASSERT_TRUE(wintest::DriveWindow(search).ClickAndReplace(search->e_smvt, "triassic"));
  const int32_t triassic = SpeciesWhere(base, "any('triassic' in r[n].lower() for n in text)");
  EXPECT_GT(triassic, 0);
  EXPECT_EQ(Search(search), said(triassic));
  // Fields: a condition written as in the command window.
  ASSERT_TRUE(wintest::DriveWindow::Click(search->rb_SMBed, Qt::LeftButton, {}, QPoint(8, search->rb_SMBed->height() / 2)));
  const std::string condition = "PERIOD = 'Jurassic' AND YEAR < 1950";
  ASSERT_NE(manualwalk::Manual("morvanta.md").find("(`" + condition + "`)"), std::string::npos) << "the manual's example changed";
  ASSERT_TRUE(wintest::DriveWindow(search).ClickAndReplace(search->m_SMBed, QString::fromStdString(condition)));
  const int32_t jurassic = SpeciesWhere(base, "r['PERIOD'].strip() == 'Jurassic' and r['YEAR'] < 1950");
  EXPECT_GT(jurassic, 0);
  EXPECT_EQ(Search(search), said(jurassic));

  // Output, List: a text file with a heading line and one line a record found.
  ASSERT_TRUE(wintest::DriveWindow::Click(search->rb_VEList, Qt::LeftButton, {}, QPoint(8, search->rb_VEList->height() / 2)));
  ASSERT_TRUE(search->rb_AUText->isChecked());
  const fs::path listing = work / (later ? "JURASSI2.TXT" : "JURASSIC.TXT");
  {
    ModalAnswer save("TargetSave", [&](QWidget *d) { wintest::AnswerFileDialog(d, listing.string()); });
    ASSERT_TRUE(wintest::DriveWindow::Click(search->bt_ztxt));
    ASSERT_TRUE(wintest::WaitUntil([&] { return save.Done(); }));
  }
  ASSERT_TRUE(wintest::DriveWindow::Click(search->btAusgabe));
  ASSERT_TRUE(wintest::WaitUntil([&] { return fs::exists(listing) && search->isEnabled(); }));
  QTest::qWait(50);
  std::vector<std::string> lines;
  for (const std::string &l : manualwalk::Lines(starttest::Slurp(listing)))
    if (!l.empty()) lines.push_back(l);
  ASSERT_EQ(lines.size(), static_cast<size_t>(jurassic) + 1) << "a heading and the finds";
  EXPECT_EQ(lines[0].rfind("RECNO", 0), 0u) << lines[0];
  ASSERT_TRUE(wintest::DriveWindow::Click(search->BtAbbr));
  ASSERT_TRUE(wintest::WaitUntil([&] { return search.isNull() || !search->isVisible(); }));

  // Reorganisation with "Back up into the folder": volumes named after the base and the day.
  bool ran = false;
  {
    ModalAnswer reorg("TMRV4", [&](QWidget *w) {
      auto *d = static_cast<TMRV4 *>(w);
      // Ticked already when the last reorganisation made a backup.
      EXPECT_EQ(d->cbSikos->isChecked(), later);
      if (!d->cbSikos->isChecked())
        ASSERT_TRUE(wintest::DriveWindow::Click(d->cbSikos, Qt::LeftButton, {}, QPoint(8, d->cbSikos->height() / 2)));
      ModalAnswer folder("TSelectPath", [&](QWidget *p) {
        static_cast<TSelectPath *>(p)->SetDirectory(back.string());
        wintest::DriveWindow::Click(static_cast<TSelectPath *>(p)->Button1);
      });
      ASSERT_TRUE(wintest::DriveWindow::Click(d->Button1));
      ASSERT_TRUE(wintest::WaitUntil([&] { return folder.Done(); }));
      ASSERT_TRUE(wintest::DriveWindow::Click(d->BtGo));
      ASSERT_TRUE(wintest::WaitUntil([&] { return d->Completed(); }, wintest::kStateMs));
      ran = true;
      wintest::DriveWindow::Click(d->BtGo);  // now Close
    });
    ASSERT_TRUE(wintest::DriveWindow::Click(screen->BtReorg));
    ASSERT_TRUE(wintest::WaitUntil([&] { return reorg.Done(); }, wintest::kStateMs));
  }
  EXPECT_TRUE(ran);
  std::vector<std::string> volumes;
  const std::string note = "MRVDEMO - " + MsgText(697) + " ";
  bool noted = false;
  for (const auto &e : fs::directory_iterator(back)) {
    const std::string name = e.path().filename().string();
    // The note beside the volumes names the base folder the set was made from.
    if (name.size() > 8 && name.compare(name.size() - 8, 8, "BASE.TXT") == 0 && name.rfind(note, 0) == 0) {
      noted = true;
      continue;
    }
    volumes.push_back(name);
  }
  std::sort(volumes.begin(), volumes.end());
  EXPECT_TRUE(noted);
  ASSERT_FALSE(volumes.empty());
  const std::regex named("MRVDEMO - " + MsgText(697) + " .+ ([0-9]+)\\.HDA");
  for (size_t i = 0; i < volumes.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(volumes[i], m, named)) << volumes[i];
  }
  // A second backup of the day took the place of the first: one set of volumes.
  EXPECT_NE(volumes.front().find(" 1.HDA"), std::string::npos);
  EXPECT_EQ(volumes.size(), 1u) << volumes.size() << " volumes";

  // Close: back to the launcher, then the start screen.
  ASSERT_TRUE(wintest::DriveWindow::Click(screen->BtClose));
  ASSERT_TRUE(wintest::WaitUntil([&] { return screen.isNull() && launcher->isVisible(); }));
  ASSERT_TRUE(wintest::DriveWindow(launcher).CloseByFrame());
  walk.CheckNoUnexpectedBox();
}

TEST(ManualWalk, MorvantaManualWordForWord) {
  if (manualwalk::InChild()) {
    WalkChild();
    return;
  }
  manualwalk::RunAsNewUser("ManualWalk.MorvantaManualWordForWord");
}

}  // namespace
