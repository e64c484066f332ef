/*
 * Shows an error or a notice modally and can unfold the chain of errors behind it. ShowErrorDialog
 * creates the TErrorMes, whose constructor sets the columns and leaves the rows to FormCreate and
 * Position. CallError then fills in the texts and waits in ShowModal. DetailButClick enlarges the
 * box and appends what WriteErrorDetails reports, while OKButClick clears the error stack and ends
 * the box. ErrorDialogFixedLayout selects between fixed rows and rows scaled by ByDpi.
 */
#include "support/win/HWError3.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/hserr2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/win/HWpos.h"
#include "platform/qt/VxFonts.h"

namespace {
constexpr int kFormWidth = 600, kTextLeft = 170, kButtonWidth = 130;

// The palette is a copy, so the label changes colour when it is set back.
void SetColour(QLabel *l, Qt::GlobalColor c) {
  QPalette p = l->palette();
  SetEnabledTextColour(p, QPalette::WindowText, c);
  l->setPalette(p);
}
}  // namespace

TErrorMes::TErrorMes(QWidget *owner) : TForm(owner, "TErrorMes") {
  SetCloseAction(CloseAction::Free);
  resize(kFormWidth, 300);
  Label1 = MakeControl<QLabel>(this, "Label1");
  Label1->setGeometry(16, 15, kFormWidth - 32, 24);
  Fehler = MakeControl<QLabel>(this, "Fehler");
  // The tops of 0 here and below are placeholders; Position sets the real rows.
  Fehler->setGeometry(16, 0, kTextLeft - 24, 24);
  Label2 = MakeControl<QLabel>(this, "Label2");
  Label2->setGeometry(kTextLeft, 0, kFormWidth - kTextLeft - 16, 30);
  Label2->setWordWrap(true);
  Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Zusatz = MakeControl<QLabel>(this, "Zusatz");
  Zusatz->setGeometry(16, 0, kTextLeft - 24, 24);
  Label3 = MakeControl<QLabel>(this, "Label3");
  Label3->setGeometry(kTextLeft, 0, kFormWidth - kTextLeft - 16, 30);
  Label3->setWordWrap(true);
  Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  for (QLabel *l : {Label1, Fehler, Label2, Zusatz, Label3}) {
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  OKBut = MakeControl<QPushButton>(this, "OKBut");
  OKBut->setGeometry(kTextLeft, 0, kButtonWidth, SystemBtHeight);
  DetailBut = MakeControl<QPushButton>(this, "DetailBut");
  DetailBut->setGeometry(kTextLeft + kButtonWidth + 24, 0, kButtonWidth, SystemBtHeight);
  cb1 = MakeControl<QCheckBox>(this, "cb1");
  cb1->setGeometry(kTextLeft, 0, kFormWidth - kTextLeft - 16, 24);
  DetailTxt = MakeControl<QPlainTextEdit>(this, "DetailTxt");
  DetailTxt->setReadOnly(true);
  DetailTxt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  DetailTxt->setLineWrapMode(QPlainTextEdit::NoWrap);
  DetailTxt->setGeometry(16, 0, kFormWidth - 32, 100);
  DetailTxt->hide();
  // CloseBut has the place and the handler of OKBut and takes over from it once the details are
  // open.
  CloseBut = MakeControl<QPushButton>(this, "CloseBut");
  CloseBut->setGeometry(kTextLeft, 0, kButtonWidth, SystemBtHeight);
  CloseBut->hide();
  BtZW = MakeControl<QPushButton>(this, "BtZW");
  BtZW->setGeometry(kTextLeft + kButtonWidth + 24, 0, kButtonWidth + 60, SystemBtHeight);
  BtZW->hide();
  // Enter closes the box: a person who reads the message and types on loses no keys to
  // Details, and the focus goes back where they were typing.
  OKBut->setDefault(true);
  SetCancelButton(OKBut);
  connect(OKBut, &QPushButton::clicked, this, [this] { OKButClick(); });
  connect(CloseBut, &QPushButton::clicked, this, [this] { OKButClick(); });
  connect(DetailBut, &QPushButton::clicked, this, [this] { DetailButClick(); });
  connect(BtZW, &QPushButton::clicked, this, [this] { BtZWClick(); });
  connect(cb1, &QCheckBox::clicked, this, [this] { cb1Click(); });
  // Must come last, because it moves and sets fonts on controls created above.
  FormCreate();
}

void TErrorMes::FormCreate() {
  SetFontNameSize(this, SystemFont, SystemFontSize);
  SetColour(Label1, Qt::red);
  resize(width(), ByDpi(275));
  Position();
  // Needs the button row that Position has just set: OKBut at 150 with a height of 32 gives a
  // window height of 242.
  if (ErrorDialogFixedLayout) resize(width(), OKBut->y() + OKBut->height() + 60);
  for (QPushButton *b : {OKBut, DetailBut, CloseBut, BtZW}) SetFontSize(b, SystemButtonPt);
}

// FormCreate, Position and DetailButClick each read this, so it must be set before a box is
// created and stay the same while that box is open.
bool ErrorDialogFixedLayout = false;

void TErrorMes::Position() {
  if (ErrorDialogFixedLayout) {
    Label1->move(Label1->x(), 10);
    for (QWidget *w : {static_cast<QWidget *>(Fehler), static_cast<QWidget *>(Label2)}) w->move(w->x(), 55);
    for (QWidget *w : {static_cast<QWidget *>(Zusatz), static_cast<QWidget *>(Label3)}) w->move(w->x(), 100);
    OKBut->move(OKBut->x(), 150);
    DetailBut->move(DetailBut->x(), 150);
    cb1->move(cb1->x(), 215);
    return;
  }
  // Each row is placed from the one above, so the order of the moves matters. With a step of 40
  // the heading is at 15, the message at 55, the extra text at 95, the buttons at 135 and the
  // checkbox at 175 plus SystemFontSize.
  const int step = ByDpi(40);
  Label1->move(Label1->x(), 15);
  Fehler->move(Fehler->x(), Label1->y() + step);
  Label2->move(Label2->x(), Label1->y() + step);
  Zusatz->move(Zusatz->x(), Fehler->y() + step);
  Label3->move(Label3->x(), Fehler->y() + step);
  OKBut->move(OKBut->x(), Label3->y() + step);
  DetailBut->move(DetailBut->x(), Label3->y() + step);
  cb1->move(cb1->x(), OKBut->y() + step + SystemFontSize);
}

void TErrorMes::CallError(const std::string &message, const std::string &extra, bool infoStyle) {
  SetCaption(infoStyle ? MsgText(423) : MsgText(172));
  SetText(Label1, infoStyle ? MsgText(258) : MsgText(171));
  // The heading is already red from FormCreate, so just the notice style has to change it.
  if (infoStyle) SetColour(Label1, Qt::black);
  SetSystemMenuOnly();
  DetailTxt->hide();
  CenterOnScreen(this);
  DetailTxt->clear();
  cb1->setChecked(ShowWarningErrors != 0);
  SetText(cb1, MsgText(739));
  std::string head = ProgramName + " V.";
  // The cut comes before the version is added, so a long program name cannot push the version or
  // the date out of the line.
  if (head.size() > 33) head.resize(33);
  SetText(DetailTxt, head + VersionText(true) + " / " + TodayText() + "\r\n");
  SetText(Fehler, MsgText(166));
  if (!extra.empty()) {
    SetText(Zusatz, MsgText(167));
  } else {
    // The row is hidden but its space stays, since Position does not look at what is visible.
    Zusatz->hide();
    Label3->hide();
  }
  SetText(DetailBut, MsgText(169));
  SetText(OKBut, MsgText(170));
  SetText(BtZW, MsgText(746));
  BtZW->hide();
  SetText(CloseBut, MsgText(170));
  CloseBut->hide();
  SetText(Label2, message);
  SetText(Label3, extra);
  SetKeyPreview(true);
  // A person who types on without reading closes the box with the first character, which
  // goes on in the line they type: a line cut by the box would run as another command.
  SetHandsTypingOn(true);
  // Read or not, what it says stays in the output of the window typed in.
  std::string said = message;
  // A message that already ends in a colon gets just a space: "Cannot open:" and "a.txt" give
  // "Cannot open: a.txt", while "Not found" gives "Not found : a.txt".
  if (!extra.empty()) said += (!said.empty() && said.back() == ':' ? " " : " : ") + extra;
  KeepWhatItSays(said);
  OKBut->setEnabled(true);
  DetailBut->setEnabled(true);
  OKBut->setFocus();
  ShowModal();
}

void TErrorMes::DetailButClick() {
  if (ErrorDialogFixedLayout) {
    // The fixed rows fit this height: the details run from 255 to 655 and the buttons below them
    // start at 675.
    resize(width(), 800);
    CenterOnScreen(this);
    DetailTxt->setGeometry(DetailTxt->x(), 255, DetailTxt->width(), 400);
    CloseBut->move(CloseBut->x(), 675);
    BtZW->move(BtZW->x(), 675);
  } else {
    DetailLayout();
  }
  CloseBut->show();
  DetailTxt->show();
  BtZW->show();
  // With both buttons off, the details cannot be appended a second time; CloseBut is the button
  // that closes now.
  OKBut->setEnabled(false);
  DetailBut->setEnabled(false);
  SetHandsTypingOn(false);  // the person reads the details now
  // The text so far is the program and version line from CallError, and it stays on top of the
  // listing. The listing has to be made while the box is open, because OKButClick clears the error
  // stack.
  std::string text = GetText(DetailTxt);
  std::string listing;
  WriteErrorDetails(listing);
  SetText(DetailTxt, text + listing);
  CloseBut->setFocus();
}

void TErrorMes::DetailLayout() {
  const int sh = ScreenHeight();
  // Half the screen from 1200 up, otherwise 600, so the two cases meet without a jump: 1440 gives
  // 720, and 1200 and 1080 both give 600.
  resize(width(), sh >= 1200 ? sh / 2 : 600);
  Position();
  CenterOnScreen(this);
  const int gap = ByDpi(10);
  const int top = BottomOf(cb1) + gap;
  // What remains between the checkbox and the button row goes to the details. With a client height
  // of 600, top 250, a button of 32 and a gap of 10, they are 298 high and end at 548, and the
  // button starts at 558.
  DetailTxt->setGeometry(DetailTxt->x(), top, DetailTxt->width(),
                         ClientHeight() - top - CloseBut->height() - 2 * gap);
  CloseBut->move(CloseBut->x(), ClientHeight() - CloseBut->height() - gap);
  BtZW->move(BtZW->x(), CloseBut->y());
}

void TErrorMes::OKButClick() {
  // OKBut, CloseBut, Escape and typing on all end here, so the stack is cleared whichever of them
  // closes the box.
  ClearErrorStack();
  SetModalResult(mrOk);
}

void TErrorMes::TypedOn() { OKButClick(); }

void TErrorMes::BtZWClick() {
  // The selection shows the person what was copied; the clipboard gets the whole text in any case.
  DetailTxt->selectAll();
  ClipboardSetText(GetText(DetailTxt));
}

// Takes effect at the click, however the box is closed afterwards.
void TErrorMes::cb1Click() { ShowWarningErrors = cb1->isChecked() ? 1 : 0; }

bool TErrorMes::FormKey(QKeyEvent *e) {
  // Calls the handler directly, so Escape does not depend on OKBut, which is disabled while the
  // details are open.
  if (e->key() == Qt::Key_Escape) {
    OKButClick();
    return true;
  }
  return false;
}

void ShowErrorDialog(WindowHandle owner, const std::string &message, const std::string &extra, bool infoStyle) {
  auto *d = new TErrorMes(static_cast<QWidget *>(owner));
  d->CallError(message, extra, infoStyle);  // shows modally and frees the dialog
}
