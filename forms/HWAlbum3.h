// The image album without a window: its content, the grid and cell layout, caption
// fitting, the memory budget and the thumbnail-cache decision. forms/win/HWAlbum3.h shows it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "forms/HDForm6.h"

constexpr int kAlbumMaxPictures = 60;
constexpr int32_t kAlbumPanelColour = 0xDEFFD6;  // BGR
constexpr int kAlbumMinWidth = 864, kAlbumMinHeight = 514;

struct AlbumPicture {
  std::string file;     // system name
  std::string caption;  // Windows-1252
};

// What the creator sets before the album is shown.
struct AlbumContent {
  int sizePercent = 80;           // share of the screen; outside 50..100 taken as 80
  std::string title;              // Windows-1252
  bool choiceMode = false;        // a tick button under each picture
  int32_t *resultRef = nullptr;   // receives the chosen number (0 none) on closing
  std::vector<AlbumPicture> pictures;
};

// Appends a picture when fewer than 60 are held, the name is not empty and the file
// exists; true when it was added.
bool AddAlbumPicture(AlbumContent &album, const std::string &fileName, const std::string &caption);

struct AlbumGridShape {
  int rows = 0, columns = 0;
  bool operator==(const AlbumGridShape &) const = default;
};
// Rows and columns for n pictures on a panel of the given size.
AlbumGridShape AlbumGrid(int n, int panelWidth, int panelHeight);

// Caption font size (11 down to 6) for a label width; text loses its end while it does
// not fit at 6.
int FitAlbumCaption(std::string &text, int width);

struct AlbumCell {
  FormRect image;                 // the square the thumbnail fits into
  FormRect tick;                  // choice mode only
  FormRect caption;
  std::string captionText;        // fitted
  int fontSize = 11;
  bool captionShown = false;
};

struct AlbumPlan {
  int sizePercent = 80;
  FormRect window;                // centred on the screen; the panel fills it
  int gap = 0, topMargin = 0;     // G and T
  AlbumGridShape grid;
  int cell = 0;                   // s
  int captionWidth = 0;
  FormRect title;
  std::vector<AlbumCell> cells;
};

// The whole layout for the album's pictures on a screen of the given size; the window is
// never smaller than its minimum size.
AlbumPlan PlanAlbum(const AlbumContent &album, int screenWidth, int screenHeight);

// Where a picture of width x height is drawn inside its cell square; a single picture
// smaller than the panel by more than 2 G both ways is enlarged to the panel.
FormRect FitAlbumPicture(const AlbumPlan &plan, int index, int pictureWidth, int pictureHeight);

// A click enlarges a thumbnail only when the grid has more than one row.
inline bool AlbumCanEnlarge(const AlbumPlan &plan) { return plan.grid.rows != 1; }

// Decoded bytes of a picture, and whether one more may be loaded after loadedBytes.
inline int64_t AlbumDecodedSize(int width, int height) { return static_cast<int64_t>(width) * height * 3; }
bool AlbumBudgetAllows(int64_t loadedBytes, int32_t memoryMegabytes);

// The thumbnail cache of the open base: state 0 not active, 1 active, 2 not read (fewer
// than three pictures, or the "active" entry missing).
struct AlbumCache {
  int state = 2;
  int64_t limitBytes = 0;
  int32_t targetSize = 0;
};
// The registry entries of the base in folder baseFolder, read for three pictures or more.
AlbumCache ReadAlbumCache(int count, const std::string &baseFolder);
// The folder name of the table in work area 1 (the open base), which names its entries.
std::string AlbumBaseFolder();
// The copy of a picture in its "imgcache" folder.
std::string AlbumCachedName(const std::string &file);

enum class AlbumSource { Original, Cached, MakeThumbnail, Stop };
// What to show for a picture: cachedSize is the size of its cached copy (-1 none),
// pictureSize its own size (-1 when it cannot be read).
AlbumSource AlbumPictureSource(const AlbumCache &cache, int64_t cachedSize, int64_t pictureSize);

// The debug line of the album for the cache state and the decoded megabytes.
std::string AlbumCacheText(const AlbumCache &cache, double megabytes);
