// What is typed into a data-entry form is what is shown and stored, or refused with a word:
// typing kept across every redisplay (field events, Backspace, rules, programs, buttons,
// pages, moves and saves) in forms without and with replace rules, numbers too wide refused
// when their field is left, saves that fail keeping the window open and writing nothing,
// picture names selected on entry, left fields without a selection. Driven through the event
// loop as a person types, boxes answered while they are up, commands as typed, tables read
// back with python3-dbfread after CLOSE ALL.
#include "forms/HDForm6_testutil.h"
// The engine headers come before Qt's, whose "slots" is a macro.
#include "commands/HDPrgSelect.h"
#include "common/saved_globals.h"
#include "forms/HDConnect4.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

#include "common/vx_file_size_limit.h"
#include "common/vx_typed_chars.h"
#include "common/vx_small_screen.h"
#include "engine/HDIO.h"
#include "engine/HDIbuild.h"
#include "engine/HDUSE.h"
#include "engine/win/HDMemo.h"
#include "forms/win/HDForm6.h"
#include "forms/win/HDForm6edit.h"
#include "forms/win/HDSelect3.h"
#include "platform/qt/VxImageFile.h"
#include "platform/qt/VxText.h"
#include "support/win/HWError3.h"
#include "support/win/HWMsgBox.h"
#include "support/win/HWTEdit2.h"
#include "support/win/win_drive.h"
#include "support/win/win_paced_keys.h"
#include "support/win/win_test_util.h"

using namespace formwin;
using wintest::DriveWindow;
using wintest::ModalAnswer;

namespace {

std::string Padded(const std::string &s, size_t width) {
  std::string out = s.substr(0, width);
  out.resize(width, ' ');
  return out;
}

std::string RightAligned(const std::string &s, size_t width) {
  return s.size() >= width ? s.substr(0, width) : std::string(width - s.size(), ' ') + s;
}

// Answers every message box and error window that comes up while it lives, with OK, and
// keeps what they told the person.
class Boxes : public QObject {
 public:
  Boxes() {
    timer_.setInterval(3);
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start();
  }
  std::vector<std::string> told;
  // Whether a box told something containing text since the last Clear.
  bool Told(const std::string &text) const {
    for (const std::string &t : told)
      if (t.find(text) != std::string::npos) return true;
    return false;
  }
  void Clear() { told.clear(); }

 private:
  void Poll() {
    QWidget *w = QApplication::activeModalWidget();
    if (!w || !w->isVisible()) return;
    if (auto *m = qobject_cast<QMessageBox *>(w); m && m->objectName() == "MsgBox") {
      told.push_back(ToWin1252(m->text()));
      DriveWindow(w).Key(Qt::Key_Return);
    } else if (auto *e = qobject_cast<TErrorMes *>(w)) {
      told.push_back(ToWin1252(e->Label2->text() + " / " + e->Label3->text()));
      DriveWindow::Click(e->OKBut);
    }
  }
  QTimer timer_;
};

class TypedValues : public FormWindowTest {
 protected:
  void SetUp() override {
    FormWindowTest::SetUp();
    Language = 1;
    FormSize = 3;
    RequestSave = 0;
    ConnRequestSave = 0;
    InstallFormWindowHooks();
    InstallTextEditorHooks();
    MsgBoxHook = ShowWindowMsgBox;
    ErrorDialogHook = ShowErrorDialog;
  }
  // A command line as typed; its error id. The error it leaves is the command window's to
  // show: dropped here.
  int32_t Run(const std::string &line) {
    bool quit = false;
    const int32_t r = ExecuteCommandLine(current_, quit, line, nullptr, nullptr);
    if (line == "CLOSE ALL") area_ = current_ = nullptr;
    ClearErrorStack();
    return r;
  }
  // The form window a command opens, with script run on it as it is shown; the window is
  // left with Cancel (and No to the question) when the script left it open. The command's
  // error id.
  int32_t Window(const std::string &command, const std::function<void(TDBEdit &, DriveWindow &)> &script) {
    bool ran = false;
    // A window nobody answers fails the row instead of stopping the test.
    wintest::ModalWatchdog watchdog(60000);
    ModalAnswer answer("TDBEdit", [&](QWidget *window) {
      ran = true;
      auto &w = *static_cast<TDBEdit *>(window);
      DriveWindow d(window);
      // The window gives the focus to its first field as it comes up.
      EXPECT_TRUE(wintest::WaitUntil([&] { return QApplication::focusWidget() && QApplication::focusWidget()->window() == window; }, wintest::kStateMs));
      script(w, d);
      if (window->isVisible()) {
        ModalAnswer no("TFormSub1", [](QWidget *q) { DriveWindow::Click(static_cast<TFormSub1 *>(q)->Button2); });
        d.Click(w.BtAb);
        if (window->isVisible()) wintest::GiveUp(window);
      }
    });
    const int32_t r = Run(command);
    EXPECT_TRUE(ran) << command;
    return r;
  }
  static QPlainTextEdit *Edit(TDBEdit &w, int object) { return qobject_cast<QPlainTextEdit *>(w.ObjectControl(object)); }
  static std::string Text(TDBEdit &w, int object) { return TrimmedCopy(GetText(w.ObjectControl(object))); }
  // Where a person clicks to type into an object.
  static QWidget *Typed(TDBEdit &w, int object) {
    QWidget *c = w.ObjectControl(object);
    if (auto *m = qobject_cast<QPlainTextEdit *>(c)) return m->viewport();
    return c;
  }
  static bool SelectedWhole(TDBEdit &w, int object) {
    QPlainTextEdit *m = Edit(w, object);
    return m && !m->toPlainText().isEmpty() && m->textCursor().selectedText() == m->toPlainText();
  }
  static bool Has(TDBEdit &w, int object) { return QApplication::focusWidget() == w.ObjectControl(object); }
  // Clicks the object and types text into it.
  static void ClickType(TDBEdit &w, DriveWindow &d, int object, const QString &text) {
    ASSERT_TRUE(d.Click(Typed(w, object)));
    ASSERT_TRUE(wintest::WaitUntil([&] { return Has(w, object); }, wintest::kStateMs));
    ASSERT_TRUE(d.Type(text));
  }
  // Esc, answered Yes.
  static void EscYes(DriveWindow &d) {
    bool asked = false;
    ModalAnswer yes("TFormSub1", [&](QWidget *q) {
      asked = true;
      DriveWindow::Click(static_cast<TFormSub1 *>(q)->Button1);
    });
    ASSERT_TRUE(d.Key(Qt::Key_Escape));
    EXPECT_TRUE(asked);
  }

  // The records of a table as python3-dbfread reads them: the fields named, joined by "|";
  // numbers with the field's decimals, nothing for a blank. False when the reader is missing.
  bool Rows(const std::string &table, const std::vector<std::string> &fields, std::vector<std::string> &rows) {
    std::string out;
    const std::string script =
        "t = dbfread.DBF(sys.argv[1], encoding='cp437', ignore_missing_memofile=True)\n"
        "dec = dict((f.name, f.decimal_count) for f in t.fields)\n"
        "names = sys.argv[2].split(',')\n"
        "for r in t:\n"
        "  out = []\n"
        "  for n in names:\n"
        "    v = r[n]\n"
        "    out.append('' if v is None else '%.*f' % (dec[n], v) if isinstance(v, float) else str(v))\n"
        "  print('|'.join(out))\n";
    std::string names;
    for (const std::string &f : fields) names += (names.empty() ? "" : ",") + f;
    std::string program = "import sys, dbfread\n" + script;
    if (tabletest::RunProgram({"/usr/bin/python3", "-c", "import dbfread"}, out) != 0) return false;
    EXPECT_EQ(tabletest::RunProgram({"/usr/bin/python3", "-c", program, (dir_ / table).string(), names}, out), 0) << out;
    rows.clear();
    for (size_t at = 0; at < out.size();) {
      const size_t end = out.find('\n', at);
      rows.push_back(out.substr(at, end == std::string::npos ? std::string::npos : end - at));
      at = end == std::string::npos ? out.size() : end + 1;
    }
    return true;
  }

  // WIDE: C1 C(1), CNAME C(30), N1 N(1), N3 N(3) with a field event, NBIG N(12,4), EVN N(4),
  // FLAG L; record n is named "Wide record number n", N3 holds 100 + n, NBIG n x 1.5. Its
  // form has no replace rules; WIDE.EVT sets EVN to 77.
  enum : int { oC1 = 2, oName = 4, oN1 = 6, oN3 = 8, oNBig = 10, oEvn = 12, oFlag = 14 };
  void WriteWide(int count) {
    std::vector<std::string> records;
    for (int n = 1; n <= count; ++n) {
      char big[32];
      std::snprintf(big, sizeof big, "%.4f", n * 1.5);
      records.push_back(" X" + Padded("Wide record number " + std::to_string(n), 30) + std::to_string(n % 10) +
                        std::to_string(100 + n) + RightAligned(big, 12) + "   0F");
    }
    tabletest::WriteBytes(dir_ / "WIDE.DBF", tabletest::BuildDbf({{"C1", 'C', 1, 0}, {"CNAME", 'C', 30, 0},
                                                                  {"N1", 'N', 1, 0}, {"N3", 'N', 3, 0},
                                                                  {"NBIG", 'N', 12, 4}, {"EVN", 'N', 4, 0},
                                                                  {"FLAG", 'L', 1, 0}},
                                                                 records));
    WriteWideForm(false);
    std::ofstream(dir_ / "WIDE.EVT", std::ios::binary) << "MOV EVN,77\r\n";
  }
  // The form of WIDE; with rules, one that runs on entering and leaving every field and
  // changes nothing (C1 is X already).
  void WriteWideForm(bool rules) {
    std::string form = "PAGES\t1\r\n";
    const char *const names[] = {"C1", "CNAME", "N1", "N3", "NBIG", "EVN", "FLAG"};
    for (int i = 0; i < 7; ++i) {
      const int label = 2 * i + 1, y = 40 + 40 * i;
      form += "LABEL\t" + std::to_string(label) + ",\"" + names[i] + "\",\"" + names[i] + "\",\"" + names[i] + "\"\r\n";
      form += "POSOBJ\t1024,20," + std::to_string(y) + ",100,1,1\r\n";
      form += std::string("FLDID\t") + names[i] + "," + std::to_string(label + 1) + (i == 3 ? ",0,1" : "") + "\r\n";
      form += "POSOBJ\t1024,130," + std::to_string(y) + "," + (i == 1 ? "300" : "120") + ",1,1\r\n";
    }
    if (rules) form += "F7REPL\t50,C1,'X',1\r\n";
    std::ofstream(dir_ / "WIDE.FRM", std::ios::binary | std::ios::trunc) << form;
  }
  std::vector<std::string> WideRows() {
    std::vector<std::string> rows;
    if (!Rows("WIDE.DBF", {"C1", "CNAME", "N1", "N3", "NBIG", "EVN", "FLAG"}, rows)) return {};
    return rows;
  }
  static std::string WideRow(int n, const std::string &name = "", int n1 = -1, int n3 = -1, const std::string &big = "",
                             int evn = 0) {
    char b[32];
    std::snprintf(b, sizeof b, "%.4f", n * 1.5);
    return "X|" + (name.empty() ? "Wide record number " + std::to_string(n) : name) + "|" +
           std::to_string(n1 < 0 ? n % 10 : n1) + "|" + std::to_string(n3 < 0 ? 100 + n : n3) + "|" +
           (big.empty() ? std::string(b) : big) + "|" + std::to_string(evn) + "|False";
  }

  WorkArea *current_ = nullptr;
  vxtest::Saved<decltype(ConnectionPanelHook), decltype(ConnectionSelectHook), decltype(FormPictureFileHook),
                decltype(FormAlbumHook), decltype(ProgramAlbumHooks), decltype(LayoutEditorWindowHook),
                decltype(SelectWindowHook), decltype(SelectLinkedRecordHook), decltype(ProgramSelectHook),
                decltype(MemoEditorHook), decltype(TextFileEditorHook), decltype(FieldListEditorHook)>
      hooks_{ConnectionPanelHook, ConnectionSelectHook, FormPictureFileHook, FormAlbumHook, ProgramAlbumHooks,
             LayoutEditorWindowHook, SelectWindowHook, SelectLinkedRecordHook, ProgramSelectHook,
             MemoEditorHook, TextFileEditorHook, FieldListEditorHook};
};

// The rows of the issue on WIDE, whose form has no replace rules: what was typed stays on
// screen through the field event, Backspace on a number and on the check box, and is what
// the table keeps; Backspace makes a number 0 that the next digits replace; a number too wide
// for its field is refused with a word when the field is left, by Tab, a click or F10.
TEST_F(TypedValues, TheIssueRowsShowAndKeepWhatWasTyped) {
  WriteWide(10);
  ASSERT_EQ(Run("OPEN WIDE,8"), 0);
  Boxes boxes;
  // Name typed, then a number with a field event.
  EXPECT_EQ(Window("EDIT 6", [&](TDBEdit &w, DriveWindow &d) {
              ClickType(w, d, oName, "Changed");
              ASSERT_TRUE(d.Key(Qt::Key_Tab));
              ClickType(w, d, oN3, "42");
              ASSERT_TRUE(d.Key(Qt::Key_Tab));
              EXPECT_EQ(Text(w, oEvn), "77");
              EXPECT_EQ(Text(w, oName), "Changed");
              EXPECT_EQ(Text(w, oN3), "42");
              ASSERT_TRUE(d.Key(Qt::Key_F10));
              EXPECT_TRUE(d.WaitGone(3000));
            }),
            0);
  // A new record typed field after field, the field event on the way.
  EXPECT_EQ(Window("APPEND", [&](TDBEdit &w, DriveWindow &d) {
              ASSERT_TRUE(wintest::WaitUntil([&] { return Has(w, oC1); }, wintest::kStateMs));
              for (const char *t : {"A", "Appended", "3", "12"}) {
                ASSERT_TRUE(d.Type(t));
                ASSERT_TRUE(d.Key(Qt::Key_Tab));
              }
              EXPECT_EQ(Text(w, oC1), "A");
              EXPECT_EQ(Text(w, oName), "Appended");
              EXPECT_EQ(Text(w, oN1), "3");
              EXPECT_EQ(Text(w, oN3), "12");
              EXPECT_EQ(Text(w, oEvn), "77");
              ASSERT_TRUE(d.Key(Qt::Key_F10));
              EXPECT_TRUE(d.WaitGone(3000));
            }),
            0);
  // Backspace on a number: 0, selected whole, and the digit typed replaces it.
  EXPECT_EQ(Window("EDIT 8", [&](TDBEdit &w, DriveWindow &d) {
              ClickType(w, d, oName, "Kept");
              ASSERT_TRUE(d.Key(Qt::Key_Tab));
              ASSERT_TRUE(Has(w, oN1));
              EXPECT_TRUE(SelectedWhole(w, oN1));
              ASSERT_TRUE(d.Key(Qt::Key_Backspace));
              EXPECT_EQ(Text(w, oName), "Kept");
              EXPECT_EQ(Text(w, oN1), "0");
              EXPECT_TRUE(SelectedWhole(w, oN1));
              ASSERT_TRUE(d.Type("4"));
              EXPECT_EQ(Text(w, oN1), "4");
              EXPECT_EQ(Text(w, oName), "Kept");
              ASSERT_TRUE(d.Key(Qt::Key_F10));
              EXPECT_TRUE(d.WaitGone(3000));
            }),
            0);
  // Backspace on the check box.
  EXPECT_EQ(Window("EDIT 7", [&](TDBEdit &w, DriveWindow &d) {
              ClickType(w, d, oName, "Flag row");
              auto *flag = qobject_cast<QCheckBox *>(w.ObjectControl(oFlag));
              ASSERT_NE(flag, nullptr);
              ASSERT_TRUE(d.Click(flag));
              EXPECT_TRUE(flag->isChecked());
              ASSERT_TRUE(d.Key(Qt::Key_Backspace));
              EXPECT_FALSE(flag->isChecked());
              EXPECT_EQ(Text(w, oName), "Flag row");
              ASSERT_TRUE(d.Key(Qt::Key_F10));
              EXPECT_TRUE(d.WaitGone(3000));
            }),
            0);
  // Backspace on 109 selected by the click, then 55.
  EXPECT_EQ(Window("EDIT 9", [&](TDBEdit &w, DriveWindow &d) {
              ASSERT_TRUE(d.Click(Typed(w, oN3)));
              EXPECT_TRUE(SelectedWhole(w, oN3));
              EXPECT_EQ(Text(w, oN3), "109");
              ASSERT_TRUE(d.Key(Qt::Key_Backspace));
              EXPECT_EQ(Text(w, oN3), "0");
              EXPECT_TRUE(SelectedWhole(w, oN3));
              ASSERT_TRUE(d.Type("55"));
              EXPECT_EQ(Text(w, oN3), "55");
              ASSERT_TRUE(d.Key(Qt::Key_Tab));
              ASSERT_TRUE(d.Key(Qt::Key_F10));
              EXPECT_TRUE(d.WaitGone(3000));
            }),
            0);
  // Numbers too wide for N(12,4): refused when the field is left by Tab or a click, with the
  // field named; the field holds its value again and the rest of the record is saved.
  const struct Wide {
    int record;
    const char *typed;
    bool byClick;
  } wides[] = {{4, "99999999", false}, {5, "123456789,12", true}};
  for (const Wide &r : wides) {
    SCOPED_TRACE(r.typed);
    boxes.Clear();
    EXPECT_EQ(Window("EDIT " + std::to_string(r.record), [&](TDBEdit &w, DriveWindow &d) {
                ClickType(w, d, oN3, "55");
                ClickType(w, d, oNBig, r.typed);
                EXPECT_TRUE(boxes.told.empty());
                if (r.byClick) ASSERT_TRUE(d.Click(Typed(w, oName)));
                else ASSERT_TRUE(d.Key(Qt::Key_Tab));
                ASSERT_TRUE(wintest::WaitUntil([&] { return !boxes.told.empty(); }, wintest::kStateMs));
                EXPECT_TRUE(boxes.Told(MsgText(2351) + " NBIG: " + r.typed)) << (boxes.told.empty() ? "" : boxes.told[0]);
                char held[32];
                std::snprintf(held, sizeof held, "%.4f", r.record * 1.5);
                EXPECT_EQ(Text(w, oNBig), held);
                EXPECT_EQ(Text(w, oN3), "55");
                ASSERT_TRUE(d.Key(Qt::Key_F10));
                EXPECT_TRUE(d.WaitGone(3000));
              }),
              0);
    EXPECT_EQ(boxes.told.size(), 1u);
  }
  // F10 in the field: the number is refused, the window stays for a look, F10 again saves.
  boxes.Clear();
  EXPECT_EQ(Window("EDIT 3", [&](TDBEdit &w, DriveWindow &d) {
              ClickType(w, d, oName, "Three");
              ClickType(w, d, oNBig, "99999999");
              ASSERT_TRUE(d.Key(Qt::Key_F10));
              ASSERT_TRUE(wintest::WaitUntil([&] { return !boxes.told.empty(); }, wintest::kStateMs));
              EXPECT_TRUE(boxes.Told(MsgText(2351) + " NBIG: 99999999"));
              EXPECT_TRUE(w.isVisible());
              EXPECT_EQ(Text(w, oNBig), "4.5000");
              EXPECT_TRUE(SelectedWhole(w, oNBig));
              EXPECT_EQ(Text(w, oName), "Three");
              ASSERT_TRUE(d.Key(Qt::Key_F10));
              EXPECT_TRUE(d.WaitGone(3000));
            }),
            0);
  ASSERT_EQ(Run("CLOSE ALL"), 0);
  const std::vector<std::string> rows = WideRows();
  if (rows.empty()) GTEST_SKIP() << "python3-dbfread is missing";
  ASSERT_EQ(rows.size(), 11u);
  EXPECT_EQ(rows[2], WideRow(3, "Three"));
  EXPECT_EQ(rows[3], WideRow(4, "", -1, 55, "", 77));
  EXPECT_EQ(rows[4], WideRow(5, "", -1, 55, "", 77));
  EXPECT_EQ(rows[5], WideRow(6, "Changed", -1, 42, "", 77));
  EXPECT_EQ(rows[6], WideRow(7, "Flag row"));
  EXPECT_EQ(rows[7], WideRow(8, "Kept", 4));
  EXPECT_EQ(rows[8], WideRow(9, "", -1, 55, "", 77));
  EXPECT_EQ(rows[10], "A|Appended|3|12|0.0000|77|False");
  for (int n : {1, 2, 10}) EXPECT_EQ(rows[static_cast<size_t>(n - 1)], WideRow(n));
}

// A text field typed or pasted into: what it shows is what the table keeps (code page 437 by
// the system's own table, read back by python3-dbfread); a character the table cannot hold is
// not taken, and a notice names it.
TEST_F(TypedValues, AFieldKeepsWhatItShowsAndNamesWhatItCannotTake) {
  const size_t count = std::size(vxtyped::kRows);
  WriteWide(static_cast<int>(2 * count));
  ASSERT_EQ(Run("OPEN WIDE,8"), 0);
  Boxes boxes;
  std::vector<QString> want;
  int record = 0;
  for (bool pasted : {false, true})
    for (const vxtyped::CharRow &r : vxtyped::kRows) {
      SCOPED_TRACE(std::string(pasted ? "pasted, " : "typed, ") + r.name);
      const QString shown = vxtyped::Shown(r, pasted);
      want.push_back(shown);
      vxtyped::HideNotice();
      EXPECT_EQ(Window("EDIT " + std::to_string(++record), [&](TDBEdit &w, DriveWindow &d) {
                  ASSERT_TRUE(d.Click(Typed(w, oName)));
                  ASSERT_TRUE(wintest::WaitUntil([&] { return Has(w, oName); }, wintest::kStateMs));
                  ASSERT_TRUE(d.Key(Qt::Key_A, Qt::ControlModifier));
                  ASSERT_TRUE(d.Key(Qt::Key_Delete));
                  vxtyped::Enter(w.windowHandle(), r, pasted);
                  EXPECT_EQ(Edit(w, oName)->toPlainText().trimmed(), shown);
                  const QString named = pasted ? r.pastedNamed : r.typedNamed;
                  if (!named.isEmpty()) EXPECT_TRUE(vxtyped::NoticeNames(named));
                  ASSERT_TRUE(d.Key(Qt::Key_F10));
                  EXPECT_TRUE(d.WaitGone(3000));
                }),
                0);
    }
  EXPECT_TRUE(boxes.told.empty());
  ASSERT_EQ(Run("CLOSE ALL"), 0);
  std::vector<std::string> rows;
  if (!Rows("WIDE.DBF", {"CNAME"}, rows)) GTEST_SKIP() << "python3-dbfread is missing";
  ASSERT_EQ(rows.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    QString read;  // what a code page 437 reader sees
    for (unsigned char c : vxtyped::InOem(want[i])) read += QChar(OemUnicodeTable[c]);
    EXPECT_EQ(rows[i], read.toStdString()) << i;
  }
}

// A picture field holding PIC2.JPG, entered by a click, Tab, Shift+Tab or Down: its name is
// selected whole, the name typed replaces it, and the picture shown is the one named; a name
// of no file shows none. What the table keeps is the name shown.
TEST_F(TypedValues, APictureNameIsSelectedOnEntryAndThePictureShownIsTheOneNamed) {
  enum : int { oPicName = 2, oPic = 4 };
  std::vector<std::string> records;
  for (int n = 1; n <= 5; ++n) records.push_back(" " + Padded("Picture " + std::to_string(n), 20) + Padded("PIC2.JPG", 60));
  tabletest::WriteBytes(dir_ / "PICS.DBF", tabletest::BuildDbf({{"NAME", 'C', 20, 0}, {"PIC", 'C', 60, 0}}, records));
  std::ofstream(dir_ / "PICS.VX2", std::ios::binary) << "TYPE\tPIC TO GRAPHIC\r\n";
  std::ofstream(dir_ / "PICS.FRM", std::ios::binary)
      << "PAGES\t1\r\nFLDID\tNAME,2\r\nPOSOBJ\t1024,130,40,200,1,1\r\nFLDID\tPIC,4\r\nPOSOBJ\t1024,130,80,400,250,1\r\n";
  fs::copy_file(fs::path(VX_FIXTURES) / "pictures" / "base.jpg", dir_ / "PIC1.JPG");
  fs::copy_file(fs::path(VX_FIXTURES) / "pictures" / "gray.jpg", dir_ / "PIC2.JPG");
  // The mean colour of a picture, to tell the two apart.
  auto mean = [](const QImage &image) {
    double r = 0, g = 0, b = 0;
    const QImage im = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < im.height(); ++y)
      for (int x = 0; x < im.width(); ++x) {
        const QRgb c = im.pixel(x, y);
        r += qRed(c), g += qGreen(c), b += qBlue(c);
      }
    const double n = std::max(1, im.width() * im.height());
    return std::array<double, 3>{r / n, g / n, b / n};
  };
  auto distance = [](const std::array<double, 3> &a, const std::array<double, 3> &b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
  };
  const auto pic1 = mean(ReadImageFile("PIC1.JPG")), pic2 = mean(ReadImageFile("PIC2.JPG"));
  ASSERT_GT(distance(pic1, pic2), 30);
  ASSERT_EQ(Run("OPEN PICS,8"), 0);
  enum Entry { kClick, kTab, kBacktab, kDown };
  const struct Row {
    Entry entry;
    const char *typed;
    bool shown;  // PIC1.JPG is shown; else no picture
  } rows[] = {{kClick, "PIC1.JPG", true}, {kTab, "PIC1.JPG", true}, {kBacktab, "PIC1.JPG", true},
              {kDown, "PIC1.JPG", true},  {kClick, "NOFILE.JPG", false}};
  int record = 0;
  for (const Row &r : rows) {
    SCOPED_TRACE(std::to_string(r.entry) + " " + r.typed);
    ++record;
    EXPECT_EQ(Window("EDIT " + std::to_string(record), [&](TDBEdit &w, DriveWindow &d) {
                const int imageObject = w.Session().form->Obj(oPic).LinkedObject + 2;
                auto *image = qobject_cast<QLabel *>(w.ObjectControl(imageObject));
                ASSERT_NE(image, nullptr);
                EXPECT_LT(distance(mean(image->pixmap().toImage()), pic2), distance(mean(image->pixmap().toImage()), pic1));
                switch (r.entry) {
                  case kClick: ASSERT_TRUE(d.Click(Typed(w, oPic))); break;
                  case kTab: case kDown:
                    ASSERT_TRUE(d.Click(Typed(w, oPicName)));
                    ASSERT_TRUE(d.Key(r.entry == kTab ? Qt::Key_Tab : Qt::Key_Down));
                    break;
                  case kBacktab:
                    // The picture button follows the field.
                    ASSERT_TRUE(d.Click(Typed(w, oPic)));
                    ASSERT_TRUE(d.Key(Qt::Key_Tab));
                    ASSERT_FALSE(Has(w, oPic));
                    ASSERT_TRUE(d.Key(Qt::Key_Backtab));
                    break;
                }
                ASSERT_TRUE(Has(w, oPic));
                EXPECT_TRUE(SelectedWhole(w, oPic));
                ASSERT_TRUE(d.Type(r.typed));
                EXPECT_EQ(Text(w, oPic), r.typed);
                ASSERT_TRUE(d.Key(Qt::Key_Tab));
                EXPECT_EQ(Text(w, oPic), r.typed);
                if (r.shown) {
                  EXPECT_LT(distance(mean(image->pixmap().toImage()), pic1), distance(mean(image->pixmap().toImage()), pic2));
                } else {
                  EXPECT_TRUE(image->pixmap().isNull());
                }
                ASSERT_TRUE(d.Key(Qt::Key_F10));
                EXPECT_TRUE(d.WaitGone(3000));
              }),
              0);
  }
  ASSERT_EQ(Run("CLOSE ALL"), 0);
  std::vector<std::string> rows2;
  if (!Rows("PICS.DBF", {"PIC"}, rows2)) GTEST_SKIP() << "python3-dbfread is missing";
  EXPECT_EQ(rows2, (std::vector<std::string>{"PIC1.JPG", "PIC1.JPG", "PIC1.JPG", "PIC1.JPG", "NOFILE.JPG"}));
}

// Only the field being typed in shows its selection: a field left by Tab, Shift+Tab or a
// click shows none, though its text stays selected for the next visit.
TEST_F(TypedValues, AFieldLeftShowsNoSelection) {
  WriteWide(3);
  ASSERT_EQ(Run("OPEN WIDE,8"), 0);
  // Pixels of the selection colour in a control as it is drawn now.
  auto marked = [](QWidget *c) {
    const QColor mark = c->palette().color(QPalette::Active, QPalette::Highlight);
    const QImage shot = c->grab().toImage();
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QColor p = shot.pixelColor(x, y);
        if (std::abs(p.red() - mark.red()) + std::abs(p.green() - mark.green()) + std::abs(p.blue() - mark.blue()) < 40) ++n;
      }
    return n;
  };
  EXPECT_EQ(Window("EDIT 2", [&](TDBEdit &w, DriveWindow &d) {
              ASSERT_TRUE(wintest::WaitUntil([&] { return Has(w, oC1); }, wintest::kStateMs));
              ASSERT_TRUE(SelectedWhole(w, oC1));
              EXPECT_GT(marked(w.ObjectControl(oC1)), 20);
              const struct {
                int key;  // 0: a click
                int to;
              } steps[] = {{Qt::Key_Tab, oName}, {Qt::Key_Tab, oN1}, {Qt::Key_Backtab, oName}, {0, oN3}, {0, oNBig}};
              int from = oC1;
              for (const auto &s : steps) {
                SCOPED_TRACE(s.to);
                if (s.key) ASSERT_TRUE(d.Key(s.key));
                else ASSERT_TRUE(d.Click(Typed(w, s.to)));
                ASSERT_TRUE(Has(w, s.to));
                ASSERT_TRUE(SelectedWhole(w, s.to));
                EXPECT_GT(marked(w.ObjectControl(s.to)), 20);
                EXPECT_TRUE(SelectedWhole(w, from)) << "the text stays selected";
                EXPECT_EQ(marked(w.ObjectControl(from)), 0);
                for (int other : {oC1, oName, oN1, oN3, oNBig, oEvn})
                  if (other != s.to) EXPECT_EQ(marked(w.ObjectControl(other)), 0) << other;
                from = s.to;
              }
            }),
            0);
}

// Numbers at the edge of their fields, one digit over, negative at the edge and rounded, in
// N(1), N(3), N(5,2), N(6,2) and N(12,4), each field left by Tab, a click, F10, Esc and Yes, or
// Next (Tab and the click also in a form with replace rules): what the field shows after it
// was left is what the table keeps. A number its field cannot hold is refused with the field
// named, and the field holds its value again; digits past the width of the field do not go
// in as they are typed; a "-" alone (the digit after it past the width) is refused as no
// number, and so are a date that does not exist and a text that is no number.
TEST_F(TypedValues, NumbersAreStoredAsShownOrRefusedWithAWord) {
  enum : int { oCode = 2 };
  static const char *const kNames[] = {"N1", "N3", "N52", "N62", "NBIG"};
  static const char *const kHeld[] = {"5", "123", "12.34", "123.45", "1234.5678"};
  const std::vector<tabletest::RawField> fields = {{"CODE", 'C', 5, 0},  {"N1", 'N', 1, 0},  {"N3", 'N', 3, 0},
                                                   {"N52", 'N', 5, 2},   {"N62", 'N', 6, 2}, {"NBIG", 'N', 12, 4}};
  const int kRecords = 130;
  std::vector<std::string> records;
  for (int n = 1; n <= kRecords; ++n) {
    std::string r = " " + Padded(std::to_string(n), 5);
    for (int f = 0; f < 5; ++f) r += RightAligned(kHeld[f], fields[static_cast<size_t>(f + 1)].length);
    records.push_back(r);
  }
  tabletest::WriteBytes(dir_ / "NUMS.DBF", tabletest::BuildDbf(fields, records));
  std::string form = "PAGES\t1\r\nFLDID\tCODE,2\r\nPOSOBJ\t1024,130,40,100,1,1\r\n";
  for (int f = 0; f < 5; ++f)
    form += std::string("FLDID\t") + kNames[f] + "," + std::to_string(4 + 2 * f) + "\r\nPOSOBJ\t1024,130," +
            std::to_string(80 + 40 * f) + ",150,1,1\r\n";
  // With rules: one that runs on entering and leaving every field and changes nothing.
  auto writeForm = [&](bool rules) {
    std::ofstream(dir_ / "NUMS.FRM", std::ios::binary | std::ios::trunc) << form << (rules ? "F7REPL\t50,CODE,CODE,1\r\n" : "");
  };
  writeForm(false);
  ASSERT_EQ(Run("OPEN NUMS,8"), 0);
  struct Cell {
    const char *typed;
    const char *shown;  // after the field was left
    bool refused;
    int message = 2351;        // the word of a refusal
    const char *told = nullptr;  // what the word quotes, when not all that was typed went in
  };
  const struct Case {
    const char *name;
    Cell cells[5];
  } cases[] = {
      {"at the edge", {{"9", "9", false}, {"999", "999", false}, {"99,99", "99.99", false}, {"999,99", "999.99", false},
                       {"9999999,9999", "9999999.9999", false}}},
      {"one digit over", {{"98", "9", false}, {"9998", "999", false}, {"999,9", "12.34", true},
                          {"9999,9", "123.45", true}, {"99999999", "1234.5678", true}}},
      {"negative at the edge", {{"-1", "5", true, 1791, "-"}, {"-99", "-99", false}, {"-9,99", "-9.99", false},
                                {"-99,99", "-99.99", false}, {"-999999,9999", "-999999.9999", false}}},
      {"rounded", {{"9,6", "9", false}, {"9,6", "10", false}, {"99,999", "99.99", false}, {"99,999", "100.00", false},
                   {"999999,99999", "1000000.0000", false}}},
      {"no number", {{"x", "5", true, 1791}, {"1O", "123", true, 1791}, {"1,2,3", "12.34", true, 1791},
                     {"--5", "123.45", true, 1791}, {"12a4", "1234.5678", true, 1791}}},
  };
  enum Leave { kTab, kClick, kF10, kEscYes, kNext };
  static const char *const kLeave[] = {"Tab", "click", "F10", "Esc+Yes", "Next"};
  Boxes boxes;
  std::map<int, std::array<std::string, 5>> expected;  // record -> the five numbers kept
  auto kept = [&](int record) -> std::array<std::string, 5> & {
    auto it = expected.find(record);
    if (it == expected.end()) it = expected.emplace(record, std::array<std::string, 5>{kHeld[0], kHeld[1], kHeld[2], kHeld[3], kHeld[4]}).first;
    return it->second;
  };
  // Types a cell into field f, entered by a click unless the Tab from the field before
  // entered it.
  auto type = [&](TDBEdit &w, DriveWindow &d, int f, const Cell &c) {
    const int object = 4 + 2 * f;
    if (!Has(w, object)) ASSERT_TRUE(d.Click(Typed(w, object)));
    ASSERT_TRUE(Has(w, object));
    EXPECT_TRUE(SelectedWhole(w, object));
    ASSERT_TRUE(d.Type(c.typed));
  };
  // After the field was left: the word, if any, and what it shows.
  auto check = [&](TDBEdit &w, int f, const Cell &c) {
    if (c.refused) {
      ASSERT_TRUE(wintest::WaitUntil([&] { return !boxes.told.empty(); }, wintest::kStateMs));
      EXPECT_TRUE(boxes.Told(MsgText(c.message) + " " + kNames[f] + ": " + (c.told ? c.told : c.typed)))
          << boxes.told[0];
    } else {
      EXPECT_TRUE(boxes.told.empty()) << boxes.told[0];
    }
    EXPECT_EQ(Text(w, 4 + 2 * f), c.shown);
    boxes.Clear();
  };
  int record = 0;
  for (const Case &k : cases) {
    // Tab and a click: the five fields in one window, in a form without and with rules.
    for (int variant = 0; variant < 4; ++variant) {
      const Leave leave = variant % 2 ? kClick : kTab;
      const bool rules = variant >= 2;
      writeForm(rules);
      SCOPED_TRACE(std::string(k.name) + ", " + kLeave[leave] + (rules ? ", with rules" : ""));
      ++record;
      EXPECT_EQ(Window("EDIT " + std::to_string(record), [&](TDBEdit &w, DriveWindow &d) {
                  for (int f = 0; f < 5; ++f) {
                    SCOPED_TRACE(kNames[f]);
                    type(w, d, f, k.cells[f]);
                    if (leave == kTab) ASSERT_TRUE(d.Key(Qt::Key_Tab));
                    else ASSERT_TRUE(d.Click(Typed(w, oCode)));
                    check(w, f, k.cells[f]);
                  }
                  ASSERT_TRUE(d.Key(Qt::Key_F10));
                  EXPECT_TRUE(d.WaitGone(3000));
                }),
                0);
      for (int f = 0; f < 5; ++f) kept(record)[static_cast<size_t>(f)] = k.cells[f].shown;
    }
    writeForm(false);
    // F10, Esc and Yes, Next: a window for each field. A refusal keeps the window on the
    // record for a look; F10 then saves what is shown.
    for (Leave leave : {kF10, kEscYes, kNext}) {
      for (int f = 0; f < 5; ++f) {
        const Cell &c = k.cells[f];
        SCOPED_TRACE(std::string(k.name) + ", " + kLeave[leave] + ", " + kNames[f]);
        record += leave == kNext ? 2 : 1;
        EXPECT_EQ(Window("EDIT " + std::to_string(record), [&](TDBEdit &w, DriveWindow &d) {
                    type(w, d, f, c);
                    if (leave == kF10) ASSERT_TRUE(d.Key(Qt::Key_F10));
                    else if (leave == kEscYes) EscYes(d);
                    else ASSERT_TRUE(d.Click(w.BtFw));
                    if (leave == kNext && !c.refused) {
                      ASSERT_TRUE(wintest::WaitUntil([&] { return w.Session().record == record + 1; }, wintest::kStateMs));
                      EXPECT_TRUE(boxes.told.empty());
                      ASSERT_TRUE(d.Key(Qt::Key_Escape));
                    } else if (c.refused) {
                      // The word comes as the field is left: the move waits for another Next.
                      EXPECT_EQ(w.Session().record, record);
                      ASSERT_TRUE(w.isVisible());
                      check(w, f, c);
                      ASSERT_TRUE(d.Key(Qt::Key_F10));
                    }
                    EXPECT_TRUE(d.WaitGone(3000));
                    EXPECT_TRUE(boxes.told.empty());
                    boxes.Clear();
                  }),
                  0);
        kept(record)[static_cast<size_t>(f)] = c.shown;
      }
    }
  }
  ASSERT_LE(record, kRecords);
  ASSERT_EQ(Run("CLOSE ALL"), 0);
  std::vector<std::string> rows;
  if (!Rows("NUMS.DBF", {"N1", "N3", "N52", "N62", "NBIG"}, rows)) GTEST_SKIP() << "python3-dbfread is missing";
  ASSERT_EQ(rows.size(), static_cast<size_t>(kRecords));
  for (int n = 1; n <= kRecords; ++n) {
    const std::array<std::string, 5> &want = kept(n);
    EXPECT_EQ(rows[static_cast<size_t>(n - 1)], want[0] + "|" + want[1] + "|" + want[2] + "|" + want[3] + "|" + want[4])
        << "record " << n;
  }
}

// A save the table refuses (the disk full, as the file-size limit makes it) by the Save
// button, F10, Esc and Yes or Next, in EDIT and APPEND, in a form without and with replace
// rules: the error is shown, the window stays open on the typed record with Save enabled.
// Left unsaved, nothing of it reaches the table and the command is not told OK; saved again
// with room, it is written and told OK.
TEST_F(TypedValues, ASaveThatFailsKeepsTheWindowOpenAndWritesNothing) {
  const int kRecords = 24;
  WriteWide(kRecords);
  ASSERT_EQ(Run("OPEN WIDE,8"), 0);
  Boxes boxes;
  enum Path { kSaveButton, kF10, kEscYes, kNext };
  static const char *const kPath[] = {"Save", "F10", "Esc+Yes", "Next"};
  std::map<int, std::string> names;  // record -> name kept
  std::vector<std::string> appended;
  int record = 0;
  for (int variant = 0; variant < 4; ++variant) {
    const bool append = variant % 2, rules = variant >= 2;
    WriteWideForm(rules);
    for (Path path : {kSaveButton, kF10, kEscYes, kNext}) {
      for (bool again : {false, true}) {
        const std::string typed = std::string(append ? "New " : "Typed ") + kPath[path] + (again ? " again" : "") +
                                  (rules ? " r" : "");
        SCOPED_TRACE(typed);
        if (!append) record += path == kNext ? 2 : 1;
        boxes.Clear();
        const int32_t r = Window(append ? "APPEND" : "EDIT " + std::to_string(record), [&](TDBEdit &w, DriveWindow &d) {
          ClickType(w, d, oName, QString::fromStdString(typed));
          const int32_t shown = w.Session().record;
          {
            // Nothing more goes into the file, or nothing past its header.
            FileSizeLimit full(static_cast<rlim_t>(append ? fs::file_size(dir_ / "WIDE.DBF") : w.Session().area->headerLength));
            ASSERT_TRUE(full.set);
            switch (path) {
              case kSaveButton: ASSERT_TRUE(d.Click(w.BtSp)); break;
              case kF10: ASSERT_TRUE(d.Key(Qt::Key_F10)); break;
              case kEscYes: EscYes(d); break;
              case kNext: ASSERT_TRUE(d.Click(w.BtFw)); break;
            }
            ASSERT_TRUE(wintest::WaitUntil([&] { return !boxes.told.empty(); }, wintest::kStateMs));
          }
          EXPECT_TRUE(w.isVisible());
          EXPECT_EQ(w.Session().record, shown);
          EXPECT_EQ(Text(w, oName), typed);
          EXPECT_TRUE(w.BtSp->isEnabled());
          boxes.Clear();
          if (!again) return;  // left with Cancel and No
          if (path == kNext) {
            ASSERT_TRUE(d.Click(w.BtFw));
            ASSERT_TRUE(wintest::WaitUntil([&] { return w.Session().record == shown + 1; }, wintest::kStateMs));
            // A rule may fill the new record: Cancel leaves it unasked.
            ASSERT_TRUE(d.Click(w.BtAb));
          } else {
            ASSERT_TRUE(d.Key(Qt::Key_F10));
          }
          EXPECT_TRUE(d.WaitGone(3000));
          EXPECT_TRUE(boxes.told.empty());
        });
        if (again) EXPECT_EQ(r, 0);
        else EXPECT_NE(r, 0) << "a window left after a failed save is not told OK";
        if (again && append) appended.push_back(typed);
        if (again && !append) names[record] = typed;
      }
    }
  }
  ASSERT_LE(record + 1, kRecords);
  ASSERT_EQ(Run("CLOSE ALL"), 0);
  std::vector<std::string> rows;
  if (!Rows("WIDE.DBF", {"CNAME"}, rows)) GTEST_SKIP() << "python3-dbfread is missing";
  ASSERT_EQ(rows.size(), kRecords + appended.size());
  for (int n = 1; n <= kRecords; ++n)
    EXPECT_EQ(rows[static_cast<size_t>(n - 1)], names.count(n) ? names[n] : "Wide record number " + std::to_string(n)) << n;
  for (size_t i = 0; i < appended.size(); ++i) EXPECT_EQ(rows[kRecords + i], appended[i]);
}

// ---- typing kept by every path that reads the record or shows it again

// TYPED: six fields typed into (C, N, D, L, a combo box and a picture field) and the objects
// of the paths: a number with a field event, a memo button, a reference to LINKS with a field
// event, a list filled by a program with an action button, a second page with a list.
enum : int {
  tCode = 2, tName = 4, tValue = 6, tSeen = 8, tFlag = 10, tKind = 12, tPic = 14, tN3 = 16, tEvn = 18, tNote = 20,
  tRef = 22, tUpper = 24, tList = 30, tAction = 32, tPage2 = 40, tList2 = 42
};
constexpr int kTyped[] = {tName, tValue, tSeen, tFlag, tKind, tPic};

enum Way {
  kFieldEvent, kBackspaceNumber, kBackspaceReference, kF7, kMemo, kListAction, kListDoubleClick, kPageChange,
  kReferenceChoice, kInsert, kDoubleClickReference, kSaveButton, kF10, kEscYes, kCloseBox, kNext, kPageDown, kBack,
  kPathCount
};
const char *const kPathName[] = {"field event", "Backspace on a number", "Backspace on a reference", "F7", "memo button",
                                 "list action", "list double click", "page change", "reference choice", "Insert",
                                 "double click on a reference", "Save", "F10", "Esc+Yes", "close box", "Next",
                                 "Page Down", "Back"};

class TypedPaths : public TypedValues {
 protected:
  void WriteTyped(bool rules, int count) {
    std::vector<std::string> records;
    for (int n = 1; n <= count; ++n)
      records.push_back(" " + Padded(std::to_string(n), 5) + Padded("Name " + std::to_string(n), 20) + "  1.00" +
                        "20200101" + "F" + "1" + Padded("PIC2.JPG", 20) + "100" + "   0" + Padded("", 10) +
                        "     1" + Padded("", 20) + Padded("", 10));
    tabletest::WriteBytes(dir_ / "TYPED.DBF",
                          tabletest::BuildDbf({{"CODE", 'C', 5, 0},   {"CNAME", 'C', 20, 0}, {"NVAL", 'N', 6, 2},
                                               {"DSEEN", 'D', 8, 0},  {"FLAG", 'L', 1, 0},   {"KIND", 'N', 1, 0},
                                               {"PIC", 'C', 20, 0},   {"N3", 'N', 3, 0},     {"EVN", 'N', 4, 0},
                                               {"NOTE", 'M', 10, 0},  {"REF", 'N', 6, 0},    {"UPNAME", 'C', 20, 0},
                                               {"P2", 'C', 10, 0}},
                                              records, 0x83));
    std::vector<uint8_t> memo(512, 0);
    memo[0] = 1;
    memo[16] = 3;
    tabletest::WriteBytes(dir_ / "TYPED.DBT", memo);
    std::ofstream(dir_ / "TYPED.VX2", std::ios::binary)
        << "TYPE\tPIC TO GRAPHIC\r\nMEMO\tNOTE FROM TYPED.DBT , 0\r\nPOINT\tREF TO LINKS\r\n"
           "CHOOSE\tREF WITH UPCASE(NAME) , 0\r\n";
    std::string form = "PAGES\t2\r\n";
    auto field = [&](const char *name, int object, int x, int y, int width, int height, int page, bool event) {
      form += std::string("FLDID\t") + name + "," + std::to_string(object) + (event ? ",0,1" : "") + "\r\nPOSOBJ\t1024," +
              std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(width) + "," +
              std::to_string(height) + "," + std::to_string(page) + "\r\n";
    };
    field("CODE", tCode, 130, 40, 100, 1, 1, false);
    field("CNAME", tName, 130, 80, 250, 1, 1, false);
    field("NVAL", tValue, 130, 120, 100, 1, 1, false);
    field("DSEEN", tSeen, 130, 160, 120, 1, 1, false);
    field("FLAG", tFlag, 130, 200, 120, 20, 1, false);
    form += "CBOX\t12,\"rot;gruen;blau\",KIND\r\nFLDLBL\t12,\"rot;gruen;blau\",\"red;green;blue\"\r\n"
            "POSOBJ\t1024,130,240,150,1,1\r\n";
    field("PIC", tPic, 130, 280, 300, 120, 1, false);
    field("N3", tN3, 520, 40, 100, 1, 1, true);
    field("EVN", tEvn, 520, 80, 100, 1, 1, false);
    field("NOTE", tNote, 520, 120, 150, 1, 1, false);
    field("REF", tRef, 520, 160, 120, 1, 1, true);
    field("UPNAME", tUpper, 520, 200, 250, 1, 1, false);
    form += "LBOX\t30,LIST.PRF,1\r\nPOSOBJ\t1024,520,240,250,5,1\r\n"
            "LBACTION\t32,30,ACT.PRF,17\r\nPOSOBJ\t1024,520,400,120,1,1\r\nFLDLBL\t1024,\"Los\",\"Go\"\r\n";
    field("P2", tPage2, 130, 40, 100, 1, 2, false);
    form += "LBOX\t42,LIST.PRF,1\r\nPOSOBJ\t1024,130,100,250,5,2\r\n";
    // The chain of the arrow keys runs through the combo box and the picture field.
    form += "NEXT\t12,14\r\nPREVIOUS\t12,10\r\nPREVIOUS\t14,12\r\nNEXT\t14,16\r\n";
    if (rules) form += "F7REPL\t50,UPNAME,UPCASE(CNAME),1\r\n";
    std::ofstream(dir_ / "TYPED.FRM", std::ios::binary) << form;
    std::ofstream(dir_ / "TYPED.EVT", std::ios::binary) << "MOV EVN,77\r\n";
    std::ofstream(dir_ / "LIST.PRF", std::ios::binary) << "LB.TOC LBPARAM\r\nLB.ADD 'First entry'\r\nLB.ADD 'Second entry'\r\n";
    std::ofstream(dir_ / "ACT.PRF", std::ios::binary) << "MOV EVN,5\r\n";
    tabletest::WriteBytes(dir_ / "LINKS.DBF", tabletest::BuildDbf({{"NAME", 'C', 20, 0}},
                                                                  {" " + Padded("Alpha", 20), " " + Padded("Beta", 20),
                                                                   " " + Padded("Gamma", 20)}));
    std::ofstream(dir_ / "LINKS.FRM", std::ios::binary) << "PAGES\t1\r\nFLDID\tNAME,2\r\nPOSOBJ\t1024,130,40,200,1,1\r\n";
    fs::copy_file(fs::path(VX_FIXTURES) / "pictures" / "base.jpg", dir_ / "PIC1.JPG", fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(VX_FIXTURES) / "pictures" / "gray.jpg", dir_ / "PIC2.JPG", fs::copy_options::overwrite_existing);
  }

  enum Entry { kClick, kTab, kBacktab, kDown };
  // The person goes into field object by entry, from the nearest text field before or after.
  static void Enter(TDBEdit &w, DriveWindow &d, int object, Entry entry) {
    static const int order[] = {tCode, tName, tValue, tSeen, tFlag, tKind, tPic, tN3};
    const int at = static_cast<int>(std::find(std::begin(order), std::end(order), object) - std::begin(order));
    auto text = [](int o) { return o != tFlag && o != tKind; };
    if (entry == kClick) {
      if (object == tKind || object == tFlag) return;  // the click below is the entry and the typing
      ASSERT_TRUE(d.Click(Typed(w, object)));
    } else {
      const bool back = entry == kBacktab;
      int from = at;
      do from += back ? 1 : -1;
      while (!text(order[from]));
      ASSERT_TRUE(d.Click(Typed(w, order[from])));
      for (int i = from; i != at; i += back ? -1 : 1)
        ASSERT_TRUE(d.Key(entry == kDown ? Qt::Key_Down : back ? Qt::Key_Backtab : Qt::Key_Tab));
    }
    ASSERT_TRUE(Has(w, object)) << object;
    if (text(object)) EXPECT_TRUE(SelectedWhole(w, object) || Edit(w, object)->toPlainText().isEmpty()) << object;
  }
  // The six fields typed, each entered its own way.
  static void TypeSix(TDBEdit &w, DriveWindow &d, int row) {
    for (int k = 0; k < 6; ++k) {
      const int object = kTyped[k];
      const Entry entry = static_cast<Entry>((row + k) % 4);
      SCOPED_TRACE("typed into " + std::to_string(object) + " entered by " + std::to_string(entry));
      ASSERT_NO_FATAL_FAILURE(Enter(w, d, object, entry));
      switch (object) {
        case tName: ASSERT_TRUE(d.Type("Typed name")); break;
        case tValue: ASSERT_TRUE(d.Type("12,5")); break;
        case tSeen: ASSERT_TRUE(d.Type("15.03.2024")); break;
        case tPic: ASSERT_TRUE(d.Type("PIC1.JPG")); break;
        case tFlag:
          if (entry == kClick) ASSERT_TRUE(d.Click(w.ObjectControl(tFlag)));
          else ASSERT_TRUE(d.Key(Qt::Key_Space));
          break;
        case tKind:
          if (entry == kClick) ASSERT_TRUE(DriveWindow::ChooseLine(qobject_cast<QComboBox *>(w.ObjectControl(tKind)), 3));
          else ASSERT_TRUE(d.Type("b"));
          break;
      }
    }
  }
  // What was typed, as the window shows it.
  static void ShowsSix(TDBEdit &w) {
    EXPECT_EQ(Text(w, tName), "Typed name");
    EXPECT_EQ(Text(w, tSeen), "15.03.2024");
    EXPECT_EQ(Text(w, tPic), "PIC1.JPG");
    // A number not left yet shows what was typed.
    EXPECT_TRUE(Text(w, tValue) == "12.50" || Text(w, tValue) == "12,5") << Text(w, tValue);
    EXPECT_TRUE(qobject_cast<QCheckBox *>(w.ObjectControl(tFlag))->isChecked());
    EXPECT_EQ(qobject_cast<QComboBox *>(w.ObjectControl(tKind))->currentIndex(), 3);
  }
  // One row: the six fields typed, then the path. The record the row keeps (in APPEND the
  // number it gets); the EVN it should hold.
  void Row(bool append, int row, Way path, int record, int &kept, int &evn) {
    SCOPED_TRACE(std::string(kPathName[path]) + (append ? ", APPEND" : ", EDIT ") + (append ? "" : std::to_string(record)));
    kept = record;
    // The field events run also when the person passes through N3 or REF once the record is
    // changed: EVN is checked only where the path sets it.
    evn = -1;
    bool closed = false;
    const int32_t r = Window(append ? "APPEND" : "EDIT " + std::to_string(record), [&](TDBEdit &w, DriveWindow &d) {
      const int32_t shown = w.Session().record;
      kept = shown;
      ASSERT_NO_FATAL_FAILURE(TypeSix(w, d, row));
      ShowsSix(w);
      // A window of LINKS over the form: left with Cancel, or a new record named and saved.
      auto linked = [&](bool expected) {
        return std::make_unique<ModalAnswer>(
            "TDBEdit",
            [expected](QWidget *q) {
              auto &l = *static_cast<TDBEdit *>(q);
              DriveWindow ld(q);
              EXPECT_TRUE(expected);
              if (l.Session().mode.append) {
                ASSERT_TRUE(ld.Type("Linked"));
                ASSERT_TRUE(ld.Key(Qt::Key_F10));
              } else {
                ASSERT_TRUE(ld.Click(l.BtAb));
              }
            },
            &w);
      };
      auto choose = [&] {
        return std::make_unique<ModalAnswer>("THSelect", [](QWidget *q) {
          DriveWindow sd(q);
          ASSERT_TRUE(sd.Key(Qt::Key_Down));
          ASSERT_TRUE(sd.Key(Qt::Key_Return));
        });
      };
      switch (path) {
        case kFieldEvent:
          ClickType(w, d, tN3, "42");
          ASSERT_TRUE(d.Key(Qt::Key_Tab));
          EXPECT_EQ(Text(w, tEvn), "77");
          evn = 77;
          break;
        case kBackspaceNumber:
          ASSERT_TRUE(d.Click(Typed(w, tEvn)));
          ASSERT_TRUE(d.Key(Qt::Key_Backspace));
          EXPECT_EQ(Text(w, tEvn), "0");
          evn = 0;
          break;
        case kBackspaceReference:
          ASSERT_TRUE(d.Click(Typed(w, tRef)));
          ASSERT_TRUE(d.Key(Qt::Key_Backspace));
          EXPECT_EQ(Text(w, tEvn), "77");
          evn = 77;
          break;
        case kF7:
          ASSERT_TRUE(d.Click(Typed(w, tUpper)));
          ASSERT_TRUE(d.Key(Qt::Key_F7));
          break;
        case kMemo: {
          ModalAnswer editor("TEditText", [](QWidget *q) {
            auto *e = static_cast<TEditText *>(q);
            DriveWindow ed(q);
            ASSERT_TRUE(ed.Click(e->MemPrg->viewport()));
            ASSERT_TRUE(ed.Type("Memo text"));
            ASSERT_TRUE(ed.Click(e->Button1));
          });
          ASSERT_TRUE(d.Click(w.ObjectControl(tNote)));
          EXPECT_TRUE(editor.Done());
          break;
        }
        case kListAction: {
          auto *list = qobject_cast<QListWidget *>(w.ObjectControl(tList));
          ASSERT_NE(list, nullptr);
          ASSERT_TRUE(DriveWindow::ClickRow(list, 0));
          ASSERT_TRUE(d.Click(w.ObjectControl(tAction)));
          EXPECT_EQ(Text(w, tEvn), "5");
          evn = 5;
          break;
        }
        case kListDoubleClick: {
          auto *list = qobject_cast<QListWidget *>(w.ObjectControl(tList));
          ASSERT_NE(list, nullptr);
          ASSERT_TRUE(DriveWindow::DoubleClickRow(list, 1));
          break;
        }
        case kPageChange: {
          QTabBar *bar = w.PC->tabBar();
          ASSERT_TRUE(DriveWindow::Click(bar, Qt::LeftButton, {}, bar->tabRect(1).center()));
          ASSERT_EQ(w.PC->currentIndex(), 1);
          ClickType(w, d, tPage2, "p2");
          ASSERT_TRUE(DriveWindow::Click(bar, Qt::LeftButton, {}, bar->tabRect(0).center()));
          ASSERT_EQ(w.PC->currentIndex(), 0);
          break;
        }
        case kReferenceChoice: {
          auto select = choose();
          ASSERT_TRUE(d.Click(Typed(w, tRef)));
          ASSERT_TRUE(d.Key(Qt::Key_Return));
          EXPECT_TRUE(select->Done());
          EXPECT_EQ(Text(w, tEvn), "77");
          evn = 77;
          break;
        }
        case kInsert: {
          auto nested = linked(true);
          ASSERT_TRUE(d.Click(Typed(w, tRef)));
          ASSERT_TRUE(d.Key(Qt::Key_Insert));
          EXPECT_TRUE(nested->Done());
          break;
        }
        case kDoubleClickReference: {
          // A reference to a record edits it; an empty one chooses one.
          auto nested = linked(true);
          auto select = choose();
          ASSERT_TRUE(DriveWindow::DoubleClick(Typed(w, tRef)));
          EXPECT_TRUE(nested->Done() || select->Done());
          break;
        }
        case kSaveButton: ASSERT_TRUE(d.Click(w.BtSp)); break;
        case kF10: ASSERT_TRUE(d.Key(Qt::Key_F10)); break;
        case kEscYes: EscYes(d); break;
        case kCloseBox: {
          bool asked = false;
          ModalAnswer yes("TFormSub1", [&](QWidget *q) {
            asked = true;
            DriveWindow::Click(static_cast<TFormSub1 *>(q)->Button1);
          });
          ASSERT_TRUE(d.CloseByFrame());
          ASSERT_TRUE(wintest::WaitUntil([&] { return asked; }, wintest::kStateMs));
          break;
        }
        case kNext: case kPageDown: case kBack:
          if (path == kNext) ASSERT_TRUE(d.Click(w.BtFw));
          else if (path == kPageDown) ASSERT_TRUE(d.Key(Qt::Key_PageDown));
          else ASSERT_TRUE(d.Click(w.BtBw));
          ASSERT_TRUE(wintest::WaitUntil([&] { return w.Session().record == shown + (path == kBack ? -1 : 1); }, wintest::kStateMs));
          // A rule that fills a field of the record moved to is a change of its own.
          if (!rules_) EXPECT_FALSE(w.BtSp->isEnabled());
          ASSERT_TRUE(d.Click(w.BtAb));
          break;
        case kPathCount: break;
      }
      if (w.isVisible() && w.Session().record == shown) {
        ShowsSix(w);
        ASSERT_TRUE(d.Key(Qt::Key_F10));
      }
      closed = d.WaitGone(3000);
    });
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(closed);
  }

  // The rows of every path in one kind of form and window; the records read back.
  void AllPaths(bool rules, bool append) {
    rules_ = rules;
    const int count = 3 * kPathCount + 2;
    WriteTyped(rules, count);
    ASSERT_EQ(Run("OPEN TYPED,8"), 0);
    Boxes boxes;
    std::map<int, std::pair<Way, int>> rows;  // record -> path, EVN
    for (int p = 0; p < kPathCount; ++p) {
      const Way path = static_cast<Way>(p);
      if (append && path == kBack) continue;  // no way back from a new record
      int kept = 0, evn = 0;
      ASSERT_NO_FATAL_FAILURE(Row(append, p, path, 3 * p + 2, kept, evn));
      rows[kept] = {path, evn};
      EXPECT_TRUE(boxes.told.empty()) << kPathName[p] << ": " << boxes.told[0];
      boxes.Clear();
    }
    ASSERT_EQ(Run("CLOSE ALL"), 0);
    std::vector<std::string> read;
    if (!Rows("TYPED.DBF", {"CNAME", "NVAL", "DSEEN", "FLAG", "KIND", "PIC", "EVN", "UPNAME", "P2", "NOTE"}, read))
      GTEST_SKIP() << "python3-dbfread is missing";
    for (const auto &[record, what] : rows) {
      SCOPED_TRACE(std::string(kPathName[what.first]) + ", record " + std::to_string(record));
      ASSERT_LE(record, static_cast<int>(read.size()));
      const std::string upper = rules ? "TYPED NAME" : "";
      const std::string note = what.first == kMemo ? "Memo text" : "";
      const std::string page2 = what.first == kPageChange ? "p2" : "";
      std::vector<std::string> got;
      const std::string line = read[static_cast<size_t>(record - 1)];
      for (size_t at = 0;;) {
        const size_t bar = line.find('|', at);
        got.push_back(line.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
        if (bar == std::string::npos) break;
        at = bar + 1;
      }
      ASSERT_EQ(got.size(), 10u) << line;
      EXPECT_EQ(got[0] + "|" + got[1] + "|" + got[2] + "|" + got[3] + "|" + got[4] + "|" + got[5],
                "Typed name|12.50|2024-03-15|True|3|PIC1.JPG");
      if (what.second >= 0) EXPECT_EQ(got[6], std::to_string(what.second));
      EXPECT_EQ(got[7], upper);
      EXPECT_EQ(got[8], page2);
      EXPECT_EQ(TrimmedCopy(got[9]), note);
    }
  }
  bool rules_ = false;
};

// The field the window gives the focus to is selected whole, however the person got there:
// a page reached by a click on its tab (the button still down as the page shows), by
// Ctrl+Tab, a record reached by Next or Back, the field after a reference chosen by a double
// click in the selection dialog (the dialog gone before the release), by Select or by Enter.
// What is typed replaces the value; the tables read back with python3-dbfread.
enum Kind { kText, kNumber, kDate, kPicture, kKindCount };
enum Reach { kPageTab, kCtrlTab, kNextButton, kBackButton, kChoiceDoubleClick, kChoiceSelect, kChoiceEnter, kReachCount };
const char *const kKindName[] = {"text", "number", "date", "picture"};
const char *const kReachName[] = {"page tab", "Ctrl+Tab", "Next", "Back", "double click in the selection dialog",
                                  "Select", "Enter"};

class EnteredWhole : public TypedValues {
 protected:
  // Objects: A first on page 1, the reference REF, B after it, C first on page 2.
  enum : int { oA = 2, oRef = 4, oB = 6, oC = 8 };
  struct KindSpec {
    char type;
    uint8_t length, decimals;
    std::string old;     // as stored
    std::string typed;   // as typed
    std::string stored;  // as dbfread reads it back
  };
  static KindSpec Spec(Kind k) {
    switch (k) {
      case kText: return {'C', 20, 0, Padded("Old value", 20), "Typed text", "Typed text"};
      case kNumber: return {'N', 8, 2, "   25.00", "77", "77.00"};
      case kDate: return {'D', 8, 0, "20200101", "15.03.2024", "2024-03-15"};
      case kPicture: return {'C', 20, 0, Padded("PIC2.JPG", 20), "PIC1.JPG", "PIC1.JPG"};
      case kKindCount: break;
    }
    return {};
  }
  static std::string Old(Kind k) {
    switch (k) {
      case kText: return "Old value";
      case kNumber: return "25.00";
      case kDate: return "2020-01-01";
      case kPicture: return "PIC2.JPG";
      case kKindCount: break;
    }
    return "";
  }
  static std::string TableOf(Kind k) { return std::string("WHOLE") + static_cast<char>('0' + k); }
  void WriteKind(Kind k, int count) {
    const KindSpec f = Spec(k);
    std::vector<std::string> records;
    for (int n = 1; n <= count; ++n) records.push_back(" " + f.old + "     0" + f.old + f.old);
    const std::string table = TableOf(k);
    tabletest::WriteBytes(dir_ / (table + ".DBF"),
                          tabletest::BuildDbf({{"A", f.type, f.length, f.decimals}, {"REF", 'N', 6, 0},
                                               {"B", f.type, f.length, f.decimals}, {"C", f.type, f.length, f.decimals}},
                                              records));
    std::string vx2 = "POINT\tREF TO LINKS\r\nCHOOSE\tREF WITH UPCASE(NAME) , 0\r\n";
    if (k == kPicture) vx2 += "TYPE\tA TO GRAPHIC\r\nTYPE\tB TO GRAPHIC\r\nTYPE\tC TO GRAPHIC\r\n";
    std::ofstream(dir_ / (table + ".VX2"), std::ios::binary) << vx2;
    const int height = k == kPicture ? 120 : 1;
    auto field = [&](const char *name, int object, int y, int h, int page) {
      return std::string("FLDID\t") + name + "," + std::to_string(object) + "\r\nPOSOBJ\t1024,130," + std::to_string(y) +
             ",250," + std::to_string(h) + "," + std::to_string(page) + "\r\n";
    };
    std::ofstream(dir_ / (table + ".FRM"), std::ios::binary)
        << "PAGES\t2\r\n" + field("A", oA, 40, height, 1) + field("REF", oRef, 200, 1, 1) +
               field("B", oB, 240, height, 1) + field("C", oC, 40, height, 2);
  }
  void WriteLinks() {
    tabletest::WriteBytes(dir_ / "LINKS.DBF", tabletest::BuildDbf({{"NAME", 'C', 20, 0}},
                                                                  {" " + Padded("Alpha", 20), " " + Padded("Beta", 20),
                                                                   " " + Padded("Gamma", 20)}));
    fs::copy_file(fs::path(VX_FIXTURES) / "pictures" / "base.jpg", dir_ / "PIC1.JPG", fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(VX_FIXTURES) / "pictures" / "gray.jpg", dir_ / "PIC2.JPG", fs::copy_options::overwrite_existing);
  }
  // Waits for the focus in object, then expects its value selected whole and types over it.
  static void TypeOver(TDBEdit &w, DriveWindow &d, int object, const std::string &typed) {
    ASSERT_TRUE(wintest::WaitUntil([&] { return Has(w, object); }, wintest::kStateMs)) << object;
    EXPECT_TRUE(SelectedWhole(w, object)) << "object " << object << ": \"" << Text(w, object) << "\"";
    ASSERT_TRUE(d.Type(QString::fromStdString(typed)));
    EXPECT_EQ(Text(w, object), typed);
    ASSERT_TRUE(d.Key(Qt::Key_Tab));
  }
  // The record each way of reaching a field is tried on, and the one typed into.
  static int Opened(Reach r) { return r == kBackButton ? 6 : r >= kChoiceDoubleClick ? r + 3 : r + 1; }
  static int TypedRecord(Reach r) { return r == kNextButton ? 4 : r == kBackButton ? 5 : Opened(r); }

  void Row(Kind k, Reach r) {
    SCOPED_TRACE(std::string(kReachName[r]) + " to a " + kKindName[k] + " field");
    const std::string typed = Spec(k).typed;
    EXPECT_EQ(Window("EDIT " + std::to_string(Opened(r)), [&](TDBEdit &w, DriveWindow &d) {
                QTabBar *bar = w.PC->tabBar();
                switch (r) {
                  case kPageTab:
                    ASSERT_TRUE(DriveWindow::Click(bar, Qt::LeftButton, {}, bar->tabRect(1).center()));
                    ASSERT_NO_FATAL_FAILURE(TypeOver(w, d, oC, typed));
                    // And back to the first page by its tab.
                    ASSERT_TRUE(DriveWindow::Click(bar, Qt::LeftButton, {}, bar->tabRect(0).center()));
                    ASSERT_NO_FATAL_FAILURE(TypeOver(w, d, oA, typed));
                    break;
                  case kCtrlTab:
                    ASSERT_TRUE(d.Key(Qt::Key_Tab, Qt::ControlModifier));
                    ASSERT_TRUE(wintest::WaitUntil([&] { return w.PC->currentIndex() == 1; }, wintest::kStateMs));
                    ASSERT_NO_FATAL_FAILURE(TypeOver(w, d, oC, typed));
                    break;
                  case kNextButton: case kBackButton: {
                    const int32_t to = TypedRecord(r);
                    ASSERT_TRUE(d.Click(r == kNextButton ? w.BtFw : w.BtBw));
                    ASSERT_TRUE(wintest::WaitUntil([&] { return w.Session().record == to; }, wintest::kStateMs));
                    ASSERT_NO_FATAL_FAILURE(TypeOver(w, d, oA, typed));
                    break;
                  }
                  case kChoiceDoubleClick: case kChoiceSelect: case kChoiceEnter: {
                    ModalAnswer choose("THSelect", [r](QWidget *q) {
                      auto *s = static_cast<THSelect *>(q);
                      DriveWindow sd(q);
                      ASSERT_TRUE(wintest::WaitUntil([&] { return s->ListBox1->count() == 3; }, wintest::kStateMs));
                      if (r == kChoiceDoubleClick) {
                        ASSERT_TRUE(DriveWindow::DoubleClickRow(s->ListBox1, 1));
                      } else if (r == kChoiceSelect) {
                        ASSERT_TRUE(DriveWindow::ClickRow(s->ListBox1, 1));
                        ASSERT_TRUE(sd.Click(s->BtOK));
                      } else {
                        ASSERT_TRUE(sd.Key(Qt::Key_Down));  // to the first line
                        ASSERT_TRUE(sd.Key(Qt::Key_Return));
                      }
                    });
                    ASSERT_TRUE(d.Click(TypedValues::Typed(w, oRef)));
                    ASSERT_TRUE(d.Key(Qt::Key_Return));
                    EXPECT_TRUE(choose.Done());
                    ASSERT_NO_FATAL_FAILURE(TypeOver(w, d, oB, typed));
                    break;
                  }
                  case kReachCount: break;
                }
                ASSERT_TRUE(d.Key(Qt::Key_F10));
                EXPECT_TRUE(d.WaitGone(3000));
              }),
              0);
  }
};

TEST_F(EnteredWhole, AFieldGivenTheFocusIsSelectedWholeHoweverItWasReached) {
  WriteLinks();
  Boxes boxes;
  for (int k = 0; k < kKindCount; ++k) {
    const Kind kind = static_cast<Kind>(k);
    WriteKind(kind, 10);
    ASSERT_EQ(Run("OPEN " + TableOf(kind) + ",8"), 0);
    for (int r = 0; r < kReachCount; ++r) ASSERT_NO_FATAL_FAILURE(Row(kind, static_cast<Reach>(r)));
    EXPECT_TRUE(boxes.told.empty()) << kKindName[k] << ": " << boxes.told[0];
    ASSERT_EQ(Run("CLOSE ALL"), 0);
    std::vector<std::string> read;
    if (!Rows(TableOf(kind) + ".DBF", {"A", "REF", "B", "C"}, read)) GTEST_SKIP() << "python3-dbfread is missing";
    ASSERT_EQ(read.size(), 10u);
    const std::string old = Old(kind), typed = Spec(kind).stored;
    std::vector<std::string> expected(10, old + "|0|" + old + "|" + old);
    for (int r = 0; r < kReachCount; ++r) {
      const Reach reach = static_cast<Reach>(r);
      std::string &e = expected[static_cast<size_t>(TypedRecord(reach) - 1)];
      if (reach == kPageTab) e = typed + "|0|" + old + "|" + typed;
      else if (reach == kCtrlTab) e = old + "|0|" + old + "|" + typed;
      else if (reach == kNextButton || reach == kBackButton) e = typed + "|0|" + old + "|" + old;
      else e = old + (reach == kChoiceEnter ? "|1|" : "|2|") + typed + "|" + old;
    }
    for (size_t n = 0; n < read.size(); ++n) EXPECT_EQ(read[n], expected[n]) << kKindName[k] << ", record " << n + 1;
  }
}

// The same on the smaller screen.
TEST_F(EnteredWhole, AFieldGivenTheFocusIsSelectedWholeOnA1280x1024Screen) {
  if (vxtest::InSmallScreenChild()) GTEST_SKIP() << "run by the test on the larger screen";
  vxtest::ExpectPassOnScreen("screen-1280x1024.json", "EnteredWhole.AFieldGivenTheFocusIsSelectedWholeHoweverItWasReached");
}

TEST_F(TypedPaths, EveryPathKeepsWhatWasTypedInEditWithoutRules) { AllPaths(false, false); }
TEST_F(TypedPaths, EveryPathKeepsWhatWasTypedInAppendWithoutRules) { AllPaths(false, true); }
TEST_F(TypedPaths, EveryPathKeepsWhatWasTypedInEditWithRules) { AllPaths(true, false); }
TEST_F(TypedPaths, EveryPathKeepsWhatWasTypedInAppendWithRules) { AllPaths(true, true); }

// NARROW: A C(20), REF N(2) pointing to NAMES, QTY N(5,1); record n is "Record n" with REF
// refs[n-1] and QTY 2.5. NAMES: NAME C(20) "Name 001".."Name 120", NUM N(4) = its number.
class ChosenValues : public TypedValues {
 protected:
  enum : int { oA = 2, oRef = 4, oQty = 6 };
  void SetUp() override {
    TypedValues::SetUp();
    InitIndexBuilding();
    builds_ = 0;
    keepBuild_ = BuildIndexHook;
    BuildIndexHook = CountedBuild;
  }
  void TearDown() override {
    TypedValues::TearDown();
    BuildIndexHook = keepBuild_;
  }
  static int32_t CountedBuild(WorkArea *area, IndexHandle *&index, NExType *&keyExpr, void *owner, int existsMode,
                              bool search, bool reuse, int32_t keyLength, const std::string &fileName,
                              const std::string &keyText, bool rawKeys) {
    ++builds_;
    return keepBuild_(area, index, keyExpr, owner, existsMode, search, reuse, keyLength, fileName, keyText, rawKeys);
  }
  void WriteTables(const std::vector<int> &refs) {
    std::vector<std::string> names;
    for (int n = 1; n <= 120; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "Name %03d", n);
      names.push_back(" " + Padded(name, 20) + RightAligned(std::to_string(n), 4));
    }
    tabletest::WriteBytes(dir_ / "NAMES.DBF", tabletest::BuildDbf({{"NAME", 'C', 20, 0}, {"NUM", 'N', 4, 0}}, names));
    std::vector<std::string> records;
    for (size_t n = 1; n <= refs.size(); ++n)
      records.push_back(" " + Padded("Record " + std::to_string(n), 20) + RightAligned(std::to_string(refs[n - 1]), 2) +
                        "  2.5");
    tabletest::WriteBytes(dir_ / "NARROW.DBF",
                          tabletest::BuildDbf({{"A", 'C', 20, 0}, {"REF", 'N', 2, 0}, {"QTY", 'N', 5, 1}}, records));
    std::ofstream(dir_ / "NARROW.VX2", std::ios::binary) << "POINT\tREF TO NAMES\r\nCHOOSE\tREF WITH UPCASE(NAME) , 0\r\n";
    auto field = [](const char *name, int object, int y) {
      return std::string("FLDID\t") + name + "," + std::to_string(object) + "\r\nPOSOBJ\t1024,130," + std::to_string(y) +
             ",250,1,1\r\n";
    };
    std::ofstream(dir_ / "NARROW.FRM", std::ios::binary)
        << "PAGES\t1\r\n" + field("A", oA, 40) + field("REF", oRef, 80) + field("QTY", oQty, 120);
    std::ofstream(dir_ / "NAMES.FRM", std::ios::binary) << "PAGES\t1\r\n" + field("NAME", 2, 40) + field("NUM", 4, 80);
  }
  // Waits for the selection dialog's list, types into its box and chooses the first line.
  static void ChooseTyped(QWidget *q, const QString &typed) {
    auto *s = static_cast<THSelect *>(q);
    DriveWindow sd(q);
    ASSERT_TRUE(wintest::WaitUntil([&] { return s->ListBox1->count() > 0 && s->Edit1->hasFocus(); }, wintest::kStateMs));
    ASSERT_TRUE(sd.Type(typed));
    ASSERT_TRUE(sd.Key(Qt::Key_Down));
    ASSERT_TRUE(sd.Key(Qt::Key_Return));
  }
  // NAME|NUM of NAMES as python3-dbfread reads it; false when it is missing.
  bool NameRows(std::vector<std::string> &rows) { return Rows("NAMES.DBF", {"NAME", "NUM"}, rows); }

  static inline int builds_ = 0;
  static inline BuildIndexFn keepBuild_ = nullptr;
  vxtest::Saved<decltype(OpenIndexHook), decltype(BuildIndexHook), decltype(FullTextHook), decltype(IndexHooks)>
      indexHooks_{OpenIndexHook, BuildIndexHook, FullTextHook, IndexHooks};
};

// A record chosen or added for a reference field whose number the field is too narrow to
// hold: cut, it would link another record. Whatever way the record was chosen (Enter, Space,
// a letter typed, a double click, New in the list, Insert), the person is told as for a number
// typed too wide, and the field keeps the record it had; a number that fits is stored.
TEST_F(ChosenValues, ARecordNumberTooWideForItsFieldIsRefusedWithAWord) {
  enum Opener { kEnter, kSpace, kLetter, kDoubleClick, kNewInList, kInsert };
  static const char *const kOpener[] = {"Enter", "Space", "a letter", "a double click", "New in the list", "Insert"};
  const struct Row {
    Opener opener;
    int held;          // REF before
    const char *typed;  // into the list's box (after the letter)
    int chosen;        // the record chosen or added
  } rows[] = {{kEnter, 7, "name 100", 100},       {kSpace, 7, "name 120", 120},   {kLetter, 7, "ame 100", 100},
              {kDoubleClick, 0, "name 100", 100}, {kEnter, 7, "name 099", 99},    {kDoubleClick, 0, "name 042", 42},
              {kNewInList, 0, "", 121},           {kInsert, 0, "", 122},          {kLetter, 0, "ame 010", 10}};
  std::vector<int> refs;
  for (const Row &r : rows) refs.push_back(r.held);
  WriteTables(refs);
  ASSERT_EQ(Run("OPEN NARROW,8"), 0);
  Boxes boxes;
  int record = 0;
  for (const Row &r : rows) {
    ++record;
    SCOPED_TRACE(std::string(kOpener[r.opener]) + ", record " + std::to_string(r.chosen));
    const bool fits = r.chosen < 100;
    boxes.Clear();
    EXPECT_EQ(Window("EDIT " + std::to_string(record), [&](TDBEdit &w, DriveWindow &d) {
                // A new record of NAMES, typed in its own form and saved.
                auto addName = [&w](QWidget *q) {
                  DriveWindow nd(q);
                  ASSERT_TRUE(wintest::WaitUntil([&] { return QApplication::focusWidget() && QApplication::focusWidget()->window() == q; }, wintest::kStateMs));
                  ASSERT_TRUE(nd.Type("Added name"));
                  ASSERT_TRUE(nd.Key(Qt::Key_F10));
                  EXPECT_TRUE(nd.WaitGone(wintest::kStateMs));
                  (void)w;
                };
                ModalAnswer choose("THSelect", [&](QWidget *q) {
                  if (r.opener == kNewInList) {
                    ModalAnswer added("TDBEdit", addName, &w);
                    auto *s = static_cast<THSelect *>(q);
                    ASSERT_TRUE(wintest::WaitUntil([&] { return s->BtNeu->isEnabled(); }, wintest::kStateMs));
                    ASSERT_TRUE(DriveWindow::Click(s->BtNeu));
                    EXPECT_TRUE(added.Answered());
                  } else {
                    ChooseTyped(q, r.typed);
                  }
                });
                std::unique_ptr<ModalAnswer> inserted;
                ASSERT_TRUE(d.Click(Typed(w, oRef)));
                ASSERT_TRUE(wintest::WaitUntil([&] { return Has(w, oRef); }, wintest::kStateMs));
                switch (r.opener) {
                  case kEnter: case kNewInList: ASSERT_TRUE(d.Key(Qt::Key_Return)); break;
                  case kSpace: ASSERT_TRUE(d.Key(Qt::Key_Space)); break;
                  case kLetter: ASSERT_TRUE(d.Type("n")); break;
                  case kDoubleClick: ASSERT_TRUE(d.DoubleClick(Typed(w, oRef))); break;
                  case kInsert:
                    inserted = std::make_unique<ModalAnswer>("TDBEdit", addName, &w);
                    ASSERT_TRUE(d.Key(Qt::Key_Insert));
                    EXPECT_TRUE(inserted->Answered());
                    break;
                }
                if (r.opener != kInsert) EXPECT_TRUE(choose.Answered());
                if (fits) {
                  EXPECT_TRUE(boxes.told.empty()) << boxes.told[0];
                } else {
                  ASSERT_TRUE(wintest::WaitUntil([&] { return !boxes.told.empty(); }, wintest::kStateMs));
                  EXPECT_TRUE(boxes.Told(MsgText(2351) + " REF: " + std::to_string(r.chosen))) << boxes.told[0];
                  EXPECT_EQ(boxes.told.size(), 1u);
                }
                ASSERT_TRUE(d.Key(Qt::Key_F10));
                EXPECT_TRUE(d.WaitGone(wintest::kStateMs));
              }),
              0);
  }
  ASSERT_EQ(Run("CLOSE ALL"), 0);
  std::vector<std::string> read;
  if (!Rows("NARROW.DBF", {"A", "REF"}, read)) GTEST_SKIP() << "python3-dbfread is missing";
  ASSERT_EQ(read.size(), std::size(rows));
  for (size_t n = 0; n < read.size(); ++n) {
    const Row &r = rows[n];
    EXPECT_EQ(read[n], "Record " + std::to_string(n + 1) + "|" + std::to_string(r.chosen < 100 ? r.chosen : r.held))
        << kOpener[r.opener];
  }
  // The records added stay in their table.
  ASSERT_TRUE(NameRows(read));
  ASSERT_EQ(read.size(), 122u);
  EXPECT_EQ(read[120], "Added name|0");
  EXPECT_EQ(read[121], "Added name|0");
}

// Letters typed into a number field, then the window left without saving: Cancel drops them
// without a word; Esc and the close box ask whether to save (No drops them), and nothing is
// refused before the question. In the form of the table and in the form of a linked record
// opened from it by a double click.
TEST_F(ChosenValues, CancelDropsLettersInANumberFieldWithoutAWord) {
  enum Leave { kCancelClick, kEscNo, kCloseBoxNo };
  static const char *const kLeave[] = {"a click on Cancel", "Esc, No", "the close box, No"};
  WriteTables({7, 7, 7, 7, 7, 7});
  ASSERT_EQ(Run("OPEN NARROW,8"), 0);
  Boxes boxes;
  int record = 0;
  // Types the letters into the number field and leaves the window as the row says; true when
  // the question came.
  auto typeAndLeave = [&](QWidget *window, int numberObject, Leave leave, int pace) {
    auto &w = *static_cast<TDBEdit *>(window);
    DriveWindow d(window);
    int asked = 0;
    ASSERT_TRUE(d.Click(Typed(w, numberObject)));
    ASSERT_TRUE(wintest::WaitUntil([&] { return Has(w, numberObject); }, wintest::kStateMs));
    wintest::PacedKeys keys(QStringLiteral("kar"), pace, pace);
    ASSERT_TRUE(wintest::WaitUntil([&] { return keys.Done(); }, wintest::kStateMs));
    EXPECT_EQ(Text(w, numberObject), "kar");
    ModalAnswer no("TFormSub1", [&](QWidget *q) {
      ++asked;
      EXPECT_TRUE(boxes.told.empty()) << boxes.told[0];
      DriveWindow::Click(static_cast<TFormSub1 *>(q)->Button2);
    });
    switch (leave) {
      case kCancelClick: ASSERT_TRUE(d.Click(w.BtAb)); break;
      case kEscNo: ASSERT_TRUE(d.Key(Qt::Key_Escape)); break;
      case kCloseBoxNo: window->close(); break;
    }
    EXPECT_TRUE(d.WaitGone(wintest::kStateMs));
    if (leave != kCancelClick) EXPECT_EQ(asked, 1);
    else EXPECT_FALSE(no.Done());
    EXPECT_TRUE(boxes.told.empty()) << boxes.told[0];
  };
  for (const int pace : {0, 150})
    for (const Leave leave : {kCancelClick, kEscNo, kCloseBoxNo}) {
      SCOPED_TRACE(std::string(kLeave[leave]) + ", " + std::to_string(pace) + " ms a key");
      boxes.Clear();
      ++record;
      // The table's own form.
      EXPECT_EQ(Window("EDIT " + std::to_string(record), [&](TDBEdit &w, DriveWindow &) {
                  typeAndLeave(&w, oQty, leave, pace);
                }),
                0);
      // The linked record's form, over the table's.
      EXPECT_EQ(Window("EDIT " + std::to_string(record), [&](TDBEdit &w, DriveWindow &d) {
                  ModalAnswer linked("TDBEdit", [&](QWidget *q) { typeAndLeave(q, 4, leave, pace); }, &w);
                  ASSERT_TRUE(d.DoubleClick(Typed(w, oRef)));
                  EXPECT_TRUE(linked.Answered());
                  ASSERT_TRUE(w.isVisible());
                  ASSERT_TRUE(d.Click(w.BtAb));
                  EXPECT_TRUE(d.WaitGone(wintest::kStateMs));
                }),
                0);
    }
  ASSERT_EQ(Run("CLOSE ALL"), 0);
  std::vector<std::string> read;
  if (!Rows("NARROW.DBF", {"A", "REF", "QTY"}, read)) GTEST_SKIP() << "python3-dbfread is missing";
  ASSERT_EQ(read.size(), 6u);
  for (size_t n = 0; n < read.size(); ++n) EXPECT_EQ(read[n], "Record " + std::to_string(n + 1) + "|7|2.5");
  ASSERT_TRUE(NameRows(read));
  ASSERT_EQ(read.size(), 120u);
  EXPECT_EQ(read[6], "Name 007|7");
}

// The selection index of NAMES after another program changed the table: a record added, a
// name changed in place (the record count the same), the table packed shorter, and after the
// engine added a record in another process. The list opened next is built again once and shows
// the table as it is now; unchanged, closed and opened again, the index is used as it is.
TEST_F(ChosenValues, AnIndexOlderThanItsTableIsBuiltAgain) {
  WriteTables({7});
  const std::string names = (dir_ / "NAMES.DBF").string();
  // Another writer of the table, with the record count in the header kept right.
  const std::string writer =
      "import struct, sys\n"
      "path, op, arg = sys.argv[1], sys.argv[2], sys.argv[3]\n"
      "f = open(path, 'r+b')\n"
      "h = f.read(12)\n"
      "n = struct.unpack('<I', h[4:8])[0]\n"
      "hl, rl = struct.unpack('<HH', h[8:12])\n"
      "if op == 'append':\n"
      "  f.seek(hl + n * rl)\n"
      "  f.write(b' ' + arg.encode().ljust(20) + b'   0' + b'\\x1a')\n"
      "  n += 1\n"
      "elif op == 'change':\n"
      "  f.seek(hl + 4 * rl + 1)\n"
      "  f.write(arg.encode().ljust(20))\n"
      "else:\n"
      "  n = int(arg)\n"
      "  f.seek(hl + n * rl)\n"
      "  f.write(b'\\x1a')\n"
      "  f.truncate()\n"
      "f.seek(4)\n"
      "f.write(struct.pack('<I', n))\n"
      "f.close()\n";
  std::string out;
  if (tabletest::RunProgram({"/usr/bin/python3", "-c", "import struct"}, out) != 0) GTEST_SKIP() << "python3 is missing";
  Boxes boxes;
  // Opens the list from the form, types into its box; the lines listed.
  auto listed = [&](const QString &typed) {
    std::vector<std::string> lines;
    EXPECT_EQ(Window("EDIT 1", [&](TDBEdit &w, DriveWindow &d) {
                ModalAnswer list("THSelect", [&](QWidget *q) {
                  auto *s = static_cast<THSelect *>(q);
                  DriveWindow sd(q);
                  ASSERT_TRUE(wintest::WaitUntil([&] { return s->ListBox1->count() > 0 && s->Edit1->hasFocus(); },
                                                 wintest::kStateMs));
                  if (!typed.isEmpty()) {
                    ASSERT_TRUE(sd.Type(typed));
                    ASSERT_TRUE(wintest::WaitUntil([&] { return s->Edit1->text().size() == typed.size(); }, wintest::kStateMs));
                  }
                  for (int i = 0; i < s->ListBox1->count(); ++i) lines.push_back(TrimmedCopy(ToWin1252(s->ListBox1->item(i)->text())));
                  ASSERT_TRUE(sd.Key(Qt::Key_Escape));
                });
                ASSERT_TRUE(d.Click(Typed(w, oRef)));
                ASSERT_TRUE(d.Key(Qt::Key_Return));
                EXPECT_TRUE(list.Answered());
              }),
              0);
    return lines;
  };
  auto has = [](const std::vector<std::string> &lines, const std::string &line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  const struct Row {
    const char *name;
    const char *op;   // what the other writer does before the table is opened; "" nothing
    const char *arg;
    QString typed;
    const char *first;  // the first line then
    int builds;
  } rows[] = {
      {"the first opening", "", "", "name 05", "NAME 050", 1},
      {"nothing changed", "", "", "name 05", "NAME 050", 0},
      {"a record added", "append", "Zeta added", "zeta", "ZETA ADDED", 1},
      {"nothing changed after it", "", "", "zeta", "ZETA ADDED", 0},
      {"a name changed in place", "change", "Aaa changed", "", "AAA CHANGED", 1},
      {"nothing changed after it", "", "", "", "AAA CHANGED", 0},
      {"packed shorter", "pack", "100", "name 09", "NAME 090", 1},
      {"nothing changed after it", "", "", "name 09", "NAME 090", 0},
      {"a record added by the engine elsewhere", "engine", "Omega added", "omega", "OMEGA ADDED", 1},
      {"nothing changed after it", "", "", "omega", "OMEGA ADDED", 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    boxes.Clear();
    const std::string op = r.op;
    if (op == "engine") {
      // The engine in another process: the table opened, a record appended, the table closed.
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        WorkArea *a = nullptr;
        if (OpenTable("NAMES", a, false, false, nullptr, 0, 2) != 0 || !a) _exit(2);
        std::vector<uint8_t> rec(static_cast<size_t>(a->recordLength), ' ');
        if (PutFieldText(a, rec.data(), 1, r.arg, 255) != 0 || PutFieldText(a, rec.data(), 2, "0", 255) != 0) _exit(3);
        if (WriteRecord(a, a->recordCount + 1, rec.data()) != 0) _exit(4);
        _exit(CloseWorkArea(a, true) == 0 ? 0 : 5);
      }
      int status = -1;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      ASSERT_EQ(WEXITSTATUS(status), 0);
    } else if (!op.empty()) {
      ASSERT_EQ(tabletest::RunProgram({"/usr/bin/python3", "-c", writer, names, op, r.arg}, out), 0) << out;
    }
    ASSERT_EQ(Run("OPEN NARROW,8"), 0);
    builds_ = 0;
    const std::vector<std::string> lines = listed(r.typed);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], r.first);
    EXPECT_EQ(builds_, r.builds);
    if (op == "change") EXPECT_FALSE(has(lines, "NAME 005"));
    if (op == "pack") {
      EXPECT_FALSE(has(lines, "NAME 101"));
      EXPECT_FALSE(has(lines, "ZETA ADDED"));
    }
    EXPECT_TRUE(boxes.told.empty()) << boxes.told[0];
    ASSERT_EQ(Run("CLOSE ALL"), 0);
    EXPECT_TRUE(fs::exists(dir_ / "NAMES.SFX"));
  }
}

// NAMES copied back from a copy that kept its older file time, and a name changed in place
// whose table is then given a time in the past: the index, written after either time, lists
// names the table no longer holds unless it is built again.
TEST_F(ChosenValues, AnIndexIsBuiltAgainForATableRestoredWithAnOlderFileTime) {
  WriteTables({7});
  const fs::path names = dir_ / "NAMES.DBF", backup = dir_ / "NAMES.BAK";
  // Writes text over the name of record 5, as another program does; the header is kept.
  const std::string writer =
      "import struct, sys\n"
      "f = open(sys.argv[1], 'r+b')\n"
      "hl, rl = struct.unpack('<HH', f.read(12)[8:12])\n"
      "f.seek(hl + 4 * rl + 1)\n"
      "f.write(sys.argv[2].encode().ljust(20))\n"
      "f.close()\n";
  std::string out;
  if (tabletest::RunProgram({"/usr/bin/python3", "-c", "import struct"}, out) != 0) GTEST_SKIP() << "python3 is missing";
  Boxes boxes;
  auto listed = [&](const QString &typed) {
    std::vector<std::string> lines;
    EXPECT_EQ(Window("EDIT 1", [&](TDBEdit &w, DriveWindow &d) {
                ModalAnswer list("THSelect", [&](QWidget *q) {
                  auto *s = static_cast<THSelect *>(q);
                  DriveWindow sd(q);
                  ASSERT_TRUE(wintest::WaitUntil([&] { return s->ListBox1->count() > 0 && s->Edit1->hasFocus(); },
                                                 wintest::kStateMs));
                  ASSERT_TRUE(sd.Type(typed));
                  ASSERT_TRUE(wintest::WaitUntil([&] { return s->Edit1->text().size() == typed.size(); }, wintest::kStateMs));
                  for (int i = 0; i < s->ListBox1->count(); ++i) lines.push_back(TrimmedCopy(ToWin1252(s->ListBox1->item(i)->text())));
                  ASSERT_TRUE(sd.Key(Qt::Key_Escape));
                });
                ASSERT_TRUE(d.Click(Typed(w, oRef)));
                ASSERT_TRUE(d.Key(Qt::Key_Return));
                EXPECT_TRUE(list.Answered());
              }),
              0);
    return lines;
  };
  auto opening = [&](const char *what, const QString &typed, const std::string &first, int builds) {
    SCOPED_TRACE(what);
    boxes.Clear();
    ASSERT_EQ(Run("OPEN NARROW,8"), 0);
    builds_ = 0;
    const std::vector<std::string> lines = listed(typed);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], first);
    EXPECT_EQ(builds_, builds);
    EXPECT_TRUE(boxes.told.empty()) << boxes.told[0];
    ASSERT_EQ(Run("CLOSE ALL"), 0);
    EXPECT_TRUE(fs::exists(dir_ / "NAMES.SFX"));
  };
  opening("the first opening", "name 005", "NAME 005", 1);
  // The backup keeps the table's time, as cp -p, tar or unzip do.
  fs::copy_file(names, backup, fs::copy_options::overwrite_existing);
  fs::last_write_time(backup, fs::last_write_time(names));
  ASSERT_EQ(tabletest::RunProgram({"/usr/bin/python3", "-c", writer, names.string(), "Zulu changed"}, out), 0) << out;
  opening("a name changed in place", "zulu", "ZULU CHANGED", 1);
  fs::copy_file(backup, names, fs::copy_options::overwrite_existing);
  fs::last_write_time(names, fs::last_write_time(backup));
  ASSERT_LT(fs::last_write_time(names), fs::last_write_time(dir_ / "NAMES.SFX"));
  opening("the table copied back from its backup", "name 005", "NAME 005", 1);
  opening("nothing changed after it", "name 005", "NAME 005", 0);
  ASSERT_EQ(tabletest::RunProgram({"/usr/bin/python3", "-c", writer, names.string(), "Zulu again"}, out), 0) << out;
  fs::last_write_time(names, fs::last_write_time(dir_ / "NAMES.SFX") - std::chrono::hours(1));
  opening("a name changed, the table's time set an hour back", "zulu", "ZULU AGAIN", 1);
  opening("nothing changed after it", "zulu", "ZULU AGAIN", 0);
}

// NAMES is open (its records read by the list) when another program changes a name in
// place: the next opening builds the index from the name now in the file, and the index kept
// at the close lists it so after CLOSE ALL.
TEST_F(ChosenValues, ANameChangedElsewhereWhileTheTableIsOpenIsListedUnderItsNewName) {
  WriteTables({7});
  const fs::path names = dir_ / "NAMES.DBF";
  const std::string writer =
      "import struct, sys\n"
      "f = open(sys.argv[1], 'r+b')\n"
      "hl, rl = struct.unpack('<HH', f.read(12)[8:12])\n"
      "f.seek(hl + 4 * rl + 1)\n"
      "f.write(sys.argv[2].encode().ljust(20))\n"
      "f.close()\n";
  std::string out;
  if (tabletest::RunProgram({"/usr/bin/python3", "-c", "import struct"}, out) != 0) GTEST_SKIP() << "python3 is missing";
  Boxes boxes;
  auto first = [&](const QString &typed) {
    std::string line;
    EXPECT_EQ(Window("EDIT 1", [&](TDBEdit &w, DriveWindow &d) {
                ModalAnswer list("THSelect", [&](QWidget *q) {
                  auto *s = static_cast<THSelect *>(q);
                  DriveWindow sd(q);
                  ASSERT_TRUE(wintest::WaitUntil([&] { return s->ListBox1->count() > 0 && s->Edit1->hasFocus(); },
                                                 wintest::kStateMs));
                  ASSERT_TRUE(sd.Type(typed));
                  ASSERT_TRUE(wintest::WaitUntil([&] { return s->Edit1->text().size() == typed.size(); }, wintest::kStateMs));
                  line = TrimmedCopy(ToWin1252(s->ListBox1->item(0)->text()));
                  ASSERT_TRUE(sd.Key(Qt::Key_Escape));
                });
                ASSERT_TRUE(d.Click(Typed(w, oRef)));
                ASSERT_TRUE(d.Key(Qt::Key_Return));
                EXPECT_TRUE(list.Answered());
              }),
              0);
    return line;
  };
  ASSERT_EQ(Run("OPEN NARROW,8"), 0);
  EXPECT_EQ(first("name 005"), "NAME 005");
  ASSERT_EQ(tabletest::RunProgram({"/usr/bin/python3", "-c", writer, names.string(), "Zulu changed"}, out), 0) << out;
  EXPECT_EQ(first("zulu"), "ZULU CHANGED");
  EXPECT_EQ(first("name 005"), "NAME 006");
  ASSERT_EQ(Run("CLOSE ALL"), 0);
  ASSERT_EQ(Run("OPEN NARROW,8"), 0);
  EXPECT_EQ(first("zulu"), "ZULU CHANGED");
  EXPECT_TRUE(boxes.told.empty()) << boxes.told[0];
  ASSERT_EQ(Run("CLOSE ALL"), 0);
}

// NAMES is open here when another program adds a name to it (a second Vendrix, a script). A
// name then added through New in the list would take the record number the other one has:
// the save is refused with a word, the window keeps what was typed, and the other program's
// record stays. Opened again, the table takes the new name after it.
TEST_F(ChosenValues, ANameAddedInTheListGoesOverNoRecordAnotherProgramAdded) {
  WriteTables({7});
  // REF wide enough for every record number of NAMES.
  tabletest::WriteBytes(dir_ / "NARROW.DBF", tabletest::BuildDbf({{"A", 'C', 20, 0}, {"REF", 'N', 4, 0}, {"QTY", 'N', 5, 1}},
                                                                 {" " + Padded("Record 1", 20) + "   7" + "  2.5"}));
  const std::string appender =
      "import struct, sys\n"
      "f = open(sys.argv[1], 'r+b')\n"
      "h = f.read(12)\n"
      "n = struct.unpack('<I', h[4:8])[0]\n"
      "hl, rl = struct.unpack('<HH', h[8:12])\n"
      "f.seek(hl + n * rl)\n"
      "f.write(b' ' + sys.argv[2].encode().ljust(20) + b'   0' + b'\\x1a')\n"
      "f.seek(4)\n"
      "f.write(struct.pack('<I', n + 1))\n"
      "f.close()\n";
  std::string out;
  if (tabletest::RunProgram({"/usr/bin/python3", "-c", "import struct"}, out) != 0) GTEST_SKIP() << "python3 is missing";
  Boxes boxes;
  // Opens the list from the form, adds name through New and saves it with F10; whether the
  // save was refused (the window then left by Cancel, No).
  auto addThroughNew = [&](const std::string &name) {
    bool refused = false;
    EXPECT_EQ(Window("EDIT 1", [&](TDBEdit &w, DriveWindow &d) {
                ModalAnswer choose("THSelect", [&](QWidget *q) {
                  auto *s = static_cast<THSelect *>(q);
                  ModalAnswer added("TDBEdit", [&](QWidget *f) {
                    DriveWindow nd(f);
                    ASSERT_TRUE(wintest::WaitUntil([&] { return QApplication::focusWidget() && QApplication::focusWidget()->window() == f; },
                                                   wintest::kStateMs));
                    ASSERT_TRUE(nd.Type(QString::fromStdString(name)));
                    boxes.Clear();
                    ASSERT_TRUE(nd.Key(Qt::Key_F10));
                    wintest::WaitUntil([&] { return !f->isVisible() || !boxes.told.empty(); }, wintest::kStateMs);
                    if (!f->isVisible()) return;
                    refused = true;
                    EXPECT_TRUE(boxes.Told(MsgText(2079))) << (boxes.told.empty() ? "" : boxes.told[0]);
                    EXPECT_EQ(TrimmedCopy(GetText(static_cast<TDBEdit *>(f)->ObjectControl(2))), name);
                    ModalAnswer no("TFormSub1", [](QWidget *b) { DriveWindow::Click(static_cast<TFormSub1 *>(b)->Button2); });
                    ASSERT_TRUE(nd.Click(static_cast<TDBEdit *>(f)->BtAb));
                    EXPECT_TRUE(nd.WaitGone(wintest::kStateMs));
                  }, &w);
                  ASSERT_TRUE(wintest::WaitUntil([&] { return s->BtNeu->isEnabled(); }, wintest::kStateMs));
                  QPointer<QWidget> list(q);
                  ASSERT_TRUE(DriveWindow::Click(s->BtNeu));
                  EXPECT_TRUE(added.Answered());
                  // Left by Esc when the name was not added.
                  if (list && list->isVisible()) DriveWindow(list).Key(Qt::Key_Escape);
                });
                ASSERT_TRUE(d.Click(Typed(w, oRef)));
                ASSERT_TRUE(wintest::WaitUntil([&] { return Has(w, oRef); }, wintest::kStateMs));
                ASSERT_TRUE(d.Key(Qt::Key_Return));
                EXPECT_TRUE(choose.Answered());
                ASSERT_TRUE(d.Key(Qt::Key_F10));
                EXPECT_TRUE(d.WaitGone(wintest::kStateMs));
              }),
              0);
    return refused;
  };
  ASSERT_EQ(Run("OPEN NARROW,8"), 0);
  ASSERT_EQ(tabletest::RunProgram({"/usr/bin/python3", "-c", appender, (dir_ / "NAMES.DBF").string(), "Added elsewhere"}, out),
            0)
      << out;
  EXPECT_TRUE(addThroughNew("Added here"));
  ASSERT_EQ(Run("CLOSE ALL"), 0);
  std::vector<std::string> read;
  if (!NameRows(read)) GTEST_SKIP() << "python3-dbfread is missing";
  ASSERT_EQ(read.size(), 121u);
  EXPECT_EQ(read[119], "Name 120|120");
  EXPECT_EQ(read[120], "Added elsewhere|0");
  // Opened again, the name goes after the other program's.
  ASSERT_EQ(Run("OPEN NARROW,8"), 0);
  EXPECT_FALSE(addThroughNew("Added here"));
  ASSERT_EQ(Run("CLOSE ALL"), 0);
  ASSERT_TRUE(NameRows(read));
  ASSERT_EQ(read.size(), 122u);
  EXPECT_EQ(read[120], "Added elsewhere|0");
  EXPECT_EQ(read[121], "Added here|0");
  ASSERT_TRUE(Rows("NARROW.DBF", {"A", "REF", "QTY"}, read));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0], "Record 1|122|2.5");
}

}  // namespace
