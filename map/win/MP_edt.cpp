/*
 * Lets the user edit the drawing properties of map object types: the list on the left picks a
 * type, and the controls on the right show and change the working entry of session_. On a change
 * of row, LbClick flushes the text fields into the old entry, selects the new one and has
 * LoadCurrent fill the controls, with loading_ set so that their signals are not taken for edits.
 * OK flushes once more and commits. The functions at the end open the dialog on a copy of the
 * whole table or of one type and take the copy over after OK.
 */
#include "map/win/MP_edt.h"
#include "map/win/MP_vcn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <initializer_list>
#include <memory>
#include <type_traits>

#include "map/MP_open.h"
#include "platform/qt/VxAskDialogs.h"
#include "platform/qt/VxClickLabel.h"
#include "platform/qt/VxFonts.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSmesMap.h"
#include "support/win/HWChar2.h"
#include "support/win/HWpos.h"

namespace {
// Screen texts are Windows-1252 (German names).
QString Q(const std::string &s) { return FromWin1252(s); }

constexpr size_t kFontNameMax = 30;
// A name of kFontNameMax characters and the "; " behind it just fit: 30 + 2 = 32.
constexpr size_t kFontLabelMax = 32;
constexpr int kLeft = 280;       // the controls right of the type list
constexpr int kPolygonFill = 30;  // the fill panel of a polygon, below the line colour

// The text is used for labels and buttons, check boxes included, and ignored for other widgets.
// The test is made at compile time because a list or combo box has no setText to compile.
template <class T>
T *Put(QWidget *parent, const char *name, int x, int y, int w, int h, const std::string &text = {}) {
  T *c = MakeControl<T>(parent, name);
  c->setGeometry(x, y, w, h);
  if constexpr (std::is_base_of_v<QLabel, T> || std::is_base_of_v<QAbstractButton, T>)
    if (!text.empty()) c->setText(Q(text));
  return c;
}

// The items follow ScaleSteps in order, so a row of the box is also an index into ScaleSteps; the
// change handlers and ScaleStepIndex rely on that.
QComboBox *ScaleList(QWidget *parent, const char *name, int x, int y) {
  auto *c = Put<QComboBox>(parent, name, x, y, 100, 24);
  for (int32_t s : ScaleSteps) c->addItem(QString::number(s));
  return c;
}

// The limit covers the name and "; " but not the size, which therefore stays visible: "Arial" with
// 10 gives "Arial; 10 pt". A limit of npos cuts nothing.
std::string FontText(const std::string &name, int32_t size, size_t nameMax) {
  std::string t = name + "; ";
  if (t.size() > nameMax) t.resize(nameMax);
  return t + std::to_string(size) + " pt";
}

// The font dialog preset with a font of the entry; Cancel changes nothing.
bool AskEntryFont(QWidget *owner, std::string &name, int32_t &size, int32_t colour, int32_t &style) {
  AskedFont f;
  // The colour comes in by value and merely presets the dialog; a colour picked there is not
  // handed back.
  f.name = name, f.size = size, f.colour = colour, f.style = style;
  if (!AskFont(owner, f)) return false;
  name = f.name.substr(0, kFontNameMax);
  size = f.size;
  style = f.style;
  return true;
}

}  // namespace

TFMP_TYPE::TFMP_TYPE(QWidget *owner, ObjectTypeDef *entries, int32_t count, int32_t preselect, int32_t language)
    : TForm(owner, "TFMP_TYPE"), session_(entries, count, language), count_(count), language_(language) {
  SetCaption(MapMsgText(2059));
  LB = Put<QListWidget>(this, "LB", 8, 8, 262, 424);
  EdName = Put<QLineEdit>(this, "EdName", kLeft, 8, 300, 24);
  LbNum = Put<QLabel>(this, "LbNum", kLeft + 310, 8, 60, 24);
  LbTypeHead = Put<QLabel>(this, "LbTypeHead", kLeft, 38, 110, 24, MapMsgText(2050));
  LbType = Put<QLabel>(this, "LbType", kLeft + 114, 38, 150, 24);
  cbShow = Put<QCheckBox>(this, "cbShow", kLeft, 68, 90, 24, MapMsgText(2051));
  LbFrom1 = Put<QLabel>(this, "LbFrom1", kLeft + 92, 68, 40, 24, MapMsgText(2052));
  cob1 = ScaleList(this, "cob1", kLeft + 134, 68);
  LbTo1 = Put<QLabel>(this, "LbTo1", kLeft + 240, 68, 30, 24, MapMsgText(2022));
  cob2 = ScaleList(this, "cob2", kLeft + 272, 68);
  LbRSize = Put<QLabel>(this, "LbRSize", kLeft, 98, 130, 24, MapMsgText(2058));
  EdRSize = Put<QLineEdit>(this, "EdRSize", kLeft + 134, 98, 80, 24);

  LbLine = Put<QLabel>(this, "LbLine", kLeft, 134, 200, 24, MapMsgText(2053));
  LbLth = Put<QLabel>(this, "LbLth", kLeft, 162, 70, 24, MapMsgText(2054));
  EdLth = Put<QLineEdit>(this, "EdLth", kLeft + 72, 162, 50, 24);
  LbStyle = Put<QLabel>(this, "LbStyle", kLeft + 134, 162, 50, 24, MapMsgText(2055));
  cob3 = Put<QComboBox>(this, "cob3", kLeft + 188, 162, 184, 24);
  // messages: 2031-2035, 2041-2048
  for (int m = 2031; m <= 2035; ++m) cob3->addItem(Q(MapMsgText(m)));
  LbColor1 = Put<TClickLabel>(this, "LbColor1", kLeft, 192, 200, 24);

  LbSym = Put<QLabel>(this, "LbSym", kLeft, 134, 90, 24, "Symbol : ");
  cob4 = Put<QComboBox>(this, "cob4", kLeft + 92, 134, 160, 24);
  for (int m = 2041; m <= 2048; ++m) cob4->addItem(Q(MapMsgText(m)));
  BtSym = Put<QPushButton>(this, "BtSym", kLeft, 164, 48, 48);
  LbSymFont = Put<TClickLabel>(this, "LbSymFont", kLeft + 56, 164, 316, 24);
  LbSymSz = Put<QLabel>(this, "LbSymSz", kLeft + 56, 190, 110, 24, MapMsgText(2190));
  EdSymSz = Put<QLineEdit>(this, "EdSymSz", kLeft + 170, 190, 50, 24);
  LbColor2 = Put<TClickLabel>(this, "LbColor2", kLeft, 222, 200, 24);

  LbLabel = Put<QLabel>(this, "LbLabel", kLeft, 262, 200, 24, MapMsgText(2057));
  LbFont = Put<TClickLabel>(this, "LbFont", kLeft, 290, 372, 24);
  cblabelShow = Put<QCheckBox>(this, "cblabelShow", kLeft, 320, 90, 24, MapMsgText(2051));
  LbFrom2 = Put<QLabel>(this, "LbFrom2", kLeft + 92, 320, 40, 24, MapMsgText(2052));
  cob5 = ScaleList(this, "cob5", kLeft + 134, 320);
  LbTo2 = Put<QLabel>(this, "LbTo2", kLeft + 240, 320, 30, 24, MapMsgText(2022));
  cob6 = ScaleList(this, "cob6", kLeft + 272, 320);
  LbColor3 = Put<TClickLabel>(this, "LbColor3", kLeft, 352, 200, 24);

  BtOK = Put<QPushButton>(this, "BtOK", kLeft + 172, 404, 96, 28, "OK");
  BtExit = Put<QPushButton>(this, "BtExit", kLeft + 276, 404, 96, 28, MapMsgText(179));
  SetCancelButton(BtExit);
  SetDefaultButton(BtOK);  // not the symbol button first in the Tab order, hidden for most kinds
  SetTag(LbColor1, 1);
  SetTag(LbColor2, 2);
  SetTag(LbColor3, 3);
  for (TClickLabel *p : {LbColor1, LbColor2, LbColor3}) {
    // Without this the label would not paint the palette's Window colour that ShowColour sets.
    p->setAutoFillBackground(true);
    p->setAlignment(Qt::AlignCenter);
    connect(p, &TClickLabel::clicked, this, [this, p] { LbColorClick(Tag(p)); });
  }
  resize(kLeft + 384, 442);

  // Wraps a handler so that it runs for changes by the user and not while LoadCurrent fills the
  // controls or before a type is selected. The signal's arguments are passed through.
  auto edit = [this](auto fn) {
    return [this, fn](auto... args) {
      if (!loading_ && session_.Current() != 0) fn(args...);
    };
  };
  // The handlers below hold this reference as long as the dialog lives, so Working() must return
  // the same object after each Select.
  ObjectTypeDef &w = session_.Working();
  connect(LB, &QListWidget::currentRowChanged, this, [this] { LbClick(); });
  connect(EdName, &QLineEdit::editingFinished, this, edit([this] { EdNameExit(); }));
  connect(cbShow, &QCheckBox::toggled, this, edit([&w](bool on) { w.Show = on; }));
  connect(cblabelShow, &QCheckBox::toggled, this, edit([&w](bool on) { w.LabelShow = on; }));
  const std::pair<QComboBox *, int32_t ObjectTypeDef::*> scales[] = {{cob1, &ObjectTypeDef::ShowFrom},
                                                                     {cob2, &ObjectTypeDef::ShowTo},
                                                                     {cob5, &ObjectTypeDef::LabelFrom},
                                                                     {cob6, &ObjectTypeDef::LabelTo}};
  for (const auto &[list, field] : scales)
    connect(list, &QComboBox::currentIndexChanged, this, edit([&w, field](int i) {
              // A box without a selection reports -1, which leaves the stored scale alone.
              if (i >= 0 && i < static_cast<int>(ScaleSteps.size())) w.*field = ScaleSteps[i];
            }));
  connect(EdLth, &QLineEdit::textChanged, this, edit([this](const QString &t) {
            if (!session_.SetLineSize(ToWin1252(t))) {
              // loading_ is off here, so moving to row 0 also runs the cob3 handler and stores
              // Attribute 0.
              cob3->setCurrentIndex(0);
              cob3->setEnabled(false);
            }
          }));
  connect(cob3, &QComboBox::currentIndexChanged, this, edit([&w](int i) {
            if (i >= 0) w.Attribute = i;
          }));
  connect(cob4, &QComboBox::currentIndexChanged, this, edit([this](int kind) {
            if (kind < 0) return;
            session_.SetSymbolKind(kind);
            ShowSymbolKind(kind);
          }));
  // A size is taken while typed; leaving the field puts back the stored value of other text.
  connect(EdSymSz, &QLineEdit::textChanged, this,
          edit([this, &w](const QString &t) { session_.SetNumber(w.SymbolSize, ToWin1252(t)); }));
  connect(EdSymSz, &QLineEdit::editingFinished, this, edit([this] { EdSymSzExit(); }));
  connect(EdRSize, &QLineEdit::editingFinished, this, edit([this] { EdRSizeExit(); }));
  connect(LbFont, &TClickLabel::clicked, this, [this] { LbFontClick(); });
  connect(LbSymFont, &TClickLabel::clicked, this, [this] { LbSymFontClick(); });
  connect(BtSym, &QPushButton::clicked, this, [this] { BtSymClick(); });
  connect(BtOK, &QPushButton::clicked, this, [this] { BtOKClick(); });
  SetButtonModalResult(BtExit, mrCancel);

  // Hides the type-dependent groups until a type is loaded; with an empty list they stay hidden.
  ShowControls(0);
  CenterOnScreen(this);
  const std::vector<TypeListItem> items = ObjectTypeListItems(entries, count, language);
  int row = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    auto *item = new QListWidgetItem(Q(items[i].Text), LB);
    item->setData(Qt::UserRole, items[i].Number);
    if (preselect != 0 && items[i].Number == preselect && row == 0) row = static_cast<int>(i);
  }
  // This fires currentRowChanged, and LbClick then loads the first entry, so it has to come after
  // the connections and the filling of the list. A preselect of 0 or one not in the list leaves
  // row 0.
  if (!items.empty()) LB->setCurrentRow(row);
}

void TFMP_TYPE::showEvent(QShowEvent *e) {
  TForm::showEvent(e);
  // With no entries the dialog cancels itself. The zero timer puts this off until the event loop
  // runs, after the show event has been dealt with.
  if (count_ <= 0) QTimer::singleShot(0, this, [this] { SetModalResult(mrCancel); });
}

// Gives 0 when the row has no item, such as row -1; 0 stands for "no type" throughout the dialog.
int32_t TFMP_TYPE::ItemNumber(int row) const {
  const QListWidgetItem *item = LB->item(row);
  return item ? item->data(Qt::UserRole).toInt() : 0;
}

// Name and object size are stored when their fields are left, so text still being typed has to be
// fetched before the entry changes or is committed.
void TFMP_TYPE::FlushFields() {
  if (session_.Current() == 0) return;
  EdNameExit();
  EdRSizeExit();
  EdSymSzExit();
}

void TFMP_TYPE::LbClick() {
  const int32_t number = ItemNumber(LB->currentRow());
  if (number == 0 || number == session_.Current()) return;
  // The fields still show the old type here, so they must be stored before Select switches the
  // working entry; afterwards they would overwrite the new one.
  FlushFields();
  if (!session_.Select(number)) return;
  LoadCurrent();
}

void TFMP_TYPE::LoadCurrent() {
  // Setting texts, checks and rows fires the same signals as user input; without the flag, values
  // of this type would be written back while the controls are half filled.
  loading_ = true;
  const ObjectTypeDef &w = session_.Working();
  // Types above 5 are treated as 0, so a DataType of 9 gets the name at index 0 and no line,
  // symbol or label values below.
  const int32_t type = w.DataType <= 5 ? w.DataType : 0;
  EdName->setText(Q(session_.Name()));
  LbNum->setText(QString::number(session_.Current()));
  LbType->setText(Q((language_ == 0 ? DataTypeNamesGerman : DataTypeNamesEnglish)[type]));
  cbShow->setChecked(w.Show);
  cob1->setCurrentIndex(ScaleStepIndex(w.ShowFrom));
  cob2->setCurrentIndex(ScaleStepIndex(w.ShowTo));
  EdRSize->setText(QString::number(w.ObjectSize));
  const uint32_t controls = TypeEditControls(type, w.SymbolNum);
  ShowControls(controls);
  // Type 5 moves LbColor3 and LbSym and changes the caption, so the normal layout is put back
  // before the type is looked at.
  LbColor3->setGeometry(kLeft, 352, 200, 24);
  LbSym->setGeometry(kLeft, 134, 90, 24);
  LbSym->setText(QStringLiteral("Symbol : "));
  if (type == 1 || type == 5) {
    ShowColour(LbColor1, w.Color);
    EdLth->setText(QString::number(w.Size));
    cob3->setEnabled(session_.StyleEnabled());
    // A style outside 0..4 is shown as row 0; the entry keeps its value, since loading_ mutes the
    // handler.
    cob3->setCurrentIndex(session_.StyleEnabled() && w.Attribute >= 0 && w.Attribute <= 4 ? w.Attribute : 0);
    if (type == 5) {
      // The fill panel lands at y = 192 + 30 = 222, six pixels below the 24 high line colour
      // panel.
      LbColor3->setGeometry(LbColor1->geometry().translated(0, kPolygonFill));
      LbSym->setGeometry(RightOf(LbColor3) + 8, LbColor3->y(), 160, 24);
      LbSym->setText(Q(MapMsgText(2191)));
      ShowColour(LbColor3, w.LabelColor);
    }
  } else if (type == 2 || type == 4) {
    ShowColour(LbColor2, w.Color);
    ShowColour(LbColor3, w.LabelColor);
    cblabelShow->setChecked(w.LabelShow);
    cob5->setCurrentIndex(ScaleStepIndex(w.LabelFrom));
    cob6->setCurrentIndex(ScaleStepIndex(w.LabelTo));
    EdSymSz->setText(QString::number(w.SymbolSize));
    ShowFonts();
    if (type == 2) {
      // SymbolNum carries the kind in its multiples of 256 and a character code below that: 65 is
      // kind 0 with code 65, 768 is kind 3.
      const int32_t kind = w.SymbolNum / 256;
      if (kind >= 0 && kind < cob4->count()) cob4->setCurrentIndex(kind);
      // Called directly because the cob4 handler is muted while loading. It must follow
      // ShowControls, whose visibility it narrows down for the kind.
      ShowSymbolKind(kind);
    }
  }
  loading_ = false;
}

// Goes through each group and hides those whose bit is missing, so nothing of the previous type
// stays on screen; 0 hides them all.
void TFMP_TYPE::ShowControls(uint32_t controls) {
  const std::pair<uint32_t, std::vector<QWidget *>> groups[] = {
      {kCtlLine, {LbLine, LbLth, EdLth, LbStyle, cob3, LbColor1}},
      {kCtlSymbolHeading, {LbSym}},
      {kCtlSymbolKind, {cob4, LbColor2, LbSymSz, EdSymSz}},
      {kCtlSymbolChar, {BtSym, LbSymFont}},
      {kCtlTextFont, {LbFont, LbLabel}},
      {kCtlLabelShow, {cblabelShow, LbFrom2, cob5, LbTo2, cob6}},
      {kCtlLabelColor, {LbColor3}},
  };
  for (const auto &[bit, widgets] : groups)
    for (QWidget *w : widgets) w->setVisible((controls & bit) != 0);
}

void TFMP_TYPE::ShowColour(TClickLabel *panel, int32_t colour) {
  QPalette p = panel->palette();
  p.setColor(QPalette::Window, QColorOf(colour));
  panel->setPalette(p);
  // The text takes the inverted colour of the panel: black 0x000000 gives white 0xFFFFFF.
  panel->SetTextColour(QColorOf(colour ^ 0xFFFFFF));
  panel->setText(Q(MapMsgText(2056) + " " + TypeColorText(colour)));
}

void TFMP_TYPE::ShowFonts() {
  const ObjectTypeDef &w = session_.Working();
  LbFont->setText(Q(FontText(w.TextFont, w.Size, kFontLabelMax)));
  LbSymFont->setText(Q(FontText(w.SymbolFont, w.SymbolSize, std::string::npos)));
  BtSym->setFont(FaceFont(font(), w.SymbolFont, 20));
  const int32_t code = w.SymbolNum & 0xFF;
  // The button shows a character for codes 32 to 255: 65 gives "A", while 10, a control code, and
  // 300, a symbol of another kind, leave it blank.
  BtSym->setText(w.SymbolNum < 256 && code >= 32 ? QString(QChar(Win1252ToUnicode(static_cast<unsigned char>(code))))
                                                 : QString());
}

// Kind 0 is a character of a font and shows the button and the font line, from kind 2 on the size
// field takes their place, and kind 1 has neither.
void TFMP_TYPE::ShowSymbolKind(int32_t kind) {
  BtSym->setVisible(kind == 0);
  LbSymFont->setVisible(kind == 0);
  LbSymSz->setVisible(kind > 1);
  EdSymSz->setVisible(kind > 1);
}

void TFMP_TYPE::EdNameExit() {
  if (session_.Current() == 0) return;
  const QString shown = Q(session_.SetName(ToWin1252(EdName->text())));
  // SetName returns the name as the field should show it. The field is rewritten only when that
  // differs, because setText moves the cursor to the end.
  if (EdName->text() != shown) EdName->setText(shown);
}

void TFMP_TYPE::EdRSizeExit() {
  if (session_.Current() == 0) return;
  EdRSize->setText(Q(session_.SetNumber(session_.Working().ObjectSize, ToWin1252(EdRSize->text()))));
}

void TFMP_TYPE::EdSymSzExit() {
  if (session_.Current() == 0) return;
  // setText fires textChanged, whose handler would store the number a second time; the flag mutes
  // it and then goes back to its former state.
  const bool was = loading_;
  loading_ = true;
  EdSymSz->setText(Q(session_.SetNumber(session_.Working().SymbolSize, ToWin1252(EdSymSz->text()))));
  loading_ = was;
}

void TFMP_TYPE::LbColorClick(int tag) {
  if (session_.Current() == 0) return;
  ObjectTypeDef &w = session_.Working();
  // The line panel (tag 1) and the symbol panel (tag 2) share Color, as a type shows one or the
  // other; tag 3 edits LabelColor.
  int32_t &target = tag == 3 ? w.LabelColor : w.Color;
  int32_t colour = target;
  if (!AskColour(this, colour)) return;  // Cancel leaves the entry as it was
  target = colour;
  ShowColour(tag == 1 ? LbColor1 : (tag == 2 ? LbColor2 : LbColor3), colour);
}

void TFMP_TYPE::LbFontClick() {
  if (session_.Current() == 0) return;
  ObjectTypeDef &w = session_.Working();
  // For text, Size is the font size and Attribute the font style; line types use the same two
  // fields for the line width and pen style.
  if (!AskEntryFont(this, w.TextFont, w.Size, w.LabelColor, w.Attribute)) return;
  ShowFonts();
}

void TFMP_TYPE::LbSymFontClick() {
  if (session_.Current() == 0) return;
  ObjectTypeDef &w = session_.Working();
  int32_t style = w.SymbolStyle;  // shown, not taken over
  if (!AskEntryFont(this, w.SymbolFont, w.SymbolSize, w.Color, style)) return;
  loading_ = true;  // the size field follows the dialog, or leaving it would put the old size back
  EdSymSz->setText(QString::number(w.SymbolSize));
  loading_ = false;
  ShowFonts();
}

void TFMP_TYPE::BtSymClick() {
  if (session_.Current() == 0) return;
  const int32_t code = PickCharCode(session_.Working().SymbolFont, this);
  if (code < 0) return;
  // The bare code replaces the whole number, so a code below 256 also makes the symbol kind 0.
  session_.Working().SymbolNum = code;
  ShowFonts();
}

void TFMP_TYPE::BtOKClick() {
  // Must come before Commit, or text still in the fields would be missing from the committed
  // entry.
  FlushFields();
  session_.Commit();
  SetModalResult(mrOk);
}

// The entries may have changed even when this returns false, so a caller that wants Cancel to undo
// everything passes a copy.
bool ShowObjectTypeEditor(QWidget *owner, ObjectTypeDef *entries, int32_t count, int32_t preselect) {
  if (count <= 0) return false;
  auto *dialog = new TFMP_TYPE(owner, entries, count, preselect, MapCtx.Language);
  const bool ok = dialog->ShowModal() == mrOk;
  delete dialog;
  return ok;
}

bool EditObjectTypeTable(QWidget *owner, int32_t preselect) {
  // Edits go into a copy: a cancelled editor may have stored entries already.
  auto copy = std::make_unique<std::array<ObjectTypeDef, kObjectTypeCount + 1>>(MapCtx.ObjectTypes);
  // Slot k of the table belongs to type k and slot 0 to none, so the editor starts at slot 1 and
  // gets kObjectTypeCount entries.
  if (!ShowObjectTypeEditor(owner, copy->data() + 1, kObjectTypeCount, preselect)) return false;
  MapCtx.ObjectTypes = *copy;
  return true;
}

// Edits one type on a copy. The table in MapCtx is left alone even after OK; the result goes to
// edited, which stays untouched on Cancel or for a number outside 1..kObjectTypeCount.
bool EditObjectTypeProperties(QWidget *owner, int typeNumber, ObjectTypeDef &edited) {
  if (typeNumber < 1 || typeNumber > kObjectTypeCount) return false;
  ObjectTypeDef copy = MapCtx.ObjectTypes[typeNumber];
  if (!ShowObjectTypeEditor(owner, &copy, 1, 0)) return false;
  edited = copy;
  return true;
}

// Until this has run, callers of the hook do not reach this editor, so it belongs in the start-up
// before the hook is first used.
void InstallObjectTypeProperties() { ObjectTypePropertiesHook = EditObjectTypeProperties; }
