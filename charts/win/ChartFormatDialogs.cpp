/*
 * Builds the page format dialogs and the XY graph format dialog and lets them edit the settings
 * while they are open. TFormatBase writes each control into PageSettings as it is left or clicked;
 * showEvent first keeps the old values and then fills the controls, and Cancel puts the kept
 * values back. TFormat2 adds further settings and TFormat rearranges the base. TFormatXY works the
 * same way on a record of its caller, but keeps no copy. The functions at the end create a dialog,
 * apply its options before it is shown and run it modally, after which it frees itself.
 */
#include "charts/win/ChartFormatDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <iterator>

#include "charts/win/HGrafikWin.h"
#include "platform/qt/VxAskDialogs.h"
#include "platform/qt/VxClickLabel.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"

namespace {
// Escape together with Shift, Ctrl or Alt is left to others.
bool PlainEscape(const QKeyEvent *e) {
  return e->key() == Qt::Key_Escape &&
         (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
}

void Bold(QLabel *l) {
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
}

QPushButton *MakeButton(QWidget *parent, const char *name, int x, int y, const std::string &text) {
  auto *b = MakeControl<QPushButton>(parent, name);
  b->setAutoDefault(false);  // OK stays the default wherever the keyboard is
  SetText(b, text);
  b->setGeometry(x, y, 90, 28);
  return b;
}

// The edits tell their window when they are left, unless the window is filling them.
template <class F>
void OnExit(QWidget *form, QLineEdit *e, const bool &filling, F f) {
  // The flag is captured by reference, so the handler sees its state when the signal comes; it
  // must live as long as the form, whose end also ends the connection. Enter sends this signal as
  // well as a loss of focus, so f has to bear an unchanged text.
  QObject::connect(e, &QLineEdit::editingFinished, form, [&filling, f] {
    if (!filling) f();
  });
}
}  // namespace

// ---------------------------------------------------------------------------------------------
TFormatBase::TFormatBase(QWidget *owner, const char *className, bool chartFont) : TForm(owner, className) {
  // The font first: the labels take their sizes from it.
  if (chartFont) ApplyChartFont(this);
  else SetFontSize(this, PageSettings.globalFontSize);
  SetKeyPreview(true);
  SetCaption(MsgText(2058));
  Label1 = MakeLabel("Label1", 10, 6, ChartTitleText);
  Label2 = MakeLabel("Label2", 10, 28, "", true);
  Label6 = MakeLabel("Label6", 10, 62, MsgText(2291));
  cbpaper = MakeControl<QComboBox>(this, "cbpaper");
  cbpaper->setEditable(false);
  // The entries are added in format order because cbpaperChange stores the chosen index directly
  // as PageSettings.format.
  for (int i = 0; i < kPaperFormatCount; ++i) cbpaper->addItem(FromWin1252(PaperListEntry(i)));
  cbpaper->setGeometry(110, 58, 170, 26);
  connect(cbpaper, &QComboBox::activated, this, [this](int i) {
    if (!filling_) cbpaperChange(i);
  });
  Label3 = MakeLabel("Label3", 10, 96, MsgText(2292), true);
  Label7 = MakeLabel("Label7", 20, 122, MsgText(2293));
  Label8 = MakeLabel("Label8", 20, 150, MsgText(2294));
  Label9 = MakeLabel("Label9", 20, 178, MsgText(2295));
  Label10 = MakeLabel("Label10", 20, 206, MsgText(2296));
  ero = MakeEdit("ero", 130, 118);
  eru = MakeEdit("eru", 130, 146);
  erl = MakeEdit("erl", 130, 174);
  err = MakeEdit("err", 130, 202);
  // The tags 1 to 4 stand for top, bottom, left and right. RandExit hands them to TakeMargin and
  // MarginByTag, so the order of the edits in this loop must not change.
  int tag = 1;
  for (QLineEdit *e : {ero, eru, erl, err}) {
    SetTag(e, tag++);
    OnExit(this, e, filling_, [this, e] { RandExit(e); });
  }
  Label4 = MakeLabel("Label4", 10, 288, MsgText(2297), true);
  Label13 = MakeLabel("Label13", 20, 314, MsgText(2298));
  erth = MakeEdit("erth", 130, 310);
  OnExit(this, erth, filling_, [this] { erthExit(); });
  // Tag 1 makes lrcolClick edit the frame colour; tag 2 is the paper colour.
  lrcol = MakeColourLabel("lrcol", 190, 314, 1);
  Label16 = MakeLabel("Label16", 290, 368, MsgText(2300));
  ersc = MakeEdit("ersc", 430, 364, 60);
  OnExit(this, ersc, filling_, [this] { erscExit(); });
  // The last argument is the case number in xForCorelClick, through which the check boxes share
  // one handler.
  xForCorel = MakeCheck("xForCorel", 300, 86, MsgText(2299), 1);
  cbCom = MakeCheck("cbCom", 300, 110, MsgText(2290), 2);
  Button1 = MakeButton(this, "Button1", 300, 404, "OK");
  Button3 = MakeButton(this, "Button3", 400, 404, MsgText(2059));
  SetDefaultButton(Button1);  // Enter takes the edit it is typed in, then OK
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  resize(560, 444);
}

// Qt deletes the children in the base class destructor, when the members used by the handlers are
// already gone.
TFormatBase::~TFormatBase() {
  // A focus-out while the controls go must not reach a half-destroyed dialog.
  for (QObject *c : findChildren<QObject *>()) c->disconnect(this);
}

QLabel *TFormatBase::MakeLabel(const char *name, int x, int y, const std::string &text, bool bold) {
  auto *l = MakeControl<QLabel>(this, name);
  SetText(l, text);
  // Bold comes before adjustSize, since bold text is wider and would be cut off in a label
  // measured with the normal font.
  if (bold) Bold(l);
  l->move(x, y);
  l->adjustSize();
  return l;
}

QLineEdit *TFormatBase::MakeEdit(const char *name, int x, int y, int w) {
  auto *e = MakeControl<QLineEdit>(this, name);
  e->setGeometry(x, y, w, 24);
  return e;
}

QCheckBox *TFormatBase::MakeCheck(const char *name, int x, int y, const std::string &text, int tag) {
  auto *c = MakeControl<QCheckBox>(this, name);
  SetText(c, text);
  SetTag(c, tag);
  c->move(x, y);
  c->adjustSize();
  // Reacts to the user only: setChecked sends no clicked signal, so code that changes a box has to
  // change the setting itself, as ShowFileFormat does.
  connect(c, &QCheckBox::clicked, this, [this, c] {
    if (!filling_) xForCorelClick(c);
  });
  return c;
}

TClickLabel *TFormatBase::MakeColourLabel(const char *name, int x, int y, int tag) {
  auto *l = MakeControl<TClickLabel>(this, name);
  SetText(l, MsgText(2100));
  SetTag(l, tag);
  l->move(x, y);
  l->adjustSize();
  connect(l, &TClickLabel::clicked, this, [this, l] { lrcolClick(l); });
  return l;
}

// Changes an edit without waking its handlers. Restoring the former flag instead of clearing it
// lets this be called during a fill without ending the fill early.
void TFormatBase::SetEditText(QLineEdit *e, const std::string &text) {
  const bool was = filling_;
  filling_ = true;
  SetText(e, text);
  filling_ = was;
}

void TFormatBase::SetColourLabel(TClickLabel *l, int32_t colour) { l->SetSwatchColour(QColorOf(colour)); }

void TFormatBase::showEvent(QShowEvent *e) {
  TForm::showEvent(e);
  // A spontaneous show comes from the window system, for instance when a minimised window returns.
  // Going on would replace the kept values with edited ones, and Cancel could no longer undo them.
  if (e->spontaneous()) return;
  // Must precede the fill, because filling can change a setting: TFormat2 clears noMargins for a
  // file format that forces margins, and Cancel has to bring it back.
  KeepForCancel();
  FillControls();
}

void TFormatBase::FillControls() {
  filling_ = true;
  const ChartPageSettings &p = PageSettings;
  // A format outside the list, such as -1, shows entry 2, while the setting keeps its value until
  // the user picks a paper.
  cbpaper->setCurrentIndex(p.format >= 0 && p.format < kPaperFormatCount ? p.format : 2);
  SetText(ero, IntStr(p.topMargin));
  SetText(eru, IntStr(p.bottomMargin));
  SetText(erl, IntStr(p.leftMargin));
  SetText(err, IntStr(p.rightMargin));
  SetText(erth, IntStr(p.frameThickness));
  SetText(ersc, ScalingText());
  SetColourLabel(lrcol, p.frameColour);
  xForCorel->setChecked(p.noFillRect);
  cbCom->setChecked(p.showComments);
  EnableFrameColour();
  filling_ = false;
}

// The colour can be chosen only while the frame has a thickness, so this has to run after each
// change of frameThickness.
void TFormatBase::EnableFrameColour() { lrcol->setEnabled(PageSettings.frameThickness > 0); }

void TFormatBase::cbpaperChange(int index) {
  if (index < 0 || index >= kPaperFormatCount) return;
  PageSettings.format = index;
  // Another paper can alter the margins, and then the four edits would show outdated numbers.
  if (RecheckMarginsForPaper()) {
    SetEditText(ero, IntStr(PageSettings.topMargin));
    SetEditText(eru, IntStr(PageSettings.bottomMargin));
    SetEditText(erl, IntStr(PageSettings.leftMargin));
    SetEditText(err, IntStr(PageSettings.rightMargin));
  }
  // Called even with unchanged margins, because the printable area shown by TFormat2 has to follow
  // the paper too.
  AfterMarginChange();
}

void TFormatBase::RandExit(QLineEdit *edit) {
  const int tag = Tag(edit);
  if (TakeMargin(tag, GetText(edit))) AfterMarginChange();
  // Rewritten from the settings whatever TakeMargin answered, so the edit shows the margin in
  // force and not a refused entry.
  SetEditText(edit, IntStr(MarginByTag(tag)));
}

void TFormatBase::erthExit() {
  // The unit is 0.1 mm, so the upper limit of 100 is a frame 10 mm thick; 0 disables the colour
  // label below.
  TakeIntegerIn(GetText(erth), 0, 100, PageSettings.frameThickness);
  SetEditText(erth, IntStr(PageSettings.frameThickness));
  EnableFrameColour();
}

void TFormatBase::erscExit() {
  TakeScaling(GetText(ersc));
  SetEditText(ersc, ScalingText());
}

void TFormatBase::lrcolClick(TClickLabel *label) {
  // A reference, so that AskColour changes the page setting itself; only the swatch is left to
  // update.
  int32_t &colour = Tag(label) == 2 ? PageSettings.paperColour : PageSettings.frameColour;
  if (AskColour(this, colour)) SetColourLabel(label, colour);
}

void TFormatBase::xForCorelClick(QCheckBox *box) {
  const bool on = box->isChecked();
  ChartPageSettings &p = PageSettings;
  switch (Tag(box)) {
    case 1: p.noFillRect = on; break;
    case 2: p.showComments = on; break;
    case 3: p.noMargins = on; break;
    // The date stamp is a number, and FillControls ticks the box for values above 0. A stored 2
    // thus shows as ticked; unticking stores 0 and ticking again stores 1, not 2.
    case 4: p.dateStamp = on ? 1 : 0; break;
    case 5: p.markArea = on; break;
    default: break;
  }
}

// Nothing is left to store, since the controls have written their values on the way.
void TFormatBase::Button1Click() { SetModalResult(mrOk); }

void TFormatBase::Button3Click() {
  // If the click takes the focus from an edit, that edit's exit handler may store its entry first;
  // restoring afterwards undoes that as well.
  RestoreKept();
  SetModalResult(mrCancel);
}

// Copies single fields and not the whole record, so page settings that this dialog does not edit
// stay as they are. A setting newly edited here needs its line too, or Cancel would keep the
// change.
void TFormatBase::RestoreKept() {
  ChartPageSettings &p = PageSettings;
  p.format = kept_.format;
  p.topMargin = kept_.topMargin;
  p.bottomMargin = kept_.bottomMargin;
  p.leftMargin = kept_.leftMargin;
  p.rightMargin = kept_.rightMargin;
  p.noFillRect = kept_.noFillRect;
  p.showComments = kept_.showComments;
  p.frameThickness = kept_.frameThickness;
  p.frameColour = kept_.frameColour;
  p.fontCorrection = kept_.fontCorrection;
}

bool TFormatBase::FormKey(QKeyEvent *e) {
  if (!PlainEscape(e)) return false;
  Close();  // the changes stay
  return true;
}

// The dialog deletes itself once closed, so whoever showed it must neither delete it nor touch it
// after ShowModal.
void TFormatBase::FormClose(CloseAction &action) { action = CloseAction::Free; }

// ---------------------------------------------------------------------------------------------
TFormat2::TFormat2(QWidget *owner) : TFormatBase(owner, "TFormat2", true) {
  SetText(Label2, MsgText(2305));
  Label2->adjustSize();
  SetHeading(true);
  Label22 = MakeLabel("Label22", 10, 234, "");
  Label22->setMinimumWidth(270);
  cbArea = MakeCheck("cbArea", 10, 258, MsgText(2309), 5);
  Label23 = MakeLabel("Label23", 20, 344, MsgText(2307));
  eRaster = MakeEdit("eRaster", 130, 340);
  // Checked at each keystroke, unlike the other edits, which wait until they are left.
  connect(eRaster, &QLineEdit::textChanged, this, [this] {
    if (!filling_) eRasterChange();
  });
  Label18 = MakeLabel("Label18", 290, 62, MsgText(2301), true);
  cbNoMargins = MakeCheck("cbNoMargins", 300, 134, MsgText(2219), 3);
  cbStamp = MakeCheck("cbStamp", 300, 158, MsgText(2308), 4);
  lbBgrColor = MakeColourLabel("lbBgrColor", 300, 184, 2);
  Label21 = MakeLabel("Label21", 290, 214, MsgText(2304), true);
  auto *group = new QButtonGroup(this);
  // The position in these arrays is the fileFormat value, stored as the tag: 0 EMF, 1 WMF, 2 JPG,
  // 3 BMP, 4 HTML. All three arrays must keep this order, and ShowFileFormat relies on JPG being
  // 2.
  const char *names[5] = {"rbEMF", "rbWMF", "rbJPG", "rbBMP", "rbHTM"};
  const char *texts[5] = {"EMF", "WMF", "JPG", "BMP", "HTML"};
  QRadioButton **buttons[5] = {&rbEMF, &rbWMF, &rbJPG, &rbBMP, &rbHTM};
  for (int i = 0; i < 5; ++i) {
    auto *r = MakeControl<QRadioButton>(this, names[i]);
    SetText(r, texts[i]);
    SetTag(r, i);
    r->move(300, 238 + 24 * i);
    r->adjustSize();
    group->addButton(r);
    connect(r, &QRadioButton::clicked, this, [this, r] {
      if (!filling_) RbClick(r);
    });
    *buttons[i] = r;
  }
  Label19 = MakeLabel("Label19", 390, 238, MsgText(2302));
  eJpg = MakeEdit("eJpg", 390, 262);
  OnExit(this, eJpg, filling_, [this] { eJpgExit(); });
  Label22->setText(FromWin1252(PrintableAreaText()));
  Label22->adjustSize();
}

void TFormat2::SetHeading(bool vendrixPlugin) {
  // Takes the first three characters of the version, so a text like "1.23" would appear as "1.2";
  // a shorter text is used whole.
  SetText(Label1, std::string(ChartTitleText) + (vendrixPlugin ? " Plugin " : " ") + VersionText(true).substr(0, 3));
  Label1->adjustSize();
}

void TFormat2::RestoreKept() {
  TFormatBase::RestoreKept();
  ChartPageSettings &p = PageSettings;
  p.markArea = kept_.markArea;
  // Needed even if the user never touched the box, since choosing a file format can clear this
  // setting.
  p.noMargins = kept_.noMargins;
  p.paperColour = kept_.paperColour;
  p.fileFormat = kept_.fileFormat;
  p.jpgQuality = kept_.jpgQuality;
  // A Cancel keeps nothing: the raster and the date stamp go back too.
  p.raster = kept_.raster;
  p.dateStamp = kept_.dateStamp;
}

void TFormat2::FillControls() {
  TFormatBase::FillControls();
  // The base version has just ended its fill. Without setting the flag again, the text put into
  // eRaster would run eRasterChange.
  filling_ = true;
  const ChartPageSettings &p = PageSettings;
  SetText(eRaster, IntStr(p.raster));
  SetColourLabel(lbBgrColor, p.paperColour);
  cbArea->setChecked(p.markArea);
  cbStamp->setChecked(p.dateStamp > 0);
  SetText(eJpg, IntStr(p.jpgQuality));
  QRadioButton *rb[5] = {rbEMF, rbWMF, rbJPG, rbBMP, rbHTM};
  // With a value outside 0 to 4 no button is checked here, and the setting stays as it is.
  if (p.fileFormat >= 0 && p.fileFormat < 5) rb[p.fileFormat]->setChecked(true);
  ShowFileFormat();
  AfterMarginChange();
  filling_ = false;
}

// Brings the JPG quality edit and the margin box in line with the file format. It can disable the
// margin box but not enable it: it also runs while the dialog opens and would otherwise lift a
// lock set by ShowPageSettingsDialog.
void TFormat2::ShowFileFormat() {
  ChartPageSettings &p = PageSettings;
  eJpg->setEnabled(p.fileFormat == 2);
  if (FormatForcesMargins(p.fileFormat)) {
    cbNoMargins->setChecked(false);
    cbNoMargins->setEnabled(false);
    // The setting is cleared along with the tick, so going back to a format without forced margins
    // does not bring the tick back.
    p.noMargins = false;
  } else {
    cbNoMargins->setChecked(p.noMargins);
  }
}

void TFormat2::RbClick(QRadioButton *button) {
  PageSettings.fileFormat = Tag(button);
  ShowFileFormat();
  // The way back from a format that forces margins; AllowNoMargins keeps the box locked if the
  // caller ruled it out.
  if (!FormatForcesMargins(PageSettings.fileFormat) && AllowNoMargins) cbNoMargins->setEnabled(true);
}

void TFormat2::eJpgExit() {
  TakeIntegerIn(GetText(eJpg), 1, 100, PageSettings.jpgQuality);
  SetEditText(eJpg, IntStr(PageSettings.jpgQuality));
}

void TFormat2::eRasterChange() {
  // A refused keystroke is replaced at once by the stored raster. SetEditText is essential here,
  // as a plain SetText would send textChanged again and call this method from within itself.
  if (!TakeRaster(GetText(eRaster))) SetEditText(eRaster, IntStr(PageSettings.raster));
}

void TFormat2::AfterMarginChange() {
  Label22->setText(FromWin1252(PrintableAreaText()));
  // The text changes its length with the numbers, so the label is measured anew.
  Label22->adjustSize();
}

// The flag is tested here because the label is refreshed on filling and after each thickness
// entry; merely disabling it once would not last.
void TFormat2::EnableFrameColour() { lrcol->setEnabled(AllowFrameColour && PageSettings.frameThickness > 0); }

// ---------------------------------------------------------------------------------------------
TFormat::TFormat(QWidget *owner) : TFormatBase(owner, "TFormat", false) {
  SetText(Label2, "Paper format");
  Label2->adjustSize();
  // The heights are those of the four margin labels built by the base.
  for (int y : {122, 150, 178, 206}) MakeLabel("", 185, y, "mm");
  // The frame controls move up by 48 pixels, for example from 288 to 240, into the space where
  // TFormat2 has its printable area and cbArea. The colour label also moves right to make room for
  // the unit.
  Label4->move(10, 240);
  Label13->move(20, 266);
  erth->move(130, 262);
  MakeLabel("", 185, 266, "0.1 mm");
  lrcol->move(250, 266);
  MakeLabel("", 495, 368, "%");
  resize(560, 444);
}

// ---------------------------------------------------------------------------------------------
namespace {
struct XYRow {
  const char *caption;
  const char *x;
  const char *y;
};
// The names become object names, by which the edits are found later. They must agree with the
// constructor's list and with XYFieldRules, or the lookup yields a null pointer.
const XYRow kXYRows[] = {
    {"Length division lines", "exdivlen", "eydivlen"},
    {"Number of division lines", "exdivnum", "eydivnum"},
    {"Number of decimals", "exdecim", "eydecim"},
    {"Inner margin (left, bottom)", "exOfs", "eyOfs"},
    {"Minimum value", "exmin", "eymin"},
    {"Maximum value", "exmax", "eymax"},
    {"Distance divisions", "exdiv", "eydiv"},
};
}  // namespace

// Keeps a reference to the caller's values, which must outlive the dialog. Fields are written into
// them as they are left and Cancel does not put them back, so a caller that needs the old values
// has to pass a copy.
TFormatXY::TFormatXY(QWidget *owner, XYFormatValues &values) : TForm(owner, "TFormatXY"), v_(values) {
  SetKeyPreview(true);
  ApplyChartFont(this);
  SetCaption(MsgText(2058));
  auto label = [this](const char *text, int x, int y, bool bold = false) {
    auto *l = new QLabel(QString::fromLatin1(text), this);
    if (bold) Bold(l);
    l->move(x, y);
    l->adjustSize();
    return l;
  };
  label("XY Graph Format", 10, 6, true);
  label("X", 250, 34, true);
  label("Y", 340, 34, true);
  // y is the top of the current row. Seven rows of 30 lead from 58 to 268, where the line
  // thickness goes; colour and font follow at 298 and 328, the buttons at 368, and the dialog ends
  // up 412 high.
  int y = 58;
  for (const XYRow &row : kXYRows) {
    label(row.caption, 10, y + 4);
    auto *ex = MakeControl<QLineEdit>(this, row.x);
    auto *ey = MakeControl<QLineEdit>(this, row.y);
    ex->setGeometry(230, y, 80, 24);
    ey->setGeometry(320, y, 80, 24);
    y += 30;
  }
  label("Line thickness", 10, y + 4);
  eline = MakeControl<QLineEdit>(this, "eline");
  eline->setGeometry(230, y, 80, 24);
  y += 30;
  label("Line colour", 10, y + 4);
  lrcol = MakeControl<TClickLabel>(this, "lrcol");
  SetText(lrcol, "Line colour");
  lrcol->setGeometry(230, y + 4, 170, 20);
  y += 30;
  label("Caption font", 10, y + 4);
  CapFont = MakeControl<TClickLabel>(this, "CapFont");
  CapFont->setGeometry(230, y + 4, 200, 20);
  y += 40;
  // Both arrays must have the same length and order, because entry i of one receives the edit
  // named by entry i of the other.
  QLineEdit **edits[] = {&exdivlen, &eydivlen, &exdivnum, &eydivnum, &exdecim, &eydecim, &exOfs,
                         &eyOfs,    &exmin,    &eymin,    &exmax,    &eymax,   &exdiv,   &eydiv};
  const char *order[] = {"exdivlen", "eydivlen", "exdivnum", "eydivnum", "exdecim", "eydecim", "exOfs",
                         "eyOfs",    "exmin",    "eymin",    "exmax",    "eymax",   "exdiv",   "eydiv"};
  for (size_t i = 0; i < std::size(order); ++i) *edits[i] = findChild<QLineEdit *>(QString::fromLatin1(order[i]));
  // Runs after eline has been made too, since EditOf finds only edits that already exist.
  for (const XYFieldRule &r : XYFieldRules) {
    QLineEdit *e = EditOf(r);
    connect(e, &QLineEdit::editingFinished, this, [this, e] { AnyExit(e); });
  }
  connect(lrcol, &TClickLabel::clicked, this, [this] { lrcolClick(); });
  connect(CapFont, &TClickLabel::clicked, this, [this] { CapFontClick(); });
  Button1 = MakeButton(this, "Button1", 230, y, "OK");
  Button3 = MakeButton(this, "Button3", 330, y, MsgText(2059));
  SetDefaultButton(Button1);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  resize(450, y + 44);
}

// Cut off for the same reason as in TFormatBase: the edits outlive this part of the object.
TFormatXY::~TFormatXY() {
  for (QObject *c : findChildren<QObject *>()) c->disconnect(this);
}

QLineEdit *TFormatXY::EditOf(const XYFieldRule &rule) const {
  return findChild<QLineEdit *>(QString::fromLatin1(rule.name));
}

void TFormatXY::showEvent(QShowEvent *e) {
  TForm::showEvent(e);
  if (e->spontaneous()) return;
  for (const XYFieldRule &r : XYFieldRules) {
    QLineEdit *edit = EditOf(r);
    // Disabled edits stay empty, so the user does not see a number that is not in use.
    if (edit->isEnabled()) SetText(edit, XYFieldText(r, v_));
  }
  lrcol->SetSwatchColour(QColorOf(v_.lineColour));
  ShowCapFont();
  // Reset at each real show, so the flag speaks only of the current run.
  OkFlag = false;
}

void TFormatXY::ShowCapFont() {
  SetText(CapFont, v_.fontName + " / " + IntStr(v_.fontSize) + " pt");
  CapFont->SetTextColour(QColorOf(v_.fontColour));
}

void TFormatXY::AnyExit(QLineEdit *edit) {
  const XYFieldRule *r = FindXYField(edit->objectName().toStdString());
  // Without this test the empty text of a disabled edit could be taken as an entry.
  if (!r || !edit->isEnabled()) return;
  TakeXYField(*r, GetText(edit), v_);
  const QSignalBlocker quiet(edit);
  // Shows the value as stored, which also replaces an entry that was not taken over as typed.
  SetText(edit, XYFieldText(*r, v_));
}

void TFormatXY::lrcolClick() {
  if (AskColour(this, v_.lineColour)) lrcol->SetSwatchColour(QColorOf(v_.lineColour));
}

void TFormatXY::CapFontClick() {
  // The font dialog works on a copy, so leaving it without a choice changes none of the three
  // values.
  AskedFont f;
  f.name = v_.fontName;
  f.size = v_.fontSize;
  f.colour = v_.fontColour;
  if (!AskFont(this, f)) return;
  v_.fontName = f.name;
  v_.fontSize = f.size;
  v_.fontColour = f.colour;
  ShowCapFont();
}

void TFormatXY::Button1Click() {
  OkFlag = true;
  SetModalResult(mrOk);
}

void TFormatXY::Button3Click() { SetModalResult(mrCancel); }

// Closes without mrOk, so to the caller Escape counts as a Cancel, although values already entered
// remain in the record.
bool TFormatXY::FormKey(QKeyEvent *e) {
  if (!PlainEscape(e)) return false;
  Close();
  return true;
}

void TFormatXY::FormClose(CloseAction &action) { action = CloseAction::Free; }

// ---------------------------------------------------------------------------------------------
namespace {
// Offset by 50 pixels to the right and down, which leaves the owner's title visible; without an
// owner the position is left alone.
void PlaceBelow(QWidget *dialog, QWidget *owner) {
  if (owner) dialog->move(owner->x() + 50, owner->y() + 50);
}

bool ShowXYDialog(XYFormatValues &v, const XYDialogOptions &o) {
  // The pointer travels as void*, so it must have been stored as a QWidget* for this cast to be
  // valid.
  auto *owner = static_cast<QWidget *>(o.owner);
  auto *d = new TFormatXY(owner, v);
  d->exdiv->clear();
  d->eydiv->clear();
  // The edits are enabled or disabled before ShowModal, because showEvent fills only the enabled
  // ones.
  d->exdiv->setEnabled(o.xStepEnabled);
  d->eydiv->setEnabled(o.yStepEnabled);
  d->exOfs->setEnabled(o.offsetsEnabled);
  d->eyOfs->setEnabled(o.offsetsEnabled);
  PlaceBelow(d, owner);
  return d->ShowModal() == mrOk;  // only OK answers mrOk; the dialog is freed
}
}  // namespace

// Answers whether the paper format changed, not whether OK was pressed: going from format 2 to 0
// gives true, while new margins alone give false. After Cancel the format is the old one again and
// the result is false.
bool ShowPageSettingsDialog(QWidget *owner, const PageDialogOptions &options) {
  const int32_t format = PageSettings.format;
  auto *d = new TFormat2(owner);
  d->SetHeading(options.vendrixPlugin);
  if (options.disableHtml) d->rbHTM->setEnabled(false);
  if (!options.allowNoMargins) {
    // The flag is needed besides disabling the box, as RbClick would otherwise enable it again at
    // the next choice of a file format.
    d->AllowNoMargins = false;
    d->cbNoMargins->setEnabled(false);
  }
  if (!options.allowFrameColour) {
    d->AllowFrameColour = false;
    d->lrcol->setEnabled(false);
  }
  PlaceBelow(d, owner);
  d->ShowModal();
  return PageSettings.format != format;
}

// The result follows the same rule as for the page settings, so other changes made here have to be
// read from PageSettings.
bool ShowPaperFormatDialog(QWidget *owner) {
  const int32_t format = PageSettings.format;
  auto *d = new TFormat(owner);
  PlaceBelow(d, owner);
  d->ShowModal();
  return PageSettings.format != format;
}

// Has to run before the XY dialog is requested through the hook, which leads here only from then
// on.
void InstallChartFormatHooks() { XYFormatDialogHook = ShowXYDialog; }
