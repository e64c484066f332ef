// Replace rules and form programs that change the record, whatever ran them (opening the
// window, Tab, a click, Enter, an arrow key, F7, a button, a move to another record, APPEND):
// the change is on screen and Save is enabled at once, and what the record keeps after
// CLOSE ALL is what was shown. Driven through the event loop as a person types, commands as
// typed, records read back with python3-dbfread.
#include "forms/HDForm6_testutil.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

#include "forms/win/HDForm6.h"
#include "platform/qt/VxText.h"
#include "support/win/win_drive.h"
#include "support/win/win_test_util.h"

using namespace formwin;
using wintest::DriveWindow;
using wintest::ModalAnswer;

namespace {

// Objects of the forms below.
enum : int { oCode = 2, oDescr = 4, oUpper = 6, oChars = 8, oSeen = 10, oButton = 12 };

std::string Padded(const std::string &s, size_t width) {
  std::string out = s.substr(0, width);
  out.resize(width, ' ');
  return out;
}

// Labels and fields of SAMPLE; RULES adds a date and may add a button.
std::string FormText(bool withDate) {
  std::string f = "PAGES\t1\r\n"
                  "LABEL\t1,\"Code\",\"Code\",\"Codigo\"\r\nPOSOBJ\t1024,20,40,80,1,1\r\n"
                  "FLDID\tCODE,2\r\nPOSOBJ\t1024,130,40,150,1,1\r\n"
                  "LABEL\t3,\"Beschreibung\",\"Description\",\"Descripcion\"\r\nPOSOBJ\t1024,20,80,100,1,1\r\n"
                  "FLDID\tDESCR,4\r\nPOSOBJ\t1024,130,80,400,1,1\r\n"
                  "LABEL\t5,\"Code gross\",\"Upper code\",\"Codigo mayuscula\"\r\nPOSOBJ\t1024,20,120,100,1,1\r\n"
                  "FLDID\tUPCODE,6\r\nPOSOBJ\t1024,130,120,150,1,1\r\n"
                  "LABEL\t7,\"Zeichen\",\"Characters\",\"Caracteres\"\r\nPOSOBJ\t1024,20,160,100,1,1\r\n"
                  "FLDID\tNCHARS,8\r\nPOSOBJ\t1024,130,160,80,1,1\r\n";
  if (withDate)
    f += "LABEL\t9,\"Gesehen\",\"Seen\",\"Visto\"\r\nPOSOBJ\t1024,20,200,100,1,1\r\n"
         "FLDID\tSEEN,10\r\nPOSOBJ\t1024,130,200,120,1,1\r\n";
  return f;
}

class RuleChanges : public FormWindowTest {
 protected:
  void SetUp() override {
    FormWindowTest::SetUp();
    Language = 1;
    FormSize = 3;
    keepAsk_ = RequestSave;
    RequestSave = 0;
    InstallFormWindowHooks();
  }
  void TearDown() override {
    RequestSave = keepAsk_;
    FormWindowTest::TearDown();
  }
  // A command line as typed; its error id.
  int32_t Run(const std::string &line) {
    bool quit = false;
    const int32_t r = ExecuteCommandLine(current_, quit, line, nullptr, nullptr);
    if (line == "CLOSE ALL") area_ = current_ = nullptr;
    return r;
  }
  // A table of count records; record n has the code s-0nn and the description descr(n).
  void WriteTable(const std::string &name, bool withDate, int count, const std::function<std::string(int)> &descr) {
    std::vector<tabletest::RawField> fields = {{"CODE", 'C', 12, 0}, {"DESCR", 'C', 120, 0}, {"UPCODE", 'C', 12, 0},
                                               {"NCHARS", 'N', 4, 0}};
    if (withDate) fields.push_back({"SEEN", 'D', 8, 0});
    std::vector<std::string> records;
    for (int n = 1; n <= count; ++n)
      records.push_back(" " + Padded(Code(n), 12) + Padded(descr(n), 120) + Padded("", 12) + "   0" +
                        (withDate ? Padded("", 8) : ""));
    tabletest::WriteBytes(dir_ / (name + ".DBF"), tabletest::BuildDbf(fields, records));
  }
  static std::string Code(int n) {
    char c[16];
    std::snprintf(c, sizeof c, "s-%03d", n);
    return c;
  }
  static std::string Text(TDBEdit &w, int object) { return TrimmedCopy(GetText(w.ObjectControl(object))); }
  static QWidget *Typed(TDBEdit &w, int object) {
    QWidget *c = w.ObjectControl(object);
    if (auto *m = qobject_cast<QPlainTextEdit *>(c)) return m->viewport();
    return c;
  }
  // python3-dbfread's lines of a table, one a record: its fields joined by "|"; false when
  // the reader is missing.
  bool Read(const std::string &table, std::vector<std::string> &lines) {
    std::string out;
    if (!tabletest::RunDbfread("for r in dbfread.DBF(sys.argv[1], encoding='cp437'):\n"
                               "  print('|'.join(str(v) for v in r.values()))\n",
                               (dir_ / table).string(), out))
      return false;
    lines.clear();
    for (size_t at = 0; at < out.size();) {
      const size_t end = out.find('\n', at);
      lines.push_back(out.substr(at, end == std::string::npos ? std::string::npos : end - at));
      at = end == std::string::npos ? out.size() : end + 1;
    }
    return true;
  }

  WorkArea *current_ = nullptr;
  int32_t keepAsk_ = 0;
};

// EDIT 13 on SAMPLE, whose form starts at Code and fills Upper code and Characters by rules:
// the rules' values are on screen with Save enabled before anything is typed; Esc asks in a
// box centred on the screen, and Yes keeps exactly what was shown.
TEST_F(RuleChanges, RulesRunWhenTheWindowOpensShowAndSaveWhatTheyChanged) {
  WriteTable("SAMPLE", false, 20, [](int n) { return n == 13 ? "Leaf-litter;north-beds" : "Record " + std::to_string(n); });
  std::ofstream(dir_ / "SAMPLE.FRM") << FormText(false)
                                     << "F7REPL\t50,UPCODE,UPCASE(CODE),1\r\nF7REPL\t51,NCHARS,LEN(TRIM(DESCR)),10\r\n";
  ASSERT_EQ(Run("OPEN SAMPLE,8"), 0);
  bool asked = false, saveOn = false;
  std::string upper, chars;
  QRect box;
  ModalAnswer form("TDBEdit", [&](QWidget *window) {
    auto &w = *static_cast<TDBEdit *>(window);
    EXPECT_EQ(w.Session().record, 13);
    ModalAnswer question("TFormSub1", [&](QWidget *q) {
      asked = true;
      // What the form shows while it asks.
      upper = Text(w, oUpper);
      chars = Text(w, oChars);
      saveOn = w.BtSp->isEnabled();
      box = q->frameGeometry();
      DriveWindow(q).Click(static_cast<TFormSub1 *>(q)->Button1);
    });
    // Esc at once.
    ASSERT_TRUE(DriveWindow(window).Key(Qt::Key_Escape));
    EXPECT_TRUE(question.Done());
    if (window->isVisible()) DriveWindow(window).Click(w.BtAb);
  });
  EXPECT_EQ(Run("EDIT 13"), 0);
  EXPECT_TRUE(form.Done());
  ASSERT_TRUE(asked);
  EXPECT_EQ(upper, "S-013");
  EXPECT_EQ(chars, "22");
  EXPECT_TRUE(saveOn);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_LE(std::abs(box.center().x() - screen.center().x()), 2) << box.x();
  EXPECT_LE(std::abs(box.center().y() - screen.center().y()), 2) << box.y();
  ASSERT_EQ(Run("CLOSE ALL"), 0);
  std::vector<std::string> lines;
  if (!Read("SAMPLE.DBF", lines)) GTEST_SKIP() << "python3-dbfread is missing";
  ASSERT_GE(lines.size(), 20u);
  EXPECT_EQ(lines[12], "s-013|Leaf-litter;north-beds|" + upper + "|" + chars);
  EXPECT_EQ(lines[11], "s-012|Record 12||0");
}

// Each path that runs a rule (or a button's program) x each kind of target field: the value
// is shown and Save enabled at once, and Save keeps it. Every row works on records of its own.
TEST_F(RuleChanges, EveryPathShowsWhatItChanged) {
  enum Path { kEditStart, kEntryProgram, kAppendStart, kTab, kClick, kEnter, kDown, kF7, kF7Program, kButton, kNext,
              kPageDown };
  enum Target { kC, kN, kD };
  static const char *const kField[] = {"UPCODE", "NCHARS", "SEEN"};
  static const int kObject[] = {oUpper, oChars, oSeen};
  // Values from the code: blank gives X and 1, s-0nn typed on as s-0nnx gives XS-0NNX and 7.
  static const char *const kExpr[] = {"'X'+UPCASE(TRIM(CODE))", "LEN(TRIM(CODE))+1", "'20240315'"};
  const struct Row {
    Path path;
    Target target;
    const char *name;
  } rows[] = {
      {kEditStart, kC, "EDIT start, C"},   {kEditStart, kN, "EDIT start, N"},   {kEditStart, kD, "EDIT start, D"},
      {kEntryProgram, kC, "entry program, C"}, {kEntryProgram, kN, "entry program, N"},
      {kEntryProgram, kD, "entry program, D"},
      {kAppendStart, kC, "APPEND, C"},     {kAppendStart, kN, "APPEND, N"},     {kAppendStart, kD, "APPEND, D"},
      {kTab, kC, "Tab, C"},                {kTab, kN, "Tab, N"},                {kTab, kD, "Tab, D"},
      {kClick, kC, "click, C"},            {kClick, kN, "click, N"},            {kClick, kD, "click, D"},
      {kEnter, kC, "Enter, C"},            {kEnter, kN, "Enter, N"},            {kEnter, kD, "Enter, D"},
      {kDown, kC, "Down, C"},              {kDown, kN, "Down, N"},              {kDown, kD, "Down, D"},
      {kF7, kC, "F7, C"},                  {kF7, kN, "F7, N"},                  {kF7, kD, "F7, D"},
      {kF7Program, kC, "F7 program, C"},   {kF7Program, kN, "F7 program, N"},   {kF7Program, kD, "F7 program, D"},
      {kButton, kC, "button, C"},          {kButton, kN, "button, N"},          {kButton, kD, "button, D"},
      {kNext, kC, "Next, C"},              {kNext, kN, "Next, N"},              {kNext, kD, "Next, D"},
      {kPageDown, kC, "Page Down, C"},     {kPageDown, kN, "Page Down, N"},     {kPageDown, kD, "Page Down, D"},
  };
  const int n = static_cast<int>(std::size(rows));
  // Rows use records 1..2n (a move goes from 2i-1 to 2i); APPEND adds records after them.
  WriteTable("RULES", true, 2 * n, [](int r) { return "Record " + std::to_string(r); });
  ASSERT_EQ(Run("OPEN RULES,8"), 0);
  std::map<int, std::pair<Target, std::string>> expected;  // record -> target, dbfread text
  int appended = 2 * n;
  for (int i = 0; i < n; ++i) {
    const Row &r = rows[i];
    SCOPED_TRACE(r.name);
    const bool typed = r.path == kTab || r.path == kClick || r.path == kEnter || r.path == kDown;
    // Typing changes the record: the rule that waits for a change runs when the field is left.
    const int kind = typed ? 10 : r.path == kF7 ? 3 : 1;
    std::string form = FormText(true);
    // The program of a button or of an F7 rule sets the target as the rule would.
    // (A program moves a date into a date field as it is shown.)
    std::ofstream(dir_ / "PRESS.PRF", std::ios::trunc)
        << "MOV " << kField[r.target] << "," << (r.target == kD ? "'15.03.2024'" : kExpr[r.target]) << "\n";
    // The entry program runs before the window is up; the rules run after it.
    fs::remove(dir_ / "RULES.ENT");
    if (r.path == kEntryProgram) std::ofstream(dir_ / "RULES.ENT") << "MOV DESCR,'Entered'\n";
    if (r.path == kButton) {
      form += "LBACTION\t12,0,PRESS.PRF,17\r\nPOSOBJ\t1024,300,200,120,1,1\r\n"
              "FLDLBL\t1024,\"Druecken\",\"Press\"\r\n";
    } else if (r.path == kF7Program) {
      form += std::string("F7REPL\t50,") + kField[r.target] + ",PRESS.PRF,20\r\n";
    } else {
      form += std::string("F7REPL\t50,") + kField[r.target] + "," + kExpr[r.target] + "," + std::to_string(kind) + "\r\n";
    }
    std::ofstream(dir_ / "RULES.FRM", std::ios::trunc) << form;
    const int first = 2 * i + 1;
    const int record = r.path == kAppendStart ? ++appended : r.path == kNext || r.path == kPageDown ? first + 1 : first;
    const std::string code = r.path == kAppendStart ? "" : Code(record) + (typed ? "x" : "");
    const std::string shown[] = {"X" + UpperCopy(code), std::to_string(code.size() + 1), "15.03.2024"};
    const std::string saved[] = {shown[0], shown[1], "2024-03-15"};
    // Page Down moves with the focus staying in Code: no field is entered on the new record, so
    // no rule runs there, nothing is shown changed and nothing asks or is written.
    const bool ruleRuns = r.path != kPageDown;
    bool shownOk = false;
    ModalAnswer answer("TDBEdit", [&](QWidget *window) {
      auto &w = *static_cast<TDBEdit *>(window);
      DriveWindow d(window);
      auto *code = qobject_cast<QPlainTextEdit *>(w.ObjectControl(oCode));
      ASSERT_NE(code, nullptr);
      ASSERT_TRUE(wintest::WaitUntil([&] { return QApplication::focusWidget() == code; }, wintest::kStateMs));
      switch (r.path) {
        case kEditStart: case kAppendStart: break;
        case kEntryProgram: EXPECT_EQ(Text(w, oDescr), "Entered"); break;
        case kTab: case kClick: case kEnter: case kDown:
          ASSERT_TRUE(d.Key(Qt::Key_End));
          ASSERT_TRUE(d.Type("x"));
          if (r.path == kClick) {
            ASSERT_TRUE(d.Click(Typed(w, oDescr)));
          } else {
            ASSERT_TRUE(d.Key(r.path == kTab ? Qt::Key_Tab : r.path == kEnter ? Qt::Key_Return : Qt::Key_Down));
          }
          ASSERT_NE(QApplication::focusWidget(), code);
          break;
        case kF7: case kF7Program:
          ASSERT_TRUE(d.Click(Typed(w, kObject[r.target])));
          EXPECT_FALSE(w.BtSp->isEnabled());
          ASSERT_TRUE(d.Key(Qt::Key_F7));
          break;
        case kButton:
          EXPECT_FALSE(w.BtSp->isEnabled());
          ASSERT_TRUE(d.Click(w.ObjectControl(oButton)));
          break;
        case kNext:
        case kPageDown:
          ASSERT_EQ(w.Session().record, first);
          if (r.path == kNext) ASSERT_TRUE(d.Click(w.BtFw));
          else ASSERT_TRUE(d.Key(Qt::Key_PageDown));
          ASSERT_EQ(w.Session().record, first + 1);
          break;
      }
      ASSERT_EQ(w.Session().record, record);
      if (ruleRuns) {
        EXPECT_EQ(Text(w, kObject[r.target]), shown[r.target]);
        EXPECT_TRUE(w.BtSp->isEnabled());
        shownOk = Text(w, kObject[r.target]) == shown[r.target] && w.BtSp->isEnabled();
        ASSERT_TRUE(d.Click(w.BtSp));
      } else {
        EXPECT_EQ(Text(w, kObject[r.target]), r.target == kN ? "0" : "");
        EXPECT_FALSE(w.BtSp->isEnabled());
        // Nothing changed: Esc asks nothing.
        ASSERT_TRUE(d.Key(Qt::Key_Escape));
        shownOk = true;
      }
      EXPECT_TRUE(d.WaitGone(2000));
    });
    ASSERT_EQ(Run(r.path == kAppendStart ? std::string("APPEND") : "EDIT " + std::to_string(first)), 0);
    ASSERT_TRUE(answer.Done());
    EXPECT_TRUE(shownOk);
    if (ruleRuns) expected[record] = {r.target, saved[r.target]};
    else expected[record] = {r.target, r.target == kN ? "0" : ""};
  }
  ASSERT_EQ(Run("CLOSE ALL"), 0);
  std::vector<std::string> lines;
  if (!Read("RULES.DBF", lines)) GTEST_SKIP() << "python3-dbfread is missing";
  ASSERT_EQ(static_cast<int>(lines.size()), appended);
  for (const auto &[record, want] : expected) {
    // CODE|DESCR|UPCODE|NCHARS|SEEN
    std::vector<std::string> f;
    for (size_t at = 0;;) {
      const size_t bar = lines[static_cast<size_t>(record - 1)].find('|', at);
      f.push_back(lines[static_cast<size_t>(record - 1)].substr(at, bar == std::string::npos ? std::string::npos : bar - at));
      if (bar == std::string::npos) break;
      at = bar + 1;
    }
    ASSERT_EQ(f.size(), 5u) << lines[static_cast<size_t>(record - 1)];
    const std::string got = want.first == kC ? f[2] : want.first == kN ? f[3] : f[4];
    EXPECT_EQ(got, want.second == "" && want.first == kD ? "None" : want.second) << "record " << record << ": "
                                                                                 << lines[static_cast<size_t>(record - 1)];
  }
}

// F10 and F12 save and close the window; with nothing changed they close it all the same and
// write nothing.
TEST_F(RuleChanges, SaveKeysCloseTheWindowChangedOrNot) {
  WriteTable("SAMPLE", false, 4, [](int r) { return "Record " + std::to_string(r); });
  std::ofstream(dir_ / "SAMPLE.FRM") << FormText(false);
  ASSERT_EQ(Run("OPEN SAMPLE,8"), 0);
  const struct {
    Qt::Key key;
    bool typed;
  } rows[] = {{Qt::Key_F10, true}, {Qt::Key_F10, false}, {Qt::Key_F12, true}, {Qt::Key_F12, false}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i + 1);
    bool gone = false;
    ModalAnswer answer("TDBEdit", [&](QWidget *window) {
      DriveWindow d(window);
      if (rows[i].typed) {
        ASSERT_TRUE(d.Key(Qt::Key_End));
        ASSERT_TRUE(d.Type("x"));
      }
      ASSERT_TRUE(d.Key(rows[i].key));
      gone = d.WaitGone(2000);
      if (!gone) wintest::GiveUp(window);
    });
    ASSERT_EQ(Run("EDIT " + std::to_string(i + 1)), 0);
    EXPECT_TRUE(answer.Done());
    EXPECT_TRUE(gone);
  }
  ASSERT_EQ(Run("CLOSE ALL"), 0);
  std::vector<std::string> lines;
  if (!Read("SAMPLE.DBF", lines)) GTEST_SKIP() << "python3-dbfread is missing";
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "s-001x|Record 1||0");
  EXPECT_EQ(lines[1], "s-002|Record 2||0");
  EXPECT_EQ(lines[2], "s-003x|Record 3||0");
  EXPECT_EQ(lines[3], "s-004|Record 4||0");
}

}  // namespace
