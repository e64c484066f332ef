/*
 * Edits the map options through form_, a working copy that Fill spreads over the controls and Form
 * collects again. Colours and layers have no control that holds their value, so they are changed
 * in form_ directly and Form carries them along. Button4 and Button5 both store through
 * ApplyValues, which reads the options back and refills the controls; Button5 then also ends the
 * dialog. Nothing edited here reaches the stored options before that, and Fill discards whatever
 * the controls held.
 */
#include "map/win/MP_opt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <functional>

#include "commands/HDCom.h"
#include "map/MapContext.h"
#include "map/MapStart.h"
#include "map/win/MP_OPTL.h"
#include "map/win/MP_start.h"
#include "platform/qt/VxAskDialogs.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSmesMap.h"
#include "support/HSstr1.h"
#include "support/win/HWpos.h"

namespace {
// The form's strings are Windows-1252 and the controls hold Unicode. Q converts on the way in and
// S on the way out; without Q the degree sign in the unit table would be garbled.
QString Q(const std::string &s) { return FromWin1252(s); }
std::string S(const QString &s) { return ToWin1252(s); }

constexpr int kRowHeight = 30;

// The position of a row in the table decides only where it is shown; field decides which slot of
// numbers_ it fills. Fill and Form use every slot below kOptionNumberCount, so each number needs a
// row. An empty unit gets no label.
struct NumberRow {
  OptionNumber field;
  int msg;  // label
  const char *unit;
};
// messages: 2114, 2116-2119, 2121, 2122, 2128, 2142, 2144
constexpr NumberRow kNumberRows[] = {
    {OptionNumber::PlusEnlarge, 2116, "%"},
    {OptionNumber::MinusReduce, 2117, "%"},
    {OptionNumber::MinLongGrid, 2118, ""},
    {OptionNumber::MinLatGrid, 2119, ""},
    {OptionNumber::RasterMargin, 2121, "0.1 mm"},
    {OptionNumber::MinFrameSelect, 2122, ""},
    {OptionNumber::AspectLimit, 2128, "\xB0"},
    {OptionNumber::MaxCellNumber, 2142, "K"},
    {OptionNumber::EditPointSize, 2114, ""},
    {OptionNumber::TopoQuality, 2144, ""},
};
}  // namespace

// The caller's showBitmaps is held by reference and written on each apply, so it must outlive the
// dialog and may have changed even when the dialog ends with cancel.
TMapOptions::TMapOptions(QWidget *owner, bool &showBitmaps) : TForm(owner, "TMapOptions"), showBitmaps_(showBitmaps) {
  setObjectName(QStringLiteral("MapOptions"));
  SetCaption(MapMsgText(2100));
  PageControl1 = MakeControl<QTabWidget>(this, "PageControl1");
  PageControl1->setGeometry(8, 8, 604, 436);
  QWidget *pages[4];
  const std::string titles[4] = {MapMsgText(2101), MapMsgText(2102), MapMsgText(2103), "System"};
  for (int i = 0; i < 4; ++i) {
    pages[i] = new QWidget(PageControl1);
    PageControl1->addTab(pages[i], Q(titles[i]));
  }
  auto label = [](QWidget *page, const std::string &text, int x, int y, int w) {
    auto *l = new QLabel(Q(text), page);
    l->setGeometry(x, y, w, 24);
    return l;
  };
  auto check = [](QWidget *page, const char *name, int msg, int x, int y, int w) {
    auto *c = MakeControl<QCheckBox>(page, name);
    c->setText(Q(MapMsgText(msg)));
    c->setGeometry(x, y, w, 24);
    return c;
  };
  auto push = [this](QWidget *parent, const char *name, const std::string &text, const QRect &r,
                     std::function<void()> fn) {
    auto *b = MakeControl<QPushButton>(parent, name);
    b->setText(Q(text));
    b->setGeometry(r);
    // Without a handler the button relies on its modal result alone, as Button1 does.
    if (fn) connect(b, &QPushButton::clicked, this, fn);
    return b;
  };
  auto edit = [](QWidget *page, const char *name, int x, int y, int w) {
    auto *e = MakeControl<QLineEdit>(page, name);
    e->setGeometry(x, y, w, 24);
    return e;
  };

  // Data page.
  QWidget *data = pages[0];
  label(data, MapMsgText(2104), 12, 8, 380);
  ListBox1 = MakeControl<QListWidget>(data, "ListBox1");
  ListBox1->setGeometry(12, 32, 420, 116);
  connect(ListBox1, &QListWidget::itemClicked, this, [this] { ListBox1Click(); });
  Button2 = push(data, "Button2", MapMsgText(2105), QRect(444, 32, 140, 28), [this] { Button2Click(); });
  Button3 = push(data, "Button3", MapMsgText(2106), QRect(444, 66, 140, 28), [this] { Button3Click(); });
  // The "..." buttons 6..11 and their read-only fields.
  const int pathLabels[6] = {2108, 0, 2109, 2110, 2130, 2113};
  // Rows 5 and 6 stay free for the language box and the history field below, so the last path sits
  // on row 7 at y = 158 + 7 * 30 = 368. A label number of 0 leaves the second path without a text
  // of its own.
  const int pathRows[6] = {0, 1, 2, 3, 4, 7};
  for (int i = 0; i < 6; ++i) {
    const int y = 158 + pathRows[i] * kRowHeight;
    if (pathLabels[i]) label(data, MapMsgText(pathLabels[i]), 12, y, 170);
    paths_[i] = edit(data, ("EdPath" + IntStr(i + 6)).c_str(), 186, y, 350);
    paths_[i]->setReadOnly(true);
    browse_[i] = push(data, ("Button" + IntStr(i + 6)).c_str(), "...", QRect(544, y, 40, 24),
                      [this, i] { BrowseClick(i + 6); });
  }
  label(data, MapMsgText(711) + " :", 12, 158 + 5 * kRowHeight, 170);
  CbLanguage = MakeControl<QComboBox>(data, "CbLanguage");
  CbLanguage->setGeometry(186, 158 + 5 * kRowHeight, 160, 24);
  // The position of an item is the stored language value, 0 to 2, so the order must not change.
  for (int msg : {712, 713, 709}) CbLanguage->addItem(Q(MapMsgText(msg)));
  label(data, MapMsgText(2111), 12, 158 + 6 * kRowHeight, 170);
  Edit5 = edit(data, "Edit5", 186, 158 + 6 * kRowHeight, 60);
  label(data, MapMsgText(2112), 254, 158 + 6 * kRowHeight, 200);
  connect(Edit5, &QLineEdit::editingFinished, this, [this] { Edit5Exit(); });

  // Display page: numbers on the left, switches and colours on the right.
  QWidget *display = pages[1];
  int y = 8;
  for (const NumberRow &r : kNumberRows) {
    const int i = static_cast<int>(r.field);
    // This number belongs to the topography switch and goes into the right column at y = 38,
    // between CbTopo at 8 and CbFinest at 68.
    const bool quality = r.field == OptionNumber::TopoQuality;
    const int x = quality ? 330 : 12;
    const int rowY = quality ? 8 + kRowHeight : y;
    label(display, MapMsgText(r.msg), quality ? x + 24 : x, rowY, quality ? 110 : 200);
    numbers_[i] = edit(display, ("EdNum" + IntStr(i)).c_str(), quality ? 470 : 216, rowY, 60);
    if (*r.unit) label(display, r.unit, quality ? 534 : 280, rowY, 50);
    // The tag is the option's number; NumExit reads it back to know which rule applies.
    SetTag(numbers_[i], i);
    connect(numbers_[i], &QLineEdit::editingFinished, this, [this, i] { NumExit(numbers_[i]); });
    // The other nine rows bring y to 8 + 9 * 30 = 278, where CbSnap starts; counting the row in
    // the right column would leave a gap here.
    if (!quality) y += kRowHeight;
  }
  CbSnap = check(display, "CbSnap", 2123, 12, y, 300);
  label(display, MapMsgText(2124), 12, y + kRowHeight, 120);
  CbAspect = MakeControl<QComboBox>(display, "CbAspect");
  CbAspect->setGeometry(136, y + kRowHeight, 160, 24);
  // As with the language, the position is the stored aspect value.
  for (int msg : {2125, 2126, 2127}) CbAspect->addItem(Q(MapMsgText(msg)));
  Button12 = push(display, "Button12", MapMsgText(2120), QRect(12, y + 2 * kRowHeight + 4, 140, 28),
                  [this] { Button12Click(); });
  CbTopo = check(display, "CbTopo", 2129, 330, 8, 260);
  int ry = 8 + 2 * kRowHeight;
  CbFinest = check(display, "CbFinest", 2139, 330, ry, 260);
  // Each call raises ry before using it: the switches from here on stand at 98, 128, 158, 188 and
  // 218, and the three colours follow at 248, 278 and 308.
  CbBitmaps = check(display, "CbBitmaps", 2138, 330, ry += kRowHeight, 260);
  CbTransparent = check(display, "CbTransparent", 2141, 330, ry += kRowHeight, 260);
  CbAdaptLines = check(display, "CbAdaptLines", 2131, 330, ry += kRowHeight, 260);
  CbSet4 = check(display, "CbSet4", 2143, 330, ry += kRowHeight, 260);
  CbCenter = check(display, "CbCenter", 2135, 330, ry += kRowHeight, 260);
  const int colourMsgs[3] = {2132, 2133, 2140};
  // Colour tags run from 1 to 3, one more than the index into colours_. ShowColour and ColLblClick
  // take the tag.
  for (int tag = 1; tag <= 3; ++tag) {
    ry += kRowHeight;
    label(display, MapMsgText(colourMsgs[tag - 1]), 330, ry, 140);
    colours_[tag - 1] = push(display, ("ColLbl" + IntStr(tag)).c_str(), "", QRect(474, ry, 60, 24),
                             [this, tag] { ColLblClick(tag); });
    SetTag(colours_[tag - 1], tag);
  }

  // Export and system pages.
  CbCdr = check(pages[2], "CbCdr", 2115, 12, 8, 560);
  CbAskNames = check(pages[2], "CbAskNames", 2136, 12, 8 + kRowHeight, 560);
  CbAdaptSize = check(pages[2], "CbAdaptSize", 2134, 12, 8 + 2 * kRowHeight, 560);
  label(pages[2], MapMsgText(2213), 12, 8 + 3 * kRowHeight, 200);
  EdJpeg = edit(pages[2], "EdJpeg", 216, 8 + 3 * kRowHeight, 60);
  CbWarnings = check(pages[3], "CbWarnings", 739, 12, 8, 560);

  Button5 = push(this, "Button5", "OK", QRect(300, 452, 96, 28), [this] { Button5Click(); });
  Button4 = push(this, "Button4", MapMsgText(2107), QRect(406, 452, 96, 28), [this] { Button4Click(); });
  Button1 = push(this, "Button1", MapMsgText(179), QRect(512, 452, 96, 28), nullptr);
  // Here 2 cancels and 1, set by Button5Click, confirms: the reverse of the frame dialog.
  SetButtonModalResult(Button1, 2);
  SetCancelButton(Button1);
  SetDefaultButton(Button5);  // OK, not the first button of the first page

  resize(620, 490);
  CenterOnScreen(this);
  PageControl1->setCurrentIndex(0);
  // Must come last, since Fill writes into the controls of all four pages.
  Fill(ReadMapOptions(showBitmaps_));
}

// The fields lose the focus while the dialog goes: their checks must not run any more.
TMapOptions::~TMapOptions() {
  for (QLineEdit *e : findChildren<QLineEdit *>()) disconnect(e, nullptr, this, nullptr);
}

// The whole form is kept, not just what the controls show, because Form starts from this copy and
// the colour buttons are painted from it.
void TMapOptions::Fill(const MapOptionsForm &f) {
  form_ = f;
  ListBox1->clear();
  for (const std::string &file : f.files) {
    auto *item = new QListWidgetItem(Q(file), ListBox1);
    // Form and Button2Click read the path from this data and not from the item's text, so an item
    // added without it would be stored as an empty path.
    item->setData(Qt::UserRole, Q(file));
  }
  if (ListBox1->count() > 0) ListBox1->setCurrentRow(0);
  Button3->setEnabled(ListBox1->count() > 0);
  // The order is that of paths_ and must match the same table in Form, or paths would change
  // places on apply.
  const std::string *paths[6] = {&f.sourcePath, &f.poolPath, &f.objectTypeFile, &f.lastImportDir,
                                 &f.lastMapImportDir, &f.paletteFile};
  for (int i = 0; i < 6; ++i) paths_[i]->setText(Q(*paths[i]));
  // A value outside 0 to 2 selects nothing, and Form then leaves the stored value alone. A
  // language of 5 would show an empty box and still be 5 after an apply. The aspect is handled the
  // same way.
  CbLanguage->setCurrentIndex(f.language >= 0 && f.language <= 2 ? f.language : -1);
  Edit5->setText(Q(f.history));
  for (int i = 0; i < kOptionNumberCount; ++i) numbers_[i]->setText(Q(f.numbers[i]));
  EdJpeg->setText(Q(f.jpegQuality));
  CbAspect->setCurrentIndex(f.aspect >= 0 && f.aspect <= 2 ? f.aspect : -1);
  CbSnap->setChecked(f.snapToGrid);
  CbTopo->setChecked(f.showTopography);
  // Shown negated: a stored true leaves the box unchecked. Form negates it again, so the two lines
  // must change together; CbCenter works alike.
  CbFinest->setChecked(!f.showFinestTopoData);
  CbBitmaps->setChecked(f.showBitmaps);
  CbTransparent->setChecked(f.bitmapsTransparent);
  CbAdaptLines->setChecked(f.adaptLines);
  CbSet4->setChecked(f.showVectorSet4);
  CbCenter->setChecked(!f.center);
  CbCdr->setChecked(f.adaptToCdr);
  CbAskNames->setChecked(f.askForVectorNames);
  CbAdaptSize->setChecked(f.adaptMapSize);
  CbWarnings->setChecked(f.showWarningErrors);
  for (int tag = 1; tag <= 3; ++tag) ShowColour(tag);
}

// Starts from form_ so that colours, layers and unselected choices survive, then overwrites what
// the controls hold. The file list is rebuilt from the list box, which is where additions and
// removals are made.
MapOptionsForm TMapOptions::Form() const {
  MapOptionsForm f = form_;
  f.files.clear();
  for (int i = 0; i < ListBox1->count(); ++i) f.files.push_back(S(ListBox1->item(i)->data(Qt::UserRole).toString()));
  std::string *paths[6] = {&f.sourcePath, &f.poolPath, &f.objectTypeFile, &f.lastImportDir, &f.lastMapImportDir,
                           &f.paletteFile};
  for (int i = 0; i < 6; ++i) *paths[i] = S(paths_[i]->text());
  if (CbLanguage->currentIndex() >= 0) f.language = CbLanguage->currentIndex();
  f.history = S(Edit5->text());
  for (int i = 0; i < kOptionNumberCount; ++i) f.numbers[i] = S(numbers_[i]->text());
  f.jpegQuality = S(EdJpeg->text());
  if (CbAspect->currentIndex() >= 0) f.aspect = CbAspect->currentIndex();
  f.snapToGrid = CbSnap->isChecked();
  f.showTopography = CbTopo->isChecked();
  f.showFinestTopoData = !CbFinest->isChecked();
  f.showBitmaps = CbBitmaps->isChecked();
  f.bitmapsTransparent = CbTransparent->isChecked();
  f.adaptLines = CbAdaptLines->isChecked();
  f.showVectorSet4 = CbSet4->isChecked();
  f.center = !CbCenter->isChecked();
  f.adaptToCdr = CbCdr->isChecked();
  f.askForVectorNames = CbAskNames->isChecked();
  f.adaptMapSize = CbAdaptSize->isChecked();
  f.showWarningErrors = CbWarnings->isChecked();
  return f;
}

// Reads form_, so a new colour must be put there first. Tag 1 is the background, 2 the sea water
// and anything else the transparent colour.
void TMapOptions::ShowColour(int tag) {
  const int32_t c = tag == 1 ? form_.backgroundColour : tag == 2 ? form_.seaWaterColour : form_.transparentColour;
  colours_[tag - 1]->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid black;")
                                       .arg(QColorOf(c).name()));
}

void TMapOptions::Button2Click() {
  // Checked before the file question, so a full list does not make the user choose a file for
  // nothing.
  if (ListBox1->count() >= kFileListSize) {  // the configuration keeps eight
    ShowMsgBox(MapMsgText(2100), MapMsgText(2151), kMbOk, 0);
    return;
  }
  MapFileQuestion q;
  q.filter = "Morvanta / Map files (*.PTM *.TXT *.BGM)";
  q.startDir = S(paths_[3]->text());
  // Without a hook the answer is an empty name, which counts as cancelled.
  const std::string file = MapFileDialogHook ? MapFileDialogHook(this, q) : std::string();
  if (file.empty()) return;
  // Field 3 is the last import folder. It follows the chosen file even when the file is then not
  // added to the list.
  paths_[3]->setText(Q(DirPart(file)));
  std::vector<std::string> list;
  for (int i = 0; i < ListBox1->count(); ++i) list.push_back(S(ListBox1->item(i)->data(Qt::UserRole).toString()));
  // Works on a copy of the list, so a refusal leaves the list box as it was. The new item takes
  // list.back() instead of file, so it shows the entry as it was put into the list.
  if (!AddAlwaysLoadedFile(list, file, MapProgramFolder())) return;
  auto *item = new QListWidgetItem(Q(list.back()), ListBox1);
  item->setData(Qt::UserRole, Q(list.back()));
  ListBox1->setCurrentItem(item);
  Button3->setEnabled(true);
}

void TMapOptions::Button3Click() {
  const int row = ListBox1->currentRow();
  // takeItem hands the item over to the caller, so it has to be deleted here. The list then makes
  // a neighbour current; once the last item is gone the row is -1 and the button goes off.
  if (row >= 0) delete ListBox1->takeItem(row);
  Button3->setEnabled(ListBox1->currentRow() >= 0);
}

void TMapOptions::ListBox1Click() {
  QListWidgetItem *item = ListBox1->currentItem();
  Button3->setEnabled(item != nullptr);
  ListBox1->setToolTip(item ? item->data(Qt::UserRole).toString() : QString());
}

// n runs from 6 to 11 and belongs to field n - 6, so Button9 fills field 3. Numbers 8 and 11 ask
// for a file and the rest for a folder. An empty answer, also from an unset hook, leaves the field
// unchanged.
void TMapOptions::BrowseClick(int n) {
  QLineEdit *field = paths_[n - 6];
  if (n == 8 || n == 11) {
    MapFileQuestion q;
    q.filter = n == 8 ? "Morvanta / Map config files (*.MPT)" : "Morvanta / Topo data palette (*.PAL)";
    const std::string file = MapFileDialogHook ? MapFileDialogHook(this, q) : std::string();
    // The object-type file keeps its full path, while the palette keeps only its file name.
    if (!file.empty()) field->setText(Q(n == 8 ? file : FileNamePart(file)));
    return;
  }
  const std::string folder = SelectFolderHook ? SelectFolderHook("C:\\", this) : std::string();
  if (!folder.empty()) field->setText(Q(folder));
}

void TMapOptions::ColLblClick(int tag) {
  // A reference into form_, so the assignment below changes the working copy. The question works
  // on chosen, which keeps a cancelled one from touching it; the stored colour changes with the
  // next apply.
  int32_t &c = tag == 1 ? form_.backgroundColour : tag == 2 ? form_.seaWaterColour : form_.transparentColour;
  int32_t chosen = c;
  if (!AskColour(this, chosen)) return;
  c = chosen;
  ShowColour(tag);
}

// Runs when the field is left or Enter is pressed. A refused text is replaced by the value
// OptionNumberShown gives, so the focus is never held back.
void TMapOptions::NumExit(QLineEdit *field) {
  const auto which = static_cast<OptionNumber>(Tag(field));
  if (!OptionNumberValid(which, S(field->text()))) field->setText(QString::number(OptionNumberShown(which)));
}

// An empty or non-numeric text falls back to the history length now in force, not to the one the
// dialog opened with.
void TMapOptions::Edit5Exit() {
  int32_t v = 0;
  std::string t = S(Edit5->text());
  TrimStr(t);
  if (t.empty() || ParseInt(t, v) != 0) Edit5->setText(QString::number(HistoryShown(MapCtx.MaxDrawHistory)));
}

void TMapOptions::Button12Click() {
  // The dialog writes the copy only with OK: a cancelled one leaves earlier choices.
  SelectLayers(form_.layers, this);
}

// The order matters: the options are stored first, then showBitmaps_ is updated, because
// ReadMapOptions takes it as input and would otherwise bring the old switch back into the form.
void TMapOptions::ApplyValues() {
  ApplyMapOptions(Form(), this);
  showBitmaps_ = CbBitmaps->isChecked();
  const int page = PageControl1->currentIndex();
  Fill(ReadMapOptions(showBitmaps_));  // shows what was stored
  PageControl1->setCurrentIndex(page);
}

void TMapOptions::Button4Click() {
  ApplyValues();
  // What was applied stays applied, so from now on the button only closes and its text says so.
  // Its modal result is still 2, which therefore does not tell the caller that nothing was stored.
  Button1->setText(Q(MapMsgText(170)));
}

void TMapOptions::Button5Click() {
  // Stores before the result is set, so the caller's showBitmaps is up to date when the dialog
  // returns.
  ApplyValues();
  SetModalResult(1);
}
