// The object-type editor offscreen: what it lists and shows for each data type, how its
// edits reach the entries, the colour, font and character dialogs, and its callers in
// the map window (Data menu, right click) and for one type's properties.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "map/MapContext.h"
#include "map/win/MP_edt.h"
#include "map/win/map_window_fixture.h"
#include "platform/qt/VxClickLabel.h"
#include "platform/qt/VxText.h"
#include "support/win/win_drive.h"
#include "support/win/win_test_util.h"
#include "common/vx_deadlines.h"

namespace {
using namespace maptest;
using wintest::DriveWindow;
using wintest::ModalAnswer;

// Types over the text of a field (an empty text deletes it).
bool Retype(QLineEdit *field, const QString &text) { return DriveWindow(field).ClickAndReplace(field, text); }
// Presses OK or Cancel of one of Qt's dialogs.
void Press(QWidget *dialog, QDialogButtonBox::StandardButton button) {
  // A missing button box ends only this helper: ASSERT_NE returns from Press alone, so the caller
  // goes on with the failure recorded and the dialog still open.
  auto *box = dialog->findChild<QDialogButtonBox *>();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(DriveWindow::Click(box->button(button)));
}
// Answers Qt's colour dialog: the colour picked there, then OK or Cancel.
void AnswerColour(QWidget *w, const QColor &colour, QDialogButtonBox::StandardButton button) {
  // The cast is unchecked, so this may only be used where the dialog is known to be a
  // QColorDialog. The colour is set before the button is pressed because Press closes the dialog.
  static_cast<QColorDialog *>(w)->setCurrentColor(colour);
  Press(w, button);
}
// Edit, Object types.
bool ChooseObjectTypes(TAllMap *map) {
  // The menu line is found by the action's current text, so the helper does not depend on how the
  // entry is worded.
  return DriveWindow(map).ChooseMenu({QStringLiteral("Edit"), map->Action("MnData")->text()});
}

// A complete entry with both fonts set, so a test needs to name only what it is about. Colours,
// scales and the symbol number keep what ObjectTypeDef gives them until the test sets them.
ObjectTypeDef Type(uint8_t cls, uint8_t dataType, const std::string &english, const std::string &german) {
  ObjectTypeDef t;
  t.DataClass = cls, t.DataType = dataType, t.EnglishName = english, t.GermanName = german;
  t.TextFont = "Arial", t.Size = 8, t.SymbolFont = "Arial", t.SymbolSize = 12;
  return t;
}

// The windows need the map's messages: the started map window loads them.
class TypeEditor : public MapWindowFixture {
 public:
  // Turns an entry's number into its list row. The two differ because free entries are left out
  // and the list has its own order: with CaseEntries, row 0 holds entry 4. A number not found
  // records a failure and gives row 0, so the caller still has a valid row to click.
  int Row(TFMP_TYPE &d, int32_t number) {
    for (int r = 0; r < d.LB->count(); ++r)
      if (d.ItemNumber(r) == number) return r;
    ADD_FAILURE() << "no item for " << number;
    return 0;
  }
  // The shown controls among those that depend on the data type.
  static std::set<std::string> Shown(TFMP_TYPE &d) {
    // isVisibleTo(&d) tells whether a control would show once the dialog does, so this also works
    // on a dialog that was never shown. The names come from objectName and go into a set, so their
    // order does not matter.
    std::set<std::string> names;
    for (QWidget *w : std::initializer_list<QWidget *>{
             d.LbLine, d.LbLth, d.EdLth, d.LbStyle, d.cob3, d.LbColor1, d.LbSym, d.cob4, d.LbColor2, d.LbSymSz,
             d.EdSymSz, d.BtSym, d.LbSymFont, d.LbFont, d.LbLabel, d.cblabelShow, d.LbFrom2, d.cob5, d.LbTo2,
             d.cob6, d.LbColor3})
      if (w->isVisibleTo(&d)) names.insert(w->objectName().toStdString());
    return names;
  }

 protected:
  // The fixture's own SetUp comes first, then the map window. If no window comes up, the fatal
  // assertion keeps the test body from running with a null map_.
  void SetUp() override {
    MapWindowFixture::SetUp();
    map_ = Start();
    ASSERT_NE(map_, nullptr);
  }
  TAllMap *map_ = nullptr;
};

// Entries 1..6: a Text, a Line (ShowFrom 123456), a free entry, a Point, another Text, an Object.
std::vector<ObjectTypeDef> CaseEntries() {
  // Entry numbers count from 1, so t[0] is entry 1 and t[3] is entry 4. The label scales of the
  // two Text entries differ from their show scales, so that a copy from one to the other can be
  // seen.
  std::vector<ObjectTypeDef> t(6);
  t[0] = Type(4, 4, "Sea name", "Meeresname");
  t[0].ShowFrom = 1000000, t[0].ShowTo = 5000, t[0].LabelFrom = 7000, t[0].LabelTo = 8000;
  t[1] = Type(2, 1, "River", "Fluss");
  t[1].Size = 1, t[1].Attribute = 2, t[1].ShowFrom = 123456;
  // Data class 0 marks the entry as free: its data type is the same as that of entry 4, which is
  // listed.
  t[2] = Type(0, 2, "Free", "Frei");
  t[3] = Type(10, 2, "Camp", "Lager");
  t[4] = Type(4, 4, "Cape", "Kap");
  t[4].ShowFrom = 500, t[4].LabelFrom = 9000;
  t[5] = Type(1, 3, "Island", "Insel");
  return t;
}

// Each case opens the editor on fresh entries, runs its action if it has one, presses OK and then
// checks both the dialog and the entries.
TEST_F(TypeEditor, Cases) {
  using Entries = std::vector<ObjectTypeDef>;
  // The count is how many of the six entries the editor gets, and preselect is an entry number,
  // with 0 for none. A null act means that OK is pressed on the untouched dialog. Languages 1 and
  // 2 edit the English name, 0 the German one.
  const struct Case {
    const char *name;
    int32_t count, preselect, language;
    std::function<void(TypeEditor &, TFMP_TYPE &)> act;  // then OK
    std::function<void(TFMP_TYPE &, const Entries &)> check;
  } cases[] = {
      {"a free entry is not listed; items keep their numbers", 6, 0, 1, nullptr,
       [](TFMP_TYPE &d, const Entries &) {
         // The numbers shown are the places in the array, not in the list: entry 3 is missing and
         // the later ones do not move up. With nothing preselected the first row is current, and
         // that is entry 4, not entry 1.
         std::set<int32_t> listed;
         for (int r = 0; r < d.LB->count(); ++r) listed.insert(d.ItemNumber(r));
         EXPECT_EQ(listed, (std::set<int32_t>{1, 2, 4, 5, 6}));
         EXPECT_EQ(d.LB->item(0)->text(), "(User): Camp (4)");
         EXPECT_EQ(d.Session().Current(), 4);
       }},
      {"123456 shows the first step and stays until a step is chosen", 6, 2, 1, nullptr,
       [](TFMP_TYPE &d, const Entries &t) {
         // 123456 is not one of the list's steps, so the box shows its first one, 200000000. OK
         // must not write that back, or merely opening and confirming the editor would change the
         // entry.
         EXPECT_EQ(d.cob1->currentText(), "200000000");
         EXPECT_EQ(t[1].ShowFrom, 123456);
       }},
      {"a chosen step is stored", 6, 2, 1, [](TypeEditor &, TFMP_TYPE &d) { EXPECT_TRUE(DriveWindow::ChooseLine(d.cob1, 14)); },
       [](TFMP_TYPE &, const Entries &t) { EXPECT_EQ(t[1].ShowFrom, 50000); }},
      {"leaving a Text entry copies its scales to the label scales", 6, 1, 1,
       [](TypeEditor &f, TFMP_TYPE &d) { EXPECT_TRUE(DriveWindow::ClickRow(d.LB, f.Row(d, 4))); },
       [](TFMP_TYPE &, const Entries &t) {
         // Moving to another row replaced 7000 and 8000 with the show scales 1000000 and 5000. The
         // next case shows that OK alone does not do this.
         EXPECT_EQ(t[0].LabelFrom, 1000000);
         EXPECT_EQ(t[0].LabelTo, 5000);
       }},
      {"OK on a Text entry keeps its label scales", 6, 5, 1, nullptr,
       [](TFMP_TYPE &, const Entries &t) { EXPECT_EQ(t[4].LabelFrom, 9000); }},
      {"a line size of 3 resets the style and disables the list", 6, 2, 1,
       [](TypeEditor &, TFMP_TYPE &d) {
         // Size 1 still allows a style, so the list starts enabled at index 2, the entry's
         // Attribute. Without this check the reset to 0 afterwards would prove little.
         EXPECT_TRUE(d.cob3->isEnabled());
         EXPECT_EQ(d.cob3->currentIndex(), 2);
         EXPECT_TRUE(Retype(d.EdLth, "3"));
       },
       [](TFMP_TYPE &d, const Entries &t) {
         EXPECT_FALSE(d.cob3->isEnabled());
         EXPECT_EQ(d.cob3->currentIndex(), 0);
         EXPECT_EQ(t[1].Size, 3);
         EXPECT_EQ(t[1].Attribute, 0);
       }},
      {"language 2 edits the English name", 6, 2, 2, [](TypeEditor &, TFMP_TYPE &d) { EXPECT_TRUE(Retype(d.EdName, "Stream")); },
       [](TFMP_TYPE &d, const Entries &t) {
         // Language 2 also gives English captions, and the German name must stay as it was.
         EXPECT_EQ(d.LbType->text(), "Line");
         EXPECT_EQ(t[1].EnglishName, "Stream");
         EXPECT_EQ(t[1].GermanName, "Fluss");
       }},
      {"language 0 edits the German name", 6, 2, 0, [](TypeEditor &, TFMP_TYPE &d) { EXPECT_TRUE(Retype(d.EdName, "Strom")); },
       [](TFMP_TYPE &d, const Entries &t) {
         EXPECT_EQ(d.LbType->text(), "Linie");
         EXPECT_EQ(t[1].EnglishName, "River");
         EXPECT_EQ(t[1].GermanName, "Strom");
       }},
      {"an emptied name keeps the stored one", 6, 2, 1, [](TypeEditor &, TFMP_TYPE &d) { EXPECT_TRUE(Retype(d.EdName, {})); },
       [](TFMP_TYPE &d, const Entries &t) {
         // The empty text is not stored, and the field itself goes back to the stored name.
         EXPECT_EQ(t[1].EnglishName, "River");
         EXPECT_EQ(d.EdName->text(), "River");
       }},
      {"a one-entry list shows (1)", 1, 0, 1, nullptr,
       [](TFMP_TYPE &d, const Entries &) {
         // The array has six entries but the editor was told of one, so it must not read past the
         // count. The fatal check also guards item(0), which is null for an empty list.
         ASSERT_EQ(d.LB->count(), 1);
         EXPECT_EQ(d.LB->item(0)->text(), "Ocean: Sea name (1)");
       }},
  };
  // The entries are made before the dialog and so outlive it. The dialog works on t's own memory,
  // so the vector must not be resized while the dialog exists.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Entries t = CaseEntries();
    TFMP_TYPE d(nullptr, t.data(), c.count, c.preselect, c.language);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, vxtest::kWindowMs));
    EXPECT_EQ(d.Caption(), "Edit Map Objects");
    if (c.act) c.act(*this, d);
    EXPECT_TRUE(DriveWindow::Click(d.BtOK));
    EXPECT_EQ(d.ModalResultValue(), mrOk);
    c.check(d, t);
    // The free entry must come through every case unchanged, also where the count leaves it out.
    EXPECT_EQ(t[2].EnglishName, "Free");
  }
}

// SymbolNum holds the kind of symbol above the low byte and the character in it: 65 is 0x041, kind
// 0 with character 0x41, while 0x241 is kind 2 with the same character. Kind 0 brings the
// character button and the symbol font, kind 2 the size field, kind 1 neither.
TEST_F(TypeEditor, ControlsByDataType) {
  const std::string line = "LbLine LbLth EdLth LbStyle cob3 LbColor1";
  const std::string label = "cblabelShow LbFrom2 cob5 LbTo2 cob6";
  const struct {
    uint8_t dataType;
    int32_t symbolNum;
    std::string shown;
  } cases[] = {
      {0, 0, ""},
      {1, 0, line},
      {2, 65, "LbSym cob4 LbColor2 BtSym LbSymFont LbFont LbLabel LbColor3 " + label},
      {2, 0x241, "LbSym cob4 LbColor2 LbSymSz EdSymSz LbFont LbLabel LbColor3 " + label},
      {2, 0x141, "LbSym cob4 LbColor2 LbFont LbLabel LbColor3 " + label},
      {3, 0, ""},
      {4, 0, "LbFont LbLabel LbColor3"},
      {5, 0, line + " LbSym LbColor3"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.dataType) + " " + std::to_string(c.symbolNum));
    ObjectTypeDef e = Type(10, c.dataType, "E", "E");
    e.SymbolNum = c.symbolNum;
    TFMP_TYPE d(nullptr, &e, 1, 0, 1);
    // The expected names are split at blanks into a set, so their order in the table is free and a
    // control too many fails as well as one too few.
    std::set<std::string> expected;
    std::istringstream words(c.shown);
    for (std::string w; words >> w;) expected.insert(w);
    EXPECT_EQ(Shown(d), expected);
    for (QWidget *w : std::initializer_list<QWidget *>{d.EdName, d.cbShow, d.cob1, d.cob2, d.EdRSize})
      EXPECT_TRUE(w->isVisibleTo(&d));
    if (c.dataType == 5) {  // the fill colour below the line colour, its heading beside it
      // Comparing whole geometries checks the size too: the fill panel must be as large as the
      // line panel, at the same left edge and 30 pixels lower.
      EXPECT_EQ(d.LbColor3->geometry(), d.LbColor1->geometry().translated(0, 30));
      EXPECT_EQ(d.LbSym->text(), "Fill colour");
      d.show();
      wintest::SaveShot(&d, "TFMP_TYPE_polygon");
    } else if (c.dataType == 2) {
      EXPECT_EQ(d.LbSym->text(), "Symbol : ");
    }
  }
}

// Enter in the name field takes the edit with OK for every data type, also those where the
// symbol button, first in the Tab order, is hidden.
TEST_F(TypeEditor, EnterInTheNameFieldIsOk) {
  // Symbol numbers 0x241 and 0x141 are Points whose symbol button is hidden, while 65 shows it, so
  // Enter is tried both ways within one data type.
  const struct {
    uint8_t dataType;
    int32_t symbolNum;
  } cases[] = {{0, 0}, {1, 0}, {2, 65}, {2, 0x241}, {2, 0x141}, {3, 0}, {4, 0}, {5, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.dataType) + " " + std::to_string(c.symbolNum));
    ObjectTypeDef e = Type(10, c.dataType, "E", "E");
    e.SymbolNum = c.symbolNum;
    TFMP_TYPE d(nullptr, &e, 1, 0, 1);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, vxtest::kWindowMs));
    EXPECT_TRUE(Retype(d.EdName, QStringLiteral("Renamed")));
    EXPECT_TRUE(DriveWindow(&d).Key(Qt::Key_Return));
    EXPECT_EQ(d.ModalResultValue(), mrOk);
    EXPECT_EQ(e.EnglishName, "Renamed");
  }
}

TEST_F(TypeEditor, CancelledColourAndFontDialogsLeaveTheEntry) {
  ObjectTypeDef e = Type(10, 2, "Point", "Punkt");
  // Colours keep red in the lowest byte: 0x0000FF is red and 0x00FF00 green. Attribute 2 is
  // italic, which the confirmed font dialog further down must keep.
  e.Color = 0x0000FF, e.LabelColor = 0x00FF00, e.Attribute = 2, e.SymbolNum = 65, e.SymbolStyle = 1;
  TFMP_TYPE d(nullptr, &e, 1, 0, 1);
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, vxtest::kWindowMs));
  // A copy, not a reference, so that later changes to the editor's working entry can be compared
  // with it.
  const ObjectTypeDef start = d.Session().Working();
  auto same = [](const ObjectTypeDef &a, const ObjectTypeDef &b) {
    return a.Color == b.Color && a.LabelColor == b.LabelColor && a.TextFont == b.TextFont && a.Size == b.Size &&
           a.Attribute == b.Attribute && a.SymbolFont == b.SymbolFont && a.SymbolSize == b.SymbolSize;
  };
  for (TClickLabel *panel : {d.LbColor2, d.LbColor3}) {
    // The answer must be in place before the click, because the dialog runs modally inside it and
    // the click returns only once the dialog has closed. Done() then tells that the dialog really
    // came up. The colour picked differs from both stored ones, so a value taken in spite of
    // Cancel would show.
    ModalAnswer a("ColorDialog1", [](QWidget *w) { AnswerColour(w, QColor(1, 2, 3), QDialogButtonBox::Cancel); });
    EXPECT_TRUE(DriveWindow::Click(panel));
    EXPECT_TRUE(a.Done());
  }
  for (TClickLabel *label : {d.LbFont, d.LbSymFont}) {
    ModalAnswer a("FontDialog1", [](QWidget *w) {
      auto *f = static_cast<QFontDialog *>(w);
      QFont font("DejaVu Serif", 30);
      font.setBold(true);
      f->setCurrentFont(font);
      Press(f, QDialogButtonBox::Cancel);
    });
    EXPECT_TRUE(DriveWindow::Click(label));
    EXPECT_TRUE(a.Done());
  }
  EXPECT_TRUE(same(d.Session().Working(), start));
  // The caption is the stored number in hexadecimal without leading zeros, so 0x0000FF reads FF.
  EXPECT_EQ(d.LbColor2->text(), "Colour FF");
  EXPECT_EQ(d.LbFont->text(), "Arial; 8 pt");

  // Confirmed, the dialogs' values go in.
  {
    // Red 0x12 goes into the lowest byte and blue 0x56 into the highest, which gives 0x563412. The
    // symbol's own colour must stay 0x0000FF, since this panel sets only the label's.
    ModalAnswer a("ColorDialog1", [](QWidget *w) { AnswerColour(w, QColor(0x12, 0x34, 0x56), QDialogButtonBox::Ok); });
    EXPECT_TRUE(DriveWindow::Click(d.LbColor3));
    EXPECT_TRUE(a.Done());
  }
  EXPECT_EQ(d.Session().Working().LabelColor, 0x563412);
  EXPECT_EQ(d.Session().Working().Color, 0x0000FF);
  EXPECT_EQ(d.LbColor3->text(), "Colour 563412");
  {
    ModalAnswer a("FontDialog1", [](QWidget *w) {
      auto *f = static_cast<QFontDialog *>(w);
      // Starting from the font the dialog was opened with keeps the italic that came from the
      // entry. Underline then adds 4, so Attribute goes from 2 to 6.
      QFont font = f->currentFont();
      font.setPointSize(14);
      font.setUnderline(true);
      f->setCurrentFont(font);
      Press(f, QDialogButtonBox::Ok);
    });
    EXPECT_TRUE(DriveWindow::Click(d.LbFont));
    EXPECT_TRUE(a.Done());
  }
  EXPECT_EQ(d.Session().Working().Size, 14);
  EXPECT_EQ(d.Session().Working().Attribute, 2 | 4);  // italic as before, underlined
  EXPECT_EQ(d.LbFont->text(), "Arial; 14 pt");
  {
    // The symbol font has its own size: 20 goes to SymbolSize and leaves the label's 14 alone. The
    // size field follows at once, although it is hidden for a character.
    ModalAnswer a("FontDialog1", [](QWidget *w) {
      auto *f = static_cast<QFontDialog *>(w);
      QFont font = f->currentFont();
      font.setPointSize(20);
      f->setCurrentFont(font);
      Press(f, QDialogButtonBox::Ok);
    });
    EXPECT_TRUE(DriveWindow::Click(d.LbSymFont));
    EXPECT_TRUE(a.Done());
  }
  EXPECT_EQ(d.Session().Working().SymbolSize, 20);
  EXPECT_EQ(d.Session().Working().SymbolStyle, 1);
  EXPECT_EQ(d.EdSymSz->text(), "20");
  // Leaving the size field keeps the new size: a circle shows the field.
  ASSERT_TRUE(DriveWindow::ChooseLine(d.cob4, 2));
  // The click gives the field the focus and Tab takes it away, which makes the editor read the
  // field's text. Had the field still held the first size, 12, leaving it would have undone the
  // 20.
  ASSERT_TRUE(DriveWindow::Click(d.EdSymSz));
  EXPECT_TRUE(DriveWindow(&d).Key(Qt::Key_Tab));
  EXPECT_EQ(d.Session().Working().SymbolSize, 20);
}

TEST_F(TypeEditor, SymbolKindAndCharacter) {
  ObjectTypeDef e = Type(10, 2, "Point", "Punkt");
  e.SymbolNum = 0x241;  // a circle
  TFMP_TYPE d(nullptr, &e, 1, 0, 1);
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, vxtest::kWindowMs));
  EXPECT_EQ(d.cob4->currentIndex(), 2);
  ASSERT_TRUE(DriveWindow::ChooseLine(d.cob4, 0));
  // Choosing kind 0 clears only the part above the low byte: 0x241 becomes 0x41 and the character
  // survives.
  EXPECT_EQ(d.Session().Working().SymbolNum, 0x41);
  EXPECT_TRUE(d.BtSym->isVisible());
  EXPECT_FALSE(d.EdSymSz->isVisible());
  {
    ModalAnswer a("TCharSet", [](QWidget *w) {
      // A click on a character both picks it and closes the dialog; no OK is needed. Code 42 is
      // the asterisk that the button then shows.
      EXPECT_TRUE(DriveWindow::Click(w->findChild<QLabel *>("Char42")));
    });
    EXPECT_TRUE(DriveWindow::Click(d.BtSym));
    EXPECT_TRUE(a.Done());
  }
  EXPECT_EQ(d.Session().Working().SymbolNum, 42);
  EXPECT_EQ(d.BtSym->text(), "*");
  {
    ModalAnswer a("TCharSet", [](QWidget *w) { EXPECT_TRUE(DriveWindow(w).Click("BtAbr")); });
    EXPECT_TRUE(DriveWindow::Click(d.BtSym));
    EXPECT_TRUE(a.Done());
  }
  // Leaving the character dialog by its BtAbr button keeps the 42 chosen before.
  EXPECT_EQ(d.Session().Working().SymbolNum, 42);
  // Size fields: a number is taken, other text gives the stored value back on leaving.
  ASSERT_TRUE(DriveWindow::ChooseLine(d.cob4, 3));
  // The 9 is taken although the field is not left before the next text. "nine" is no number, so
  // leaving the field brings back 9 and not the 12 the entry began with.
  EXPECT_TRUE(Retype(d.EdSymSz, "9"));
  EXPECT_TRUE(Retype(d.EdSymSz, "nine"));
  EXPECT_TRUE(DriveWindow(&d).Key(Qt::Key_Tab));  // leaves the field
  EXPECT_EQ(d.EdSymSz->text(), "9");
  // OK is pressed with an unreadable size still in the field, and the stored 0 must remain.
  EXPECT_TRUE(Retype(d.EdRSize, "x"));
  EXPECT_TRUE(DriveWindow::Click(d.BtOK));
  // Kind 3 above the character 42, which is 0x2A, gives 0x32A.
  EXPECT_EQ(e.SymbolNum, 0x32A);
  EXPECT_EQ(e.SymbolSize, 9);
  EXPECT_EQ(e.ObjectSize, 0);

  // A kind beyond the list (no symbol) is kept as stored.
  ObjectTypeDef none = Type(10, 2, "Point", "Punkt");
  // Kind 8 has no line in the kind list. OK on the untouched dialog must not rebuild the number
  // from the list's current line, or the stored kind would be lost.
  none.SymbolNum = 0x841;
  TFMP_TYPE n(nullptr, &none, 1, 0, 1);
  n.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&n, vxtest::kWindowMs));
  EXPECT_TRUE(DriveWindow::Click(n.BtOK));
  EXPECT_EQ(none.SymbolNum, 0x841);
}

TEST_F(TypeEditor, DataMenuReplacesTheTableOnlyWithOk) {
  ASSERT_NE(map_->Action("MnData"), nullptr);
  EXPECT_EQ(map_->Action("MnData")->text(), "Object types ...");
  const std::string name = MapCtx.ObjectTypes[130].EnglishName;
  // The cancelled round comes first, while the table still holds the original name; the second
  // round then changes it with OK.
  for (bool ok : {false, true}) {
    ModalAnswer a("TFMP_TYPE", [&](QWidget *w) {
      auto *d = static_cast<TFMP_TYPE *>(w);
      EXPECT_EQ(d->LB->currentRow(), 0);  // no preselection
      EXPECT_TRUE(DriveWindow::ClickRow(d->LB, Row(*d, 130)));
      EXPECT_TRUE(Retype(d->EdName, "Range"));
      // Changing the row stores the new name in the editor's copy, so Escape has a finished edit
      // to discard and not just text in a field.
      EXPECT_TRUE(DriveWindow::ClickRow(d->LB, Row(*d, 128)));  // stored into the editor's copy already
      if (ok)
        EXPECT_TRUE(DriveWindow::Click(d->BtOK));
      else
        EXPECT_TRUE(DriveWindow(d).Key(Qt::Key_Escape));
    });
    EXPECT_TRUE(ChooseObjectTypes(map_));
    EXPECT_TRUE(a.Done());
    EXPECT_EQ(MapCtx.ObjectTypes[130].EnglishName, ok ? "Range" : name) << ok;
  }
}

TEST_F(TypeEditor, RightClickPreselectsTheTypeUnderTheCursor) {
  // A pixel of a line type on the drawn map, in a colour no other line type has (the grid's
  // grey is shared, so changing one type would leave the pixel grey).
  const QImage &img = map_->MapImage();
  QPoint spot(-1, -1);
  int32_t type = 0;
  // Every third pixel is tried, and both loops stop at the first that fits.
  for (int y = 5; y < img.height() && type == 0; y += 3)
    for (int x = 5; x < img.width() && type == 0; x += 3) {
      const QRgb px = img.pixel(x, y);
      // Puts the pixel into the table's byte order, red lowest: red 250, green 2 and blue 1 give
      // 0x0102FA.
      const int32_t colour = qRed(px) | (qGreen(px) << 8) | (qBlue(px) << 16);
      int32_t match = 0, matches = 0;
      for (int t = 1; t <= 255; ++t)
        if (MapCtx.ObjectTypes[t].DataType == 1 && MapCtx.ObjectTypes[t].Color == colour) match = t, ++matches;
      // Only a colour that belongs to exactly one line type will do.
      if (matches == 1) type = match, spot = QPoint(x, y);
    }
  ASSERT_NE(type, 0) << "no line drawn";
  ASSERT_TRUE(DriveWindow::Move(map_->MapArea(), spot));
  ASSERT_NE(map_->TypeUnderCursor(), 0);
  // OK takes the editor's copy, and the map is drawn again with it.
  int32_t selected = 0;
  // The colour dialog opens from within the editor, so its answer is set up inside the editor's
  // own. The number is read before anything is clicked, which makes it the preselected type.
  ModalAnswer a("TFMP_TYPE", [&](QWidget *w) {
    auto *d = static_cast<TFMP_TYPE *>(w);
    selected = d->Session().Current();
    ModalAnswer c("ColorDialog1", [](QWidget *cw) { AnswerColour(cw, QColor(250, 2, 1), QDialogButtonBox::Ok); });
    EXPECT_TRUE(DriveWindow::Click(d->LbColor1));
    EXPECT_TRUE(c.Done());
    EXPECT_TRUE(DriveWindow::Click(d->BtOK));
  });
  ASSERT_TRUE(DriveWindow::Click(map_->MapArea(), Qt::RightButton, Qt::NoModifier, spot));
  EXPECT_TRUE(a.Done());
  EXPECT_EQ(selected, map_->TypeUnderCursor());
  EXPECT_EQ(MapCtx.ObjectTypes[selected].Color, 0x0102FA);
  // The same pixel now has the new colour, so the map was drawn again by the time the right click
  // returned.
  EXPECT_EQ(map_->MapImage().pixelColor(spot), QColor(250, 2, 1));

  // No editor for an empty array.
  EXPECT_FALSE(ShowObjectTypeEditor(map_, nullptr, 0, 0));
}

TEST_F(TypeEditor, PropertiesOfOneTypeLeaveTheTable) {
  ObjectTypeDef edited{};
  // Numbers outside the table, 0 and 513, are refused before any dialog opens; no answer is
  // waiting here to close one.
  EXPECT_FALSE(EditObjectTypeProperties(map_, 0, edited));
  EXPECT_FALSE(EditObjectTypeProperties(map_, 513, edited));
  const ObjectTypeDef before = MapCtx.ObjectTypes[130];
  ModalAnswer a("TFMP_TYPE", [&](QWidget *w) {
    auto *d = static_cast<TFMP_TYPE *>(w);
    ASSERT_EQ(d->LB->count(), 1);
    // The editor gets a single entry and numbers it from 1, so type 130 appears as (1).
    EXPECT_TRUE(d->LB->item(0)->text().endsWith("(1)"));
    EXPECT_TRUE(Retype(d->EdLth, "4"));
    {
      ModalAnswer c("ColorDialog1", [](QWidget *cw) { AnswerColour(cw, QColor(0, 0, 255), QDialogButtonBox::Ok); });
      EXPECT_TRUE(DriveWindow::Click(d->LbColor1));
      EXPECT_TRUE(c.Done());
    }
    EXPECT_TRUE(DriveWindow::Click(d->BtOK));
  });
  EXPECT_TRUE(EditObjectTypeProperties(map_, 130, edited));
  EXPECT_TRUE(a.Done());
  // The edit arrives in the caller's entry only; the table keeps its size and colour for type 130.
  // Blue 255 sits in the highest byte, hence 0xFF0000.
  EXPECT_EQ(edited.Size, 4);
  EXPECT_EQ(edited.Color, 0xFF0000);
  EXPECT_EQ(edited.LabelColor, before.LabelColor);
  EXPECT_EQ(MapCtx.ObjectTypes[130].Size, before.Size);
  EXPECT_EQ(MapCtx.ObjectTypes[130].Color, before.Color);
}

TEST_F(TypeEditor, ScreenshotOfAPointWithItsSymbol) {
  // A reference into the table itself: the editor opened from the menu reads these values, so they
  // must be set before it opens.
  ObjectTypeDef &place = MapCtx.ObjectTypes[128];
  ASSERT_EQ(place.DataType, 2);
  place.SymbolNum = 42, place.SymbolFont = "Arial", place.SymbolSize = 14, place.LabelColor = 0x800000;
  ModalAnswer a("TFMP_TYPE", [&](QWidget *w) {
    auto *d = static_cast<TFMP_TYPE *>(w);
    EXPECT_TRUE(DriveWindow::ClickRow(d->LB, Row(*d, 128)));
    EXPECT_EQ(d->Caption(), "Edit Map Objects");
    EXPECT_EQ(d->EdName->text(), "Place");
    EXPECT_EQ(d->LbNum->text(), "128");
    EXPECT_EQ(d->LbType->text(), "Point");
    EXPECT_EQ(d->LbSym->text(), "Symbol : ");
    EXPECT_EQ(d->cob4->currentText(), "character");
    EXPECT_EQ(d->BtSym->text(), "*");
    EXPECT_EQ(d->LbSymFont->text(), "Arial; 14 pt");
    EXPECT_EQ(d->LbFont->text(), "Arial; 8 pt");
    EXPECT_EQ(d->LbColor2->text(), "Colour FF");
    EXPECT_EQ(d->LbColor3->text(), "Colour 800000");
    EXPECT_EQ(d->cob1->currentText(), "200000000");  // 100000000 is no step
    EXPECT_EQ(d->cob2->currentText(), "0");
    // A Point has no line width, and a symbol drawn as a character takes its size from the symbol
    // font, so both fields are hidden.
    EXPECT_FALSE(d->EdLth->isVisible());
    EXPECT_FALSE(d->EdSymSz->isVisible());
    const QImage shot = d->grab().toImage();
    wintest::SaveShot(d, "TFMP_TYPE");
    // The symbol colour panel is painted red with its caption inverted; the character is drawn.
    const QRect p = d->LbColor2->geometry();
    // Three pixels in from the corner lies past the panel's edge and clear of the caption.
    EXPECT_EQ(shot.pixelColor(p.left() + 3, p.top() + 3), QColor(255, 0, 0));
    // The inverse of red (255, 0, 0) is (0, 255, 255); one pixel of exactly that colour is enough
    // to show the inverted caption.
    bool inverted = false;
    for (int x = p.left(); x <= p.right() && !inverted; ++x)
      for (int y = p.top(); y <= p.bottom() && !inverted; ++y) inverted = shot.pixelColor(x, y) == QColor(0, 255, 255);
    EXPECT_TRUE(inverted);
    // The 8 pixels cut from each side keep the button's frame out of the count. More than two
    // colours inside mean that something is drawn there, where a plain face would have one.
    const QRect b = d->BtSym->geometry().adjusted(8, 8, -8, -8);
    std::set<QRgb> colours;
    for (int x = b.left(); x <= b.right(); ++x)
      for (int y = b.top(); y <= b.bottom(); ++y) colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 2u);
    EXPECT_TRUE(DriveWindow::Click(d->BtExit));
  });
  EXPECT_TRUE(ChooseObjectTypes(map_));
  EXPECT_TRUE(a.Done());
}
}  // namespace
