// The item form driven as a person uses it: clicks and keys through the event loop on the
// shown window, modal windows answered while they are up, saved records read back with
// python3-dbfread. ITEM links to GENUS (a few thousand names); its form has two pages, a
// frame around the fields of the first and a replace rule that fills TXT from NAME.
#include "tests/forms/win/select_window_fixture.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <gtest/gtest.h>

#include "commands/HDSettings.h"
#include "engine/HDIbuild.h"
#include "engine/HDUSE.h"
#include "forms/HDConnect4.h"
#include "forms/win/HDConnect4.h"
#include "forms/win/HDForm6.h"
#include "forms/win/HDForm6edit.h"
#include "forms/win/HDSelect3.h"
#include "platform/qt/VxText.h"
#include "support/HSTxt4.h"
#include "support/win/HWCount3.h"
#include "support/win/win_drive.h"
#include "support/win/win_paced_keys.h"
#include "support/win/win_test_util.h"

using namespace selecttest;
using wintest::DriveWindow;
using wintest::ModalAnswer;

namespace {

// Objects of item.FRM.
enum : int { oName = 2, oAmount = 4, oGenus = 6, oTxt = 8, oFound = 9, oPic = 10, oBevel = 14 };
// Fields of ITEM.DBF.
enum : int { iName = 1, iAmount, iFound, iAlive, iGenus, iKind, iTxt, iPic };

// Genus names made of three syllables and an ending: 1000 x 3 names, in no order.
std::vector<std::string> GenusNames() {
  static const char *const syllables[] = {"A", "BA", "KA", "RA", "RI", "MO", "NU", "TE", "LI", "SO"};
  static const char *const endings[] = {"IA", "ITES", "US"};
  std::vector<std::string> out;
  for (const char *end : endings)
    for (int i = 999; i >= 0; --i)
      out.push_back(std::string(syllables[i / 100]) + syllables[i / 10 % 10] + syllables[i % 10] + end);
  return out;
}

class ItemForm : public SelectWindowTest {
 protected:
  void SetUp() override {
    SelectWindowTest::SetUp();
    FormSize = 3;
    keepEditor_ = LayoutEditorWindowHook;
    MakeGenus();
    tabletest::WriteBytes(dir_ / "ITEM.DBF", tabletest::BuildDbf({{"NAME", 'C', 30, 0},
                                                                  {"AMOUNT", 'N', 8, 2},
                                                                  {"FOUND", 'D', 8, 0},
                                                                  {"ALIVE", 'L', 1, 0},
                                                                  {"GENUS", 'N', 6, 0},
                                                                  {"KIND", 'N', 2, 0},
                                                                  {"TXT", 'C', 30, 0},
                                                                  {"PIC", 'C', 40, 0}},
                                                                 {}));
    ASSERT_EQ(OpenTable("ITEM", item_, false, false, nullptr, 0, 2), 0);
    item_->Field(iGenus).type = ftPoint;
    item_->Field(iGenus).linkedArea = static_cast<uint8_t>(WorkAreaNumber(names_));
    item_->Field(iGenus).chooseExpr = AddPrj("NAME", kPrjChoose);
    fs::copy_file(fs::path(VX_FIXTURES) / "forms" / "window" / "item.FRM", dir_ / "ITEM.FRM");
    item_->formFile = (dir_ / "ITEM.FRM").string();
    fs::copy_file(fs::path(VX_FIXTURES) / "pictures" / "base.jpg", dir_ / "PIC1.JPG");
    for (int i = 1; i <= 20; ++i) ASSERT_EQ(AddItem("Item " + std::to_string(i), i == 1 ? "" : "kept"), 0);
    ClearErrorStack();
  }
  void TearDown() override {
    LayoutEditorWindowHook = keepEditor_;
    SelectWindowTest::TearDown();
  }
  void MakeGenus() {
    tabletest::WriteBytes(dir_ / "GENUS.DBF", tabletest::BuildDbf({{"NAME", 'C', 30, 0}}, {}));
    ASSERT_EQ(OpenTable("GENUS", names_, false, false, nullptr, 0, 2), 0);
    std::vector<uint8_t> rec(static_cast<size_t>(names_->recordLength), ' ');
    for (const std::string &n : GenusNames()) {
      ASSERT_EQ(PutFieldText(names_, rec.data(), 1, n, 255), 0);
      ASSERT_EQ(WriteRecord(names_, names_->recordCount + 1, rec.data()), 0);
    }
  }
  int32_t AddItem(const std::string &name, const std::string &txt) {
    std::vector<uint8_t> rec(static_cast<size_t>(item_->recordLength), ' ');
    if (int32_t e = PutFieldText(item_, rec.data(), iName, name, 255)) return e;
    if (int32_t e = PutFieldText(item_, rec.data(), iTxt, txt, 255)) return e;
    return WriteRecord(item_, item_->recordCount + 1, rec.data());
  }
  // EDIT on ITEM (from record 1) or APPEND, with script run on the shown window.
  void Edit(const std::function<void(TDBEdit &, DriveWindow &)> &script) { Run(false, script); }
  void Append(const std::function<void(TDBEdit &, DriveWindow &)> &script) { Run(true, script); }
  void Run(bool append, const std::function<void(TDBEdit &, DriveWindow &)> &script) {
    ModalAnswer answer("TDBEdit", [&](QWidget *w) {
      DriveWindow d(w);
      script(*static_cast<TDBEdit *>(w), d);
      // The window is left as a person leaves it when nothing is pending: Cancel.
      if (w->isVisible()) d.Click(static_cast<TDBEdit *>(w)->BtAb);
    });
    if (append) AppendWithForm(item_, "", nullptr, 0, 0);
    else ShowTableForm(item_, 0, 0, "", nullptr, false, "", nullptr, 0, 0);
    EXPECT_TRUE(answer.Done());
  }
  // Once every table is closed, python3-dbfread reads genus in the first records of ITEM.DBF;
  // false when it is missing.
  bool SavedGenusIs(int records, int genus) {
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
    item_ = names_ = area_ = nullptr;
    std::string out;
    if (!tabletest::RunDbfread("for r in dbfread.DBF(sys.argv[1]):\n  print(r['GENUS'])\n", (dir_ / "ITEM.DBF").string(),
                               out))
      return false;
    std::istringstream lines(out);
    std::string line;
    int read = 0;
    for (; read < records && std::getline(lines, line); ++read)
      EXPECT_EQ(line, std::to_string(genus)) << "record " << read + 1;
    EXPECT_EQ(read, records);
    return true;
  }
  static std::string Text(TDBEdit &w, int object) { return TrimmedCopy(GetText(w.ObjectControl(object))); }
  static QWidget *Typed(TDBEdit &w, int object) {
    QWidget *c = w.ObjectControl(object);
    if (auto *m = qobject_cast<QPlainTextEdit *>(c)) return m->viewport();
    return c;
  }
  // What python3-dbfread reads from ITEM.DBF: NAME|TXT|AMOUNT lines. Empty when it is missing.
  std::string Saved() {
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
    item_ = names_ = area_ = nullptr;
    std::string out;
    if (!tabletest::RunDbfread("for r in dbfread.DBF(sys.argv[1], encoding='cp437'):\n"
                               "  print('%s|%s|%s' % (r['NAME'], r['TXT'], r['AMOUNT']))\n",
                               (dir_ / "ITEM.DBF").string(), out))
      return {};
    return out;
  }

  WorkArea *item_ = nullptr;
  void (*keepEditor_)(LayoutEditor &) = nullptr;
};

// A rule whose value shows in another field: it is on screen when the user tabs on, and the
// record saved holds it.
TEST_F(ItemForm, ReplaceRuleShowsOnLeavingTheFieldAndIsSavedOnAppend) {
  Append([&](TDBEdit &w, DriveWindow &d) {
    ASSERT_TRUE(d.Click(Typed(w, oName)));
    ASSERT_TRUE(d.Type("Rule test"));
    ASSERT_TRUE(d.Key(Qt::Key_Tab));
    EXPECT_EQ(Text(w, oTxt), "RULE TEST");
    EXPECT_EQ(Text(w, oName), "Rule test");
    ASSERT_TRUE(d.Click(w.BtSp));
  });
  const std::string saved = Saved();
  if (saved.empty()) GTEST_SKIP() << "python3-dbfread is missing";
  EXPECT_NE(saved.find("Rule test|RULE TEST|"), std::string::npos) << saved;
}

TEST_F(ItemForm, ReplaceRuleShowsOnLeavingTheFieldAndIsSavedOnEdit) {
  Edit([&](TDBEdit &w, DriveWindow &d) {
    ASSERT_EQ(w.Session().record, 1);
    ASSERT_TRUE(d.Click(Typed(w, oName)));
    ASSERT_TRUE(d.Key(Qt::Key_End));
    // The rule fills an empty TXT: it did so when the window entered NAME, and shows it.
    EXPECT_EQ(Text(w, oTxt), "ITEM 1");
    ASSERT_TRUE(d.Type(" b"));
    ASSERT_TRUE(d.Key(Qt::Key_Tab));
    EXPECT_EQ(Text(w, oTxt), "ITEM 1");
    // A TXT emptied by the user is filled again when NAME is left.
    ASSERT_TRUE(d.Click(Typed(w, oTxt)));
    ASSERT_TRUE(d.Key(Qt::Key_A, Qt::ControlModifier));
    ASSERT_TRUE(d.Key(Qt::Key_Delete));
    ASSERT_TRUE(d.Click(Typed(w, oName)));
    ASSERT_TRUE(d.Key(Qt::Key_Tab));
    EXPECT_EQ(Text(w, oTxt), "ITEM 1 B");
    // Typing on in another field keeps the rule's value.
    ASSERT_TRUE(d.Click(Typed(w, oAmount)));
    ASSERT_TRUE(d.Type("5"));
    ASSERT_TRUE(d.Key(Qt::Key_Tab));
    EXPECT_EQ(Text(w, oTxt), "ITEM 1 B");
    ASSERT_TRUE(d.Click(w.BtSp));
  });
  const std::string saved = Saved();
  if (saved.empty()) GTEST_SKIP() << "python3-dbfread is missing";
  EXPECT_NE(saved.find("Item 1 b|ITEM 1 B|"), std::string::npos) << saved;
}

// A field event's program writes another field: shown after Tab, saved with the record; in
// APPEND and in EDIT alike.
TEST_F(ItemForm, FieldEventShowsOnLeavingTheFieldAndIsSaved) {
  std::ofstream(dir_ / "ITEM.EVT") << "MOV AMOUNT,7\n";
  Append([&](TDBEdit &w, DriveWindow &d) {
    ASSERT_TRUE(d.Click(Typed(w, oName)));
    ASSERT_TRUE(d.Type("Event test"));
    ASSERT_TRUE(d.Key(Qt::Key_Tab));
    EXPECT_EQ(Text(w, oAmount), "7.00");
    ASSERT_TRUE(d.Click(w.BtSp));
  });
  Edit([&](TDBEdit &w, DriveWindow &d) {
    ASSERT_TRUE(d.Click(Typed(w, oName)));
    ASSERT_TRUE(d.Key(Qt::Key_End));
    ASSERT_TRUE(d.Type("x"));
    ASSERT_TRUE(d.Key(Qt::Key_Tab));
    EXPECT_EQ(Text(w, oAmount), "7.00");
    ASSERT_TRUE(d.Click(w.BtSp));
  });
  const std::string saved = Saved();
  if (saved.empty()) GTEST_SKIP() << "python3-dbfread is missing";
  EXPECT_NE(saved.find("Event test|EVENT TEST|7.0"), std::string::npos) << saved;
  EXPECT_TRUE(std::regex_search(saved, std::regex(R"((^|\n)Item 1x\|[^\n]*\|7\.0\n)"))) << saved;
}

// A number or a date the person replaces: however the field is entered (Tab, Shift+Tab, an
// arrow key, a click left of, inside or right of the text), whatever it holds, at any pace,
// the typed value replaces it and is what the record keeps. Each row works on its own record;
// Next saves it and moves on.
TEST_F(ItemForm, TypedValueReplacesTheValueHeld) {
  enum Entry { kTab, kBacktab, kDown, kUp, kClickLeft, kClickMiddle, kClickRight, kClickTwice };
  const struct Row {
    int field;        // object typed into
    Entry entry;
    const char *held; // stored text ("" empty)
    const char *typed;
    int paceMs;       // between keys
    const char *shown;
    const char *saved;  // as python3-dbfread prints it
  } rows[] = {
      {oAmount, kTab, "", "9,5", 0, "9.50", "9.5"},
      {oAmount, kTab, "12345.67", "1970", 120, "1970.00", "1970.0"},
      {oAmount, kBacktab, "0.00", "3,5", 60, "3.50", "3.5"},
      {oAmount, kDown, "12345.67", "77", 250, "77.00", "77.0"},
      {oAmount, kUp, "0.00", "1900", 0, "1900.00", "1900.0"},
      {oAmount, kClickLeft, "12345.67", "9,5", 0, "9.50", "9.5"},
      {oAmount, kClickMiddle, "", "30", 120, "30.00", "30.0"},
      {oAmount, kClickRight, "0.00", "30", 60, "30.00", "30.0"},
      {oFound, kTab, "20010106", "02.02.2002", 0, "02.02.2002", "2002-02-02"},
      {oFound, kDown, "", "02.02.2002", 120, "02.02.2002", "2002-02-02"},
      {oFound, kClickLeft, "20010106", "02.02.2002", 60, "02.02.2002", "2002-02-02"},
      {oFound, kClickMiddle, "20010106", "02.02.2002", 250, "02.02.2002", "2002-02-02"},
      {oFound, kClickRight, "", "3.4.2005", 0, "3.4.2005", "2005-04-03"},
      // A second click places the caret: a full date takes no more characters.
      {oFound, kClickTwice, "20010106", "02.02.2002", 0, "06.01.2001", "2001-01-06"},
  };
  const int n = static_cast<int>(std::size(rows));
  std::vector<uint8_t> rec(static_cast<size_t>(item_->recordLength));
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(ReadRecord(item_, i + 1, rec.data()), 0);
    ASSERT_EQ(PutFieldText(item_, rec.data(), rows[i].field == oAmount ? iAmount : iFound, rows[i].held, 255), 0);
    ASSERT_EQ(WriteRecord(item_, i + 1, rec.data()), 0);
  }
  Edit([&](TDBEdit &w, DriveWindow &d) {
    for (int i = 0; i < n; ++i) {
      const Row &r = rows[i];
      SCOPED_TRACE("row " + std::to_string(i + 1));
      ASSERT_EQ(w.Session().record, i + 1);
      auto *edit = qobject_cast<QPlainTextEdit *>(w.ObjectControl(r.field));
      ASSERT_NE(edit, nullptr);
      const int before = r.field == oAmount ? (r.entry == kBacktab || r.entry == kUp ? oGenus : oName) : oTxt;
      const int width = edit->viewport()->width(), middle = edit->viewport()->height() / 2;
      switch (r.entry) {
        case kTab: case kBacktab: case kDown: case kUp:
          ASSERT_TRUE(d.Click(Typed(w, before)));
          ASSERT_TRUE(d.Key(r.entry == kTab ? Qt::Key_Tab : r.entry == kBacktab ? Qt::Key_Backtab
                            : r.entry == kDown ? Qt::Key_Down : Qt::Key_Up,
                            r.entry == kBacktab ? Qt::ShiftModifier : Qt::NoModifier));
          break;
        case kClickLeft: ASSERT_TRUE(d.Click(edit->viewport(), Qt::LeftButton, {}, QPoint(2, middle))); break;
        case kClickMiddle: ASSERT_TRUE(d.Click(edit->viewport(), Qt::LeftButton, {}, QPoint(width / 2, middle))); break;
        case kClickRight: ASSERT_TRUE(d.Click(edit->viewport(), Qt::LeftButton, {}, QPoint(width - 3, middle))); break;
        case kClickTwice:
          ASSERT_TRUE(d.Click(edit->viewport(), Qt::LeftButton, {}, QPoint(2, middle)));
          QTest::qWait(QApplication::doubleClickInterval() + 50);
          ASSERT_TRUE(d.Click(edit->viewport(), Qt::LeftButton, {}, QPoint(width / 3, middle)));
          break;
      }
      ASSERT_EQ(QApplication::focusWidget(), edit);
      if (r.entry != kClickTwice)
        EXPECT_EQ(edit->textCursor().selectedText(), edit->toPlainText()) << "not selected whole on entry";
      for (const QChar c : QString::fromLatin1(r.typed)) {
        ASSERT_TRUE(d.Type(QString(c)));
        if (r.paceMs) QTest::qWait(r.paceMs);
      }
      ASSERT_TRUE(d.Key(Qt::Key_Tab));
      EXPECT_EQ(Text(w, r.field), r.shown);
      ASSERT_TRUE(d.Click(i + 1 < n ? w.BtFw : w.BtSp));
    }
  });
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  item_ = names_ = area_ = nullptr;
  std::string out;
  if (!tabletest::RunDbfread("for r in dbfread.DBF(sys.argv[1], encoding='cp437'):\n"
                             "  print('%s|%s' % (r['AMOUNT'], r['FOUND']))\n",
                             (dir_ / "ITEM.DBF").string(), out))
    GTEST_SKIP() << "python3-dbfread is missing";
  std::vector<std::string> lines;
  for (size_t at = 0; at < out.size();) {
    const size_t end = out.find('\n', at);
    lines.push_back(out.substr(at, end - at));
    at = end == std::string::npos ? out.size() : end + 1;
  }
  ASSERT_GE(static_cast<int>(lines.size()), n) << out;
  for (int i = 0; i < n; ++i) {
    const std::string &line = lines[static_cast<size_t>(i)];
    const std::string got = rows[i].field == oAmount ? line.substr(0, line.find('|')) : line.substr(line.find('|') + 1);
    EXPECT_EQ(got, rows[i].saved) << "record " << i + 1;
  }
}

// The same over fields of several kinds and widths, each row in a window of its own: the
// demonstration base's species form (Year N(4), Author C(14)) and a measurement form with
// N(5,2), N(8,3), a text and a date field. The record each row saves is read back after CLOSE ALL.
TEST_F(ItemForm, TypedValueReplacesTheValueHeldInEveryWidth) {
  for (const char *f : {"SPECIES.DBF", "SPECIES.DBT", "SPECIES.FRM"})
    fs::copy_file(fs::path(VX_SOURCE_DIR) / "data" / "demo" / f, dir_ / f);
  tabletest::WriteBytes(dir_ / "MEASURE.DBF", tabletest::BuildDbf({{"NAME", 'C', 20, 0},
                                                                   {"SIZE", 'N', 5, 2},
                                                                   {"MASS", 'N', 8, 3},
                                                                   {"FOUND", 'D', 8, 0}},
                                                                  {}));
  std::ofstream(dir_ / "MEASURE.FRM") << "PAGES\t1\n"
                                         "FLDID\tNAME,2\nPOSOBJ\t1024,110,40,200,1,1\n"
                                         "FLDID\tSIZE,4\nPOSOBJ\t1024,110,80,80,1,1\n"
                                         "FLDID\tMASS,6\nPOSOBJ\t1024,110,120,100,1,1\n"
                                         "FLDID\tFOUND,8\nPOSOBJ\t1024,110,160,120,1,1\n";
  WorkArea *species = nullptr, *measure = nullptr;
  ASSERT_EQ(OpenTable("SPECIES", species, false, false, nullptr, 0, 2), 0);
  ASSERT_EQ(OpenTable("MEASURE", measure, false, false, nullptr, 0, 2), 0);
  measure->formFile = (dir_ / "MEASURE.FRM").string();
  {
    const char *const held[][4] = {{"Alpha", "7.50", "1.500", "20010106"},
                                   {"Beta", "7.50", "1.500", "20010106"},
                                   {"Gamma", "7.50", "1.500", "20010106"},
                                   {"Delta", "7.50", "1.500", "20010106"}};
    std::vector<uint8_t> rec(static_cast<size_t>(measure->recordLength));
    for (const auto &h : held) {
      std::fill(rec.begin(), rec.end(), ' ');
      for (int f = 0; f < 4; ++f) ASSERT_EQ(PutFieldText(measure, rec.data(), f + 1, h[f], 255), 0);
      ASSERT_EQ(WriteRecord(measure, measure->recordCount + 1, rec.data()), 0);
    }
  }
  enum Entry { kClick, kClickAt, kTab, kDown };
  const struct Row {
    WorkArea *area;
    int32_t record;  // 0: APPEND
    int object;      // typed into
    Entry entry;
    int from;        // object entered before (Tab, Down) or caret position clicked at (kClickAt)
    const char *typed;
    const char *shown;
    const char *field;  // as python3-dbfread prints it
    const char *saved;
  } rows[] = {
      {species, 1, 8, kClick, 0, "1970", "1970", "YEAR", "1970"},
      {species, 2, 8, kTab, 6, "1900", "1900", "YEAR", "1900"},
      {measure, 1, 4, kTab, 2, "9,5", "9.50", "SIZE", "9.5"},
      {measure, 0, 4, kTab, 2, "3,5", "3.50", "SIZE", "3.5"},
      {measure, 2, 6, kDown, 4, "77", "77.000", "MASS", "77.0"},
      {measure, 3, 2, kClick, 0, "Omega", "Omega", "NAME", "Omega"},
      {species, 3, 6, kTab, 4, "Kappa", "Kappa", "AUTHOR", "Kappa"},
      {measure, 1, 8, kClickAt, 8, "02.02.2002", "02.02.2002", "FOUND", "2002-02-02"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(std::string(r.field) + " typed " + r.typed);
    ModalAnswer answer("TDBEdit", [&](QWidget *q) {
      auto &w = *static_cast<TDBEdit *>(q);
      DriveWindow d(q);
      auto *edit = qobject_cast<QPlainTextEdit *>(w.ObjectControl(r.object));
      ASSERT_NE(edit, nullptr);
      if (r.record != 0) {
        ASSERT_EQ(w.Session().record, r.record);
      }
      const int middle = edit->viewport()->height() / 2;
      switch (r.entry) {
        case kClick: ASSERT_TRUE(d.Click(edit->viewport(), Qt::LeftButton, {}, QPoint(edit->viewport()->width() / 2, middle))); break;
        case kClickAt: {
          QTextCursor at(edit->document());
          at.setPosition(r.from);
          ASSERT_TRUE(d.Click(edit->viewport(), Qt::LeftButton, {}, edit->cursorRect(at).center()));
          break;
        }
        case kTab: case kDown:
          ASSERT_TRUE(d.Click(Typed(w, r.from)));
          ASSERT_TRUE(d.Key(r.entry == kTab ? Qt::Key_Tab : Qt::Key_Down));
          break;
      }
      ASSERT_EQ(QApplication::focusWidget(), edit);
      EXPECT_EQ(edit->textCursor().selectedText(), edit->toPlainText()) << "not selected whole on entry";
      ASSERT_TRUE(d.Type(r.typed));
      ASSERT_TRUE(d.Key(Qt::Key_Tab));
      EXPECT_EQ(Text(w, r.object), r.shown);
      ASSERT_TRUE(d.Click(w.BtSp));
      if (w.isVisible()) d.Click(w.BtAb);
    });
    if (r.record == 0) AppendWithForm(r.area, "", nullptr, 0, 0);
    else ShowTableForm(r.area, 0, 0, std::to_string(r.record), nullptr, false, "", nullptr, 0, 0);
    EXPECT_TRUE(answer.Done());
  }
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  item_ = names_ = area_ = nullptr;
  for (const Row &r : rows) {
    const bool isSpecies = r.area == species;
    const int32_t record = r.record != 0 ? r.record : 5;
    std::string out;
    if (!tabletest::RunDbfread("r = list(dbfread.DBF(sys.argv[1], encoding='cp437'))[" + std::to_string(record - 1) +
                                   "]\nprint(r['" + r.field + "'])\n",
                               (dir_ / (isSpecies ? "SPECIES.DBF" : "MEASURE.DBF")).string(), out))
      GTEST_SKIP() << "python3-dbfread is missing";
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    EXPECT_EQ(out, r.saved) << r.field << " of record " << record;
  }
}

// A replace rule that runs when a field is entered (here the first field, as the window
// shows) changes the record: the change is on screen and Save is enabled at once; Esc asks
// in a box centred on the screen, and Yes saves what was shown.
TEST_F(ItemForm, RuleOnEntryIsShownAndSaved) {
  const int32_t keepAsk = RequestSave;
  RequestSave = 0;
  QRect box;
  bool asked = false;
  Edit([&](TDBEdit &w, DriveWindow &d) {
    ASSERT_EQ(w.Session().record, 1);
    ASSERT_TRUE(wintest::WaitUntil([&] { return Text(w, oTxt) == "ITEM 1"; }, wintest::kStateMs)) << Text(w, oTxt);
    EXPECT_TRUE(w.BtSp->isEnabled());
    ModalAnswer question("TFormSub1", [&](QWidget *q) {
      asked = true;
      box = q->frameGeometry();
      DriveWindow(q).Click(static_cast<TFormSub1 *>(q)->Button1);
    });
    ASSERT_TRUE(d.Key(Qt::Key_Escape));
    EXPECT_TRUE(question.Answered());
  });
  RequestSave = keepAsk;
  EXPECT_TRUE(asked);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_LE(std::abs(box.center().x() - screen.center().x()), 2) << box.x();
  EXPECT_LE(std::abs(box.center().y() - screen.center().y()), 2) << box.y();
  const std::string saved = Saved();
  if (saved.empty()) GTEST_SKIP() << "python3-dbfread is missing";
  EXPECT_EQ(saved.rfind("Item 1|ITEM 1|", 0), 0u) << saved;
}

// Page Up and Page Down on the second page bring the first page back and keep the record;
// on the first page they move.
TEST_F(ItemForm, PageKeysOnALaterPageShowTheFirstPage) {
  Edit([&](TDBEdit &w, DriveWindow &d) {
    ASSERT_TRUE(d.Click(w.BtFw));
    ASSERT_EQ(w.Session().record, 2);
    QTabBar *bar = w.PC->tabBar();
    for (int key : {Qt::Key_PageUp, Qt::Key_PageDown}) {
      ASSERT_TRUE(d.Click(bar, Qt::LeftButton, {}, bar->tabRect(1).center()));
      ASSERT_EQ(w.PC->currentIndex(), 1);
      ASSERT_TRUE(d.Click(Typed(w, oPic)));
      ASSERT_TRUE(d.Key(key));
      EXPECT_EQ(w.PC->currentIndex(), 0) << key;
      EXPECT_EQ(w.Session().record, 2) << key;
      EXPECT_NE(w.windowTitle().toStdString().find(": 2/20"), std::string::npos) << w.windowTitle().toStdString();
    }
    ASSERT_TRUE(d.Click(Typed(w, oName)));
    ASSERT_TRUE(d.Key(Qt::Key_PageDown));
    EXPECT_EQ(w.Session().record, 3);
    ASSERT_TRUE(d.Key(Qt::Key_PageUp));
    EXPECT_EQ(w.Session().record, 2);
  });
}

// Type-ahead on the reference field: the first letter opens the selection dialog, the next
// ones go on in its box, the list follows. The dialog shows as on a desktop (activated once
// it is up), where the start text would otherwise be selected and replaced by the next key.
TEST_F(ItemForm, TypeAheadGoesOnInTheSelectionDialog) {
  std::vector<std::string> sorted = GenusNames();
  std::sort(sorted.begin(), sorted.end());
  const auto firstKar = std::find_if(sorted.begin(), sorted.end(), [](const std::string &n) { return n.rfind("KAR", 0) == 0; });
  ASSERT_NE(firstKar, sorted.end());
  wintest::ActivatedAfterShow desktop("THSelect");
  Edit([&](TDBEdit &w, DriveWindow &d) {
    std::string opened, box, current;
    ModalAnswer select("THSelect", [&](QWidget *q) {
      auto *s = static_cast<THSelect *>(q);
      opened = ToWin1252(s->Edit1->text());
      DriveWindow ds(q);
      EXPECT_TRUE(ds.Type("ar"));
      wintest::WaitUntil([&] { return ToWin1252(s->Edit1->text()).size() >= 3; }, wintest::kStateMs);
      box = ToWin1252(s->Edit1->text());
      if (QListWidgetItem *it = s->ListBox1->currentItem() ? s->ListBox1->currentItem() : s->ListBox1->item(0))
        current = TrimmedCopy(ToWin1252(it->text()));
      ds.Click(s->BtAbbr);
    });
    ASSERT_TRUE(d.Click(Typed(w, oGenus)));
    ASSERT_TRUE(d.Type("k"));
    EXPECT_TRUE(select.Answered());
    EXPECT_EQ(desktop.Count(), 1);
    EXPECT_EQ(UpperCopy(opened), "K");
    EXPECT_EQ(box, opened + "ar");
    EXPECT_EQ(current, *firstKar);
  });
}

// Type-ahead at a person's pace: "kar" typed into the reference field, the keys after the
// first sent at 0 to 250 ms apart to whatever has the keyboard, while the selection dialog is
// being built and shown or once it is up, the field entered by a click or by Tab. The box
// holds "Kar" (its start text never selected and replaced), the list stands at the first
// KAR... name; Down and Enter choose it, and the record keeps it.
TEST_F(ItemForm, KeysTypedWhileTheSelectionOpensGoOnInItsBox) {
  const std::vector<std::string> names = GenusNames();
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  const auto firstKar = std::find_if(sorted.begin(), sorted.end(), [](const std::string &n) { return n.rfind("KAR", 0) == 0; });
  ASSERT_NE(firstKar, sorted.end());
  const int karRecord = static_cast<int>(std::find(names.begin(), names.end(), *firstKar) - names.begin()) + 1;
  enum When { kWhileOpening, kOnceShown };
  const struct Row {
    int paceMs;
    When when;
    bool byTab;  // else by a click
  } rows[] = {
      {0, kWhileOpening, false},  {30, kWhileOpening, true},  {60, kWhileOpening, false},
      {120, kWhileOpening, true}, {250, kWhileOpening, false}, {0, kOnceShown, true},
      {60, kOnceShown, false},    {250, kOnceShown, true},
  };
  const int n = static_cast<int>(std::size(rows));
  wintest::KeyboardComesLate desktop("THSelect", 150);
  int rowsDone = 0;
  Edit([&](TDBEdit &w, DriveWindow &d) {
    for (int i = 0; i < n; ++i) {
      const Row &r = rows[i];
      SCOPED_TRACE("row " + std::to_string(i + 1) + ", " + std::to_string(r.paceMs) + " ms");
      ASSERT_EQ(w.Session().record, i + 1);
      wintest::ModalWatchdog watchdog(8000);
      std::unique_ptr<wintest::PacedKeys> keys;
      std::string box, current;
      bool answered = false;
      ModalAnswer select("THSelect", [&](QWidget *q) {
        auto *s = static_cast<THSelect *>(q);
        answered = true;
        if (r.when == kOnceShown) keys = std::make_unique<wintest::PacedKeys>("ar", r.paceMs, r.paceMs, &desktop);
        wintest::WaitUntil([&] { return keys && keys->Done() && ToWin1252(s->Edit1->text()).size() >= 3; }, wintest::kStateMs);
        QTest::qWait(30);
        box = ToWin1252(s->Edit1->text());
        DriveWindow ds(q);
        ASSERT_TRUE(ds.Key(Qt::Key_Down));
        if (QListWidgetItem *it = s->ListBox1->currentItem()) current = TrimmedCopy(ToWin1252(it->text()));
        ASSERT_TRUE(ds.Key(Qt::Key_Return));
      });
      if (r.byTab) {
        ASSERT_TRUE(d.Click(Typed(w, oAmount)));
        ASSERT_TRUE(d.Key(Qt::Key_Tab));
      } else {
        ASSERT_TRUE(d.Click(Typed(w, oGenus)));
      }
      ASSERT_EQ(QApplication::focusWidget(), w.ObjectControl(oGenus));
      if (r.when == kWhileOpening) keys = std::make_unique<wintest::PacedKeys>("ar", r.paceMs, r.paceMs, &desktop);
      ASSERT_TRUE(d.Type("k"));
      EXPECT_TRUE(select.Answered());
      EXPECT_TRUE(answered);
      wintest::WaitUntil([&] { return keys && keys->Done(); }, wintest::kStateMs);
      EXPECT_EQ(keys ? keys->Lost() : -1, 0);
      EXPECT_EQ(box, "Kar");
      EXPECT_EQ(current, *firstKar);
      EXPECT_EQ(Text(w, oGenus), std::to_string(karRecord));
      EXPECT_FALSE(watchdog.Bit());
      ASSERT_TRUE(d.Click(i + 1 < n ? w.BtFw : w.BtSp));
      rowsDone = i + 1;
    }
  });
  ASSERT_EQ(rowsDone, n);
  EXPECT_EQ(desktop.Count(), n);
  if (!SavedGenusIs(n, karRecord)) GTEST_SKIP() << "python3-dbfread is missing";
}


// The counter of the index build, through the real progress window: it stays up (hearing the
// person as in any build) until the keys of the row have all been sent, so that they are typed
// while it is up, whatever the machine. Keys sent before it came are counted.
namespace heldcount {
const wintest::PacedKeys *g_keys = nullptr;
int g_counters = 0;
int g_leftWhenUp = -1;  // keys not sent yet when the last counter came up
class Link : public CountWindowLink {
 public:
  explicit Link(std::unique_ptr<CountWindowLink> inner) : inner_(std::move(inner)) {}
  ~Link() override { *alive_ = false; }
  bool StepCount(int32_t &counter, int32_t second) override {
    if (!waited_) {
      waited_ = true;
      const std::shared_ptr<bool> alive = alive_;
      QElapsedTimer clock;
      clock.start();
      while (g_keys && !g_keys->Done() && clock.elapsed() < wintest::kStateMs) {
        int32_t shown = 0;  // a count it shows: the window hears the person
        if (!inner_->StepCount(shown, 0)) return false;
        if (!*alive) return true;
        QThread::msleep(2);
      }
    }
    return inner_->StepCount(counter, second);
  }
  void ShowCount(int32_t c, int32_t second) override { inner_->ShowCount(c, second); }
  void EndCount(int32_t endMsg, int32_t captionMsg, int32_t count, const std::string &text) override {
    inner_->EndCount(endMsg, captionMsg, count, text);
  }

 private:
  std::unique_ptr<CountWindowLink> inner_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool waited_ = false;
};
std::unique_ptr<CountWindowLink> Start(WindowHandle owner, int32_t captionMsg, int32_t label1Msg, int32_t label3Msg,
                                       int32_t step, int32_t start, int32_t total, bool autoIncrement,
                                       const std::string &titleText) {
  ++g_counters;
  g_leftWhenUp = g_keys ? g_keys->Left() : -1;
  return std::make_unique<Link>(
      RunCountWindow(owner, captionMsg, label1Msg, label3Msg, step, start, total, autoIncrement, titleText));
}
}  // namespace heldcount

// Counts the windows of a name that show.
class ShownCount : public QObject {
 public:
  explicit ShownCount(const char *name) : name_(name) { qApp->installEventFilter(this); }
  ~ShownCount() override { qApp->removeEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject *watched, QEvent *e) override {
    if (e->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow() &&
        watched->objectName() == name_)
      ++count;
    return false;
  }

 private:
  QString name_;
};

// Keys typed while the selection dialog builds the index of the linked table (its counter up):
// the reference field opened by a letter, Enter, Space or a double click, the letters "kar"
// typed on at 0 to 400 ms a key, each sent to whatever has the keyboard (the counter and the
// dialog get it late, as on a desktop). One dialog comes; its box holds the letters in order,
// its list stands at the first KAR... name; the index is built once and kept on disk, valid;
// the record keeps the name chosen.
class IndexBuiltWhileTyping : public ItemForm {
 protected:
  enum State { kPresent, kMissing, kRecordAdded, kSixteenDaysOld };
  enum Opener { kLetter, kEnter, kSpace, kDoubleClick };
  void SetUp() override {
    ItemForm::SetUp();
    keepProgress_ = IndexProgressHooks;
    keepIndexCount_ = IndexCount;
    ConnectIndexDialogs();
    IndexCount = 100;  // the counter shows for the few thousand names
    StartCountHook_Set(&heldcount::Start);
    heldcount::g_counters = 0;
  }
  void TearDown() override {
    heldcount::g_keys = nullptr;
    StartCountHook_Set(nullptr);
    IndexProgressHooks = keepProgress_;
    IndexCount = keepIndexCount_;
    g_today = 0;
    ItemForm::TearDown();
  }
  std::string Sfx() const { return (dir_ / "GENUS.SFX").string(); }
  // The index on disk opens for the table as it is now and finds the first KAR... name.
  int32_t FoundInIndex(const std::string &key) {
    IndexHandle *ix = nullptr;
    NExType *expr = nullptr;
    if (OpenAreaIndex(names_, ix, expr, true, false, Sfx(), false, false) != 0 || !ix) {
      ClearErrorStack();
      return -1;
    }
    int32_t found = SeekKey(names_, ix, key, false) == 0 ? names_->pendingFind : -2;
    names_->pendingFind = 0;
    CloseAreaIndex(names_, ix, expr, true, false);
    ClearErrorStack();
    return found;
  }
  void Run(State state);

  IndexProgressService keepProgress_{};
  int32_t keepIndexCount_ = 0;
};

void IndexBuiltWhileTyping::Run(State state) {
  std::vector<std::string> sorted = GenusNames();
  std::sort(sorted.begin(), sorted.end());
  const auto firstKar = std::find_if(sorted.begin(), sorted.end(), [](const std::string &n) { return n.rfind("KAR", 0) == 0; });
  ASSERT_NE(firstKar, sorted.end());
  const std::vector<std::string> names = GenusNames();
  const int karRecord = static_cast<int>(std::find(names.begin(), names.end(), *firstKar) - names.begin()) + 1;
  const struct Row {
    Opener opener;
    int paceMs;
  } rows[] = {{kLetter, 0},  {kLetter, 150},  {kLetter, 400},  {kEnter, 0},        {kEnter, 150},       {kEnter, 400},
              {kSpace, 0},   {kSpace, 150},   {kSpace, 400},   {kDoubleClick, 0}, {kDoubleClick, 150}, {kDoubleClick, 400}};
  const int n = static_cast<int>(std::size(rows));
  const bool builds = state != kPresent;
  wintest::KeyboardComesLate desktop(QStringList{"THSelect", "TCount"}, 150);
  int rowsDone = 0, added = 0;
  Edit([&](TDBEdit &w, DriveWindow &d) {
    for (int i = 0; i < n; ++i) {
      const Row &r = rows[i];
      SCOPED_TRACE("row " + std::to_string(i + 1) + ", opener " + std::to_string(r.opener) + ", " +
                   std::to_string(r.paceMs) + " ms");
      ASSERT_EQ(w.Session().record, i + 1);
      std::string box, current;
      // The index as the row wants it before the opening.
      if (state == kPresent && (!fs::exists(Sfx()) || names_->keyIndexState == 255)) {
        IndexHandle *ix = nullptr;
        NExType *expr = nullptr;
        ASSERT_EQ(BuildIndex(names_, ix, expr, nullptr, 1, false, false, MaxKeyWide, Sfx(), "NAME", false), 0);
        if (ix) CloseAreaIndex(names_, ix, expr, true, false);
        names_->keyIndexState = 1;
      } else if (state == kMissing) {
        fs::remove(Sfx());
      } else if (state == kRecordAdded) {
        // A record whose key did not go into the index: the table is marked for a rebuild.
        std::vector<uint8_t> rec(static_cast<size_t>(names_->recordLength), ' ');
        ASSERT_EQ(PutFieldText(names_, rec.data(), 1, "ZZADDED" + std::to_string(++added), 255), 0);
        ASSERT_EQ(WriteRecord(names_, names_->recordCount + 1, rec.data()), 0);
        names_->keyIndexState = 255;
      } else if (state == kSixteenDaysOld) {
        // An index made 16 days ago serves one opening more (left by Esc), and marks itself.
        if (!fs::exists(Sfx())) names_->keyIndexState = 255;
        if (names_->keyIndexState != 255) {
          g_today = TodayNumber() + 16;
          ModalAnswer once("THSelect", [&](QWidget *q) { DriveWindow(q).Key(Qt::Key_Escape); });
          ASSERT_TRUE(d.Click(Typed(w, oGenus)));
          ASSERT_TRUE(d.Key(Qt::Key_Return));
          EXPECT_TRUE(once.Done());
          g_today = 0;
          ASSERT_EQ(names_->keyIndexState, 255);
        }
      }
      const int countersBefore = heldcount::g_counters;
      heldcount::g_leftWhenUp = -1;
      ShownCount dialogs("THSelect");
      wintest::ModalWatchdog watchdog(wintest::kStateMs);
      const QString typed = r.opener == kLetter ? QStringLiteral("ar") : QStringLiteral("kar");
      const std::string want = r.opener == kLetter ? "Kar" : "kar";
      std::unique_ptr<wintest::PacedKeys> keys;
      ModalAnswer select("THSelect", [&](QWidget *q) {
        auto *s = static_cast<THSelect *>(q);
        wintest::WaitUntil([&] { return keys && keys->Done() && ToWin1252(s->Edit1->text()).size() >= 3; },
                           wintest::kStateMs);
        box = ToWin1252(s->Edit1->text());
        DriveWindow ds(q);
        ASSERT_TRUE(ds.Key(Qt::Key_Down));
        if (QListWidgetItem *it = s->ListBox1->currentItem()) current = TrimmedCopy(ToWin1252(it->text()));
        ASSERT_TRUE(ds.Key(Qt::Key_Return));
      });
      ASSERT_TRUE(d.Click(Typed(w, oGenus)));
      keys = std::make_unique<wintest::PacedKeys>(typed, r.paceMs, r.paceMs, &desktop);
      heldcount::g_keys = keys.get();
      switch (r.opener) {
        case kLetter:
          keys->AfterKey(Qt::Key_K);
          ASSERT_TRUE(d.Type("k"));
          break;
        case kEnter:
          keys->AfterKey(Qt::Key_Return);
          ASSERT_TRUE(d.Key(Qt::Key_Return));
          break;
        case kSpace:
          keys->AfterKey(Qt::Key_Space);
          ASSERT_TRUE(d.Key(Qt::Key_Space));
          break;
        case kDoubleClick:
          ASSERT_TRUE(d.DoubleClick(Typed(w, oGenus)));
          break;
      }
      EXPECT_TRUE(select.Done());
      wintest::WaitUntil([&] { return keys->Done(); }, wintest::kStateMs);
      heldcount::g_keys = nullptr;
      EXPECT_EQ(keys->Lost(), 0);
      EXPECT_EQ(box, want);
      EXPECT_EQ(current, *firstKar);
      EXPECT_EQ(dialogs.count, 1);
      EXPECT_EQ(heldcount::g_counters - countersBefore, builds ? 1 : 0);
      // Every key was typed while the counter was up.
      if (builds) EXPECT_EQ(heldcount::g_leftWhenUp, typed.size());
      EXPECT_EQ(Text(w, oGenus), std::to_string(karRecord));
      EXPECT_EQ(names_->keyIndexState, builds ? 1 : names_->keyIndexState);
      EXPECT_EQ(FoundInIndex("KAR"), karRecord);
      EXPECT_FALSE(watchdog.Bit());
      ASSERT_TRUE(d.Click(i + 1 < n ? w.BtFw : w.BtSp));
      rowsDone = i + 1;
    }
  });
  ASSERT_EQ(rowsDone, n);
  if (!SavedGenusIs(n, karRecord)) GTEST_SKIP() << "python3-dbfread is missing";
}

TEST_F(IndexBuiltWhileTyping, IndexPresent) { Run(kPresent); }
TEST_F(IndexBuiltWhileTyping, IndexMissing) { Run(kMissing); }
TEST_F(IndexBuiltWhileTyping, IndexStaleByARecordAdded) { Run(kRecordAdded); }
TEST_F(IndexBuiltWhileTyping, IndexSixteenDaysOld) { Run(kSixteenDaysOld); }

// Esc typed while the counter of the index build is up, after a letter typed on: the opening is
// cancelled with the letters typed for it. No list comes (the held letter, given back to the
// field, opened another one with it as start text), the field keeps its value, and no index is
// left half-made.
TEST_F(IndexBuiltWhileTyping, EscWhileTheIndexIsBuiltCancelsTheOpeningWithTheLettersTyped) {
  const int paces[] = {0, 150, 400};
  wintest::KeyboardComesLate desktop(QStringList{"THSelect", "TCount"}, 150);
  int rowsDone = 0;
  Edit([&](TDBEdit &w, DriveWindow &d) {
    for (const int pace : paces) {
      SCOPED_TRACE(std::to_string(pace) + " ms");
      fs::remove(Sfx());
      const std::string before = Text(w, oGenus);
      const int countersBefore = heldcount::g_counters;
      ShownCount dialogs("THSelect");
      wintest::ModalWatchdog watchdog(wintest::kStateMs);
      // A list that comes anyway is closed, so that the row goes on to tell it.
      QTimer closer;
      closer.setInterval(5);
      QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget *m = QApplication::activeModalWidget();
        if (m && m->objectName() == "THSelect" && m->isVisible()) DriveWindow(m).Key(Qt::Key_Escape);
      });
      closer.start();
      ASSERT_TRUE(d.Click(Typed(w, oGenus)));
      wintest::PacedKeys keys(std::vector<wintest::PacedKey>{{Qt::Key_A, "a"}, {Qt::Key_Escape, ""}}, pace, pace, &desktop);
      heldcount::g_keys = &keys;
      keys.AfterKey(Qt::Key_K);
      ASSERT_TRUE(d.Type("k"));
      wintest::WaitUntil([&] { return keys.Done(); }, wintest::kStateMs);
      heldcount::g_keys = nullptr;
      // Whatever the keys still start is over once the form has the keyboard again.
      wintest::WaitUntil([&] { return QApplication::activeModalWidget() == &w; }, wintest::kStateMs);
      QTest::qWait(0);
      closer.stop();
      EXPECT_EQ(keys.Lost(), 0);
      EXPECT_EQ(heldcount::g_leftWhenUp, 2);  // both typed while the counter was up
      EXPECT_EQ(heldcount::g_counters - countersBefore, 1);
      EXPECT_EQ(dialogs.count, 0);
      EXPECT_EQ(Text(w, oGenus), before);
      EXPECT_FALSE(fs::exists(Sfx()));
      EXPECT_FALSE(watchdog.Bit());
      ASSERT_TRUE(w.isVisible());
      ++rowsDone;
    }
  });
  EXPECT_EQ(rowsDone, static_cast<int>(std::size(paces)));
}

// F1 on a large window: the help line shows its whole text.
TEST_F(ItemForm, HelpLineShowsItsWholeText) {
  FormSize = 11;
  FormHelpLineShown = false;
  Edit([&](TDBEdit &w, DriveWindow &d) {
    ASSERT_TRUE(d.Click(Typed(w, oName)));
    ASSERT_TRUE(d.Key(Qt::Key_F1));
    ASSERT_TRUE(w.Label1->isVisible());
    EXPECT_GE(w.Label1->height(), w.Label1->heightForWidth(w.Label1->width()));
    EXPECT_TRUE(w.rect().contains(w.Label1->geometry())) << w.Label1->y() << " " << w.Label1->height();
    EXPECT_EQ(GetText(w.Label1), MsgText(1685));
  });
}

// In the layout editor a click selects the object under the mouse, also inside the frame;
// the frame is chosen by its border or by empty room inside it.
TEST_F(ItemForm, LayoutEditorSelectsTheObjectUnderTheMouse) {
  InstallLayoutEditorHooks();
  bool ran = false;
  ModalAnswer editor("TLayoutEdit", [&](QWidget *q) {
    ran = true;
    auto &w = *static_cast<TLayoutEdit *>(q);
    DriveWindow d(q);
    QWidget *bevel = w.ObjectControl(oBevel);
    ASSERT_NE(bevel, nullptr);
    const struct {
      QWidget *target;
      QPoint at;
      int selected;
    } clicks[] = {
        {Typed(w, oName), QPoint(-1, -1), oName},
        {Typed(w, oAmount), QPoint(-1, -1), oAmount},
        {w.ObjectControl(1), QPoint(-1, -1), 1},
        {w.ObjectControl(oBevel), QPoint(1, 100), oBevel},    // the border
        {w.ObjectControl(oBevel), bevel->rect().bottomRight() - QPoint(20, 20), oBevel},  // empty room inside
        {Typed(w, oTxt), QPoint(-1, -1), oTxt},
    };
    for (const auto &c : clicks) {
      ASSERT_TRUE(d.Click(c.target, Qt::LeftButton, {}, c.at));
      EXPECT_EQ(w.Editor().selected, c.selected) << c.target->objectName().toStdString();
    }
    // Dragged by the mouse, a field inside the frame moves.
    QWidget *name = w.ObjectControl(oName);
    const QPoint drop = Typed(w, oName)->mapTo(name->parentWidget(), QPoint(40, 38));
    ASSERT_TRUE(d.Drag(Typed(w, oName), QPoint(10, 8), QPoint(40, 38)));
    EXPECT_EQ(w.Editor().selected, oName);
    EXPECT_EQ(name->pos(), drop);
    ASSERT_TRUE(d.Click(w.BtSp));
    if (q->isVisible()) d.Click(w.BtAb);
  });
  FormDef *form = nullptr;
  EditFormLayout(item_, form, nullptr, "", false, true, false, "");
  EXPECT_TRUE(ran);
  EXPECT_TRUE(editor.Done());
}

// LINKS connects items (KEY) with genera (GENREF); item 1 has two links.
class LinkedItems : public ItemForm {
 protected:
  void SetUp() override {
    ItemForm::SetUp();
    keepPanel_ = ConnectionPanelHook;
    keepPanelSelect_ = ConnectionSelectHook;
    keepCheck_ = CheckConnections;
    keepCount_ = ExtCountMode;
    ASSERT_EQ(DefineFormSymbols(), 0);
    tabletest::WriteBytes(dir_ / "LINKS.DBF",
                          tabletest::BuildDbf({{"KEY", 'N', 6, 0}, {"GENREF", 'N', 6, 0}}, {}));
    ASSERT_EQ(OpenTable("LINKS", links_, true, false, nullptr, 0, 2), 0);
    links_->Field(1).type = ftPoint;
    links_->Field(1).linkedArea = static_cast<uint8_t>(WorkAreaNumber(item_));
    links_->Field(2).type = ftPoint;
    links_->Field(2).linkedArea = static_cast<uint8_t>(WorkAreaNumber(names_));
    links_->Field(2).chooseExpr = AddPrj("NAME", kPrjChoose);
    for (const char *genus : {"5", "9"}) {
      std::vector<uint8_t> rec(static_cast<size_t>(links_->recordLength), ' ');
      PutFieldText(links_, rec.data(), 1, "1", 255);
      PutFieldText(links_, rec.data(), 2, genus, 255);
      ASSERT_EQ(WriteRecord(links_, links_->recordCount + 1, rec.data()), 0);
    }
    std::ofstream(dir_ / "LINKS.FRM") << "PAGES\t1\r\nFLDID\tKEY,2\r\nPOSOBJ\t1024,100,40,120,1,1\r\n"
                                         "FLDID\tGENREF,4\r\nPOSOBJ\t1024,100,80,250,1,1\r\n";
    links_->formFile = (dir_ / "LINKS.FRM").string();
    // ITEM is a base table: its form connects LINKS and shows a picture.
    item_->baseArea = 1;
    std::ofstream(dir_ / "ITEM.FRM", std::ios::app) << "CONNECT\t30,LINKS,KEY,GENREF\r\nPOSOBJ\t1024,430,120,90,1,1\r\n"
                                                       "FLDLBL\t1024,\"Verweise\",\"Links\"\r\n";
    CheckConnections = 1;
    ExtCountMode = true;
    ClearErrorStack();
  }
  void TearDown() override {
    ConnectionPanelHook = keepPanel_;
    ConnectionSelectHook = keepPanelSelect_;
    CheckConnections = keepCheck_;
    ExtCountMode = keepCount_;
    ItemForm::TearDown();
  }
  // The panel of item 1's links to genera, filled: two lines.
  void SetUpPanel(ConnectionPanel &p) {
    ConnectionRequest r;
    r.ownerRecord = 1;
    r.packedFields = AreaSlotNumber(links_) * 65536 + 256 + 2;
    r.caption = "Links";
    ASSERT_EQ(p.Setup(r), 0);
    ASSERT_EQ(p.Fill(), 0);
    ASSERT_EQ(p.lines.size(), 2u);
  }
  static bool ShowsPicture(TDBEdit &w) {
    auto *image = qobject_cast<QLabel *>(w.ObjectControl(20));
    return image && !image->pixmap().isNull();
  }

  WorkArea *links_ = nullptr;
  decltype(ConnectionPanelHook) keepPanel_ = nullptr;
  decltype(ConnectionSelectHook) keepPanelSelect_ = nullptr;
  int32_t keepCheck_ = 0;
  bool keepCount_ = false;
};

// The picture of an IMAGE with ASSIGN and the count of a connection show on the first record.
TEST_F(LinkedItems, FirstRecordShowsItsPictureAndCount) {
  Edit([&](TDBEdit &w, DriveWindow &d) {
    ASSERT_EQ(w.Session().record, 1);
    EXPECT_TRUE(ShowsPicture(w));
    EXPECT_EQ(GetText(w.ObjectControl(30)), "Links (2)");
    ASSERT_TRUE(d.Click(w.BtFw));
    EXPECT_TRUE(ShowsPicture(w));
  });
}

// Insert on a reference field opens the linked record in a window of its own: it shows the
// count, the picture and what the entry program set; closed without saving, no box says that
// the record was not saved.
TEST_F(LinkedItems, RecordOpenedFromAReferenceIsShownWhole) {
  std::ofstream(dir_ / "ITEM.ENT") << "MOV AMOUNT,3\n";
  bool itemShown = false;
  ModalAnswer linksForm("TDBEdit", [&](QWidget *outer) {
    auto &w = *static_cast<TDBEdit *>(outer);
    DriveWindow d(outer);
    ModalAnswer itemForm("TDBEdit", [&](QWidget *inner) {
      auto &item = *static_cast<TDBEdit *>(inner);
      itemShown = true;
      EXPECT_EQ(item.Session().record, 1);
      EXPECT_EQ(GetText(item.ObjectControl(30)), "Links (2)");
      EXPECT_TRUE(ShowsPicture(item));
      EXPECT_EQ(Text(item, oAmount), "3.00");
      EXPECT_TRUE(DriveWindow(inner).Click(item.BtAb));
    }, outer);
    ASSERT_TRUE(d.Click(Typed(w, 2)));
    ASSERT_TRUE(d.Key(Qt::Key_Insert));
    EXPECT_TRUE(itemForm.Answered());
    if (outer->isVisible()) d.Click(w.BtAb);
  });
  ShownErrors().clear();
  ShowTableForm(links_, 0, 0, "", nullptr, false, "", nullptr, 0, 0);
  EXPECT_TRUE(linksForm.Done());
  EXPECT_TRUE(itemShown);
  EXPECT_EQ(ShownErrors().count(31080405), 0u);
  EXPECT_TRUE(ShownErrors().empty()) << *ShownErrors().begin();
}

// The panel's search box: "Ka" typed goes on in the selection dialog, which stands beside
// the panel without a recent list; the chosen genus is linked and no recent file is written.
TEST_F(LinkedItems, PanelSearchOpensTheSelectionBesideThePanel) {
  ConnectionPanel p;
  ASSERT_NO_FATAL_FAILURE(SetUpPanel(p));
  bool panelShown = false;
  std::string box;
  QRect panelFrame, dialogFrame;
  bool recentShown = true, newEnabled = false;
  // The selection dialog shows as on a desktop: activated once it is up.
  wintest::ActivatedAfterShow desktop("THSelect");
  ModalAnswer panel("THConnect3", [&](QWidget *q) {
    auto *w = static_cast<THConnect3 *>(q);
    panelShown = true;
    panelFrame = q->frameGeometry();
    DriveWindow d(q);
    ModalAnswer select("THSelect", [&](QWidget *sq) {
      auto *s = static_cast<THSelect *>(sq);
      DriveWindow ds(sq);
      EXPECT_TRUE(ds.Type("a"));
      box = ToWin1252(s->Edit1->text());
      dialogFrame = sq->frameGeometry();
      recentShown = s->cbx->isVisible() || s->ListBox2->isVisible();
      newEnabled = s->BtNeu->isEnabled();
      ASSERT_GT(s->ListBox1->count(), 0);
      EXPECT_TRUE(ds.DoubleClick(s->ListBox1->viewport(),
                                 s->ListBox1->visualItemRect(s->ListBox1->item(0)).center()));
    });
    ASSERT_TRUE(d.Click(w->Edit1));
    ASSERT_TRUE(d.Type("K"));
    EXPECT_TRUE(select.Answered());
    EXPECT_EQ(w->ListBox1->count(), 3);
    d.Click(w->BtEnde);
  });
  ConnectionPanelHook(p);
  EXPECT_TRUE(panel.Done());
  ASSERT_TRUE(panelShown);
  EXPECT_EQ(desktop.Count(), 1);
  EXPECT_EQ(UpperCopy(box), "KA");
  // Its left edge on the panel's right edge, moved left only at the screen's edge.
  const int screen = QGuiApplication::primaryScreen()->geometry().width();
  const int beside = panelFrame.left() + panelFrame.width();
  EXPECT_EQ(dialogFrame.left(), beside + dialogFrame.width() >= screen ? screen - dialogFrame.width() - 4 : beside);
  EXPECT_GT(dialogFrame.left(), panelFrame.left());
  EXPECT_FALSE(recentShown);
  EXPECT_TRUE(newEnabled);
  EXPECT_EQ(links_->recordCount, 3);
  for (const auto &entry : fs::directory_iterator(dir_))
    EXPECT_NE(UpperCopy(entry.path().extension().string()), ".FRC") << entry.path();
}


// The panel's search box at a person's pace: "Ka" typed, the "a" sent 0 to 250 ms after the
// "K" to whatever has the keyboard, while the selection dialog comes up or once it is up. The
// dialog's box holds "Ka"; Down and Enter link the first KA... genus, and LINKS keeps it.
TEST_F(LinkedItems, PanelSearchTypedOnGoesOnInTheSelection) {
  std::vector<std::string> sorted = GenusNames();
  std::sort(sorted.begin(), sorted.end());
  const std::vector<std::string> names = GenusNames();
  const auto firstKa = std::find_if(sorted.begin(), sorted.end(), [](const std::string &n) { return n.rfind("KA", 0) == 0; });
  ASSERT_NE(firstKa, sorted.end());
  const int kaGenus = static_cast<int>(std::find(names.begin(), names.end(), *firstKa) - names.begin()) + 1;
  enum When { kWhileOpening, kOnceShown };
  const struct Row {
    int paceMs;
    When when;
  } rows[] = {{0, kWhileOpening}, {60, kWhileOpening}, {120, kWhileOpening}, {250, kWhileOpening}, {120, kOnceShown}};
  const int n = static_cast<int>(std::size(rows));
  ConnectionPanel p;
  ASSERT_NO_FATAL_FAILURE(SetUpPanel(p));
  wintest::KeyboardComesLate desktop("THSelect", 150);
  int rowsDone = 0;
  ModalAnswer panel("THConnect3", [&](QWidget *q) {
    auto *w = static_cast<THConnect3 *>(q);
    DriveWindow d(q);
    for (int i = 0; i < n; ++i) {
      const Row &r = rows[i];
      SCOPED_TRACE("row " + std::to_string(i + 1) + ", " + std::to_string(r.paceMs) + " ms");
      wintest::ModalWatchdog watchdog(8000);
      std::unique_ptr<wintest::PacedKeys> keys;
      std::string box, current;
      ModalAnswer select("THSelect", [&](QWidget *sq) {
        auto *s = static_cast<THSelect *>(sq);
        if (r.when == kOnceShown) keys = std::make_unique<wintest::PacedKeys>("a", r.paceMs, r.paceMs, &desktop);
        wintest::WaitUntil([&] { return keys && keys->Done() && s->Edit1->text().size() >= 2; }, wintest::kStateMs);
        QTest::qWait(30);
        box = ToWin1252(s->Edit1->text());
        DriveWindow ds(sq);
        ASSERT_TRUE(ds.Key(Qt::Key_Down));
        if (QListWidgetItem *it = s->ListBox1->currentItem()) current = TrimmedCopy(ToWin1252(it->text()));
        ASSERT_TRUE(ds.Key(Qt::Key_Return));
      });
      ASSERT_TRUE(d.Click(w->Edit1));
      if (r.when == kWhileOpening) keys = std::make_unique<wintest::PacedKeys>("a", r.paceMs, r.paceMs, &desktop);
      ASSERT_TRUE(d.Type("K"));
      EXPECT_TRUE(select.Answered());
      wintest::WaitUntil([&] { return keys && keys->Done(); }, wintest::kStateMs);
      EXPECT_EQ(keys ? keys->Lost() : -1, 0);
      EXPECT_EQ(UpperCopy(box), "KA");
      EXPECT_EQ(current, *firstKa);
      EXPECT_EQ(w->ListBox1->count(), 3 + i);
      EXPECT_EQ(ToWin1252(w->Edit1->text()), "");
      EXPECT_FALSE(watchdog.Bit());
      rowsDone = i + 1;
    }
    d.Click(w->BtEnde);
  });
  ConnectionPanelHook(p);
  EXPECT_TRUE(panel.Done());
  ASSERT_EQ(rowsDone, n);
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  item_ = names_ = area_ = links_ = nullptr;
  std::string out;
  if (!tabletest::RunDbfread("for r in dbfread.DBF(sys.argv[1]):\n  print('%s %s' % (r['KEY'], r['GENREF']))\n",
                             (dir_ / "LINKS.DBF").string(), out))
    GTEST_SKIP() << "python3-dbfread is missing";
  std::string expected = "1 5\n1 9\n";
  for (int i = 0; i < n; ++i) expected += "1 " + std::to_string(kaGenus) + "\n";
  EXPECT_EQ(out, expected);
}

// The panel's search opens the selection while GENUS.SFX is missing: the "a" typed while the
// build's counter is up (kept up until it was sent) goes on in the dialog's box; one build, the
// index kept and valid.
TEST_F(LinkedItems, PanelSearchTypedOnWhileTheIndexIsBuilt) {
  const IndexProgressService keepProgress = IndexProgressHooks;
  const int32_t keepIndexCount = IndexCount;
  ConnectIndexDialogs();
  IndexCount = 100;
  StartCountHook_Set(&heldcount::Start);
  heldcount::g_counters = 0;
  std::vector<std::string> sorted = GenusNames();
  std::sort(sorted.begin(), sorted.end());
  const auto firstKa = std::find_if(sorted.begin(), sorted.end(), [](const std::string &n) { return n.rfind("KA", 0) == 0; });
  ASSERT_NE(firstKa, sorted.end());
  const std::string sfx = (dir_ / "GENUS.SFX").string();
  ConnectionPanel p;
  ASSERT_NO_FATAL_FAILURE(SetUpPanel(p));
  wintest::KeyboardComesLate desktop(QStringList{"THSelect", "TCount"}, 150);
  int rowsDone = 0;
  ModalAnswer panel("THConnect3", [&](QWidget *q) {
    auto *w = static_cast<THConnect3 *>(q);
    DriveWindow d(q);
    for (int pace : {0, 150, 400}) {
      SCOPED_TRACE(std::to_string(pace) + " ms");
      fs::remove(sfx);
      wintest::ModalWatchdog watchdog(wintest::kStateMs);
      std::string box, current;
      std::unique_ptr<wintest::PacedKeys> keys;
      ModalAnswer select("THSelect", [&](QWidget *sq) {
        auto *s = static_cast<THSelect *>(sq);
        wintest::WaitUntil([&] { return keys && keys->Done() && s->Edit1->text().size() >= 2; }, wintest::kStateMs);
        box = ToWin1252(s->Edit1->text());
        DriveWindow ds(sq);
        ASSERT_TRUE(ds.Key(Qt::Key_Down));
        if (QListWidgetItem *it = s->ListBox1->currentItem()) current = TrimmedCopy(ToWin1252(it->text()));
        ASSERT_TRUE(ds.Key(Qt::Key_Return));
      });
      ASSERT_TRUE(d.Click(w->Edit1));
      const int before = heldcount::g_counters;
      keys = std::make_unique<wintest::PacedKeys>("a", pace, pace, &desktop);
      keys->AfterKey(Qt::Key_K);
      heldcount::g_keys = keys.get();
      ASSERT_TRUE(d.Type("K"));
      EXPECT_TRUE(select.Done());
      wintest::WaitUntil([&] { return keys->Done(); }, wintest::kStateMs);
      heldcount::g_keys = nullptr;
      EXPECT_EQ(heldcount::g_counters - before, 1);
      EXPECT_EQ(heldcount::g_leftWhenUp, 1);
      EXPECT_EQ(UpperCopy(box), "KA");
      EXPECT_EQ(current, *firstKa);
      EXPECT_TRUE(fs::exists(sfx));
      EXPECT_FALSE(watchdog.Bit());
      ++rowsDone;
    }
    d.Click(w->BtEnde);
  });
  ConnectionPanelHook(p);
  heldcount::g_keys = nullptr;
  StartCountHook_Set(nullptr);
  IndexProgressHooks = keepProgress;
  IndexCount = keepIndexCount;
  EXPECT_TRUE(panel.Done());
  EXPECT_EQ(rowsDone, 3);
}

}  // namespace
