/*
 * Shows a list of pictures as a grid of captioned thumbnails in a modal window and hands back the
 * number of the one ticked. Execute runs the sequence: Build lays out the plan and loads the
 * pictures, the modal loop handles clicks and keys, then the cells are freed and the result is
 * stored. The cells, the plan and the content's pictures share one index, so their order has to
 * stay the same. A flag switches between the grid and one enlarged picture, and decides what the
 * button and the closing keys do. The hook functions at the end wrap the window for the form
 * runtime and for programs.
 */
#include "forms/win/HWAlbum3.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QtMath>

#include <algorithm>
#include <filesystem>

#include "commands/HDPrgAlbum.h"
#include "commands/HDSettings.h"
#include "forms/HDForm6.h"
#include "platform/gdi/VxPicture.h"
#include "platform/os/osnames.h"
#include "platform/qt/VxImageFile.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HWGraph.h"
#include "support/HWpos.h"

namespace {

// Red sits in the lowest byte: 0xFF8000 gives red 0, green 128, blue 255.
QColor BgrColor(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The size of a file, -1 when it cannot be read.
int64_t FileSize(const std::string &name) {
  std::string native;
  if (OsResolveExisting(name, native, OsWant::File) != 0) return -1;
  std::error_code ec;
  const auto size = std::filesystem::file_size(native, ec);
  return ec ? -1 : static_cast<int64_t>(size);
}

// The picture as large as the album can show it (a box of cover pixels, the aspect kept).
// width and height: the picture's own size.
QImage ReadImage(const std::string &name, QSize cover, int &width, int &height) {
  return ReadImageFile(name, cover, width, height);
}

void Place(QWidget *w, const FormRect &r) { w->setGeometry(r.left, r.top, r.width, r.height); }

constexpr int kButtonWidth = 100;

}  // namespace

TAlbum::TAlbum(QWidget *owner) : TForm(owner, "TAlbum") {
  setWindowFlag(Qt::FramelessWindowHint, true);
  setMinimumSize(kAlbumMinWidth, kAlbumMinHeight);
  SetKeyPreview(true);
  SetFontNameSize(this, SystemFont, SystemFontSize);
  Panel1 = ::MakeControl<QWidget>(this, "Panel1");
  QPalette p = Panel1->palette();
  p.setColor(QPalette::Window, BgrColor(kAlbumPanelColour));
  Panel1->setPalette(p);
  Panel1->setAutoFillBackground(true);
  Label1 = ::MakeControl<QLabel>(Panel1, "Label1");
  SetFontNameSize(Label1, "Arial", 12);
  LImage = ::MakeControl<QLabel>(Panel1, "LImage");
  LImage->setScaledContents(true);
  LImage->hide();
  LImage->installEventFilter(this);
  Label2 = ::MakeControl<QLabel>(Panel1, "Label2");
  SetText(Label2, "(Debug-Mode)");
  Button1 = ::MakeControl<QPushButton>(Panel1, "Button1");
  // Keeps Enter from pressing the button as a dialog's automatic default.
  Button1->setAutoDefault(false);
  SetText(Button1, MsgText(170));
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

// The cells go while Panel1, their parent, still exists; Qt deletes the remaining child widgets
// afterwards.
TAlbum::~TAlbum() { FreeCells(); }

// Deleting a widget also takes it out of Panel1's children, so nothing is deleted twice. A tick is
// null outside choice mode, which delete accepts.
void TAlbum::FreeCells() {
  for (Cell &c : cells_) {
    delete c.image;
    delete c.tick;
    delete c.caption;
  }
  cells_.clear();
}

QLabel *TAlbum::Thumbnail(int i) const {
  return i >= 0 && i < static_cast<int>(cells_.size()) ? cells_[static_cast<size_t>(i)].image : nullptr;
}
QPushButton *TAlbum::Tick(int i) const {
  return i >= 0 && i < static_cast<int>(cells_.size()) ? cells_[static_cast<size_t>(i)].tick : nullptr;
}
QLabel *TAlbum::Caption(int i) const {
  return i >= 0 && i < static_cast<int>(cells_.size()) ? cells_[static_cast<size_t>(i)].caption : nullptr;
}

bool TAlbum::Build() {
  FreeCells();
  loaded_ = 0;
  enlarged_ = singleEnlarged_ = false;
  const int n = static_cast<int>(content.pictures.size());
  // Leaves before any plan is made, so Execute shows no window and returns 0.
  if (n == 0 || AlbumMemory < 250) return false;
  plan_ = PlanAlbum(content, ScreenWidth(), ScreenHeight());
  SetBounds(plan_.window.left, plan_.window.top, plan_.window.width, plan_.window.height);
  Panel1->setGeometry(0, 0, plan_.window.width, plan_.window.height);
  SetFontNameSize(Panel1, BtFontName, ButtonFontSize);
  const int g = plan_.gap;
  Label1->setGeometry(plan_.title.left, 0, plan_.title.width, plan_.topMargin);
  SetText(Label1, content.title);
  Label1->show();
  cache_ = ReadAlbumCache(n, AlbumBaseFolder());
  for (int i = 0; i < n; ++i) {
    const AlbumCell &pc = plan_.cells[static_cast<size_t>(i)];
    const std::string name = "Image" + std::to_string(i + 1);
    Cell c;
    c.image = ::MakeControl<QLabel>(Panel1, name.c_str());
    c.image->setScaledContents(true);
    Place(c.image, pc.image);
    c.image->installEventFilter(this);
    if (content.choiceMode) {
      c.tick = ::MakeControl<QPushButton>(Panel1, ("Tick" + std::to_string(i + 1)).c_str());
      c.tick->setText(QString(QChar(0x2714)));
      SetTag(c.tick, i + 1);
      c.tick->setAutoDefault(false);
      Place(c.tick, pc.tick);
      connect(c.tick, &QPushButton::clicked, this, [this, i] { TickClick(i + 1); });
    }
    c.caption = ::MakeControl<QLabel>(Panel1, ("Caption" + std::to_string(i + 1)).c_str());
    SetFontNameSize(c.caption, SystemFont, pc.fontSize);
    Place(c.caption, pc.caption);
    SetText(c.caption, pc.captionText);
    c.caption->setVisible(pc.captionShown);
    // Stored before the picture is loaded: a cell whose picture is skipped below still exists, so
    // the indices keep matching the plan and its tick can still be chosen.
    cells_.push_back(c);
    // The picture, or its cached copy.
    const std::string &file = content.pictures[static_cast<size_t>(i)].file;
    std::string shown = file;
    const int64_t size = FileSize(file);
    const std::string cached = AlbumCachedName(file);
    // The cached copy is only looked up on disk in cache state 1; otherwise its size is passed as
    // -1, the same as for a file that cannot be read.
    switch (AlbumPictureSource(cache_, cache_.state == 1 ? FileSize(cached) : -1, size)) {
      case AlbumSource::Cached: shown = cached; break;
      case AlbumSource::MakeThumbnail: {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        std::string copy = file;
        // With any other result the original file stays the one to be read.
        if (CacheThumbnail(copy, 255, cache_.targetSize) == kThumbWritten) shown = copy;
        QApplication::restoreOverrideCursor();
        break;
      }
      // The cells built so far stay in the list; Execute frees them after this false.
      case AlbumSource::Stop: return false;  // the album closes: build no further
      case AlbumSource::Original: break;
    }
    // The total covers the pictures already decoded, not this one, whose size is not known yet.
    if (!AlbumBudgetAllows(loaded_, AlbumMemory)) continue;  // later pictures stay empty
    // Large enough for the enlarged view, which the window's size bounds.
    const qreal ratio = std::max<qreal>(1.0, devicePixelRatioF());
    int fullWidth = 0, fullHeight = 0;
    QImage image = ReadImage(shown, QSize(qCeil(plan_.window.width * ratio), qCeil(plan_.window.height * ratio)),
                             fullWidth, fullHeight);
    if (image.isNull()) continue;
    // Counts the decoded image, not the file, since that is what stays in memory for enlarging.
    loaded_ += AlbumDecodedSize(image.width(), image.height());
    // Fitted from the picture's own size, because the decoded image may already have been reduced
    // to the window.
    const FormRect r = FitAlbumPicture(plan_, i, fullWidth, fullHeight);
    singleEnlarged_ = n == 1 && (r.width > plan_.cell || r.height > plan_.cell);
    Place(cells_.back().image, r);
    cells_.back().image->setPixmap(
        QPixmap::fromImage(image.scaled(r.width, r.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    // Moved only after the thumbnail was made from it. The larger image is kept so that Enlarge
    // need not read the file again.
    cells_.back().picture = std::move(image);
  }
  // The debug line and the buttons.
  Label2->setVisible(AlbumCacheMess);
  if (AlbumCacheMess) {
    SetText(Label2, AlbumCacheText(cache_, static_cast<double>(loaded_) / (1024.0 * 1024.0)));
    Label2->adjustSize();
    Label2->move(g / 2, plan_.window.height - Label2->height() - 4);
  }
  LImage->setGeometry(20, 20, 10, 10);
  LImage->hide();
  int width = plan_.window.width;
  // Narrows the window to the cells plus room for the button: a rightmost image at x 500 with cell
  // 200 and gap 20 gives 500 + 200 + 20 + 100 = 820, unless the minimum width is larger. A single
  // picture wider or higher than a cell keeps the planned width.
  if (!singleEnlarged_) {
    int right = 0;
    for (const Cell &c : cells_) right = std::max(right, c.image->x() + plan_.cell);
    width = std::max(kAlbumMinWidth, right + g + kButtonWidth);
  }
  resize(width, plan_.window.height);
  Panel1->resize(width, plan_.window.height);
  Button1->setGeometry(width - kButtonWidth - g / 2, plan_.window.height - SystemBtHeight - g / 2, kButtonWidth,
                       SystemBtHeight);
  SetText(Button1, MsgText(170));
  return true;
}

// The choice is reset first, so closing without a tick yields 0. The result is stored even when
// Build fails, so the caller never reads an old number.
int TAlbum::Execute() {
  chosen = 0;
  if (Build()) ShowModal();
  FreeCells();
  if (content.resultRef) *content.resultRef = chosen;
  return chosen;
}

void TAlbum::Enlarge(int index) {
  if (enlarged_ || !AlbumCanEnlarge(plan_) || index < 0 || index >= static_cast<int>(cells_.size())) return;
  const QImage &pic = cells_[static_cast<size_t>(index)].picture;
  // A cell without a loaded picture stays as it is when clicked.
  if (pic.isNull()) return;
  for (Cell &c : cells_) {
    c.image->hide();
    if (c.tick) c.tick->hide();
    c.caption->hide();
  }
  Label1->hide();
  Label2->hide();
  // Leaves 20 pixels on each side. In a window of 1040 x 840 the room is 1000 x 800; a picture of
  // 2000 x 1000 has ratio 0.5, below 0.8, so the width stays 1000 and the height becomes 500.
  int w = width() - 40, h = height() - 40;
  // Shrinks in one direction to keep the picture's ratio.
  if (static_cast<double>(pic.height()) / pic.width() < static_cast<double>(h) / w)
    h = static_cast<int>(std::lround(static_cast<double>(pic.height()) * w / pic.width()));
  else
    w = static_cast<int>(std::lround(static_cast<double>(pic.width()) * h / pic.height()));
  LImage->setGeometry(20, 20, w, h);
  LImage->setPixmap(QPixmap::fromImage(pic.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
  LImage->show();
  LImage->raise();
  // Raised after the picture, which may cover the button's corner; the button must stay reachable
  // as the way back.
  Button1->raise();
  SetText(Button1, MsgText(1380));
  enlarged_ = true;
}

void TAlbum::Back() {
  LImage->hide();
  Label1->show();
  for (size_t i = 0; i < cells_.size(); ++i) {
    Cell &c = cells_[i];
    if (c.tick) c.tick->show();
    c.caption->setVisible(plan_.cells[i].captionShown);
    // Cells without a picture stay hidden here, while their caption and tick return.
    c.image->setVisible(!c.picture.isNull());
  }
  SetText(Button1, MsgText(170));
  Label2->setVisible(AlbumCacheMess);
  enlarged_ = false;
}

void TAlbum::Button1Click() {
  if (enlarged_) Back();
  else Close();
}

void TAlbum::TickClick(int number) {
  // Set before closing, because Execute reads it as soon as the modal loop ends.
  chosen = number;
  Close();
}

// These keys act like the button: the first press leaves an enlarged picture, the next closes the
// album.
bool TAlbum::FormKey(QKeyEvent *e) {
  switch (e->key()) {
    case Qt::Key_Escape: case Qt::Key_F10: case Qt::Key_F12: Button1Click(); return true;
    default: return false;
  }
}

// The window is only hidden, because Execute goes on using the object after the modal loop and its
// creator deletes it.
void TAlbum::FormClose(CloseAction &action) { action = CloseAction::Hide; }

// Labels have no click signal, so the release of the left button is caught here. Returning true
// ends the handling of that event; everything else goes on to the base form.
bool TAlbum::eventFilter(QObject *watched, QEvent *e) {
  if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
    if (watched == LImage) {
      Back();
      return true;
    }
    for (size_t i = 0; i < cells_.size(); ++i)
      if (watched == cells_[i].image) {
        Enlarge(static_cast<int>(i));
        return true;
      }
  }
  return TForm::eventFilter(watched, e);
}

void AddAlbumImage(TAlbum *album, const std::string &fileName, const std::string &caption) {
  if (album) AddAlbumPicture(album->content, fileName, caption);
}

int ShowAlbum(TAlbum *album, int32_t *result) {
  if (!album) return 0;
  // A null result leaves a reference set earlier in the content in place.
  if (result) album->content.resultRef = result;
  return album->Execute();
}

namespace {

void AlbumOfOnePicture(const std::string &fileName, void *owner) {
  TAlbum album(static_cast<QWidget *>(owner));
  album.content.sizePercent = 90;
  AddAlbumImage(&album, fileName, "");
  album.Execute();
}

// A program's album: its owner may go first and take the window with it.
struct ProgramAlbum {
  // Turns null by itself when the window is destroyed, which the functions below rely on.
  QPointer<TAlbum> window;
  int32_t result = 0;
};

void *CreateProgramAlbum(void *owner, int32_t size, const std::string &caption, bool choiceMode) {
  auto *a = new ProgramAlbum;
  a->window = new TAlbum(static_cast<QWidget *>(owner));
  a->window->content.sizePercent = size;
  a->window->content.title = caption;
  a->window->content.choiceMode = choiceMode;
  // The number lives in the heap record, not in the window, so the reference stays valid as long
  // as the window can use it.
  a->window->content.resultRef = &a->result;
  return a;
}
void AddProgramAlbumImage(void *album, const std::string &fileName, const std::string &caption) {
  AddAlbumImage(static_cast<ProgramAlbum *>(album)->window, fileName, caption);
}
int32_t ProgramAlbumCount(void *album) {
  const TAlbum *w = static_cast<ProgramAlbum *>(album)->window;
  return w ? static_cast<int32_t>(w->content.pictures.size()) : 0;
}
int32_t ShowProgramAlbum(void *album) {
  auto *a = static_cast<ProgramAlbum *>(album);
  return ShowAlbum(a->window, &a->result);  // 0 when its owner took the window with it
}
void FreeProgramAlbum(void *album) {
  auto *a = static_cast<ProgramAlbum *>(album);
  // Null when the owner already destroyed the window, and then this does nothing; the record
  // itself is freed in either case.
  delete a->window.data();
  delete a;
}

}  // namespace

void InstallAlbumHooks() {
  FormAlbumHook = AlbumOfOnePicture;
  // The order must match the members of the hook structure, as they are filled by position.
  ProgramAlbumHooks = {CreateProgramAlbum, AddProgramAlbumImage, ProgramAlbumCount, ShowProgramAlbum,
                       FreeProgramAlbum};
}
