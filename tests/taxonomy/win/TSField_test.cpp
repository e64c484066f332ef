// The field-list picker window over the demonstration base's SPECIES table: what a user
// sees (Spanish aliases with accents), the moves, OK and Cancel, saving through the save
// dialog, loading, and the stored size.
// The symbol table names a member "slots", which Qt defines as a macro: it comes first.
#include "engine/HDSym.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "commands/HDSettings.h"
#include "engine/HDVX2.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "taxonomy/HPStructure2.h"
#include "taxonomy/win/HDSfld2.h"
#include "taxonomy/win/HPStructure2.h"
#include "tests/engine/HDUSE_testutil.h"
#include "tests/support/win/win_test_util.h"

namespace {

namespace fs = std::filesystem;
using morvanta::TSField;

std::vector<std::string> Texts(QListWidget *l) {
  std::vector<std::string> out;
  for (int i = 0; i < l->count(); ++i) out.push_back(ToWin1252(l->item(i)->text()));
  return out;
}

TSField *OpenPicker() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *p = qobject_cast<TSField *>(w); p && p->isVisible()) return p;
  return nullptr;
}

// Runs what on the picker once its modal loop runs.
void WhenShown(std::function<void(TSField *)> what) {
  QTimer::singleShot(0, [what] {
    TSField *p = OpenPicker();
    if (!p) {
      ADD_FAILURE() << "the picker is not shown";
      return;
    }
    what(p);
  });
}

using wintest::DarkShare;

class PickerWindow : public tabletest::TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    ASSERT_TRUE(InitSymbolTable());
    fs::copy(fs::path(VX_SOURCE_DIR) / "data" / "MRVDEMO", dir_, fs::copy_options::recursive);
    savedDefinition_ = ReadTableDefinitionHook;
    ReadTableDefinitionHook = ReadTableDefinition;
    savedHook_ = FieldPickerHook;
    InstallFieldPicker();
    savedWidth_ = FldListWidth;
    savedHeight_ = FldListHeight;
    ASSERT_EQ(LoadMessageFile(std::string(VX_BIN_DIR) + "/VENDRIX2.MSG", kMessagesReset, 'S'), 0);
    Language = 2;
    ASSERT_EQ(OpenTable("SPECIES.DBF", area_, true, false, nullptr, 0, 2), 0) << TopError();
    ClearErrorStack();
  }
  void TearDown() override {
    FieldPickerHook = savedHook_;
    ReadTableDefinitionHook = savedDefinition_;
    FldListWidth = savedWidth_;
    FldListHeight = savedHeight_;
    ClearMessageTable();
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
    FreeSymbolTable();
    TableTest::TearDown();
  }
  bool Pick(uint16_t &count, int startSide = 0, bool loadAndSave = true) {
    return ShowFieldPicker(area_, count, buffer_, loadAndSave, true, true, startSide, 474, nullptr);
  }

  WorkArea *area_ = nullptr;
  FieldListBuffer buffer_;
  FieldPickerFn savedHook_ = nullptr;
  int32_t (*savedDefinition_)(WorkArea *, int, void *) = nullptr;
  int32_t savedWidth_ = 0, savedHeight_ = 0;
};

TEST_F(PickerWindow, WhatAUserSeesOverSpecies) {
  FldListWidth = 900;
  FldListHeight = 750;
  std::vector<std::string> selected, available;
  std::string caption, label, all, ok;
  WhenShown([&](TSField *p) {
    caption = p->Caption();
    label = GetText(p->Label1);
    all = GetText(p->Button1);
    ok = GetText(p->Button2);
    selected = Texts(p->clbb);
    available = Texts(p->clbv);
    QApplication::processEvents();
    const QImage shot = p->grab().toImage();
    wintest::SaveShot(p, "TSField_species_es");
    // Lines are drawn in the selected list, the available one is empty.
    const double text = DarkShare(shot, p->clbb->geometry());
    EXPECT_GT(text, 0.002);
    EXPECT_LT(DarkShare(shot, p->clbv->geometry()), text / 4);
    EXPECT_EQ(p->Width(), 900);
    EXPECT_EQ(p->Height(), 750);
    p->Button2Click();
  });
  uint16_t count = 0;
  ASSERT_TRUE(Pick(count));
  EXPECT_EQ(caption, "Elegir campos");
  EXPECT_EQ(label, MsgText(474));
  EXPECT_EQ(all, "&Todos");
  EXPECT_EQ(ok, "OK");
  ASSERT_EQ(selected.size(), area_->fieldCount);
  // Windows-1252 on the screen: "Número", "Género", "Año", "Período".
  EXPECT_EQ(selected[0], "N\xfamero [SPEC_ID] (1)");
  EXPECT_EQ(selected[1], "G\xe9nero [GENUS] (2)");
  EXPECT_EQ(selected[4], "A\xf1o [YEAR] (5)");
  EXPECT_EQ(selected[5], "Per\xedodo [PERIOD] (6)");
  EXPECT_TRUE(available.empty());
  EXPECT_EQ(count, area_->fieldCount);
  EXPECT_EQ(buffer_.names[1], "GENUS.KEY");  // the POINT field with key names
}

TEST_F(PickerWindow, MovesOkAndReopening) {
  WhenShown([](TSField *p) {
    p->Button4Click();  // None
    EXPECT_FALSE(p->Button2->isEnabled());
    p->clbv->setCurrentRow(2);  // SPECIES
    p->clbdclick(1);
    p->clbv->setCurrentRow(0);  // SPEC_ID
    p->Btdeladd(1);
    EXPECT_EQ(p->clbb->count(), 2);
    EXPECT_TRUE(p->Button2->isEnabled());
    p->clbb->setCurrentRow(1);
    p->Btdeladd(3);  // up: SPEC_ID first
    EXPECT_EQ(p->clbb->currentRow(), 0);
    QTest::mouseClick(p->Button2, Qt::LeftButton);
  });
  uint16_t count = 0;
  ASSERT_TRUE(Pick(count));
  ASSERT_EQ(count, 2);
  EXPECT_EQ(buffer_.names[0], "SPEC_ID");
  EXPECT_EQ(buffer_.names[1], "SPECIES");
  EXPECT_TRUE(buffer_.names[2].empty());

  // The next call opens with that choice selected and the rest available.
  std::vector<std::string> selected;
  int available = 0;
  WhenShown([&](TSField *p) {
    selected = Texts(p->clbb);
    available = p->clbv->count();
    p->Button3Click();
  });
  EXPECT_FALSE(Pick(count));
  EXPECT_EQ(selected, (std::vector<std::string>{"N\xfamero [SPEC_ID] (1)", "Especie [SPECIES] (3)"}));
  EXPECT_EQ(available, area_->fieldCount - 2);
  // Cancel empties the caller's buffer.
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(buffer_.Empty());
}

TEST_F(PickerWindow, EscCancelsAndTheSizeIsKept) {
  buffer_.names[0] = "GENUS.KEY";
  WhenShown([](TSField *p) {
    p->resize(1000, 800);
    QTest::keyClick(p->clbb, Qt::Key_Escape);
  });
  uint16_t count = 5;
  EXPECT_FALSE(Pick(count));
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(buffer_.Empty());
  EXPECT_EQ(FldListWidth, 1000);
  EXPECT_EQ(FldListHeight, 800);
}

// The structure editor's reference button: the fields to show and to choose by come from
// this picker, in picking order; Esc adds nothing.
TEST_F(PickerWindow, StructureReferencesPickTheirFieldsHere) {
  const StructureFieldPickerFn savedPicker = StructureFieldPickerHook;
  const StructureTableChooserFn savedChooser = StructureTableChooserHook;
  InstallStructureWindows();
  std::string label;
  WhenShown([&](TSField *p) {
    label = ToWin1252(p->Label1->text());
    EXPECT_EQ(p->clbb->count(), 0);  // nothing chosen at the start
    p->clbv->setCurrentRow(2);       // SPECIES
    p->clbdclick(1);
    p->clbv->setCurrentRow(0);  // SPEC_ID
    p->clbdclick(1);
    QTest::mouseClick(p->Button2, Qt::LeftButton);
  });
  std::vector<std::string> picked{"old"};
  EXPECT_TRUE(StructureFieldPickerHook(nullptr, area_, 1552, picked));
  EXPECT_EQ(picked, (std::vector<std::string>{"SPECIES", "SPEC_ID"}));
  EXPECT_EQ(label, MsgText(1552));

  WhenShown([](TSField *p) { QTest::keyClick(p->clbb, Qt::Key_Escape); });
  EXPECT_FALSE(StructureFieldPickerHook(nullptr, area_, 1553, picked));
  EXPECT_TRUE(picked.empty());
  StructureFieldPickerHook = savedPicker;
  StructureTableChooserHook = savedChooser;
}

TEST_F(PickerWindow, SaveThroughTheDialogAndLoadBack) {
  const std::string file = (dir_ / "SPECIES_short.FDL").string();
  bool loadEnabled = false;
  WhenShown([&](TSField *p) {
    loadEnabled = p->LoadBt->isEnabled();
    p->Button4Click();
    p->clbv->setCurrentRow(1);  // GENUS
    p->Btdeladd(1);
    wintest::ModalAnswer answer("SaveDialog1", [&](QWidget *d) { wintest::AnswerFileDialog(d, (dir_ / "short").string()); });
    p->SaveBtClick();
    EXPECT_TRUE(answer.Done());
    // Loading the file written gives the same selected list after the lists were reset.
    p->Button1Click();
    p->LoadFile(file);
    EXPECT_EQ(Texts(p->clbb), (std::vector<std::string>{"G\xe9nero [GENUS] (2)"}));
    EXPECT_EQ(p->clbb->currentRow(), 0);
    EXPECT_TRUE(p->Button2->hasFocus() || !p->isActiveWindow());
    p->Button2Click();
  });
  uint16_t count = 0;
  ASSERT_TRUE(Pick(count));
  EXPECT_TRUE(loadEnabled);
  ASSERT_TRUE(fs::exists(file));
  std::ifstream in(file, std::ios::binary);
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  // "Género" in the table's code page.
  EXPECT_EQ(first, ";C: short = G\x82nero \r");
  EXPECT_EQ(second, "GENUS\r");
  EXPECT_EQ(count, 1);
  EXPECT_EQ(buffer_.names[0], "GENUS.KEY");
}

TEST_F(PickerWindow, WithoutLoadAndSaveAndWithoutFields) {
  bool load = true, save = true;
  WhenShown([&](TSField *p) {
    load = p->LoadBt->isEnabled();
    save = p->SaveBt->isEnabled();
    p->Button3Click();
  });
  uint16_t count = 0;
  EXPECT_FALSE(Pick(count, 1, false));
  EXPECT_FALSE(load);
  EXPECT_FALSE(save);

  // Nothing to list: no dialog.
  WorkArea *empty = MakeTable("MEMOS.DBF", {{"DAY", ftDate, 8, 0}});
  ASSERT_NE(empty, nullptr);
  FieldListBuffer b;
  EXPECT_FALSE(ShowFieldPicker(empty, count, b, true, false, false, 0, 0, nullptr));
  EXPECT_EQ(OpenPicker(), nullptr);
}

std::vector<std::string> g_shown;
void RecordError(void *, const std::string &message, const std::string &extra, bool) {
  g_shown.push_back(message + "|" + extra);
}

TEST_F(PickerWindow, AFailedSaveIsShown) {
  ErrorDialogFn saved = ErrorDialogHook;
  ErrorDialogHook = RecordError;
  g_shown.clear();
  const std::string folder = (dir_ / "gone").string() + "/";
  WhenShown([&](TSField *p) {
    p->SaveToFile(folder + "short");
    p->Button3Click();
  });
  uint16_t count = 0;
  EXPECT_FALSE(Pick(count));
  ErrorDialogHook = saved;
  ASSERT_EQ(g_shown.size(), 1u);
  EXPECT_NE(g_shown[0].find(folder + "SPECIES_short.FDL"), std::string::npos) << g_shown[0];
  EXPECT_FALSE(fs::exists(folder + "SPECIES_short.FDL"));
}

}  // namespace

namespace {

// Enter typed to whatever has the keyboard as the picker comes up is OK (the fields chosen
// are taken), also after an arrow in a list; Esc cancels.
TEST_F(PickerWindow, EnterIsOkWhereverTheKeyboardIsEscCancels) {
  struct Case {
    const char *name;
    std::vector<int> keys;
    bool ok;
  };
  const Case cases[] = {{"Enter", {Qt::Key_Return}, true},
                        {"an arrow, then Enter", {Qt::Key_Down, Qt::Key_Return}, true},
                        {"Esc", {Qt::Key_Escape}, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WhenShown([&](TSField *p) {
      for (int key : c.keys) {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, static_cast<Qt::Key>(key));
      }
      if (p->isVisible()) {
        ADD_FAILURE() << "the picker stayed";
        p->Button3Click();
      }
    });
    uint16_t count = 0;
    EXPECT_EQ(Pick(count), c.ok);
    EXPECT_EQ(count, c.ok ? area_->fieldCount : 0);
  }
}

}  // namespace
