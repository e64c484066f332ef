/*
 * Runs the map window: it builds the menu, the rows of tools, a square map area and the status
 * bar, and turns mouse, keyboard, menu, script and tour into changes of the view. Handlers change
 * view_, state_ or the shared MapCtx and then call RedrawMap, which builds page_ from them and
 * renders it into image_. TMapArea paints that picture and hands its mouse events back to the
 * window. When the start fails, both constructors return before any control exists, so a caller
 * must look at StartError() before using the window.
 */
#include "map/win/MP_start.h"

#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QRubberBand>
#include <QToolButton>

#include "map/MP_open.h"
#include "map/MapContext.h"
#include "map/MapExport.h"
#include "map/MapScript.h"
#include "map/MapObjects.h"
#include "map/MapTopo.h"
#include "map/win/MP_edt.h"
#include "map/win/MP_frame.h"
#include "map/win/MP_inf.h"
#include "map/win/MP_vcn.h"
#include "map/win/MP_opt.h"
#include "support/win/HWpos.h"
#include "platform/qt/VxAskDialogs.h"
#include "platform/os/osend.h"
#include "platform/qt/VxMenuBar.h"
#include "platform/qt/VxModal.h"
#include "platform/qt/VxPagePlayer.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSmesMap.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/HWXSel2.h"

namespace {
// Height of one row of tools. PlaceTools keeps 2 pixels free above and below, so a tool itself is
// 26 pixels high.
constexpr int kStripHeight = 30;
// Height of one row of status fields; PlaceStatus returns a multiple of it.
constexpr int kStatusHeight = 22;
constexpr int kLeastAreaSide = 40;  // the map area of the narrowest window
constexpr vxgdi::Colour kNoColour = -1;
// 131,072 records, reserved once by RedrawMap before the first page is built.
constexpr size_t kFirstPageRecords = size_t(1) << 17;

// Screen texts are Windows-1252 (the degree sign, German names).
QString Q(const std::string &s) { return FromWin1252(s); }

// Asks for one file name and returns it in Windows-1252. A cancelled dialog gives an empty string,
// which callers take as "no file chosen". The start folder passed to the constructor is replaced
// at once by the result of ExistingStartFolder.
std::string AskWithQt(QWidget *owner, const MapFileQuestion &q) {
  QFileDialog d(owner, QString(), Q(q.startDir), Q(q.filter));
  d.setObjectName(QStringLiteral("MapFileDialog"));
  QFileDialog::Options o = QFileDialog::DontUseNativeDialog | QFileDialog::DontResolveSymlinks;
  if (!q.overwritePrompt) o |= QFileDialog::DontConfirmOverwrite;
  d.setOptions(o);
  d.setDirectory(ExistingStartFolder(q.startDir));
  d.setAcceptMode(q.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  d.setFileMode(q.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (RunModal(d) != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::string();
  return ToWin1252(d.selectedFiles().first());
}

// The autorun's pauses on a single-shot timer owned by the window.
class TimerClock : public MapAutorunClock {
 public:
  // The timer is a child of the window and is also deleted by this class. That does not delete it
  // twice: clock_ is a member of the window, so it goes before the window's base class deletes its
  // children, and a deleted child takes itself off its parent's list.
  explicit TimerClock(QObject *owner) : timer_(new QTimer(owner)) {
    timer_->setSingleShot(true);
    QObject::connect(timer_, &QTimer::timeout, timer_, [this] {
      if (fn_) fn_();
    });
  }
  // Holds one pending call at a time: a second Start replaces the function and begins the wait
  // anew.
  void Start(int ms, std::function<void()> fn) override {
    fn_ = std::move(fn);
    timer_->start(ms);
  }
  // Drops the function along with the timer, so whatever it captured is released too.
  void Stop() override {
    timer_->stop();
    fn_ = nullptr;
  }
  ~TimerClock() override { delete timer_; }

 private:
  QTimer *timer_;
  std::function<void()> fn_;
};

// Qt keeps override cursors on a stack, so each call with true needs exactly one call with false;
// a missing one would leave the wait cursor on the whole application.
void BusyCursor(bool busy) {
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}
}  // namespace

// Answers the file questions of loading, exporting and scripts. Those callers treat an empty hook
// like a cancelled dialog.
MapFileDialogFn MapFileDialogHook = AskWithQt;
// Empty until someone sets it; while it is empty, the PTM export does nothing and its menu item
// stays disabled.
MapObjectExportFn MapObjectExportHook;

void InstallMapBusyCursor() { MapBusyHook = BusyCursor; }

void InstallMapPlugin() { MapPluginHook = StartMapPlugin; }

namespace {
// The world frame and the point file; the window shows only when both worked (the loader
// has reported its own errors), else it stays hidden beside the search window.
void ShowPluginPoints(TAllMap *w, const std::string &pointFile) {
  // With an empty file name the world frame alone decides, and the window is shown without points.
  bool ok = SetWorldFrame(w->View());
  if (!ok) ShowError(w, false, false);
  if (ok && !pointFile.empty()) ok = LoadPointFile(pointFile, w, true);
  if (!ok) {
    w->hide();
    return;
  }
  // Shown, the window draws itself: the finds appear at once, in front of the search window.
  if (w->isVisible())
    w->RedrawMap();
  else
    w->show();
  w->raise();
  w->activateWindow();
}
}  // namespace

// Opens the plug-in window or fills the one already open. start.reuse must be null or a window
// from an earlier call that still lives, since the cast checks nothing; windows free themselves on
// closing, so the caller has to forget the pointer when its closed callback runs. A point file
// that cannot be loaded still gives error 0, with the window hidden.
MapPluginResult StartMapPlugin(const MapPluginStart &start) {
  if (auto *open = static_cast<TAllMap *>(start.reuse)) {
    // Only the latest points: a file name loaded before must load again.
    open->Unload();
    ShowPluginPoints(open, start.pointFile);
    return {0, open};
  }
  auto *w = new TAllMap(static_cast<QWidget *>(start.owner), start);
  if (w->StartError() != 0) {
    const int err = w->StartError();
    // The constructor has already shown the error message, so just the code goes back to the
    // caller.
    delete w;
    return {err, nullptr};
  }
  w->SetCloseAction(CloseAction::Free);
  // Beside the search window: at the top left, in a frame the user does not resize.
  w->move(0, 0);
  w->setFixedSize(w->size());
  ShowPluginPoints(w, start.pointFile);
  return {0, w};
}

TMapArea::TMapArea(TAllMap *map) : QWidget(map), map_(map) {
  setObjectName(QStringLiteral("MainPB"));
  // Without tracking, Qt sends moves only while a button is down, and the status bar could not
  // follow the cursor.
  setMouseTracking(true);
}

// The picture is drawn unscaled from the top left corner. After a resize it keeps its old size
// until RedrawMap renders a new one.
void TMapArea::paintEvent(QPaintEvent *) {
  QPainter p(this);
  if (map_->MapImage().isNull())
    p.fillRect(rect(), Qt::white);
  else
    p.drawImage(0, 0, map_->MapImage());
}

void TMapArea::mousePressEvent(QMouseEvent *e) {
  // The right button opens the object type table at the type found under the cursor by the last
  // mouse move, or without a preselected type if that is 0.
  if (e->button() == Qt::LeftButton) map_->AreaPress(e->position().toPoint().x(), e->position().toPoint().y());
  else if (e->button() == Qt::RightButton) map_->EditObjectTypes(map_->TypeUnderCursor());
}
void TMapArea::mouseMoveEvent(QMouseEvent *e) {
  map_->AreaMove(e->position().toPoint().x(), e->position().toPoint().y());
}
void TMapArea::mouseReleaseEvent(QMouseEvent *e) {
  if (e->button() == Qt::LeftButton) map_->AreaRelease(e->position().toPoint().x(), e->position().toPoint().y());
}

TAllMap::TAllMap(QWidget *owner, const MapStartEnv &env) : TForm(owner, "TAllMap") {
  setObjectName(QStringLiteral("AllMap"));
  SetKeyPreview(true);
  state_.Owner = this;
  // Has to come before SetUpWindow, as the menu captions are taken from the messages loaded here.
  startError_ = RunMapStart(env, view_, this);
  if (startError_ != 0) {
    ShowMsgBox("Error", MapStartErrorText(startError_), kMbOk, 0);
    return;
  }
  SetUpWindow(env.screenWidth, env.screenHeight);
  UpdateLeastSize();
  FitToMapArea();
  // FitToMapArea has set this flag and started the redraw timer. Clearing it makes the timeout do
  // nothing, because the show event draws the map anyway.
  resizePending_ = false;
}

// Start as a plug-in: start.closed is kept for FormClose to call. The window is not fitted to the
// map area here and gets no least size, since StartMapPlugin fixes its size right after
// construction.
TAllMap::TAllMap(QWidget *owner, const MapPluginStart &start)
    : TForm(owner, "TAllMap"), plugin_(true), closed_(start.closed) {
  setObjectName(QStringLiteral("AllMap"));
  SetKeyPreview(true);
  state_.Owner = this;
  ReadVersionInfo();
  state_.Caption = "Morvanta/Map Plugin for Vendrix " + std::to_string(VersionMajor) + "." + std::to_string(VersionMinor);
  startError_ = RunMapPluginStart(start, view_, this);
  if (startError_ != 0) {
    ShowMsgBox("Error", MapStartErrorText(startError_), kMbOk, 0);
    return;
  }
  MapCtx.Height = start.height;
  MapCtx.Width = start.width;
  SetUpWindow(ScreenWidth(), ScreenHeight());
}

void TAllMap::SetUpWindow(int screenWidth, int screenHeight) {
  screenWidth_ = screenWidth;
  screenHeight_ = screenHeight;
  BuildControls();  // the captions come from the messages just loaded
  // The plug-in keeps the map program's menus: the finds' map is written, zoomed and set up
  // from there.
  if (plugin_) {
    ImgEdit->hide();
    ImgVec->hide();  // nothing could write what is drawn
    // Takes the vector and edit group out of the layout as well; hidden buttons left in it would
    // still claim their width in PlaceTools and LeastSize. This relies on BuildControls listing
    // that group last.
    toolGroups_.pop_back();
  }
  SetCaption(state_.Caption);
  const MapWindowSize s = MapStartWindowSize(screenWidth, screenHeight);
  // While this flag is set, resizeEvent leaves the layout alone; LayoutArea is called below once
  // everything is in place.
  resizing_ = true;
  SetBounds(s.left, s.top, s.width, s.height);
  resizing_ = false;
  // At 0 RedrawMap and resizeEvent do nothing. From 1 on they work, and the first key press or
  // left click on the map raises the value to 2, redraws and has no other effect.
  state_.DataState = 1;
  // The redraws that would only count are passed: showing the window draws the map, as no
  // activation redraws follow the show here.
  state_.RedrawCount = 2;
  state_.LegendPending = MapCtx.ShowTopography != 0;
  ShowTopoControls();
  ShowDetailLevel();
  LayoutArea();
  resizePending_ = false;
  // The threads that draw the map's bands load its fonts while the window comes up.
  PrepareBandDrawing(MapPageFonts());
}

// After a normal close FormClose has already called CloseData, so it runs a second time here and
// the calls in it have to bear that. The wait lets the font preparation begun in SetUpWindow
// finish before the window is gone.
TAllMap::~TAllMap() {
  CloseData();
  WaitBandDrawingPrepared();
}

void TAllMap::CloseData() {
  // A tour still running must not step into a closed window.
  autorun_.Stop();
  if (clock_) clock_->Stop();
  if (plugin_)
    CloseMapPlugin(view_, state_.DataState, this);
  else
    CloseMapProgram(view_, state_.DataState, this);
}

// Taken from the size hint rather than the present geometry, so it holds before the menu is first
// laid out.
int TAllMap::MenuHeight() const { return menu_->sizeHint().height(); }

void TAllMap::BuildControls() {
  menu_ = new TMenuBar(this);
  // Makes one menu item. The caption is message msg; number 0 or an empty message falls back to
  // the fixed text. The object name is the key by which Action() finds the item later, so renaming
  // "WriteVec", "MnLoadBGM" or "MnAutorun" would silently stop them being enabled or checked.
  auto item = [this](QMenu *m, const char *name, int msg, const char *fixed, auto fn) {
    const std::string text = msg ? MapMsgText(msg) : std::string();
    QAction *a = m->addAction(text.empty() ? QString::fromLatin1(fixed) : Q(text));
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, fn);
    return a;
  };
  QMenu *file = menu_->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("MnFile1"));
  QMenu *load = file->addMenu(Q(MapMsgText(2064).empty() ? "&Load" : MapMsgText(2064)));
  load->setObjectName(QStringLiteral("MnLoad"));
  // Ctrl+O is a Qt shortcut of this item, while Ctrl+U, Ctrl+R and Ctrl+W are handled in FormKey.
  item(load, "MnLoadText", 2082, "Text file ... (^O)", [this] { MnLoadText(); })
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  item(load, "MnLoadBGM", 2083, "Background description ...", [this] { MnLoadBGM(); });
  QMenu *write = file->addMenu(Q(MapMsgText(2065).empty() ? "&Write" : MapMsgText(2065)));
  write->setObjectName(QStringLiteral("MnWrite"));
  item(write, "WriteWMF", 0, "WMF", [this] { DoWriteFile(kExportWmf, {}); });
  item(write, "WriteBMP", 0, "BMP", [this] { DoWriteFile(kExportBmp, {}); });
  item(write, "WriteJPG", 0, "JPG", [this] { DoWriteFile(kExportJpg, {}); });
  // Disabled at first; EnableWriteVec and AddVectorPoint switch it on once there are objects and
  // an export hook.
  item(write, "WriteVec", 2076, "Objects and vectors (PTM)", [this] { DoWriteFile(kExportPtm, {}); })
      ->setEnabled(false);
  item(file, "Script", 2078, "Map script ...", [this] { Script(); });
  item(file, "MnReset", 2075, "Reset", [this] { ResetMap(); });
  item(file, "UnloadU1", 0, "Unload (^U)", [this] { Unload(); });
  item(file, "MnExit", 2066, "Exit", [this] { Close(); });
  QMenu *edit = menu_->addMenu(QStringLiteral("&Edit"));
  edit->setObjectName(QStringLiteral("MnEdit1"));
  item(edit, "MnRefresh", 2067, "Refresh", [this] { RedrawMap(); });
  item(edit, "MnFrame1", 2068, "Frame", [this] { FrameDialog(); });
  item(edit, "MnData", 2069, "Object types ...", [this] { EditObjectTypes(0); });
  item(edit, "MnRegisterBitmap", 2077, "Register background picture ...", [this] { MnRegisterBitmap(); });
  QMenu *view = menu_->addMenu(QStringLiteral("&View"));
  view->setObjectName(QStringLiteral("MnView"));
  // During a tour this ends it; StopAutorun sets the world frame itself, so both branches finish
  // on the world.
  item(view, "MnWorld", 2071, "World", [this] {
    if (autorun_.Active())
      StopAutorun();
    else
      WorldFrame();
  });
  item(view, "MnEnlarge", 2073, "Zoom out (larger area)", [this] { Zoom(MapCtx.MinusReduce); });
  item(view, "MnReduce", 2072, "Zoom in (smaller area)", [this] { Zoom(MapCtx.PlusEnlarge); });
  item(view, "MnAutorun", 2074, "Autorun", [this] { MnAutorun(); })->setCheckable(true);
  auto *options = new QAction(Q(MapMsgText(2070).empty() ? "&Options" : MapMsgText(2070)), menu_);
  menu_->addAction(options);
  options->setObjectName(QStringLiteral("MnOptions2"));
  connect(options, &QAction::triggered, this, [this] { MnOptions(); });
  QAction *info = menu_->addAction(QStringLiteral("Info"));
  info->setObjectName(QStringLiteral("MnInfo"));
  connect(info, &QAction::triggered, this, [this] { ShowInfo(); });

  strip_ = new QWidget(this);
  auto button = [this](const char *name, const char *text, auto fn) {
    auto *b = MakeControl<QToolButton>(strip_, name);
    b->setText(QString::fromLatin1(text));
    // The tools take no keyboard focus, so Space cannot press the button clicked last and stays
    // free for the redraw in FormKey.
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QToolButton::clicked, this, fn);
    return b;
  };
  // A label is as wide as the longest text it shows (a sample of it), at least 60 pixels.
  auto label = [this](const char *name, const char *widest = "") {
    auto *l = MakeControl<QLabel>(strip_, name);
    l->setProperty("widestText", QString::fromLatin1(widest));
    l->setMinimumWidth(ToolWidth(l));
    return l;
  };
  ImagePlus = button("ImagePlus", "+", [this] { Zoom(MapCtx.PlusEnlarge); });
  ImageMinus = button("ImageMinus", "-", [this] { Zoom(MapCtx.MinusReduce); });
  ImageWorld = button("ImageWorld", "World", [this] { WorldFrame(); });
  spinDetDown = button("spinDetDown", "<", [this] { DetailSpin(false); });
  spinDetUp = button("spinDetUp", ">", [this] { DetailSpin(true); });
  LbDetails = label("LbDetails");
  spinRasterDown = button("SpinRasterDown", "<", [this] { GridSpin(false); });
  spinRasterUp = button("SpinRasterUp", ">", [this] { GridSpin(true); });
  LbRaster1 = label("LbRaster1", "X: 144000");
  LbRaster2 = label("LbRaster2", "Y: 144000");
  ImgTop = button("ImgTop", "Topo", [this] { SwitchTopography(); });
  ImgTop->setCheckable(true);
  spinTopoDown = button("SpinTopoDown", "<", [this] { TopoSpin(false); });
  spinTopoUp = button("SpinTopoUp", ">", [this] { TopoSpin(true); });
  LbTopo = label("LbTopo");
  ImgEdit = button("ImgEdit", "Edit", [this] { SwitchEditMode(); });
  ImgEdit->setCheckable(true);
  ImgVec = button("ImgVec", "Vector", [this] { SwitchVectorMode(); });
  ImgVec->setCheckable(true);
  // Tools in one group stay together when a row breaks. The order here is the order on the strip,
  // and SetUpWindow removes the last group for the plug-in.
  toolGroups_ = {{ImagePlus, ImageMinus, ImageWorld},
                 {spinDetDown, spinDetUp, LbDetails},
                 {spinRasterDown, spinRasterUp, LbRaster1, LbRaster2},
                 {ImgTop, spinTopoDown, spinTopoUp, LbTopo},
                 {ImgVec, ImgEdit}};
  area_ = new TMapArea(this);
  // A child of the map area, so its geometry is in the same pixels as the mouse positions.
  band_ = new QRubberBand(QRubberBand::Rectangle, area_);
  QPalette bp = band_->palette();
  bp.setColor(QPalette::Highlight, QColor(0, 0, 255));
  band_->setPalette(bp);
  statusBar_ = new QWidget(this);
  statusBar_->setObjectName(QStringLiteral("StatusBar1"));
  // The fields from left to right: position, scale, height band or sea, object type under the
  // cursor, and the picked object or vector kind.
  for (int i = 0; i < 5; ++i) {
    status_[i] = new QLabel(statusBar_);
    status_[i]->setObjectName(QStringLiteral("Status%1").arg(i));
    status_[i]->setFrameShape(QFrame::Panel);
    status_[i]->setFrameShadow(QFrame::Sunken);
  }
}

// Flows the groups into rows and returns the strip's height; with place false it just measures, so
// that a width can be tried out. Example: two groups of tools 24, 24 and 60 wide take 114 pixels
// each. At width 200 the first ends at x = 116, and 116 + 114 = 230 is too much, so the second
// starts a new row and the result is 60.
int TAllMap::PlaceTools(int width, bool place) {
  int x = 2, row = 0;
  for (const std::vector<QWidget *> &group : toolGroups_) {
    int groupWidth = 0;
    for (QWidget *w : group) groupWidth += ToolWidth(w) + 2;
    // A group that does not fit starts the next row, so no tool lies past the right edge.
    if (x > 2 && x + groupWidth > width) {
      ++row;
      x = 2;
    }
    for (QWidget *w : group) {
      const int w0 = ToolWidth(w);
      if (place) w->setGeometry(x, 2 + row * kStripHeight, w0, kStripHeight - 4);
      x += w0 + 2;
    }
  }
  return (row + 1) * kStripHeight;
}

// A label is measured by its sample text and not by what it shows now, so the tools beside it do
// not shift when its number changes. An empty sample gives the least width of 60.
int TAllMap::ToolWidth(QWidget *w) {
  if (!qobject_cast<QLabel *>(w)) return std::max(24, w->sizeHint().width());
  const QString widest = w->property("widestText").toString();
  return std::max(60, w->fontMetrics().horizontalAdvance(widest) + 10);
}

void TAllMap::LayoutArea() {
  const int top = MenuHeight();
  menu_->setGeometry(0, 0, width(), top);
  // The number of tool rows depends on the width, so the strip is placed first and the map area
  // below it. Example: width 800, height 700, menu 25, one tool row of 30 and one status row of 22
  // leave 623 pixels of height, so the area is 623 by 623.
  const int stripHeight = PlaceTools(width(), true);
  strip_->setGeometry(0, top, width(), stripHeight);
  const int areaTop = top + stripHeight;
  const int statusHeight = PlaceStatus(width(), false);
  // The largest square that fits; the rest is the window's background.
  const int side = std::max(1, std::min(width(), height() - areaTop - statusHeight));
  area_->setGeometry(0, areaTop, side, side);
  statusBar_->setGeometry(0, height() - statusHeight, width(), statusHeight);
  // Reads the width of statusBar_, so it has to follow the setGeometry above.
  LayoutStatus();
}

void TAllMap::LayoutStatus() { PlaceStatus(statusBar_->width(), true); }

namespace {
// The widest of texts in the label's font, with its frame and a margin.
int WidestIn(const QLabel *l, const std::vector<std::string> &texts) {
  const QFontMetrics m = l->fontMetrics();
  int widest = 0;
  for (const std::string &t : texts) widest = std::max(widest, m.horizontalAdvance(FromWin1252(t)));
  // No texts, or just empty ones, give 0, so a field with nothing to show claims no room.
  return widest > 0 ? widest + 2 * l->frameWidth() + 8 : 0;
}

// The longest position text the status bar shows: latitude " * " longitude.
std::vector<std::string> PositionTexts() {
  std::vector<std::string> lats, lons, all;
  // Latitudes are counted in arc seconds with the equator at 324000 (90 degrees). 89°59'59" is
  // 323999, which gives the samples 1 and 647999, one in each hemisphere. Nines and eights are
  // both tried because digits may differ in width in the font.
  for (const int32_t v : {89 * 3600 + 59 * 60 + 59, 88 * 3600 + 58 * 60 + 58}) {
    std::string t;
    for (const int32_t y : {324000 - v, 324000 + v}) ArcSecToText(y, true, true, false, -1, false, t), lats.push_back(t);
  }
  // The same for longitudes, with the zero meridian at 648000 (180 degrees). Four latitudes and
  // four longitudes make 16 texts.
  for (const int32_t v : {179 * 3600 + 59 * 60 + 59, 178 * 3600 + 58 * 60 + 58}) {
    std::string t;
    for (const int32_t x : {648000 - v, 648000 + v}) ArcSecToText(x, false, true, false, -1, false, t), lons.push_back(t);
  }
  for (const std::string &a : lats)
    for (const std::string &b : lons) all.push_back(a + " * " + b);
  return all;
}
}  // namespace

// Each field as wide as the longest text it can show; what does not fit in one row goes on
// in a second, so that no text loses its end.
std::array<std::vector<std::string>, 5> TAllMap::StatusTexts() const {
  std::array<std::vector<std::string>, 5> texts;
  texts[0] = PositionTexts();
  // The largest scale number an int32_t can hold, so the field fits every frame.
  texts[1] = {" 1 : " + IntStr(INT32_MAX)};
  texts[2] = {MapMsgText(2080)};
  for (int i = 0; i < MapCtx.TopoBandCount; ++i)
    texts[2].push_back(IntStr(MapCtx.TopoBands[i].LowHeight) + " - " + IntStr(MapCtx.TopoBands[i].HighHeight) + " m");
  // Line types and area types above 255 are named under the cursor, in either language.
  for (int t = 1; t <= 511; ++t) {
    const ObjectTypeDef &d = MapCtx.ObjectTypes[t];
    // The same choice of types as in UpdateStatusUnderCursor; a type named there but not counted
    // here could have its name cut off. Both languages count, so a change of language needs no
    // wider field.
    if (d.DataType == 1 || (t > 255 && d.DataType == 5)) texts[3].insert(texts[3].end(), {d.EnglishName, d.GermanName});
  }
  // The largest object number to expect, here for its count of digits. The list is asked for its
  // length only when it is registered, and 1 is the least.
  const int32_t objects = std::max({MapCtx.MaxDrawHistory, IsListRegistered(MapObjects) ? ListCount(MapObjects) : 0, 1});
  for (const std::string &p : texts[0]) texts[4].push_back("Pos " + IntStr(objects) + " - " + p);
  texts[4].push_back("Vector data overflow");
  // Six kinds, matching the range 0 to 5 that ShowVectorKind accepts.
  for (int k = 0; k < 6; ++k) texts[4].insert(texts[4].end(), {DataTypeNamesEnglish[k], DataTypeNamesGerman[k]});
  return texts;
}

// Shares the width among the five fields, breaks them into rows if their texts need more, and
// returns the height of the rows; with place false nothing is moved. Each field starts with its
// share or its need, whichever is larger. Example: at width 1100 the shares give 300, 150, 150,
// 350 and 250, together 1200. If the last field needs 120, it gives up the extra 100 and ends at
// 150.
int TAllMap::PlaceStatus(int width, bool place) {
  const std::array<std::vector<std::string>, 5> texts = StatusTexts();
  const double u = width / 110.0;
  const int shares[5] = {30, 15, 15, 35, 25};
  int need[5], widths[5], sum = 0;
  for (int i = 0; i < 5; ++i) {
    std::vector<std::string> t = texts[i];
    // The text shown at the moment counts too, as it may be longer than the samples.
    t.push_back(ToWin1252(status_[i]->text()));
    need[i] = WidestIn(status_[i], t);
    widths[i] = std::max(static_cast<int>(std::lround(u * shares[i])), need[i]);
    sum += widths[i];
  }
  // Too wide: the fields with room to spare give it up, from the last field on.
  for (int i = 4; i >= 0 && sum > width; --i) {
    const int give = std::min(sum - width, std::max(0, widths[i] - need[i]));
    widths[i] -= give;
    sum -= give;
  }
  std::vector<std::vector<int>> rows{{}};
  // If the sum is still too large here, every field is already down to its need, and one row
  // cannot hold them all.
  if (sum <= width) {
    rows = {{0, 1, 2, 3, 4}};
  } else {
    // More rows, each filled out to the width in the fields' shares.
    int used = 0;
    for (int i = 0; i < 5; ++i) {
      // A field alone in its row stays there even when it is wider than the window, so no row is
      // left empty.
      if (!rows.back().empty() && used + need[i] > width) rows.emplace_back(), used = 0;
      rows.back().push_back(i);
      used += need[i];
    }
    for (const std::vector<int> &row : rows) {
      int rowNeed = 0, rowShares = 0;
      for (const int i : row) rowNeed += need[i], rowShares += shares[i];
      int spare = std::max(0, width - rowNeed);
      for (const int i : row) {
        // The spare pixels go out by share, and the last field takes the rest, so rounding leaves
        // no gap. Example: 100 spare pixels for shares 30 and 15 give 100 * 30 / 45 = 66 to the
        // first and 34 to the second.
        const int more = i == row.back() ? spare : spare * shares[i] / std::max(1, rowShares);
        widths[i] = need[i] + more;
        spare -= more;
        rowShares -= shares[i];
      }
    }
  }
  if (place) {
    for (size_t r = 0; r < rows.size(); ++r) {
      int x = 0;
      for (const int i : rows[r]) {
        status_[i]->setGeometry(x, static_cast<int>(r) * kStatusHeight, widths[i], kStatusHeight);
        x += widths[i];
      }
    }
  }
  return static_cast<int>(rows.size()) * kStatusHeight;
}

// The status fields can wrap one to a row, so the window has to be just as wide as the widest
// single field.
int TAllMap::MinimumWidth() {
  int widest = 0;
  const std::array<std::vector<std::string>, 5> texts = StatusTexts();
  for (int i = 0; i < 5; ++i) widest = std::max(widest, WidestIn(status_[i], texts[i]));
  return widest;
}

// The width below which a tool or a status text would be cut, and the height that leaves the
// map area a few pixels at that width: the window manager keeps a person's drag above it.
QSize TAllMap::LeastSize() {
  int least = MinimumWidth();
  for (const std::vector<QWidget *> &group : toolGroups_) {
    int groupWidth = 2;
    for (QWidget *w : group) groupWidth += ToolWidth(w) + 2;
    least = std::max(least, groupWidth);
  }
  return {least, MenuHeight() + PlaceTools(least, false) + PlaceStatus(least, false) + kLeastAreaSide};
}

void TAllMap::UpdateLeastSize() {
  const QSize least = LeastSize();
  if (least != minimumSize()) setMinimumSize(least);
}

// The size the program gives its window itself (start-up, a change of paper): the map area
// square with 40 pixels beside it, and lower than the screen.
void TAllMap::FitToMapArea() {
  int h = height();
  if (screenHeight_ > 0 && h >= screenHeight_) {
    // The window would be as high as the screen or higher, so its height is cut and the state is
    // told to skip a redraw.
    state_.SkipRedraw = true;
    h = screenHeight_ - 28;
  }
  // The tool rows follow the width, and the map area's side follows the rows.
  const int least = LeastSize().width();
  int w = std::max(width(), least);
  // Width and rows depend on each other, so the width is found by trying. Example: height 700,
  // menu 25, one tool row and one status row give 700 - 55 - 22 + 40 = 663. If the tools need two
  // rows at 663, the next try gives 633. Three passes at most, as the values could swing between
  // two widths for ever.
  for (int i = 0; i < 3; ++i) {
    const int areaTop = MenuHeight() + PlaceTools(w, false);
    const int next = std::max(least, std::max(1, h - areaTop - PlaceStatus(w, false)) + 40);
    if (next == w) break;
    w = next;
  }
  // The resize event is kept out, and Relayout is called by hand below; Qt sends no event when the
  // size stays the same, yet the rest of the layout may have changed.
  resizing_ = true;
  resize(w, h);
  resizing_ = false;
  Relayout();
}

// The window manager owns the window's size while a person drags it: a resize asked for here
// would be ignored by it, yet taken by Qt as the window's own. The window lays itself out in
// the size it is given.
void TAllMap::resizeEvent(QResizeEvent *e) {
  TForm::resizeEvent(e);
  // Before the set-up is complete there may be no controls to lay out, and sizes set by the
  // window's own code are laid out by that code.
  if (state_.DataState == 0 || resizing_) return;
  Relayout();
}

void TAllMap::Relayout() {
  resizePending_ = true;
  LayoutArea();
  MapCtx.Height = height();
  MapCtx.Width = width();
  // The map is drawn again at its new size once the resizing pauses.
  if (!resizeRedraw_) {
    resizeRedraw_ = new QTimer(this);
    resizeRedraw_->setSingleShot(true);
    resizeRedraw_->setInterval(50);
    connect(resizeRedraw_, &QTimer::timeout, this, [this] {
      if (resizePending_ && isVisible()) RedrawMap();
    });
  }
  // Each call starts the 50 ms anew, so a drag leads to one redraw after its last step. If
  // RedrawMap has run in the meantime, for example from AreaMove, resizePending_ is clear and the
  // timeout does nothing.
  resizeRedraw_->start();
}

void TAllMap::showEvent(QShowEvent *e) {
  TForm::showEvent(e);
  RedrawMap();
}

namespace {
// File index 0 marks objects drawn in this window; the list counts from 1.
bool DrawnObjectsInHistory() {
  const int32_t n = ListCount(MapObjects);
  for (int32_t i = 1; i <= n; ++i)
    if (GetMapObject(i).FileIndex == 0) return true;
  return false;
}
}  // namespace

// messages: 2186
void TAllMap::FormClose(CloseAction &action) {
  // Drawn objects live only in memory until exported. A stop's close asks nothing.
  if (state_.DataState > 0 && MapCtx.DrawnUnexported && DrawnObjectsInHistory() && !StopRequested() &&
      ShowMsgBox(Caption(), MapMsgText(2186), kMbYesNo, 0) != kIdYes) {
    // The answer was not Yes: the window stays open and nothing has been released yet.
    action = CloseAction::None;
    return;
  }
  CloseData();
  action = CloseAction::Free;
  if (!plugin_) return;
  // The plug-in hands control back to the window that opened it.
  if (QWidget *caller = Owner()) {
    caller->setEnabled(true);
    caller->show();
  }
  // Called last, with the data closed and the caller's window enabled and visible again. The
  // caller must not use the map window after this, as it is about to be freed.
  if (closed_) closed_();
}

// Builds the page from view_ and state_, renders it and brings the status bar and tool labels up
// to date. A file name is passed through to RedrawMapPage, which is how DoWriteFile gets its WMF.
// If the page cannot be built, the method returns early and the old picture and labels stay.
void TAllMap::RedrawMap(const std::string &exportFileName) {
  if (state_.DataState == 0) return;
  state_.EditMode = ImgEdit->isChecked();
  state_.PendingVector.clear();
  // The points of the vector being drawn are copied into the state on every redraw, so the page
  // shows them; the store counts from 1.
  for (int32_t i = 1; i <= vectors_.Store.Count; ++i)
    state_.PendingVector.push_back({vectors_.Store.Points[i].X, vectors_.Store.Points[i].Y});
  // A page of the whole world with its objects holds some 100,000 records: room for them at
  // once spares the first drawing the copies of a list that grows.
  if (page_.records.capacity() == 0) page_.records.reserve(kFirstPageRecords);
  if (!RedrawMapPage(view_, state_, page_, exportFileName)) return;
  resizePending_ = false;
  band_->hide();
  // Drawn in bands side by side into the picture the window keeps; the thousands of point
  // symbols on whole pixels.
  RenderPageInBands(image_, page_, area_->width(), area_->height(), true);
  // The state's texts come first, then the scale overwrites field 1 and the vector kind field 4.
  // LayoutStatus follows because a new text may need more room.
  for (int i = 0; i < 5; ++i) status_[i]->setText(Q(state_.Status[i]));
  status_[1]->setText(Q(" 1 : " + IntStr(view_.FrameMetres)));
  LayoutStatus();
  ShowGridSteps();
  if (vectors_.Type != 0) ShowVectorKind();  // the redraw cleared it
  ShowTopoControls();
  area_->update();
}

// Reports a nonzero error code and returns true, so callers redraw on !ShowFailure(...).
bool TAllMap::ShowFailure(int32_t err) {
  if (err == 0) return false;
  ShowError(this, false, false);
  return true;
}

void TAllMap::Zoom(int32_t percent) {
  if (!view_.Ready) return;
  if (!ShowFailure(ZoomView(view_, percent))) RedrawMap();
}

void TAllMap::WorldFrame() {
  if (SetWorldFrame(view_))
    RedrawMap();
  else
    ShowError(this, false, false);
}

// Returns to the starting state: objects, file names and edit marks are dropped, edit and vector
// mode end, and the configured files are loaded again into the world frame. If that frame cannot
// be set, it stops before loading and without a redraw.
void TAllMap::ResetMap() {
  ListTruncate(MapObjects, 1);
  MapCtx.LoadedFiles.fill(std::string());
  MapCtx.FileModified.fill(false);
  MapCtx.LoadedFileCount = 0;
  ImgEdit->setChecked(false);
  state_.EditMode = false;
  EndVectorMode(false);
  status_[4]->clear();
  if (!SetWorldFrame(view_)) {
    ShowError(this, false, false);
    return;
  }
  for (int i = 1; i <= kFileListSize; ++i)
    if (!MapCtx.FileList[i].empty()) LoadPointFile(MapCtx.FileList[i], this, false);
  // Errors left by files that did not load are dropped here, so that they do not turn up in the
  // next ShowError.
  ClearErrorStack();
  EnableWriteVec();
  // MnLoadBGM switches its own menu item off when the background table is full; this makes it
  // available again.
  if (QAction *a = Action("MnLoadBGM")) a->setEnabled(true);
  RedrawMap();
}

void TAllMap::FrameDialog() {
  MapFrame frame{view_.X1, view_.Y1, view_.X2, view_.Y2};
  auto *dialog = new TMapFrame(this, frame);
  FillFrameDialog(view_, *dialog);
  // 2 is the answer on which the frame is applied; any other leaves the view as it was. The map is
  // redrawn in both cases.
  if (dialog->ShowModal() == 2 && SetMapFrame(view_, frame, false, true, false) != 0) ShowError(this, false, false);
  delete dialog;
  RedrawMap();
}

void TAllMap::EditObjectTypes(int32_t preselect) {
  EditObjectTypeTable(this, preselect);
  // The plug-in window has a fixed size, and Qt keeps that as equal least and greatest sizes; a
  // new least size would break it.
  if (!plugin_) UpdateLeastSize();  // a longer name of a type shows under the cursor
  RedrawMap();
}

// The dialog writes straight into MapCtx and into the background switch, so the old values are
// kept for comparison. A new paper format or a changed centring leads to ResetMap, which reloads
// the configured files; any other change needs just a redraw. For a new format the paper and the
// window size have to be set before that.
void TAllMap::MnOptions() {
  const int32_t format = MapCtx.Format;
  const bool center = MapCtx.Center;
  const int32_t topography = MapCtx.ShowTopography;
  auto *dialog = new TMapOptions(this, state_.ShowBitmaps);
  dialog->ShowModal();
  delete dialog;
  if (MapCtx.ShowTopography != topography) state_.LegendPending = MapCtx.ShowTopography != 0;
  ShowTopoControls();
  if (MapCtx.Format == format && MapCtx.Center == center) {
    RedrawMap();
    return;
  }
  if (MapCtx.Format != format) {
    SetMapPaper(view_, MapCtx.Format);
    FitToMapArea();
  }
  ResetMap();
}

void TAllMap::ShowInfo() {
  auto *box = new TMrvMapInfo(this);
  CenterOnScreen(box);
  box->ShowModal();
  delete box;
  RedrawMap();
}

void TAllMap::Unload() {
  // The names and flags go as well: a file loaded again must not look edited.
  ListTruncate(MapObjects, 1);
  MapCtx.LoadedFileCount = 0;
  // Starts at 1 and leaves slot 0 alone, the name under which drawn objects are kept; ResetMap
  // clears that slot too.
  for (int i = 1; i <= kMaxLoadedFiles; ++i) MapCtx.LoadedFiles[i].clear();
  MapCtx.FileModified.fill(false);
  RedrawMap();
}

// Each step doubles or halves the detail factor, and detailStep_ moves only together with it, so
// the number shown matches. Example: from a factor of 1, ten steps up reach 1024 and seven steps
// down reach about 0.008, where the limits stop any further step.
void TAllMap::DetailSpin(bool up) {
  if (!up && state_.DetailFactor > 0.01) {
    state_.DetailFactor /= 2;
    --detailStep_;
  } else if (up && state_.DetailFactor < 1000) {
    state_.DetailFactor *= 2;
    ++detailStep_;
  }
  ShowDetailLevel();
  RedrawMap();
}

void TAllMap::GridSpin(bool up) {
  if (!StepGridSteps(view_, up)) return;
  RedrawMap();
  // RedrawMap returns before its own label update when the page cannot be built, so the new steps
  // are shown here in any case.
  ShowGridSteps();
}

// The labels follow the grid of every frame, not only the spinner's steps.
void TAllMap::ShowGridSteps() {
  LbRaster1->setText(Q("X: " + IntStr(static_cast<int32_t>(view_.LongGridStep))));
  LbRaster2->setText(Q("Y: " + IntStr(static_cast<int32_t>(view_.LatGridStep))));
}

// The quality moves in steps of 125 between 0 and 2500, which ShowTopoControls shows divided by
// 25, as 0 to 100 in steps of 5. Example: 2375 may still rise to 2500, and 125 may fall to 0. The
// map is redrawn only if the step changes the chosen level to another nonzero one or passes
// between zero and nonzero quality.
void TAllMap::TopoSpin(bool up) {
  const bool wasOff = MapCtx.TopographyQuality == 0;
  if (!up && MapCtx.TopographyQuality > 124)
    MapCtx.TopographyQuality -= 125;
  else if (up && MapCtx.TopographyQuality <= 2375)
    MapCtx.TopographyQuality += 125;
  ShowTopoControls();
  const int32_t before = MapCtx.TopoLevel;
  ChooseTopoLevel(view_);
  // A quality of 0 draws no elevation at all: leaving or reaching it changes the map whatever the level.
  const bool switched = wasOff != (MapCtx.TopographyQuality == 0);
  if (switched || (MapCtx.TopoLevel != before && MapCtx.TopoLevel != 0)) RedrawMap();
}

void TAllMap::SwitchTopography() {
  MapCtx.ShowTopography = MapCtx.ShowTopography == 0 ? 1 : 0;
  ShowTopoControls();
  state_.LegendPending = MapCtx.ShowTopography != 0;
  RedrawMap();
}

// The click has already toggled the button, so it is set back where the mode is refused: while
// vector mode is on, while a vector type is set or when there are no objects.
void TAllMap::SwitchEditMode() {
  if (vectors_.Mode != 0) {
    ImgEdit->setChecked(state_.EditMode);
    return;
  }
  const bool on = ImgEdit->isChecked() && ListCount(MapObjects) > 0 && vectors_.Type == 0;
  ImgEdit->setChecked(on);
  state_.EditMode = on;
  selectedObject_ = 0;
  status_[4]->clear();
  area_->unsetCursor();
  RedrawMap();
}

void TAllMap::ShowTopoControls() {
  const bool on = MapCtx.ShowTopography != 0;
  LbTopo->setText(on ? Q(IntStr(MapCtx.TopographyQuality / 25)) : QString());
  LbTopo->setVisible(on);
  spinTopoDown->setEnabled(on);
  spinTopoUp->setEnabled(on);
  ImgTop->setChecked(on);
}

void TAllMap::ShowDetailLevel() { LbDetails->setText(Q(IntStr(detailStep_))); }

// Returns true for a key it has used up. The first key press after the start just raises DataState
// and redraws, whichever key it is.
bool TAllMap::FormKey(QKeyEvent *e) {
  if (e->type() != QEvent::KeyPress) return false;
  if (state_.DataState == 1) {
    state_.DataState = 2;
    RedrawMap();
    return true;
  }
  // The keypad flag is masked out, so arrows, plus and minus on the keypad work like the others.
  const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const int key = e->key();
  if (mods == Qt::NoModifier || mods == Qt::KeypadModifier) {
    // PanView takes the direction as a Windows virtual-key code, 37 to 40 for left, up, right and
    // down.
    int arrow = 0;
    switch (key) {
      case Qt::Key_Left: arrow = 37; break;
      case Qt::Key_Up: arrow = 38; break;
      case Qt::Key_Right: arrow = 39; break;
      case Qt::Key_Down: arrow = 40; break;
      default: break;
    }
    if (arrow) {
      if (view_.Ready && !ShowFailure(PanView(view_, arrow, false, this))) RedrawMap();
      return true;
    }
    // On keyboards where plus shares a key with the equals sign, pressing it without Shift arrives
    // as Key_Equal.
    if (key == Qt::Key_Plus || key == Qt::Key_Equal) {
      Zoom(MapCtx.PlusEnlarge);
      return true;
    }
    if (key == Qt::Key_Minus) {
      Zoom(MapCtx.MinusReduce);
      return true;
    }
    if (key == Qt::Key_F2) {
      if (state_.ScaleBarShown) {
        state_.ScaleBarShown = false;
      } else {
        state_.ScaleBarShown = true;
        // Switching the scale bar on also asks for the height legend again if the topography is
        // shown.
        if (MapCtx.ShowTopography) state_.LegendPending = true;
      }
      RedrawMap();
      return true;
    }
    if (key == Qt::Key_Space) {
      RedrawMap();
      return true;
    }
  }
  if (mods == Qt::AltModifier && key == Qt::Key_X) {
    Close();
    return true;
  }
  if (mods == Qt::ControlModifier) {
    if (key == Qt::Key_R) ResetMap();
    else if (key == Qt::Key_U) Unload();
    else if (key == Qt::Key_W) WorldFrame();
    else return false;
    return true;
  }
  return false;
}

// Turns a pixel of the map area into map units, using the frame of the last redraw, which is the
// one on the screen. Example: with a frame 1,296,000 wide in 600 pixels, x = 300 lies 648,000 from
// the left edge. The product is formed in 64 bits: 2000 * 1,296,000 is already beyond a 32-bit
// int.
void TAllMap::PixelToMap(int x, int y, int64_t &mx, int64_t &my) const {
  const int64_t w = std::max(1, area_->width()), h = std::max(1, area_->height());
  mx = static_cast<int64_t>(x) * state_.LastFrame[2] / w + state_.LastFrame[0];
  my = static_cast<int64_t>(y) * state_.LastFrame[3] / h + state_.LastFrame[1];
}

std::string TAllMap::PositionText(int x, int y) const {
  int64_t mx = 0, my = 0;
  PixelToMap(x, y, mx, my);
  std::string lat, lon;
  ArcSecToText(static_cast<int32_t>(my), true, true, false, -1, true, lat);
  ArcSecToText(static_cast<int32_t>(mx), false, true, false, -1, true, lon);
  return lat + " * " + lon;
}

void TAllMap::AreaPress(int x, int y) {
  if (autorun_.Active()) {
    StopAutorun();
    return;
  }
  if (state_.DataState == 1) {
    state_.DataState = 2;
    RedrawMap();
    return;
  }
  bandX1_ = x;
  bandY1_ = y;
  // With -1 as the end, a click without movement has a negative width and AreaRelease does not
  // take it for a frame.
  bandX2_ = bandY2_ = -1;
  if (!state_.EditMode) return;
  int64_t mx = 0, my = 0;
  PixelToMap(x, y, mx, my);
  // The catching distance is about one hundredth of the frame, at least 5. Example: a frame of
  // 36,000 by 36,000 gives 72,000 / 200 = 360.
  const int64_t pick = std::max<int64_t>(5, (view_.DX + view_.DY) / 200);
  selectedObject_ = 0;
  const int32_t n = ListCount(MapObjects);
  // Objects keep map longitudes; the press is in the view's.
  const double at = static_cast<double>(MapX(mx));
  for (int32_t i = 1; i <= n; ++i) {
    const MapObject o = GetMapObject(i);
    const double dx = std::abs(o.X - at);
    // The shorter way round the world counts, so an object just across the edge where longitudes
    // wrap is still found. The first match in the list wins.
    if (std::min(dx, kWorldWidth - dx) < pick && std::abs(o.Y - static_cast<double>(my)) < pick) {
      selectedObject_ = i;
      break;
    }
  }
  if (selectedObject_ == 0) {
    // 0 means that no press is being followed.
    bandX1_ = bandY1_ = 0;
    return;
  }
  status_[4]->setText(Q("Pos " + IntStr(selectedObject_) + " - " + ToWin1252(status_[0]->text())));
  area_->setCursor(Qt::SizeAllCursor);
}

void TAllMap::UpdateStatusUnderCursor(int x, int y) {
  status_[0]->setText(Q(PositionText(x, y)));
  if (image_.isNull() || x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return;
  const QRgb px = image_.pixel(x, y);
  // Puts red in the lowest byte and blue in the third, the order of the colours in MapCtx; pure
  // red is 0x0000FF. In any other order no comparison below would match.
  const vxgdi::Colour colour = qRed(px) | (qGreen(px) << 8) | (qBlue(px) << 16);
  bool band = false;
  // The elevation is read back from the pixel's colour. A sea pixel sets its text but leaves band
  // false, so the object types are still searched; a height band ends the method.
  if (state_.TopoDrawn && MapCtx.ShowTopography) {
    if (colour == MapCtx.SeaWaterColour) {
      status_[2]->setText(Q(MapMsgText(2080)));
    } else {
      status_[2]->clear();
      for (int i = 0; i < MapCtx.TopoBandCount; ++i)
        if (MapCtx.TopoBands[i].Color == colour) {
          status_[2]->setText(Q(IntStr(MapCtx.TopoBands[i].LowHeight) + " - " +
                                IntStr(MapCtx.TopoBands[i].HighHeight) + " m"));
          status_[3]->clear();
          band = true;
          break;
        }
    }
  }
  if (band) return;
  typeUnderCursor_ = 0;
  // If several types share a colour, the lowest number wins.
  for (int t = 1; t <= 511; ++t) {
    const ObjectTypeDef &d = MapCtx.ObjectTypes[t];
    if ((d.DataType == 1 && d.Color == colour) || (t > 255 && d.DataType == 5 && d.LabelColor == colour)) {
      typeUnderCursor_ = t;
      break;
    }
  }
  if (typeUnderCursor_ == 0)
    status_[3]->clear();
  else
    status_[3]->setText(Q(MapCtx.Language == 1 ? MapCtx.ObjectTypes[typeUnderCursor_].EnglishName
                                               : MapCtx.ObjectTypes[typeUnderCursor_].GermanName));
}

void TAllMap::AreaMove(int x, int y) {
  if (state_.PendingVector.size() >= 2) return;
  if (state_.EditMode) {
    status_[0]->setText(Q(PositionText(x, y)));
    return;
  }
  // The picture does not fit the resized area yet, so it is redrawn at once instead of waiting for
  // the timer.
  if (resizePending_) {
    RedrawMap();
    return;
  }
  if (bandX1_ <= 0) {
    UpdateStatusUnderCursor(x, y);
    return;
  }
  // A band can be drawn only to the right and down; moving left of or above its start gives it up.
  if (x < bandX1_ || y < bandY1_) {
    bandX1_ = bandY1_ = 0;
    band_->hide();
    RedrawMap();
    return;
  }
  bandX2_ = x;
  bandY2_ = y;
  // The band is an overlay: the picture under it stays as drawn.
  band_->setGeometry(QRect(QPoint(bandX1_, bandY1_), QPoint(x, y)));
  band_->show();
}

void TAllMap::AreaRelease(int x, int y) {
  // Both sides of the band must be longer than MinFrameSelect, so a slight movement during a click
  // does not zoom.
  if (bandX1_ > 0 && !state_.EditMode && bandX2_ - bandX1_ > MapCtx.MinFrameSelect &&
      bandY2_ - bandY1_ > MapCtx.MinFrameSelect) {
    int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    PixelToMap(bandX1_, bandY1_, x1, y1);
    PixelToMap(bandX2_, bandY2_, x2, y2);
    // Kept because a failed SetMapFrame is followed by SetWorldFrame, and if that fails too the
    // view must go back to this one.
    const MapView before = view_;
    const MapFrame f = BandFrame(x1, y1, x2, y2, view_.LongGridStep, view_.LatGridStep, MapCtx.SnapToGrid == 1);
    bandX1_ = bandY1_ = 0;
    band_->hide();
    if (SetMapFrame(view_, f, true, true, true) == 0) {
      RedrawMap();
    } else {
      ShowError(this, false, false);
      if (SetWorldFrame(view_)) {
        RedrawMap();
      } else {
        // Neither frame could be set: the last good one stays.
        ShowError(this, false, false);
        view_ = before;
        RedrawMap();
      }
    }
    return;
  }
  if (vectors_.Mode != 0 && !state_.EditMode) {
    AddVectorPoint(x, y);
  } else if (state_.EditMode) {
    area_->unsetCursor();
    if (selectedObject_ > 0) {
      int64_t mx = 0, my = 0;
      PixelToMap(x, y, mx, my);
      MapObject o = GetMapObject(selectedObject_);
      // The pixel gives a longitude of the view; MapX turns it into the map longitude that objects
      // keep, as in AreaPress.
      o.X = static_cast<double>(MapX(mx));
      o.Y = static_cast<double>(my);
      uint8_t record[kMapObjectSize] = {};
      PackMapObject(o, record);
      ListPut(MapObjects, selectedObject_, record);
      // Marks the object's file as edited. The range is checked because the index is used directly
      // on the array; 0 stands for objects drawn here.
      if (o.FileIndex >= 0 && o.FileIndex <= kMaxLoadedFiles) MapCtx.FileModified[o.FileIndex] = true;
      selectedObject_ = 0;
      RedrawMap();
    }
  }
  bandX1_ = bandY1_ = 0;
  band_->hide();
}

// Gives null for an unknown name or before the menu is built, which is why callers test the
// result.
QAction *TAllMap::Action(const char *name) const {
  return menu_ ? menu_->findChild<QAction *>(QString::fromLatin1(name)) : nullptr;
}

void TAllMap::SwitchVectorMode() {
  const int32_t before = vectors_.Mode;
  const int32_t err = vectors_.Toggle(state_.EditMode);
  // The button follows the mode that resulted, not its own toggle, so a refused switch shows
  // correctly.
  ImgVec->setChecked(vectors_.Mode != 0);
  if (err != 0) {
    ShowError(this, false, false);
    return;
  }
  if (before == 1 && vectors_.Mode != 1) {
    ShowVectorKind();
    EnableWriteVec();
  }
  RedrawMap();
}

void TAllMap::PaintVectorCircle(int x, int y) {
  if (image_.isNull()) return;
  // On the shown picture only: the next redraw draws the pending points itself.
  QPainter p(&image_);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(QColor(255, 0, 0), 2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPoint(x, y), 10, 10);
  p.end();
  area_->update();
}

void TAllMap::ShowVectorKind() {
  // A kind outside 0 to 5 falls back to 0, which keeps the index inside the name tables.
  const int k = vectors_.Kind >= 0 && vectors_.Kind <= 5 ? vectors_.Kind : 0;
  status_[4]->setText(
      vectors_.Type == 0 ? QString() : Q((MapCtx.Language != 0 ? DataTypeNamesEnglish : DataTypeNamesGerman)[k]));
}

// messages: 2180
void TAllMap::AddVectorPoint(int x, int y) {
  int64_t mx = 0, my = 0;
  VectorPositionAt(view_, x, y, area_->width(), area_->height(), mx, my);
  // Three outcomes: no room for the point, a point added, or the end of the vector, in which case
  // the dialog below asks for its name and type.
  const VectorClick click = vectors_.Click(mx, my);
  if (click == VectorClick::Overflow) {
    status_[4]->setText(QStringLiteral("Vector data overflow"));
    return;
  }
  PaintVectorCircle(x, y);
  if (click == VectorClick::Added) return;
  VectorNameAnswer answer;
  auto *dialog = new TVecName(this, answer);
  dialog->move(area_->mapToGlobal(QPoint(30, 80)));
  dialog->ShowModal();
  delete dialog;
  vectors_.Answer(answer);
  // Type 0 means that no vector was made: the button is released and the map redrawn.
  if (answer.Type == 0) {
    ImgVec->setChecked(false);
    ShowVectorKind();
    RedrawMap();
    return;
  }
  ImgVec->setChecked(true);
  if (QAction *a = Action("WriteVec")) a->setEnabled(MapObjectExportHook != nullptr);
  ShowVectorKind();
  // Slot 0 names the source of objects drawn here, which carry file index 0.
  MapCtx.LoadedFiles[0] = MapMsgText(2180);
  RedrawMap();
  // RedrawMap has rendered a new picture, so the circle has to be painted once more.
  PaintVectorCircle(x, y);
}

void TAllMap::EndVectorMode(bool discard) {
  vectors_.EndMode(discard);
  ImgVec->setChecked(false);
  ShowVectorKind();
}

void TAllMap::EnableWriteVec() {
  if (QAction *a = Action("WriteVec")) a->setEnabled(ListCount(MapObjects) > 0 && MapObjectExportHook != nullptr);
}

// messages: 339
void TAllMap::DoWriteFile(int format, const std::string &fileName) {
  // Scripts pass a format number of their own through RunScriptFile, so the range is checked here.
  if (format < kExportWmf || format > kExportPtm) return;
  if (format == kExportPtm && !MapObjectExportHook) return;  // no object export in this build
  std::string name = fileName;
  // The menu passes an empty name and gets the dialog; a script names its file and is not asked.
  if (name.empty()) {
    MapFileQuestion q;
    q.save = true;
    q.filter = MapMsgText(339) + " (*." + MapExportExt(format) + ")";
    q.startDir = MapCtx.LastExportDir.empty() ? MapWorkingFolder() : MapCtx.LastExportDir;
    q.overwritePrompt = format != kExportPtm;
    name = MapFileDialogHook ? MapFileDialogHook(this, q) : std::string();
  }
  if (name.empty()) {
    RedrawMap();
    return;
  }
  const std::string target = MapExportTarget(name, format);
  if (format == kExportWmf) {
    RedrawMap(target);
    return;
  }
  if (format == kExportPtm) {
    if (MapObjectExportHook) MapObjectExportHook(*this, target);
    return;
  }
  // Brings page_ up to date first, since SavePageImage draws from it and not from the picture on
  // the screen.
  RedrawMap();
  BusyCursor(true);
  // Drawn offscreen at the map area's size, so covering windows never get into the picture.
  const int32_t r = SavePageImage(page_, target, area_->width(), area_->height(),
                                  format == kExportBmp ? PageImageKind::Bmp : PageImageKind::Jpeg,
                                  std::clamp(MapCtx.JPGQuality, 1, 100));
  BusyCursor(false);
  if (r != 0) {
    PushErr(r, 0, target);
    ShowError(this, false, false);
  }
}

void TAllMap::MnLoadText() {
  if (MapCtx.LastImportDir.empty()) MapCtx.LastImportDir = MapWorkingFolder();
  MapFileQuestion q;
  q.filter = "Morvanta / Map files (*.PTM *.TXT *.BGM *.ptm *.txt *.bgm)";
  q.startDir = MapCtx.LastImportDir;
  const std::string name = MapFileDialogHook ? MapFileDialogHook(this, q) : std::string();
  if (name.empty()) return;
  // Remembered before loading, so the next dialog opens in this folder even if the file cannot be
  // read.
  MapCtx.LastImportDir = DirPart(name);
  if (LoadPointFile(name, this, true)) RedrawMap();
  EnableWriteVec();
}

void TAllMap::MnLoadBGM() {
  // With a full table the item disables itself instead of asking for a file; ResetMap enables it
  // again.
  if (MapCtx.BitmapCount >= kBackgroundMax) {
    if (QAction *a = Action("MnLoadBGM")) a->setEnabled(false);
    return;
  }
  std::string name;
  SelectMapFile(name, this, kFileTypeBackground);
  if (name.empty()) return;
  LoadPointFile(name, this, true);
  RedrawMap();
}

void TAllMap::MnRegisterBitmap() {
  MapFrame frame{view_.X1, view_.Y1, view_.X2, view_.Y2};
  std::string bitmap, description;
  auto *dialog = new TMapFrame(this, frame, &bitmap, &description);
  dialog->SetBitmapMode();
  FillFrameDialog(view_, *dialog);
  if (dialog->ShowModal() == 2 && !bitmap.empty() && RegisterBackgroundBitmap(frame, bitmap, description) != 0)
    ShowError(this, true, false);  // the full table is a warning the user must see
  delete dialog;
  RedrawMap();
}

void TAllMap::Script() {
  if (MapCtx.LastScriptDir.empty()) MapCtx.LastScriptDir = MapWorkingFolder();
  MapFileQuestion q;
  q.filter = "Morvanta / Script files (*.MSF *.msf)";
  q.startDir = MapCtx.LastScriptDir;
  const std::string name = MapFileDialogHook ? MapFileDialogHook(this, q) : std::string();
  if (name.empty()) {
    RedrawMap();
    return;
  }
  MapCtx.LastScriptDir = DirPart(name);
  RunScriptFile(name);
}

void TAllMap::RunScriptFile(const std::string &fileName) {
  MapScriptHost host;
  host.owner = this;
  host.refresh = [this] { RedrawMap(); };
  host.reset = [this] { ResetMap(); };
  host.paperChanged = [this] { FitToMapArea(); };
  // The script names the file first and the format second, the reverse of DoWriteFile.
  host.write = [this](const std::string &file, int format) { DoWriteFile(format, file); };
  RunMapScript(fileName, view_, host);
}

// Stops the old clock before replacing it, so its pending step is lost; set the clock before a
// tour starts. With none set, MnAutorun makes a TimerClock.
void TAllMap::SetAutorunClock(std::unique_ptr<MapAutorunClock> clock) {
  if (clock_) clock_->Stop();
  clock_ = std::move(clock);
}

void TAllMap::MnAutorun() {
  if (autorun_.Active()) {
    StopAutorun();
    return;
  }
  if (QAction *a = Action("MnAutorun")) a->setChecked(true);
  if (!clock_) clock_ = std::make_unique<TimerClock>(this);
  // A nonzero AutorunSeed is used as it stands; otherwise the current time in milliseconds, cut to
  // 32 bits, is the seed.
  const uint32_t seed = AutorunSeed ? AutorunSeed : static_cast<uint32_t>(QDateTime::currentMSecsSinceEpoch());
  autorun_.Start(seed);
  AutorunStep();
}

void TAllMap::AutorunStep() {
  if (!autorun_.Active()) return;
  if (autorun_.Next(view_) == MapAutorun::Step::WorldFailed) {
    autorun_.Stop();
    if (QAction *a = Action("MnAutorun")) a->setChecked(false);
    ShowError(this, false, false);
    return;
  }
  RedrawMap();
  // The next step is timed after the drawing is done, so drawing time adds to the pause. Active is
  // asked again because the tour may have ended during this step.
  if (autorun_.Active()) clock_->Start(kAutorunStepMs, [this] { AutorunStep(); });
}

// Both the tour and its clock are stopped before the world frame is drawn, so no pending step can
// move the view away again.
void TAllMap::StopAutorun() {
  autorun_.Stop();
  if (clock_) clock_->Stop();
  if (QAction *a = Action("MnAutorun")) a->setChecked(false);
  WorldFrame();
}
