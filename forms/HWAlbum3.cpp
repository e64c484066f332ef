// The image album's layout and cache decisions.
#include "forms/HWAlbum3.h"

#include <algorithm>
#include <cmath>

#include "engine/HDDEF.h"
#include "platform/os/osnames.h"
#include "support/HSReg1.h"
#include "support/HSstr1.h"
#include "support/HWGraph.h"

namespace {

// Under the default rounding mode ties go to the even number: 2.5 gives 2 and 3.5 gives 4.
int RoundHalfEven(double x) { return static_cast<int>(std::nearbyint(x)); }

}  // namespace

bool AddAlbumPicture(AlbumContent &album, const std::string &fileName, const std::string &caption) {
  // A refused picture leaves the album unchanged; the file only has to exist, its content is not
  // examined here.
  if (static_cast<int>(album.pictures.size()) >= kAlbumMaxPictures || fileName.empty() || !OsFileExists(fileName))
    return false;
  album.pictures.push_back({fileName, caption.substr(0, 255)});
  return true;
}

// Up to 20 pictures the shape comes from the table, indexed by the count itself. Above that, r
// grows in steps of 0.5 until r rows of r / a columns hold n, and the rounded shape is then
// corrected. For 24 pictures on 800 x 600, a is 0.75 and r stops near 4.45: 4 rows, 5 columns,
// then a fifth row because 20 cells are too few.
AlbumGridShape AlbumGrid(int n, int panelWidth, int panelHeight) {
  static const AlbumGridShape kSmall[] = {{0, 0}, {1, 1}, {1, 2}, {2, 2}, {2, 2}, {2, 3}, {2, 3}, {2, 4},
                                          {2, 4}, {3, 3}, {3, 4}, {3, 4}, {3, 4}, {3, 5}, {3, 5}, {3, 5},
                                          {3, 5}, {4, 5}, {4, 5}, {4, 5}, {4, 5}};
  if (n <= 0) return {};
  if (n <= 20) return kSmall[n];
  const double a = panelWidth > 0 && panelHeight > 0 ? static_cast<double>(panelHeight) / panelWidth : 1.0;
  // On a panel higher than wide n - a n is negative: start from 0 and let r grow.
  double r = std::sqrt(std::max(0.0, n - a * n));
  while (r * r / a < n) r += 0.5;
  AlbumGridShape g;
  g.rows = std::max(1, RoundHalfEven(r));
  g.columns = std::max(1, RoundHalfEven(g.rows / a));
  while (g.rows * g.columns < n) ++g.rows;
  if (g.columns > n) g.columns = n;
  if (g.columns == n) g.rows = 1;
  // Drops a last row that would stay empty.
  if ((g.rows - 1) * g.columns >= n) --g.rows;
  return g;
}

// Estimates each byte of text as size - 1 pixels wide. The font shrinks from 11 to 6 first, and
// only then is the text cut from its end: 30 bytes in 200 pixels get size 7, while 50 bytes get
// size 6 and are cut to 40.
int FitAlbumCaption(std::string &text, int width) {
  int size = 11;
  auto fits = [&] { return static_cast<int64_t>(text.size()) * (size - 1) <= width; };
  while (!fits() && size > 6) --size;
  while (!fits() && !text.empty()) text.pop_back();
  return size;
}

AlbumPlan PlanAlbum(const AlbumContent &album, int screenWidth, int screenHeight) {
  AlbumPlan p;
  p.sizePercent = album.sizePercent < 50 || album.sizePercent > 100 ? 80 : album.sizePercent;
  p.window.width = std::max(kAlbumMinWidth, screenWidth * p.sizePercent / 100);
  p.window.height = std::max(kAlbumMinHeight, screenHeight * p.sizePercent / 100);
  p.window.left = (screenWidth - p.window.width) / 2;
  p.window.top = (screenHeight - p.window.height) / 2;
  const int pw = p.window.width, ph = p.window.height;
  const int g = p.gap = ph / 25;
  const int t = p.topMargin = ph / 20;
  p.title = {g / 2, 0, pw - g, t};
  const int n = std::min(static_cast<int>(album.pictures.size()), kAlbumMaxPictures);
  p.grid = AlbumGrid(n, pw, ph);
  // Must come before the divisions by the grid's columns and rows; the plan then has a window and
  // title but no cells.
  if (n == 0) return p;
  // The cells are square, so the tighter direction decides. With a 1000 x 600 window, gap 24, top
  // margin 30 and 4 rows of 7, the width allows 117, but 4 * 141 = 564 exceeds 546, so the height
  // sets 115.
  int s = (pw - g / 2) / p.grid.columns - g;
  if ((s + g) * p.grid.rows > ph - t - g) s = (ph - t - g / 2) / p.grid.rows - g;
  p.cell = std::max(1, s);
  s = p.cell;
  p.captionWidth = album.choiceMode ? s - 50 : s;
  for (int i = 0; i < n; ++i) {
    AlbumCell c;
    const int col = i % p.grid.columns, row = i / p.grid.columns;
    c.image = {col * (s + g) + g / 2, row * (s + g) + t, s, s};
    if (album.choiceMode) c.tick = {c.image.left, c.image.top + s + 5, 40, std::max(1, g - 10)};
    c.caption = {c.image.left + (album.choiceMode ? 45 : 0), c.image.top + s + 5, s, std::max(1, g - 10)};
    c.captionText = album.pictures[static_cast<size_t>(i)].caption;
    c.fontSize = FitAlbumCaption(c.captionText, p.captionWidth);
    // Tests the album's caption, since fitting may have emptied the copy.
    c.captionShown = !album.pictures[static_cast<size_t>(i)].caption.empty();
    p.cells.push_back(std::move(c));
  }
  return p;
}

FormRect FitAlbumPicture(const AlbumPlan &plan, int index, int pictureWidth, int pictureHeight) {
  if (index < 0 || index >= static_cast<int>(plan.cells.size()) || pictureWidth <= 0 || pictureHeight <= 0)
    return {};
  FormRect r = plan.cells[static_cast<size_t>(index)].image;
  const int s = plan.cell, g = plan.gap;
  const int roomW = plan.window.width - 2 * g, roomH = plan.window.height - plan.topMargin - 2 * g;
  // Only a lone picture smaller than the room in both directions is enlarged; any other is scaled
  // to its cell.
  if (plan.cells.size() == 1 && pictureWidth < roomW && pictureHeight < roomH) {
    // Enlarged to the panel, keeping the ratio.
    const double k = std::min(static_cast<double>(roomW) / pictureWidth, static_cast<double>(roomH) / pictureHeight);
    r.width = RoundHalfEven(pictureWidth * k);
    r.height = RoundHalfEven(pictureHeight * k);
    return r;
  }
  // The longer side keeps the cell's length and the other follows the ratio: 400 x 200 in a cell
  // of 115 becomes 115 x 58.
  if (static_cast<double>(pictureHeight) / pictureWidth < 1.0)
    r.height = RoundHalfEven(static_cast<double>(pictureHeight) * s / pictureWidth);
  else
    r.width = RoundHalfEven(static_cast<double>(pictureWidth) * s / pictureHeight);
  return r;
}

bool AlbumBudgetAllows(int64_t loadedBytes, int32_t memoryMegabytes) {
  // Widened before multiplying, so that 2048 MB and more do not overflow 32 bits.
  return loadedBytes < static_cast<int64_t>(memoryMegabytes) * 1024 * 1024;
}

AlbumCache ReadAlbumCache(int count, const std::string &baseFolder) {
  AlbumCache c;
  if (count < 3) return c;
  const std::string key = UpperCopy("vendrix.app.vosca." + baseFolder + ".program.imgcache.");
  int32_t active = 0, limit = 0, target = 0;
  if (!GetRegistryInt(key + "ACTIVE", active)) return c;
  // An active cache without both numbers counts as switched off.
  if (!GetRegistryInt(key + "LIMIT", limit) || !GetRegistryInt(key + "TARGETSIZE", target)) {
    c.state = 0;
    return c;
  }
  c.state = active >= 1 ? 1 : 0;
  // The registry holds the limit in units of 1024 bytes.
  c.limitBytes = static_cast<int64_t>(limit) * 1024;
  c.targetSize = target;
  return c;
}

std::string AlbumBaseFolder() {
  const WorkArea *a = WorkAreaTable[1];
  if (!a || a->fileName.empty()) return "";
  std::string dir = DirPart(a->fileName);
  while (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  return FileNamePart(dir);
}

std::string AlbumCachedName(const std::string &file) {
  const std::string dir = DirPart(file);
  // Reuses the separator that ends the folder part, so the path keeps its style.
  const char sep = dir.empty() ? '\\' : dir.back();
  return dir + kImageCacheFolder + sep + FileNamePart(file);
}

// The order matters: an existing cached file wins even when the picture's size is negative, which
// otherwise stops. A picture exactly at the limit is still shown from the original.
AlbumSource AlbumPictureSource(const AlbumCache &cache, int64_t cachedSize, int64_t pictureSize) {
  if (cache.state != 1) return AlbumSource::Original;
  if (cachedSize > 0) return AlbumSource::Cached;
  if (pictureSize < 0) return AlbumSource::Stop;
  return pictureSize > cache.limitBytes ? AlbumSource::MakeThumbnail : AlbumSource::Original;
}

std::string AlbumCacheText(const AlbumCache &cache, double megabytes) {
  if (cache.state == 2) return "Image cache activated (> 2 images)";
  return std::string(cache.state == 1 ? "Image cache activated: " : "Image cache NOT activated: ") +
         RealStr(megabytes, 6, 1, false) + " MB";
}
