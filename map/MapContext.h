// The map program's settings and global map data in one object, so that a test can put
// everything back to the state of a fresh start with one call.
#pragma once
#include <array>
#include <cstdint>
#include <string>

constexpr int kFileListSize = 8;
constexpr int kMaxLoadedFiles = 64;
constexpr int kObjectTypeCount = 512;
constexpr int kLowestHeight = -410;
constexpr int kHighestHeight = 8760;
constexpr int kTopoBandMax = 512;
constexpr int kBackgroundMax = 16;

// One map object type.
struct ObjectTypeDef {
  std::string EnglishName, GermanName;  // up to 80 characters each
  uint8_t DataClass = 0;  // 1..10; 0 marks a free entry
  uint8_t DataType = 0;   // 0 undefined, 1 line, 2 point, 3 object, 4 text, 5 polygon
  bool Show = false, LabelShow = false;
  int32_t Color = 0, Attribute = 0, ShowFrom = 0, ShowTo = 0;
  std::string TextFont;  // up to 31 characters
  int32_t Size = 0, SymbolNum = 0;
  std::string SymbolFont;  // up to 31 characters
  int32_t SymbolSize = 0, SymbolStyle = 0, LabelColor = 0, ObjectSize = 0, LabelFrom = 0, LabelTo = 0;
};

struct TopoBand {
  int32_t Color = 0, LowHeight = 0, HighHeight = 0;
};

struct BackgroundBitmap {
  int64_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  std::string FileName;
};

struct MapContext {
  // Settings of the configuration file (built-in values: before any configuration is read).
  int32_t Format = 1;  // paper; any configured value makes it 12
  bool AdaptMapSize = true;
  bool Center = false;
  int32_t Language = 1;
  bool AdaptToCdr = false;
  std::string SourcePath = "MAP\\";
  std::string MapConfigFile = "MRVMAP.MPT";
  int32_t PlusEnlarge = 25;
  int32_t MinusReduce = 400;
  int32_t MinLatGrid = 6;
  int32_t MinLongGrid = 6;
  int32_t MaxCellNumber = 500000;
  int32_t MinFrameSelect = 5;
  int32_t RasterMargin = 10;
  int32_t SnapToGrid = 1;
  int32_t Aspect = 2;
  int32_t AspectLimit = 108000;
  std::string LastImportDir;
  int32_t MaxDrawHistory = 10240;
  int32_t FrameX1 = 0;
  int32_t FrameY1 = 36000;
  int32_t FrameX2 = 1296000;
  int32_t FrameY2 = 612000;
  int32_t TopographyQuality = 100;
  int32_t BackGroundColour = 16777215;
  int32_t ShowTopography = 1;
  int32_t SeaWaterColour = 16765136;
  std::string TopoPalFile = "BLUGREEN.PAL";
  int32_t AdaptLinesToObjectsize = 1;
  int32_t Width = 800;
  int32_t Height = 580;
  bool AskForVectorNames = false;
  std::string LastExportDir;
  int32_t RecVecType = 1;
  bool DeleteAfterExport = true;
  bool AppendExportFile = true;
  std::string LastMapImportDir;
  bool ShowFinestTopoData = true;
  int32_t TransparentColor = 50331647;
  bool BitMapsTransparent = true;
  std::array<int32_t, 8> Layer{1, 2, 3, 4, 5, 6, 7, 8};
  bool ShowVectorSet4 = true;
  std::array<std::string, kFileListSize + 1> FileList;  // entries 1..8
  int32_t EditPointSize = 15;
  std::string LastScriptDir;
  int32_t JPGQuality = 100;

  // Global map data.
  // The folder that was current when the program started (with its separator): the map
  // program works in its own folder, the user's relative names and dialogs in this one.
  std::string WorkingFolder;
  std::array<std::string, kMaxLoadedFiles + 1> LoadedFiles;  // entries 1..64
  int32_t LoadedFileCount = 0;
  std::array<bool, kMaxLoadedFiles + 1> FileModified{};
  bool DrawnUnexported = false;  // objects were drawn since the last export that wrote them
  int32_t ZoomPercent = 100;  // remembered by ZoomView between calls
  int32_t BitmapCount = 0;    // background pictures registered
  std::array<BackgroundBitmap, kBackgroundMax + 1> Backgrounds;  // entries 1..16

  // Map data of the data folder.
  std::array<ObjectTypeDef, kObjectTypeCount + 1> ObjectTypes;  // entries 1..512
  bool ObjectTypesLoaded = false;  // the table was read whole: only then is it written back
  std::array<int32_t, kHighestHeight - kLowestHeight + 1> HeightColour{};
  std::array<TopoBand, kTopoBandMax> TopoBands;
  int32_t TopoBandCount = 0;
  bool DetailSetsAvailable = true;
  // Elevation level (1..3) and its cell size in arc-seconds, kept between drawings.
  int32_t TopoLevel = 1;
  int32_t TopoCellSize = 30;
};

extern MapContext MapCtx;

// Back to the values of a fresh start (the configuration's built-in values).
void ResetMapContext();
// MapCtx.WorkingFolder, or the current folder when none was kept (the plug-in).
std::string MapWorkingFolder();
