// MRVMap's map window: the map page stretched onto a square map area, the tool strip, the
// status bar and the menu; keys, mouse bands and commands change the frame and redraw.
#pragma once
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "map/MapAutorun.h"
#include "map/MapDrawnObjects.h"
#include "map/MapPlugin.h"
#include "map/MapRedraw.h"
#include "map/MapStart.h"
#include "platform/gdi/VxGdi.h"
#include "platform/qt/VxForm.h"

class QAction;
class QLabel;
class QMenuBar;
class QRubberBand;
class QToolButton;
class QTimer;
class TAllMap;

// A file question of the map window's commands (Qt's file dialog unless a test answers).
struct MapFileQuestion {
  bool save = false;
  std::string filter;    // "Pictures (*.WMF)"
  std::string startDir;  // empty: the current folder
  bool overwritePrompt = true;
};
using MapFileDialogFn = std::function<std::string(QWidget *owner, const MapFileQuestion &q)>;
extern MapFileDialogFn MapFileDialogHook;

// The clock of the autorun: calls fn once after ms milliseconds; Stop cancels a pending
// call. The window owns it; tests put in their own.
class MapAutorunClock {
 public:
  virtual ~MapAutorunClock() = default;
  virtual void Start(int ms, std::function<void()> fn) = 0;
  virtual void Stop() = 0;
};

class TAllMap;
// Writes the objects and drawn vectors as a point file (export format 4); not set: the
// format writes nothing.
using MapObjectExportFn = std::function<void(TAllMap &map, const std::string &fileName)>;
extern MapObjectExportFn MapObjectExportHook;

// The square area the map page is stretched onto.
class TMapArea : public QWidget {
 public:
  explicit TMapArea(TAllMap *map);

 protected:
  void paintEvent(QPaintEvent *e) override;
  void mousePressEvent(QMouseEvent *e) override;
  void mouseMoveEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;

 private:
  TAllMap *map_;
};

class TAllMap : public TForm {
  Q_OBJECT
 public:
  // env: program folder and screen size of the start.
  TAllMap(QWidget *owner, const MapStartEnv &env);
  // The plug-in build inside the database program: no menus, no map configuration.
  TAllMap(QWidget *owner, const MapPluginStart &start);
  ~TAllMap() override;

  int StartError() const { return startError_; }
  bool IsPlugin() const { return plugin_; }
  QMenuBar *MenuBar() const { return menu_; }
  QAction *Action(const char *name) const;
  // With exportFileName the page is also saved as a metafile under that name.
  void RedrawMap(const std::string &exportFileName = {});
  void ResetMap();
  // Writes the map: 1 metafile at the paper's size, 2 BMP and 3 JPG at the map area's size
  // (drawn offscreen), 4 objects (MapObjectExportHook). An empty name asks for one.
  void DoWriteFile(int format, const std::string &fileName);
  void MnLoadText();
  void MnLoadBGM();
  void MnRegisterBitmap();
  void Script();
  void RunScriptFile(const std::string &fileName);
  // The autorun item: starts the tour, or ends it when it runs.
  void MnAutorun();
  void StopAutorun();
  bool AutorunActive() const { return autorun_.Active(); }
  void SetAutorunClock(std::unique_ptr<MapAutorunClock> clock);
  uint32_t AutorunSeed = 0;  // 0: seeded from the time
  void Unload();
  void FrameDialog();
  // The object-type editor on a copy of the table (preselect 0: none); the map is redrawn.
  void EditObjectTypes(int32_t preselect);
  int32_t TypeUnderCursor() const { return typeUnderCursor_; }
  // The options dialog, then the map adapted to what changed.
  void MnOptions();
  void ShowInfo();
  void WorldFrame();
  void Zoom(int32_t percent);
  void DetailSpin(bool up);
  void GridSpin(bool up);
  void TopoSpin(bool up);
  void SwitchTopography();
  void SwitchEditMode();
  // The vector switch (ImgVec): drawing on, the vector taken over, or drawing off.
  void SwitchVectorMode();
  // A click in vector mode at map-area pixel (x, y): a point, or the name dialog first.
  void AddVectorPoint(int x, int y);
  // After an object export or a reset: vector drawing off, pending points kept unless discard.
  void EndVectorMode(bool discard);
  DrawnVectors &Vectors() { return vectors_; }

  // Map-area pixels to map coordinates with the last drawing's frame (64 bits).
  void PixelToMap(int x, int y, int64_t &mx, int64_t &my) const;
  std::string PositionText(int x, int y) const;

  void AreaPress(int x, int y);
  void AreaMove(int x, int y);
  void AreaRelease(int x, int y);

  MapView &View() { return view_; }
  MapRedrawState &State() { return state_; }
  const QImage &MapImage() const { return image_; }
  const vxgdi::Page &MapPage() const { return page_; }
  TMapArea *MapArea() const { return area_; }
  QLabel *StatusField(int i) const { return status_[i]; }
  // The texts each status field can show; the longest of them decides its width.
  std::array<std::vector<std::string>, 5> StatusTexts() const;
  QLabel *DetailLabel() const { return LbDetails; }
  QLabel *TopoLabel() const { return LbTopo; }
  QLabel *RasterLabel(int i) const { return i == 1 ? LbRaster1 : LbRaster2; }
  bool ResizePending() const { return resizePending_; }
  int DetailStep() const { return detailStep_; }
  int SelectedObject() const { return selectedObject_; }
  // The band in map-area pixels: x1 0 means none.
  QRect Band() const { return QRect(QPoint(bandX1_, bandY1_), QPoint(bandX2_, bandY2_)); }

 protected:
  void FormClose(CloseAction &action) override;
  bool FormKey(QKeyEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;
  void showEvent(QShowEvent *e) override;

 private:
  void SetUpWindow(int screenWidth, int screenHeight);
  void CloseData();
  int MenuHeight() const;
  void BuildControls();
  void LayoutArea();
  // Lays the tool groups out in rows of the width (with place) and returns the strip's height.
  int PlaceTools(int width, bool place);
  static int ToolWidth(QWidget *w);
  // The status fields' widths: their shares of the width, widened to hold the longest text
  // each can show; a second row when they do not fit in one.
  void LayoutStatus();
  // Lays the fields out for the width (with place) and returns the status bar's height.
  int PlaceStatus(int width, bool place);
  // The width below which a status text would be cut.
  int MinimumWidth();
  QSize LeastSize();
  // The least size as the window manager's hint, before a person drags the window.
  void UpdateLeastSize();
  void FitToMapArea();
  // The controls laid out in the window's size; the map drawn again once the resizing pauses.
  void Relayout();
  void ShowGridSteps();
  void ShowTopoControls();
  void ShowDetailLevel();
  bool ShowFailure(int32_t err);
  void UpdateStatusUnderCursor(int x, int y);
  void AutorunStep();
  void EnableWriteVec();
  void PaintVectorCircle(int x, int y);
  void ShowVectorKind();

  MapView view_;
  MapRedrawState state_;
  vxgdi::Page page_;
  QImage image_;
  int startError_ = 0;
  bool plugin_ = false;
  std::function<void()> closed_;
  bool resizePending_ = false;
  bool resizing_ = false;
  int detailStep_ = 0;
  int selectedObject_ = 0;
  int32_t typeUnderCursor_ = 0;
  int bandX1_ = 0, bandY1_ = 0, bandX2_ = -1, bandY2_ = -1;
  int screenWidth_ = 0, screenHeight_ = 0;
  MapAutorun autorun_;
  DrawnVectors vectors_;
  std::unique_ptr<MapAutorunClock> clock_;
  QTimer *resizeRedraw_ = nullptr;  // redraws once a run of resizes has ended

  QMenuBar *menu_ = nullptr;
  QWidget *strip_ = nullptr;
  std::vector<std::vector<QWidget *>> toolGroups_;
  TMapArea *area_ = nullptr;
  QRubberBand *band_ = nullptr;
  QWidget *statusBar_ = nullptr;
  std::array<QLabel *, 5> status_{};
  QToolButton *ImagePlus = nullptr, *ImageMinus = nullptr, *ImageWorld = nullptr, *ImgTop = nullptr,
              *ImgEdit = nullptr, *ImgVec = nullptr;
  QToolButton *spinDetUp = nullptr, *spinDetDown = nullptr, *spinRasterUp = nullptr, *spinRasterDown = nullptr,
              *spinTopoUp = nullptr, *spinTopoDown = nullptr;
  QLabel *LbDetails = nullptr, *LbRaster1 = nullptr, *LbRaster2 = nullptr, *LbTopo = nullptr;
};

// Sets MapBusyHook to the hourglass cursor.
void InstallMapBusyCursor();
// Sets MapPluginHook to StartMapPlugin.
void InstallMapPlugin();
// The map window in its plug-in build, shown modeless with the point file on the world map.
MapPluginResult StartMapPlugin(const MapPluginStart &start);
