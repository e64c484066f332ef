#include "support/win/HWPSel.h"

#include <algorithm>

#include <QCollator>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>

#include "platform/os/osfile.h"
#include "platform/os/osnames.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/HSmes3.h"
#include "support/win/HWpos.h"

int32_t FolderDialogWidth = 500;
int32_t FolderDialogHeight = 500;

namespace {
constexpr int kMinSize = 500;
constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kReadRole = Qt::UserRole + 2;
}  // namespace

// The folder tree, read from the disk as it opens: each folder's folders are there, sorted,
// before the tree shows them, so that keys typed at once act on the list as it is shown.
class FolderTree : public QStandardItemModel {
 public:
  explicit FolderTree(QObject *parent) : QStandardItemModel(parent) {
    appendRow(Item(QStringLiteral("/"), QStringLiteral("/")));
  }
  bool hasChildren(const QModelIndex &parent) const override {
    const QStandardItem *it = itemFromIndex(parent);
    return it && !it->data(kReadRole).toBool() ? true : QStandardItemModel::hasChildren(parent);
  }
  bool canFetchMore(const QModelIndex &parent) const override {
    const QStandardItem *it = itemFromIndex(parent);
    return it && !it->data(kReadRole).toBool();
  }
  void fetchMore(const QModelIndex &parent) override { Read(itemFromIndex(parent)); }
  // The item of a folder, its folders on the way read; invalid when it is not there.
  QModelIndex Find(const QString &path) {
    QStandardItem *at = item(0);
    for (const QString &part : QDir::cleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
      Read(at);
      QStandardItem *next = nullptr;
      for (int r = 0; r < at->rowCount() && !next; ++r)
        if (at->child(r)->text() == part) next = at->child(r);
      // A folder the list leaves out (a hidden one) is still shown when it is on the way.
      if (!next && QFileInfo(Below(at, part)).isDir()) next = Insert(at, part);
      if (!next) return {};
      at = next;
    }
    return indexFromItem(at);
  }
  QString PathOf(const QModelIndex &i) const { return i.data(kPathRole).toString(); }

 private:
  QStandardItem *Item(const QString &name, const QString &path) const {
    auto *it = new QStandardItem(icons_.icon(QFileIconProvider::Folder), name);
    it->setEditable(false);
    it->setData(path, kPathRole);
    return it;
  }
  static QString Below(const QStandardItem *at, const QString &name) {
    const QString path = at->data(kPathRole).toString();
    return path.endsWith(QLatin1Char('/')) ? path + name : path + QLatin1Char('/') + name;
  }
  void Read(QStandardItem *at) {
    if (!at || at->data(kReadRole).toBool()) return;
    at->setData(true, kReadRole);
    QStringList names = QDir(at->data(kPathRole).toString()).entryList(QDir::AllDirs | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end(), [&](const QString &a, const QString &b) { return order_.compare(a, b) < 0; });
    QList<QStandardItem *> rows;
    for (const QString &n : names) rows.append(Item(n, Below(at, n)));
    if (!rows.isEmpty()) at->appendRows(rows);
  }
  // A folder put in among the folders read, in their order.
  QStandardItem *Insert(QStandardItem *at, const QString &name) {
    int r = 0;
    while (r < at->rowCount() && order_.compare(at->child(r)->text(), name) < 0) ++r;
    QStandardItem *it = Item(name, Below(at, name));
    at->insertRow(r, it);
    return it;
  }
  QFileIconProvider icons_;
  QCollator order_ = [] {
    QCollator c;
    c.setNumericMode(true);
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
  }();
};

// messages: 179
TSelectPath::TSelectPath(QWidget *owner) : TForm(owner, "TSelectPath") {
  SetCloseAction(CloseAction::Free);
  DriveComboBox1 = MakeControl<QComboBox>(this, "DriveComboBox1");
  DriveComboBox1->addItem(QStringLiteral("/"));  // one file system tree: the root is the only drive
  DirectoryOutline1 = MakeControl<QTreeView>(this, "DirectoryOutline1");
  model_ = new FolderTree(this);
  DirectoryOutline1->setModel(model_);
  DirectoryOutline1->header()->hide();
  Button1 = MakeControl<QPushButton>(this, "Button1");
  Button2 = MakeControl<QPushButton>(this, "Button2");
  ApplyDialogConventions(this, true);
  SetText(Button1, "OK");
  SetText(Button2, MsgText(179));
  Button1->setDefault(true);  // Enter takes the folder shown
  SetCancelButton(Button2);
  SetSystemMenuOnly();
  setMinimumSize(kMinSize, kMinSize);
  FitFormToScreen(this, kMinSize, kMinSize, FolderDialogWidth, FolderDialogHeight, false);
  CenterOnOwner(owner, this);
  connect(DirectoryOutline1->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex &, const QModelIndex &) {
            if (!showing_) wanted_.clear();  // the person chose another folder
            SetCaption(Directory());
          });
  connect(DriveComboBox1, &QComboBox::activated, this,
          [this](int i) { SetDirectory(ToWin1252(DriveComboBox1->itemText(i))); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  SetActiveControl(DirectoryOutline1);
  created_ = true;
  FormResize();
}

void TSelectPath::ShowWanted() {
  if (wanted_.isEmpty()) return;
  const QModelIndex i = model_->Find(wanted_);
  if (!i.isValid()) return;
  showing_ = true;
  if (DirectoryOutline1->currentIndex() != i) DirectoryOutline1->setCurrentIndex(i);
  DirectoryOutline1->scrollTo(i, QAbstractItemView::PositionAtCenter);
  showing_ = false;
}

void TSelectPath::showEvent(QShowEvent *e) {
  TForm::showEvent(e);
  ShowWanted();
  // Once laid out, the folder is in view.
  Soon(0, [this] { ShowWanted(); });
}

std::string TSelectPath::Directory() const {
  const QModelIndex i = DirectoryOutline1->currentIndex();
  return i.isValid() ? OsToSystemName(model_->PathOf(i).toStdString()) : std::string();
}

void TSelectPath::SetDirectory(const std::string &folder) {
  const QString path = QString::fromStdString(OsNativeForm(folder));
  const QModelIndex i = model_->Find(path.isEmpty() ? QStringLiteral("/") : path);
  if (!i.isValid()) return;
  wanted_ = model_->PathOf(i);
  model_->fetchMore(i);  // its own folders, below it in the tree
  showing_ = true;
  DirectoryOutline1->setCurrentIndex(i);
  // Open only with folders below it: an open folder without any takes Left to close itself,
  // not to go to the folder it is in.
  if (model_->rowCount(i) > 0) DirectoryOutline1->expand(i);
  showing_ = false;
  ShowWanted();
  SetCaption(Directory());
}

void TSelectPath::FormResize() {
  if (!created_) return;
  const int cw = ClientWidth(), ch = ClientHeight(), bh = Button1->height();
  DriveComboBox1->setGeometry(20, 10, cw - 40, DriveComboBox1->height());
  // Without the drive box the tree takes its place.
  const int treeTop = ShowDrives ? BottomOf(DriveComboBox1) + 10 : 8;
  DirectoryOutline1->setGeometry(20, treeTop, cw - 40, ch - treeTop - bh - 40);
  const int bw = (cw >= 180 && cw <= 781) ? (cw - 180) / 2 : 300;
  const int gap = (cw - 2 * bw) / 3;
  Button1->setGeometry(gap, ch - bh - 20, bw, bh);
  Button2->setGeometry(2 * gap + bw, ch - bh - 20, bw, bh);
}

void TSelectPath::resizeEvent(QResizeEvent *e) {
  TForm::resizeEvent(e);
  FormResize();
}

void TSelectPath::Button1Click() {
  if (ResultVar) *ResultVar = Directory();
  SetModalResult(mrOk);
}

void TSelectPath::Button2Click() {
  if (ResultVar) ResultVar->clear();
  SetModalResult(mrCancel);
}

void TSelectPath::FormClose(CloseAction &action) {
  FolderDialogWidth = Width();
  FolderDialogHeight = Height();
}

void SelectFolder(QWidget *owner, bool showDrives, const std::string &start, std::string &result) {
  const std::string remembered = OsCurrentFolder();
  if (OsChangeFolder(start) != 0 && OsChangeFolder("/") != 0 && OsChangeFolder(remembered) != 0) return;
  result.clear();
  std::string chosen;
  auto *d = new TSelectPath(owner);
  d->ResultVar = &chosen;
  d->ShowDrives = showDrives;
  d->DriveComboBox1->setVisible(showDrives);
  d->FormResize();
  d->SetDirectory(OsCurrentFolder());
  d->ShowModal();  // frees the picker
  if (!chosen.empty() && !IsDirSep(chosen.back())) chosen += '/';
  result = chosen;
  OsChangeFolder(remembered);
}
