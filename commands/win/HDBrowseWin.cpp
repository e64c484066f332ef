/*
 * Shows a browse session as a grid in a modal window and turns keys and double clicks into actions
 * on the current row. BrowseModel has the core make the texts of a row when the grid asks for them
 * and keeps them for the next request. TDBBrowse sends every action through RunAction, which calls
 * the core and then has the model fill that row again. Model and window hold only a reference to
 * the session, so it must outlive both.
 */
#include "commands/HDSettings.h"
#include "engine/HDSym.h"
#include "forms/HDForm6.h"

#include "commands/win/HDBrowseWin.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "platform/qt/VxText.h"
#include "support/HWpos.h"
#include "support/hserr2.h"

namespace {

// Cells and headings hold Windows-1252 after the OEM-to-ANSI conversion.
QString Text(const std::string &s) { return FromWin1252(s); }

// Sets field to the number behind the column and returns its descriptor, or null when the column
// has no field. Column 0 and columns outside the session give field 0 and null, so callers may
// pass a grid column unchecked.
const FieldDesc *ColumnField(const BrowseSession &s, int column, int &field) {
  field = column > 0 && column < static_cast<int>(s.columns.size()) ? s.columns[static_cast<size_t>(column)].field : 0;
  return field > 0 ? &s.area->Field(field) : nullptr;
}

}  // namespace

BrowseModel::BrowseModel(BrowseSession &s, QObject *parent) : QAbstractTableModel(parent), s_(s) {}

// Qt asks for the children of cells too. A table has none, so a valid parent must give 0 here and
// in columnCount.
int BrowseModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : static_cast<int>(s_.rows.size());
}
int BrowseModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : static_cast<int>(s_.columns.size());
}

// The cache is mutable because Qt calls data on a const model. When a missing row is asked for and
// more than 2000 rows are kept, the whole cache is emptied, and the visible rows are made again as
// the grid asks for them.
QStringList BrowseModel::Cells(int row) const {
  auto it = rows_.find(row);
  if (it != rows_.end()) return *it;
  // Only the rows near the view are kept.
  if (rows_.size() > 2000) rows_.clear();
  std::vector<std::string> cells;
  // A row that fails is kept with whatever cells it got. Its error is dropped here, as RunAction
  // would otherwise show it after the next action, which had nothing to do with it.
  if (FillBrowseRow(s_, row, cells) != 0) ClearErrorStack();
  QStringList out;
  for (const std::string &c : cells) out << Text(c);
  rows_.insert(row, out);
  return out;
}

QVariant BrowseModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  const QStringList cells = Cells(index.row());
  // A row may hold fewer cells than there are columns, for instance after a failed fill; the rest
  // stay blank.
  return index.column() < cells.size() ? QVariant(cells[index.column()]) : QVariant();
}

QVariant BrowseModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal && section >= 0 && section < static_cast<int>(s_.columns.size()))
    return Text(s_.columns[static_cast<size_t>(section)].heading);
  return {};
}

// The kept texts must go before the signal, since a view may ask for the data as soon as it hears
// of the change.
void BrowseModel::Refill(int row) {
  rows_.remove(row);
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

TDBBrowse::TDBBrowse(QWidget *owner, BrowseSession &s) : TForm(owner, "TDBBrowse"), s_(s) {
  SetKeyPreview(true);
  setFont(QFont(QString::fromStdString(SystemFont), std::max(1, SystemFontSize)));
  Grid = new QTableView(this);
  Grid->setObjectName(QStringLiteral("Grid"));
  Model = new BrowseModel(s, this);
  Grid->setModel(Model);
  Grid->verticalHeader()->hide();
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  // The session's row height is used unless the font needs more, so text is not cut off.
  Grid->verticalHeader()->setDefaultSectionSize(std::max(s.rowHeight, QFontMetrics(font()).height() + 4));
  auto *lay = new QVBoxLayout(this);
  lay->setContentsMargins(8, 8, 8, 8);
  lay->addWidget(Grid);
  const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                        : QRect(0, 0, 1280, 1024);
  int w = static_cast<int>(std::lround(screen.width() * 0.66)), h = static_cast<int>(std::lround(screen.height() * 0.66));
  int l = owner ? owner->x() : screen.x(), t = owner ? owner->y() : screen.y();
  // The last bounds are taken over only for the same work area. Otherwise the window gets 66
  // percent of the screen and the owner's top left corner.
  if (KeepPosition && LastBrowse.left >= 0 && LastBrowse.area == s.area) {
    l = LastBrowse.left, t = LastBrowse.top, w = LastBrowse.width, h = LastBrowse.height;
  }
  if (h >= screen.height()) h = screen.height() - 100;
  SetBounds(l, t, w, h);
  // Limits wide columns so that one of them cannot fill the grid, but never to less than
  // MinXWidth. With w = 900 and MinXWidth = 40 the limit is 794.
  const int widest = std::max(MinXWidth, w - 16 - 50 - MinXWidth);
  for (size_t c = 0; c < s.columns.size(); ++c)
    Grid->setColumnWidth(static_cast<int>(c), std::min(s.columns[c].width, widest));
  connect(Grid, &QTableView::doubleClicked, this, [this](const QModelIndex &) { GridEnter(); });
  connect(Grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateCaption(); });
  // Starts in the second column when there is one, because column 0 never counts as a field in
  // ColumnField.
  if (!s.rows.empty()) Grid->setCurrentIndex(Model->index(0, std::min(1, Model->columnCount() - 1)));
  UpdateCaption();
}

void TDBBrowse::UpdateCaption() {
  const int row = Grid->currentIndex().isValid() ? Grid->currentIndex().row() : 0;
  SetCaption(s_.Caption(row));
}

void TDBBrowse::RunAction(int row, int action, int column, const std::string &startText) {
  int field = 0;
  ColumnField(s_, column, field);
  BrowseActionResult res;
  // The grid makes way only while a record form is open, and not in selection mode 1. The same
  // flag decides on ShowAgain, so the two calls stay paired.
  const bool form = action == kBrowseForm && s_.opt.selectionMode != 1;
  if (form) StandAside();
  const int32_t r = BrowseRowAction(s_, row, action, field, startText, res);
  if (form) ShowAgain();
  // When the action ends the browse, the row is not filled again and no error is shown here;
  // whatever is on the stack stays for the caller.
  if (res.close) {
    SetModalResult(mrOk);
    return;
  }
  Model->Refill(row);
  if (res.moveDown) Grid->setCurrentIndex(Model->index(row + 1, column));
  // Whatever the action left on the error stack, a warning of the form too, shows now.
  if (r != 0 || ErrorPending()) ShowError(this, true, false);
  Grid->setFocus();
}

// Shared by Enter and the double click. An in-place session toggles the value and moves down,
// while others open the record form.
void TDBBrowse::GridEnter() {
  const QModelIndex at = Grid->currentIndex();
  if (!at.isValid()) return;
  RunAction(at.row(), s_.opt.inPlace ? kBrowseToggleDown : kBrowseForm, at.column(), "");
}

// Returning true keeps a key from the grid. Unused keys such as the arrows must return false, or
// the grid could not move its current cell.
bool TDBBrowse::FormKey(QKeyEvent *e) {
  const int key = e->key();
  if (key == Qt::Key_Escape || key == Qt::Key_F10 || key == Qt::Key_F12) {
    Close();
    return true;
  }
  const QModelIndex at = Grid->currentIndex();
  if (!at.isValid()) return false;
  const int row = at.row(), col = at.column();
  int field = 0;
  const FieldDesc *fd = ColumnField(s_, col, field);
  const bool alt = e->modifiers() & Qt::AltModifier;
  // With Alt held only AltPlus is used. In an in-place session it is still taken but copies
  // nothing, as with F8 and the keypad plus below.
  if (alt) {
    if (key == AltPlus && !s_.opt.inPlace) RunAction(row, kBrowseCopy, col, "");
    return key == AltPlus;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    GridEnter();
    return true;
  }
  if (key == Qt::Key_F8) {
    if (!s_.opt.inPlace) RunAction(row, kBrowseToggleDeleted, col, "");
    return true;
  }
  if (key == Qt::Key_Plus && (e->modifiers() & Qt::KeypadModifier)) {
    if (!s_.opt.inPlace) RunAction(row, kBrowseCopy, col, "");
    return true;
  }
  if (key == Qt::Key_Delete && fd && fd->type == ftPoint) {
    RunAction(row, kBrowseClearLink, col, "");
    return true;
  }
  const QString t = e->text();
  if (t.size() != 1 || !fd) return false;
  const char ch = t[0].toLatin1();
  // Passes on everything but a space and the range '0' to 'z'. A '5' goes through and a '-' does
  // not; a character outside Latin-1 has become 0 and is left alone as well.
  if (ch != ' ' && (ch < '0' || ch > 'z')) return false;
  if (s_.opt.selectionMode != 0) return true;  // typing does nothing while picking
  if (fd->type == ftPoint) RunAction(row, kBrowseLinked, col, std::string(1, ch));
  else if (fd->type == ftChar || fd->type == ftNumeric) RunAction(row, kBrowseEditValue, col, "");
  else if (fd->type == ftLogical && ch == ' ') RunAction(row, s_.opt.inPlace ? kBrowseToggleDown : kBrowseToggle, col, "");
  return true;
}

// Stores position and column widths, at most 513 of them, in LastBrowse, from which the next
// window takes its bounds. The window only hides itself, because ShowBrowseWindow holds it as a
// local variable and destroys it there.
void TDBBrowse::FormClose(CloseAction &action) {
  LastBrowse.fileName = s_.area->fileName;
  LastBrowse.widths.clear();
  for (int c = 0; c < Model->columnCount() && c < 513; ++c) LastBrowse.widths.push_back(Grid->columnWidth(c));
  LastBrowse.left = Left();
  LastBrowse.top = Top();
  LastBrowse.width = Width();
  LastBrowse.height = Height();
  LastBrowse.area = s_.area;
  action = CloseAction::Hide;
}

namespace {

int32_t ShowBrowseWindow(BrowseSession &s) {
  TDBBrowse w(static_cast<QWidget *>(s.owner), s);
  w.ShowModal();
  return 0;
}

int32_t EditWithForm(WorkArea *area, uint8_t *buffer, WindowHandle owner, int32_t record, bool displayOnly,
                     int32_t &saved) {
  // Remembers whether errors were waiting before the form opened, so that only those of the form
  // itself are cleared. After a real save (saved = 1) its warnings stay on the stack and RunAction
  // shows them.
  const bool stackWasEmpty = !ErrorPending();
  const int32_t e = EditRecordWithForm(area, buffer, owner, std::string(), saved, record, false, displayOnly, false,
                                       false, false, 0, 0, 0, nullptr);
  // A form left without a change saved nothing and has nothing to say, as EDIT's form.
  if (e == 0 && saved != 1 && stackWasEmpty) ClearErrorStack();
  return e;
}

}  // namespace

// Connects the core, which knows only these two hooks, with the window and the record form.
void InstallBrowseWindowHooks() {
  BrowseWindowHook = ShowBrowseWindow;
  BrowseFormHook = EditWithForm;
}
