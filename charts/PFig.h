// The figure composer without its window: the settings table "PFIG.CFG", the figure file
// that lists the pictures of a plate, and the square figure page drawn for each picture
// (frame, panel letter in a small box, scale bar with its label).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "charts/ChartParams.h"
#include "platform/gdi/VxGdi.h"

struct FigureSettings {
  int32_t frameSize = 75;   // mm
  double frameThick = 0.3;  // mm
  double barWidth = 10;     // mm
  int32_t barHeight = 4, boxHeight = 6, boxWidth = 4;  // mm
  int32_t textBarColour = 0, textBarPt = 10;
  std::string textBarFont = "Arial";
  int32_t textBoxColour = 0, textBoxPt = 10;
  std::string textBoxFont = "Arial";
  bool boxLeft = false;   // box bottom left and bar bottom right
  int32_t barDist = 20;   // 0.1 mm
};

constexpr int32_t kFigureUnit = 83;
constexpr int kFigureParamCount = 17;
constexpr int kFigureMaxImages = 1024;
constexpr const char *kFigureCfgName = "PFIG.CFG";

// Error ids of the figure file reader.
enum : int32_t {
  kFigOpen = 83010100,           // passed on with the open error
  kFigFrameSize = 83010200,      // S
  kFigFrameThick = 83010300,     // F
  kFigBarHeight = 83010400,      // A
  kFigBarFontSize = 83010500,    // C
  kFigBoxWidth = 83010600,       // D
  kFigBoxHeight = 83010700,      // E
  kFigBoxFontSize = 83010800,    // H
  kFigTooManyImages = 83010901,  // a Q line past the last image
  kFigBarWidth = 83011000,       // 2
  kFigKey3 = 83011100,           // 3
  kFigUnknownKey = 83011201,
  kFigNoImageYet = 83011301,     // Z, 1, 2, 3 or 4 before the first Q
  kFigPictureOpen = 83020100,    // passed on with the picture reader's open error
  kFigPictureUnread = 83020204,  // warning: the picture cannot be decoded, the figure has none
};

extern FigureSettings Figure;
ChartParams &FigureParams();
// SetParam of the table; the file format keeps to JPG (2) or BMP (3).
int32_t FigureSetParam(int index, std::string_view text);
// 0 read, 1 not found (nothing else done), 2 read with errors (shown).
int FigureReadCfg(const std::string &name);
// The values of a new window: the table's defaults.
void FigureInitialValues();

struct FigureImage {
  std::string picture, output, label;
  double barWidth = 0, key3 = 0;
  char letter = 0;
  double frameSize = 0;
};

// What the window gets back from a drawing.
struct FigureDrawing {
  std::shared_ptr<const vxgdi::Page> page;
  int outWidth = 0, outHeight = 0;  // the written picture's size in pixels
  double side = 0;                  // s, mm
  bool scaled = true;
};

class FigureComposer {
 public:
  std::string sourceFile;
  std::vector<FigureImage> images;  // kFigureMaxImages entries
  int count = 0;                    // images of the file read
  int current = 0;                  // 1-based, 0 = none

  FigureComposer() : images(kFigureMaxImages) {}
  void ClearImages();

  // 0 or the id that stopped the reading (pushed on the error stack).
  int32_t ReadFigureFile();
  // Makes image n current: target name (extension of the file format, "_" before the dot
  // when such a file exists), bar width; drops the loaded picture.
  void SelectImage(int n);
  // The target file name of image n.
  std::string TargetName(int n) const;
  // Records the current figure for a preview of previewWidth x previewHeight pixels.
  // 0, or the id pushed when the picture file cannot be opened (then nothing is drawn).
  int32_t DrawFigure(int previewWidth, int previewHeight, FigureDrawing &out);
  // "Size 480 px (162 dpi)" for the preview label.
  static std::string PreviewText(int previewHeight, double side);

 private:
  std::shared_ptr<const vxgdi::Picture> picture_;  // decoded no larger than the preview needs
  int32_t pictureWidth_ = 0, pictureHeight_ = 0;    // the picture's own size
  bool pictureTried_ = false;
};
