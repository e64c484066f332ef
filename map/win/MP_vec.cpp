/*
 * Exports map objects to a file after asking which loaded files' objects to write and whether to
 * append or overwrite. InstallMapObjectExport puts ExportMapObjectsFromWindow into the map
 * window's hook, which shows the dialog modally and then acts on the choice it filled. The append
 * setting does not travel in that choice but through MapCtx, where OK stores it before the export
 * reads it.
 */
#include "map/win/MP_vec.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "map/MapDrawnObjects.h"
#include "map/win/MP_start.h"
#include "map/win/MapTextFit.h"
#include "platform/os/osnames.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSmesMap.h"
#include "support/hserr2.h"
#include "support/win/HWpos.h"

namespace {
QString Q(const std::string &s) { return FromWin1252(s); }
}  // namespace

// messages: 176, 177, 178, 179, 180, 403, 2152, 2153, 2180
TMP_VECTOR::TMP_VECTOR(QWidget *owner, const std::string &fileName, VectorExportChoice &choice)
    : TForm(owner, "TMP_VECTOR"), choice_(choice) {
  choice_ = VectorExportChoice{};
  SetCaption(MapMsgText(2153));
  GroupBox1 = MakeControl<QGroupBox>(this, "GroupBox1");
  GroupBox1->setTitle(Q(MapMsgText(403)));
  GroupBox1->setGeometry(12, 10, 396, 84);
  resize(420, 354);
  LbFName = MakeControl<QLabel>(GroupBox1, "LbFName");
  LbFName->setGeometry(10, 26, 376, 22);
  rbApp = MakeControl<QRadioButton>(GroupBox1, "rbApp");
  rbApp->setText(Q(MapMsgText(180)));
  rbApp->setGeometry(10, 52, 180, 22);
  rbOv = MakeControl<QRadioButton>(GroupBox1, "rbOv");
  rbOv->setText(Q(MapMsgText(178)));
  rbOv->setGeometry(200, 52, 180, 22);
  (MapCtx.AppendExportFile ? rbApp : rbOv)->setChecked(true);
  // FileFound works on a copy, so the texts below show the name as it was given. LastIOResult is
  // read right after a failed search, so no other file call may come between.
  std::string found = fileName;
  // The dialog is as wide as the file's name needs. A file that is there but cannot be looked
  // at is offered as one there: the export then tells why it cannot append.
  if (FileFound(found, false, true) || !NotThereResult(LastIOResult)) {
    ShowWhole(GroupBox1, Q(MapMsgText(176) + " " + OsShownPaths(fileName) + " " + MapMsgText(177)));
    LbFName->hide();
  } else {
    // The hidden buttons keep the state set from AppendExportFile, so OK writes the same value
    // back.
    rbApp->hide();
    rbOv->hide();
    ShowWhole(LbFName, Q(fileName));
  }
  Label1 = MakeControl<QLabel>(this, "Label1");
  Label1->setText(Q(MapMsgText(2152)));
  Label1->setGeometry(12, 102, 396, 20);
  LB1 = MakeControl<QListWidget>(this, "LB1");
  LB1->setGeometry(12, 124, 396, 180);
  // The loop includes last because entry 0 comes on top of the loaded files: a count of 2 gives
  // rows 0, 1 and 2. The cap keeps a larger count from running past kMaxLoadedFiles.
  const int last = std::min(MapCtx.LoadedFileCount, kMaxLoadedFiles);
  for (int i = 0; i <= last; ++i) {
    // Entry 0 is the drawn objects; a reset may have emptied its name.
    const std::string &name = i == 0 && MapCtx.LoadedFiles[0].empty() ? MapMsgText(2180) : MapCtx.LoadedFiles[i];
    auto *item = new QListWidgetItem(Q(name), LB1);
    // BtOKClick takes the file index from here, not from the row.
    item->setData(Qt::UserRole, i);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // Files with changes start ticked.
    item->setCheckState(MapCtx.FileModified[i] ? Qt::Checked : Qt::Unchecked);
  }
  BtOK = MakeControl<QPushButton>(this, "BtOK");
  BtOK->setText(QStringLiteral("OK"));
  BtOK->setGeometry(200, 314, 100, 28);
  BtCancel = MakeControl<QPushButton>(this, "BtCancel");
  BtCancel->setText(Q(MapMsgText(179)));
  BtCancel->setGeometry(308, 314, 100, 28);
  connect(BtOK, &QPushButton::clicked, this, [this] { BtOKClick(); });
  connect(BtCancel, &QPushButton::clicked, this, [this] {
    choice_.Write = false;
    SetModalResult(mrCancel);
  });
  SetDefaultButton(BtOK);
  SetCancelButton(BtCancel);
  // The box may have grown for a long name; 24 is its margin of 12 on both sides, so a width of
  // 500 gives a dialog of 524.
  resize(std::max(420, GroupBox1->width() + 24), 354);
  CenterOnScreen(this);
}

void TMP_VECTOR::BtOKClick() {
  if (GroupBox1->isEnabled()) MapCtx.AppendExportFile = rbApp->isChecked();
  choice_.Selected.fill(false);
  // Write turns true only with a ticked row, so OK with nothing ticked exports nothing, though the
  // append setting is still stored.
  choice_.Write = false;
  for (int r = 0; r < LB1->count(); ++r) {
    const QListWidgetItem *item = LB1->item(r);
    const int i = item->data(Qt::UserRole).toInt();
    if (i < 0 || i > kMaxLoadedFiles || item->checkState() != Qt::Checked) continue;
    choice_.Selected[i] = true;
    choice_.Write = true;
  }
  SetModalResult(mrOk);
}

void ExportMapObjectsFromWindow(TAllMap &map, const std::string &fileName) {
  VectorExportChoice choice;
  // The dialog holds a reference to choice, which therefore has to outlive it.
  auto *dialog = new TMP_VECTOR(&map, fileName, choice);
  dialog->ShowModal();
  delete dialog;
  if (choice.Write) {
    // A result of 0 or kExportNameChanged counts as written. Vector drawing ends after any result,
    // but the pending points go only if DeleteAfterExport is set as well.
    const int32_t err = ExportMapObjects(fileName, choice.Selected, MapCtx.AppendExportFile);
    // Pending points are discarded only after a good write: a failed one is tried again.
    map.EndVectorMode(MapCtx.DeleteAfterExport && (err == 0 || err == kExportNameChanged));
    ShowError(&map, true, false);
  }
  // The map is redrawn after a cancel too.
  map.RedrawMap();
}

void InstallMapObjectExport() { MapObjectExportHook = ExportMapObjectsFromWindow; }
