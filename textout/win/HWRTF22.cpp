/*
 * Runs the style sheet editor window: it builds the controls, connects them, and reads and writes
 * style sheets through the sheet functions. Sheet holds the whole document, while Work is a copy
 * of the format at WorkIndex; format fields write to Work, and StoreWork must copy it back before
 * another format is chosen or the sheet is saved. While code fills controls, showing_ is set and
 * the handlers ignore what the controls report. Dirty records unsaved changes, and CheckSave
 * consults it before a load, a new sheet or a close. OpenStyleSheetEditor is the way in and hides
 * its owner while the editor runs.
 */
#include "textout/win/HWRTF22.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>

#include <cmath>

#include "platform/qt/VxColorGrid.h"
#include "platform/os/osend.h"
#include "platform/qt/VxModal.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HWpos.h"
#include "support/win/HWpos.h"
#include "textout/RTFEdit.h"
#include "textout/win/HWRTFS.h"

namespace {

// Doubles as the mark for "no file yet": LbFileName shows it, and loading, saving and the save
// dialog compare against it, so a changed text must stay one that no real file name can equal.
const char kNewName[] = "(new format)";
const char kCaption[] = "Create RTF Style Sheets 2.6 - Vendrix";

// When the dialog is cancelled, fontName keeps its old value and the result is false.
bool QtFontDialog(QWidget *owner, std::string &fontName) {
  bool ok = false;
  const QFont f = ModalFont(ok, QFont(), owner);
  if (ok) fontName = ToWin1252(f.family());
  return ok;
}

// The save dialog works on the .FDN name: its overwrite question guards the file written.
bool QtSaveName(QWidget *owner, const std::string &filter, std::string &name) {
  QFileDialog d(owner);
  d.setAcceptMode(QFileDialog::AcceptSave);
  d.setFileMode(QFileDialog::AnyFile);
  d.setDefaultSuffix(QStringLiteral("FDN"));
  d.setDirectory(QDir::current());
  d.setNameFilter(FromWin1252(filter));
  // An existing name is offered again; the placeholder for a new sheet is not, since it is no file
  // name.
  if (!name.empty() && name != kNewName) d.selectFile(FromWin1252(name));
  if (RunModal(d) != QDialog::Accepted || d.selectedFiles().isEmpty()) return false;
  name = ToWin1252(d.selectedFiles().first());
  return true;
}

// Both dialogs are called through these pointers, so a caller can put its own function in place of
// the Qt one.
SheetFontDialogFn fontDialogHook = QtFontDialog;
SheetSaveNameFn saveNameHook = QtSaveName;

// Numbers as the fields show them: no trailing zeros.
std::string Real(double v) {
  // Zero shows as an empty field. RealOf reads an empty field as 0, so the value survives the
  // round trip.
  if (v == 0) return std::string();
  // Three decimals are written and then cut back from the right: 12.500 becomes 12.5, and 3.000
  // becomes 3. The loop stops once the point is gone, so 10.000 ends as 10 and keeps its own zero.
  QString s = QString::number(v, 'f', 3);
  while (s.contains('.') && (s.endsWith('0') || s.endsWith('.'))) s.chop(1);
  return ToWin1252(s);
}

// A decimal comma counts as a point, so "1,5" gives 1.5. Empty or unreadable text gives 0.
double RealOf(const QLineEdit *e) {
  bool ok = false;
  const double v = e->text().trimmed().replace(',', '.').toDouble(&ok);
  return ok && std::isfinite(v) ? v : 0;
}

// Accepts both kinds of slash; a name without one comes back whole.
std::string FileOnly(const std::string &path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A message number of 0 leaves the label blank for text set later, as with LbFileName. The tail is
// added only together with a message.
QLabel *Label(QWidget *parent, const char *name, int msg, int x, int y, int w, const char *tail = "") {
  auto *l = MakeControl<QLabel>(parent, name);
  l->setGeometry(x, y, w, 22);
  if (msg > 0) SetText(l, MsgText(msg) + tail);
  return l;
}

QLineEdit *Edit(QWidget *parent, const char *name, int x, int y, int w) {
  auto *e = MakeControl<QLineEdit>(parent, name);
  e->setGeometry(x, y, w, 24);
  return e;
}

// Serves check boxes and radio buttons alike. As with Label, message 0 means the caller sets the
// text.
template <class T>
T *Box(QWidget *parent, const char *name, int msg, int x, int y, int w) {
  auto *b = MakeControl<T>(parent, name);
  b->setGeometry(x, y, w, 22);
  if (msg > 0) SetText(b, MsgText(msg));
  return b;
}

QComboBox *Combo(QWidget *parent, const char *name, int x, int y, int w) {
  auto *c = MakeControl<QComboBox>(parent, name);
  c->setGeometry(x, y, w, 24);
  return c;
}

QGroupBox *Group(QWidget *parent, const char *name, int msg, int x, int y, int w, int h) {
  auto *g = MakeControl<QGroupBox>(parent, name);
  g->setGeometry(x, y, w, h);
  g->setTitle(FromWin1252(MsgText(msg)));
  return g;
}

// Turns the byte flags of StyleFormat into a bool. setChecked emits no clicked signal, so showing
// a format this way does not run the click handlers.
void SetChecked(QAbstractButton *b, bool on) { b->setChecked(on); }

}  // namespace

// Passing null brings the Qt dialog back, so the pointer can be called without a test.
void SheetFontDialogHook_Set(SheetFontDialogFn fn) { fontDialogHook = fn ? fn : QtFontDialog; }
void SheetSaveNameHook_Set(SheetSaveNameFn fn) { saveNameHook = fn ? fn : QtSaveName; }

TRTFFmt2::TRTFFmt2(QWidget *owner) : TForm(owner, "TRTFFmt2") {
  SetCloseAction(CloseAction::Free);
  // The controls must exist before Connect takes their addresses, and before the loop below looks
  // for the buttons.
  Build();
  Connect();
  SetFontNameSize(this, SystemFont, SystemFontSize - 1);
  // No default button: Enter ends a field's entry, it never presses "New font" or another.
  for (QPushButton *b : findChildren<QPushButton *>()) {
    // Has to follow the font call for the whole form, which would otherwise override the button
    // size. The search is recursive, so buttons inside the group boxes are included.
    SetFontSize(b, SystemButtonPt);
    b->resize(b->width(), SystemBtHeight);
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  Sheet.highestParagraph = Sheet.highestCharacter = 1;
  CenterOnScreen(this);
  SetText(LbFileName, kNewName);
  TE2->clear();
  BtSave->setEnabled(false);
  BtSaveAs->setEnabled(false);
}

// The edits report their focus loss while the dialog below is taken down: no handler then.
TRTFFmt2::~TRTFFmt2() {
  // The child controls are destroyed after this body has run, when the members their handlers use
  // are already gone. Cutting the connections here keeps a late signal from reaching them.
  for (QObject *c : findChildren<QObject *>()) c->disconnect(this);
  // OnChange is a plain callback and not a signal, so disconnect does not reach it.
  TF45->OnChange = nullptr;
}

void TRTFFmt2::Build() {
  // Controls in a group box are placed relative to that box, so moving a box takes its contents
  // along. The group boxes and the bottom row of buttons are placed relative to the window.
  resize(900, 640);
  // document
  GroupBox1 = Group(this, "GroupBox1", 1700, 8, 4, 436, 262);
  Label1 = Label(GroupBox1, "Label1", 214, 10, 22, 60, ":");
  LbFileName = Label(GroupBox1, "LbFileName", 0, 74, 22, 350);
  LbTE2 = Label(GroupBox1, "LbTE2", 1699, 10, 50, 120);
  TE2 = Edit(GroupBox1, "TE2", 136, 50, 288);
  LbCB3 = Label(GroupBox1, "LbCB3", 1704, 10, 80, 120);
  CB3 = Combo(GroupBox1, "CB3", 136, 80, 180);
  Button1 = MakeControl<QPushButton>(GroupBox1, "Button1");
  Button1->setGeometry(324, 80, 100, 26);
  LbCB4 = Label(GroupBox1, "LbCB4", 1726, 10, 110, 120);
  CB4 = Combo(GroupBox1, "CB4", 136, 110, 180);
  Label37 = Label(GroupBox1, "Label37", 1689, 10, 140, 120);
  LbCB7 = Label(GroupBox1, "LbCB7", 1690, 136, 140, 120);
  CB7 = Combo(GroupBox1, "CB7", 136, 162, 180);
  Label32 = Label(GroupBox1, "Label32", 1691, 10, 194, 200);
  LbTML = Label(GroupBox1, "LbTML", 1692, 10, 222, 50, " :");
  TML = Edit(GroupBox1, "TML", 60, 222, 44);
  LbTMR = Label(GroupBox1, "LbTMR", 1693, 112, 222, 50, " :");
  TMR = Edit(GroupBox1, "TMR", 162, 222, 44);
  LbTMO = Label(GroupBox1, "LbTMO", 1694, 214, 222, 50, " :");
  TMO = Edit(GroupBox1, "TMO", 264, 222, 44);
  LbTMU = Label(GroupBox1, "LbTMU", 1695, 316, 222, 60, " :");
  TMU = Edit(GroupBox1, "TMU", 376, 222, 44);
  // format
  GroupBox2 = Group(this, "GroupBox2", 1706, 8, 270, 436, 170);
  Label5 = Label(GroupBox2, "Label5", 1707, 10, 22, 100);
  CB5 = Combo(GroupBox2, "CB5", 116, 22, 220);
  BtNewF = MakeControl<QPushButton>(GroupBox2, "BtNewF");
  BtNewF->setGeometry(344, 22, 84, 26);
  Label6 = Label(GroupBox2, "Label6", 1708, 10, 52, 100);
  CB6 = Combo(GroupBox2, "CB6", 116, 52, 220);
  CB6->setEnabled(false);  // shows the type; a format keeps its type
  Label7 = Label(GroupBox2, "Label7", 1709, 10, 82, 100);
  TE7 = Edit(GroupBox2, "TE7", 116, 82, 220);
  // The same limit of 30 is applied in TE7Exit and BtNewFClick; change the three together.
  TE7->setMaxLength(30);
  Label8 = Label(GroupBox2, "Label8", 1710, 10, 112, 100);
  TE8 = Edit(GroupBox2, "TE8", 116, 112, 50);
  // The number is assigned in BtNewFClick and is shown here for reference, for instance to enter
  // it as the base of another format.
  TE8->setReadOnly(true);
  LbTE9 = Label(GroupBox2, "LbTE9", 1711, 176, 112, 80);
  TE9 = Edit(GroupBox2, "TE9", 256, 112, 40);
  LbTE31 = Label(GroupBox2, "LbTE31", 1727, 304, 112, 80);
  TE31 = Edit(GroupBox2, "TE31", 384, 112, 40);
  // borders
  GroupBox5 = Group(this, "GroupBox5", 1759, 8, 444, 436, 142);
  cblines = Box<QCheckBox>(GroupBox5, "cblines", 1714, 10, 22, 120);
  cbBox = Box<QCheckBox>(GroupBox5, "cbBox", 1715, 10, 48, 120);
  cbll = Box<QCheckBox>(GroupBox5, "cbll", 1692, 150, 22, 130);
  cblr = Box<QCheckBox>(GroupBox5, "cblr", 1693, 290, 22, 130);
  cblo = Box<QCheckBox>(GroupBox5, "cblo", 1694, 150, 48, 130);
  cblu = Box<QCheckBox>(GroupBox5, "cblu", 1695, 290, 48, 130);
  LbTeAb = Label(GroupBox5, "LbTeAb", 1720, 10, 82, 120);
  TeAb = Edit(GroupBox5, "TeAb", 136, 82, 60);
  LbTeTh = Label(GroupBox5, "LbTeTh", 1721, 210, 82, 120);
  TeTh = Edit(GroupBox5, "TeTh", 336, 82, 60);
  // paragraph
  GroupBox3 = Group(this, "GroupBox3", 1712, 452, 4, 440, 336);
  Label10 = Label(GroupBox3, "Label10", 1713, 10, 22, 120);
  RB12 = Box<QRadioButton>(GroupBox3, "RB12", 1692, 136, 22, 70);
  RB13 = Box<QRadioButton>(GroupBox3, "RB13", 1693, 206, 22, 70);
  RB14 = Box<QRadioButton>(GroupBox3, "RB14", 1716, 276, 22, 80);
  RB15 = Box<QRadioButton>(GroupBox3, "RB15", 1717, 356, 22, 80);
  Label11 = Label(GroupBox3, "Label11", 1718, 10, 50, 120);
  LbTE17 = Label(GroupBox3, "LbTE17", 1719, 136, 50, 70);
  TE17 = Edit(GroupBox3, "TE17", 206, 50, 44);
  // Messages 1692 and 1693 also label margins, alignment and border sides, so a new wording for
  // one of them appears in all those places.
  LbTE18 = Label(GroupBox3, "LbTE18", 1692, 256, 50, 50);
  TE18 = Edit(GroupBox3, "TE18", 306, 50, 40);
  LbTE19 = Label(GroupBox3, "LbTE19", 1693, 350, 50, 46);
  TE19 = Edit(GroupBox3, "TE19", 394, 50, 40);
  Label15 = Label(GroupBox3, "Label15", 1722, 10, 80, 120);
  LbTE21 = Label(GroupBox3, "LbTE21", 1723, 136, 80, 60);
  TE21 = Edit(GroupBox3, "TE21", 206, 80, 44);
  LbTE22 = Label(GroupBox3, "LbTE22", 1724, 256, 80, 50);
  TE22 = Edit(GroupBox3, "TE22", 306, 80, 40);
  RBZ1 = Box<QRadioButton>(GroupBox3, "RBZ1", 1681, 136, 108, 80);
  RBZ2 = Box<QRadioButton>(GroupBox3, "RBZ2", 1682, 216, 108, 80);
  RBZ3 = Box<QRadioButton>(GroupBox3, "RBZ3", 1683, 296, 108, 70);
  RBZ4 = Box<QRadioButton>(GroupBox3, "RBZ4", 0, 366, 108, 34);
  // The fourth spacing choice is an exact value, typed into ZEdit right beside it.
  RBZ4->setText(QStringLiteral("="));
  ZEdit = Edit(GroupBox3, "ZEdit", 400, 108, 34);
  Label30 = Label(GroupBox3, "Label30", 1753, 10, 140, 120);
  LbTE23 = Label(GroupBox3, "LbTE23", 1725, 136, 140, 70);
  TE23 = Edit(GroupBox3, "TE23", 206, 140, 228);
  TE23->setMaxLength(75);
  LbTE24 = Label(GroupBox3, "LbTE24", 1731, 136, 168, 70);
  TE24 = Edit(GroupBox3, "TE24", 206, 168, 228);
  LbTE25 = Label(GroupBox3, "LbTE25", 1732, 136, 196, 70);
  TE25 = Edit(GroupBox3, "TE25", 206, 196, 228);
  LbTE26 = Label(GroupBox3, "LbTE26", 1733, 136, 224, 70);
  TE26 = Edit(GroupBox3, "TE26", 206, 224, 228);
  for (QLineEdit *e : {TE24, TE25, TE26}) e->setMaxLength(80);
  CH27 = Box<QCheckBox>(GroupBox3, "CH27", 1728, 10, 256, 200);
  CH28 = Box<QCheckBox>(GroupBox3, "CH28", 1729, 10, 280, 200);
  CH29 = Box<QCheckBox>(GroupBox3, "CH29", 1730, 10, 304, 200);
  Label19 = Label(GroupBox3, "Label19", 1726, 220, 256, 100);
  CB30 = Combo(GroupBox3, "CB30", 220, 280, 180);
  // character
  GroupBox4 = Group(this, "GroupBox4", 1734, 452, 344, 440, 242);
  LbCB33 = Label(GroupBox4, "LbCB33", 1735, 10, 22, 80);
  CB33 = Combo(GroupBox4, "CB33", 90, 22, 200);
  LbTE34 = Label(GroupBox4, "LbTE34", 1736, 300, 22, 80);
  TE34 = Edit(GroupBox4, "TE34", 384, 22, 48);
  Label26 = Label(GroupBox4, "Label26", 1737, 10, 52, 120);
  CH35 = Box<QCheckBox>(GroupBox4, "CH35", 1738, 10, 76, 100);
  CH36 = Box<QCheckBox>(GroupBox4, "CH36", 1739, 10, 100, 100);
  CH37 = Box<QCheckBox>(GroupBox4, "CH37", 1740, 10, 124, 130);
  CH38 = Box<QCheckBox>(GroupBox4, "CH38", 1741, 10, 148, 130);
  CH39 = Box<QCheckBox>(GroupBox4, "CH39", 1742, 10, 172, 130);
  Label27 = Label(GroupBox4, "Label27", 1743, 150, 52, 120);
  ch40 = Box<QCheckBox>(GroupBox4, "ch40", 1744, 150, 76, 120);
  ch41 = Box<QCheckBox>(GroupBox4, "ch41", 1745, 150, 100, 120);
  ch42 = Box<QCheckBox>(GroupBox4, "ch42", 1746, 150, 124, 120);
  Label28 = Label(GroupBox4, "Label28", 1747, 290, 52, 120);
  ch43 = Box<QCheckBox>(GroupBox4, "ch43", 1748, 290, 76, 140);
  ch44 = Box<QCheckBox>(GroupBox4, "ch44", 1749, 290, 100, 140);
  Label29 = Label(GroupBox4, "Label29", 1750, 10, 200, 80);
  TF45 = MakeControl<TColorGrid>(GroupBox4, "TF45");
  TF45->setGeometry(90, 200, 340, 28);
  // buttons
  BtLoad = MakeControl<QPushButton>(this, "BtLoad");
  BtSave = MakeControl<QPushButton>(this, "BtSave");
  BtSaveAs = MakeControl<QPushButton>(this, "BtSaveAs");
  BtNew = MakeControl<QPushButton>(this, "BtNew");
  BtQuit = MakeControl<QPushButton>(this, "BtQuit");
  int x = 8;
  for (QPushButton *b : {BtLoad, BtSave, BtSaveAs, BtNew, BtQuit}) {
    b->setGeometry(x, 600, 170, 30);
    // With a start of 8 and a step of 178 the buttons stand at 8, 186, 364, 542 and 720. The last
    // one ends at 890, inside the window width of 900.
    x += 178;
  }
  SetText(BtLoad, MsgText(1698));
  SetText(BtSave, MsgText(227));
  SetText(BtSaveAs, MsgText(1696));
  SetText(BtNew, MsgText(1756));
  SetText(BtNewF, MsgText(1756));
  SetText(BtQuit, MsgText(452));
  SetText(Button1, MsgText(1684));
  // radio groups of their own: alignment and spacing share a group box
  auto *align = new QButtonGroup(this);
  for (QRadioButton *r : {RB12, RB13, RB14, RB15}) align->addButton(r);
  auto *spacing = new QButtonGroup(this);
  for (QRadioButton *r : {RBZ1, RBZ2, RBZ3, RBZ4}) spacing->addButton(r);
}

void TRTFFmt2::Connect() {
  // The three helpers below test showing_ when the signal arrives, not when it is connected. The
  // store function is captured by value because the local one is gone once Connect returns.
  auto onEdit = [this](QLineEdit *e, std::function<void()> store) {
    connect(e, &QLineEdit::editingFinished, this, [this, store] {
      if (!showing_) store();
    });
  };
  auto onClick = [this](QAbstractButton *b, std::function<void()> store) {
    connect(b, &QAbstractButton::clicked, this, [this, store] {
      if (!showing_) store();
    });
  };
  auto onChoose = [this](QComboBox *c, std::function<void(int)> store) {
    // activated reports a choice made by the user; setCurrentIndex does not emit it.
    connect(c, &QComboBox::activated, this, [this, store](int i) {
      if (!showing_) store(i);
    });
  };
  connect(BtLoad, &QPushButton::clicked, this, [this] { BtLoadClick(); });
  connect(BtSave, &QPushButton::clicked, this, [this] { SaveFormat(false); });
  connect(BtSaveAs, &QPushButton::clicked, this, [this] { SaveFormat(true); });
  connect(BtNew, &QPushButton::clicked, this, [this] { BtNewClick(); });
  connect(BtNewF, &QPushButton::clicked, this, [this] { BtNewFClick(); });
  connect(BtQuit, &QPushButton::clicked, this, [this] { BtQuitClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  // document values
  onEdit(TE2, [this] {
    Sheet.comment = GetText(TE2);
    UpdateControls(!Sheet.comment.empty());
  });
  onChoose(CB3, [this](int i) {
    // Fonts are numbered from 1 and list rows from 0, so the first row is font 1. ShowGeneral
    // subtracts the 1 again.
    Sheet.standardFont = i + 1;
    Edited();  // the standard font changes the document head
  });
  onChoose(CB4, [this](int i) {
    Sheet.language = i + 1;
    Edited();
  });
  onChoose(CB7, [this](int i) {
    Sheet.pageFormat = i + 1;
    Edited();
  });
  // This order fixes the meaning of Sheet.margins[0] to [3]. ShowGeneral lists the fields in the
  // same order, and PrepareEditor sets its defaults by it.
  QLineEdit *margins[4] = {TML, TMR, TMO, TMU};
  for (int k = 0; k < 4; ++k) {
    QLineEdit *e = margins[k];
    connect(e, &QLineEdit::textEdited, this, [this, e, k] {
      if (showing_) return;
      bool ok = false;
      const int v = e->text().trimmed().toInt(&ok);
      // Values are stored during typing, and text that is not a whole number of 0 or more leaves
      // the last good value alone. Typing "2" stores 2; going on to "2x" stores nothing.
      if (ok && v >= 0) {
        Sheet.margins[k] = v;
        Edited();
      }
    });
    // Leaving the field writes the stored margin back, so "2x" from the case above turns into "2".
    // setText emits no textEdited, so this does not count as another entry.
    onEdit(e, [this, e, k] { SetText(e, IntStr(static_cast<int32_t>(std::lround(Sheet.margins[k])))); });
  }
  // format
  onChoose(CB5, [this](int i) { CB5Exit(i); });
  // Runs on each keystroke, so the line in the format list follows the name as it is typed.
  connect(TE7, &QLineEdit::textEdited, this, [this] {
    if (!showing_) TE7Exit();
  });
  // Unreadable or empty text counts as 0.
  auto integer = [](QLineEdit *e) {
    bool ok = false;
    const int v = e->text().trimmed().toInt(&ok);
    return ok ? v : 0;
  };
  onEdit(TE9, [this, integer] {
    Work.basedOn = integer(TE9);
    Edited();
  });
  onEdit(TE31, [this, integer] {
    Work.nextFormat = integer(TE31);
    Edited();
  });
  // paragraph
  QRadioButton *align[4] = {RB12, RB13, RB14, RB15};
  for (int k = 0; k < 4; ++k)
    onClick(align[k], [this, k] {
      // All four flags are written on each click, so exactly one of them is set afterwards.
      Work.alignLeft = k == 0;
      Work.alignRight = k == 1;
      Work.alignCenter = k == 2;
      Work.alignJustify = k == 3;
      Edited();
    });
  // Pairs an edit with the member of StyleFormat it fills, so one handler serves all the decimal
  // fields. A new field needs a row here and a line in ShowFormat.
  struct RealField {
    QLineEdit *edit;
    double StyleFormat::*field;
  };
  for (RealField f : {RealField{TE17, &StyleFormat::indentFirst}, RealField{TE18, &StyleFormat::indentLeft},
                      RealField{TE19, &StyleFormat::indentRight}, RealField{TE21, &StyleFormat::spaceBefore},
                      RealField{TE22, &StyleFormat::spaceAfter}, RealField{TE34, &StyleFormat::fontSize},
                      RealField{TeAb, &StyleFormat::lineDistance}, RealField{TeTh, &StyleFormat::lineThickness}})
    onEdit(f.edit, [this, f] {
      // The dot binds tighter than .*, so this picks f.field first and then that member of Work.
      // The pair is captured by value because the loop variable does not outlive its pass.
      Work.*f.field = RealOf(f.edit);
      Edited();
    });
  struct TabField {
    QLineEdit *edit;
    std::string StyleFormat::*field;
    // Repeats the setMaxLength values from Build, 75 for the first field and 80 for the others;
    // keep both places equal.
    size_t max;
  };
  for (TabField f : {TabField{TE23, &StyleFormat::tabsLeft, 75}, TabField{TE24, &StyleFormat::tabsRight, 80},
                     TabField{TE25, &StyleFormat::tabsCenter, 80}, TabField{TE26, &StyleFormat::tabsDecimal, 80}})
    connect(f.edit, &QLineEdit::textEdited, this, [this, f] {
      if (showing_) return;
      std::string t = GetText(f.edit);
      if (t.size() > f.max) t.resize(f.max);
      Work.*f.field = t;
      Edited();
    });
  onChoose(CB30, [this](int i) {
    // The row number is stored as it is, so "(none)" is 0. This differs from Sheet.language, which
    // starts at 1 for the same entry.
    Work.language = static_cast<uint16_t>(i);
    Edited();
  });
  struct Flag {
    QAbstractButton *box;
    uint8_t StyleFormat::*field;
  };
  for (Flag f : {Flag{CH27, &StyleFormat::widowControl}, Flag{CH28, &StyleFormat::keepNext},
                 Flag{CH29, &StyleFormat::keepTogether}, Flag{cbll, &StyleFormat::lineLeft},
                 Flag{cblr, &StyleFormat::lineRight}, Flag{cblo, &StyleFormat::lineTop},
                 Flag{cblu, &StyleFormat::lineBottom}, Flag{CH35, &StyleFormat::bold},
                 Flag{CH36, &StyleFormat::italic}, Flag{CH39, &StyleFormat::hidden}})
    onClick(f.box, [this, f] {
      // clicked arrives after the box has changed, so isChecked already gives the new state.
      Work.*f.field = f.box->isChecked();
      Edited();
    });
  // pairs and groups that exclude each other
  auto exclusive = [this, onClick](std::vector<Flag> flags) {
    for (Flag f : flags)
      onClick(f.box, [this, f, flags] {
        // The state is read first, then the whole group is cleared and the clicked flag set. With
        // ch40 ticked, a click on ch41 leaves only doubleUnderline set; a second click on ch41
        // leaves none.
        const bool on = f.box->isChecked();
        for (Flag o : flags) Work.*o.field = 0;
        Work.*f.field = on;
        // The other boxes of the group still show their old ticks until the format is shown again.
        ShowFormat();
        Edited();
      });
  };
  exclusive({Flag{cblines, &StyleFormat::lines}, Flag{cbBox, &StyleFormat::frame}});
  exclusive({Flag{CH37, &StyleFormat::smallCaps}, Flag{CH38, &StyleFormat::caps}});
  exclusive({Flag{ch40, &StyleFormat::underline}, Flag{ch41, &StyleFormat::doubleUnderline},
             Flag{ch42, &StyleFormat::dottedUnderline}});
  exclusive({Flag{ch43, &StyleFormat::superscript}, Flag{ch44, &StyleFormat::subscript}});
  QRadioButton *spacing[4] = {RBZ1, RBZ2, RBZ3, RBZ4};
  // The kinds run from 1 to 4 in button order, and ShowFormat relies on the same order.
  for (int k = 0; k < 4; ++k) onClick(spacing[k], [this, k] { RBZ1Click(k + 1); });
  onEdit(ZEdit, [this] { ZEditExit(); });
  // character
  onChoose(CB33, [this](int i) {
    // Font 1, the first row, has a special meaning in UpdateControls: the format then has no
    // character settings of its own.
    Work.font = static_cast<uint16_t>(i + 1);
    Edited();
  });
  TF45->OnChange = [this] {
    if (showing_) return;
    Work.colour = TF45->ForegroundIndex();
    Edited();
  };
}

// Both lists follow the order of Sheet.fonts, which ties row and font number together. The old
// selection is lost, so callers show the general values and the format afterwards.
void TRTFFmt2::FillFontLists() {
  showing_ = true;
  CB3->clear();
  CB33->clear();
  for (const SheetFont &f : Sheet.fonts) {
    CB3->addItem(FromWin1252(f.name));
    CB33->addItem(FromWin1252(f.name));
  }
  // showing_ is a plain flag and not a counter: a caller that goes on filling controls must set it
  // again, as PrepareEditor does.
  showing_ = false;
}

// WorkIndex must already point to the wanted format, because its row is selected at the end.
void TRTFFmt2::FillFormatList() {
  showing_ = true;
  CB5->clear();
  for (const std::string &line : Sheet.displayLines) CB5->addItem(FromWin1252(line));
  CB5->setCurrentIndex(WorkIndex);
  showing_ = false;
}

void TRTFFmt2::PrepareEditor() {
  showing_ = true;
  DefaultSheetFonts(Sheet);
  // Shows the format once while CB6 and CB30 have no entries yet, so their selection cannot take
  // effect. The ShowFormat call at the end of this method makes up for that.
  ResetFormat();
  // Counted from 1, so 2 selects the second entry of CB4, "1031 Deutsch".
  Sheet.language = 2;
  Sheet.standardFont = 2;
  SetCaption(kCaption);
  Sheet.margins[0] = 25;
  Sheet.margins[1] = Sheet.margins[2] = Sheet.margins[3] = 20;
  Sheet.pageFormat = 1;
  FillFontLists();
  showing_ = true;
  CB7->clear();
  CB7->addItems({QStringLiteral("DIN A4 210x297mm"), QStringLiteral("Letter 8x11\""), QStringLiteral("DIN D4 192x272mm")});
  CB4->clear();
  CB4->addItems({QStringLiteral("(none)"), QStringLiteral("1031 Deutsch"), QStringLiteral("1033 English (NA)"),
                 QStringLiteral("2057 English (GB)"), QString::fromUtf8("1036 Fran\u00e7ais"),
                 QString::fromUtf8("1034 Espa\u00f1ol")});
  CB30->clear();
  CB30->addItems({QStringLiteral("(none)"), QStringLiteral("Deutsch"), QStringLiteral("English (NA)"),
                  QStringLiteral("English (GB)"), QString::fromUtf8("Fran\u00e7ais"), QString::fromUtf8("Espa\u00f1ol")});
  // Paragraph must come first, then character: ShowFormat selects row 0 or 1 by the type.
  CB6->clear();
  CB6->addItem(FromWin1252(MsgText(1751)));
  CB6->addItem(FromWin1252(MsgText(1752)));
  showing_ = false;
  ShowFormat();
  ShowGeneral();
  Dirty = false;
  UpdateControls(false);
}

int TRTFFmt2::ShowStyleSheetEditor() {
  PrepareEditor();
  // The window no longer exists when this returns, so nothing of the object may be used
  // afterwards.
  return ShowModal();  // frees the window
}

void TRTFFmt2::ResetFormat() {
  StyleSheet fresh;
  NewStyleSheet(fresh);
  // Copied part by part so that fonts, languages, margins and page format of the current sheet
  // stay as they are.
  Sheet.formats = fresh.formats;
  Sheet.displayLines = fresh.displayLines;
  Sheet.highestParagraph = fresh.highestParagraph;
  Sheet.highestCharacter = fresh.highestCharacter;
  Sheet.comment.clear();
  WorkIndex = 0;
  // Relies on NewStyleSheet delivering at least one format.
  Work = Sheet.formats[0];
  FillFormatList();
  SetText(LbFileName, kNewName);
  showing_ = true;
  TE2->clear();
  showing_ = false;
  ShowFormat();
}

void TRTFFmt2::ShowGeneral() {
  showing_ = true;
  CB3->setCurrentIndex(Sheet.standardFont - 1);
  CB4->setCurrentIndex(Sheet.language - 1);
  CB7->setCurrentIndex(Sheet.pageFormat - 1);
  QLineEdit *margins[4] = {TML, TMR, TMO, TMU};
  for (int k = 0; k < 4; ++k) SetText(margins[k], IntStr(static_cast<int32_t>(std::lround(Sheet.margins[k]))));
  SetText(TE2, Sheet.comment);
  showing_ = false;
}

// Fills the controls from Work, not from Sheet.formats, so changes not yet stored are shown too.
// What is enabled or visible, apart from ZEdit, is left to UpdateControls.
void TRTFFmt2::ShowFormat() {
  showing_ = true;
  const StyleFormat &f = Work;
  CB6->setCurrentIndex(f.type == kFormatParagraph ? 0 : 1);
  SetText(TE7, f.name);
  SetText(TE8, IntStr(f.number));
  SetText(TE9, IntStr(f.basedOn));
  SetText(TE31, IntStr(f.nextFormat));
  RB12->setChecked(f.alignLeft);
  RB13->setChecked(f.alignRight);
  RB14->setChecked(f.alignCenter);
  RB15->setChecked(f.alignJustify);
  SetText(TE17, Real(f.indentFirst));
  SetText(TE18, Real(f.indentLeft));
  SetText(TE19, Real(f.indentRight));
  SetText(TE21, Real(f.spaceBefore));
  SetText(TE22, Real(f.spaceAfter));
  SetText(TE23, f.tabsLeft);
  SetText(TE24, f.tabsRight);
  SetText(TE25, f.tabsCenter);
  SetText(TE26, f.tabsDecimal);
  QRadioButton *spacing[4] = {RBZ1, RBZ2, RBZ3, RBZ4};
  for (int k = 0; k < 4; ++k) spacing[k]->setChecked(f.lineSpacing == k + 1);
  // The exact value has a meaning for kind 4 only; for the other kinds the field is empty and
  // locked.
  ZEdit->setEnabled(f.lineSpacing == 4);
  SetText(ZEdit, f.lineSpacing == 4 ? Real(f.exactSpacing) : std::string());
  SetChecked(CH27, f.widowControl);
  SetChecked(CH28, f.keepNext);
  SetChecked(CH29, f.keepTogether);
  CB30->setCurrentIndex(f.language);
  CB33->setCurrentIndex(f.font - 1);
  SetText(TE34, Real(f.fontSize));
  SetChecked(CH35, f.bold);
  SetChecked(CH36, f.italic);
  SetChecked(CH37, f.smallCaps);
  SetChecked(CH38, f.caps);
  SetChecked(CH39, f.hidden);
  SetChecked(ch40, f.underline);
  SetChecked(ch41, f.doubleUnderline);
  SetChecked(ch42, f.dottedUnderline);
  SetChecked(ch43, f.superscript);
  SetChecked(ch44, f.subscript);
  TF45->SetForegroundIndex(f.colour);
  SetChecked(cblines, f.lines);
  SetChecked(cbBox, f.frame);
  SetChecked(cbll, f.lineLeft);
  SetChecked(cblr, f.lineRight);
  SetChecked(cblo, f.lineTop);
  SetChecked(cblu, f.lineBottom);
  SetText(TeAb, Real(f.lineDistance));
  SetText(TeTh, Real(f.lineThickness));
  showing_ = false;
}

void TRTFFmt2::UpdateControls(bool dirty) {
  // The argument can set Dirty but not clear it. To clear it, callers assign false first and then
  // call this with false.
  Dirty = Dirty || dirty;
  // A format with number 0 has none of the three setting groups to show.
  const bool numbered = Work.number != 0;
  const bool paragraph = Work.type == kFormatParagraph;
  GroupBox3->setVisible(numbered && paragraph);
  GroupBox5->setVisible(numbered && paragraph);
  GroupBox4->setVisible(numbered);
  const bool ownFont = Work.font != 1;
  for (QWidget *w : std::initializer_list<QWidget *>{LbTE34, TE34, Label26, CH35, CH36, CH37, CH38, CH39, Label27, ch40,
                                                     ch41, ch42, Label28, ch43, ch44, Label29, TF45})
    w->setVisible(ownFont);
  showing_ = true;
  // Single sides can be chosen for lines but not for a frame. Ticking cbBox sets frame and clears
  // lines, so the four side boxes are locked while distance and thickness stay open.
  const bool sides = Work.lines && !Work.frame;
  for (QCheckBox *b : {cbll, cblr, cblo, cblu}) {
    b->setEnabled(sides);
    if (!sides) b->setChecked(false);
  }
  // The values are cleared in Work as well as on screen; otherwise a locked box would look empty
  // and its old setting would still be saved.
  if (!sides) Work.lineLeft = Work.lineRight = Work.lineTop = Work.lineBottom = 0;
  const bool lined = Work.lines || Work.frame;
  for (QLineEdit *e : {TeAb, TeTh}) {
    e->setEnabled(lined);
    if (!lined) e->clear();
  }
  if (!lined) Work.lineDistance = Work.lineThickness = 0;
  showing_ = false;
  BtSave->setEnabled(Dirty);
  BtSaveAs->setEnabled(Dirty);
}

// formats and displayLines run in parallel, so both entries are replaced together. An index
// outside the list does nothing.
void TRTFFmt2::StoreWork() {
  if (WorkIndex < 0 || WorkIndex >= static_cast<int>(Sheet.formats.size())) return;
  Sheet.formats[static_cast<size_t>(WorkIndex)] = Work;
  Sheet.displayLines[static_cast<size_t>(WorkIndex)] = FormatDisplayLine(Work);
}

void TRTFFmt2::CB5Exit(int index) {
  if (index < 0 || index >= static_cast<int>(Sheet.formats.size())) return;
  // Must come before WorkIndex moves; otherwise the edits would be lost or land in the newly
  // chosen format.
  StoreWork();
  WorkIndex = index;
  Work = Sheet.formats[static_cast<size_t>(index)];
  ShowFormat();
  UpdateControls(false);
}

void TRTFFmt2::TE7Exit() {
  std::string name = GetText(TE7);
  if (name.size() > 30) name.resize(30);
  Work.name = name;
  const std::string line = FormatDisplayLine(Work);
  // The list line is renewed at once, while the format itself waits in Work for StoreWork.
  Sheet.displayLines[static_cast<size_t>(WorkIndex)] = line;
  showing_ = true;
  // Changing the one row keeps the selection, which clearing and refilling the list would not.
  CB5->setItemText(WorkIndex, FromWin1252(line));
  showing_ = false;
  Edited();
}

void TRTFFmt2::RBZ1Click(int kind) {
  Work.lineSpacing = kind;
  if (kind == 4) {
    // Starts an exact spacing at 12 when there is no usable value. Coming from another kind it is
    // 0 and becomes 12; a value of 14.5 stays when "=" is clicked again.
    if (Work.exactSpacing <= 4) Work.exactSpacing = 12;
  } else {
    Work.exactSpacing = 0;
  }
  ShowFormat();
  Edited();  // the exact spacing is part of the format too
}

void TRTFFmt2::ZEditExit() {
  const double v = RealOf(ZEdit);
  // Both limits are excluded: 4 and 96 are refused, 4.5 is taken. Unreadable text arrives as 0 and
  // is refused too, and the stored value is then shown again.
  if (v > 4 && v < 96) {
    // Passing through the field without a change does not count as an edit.
    if (v != Work.exactSpacing) {
      Work.exactSpacing = v;
      Edited();
    }
  } else {
    showing_ = true;
    SetText(ZEdit, Real(Work.exactSpacing));
    showing_ = false;
  }
}

void TRTFFmt2::BtNewFClick() {
  int type = 0;
  std::string name;
  AskNewStyleFormat(this, type, name);
  // A type of 0 or an empty name ends the call before anything has changed, and so do the limits
  // below.
  if (type == 0 || name.empty()) return;
  if (static_cast<int>(Sheet.formats.size()) >= kSheetMaxFormats) return;
  // paragraph numbers stop at 16 (the markup reaches 15); character numbers at the 21 slots
  if (type == kFormatParagraph && Sheet.highestParagraph >= 16) return;
  if (type == kFormatCharacter && Sheet.highestCharacter >= kSheetCharacterSlots) return;
  // The edits of the current format must be saved before Work is replaced by the new one.
  StoreWork();
  StyleFormat f;
  f.type = static_cast<uint16_t>(type);
  f.name = name.substr(0, 30);
  f.basedOn = 1;
  // Paragraph and character formats count separately. With highestParagraph at 1 the next
  // paragraph format gets 2; at 15 it gets 16, and after that the test above refuses more.
  f.number = type == kFormatParagraph ? ++Sheet.highestParagraph : ++Sheet.highestCharacter;
  Sheet.formats.push_back(f);
  Sheet.displayLines.push_back(FormatDisplayLine(f));
  WorkIndex = static_cast<int>(Sheet.formats.size()) - 1;
  Work = f;
  FillFormatList();
  ShowFormat();
  UpdateControls(true);
  TE9->setFocus();
}

void TRTFFmt2::Button1Click() {
  std::string fontName;
  if (!fontDialogHook(this, fontName)) return;
  if (static_cast<int>(Sheet.fonts.size()) >= kSheetMaxFonts) return;
  int32_t box = 1;
  if (!SheetOptionBoxesHook(1688, {1760, 1761, 1762, 1763}, box, this)) return;
  SheetFont f;
  f.family = FontFamilyOfBox(box);
  f.name = fontName.substr(0, 50);
  // New fonts go to the end, so the font numbers already used by formats keep their meaning. Both
  // lists get the same row for the same reason.
  Sheet.fonts.push_back(f);
  showing_ = true;
  CB33->addItem(FromWin1252(f.name));
  CB3->addItem(FromWin1252(f.name));
  showing_ = false;
  Edited();
}

bool TRTFFmt2::LoadFormat() {
  std::string name = GetText(LbFileName);
  if (name.empty() || name == kNewName) return false;
  std::string found = name;
  if (!FileFound(found, false, true)) return false;
  std::string fdn = NameWithoutExt(name) + ".FDN";
  // An .FDN file beside the chosen one takes precedence: choosing X.FD reads X.FDN if that exists,
  // and X.FD itself only if not.
  std::string fdnFound = fdn;
  const int32_t r = FileFound(fdnFound, false, true) ? ReadStyleSheetFdn(Sheet, fdnFound, true)
                                                     : ReadStyleSheetFd(Sheet, found, true);
  // Failure is only reported here; BtLoadClick then returns to a fresh sheet.
  if (r != 0 || Sheet.formats.empty()) return false;
  WorkIndex = 0;
  Work = Sheet.formats[0];
  FillFontLists();
  FillFormatList();
  ShowGeneral();
  ShowFormat();
  Dirty = false;
  UpdateControls(false);
  return true;
}

void TRTFFmt2::BtLoadClick() {
  // Asked first because the reset below discards the current formats. The reset comes before the
  // file choice, so cancelling that choice leaves a new sheet.
  if (!CheckSave()) return;
  ResetFormat();
  std::string chosen;
  if (!SheetSelectFileHook("*.FDN *.FD", "HWRTF.PCK", chosen, this) || chosen.empty()) return;
  // LoadFormat takes its file name from this label, so the label has to be set first. If loading
  // fails, ResetFormat puts the placeholder back.
  SetText(LbFileName, chosen);
  if (!LoadFormat()) {
    ResetFormat();
    Dirty = false;
    UpdateControls(false);
  }
}

void TRTFFmt2::BtNewClick() {
  if (!CheckSave()) return;
  ResetFormat();
  Dirty = false;
  UpdateControls(false);
}

bool TRTFFmt2::requestfilename(std::string &name) {
  std::string chosen = GetText(LbFileName);
  if (!saveNameHook(this, MsgText(1697) + " (*.FDN)", chosen) || chosen.empty()) return false;
  // The caller's name changes only when a file was really chosen.
  name = chosen;
  return true;
}

bool TRTFFmt2::SaveFormat(bool ask) {
  // Without this, the latest edits of the format on screen would be missing from the file.
  StoreWork();
  std::string name = GetText(LbFileName);
  if (name == kNewName || ask) {
    if (!requestfilename(name)) return false;
  }
  if (name.empty() || name == kNewName) return false;
  // The extension is forced, so a sheet loaded from X.FD is saved as X.FDN and the label shows
  // that name from then on.
  name = NameWithoutExt(name) + ".FDN";
  const int32_t r = WriteStyleSheetFiles(Sheet, name, true);
  // the description decides whether the save counts; the other two are only reported
  if (r != 0 && r != kSheetErrFchWrite && r != kSheetErrWdmWrite) return false;
  SetText(LbFileName, name);
  Dirty = false;
  UpdateControls(false);
  return true;
}

// True means the caller may go on and discard the current state. A failed or cancelled save gives
// false, just like Cancel.
bool TRTFFmt2::CheckSave() {
  if (!Dirty) return true;
  // Cancel is the starting value, so a request that sets no answer keeps the changes.
  int32_t answer = kReqCancel, ticked = 0;
  ShowRequest(this, MsgText(359), MsgText(176) + " " + FileOnly(GetText(LbFileName)) + " " + MsgText(400),
              kReqYes | kReqNo | kReqCancel, answer, ticked);
  if (answer == kReqYes) return SaveFormat(false);
  if (answer == kReqNo) {
    // The refused changes are written off here, so the next check does not ask about them again.
    Dirty = false;
    UpdateControls(false);
    return true;
  }
  return false;
}

void TRTFFmt2::BtQuitClick() {
  if (!CheckSave()) return;
  // The question has been answered, and FormClose must not ask it a second time. In a modal loop
  // the result ends the window; otherwise it is closed directly.
  quitAgreed_ = true;
  if (InModalLoop()) SetModalResult(mrOk);
  else Close();
}

// Every close asks about unsaved changes; Cancel keeps the window open.
void TRTFFmt2::FormClose(CloseAction &action) {
  // A stop's close is not the person's: it asks nothing and saves nothing.
  if (!quitAgreed_ && !StopRequested() && !CheckSave()) {
    action = CloseAction::None;
    return;
  }
  // The agreement holds for one close and is taken back here.
  quitAgreed_ = false;
  action = CloseAction::Free;
}

void OpenStyleSheetEditor(QWidget *owner) {
  if (owner) {
    // The owner is out of reach while the editor runs and is brought back at the end on both
    // paths, whether or not the window was shown.
    owner->setEnabled(false);
    owner->hide();
  }
  auto *editor = new TRTFFmt2(owner);
  const QScreen *screen = editor->screen();
  // The window must be lower than the screen to open: with a height of 640 it opens on a screen of
  // 768 but not on one of 600. Shown, it frees itself; not shown, it has to be deleted here.
  if (!screen || editor->height() < screen->geometry().height()) editor->ShowStyleSheetEditor();
  else delete editor;
  if (owner) {
    owner->show();
    owner->setEnabled(true);
  }
}
