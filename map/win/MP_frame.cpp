/*
 * Turns twelve typed numbers and four hemisphere choices into a frame in arc-seconds and stores it
 * in the caller's frame whenever it passes the checks. Edits of the fields lead to anychange,
 * which switches OK off, parses, orders and fits the frame to a view, and switches OK on again
 * only at its end. FillFrameDialog runs the other way, from a view to the fields through SetEdge.
 * Bitmap mode adds a name and a picture file to the conditions and must be set before the dialog
 * is shown. The caller's values change during typing and are not restored by cancelling, so they
 * count only after OK.
 */
#include "map/win/MP_frame.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <utility>

#include "map/MapContext.h"
#include "map/win/MapTextFit.h"
#include "platform/qt/VxModal.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSmesMap.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/HWpos.h"

namespace {
// Screen texts are Windows-1252 (the degree sign, German names).
QString Q(const std::string &s) { return FromWin1252(s); }
// Indexed by edge: north, south, east, west. The fields, the hemisphere boxes and SetEdge use the
// same order.
constexpr int kHeadings[4] = {2024, 2023, 2025, 2026};
}  // namespace

TMapFrame::TMapFrame(QWidget *owner, MapFrame &frame, std::string *fileName, std::string *name)
    : TForm(owner, "TMapFrame"), frame_(frame), fileName_(fileName), name_(name) {
  SetCaption(MapMsgText(2027));
  for (int e = 0; e < 4; ++e) {
    auto *head = new QLabel(Q(MapMsgText(kHeadings[e])), this);
    head->setGeometry(12, 12 + e * 34, 110, 24);
    for (int p = 0; p < 3; ++p) {
      fields_[e][p] = new QLineEdit(this);
      fields_[e][p]->setObjectName(QStringLiteral("Edit%1_%2").arg(e).arg(p));
      fields_[e][p]->setGeometry(126 + p * 56, 12 + e * 34, 50, 24);
      fields_[e][p]->setText(QStringLiteral("0"));
      // Connected after the text is set, so building the fields starts no check.
      connect(fields_[e][p], &QLineEdit::textChanged, this, [this] { anychange(); });
    }
    hemis_[e] = new QComboBox(this);
    // Item 0 must stay N or E and item 1 S or W: FillFrameDialog selects by position, while
    // anychange reads the letter.
    hemis_[e]->addItems(e < 2 ? QStringList{QStringLiteral("N"), QStringLiteral("S")}
                              : QStringList{QStringLiteral("E"), QStringLiteral("W")});
    hemis_[e]->setGeometry(300, 12 + e * 34, 50, 24);
    connect(hemis_[e], &QComboBox::currentIndexChanged, this, [this] { anychange(); });
  }
  // Why OK stays off for a frame that crosses the view's own edge: which view shows it.
  LbView = new QLabel(this);
  LbView->setObjectName(QStringLiteral("LbView"));
  LbView->setWordWrap(true);
  LbView->setGeometry(12, 148, 340, 44);
  LbBitmap = new QLabel(Q(MapMsgText(2029)), this);
  LbBitmap->setGeometry(12, 196, 200, 24);
  Edit1 = new QLineEdit(this);
  Edit1->setGeometry(12, 224, 200, 24);
  // The name reaches the caller with each change. Typing a first character unlocks the file
  // button; emptying the field again does not lock it, but anychange then keeps OK off.
  connect(Edit1, &QLineEdit::textChanged, this, [this](const QString &t) {
    if (!t.isEmpty()) BtName->setEnabled(true);
    if (name_) *name_ = ToWin1252(t);
    anychange();
  });
  BtName = new QPushButton(Q(MapMsgText(2030)), this);
  BtName->setGeometry(220, 224, 130, 26);
  connect(BtName, &QPushButton::clicked, this, [this] { BtNameClick(); });
  LbFile = new QLabel(QStringLiteral("No file."), this);
  LbFile->setObjectName(QStringLiteral("LbFile"));
  LbFile->setGeometry(12, 254, 340, 24);
  for (QWidget *w : std::initializer_list<QWidget *>{LbBitmap, Edit1, BtName, LbFile}) w->hide();
  BtOK = new QPushButton(QStringLiteral("OK"), this);
  BtAbbr = new QPushButton(Q(MapMsgText(179)), this);
  PlaceButtons(196);
  // 2 confirms here, 1 cancels.
  SetButtonModalResult(BtOK, 2);
  SetButtonModalResult(BtAbbr, 1);
  SetCancelButton(BtAbbr);
  CenterOnScreen(this);
  // With every field at zero, north equals south, so the dialog starts with OK off and the
  // caller's frame untouched.
  anychange();
}

// Needs LbFile to exist, since its right edge sets the width. At its first size that edge is 12 +
// 340 - 1 = 351, and 351 + 13 gives the minimum of 364; a label widened by a long path makes the
// dialog wider.
void TMapFrame::PlaceButtons(int top) {
  BtOK->setGeometry(150, top, 96, 28);
  BtAbbr->setGeometry(254, top, 96, 28);
  resize(std::max(364, LbFile->geometry().right() + 13), top + 40);
}

// Moves the buttons below the file line, which ends at y = 278, and forgets any file chosen
// before. The file button waits for a name, and OK waits for the name, the file and a valid frame.
void TMapFrame::SetBitmapMode() {
  bitmapMode_ = true;
  SetCaption(MapMsgText(2028));
  PlaceButtons(290);
  CenterOnScreen(this);
  for (QWidget *w : std::initializer_list<QWidget *>{LbBitmap, Edit1, BtName, LbFile}) w->show();
  LbFile->setText(QStringLiteral("No file."));
  fileChosen_ = false;
  BtName->setEnabled(false);
  BtOK->setEnabled(false);
}

// Each changed text already runs anychange on a half-filled edge, so the caller's frame may take
// passing values. The closing call judges the complete edge, also when no text changed and no
// signal came.
void TMapFrame::SetEdge(int edge, int deg, int min, int sec, int hemisphereItem) {
  fields_[edge][0]->setText(QString::number(deg));
  fields_[edge][1]->setText(QString::number(min));
  fields_[edge][2]->setText(QString::number(sec));
  hemis_[edge]->setCurrentIndex(hemisphereItem);
  anychange();
}

void TMapFrame::showEvent(QShowEvent *e) {
  TForm::showEvent(e);
  // SetBitmapMode changes the view test without running it, so OK and the view note are brought up
  // to date here.
  anychange();
  // The field focused as the dialog opens is entered whole: the first keys typed replace the
  // north edge shown, as in a field entered by Tab.
  fields_[0][0]->selectAll();
}

// messages: 1894, 1895, 1896, 1897
void TMapFrame::anychange() {
  if (!BtOK) return;
  // Off first, so that each early return below leaves it off.
  BtOK->setEnabled(false);
  LbView->clear();
  MapFrame typed;
  // In the order of the edges: north goes to Y1, south to Y2, east to X2 and west to X1.
  int64_t *targets[4] = {&typed.Y1, &typed.Y2, &typed.X2, &typed.X1};
  // The first bad field ends both loops, so typed is used further only when all four edges were
  // read. An empty field is no integer and counts as bad.
  bool ok = true;
  for (int e = 0; e < 4 && ok; ++e) {
    int32_t v[3];
    for (int p = 0; p < 3 && ok; ++p) {
      bool isInt = false;
      v[p] = fields_[e][p]->text().trimmed().toInt(&isInt);
      ok = isInt;
    }
    if (!ok) break;
    const char hemi = hemis_[e]->currentText().isEmpty() ? 'N' : hemis_[e]->currentText().at(0).toLatin1();
    int32_t arc = 0;
    // A result other than 0 means the edge was refused. Degrees 10, minutes 30 and seconds 15 make
    // 36000 + 1800 + 15 = 37815 arc-seconds, with the hemisphere letter passed along.
    if (DmsToArcSec(v[0], v[1], v[2], hemi, arc) != 0) {
      ok = false;
      break;
    }
    *targets[e] = arc;
  }
  ClearErrorStack();  // what DmsToArcSec found is never shown here
  if (!ok) return;
  // North and south in either order; west to east runs eastward, as the map's labels read.
  if (typed.Y1 > typed.Y2) std::swap(typed.Y1, typed.Y2);
  // A frame without height or beyond the top or bottom limit is refused without a note.
  if (typed.Y1 == typed.Y2 || typed.Y1 < kFrameTop || typed.Y2 > kFrameBottom) return;
  // A background picture lies in the normal view: that is where it is drawn.
  switch (bitmapMode_ ? LongitudesToView(typed, false) : LongitudesToView(typed)) {
    // Here is the one result that goes on to store the frame. The others return with OK off, and
    // Equal does so without a note.
    case FrameFit::Here: break;
    case FrameFit::Pacific: LbView->setText(Q(MapMsgText(bitmapMode_ ? 1897 : 1894))); return;
    case FrameFit::Normal: LbView->setText(Q(MapMsgText(1895))); return;
    case FrameFit::Nowhere: LbView->setText(Q(MapMsgText(bitmapMode_ ? 1897 : 1896))); return;
    case FrameFit::Equal: return;
  }
  // Reached only by a frame that passed every check; after a bad entry the caller keeps the last
  // good one.
  frame_ = typed;
  BtOK->setEnabled(!bitmapMode_ || (!Edit1->text().isEmpty() && fileChosen_));
}

// Takes effect at once, not with OK: the caller's file name and the remembered import folder are
// both set here. The folder keeps its trailing separator, so maps/a.bmp leaves maps/; a path
// without a separator leaves it empty, and the next BtNameClick starts in the working folder.
void TMapFrame::ChooseFile(const std::string &path) {
  fileChosen_ = true;
  if (fileName_) *fileName_ = path;
  const size_t cut = path.find_last_of("/\\");
  MapCtx.LastMapImportDir = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  // A long path widens the dialog rather than losing its end.
  ShowWhole(LbFile, Q("File : " + path));
  anychange();
}

void TMapFrame::BtNameClick() {
  // The earlier choice is dropped before the picker opens, so cancelling it leaves no file chosen.
  // The last anychange then switches OK off, as ChooseFile does not run in that case.
  fileChosen_ = false;
  LbFile->setText(QStringLiteral("No file."));
  const std::string start = MapCtx.LastMapImportDir.empty() ? MapWorkingFolder() : MapCtx.LastMapImportDir;
  const QString f = ModalOpenFileName(this, Q(start), QStringLiteral("Bitmap files (*.JPG *.jpg *.BMP *.bmp)"));
  if (!f.isEmpty()) ChooseFile(ToWin1252(f));
  anychange();
}

void FillFrameDialog(const MapView &view, TMapFrame &dialog) {
  // The longitudes the map's labels show, in either view.
  const MapFrame f = FrameAsRead(view);
  // Taken from a copy before the first SetEdge, so the passing writes to the caller's frame cannot
  // alter the edges still to come.
  const int64_t values[4] = {f.Y1, f.Y2, f.X2, f.X1};
  for (int e = 0; e < 4; ++e) {
    Dms d;
    // The first two edges are converted as latitudes, the others as longitudes; the letter that
    // comes back picks the item.
    ArcSecToDms(static_cast<int32_t>(values[e]), e < 2, d);
    const bool first = d.Hemisphere == 'N' || d.Hemisphere == 'E';
    dialog.SetEdge(e, d.Deg, d.Min, d.Sec, first ? 0 : 1);
  }
}
