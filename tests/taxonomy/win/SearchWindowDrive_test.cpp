// The demonstration base as a person uses it: a base made with New opens with its picture;
// the search window opened from a table button carries the table's name after "Search in ",
// shows only the profile and action rows the table has, and a number suggestion takes only a
// number. Every step is a click or a key through the event loop.
// The symbol table names a member "slots", which Qt defines as a macro: it comes first.
#include "engine/HDSym.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "commands/HDCom.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/win/HWhooks.h"
#include "support/win/win_drive.h"
#include "support/win/win_test_util.h"
#include "taxonomy/HAMorvanta4.h"
#include "taxonomy/win/HPMain4.h"
#include "taxonomy/win/HPSearch3.h"
#include "tests/taxonomy/win/search_demo_testutil.h"

namespace fs = std::filesystem;

namespace {

using wintest::DriveWindow;
using wintest::ModalAnswer;

std::vector<std::string> g_boxes;
int NoteBox(const std::string &caption, const std::string &text, int, intptr_t) {
  g_boxes.push_back(caption + "|" + text);
  return kIdOk;
}

std::string g_newFolder;
std::string ChosenFolder(const std::string &, WindowHandle) { return g_newFolder; }

class DemoDrive : public demowin::SearchDemoTest {
 protected:
  void SetUp() override {
    SetUpSearchDemo("vxd", NoteBox);
    savedFolder_ = SelectFolderHook;
    g_boxes.clear();
  }
  void TearDown() override {
    CloseSearchDemo();
    SelectFolderHook = savedFolder_;
    SearchDemoTest::TearDown();
  }
  static std::string Text(const QWidget *w) { return GetText(w); }
  // The launcher's first line opened with its button: the base's main screen.
  TMRV1BXL *OpenFirstBase() {
    if (!launcher_ && !OpenLauncher()) return nullptr;
    DriveWindow l(launcher_);
    QListWidget *list = launcher_->ListBox1;
    if (!l.Click(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center())) return nullptr;
    if (!l.Click(launcher_->BtOeffnen)) return nullptr;
    wintest::WaitUntil([&] {
      for (QWidget *t : QApplication::topLevelWidgets())
        if (auto *s = qobject_cast<TMRV1BXL *>(t); s && s->isVisible()) screen_ = s;
      return !screen_.isNull();
    });
    return screen_;
  }
  // A table button of the main screen, then Search: the search window.
  TMRV2XL *SearchFromButton(int slot) {
    DriveWindow s(screen_);
    if (!s.Click(QStringLiteral("Lb%1").arg(slot)) || !s.Click(screen_->BtRech)) return nullptr;
    search_ = nullptr;
    wintest::WaitUntil([&] {
      for (QWidget *t : QApplication::topLevelWidgets())
        if (auto *w = qobject_cast<TMRV2XL *>(t); w && w->isVisible()) search_ = w;
      return !search_.isNull();
    });
    return search_;
  }
  // Closes the search window with Cancel: the main screen comes back.
  void CloseSearch() {
    QPointer<QWidget> gone(search_.data());
    ASSERT_TRUE(DriveWindow(search_).Click(search_->BtAbbr));
    ASSERT_TRUE(wintest::WaitGone(gone));
    ASSERT_TRUE(wintest::WaitUntil([&] { return screen_ && screen_->isVisible(); }));
  }

  SelectFolderFn savedFolder_ = nullptr;
};

// New in the launcher copies the base with its background picture: the new base opens.
TEST_F(DemoDrive, BaseMadeWithNewOpens) {
  ASSERT_NE(OpenLauncher(), nullptr);
  const fs::path target = dir_ / "work" / "made";
  fs::create_directories(target);
  g_newFolder = target.string();
  SelectFolderHook = ChosenFolder;
  DriveWindow l(launcher_);
  QListWidget *list = launcher_->ListBox1;
  ASSERT_TRUE(l.Click(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center()));
  // The name of the new folder; when its box is gone, the description.
  const auto answer = [](QWidget *w, const char *text, int caption) {
    DriveWindow d(w);
    EXPECT_EQ(static_cast<TForm *>(w)->Caption(), MsgText(caption));
    EXPECT_TRUE(d.ClickAndType(QStringLiteral("Memo1"), QString::fromLatin1(text)));
    EXPECT_TRUE(d.Click(QStringLiteral("Button1")));
  };
  std::unique_ptr<ModalAnswer> description;
  ModalAnswer name("TPrgDlg", [&](QWidget *w) {
    answer(w, "COPY1", 641);
    description = std::make_unique<ModalAnswer>("TPrgDlg", [&](QWidget *d) { answer(d, "Copied base", 643); });
  });
  std::string error;
  ModalAnswer failed("TErrorMes", [&](QWidget *box) {
    error = Text(box->findChild<QLabel *>(QStringLiteral("Label2")));
    DriveWindow(box).Key(Qt::Key_Escape);
  });
  ASSERT_TRUE(l.Click(launcher_->BtNeu));
  ASSERT_TRUE(name.Done());
  ASSERT_TRUE(description && description->Done());
  ASSERT_TRUE(wintest::WaitUntil([&] { return list->count() == 2; }));
  const std::string made = (target / "COPY1" / "COPY1.MRV").string();
  EXPECT_EQ(ToWin1252(list->item(0)->text()), "Copied base | " + made);
  EXPECT_TRUE(fs::exists(target / "COPY1" / "MRVDEMO.BMP"));
  g_boxes.clear();
  TMRV1BXL *s = OpenFirstBase();
  ASSERT_NE(s, nullptr) << error << (g_boxes.empty() ? "" : g_boxes[0]);
  EXPECT_FALSE(failed.Done()) << error;
  EXPECT_TRUE(g_boxes.empty()) << g_boxes[0];
  EXPECT_EQ(BaseKey, "made>COPY1");
}

// "Search in " keeps its blank before the table's name.
TEST_F(DemoDrive, SearchWindowCaptionNamesTheTable) {
  ASSERT_NE(OpenFirstBase(), nullptr);
  TMRV2XL *w = SearchFromButton(3);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Search in \u00ABSpecies\u00BB"));
}

// Genera has neither profiles nor actions: both rows are gone. The finds have both: each list
// shows its first line, chosen, so the profile output is ready with one click.
TEST_F(DemoDrive, ProfileAndActionRowsOnlyWithLines) {
  ASSERT_NE(OpenFirstBase(), nullptr);
  TMRV2XL *w = SearchFromButton(1);
  ASSERT_NE(w, nullptr);
  for (QWidget *c : std::initializer_list<QWidget *>{w->rb_VEForm, w->cb_VEForm, w->rb_VEAct, w->cb_VEAction})
    EXPECT_FALSE(c->isVisible()) << c->objectName().toStdString();
  EXPECT_TRUE(w->rb_VEEdit->isVisible());
  CloseSearch();
  w = SearchFromButton(19);
  ASSERT_NE(w, nullptr);
  for (QWidget *c : std::initializer_list<QWidget *>{w->rb_VEForm, w->cb_VEForm, w->rb_VEAct, w->cb_VEAction})
    EXPECT_TRUE(c->isVisible()) << c->objectName().toStdString();
  EXPECT_EQ(w->cb_VEForm->currentText(), QStringLiteral("List of finds"));
  EXPECT_EQ(w->cb_VEAction->currentText(), QStringLiteral("Mark as checked"));
  DriveWindow d(w);
  ASSERT_TRUE(d.Click(w->rb_VEForm));
  EXPECT_TRUE(w->btAusgabe->isEnabled());
}

// "Species from year": 1,900 might be 1900 or 1.9, so it is refused and nothing is counted;
// 1900 counts the species described since then.
TEST_F(DemoDrive, NumberSuggestionTakesOnlyANumber) {
  ASSERT_NE(OpenFirstBase(), nullptr);
  TMRV2XL *w = SearchFromButton(3);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(DriveWindow::ChooseLine(w->cb_SMVor, QStringLiteral("Species from year")));
  EXPECT_TRUE(w->rb_SMVor->isChecked());
  DriveWindow d(w);
  struct Case {
    const char *answer;
    int32_t hits;
  } cases[] = {{"1,900", 0}, {"1900", 34}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer);
    ModalAnswer year("TPrgDlg", [&](QWidget *box) {
      DriveWindow b(box);
      EXPECT_TRUE(b.ClickAndType(QStringLiteral("Memo1"), QString::fromLatin1(c.answer)));
      EXPECT_TRUE(b.Click(QStringLiteral("Button1")));
    });
    std::string error;
    ModalAnswer refused("TErrorMes", [&](QWidget *box) {
      error = Text(box->findChild<QLabel *>(QStringLiteral("Label2")));
      EXPECT_TRUE(DriveWindow(box).Key(Qt::Key_Escape));
    });
    ASSERT_TRUE(d.Click(w->BtSuch));
    EXPECT_TRUE(year.Done());
    EXPECT_EQ(w->HitCount(), c.hits);
    EXPECT_EQ(Text(w->CLabel), IntStr(c.hits) + " " + MsgText(165) + " (48)");
    if (c.hits == 0) {
      EXPECT_TRUE(refused.Done());
      EXPECT_EQ(error, MsgText(18));
    } else {
      EXPECT_FALSE(refused.Done());
    }
  }
}

}  // namespace
