/*
 * Works out the target file of a map export and registers a bitmap as a map background.
 * Registration writes a small text file beside the bitmap, then appends an entry to the table in
 * MapCtx. MapCtx also keeps the last target's folder.
 */
#include "map/MapExport.h"

#include <algorithm>

#include "map/MapContext.h"
#include "support/HSDsk17.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

const char *MapExportExt(int format) {
  // Slot 0 is padding, so format 3 picks JPG; 0 or 5 gives an empty extension.
  static const char *const ext[] = {"", "WMF", "BMP", "JPG", "PTM"};
  return format >= 1 && format <= 4 ? ext[format] : "";
}

std::string MapExportTarget(const std::string &name, int format) {
  std::string target = name;
  ForceExt(target, MapExportExt(format), -1);
  MapCtx.LastExportDir = DirPart(target);
  return target;
}

// A.BMP and A.JPG in one folder share A.BGM, so the later registration replaces the earlier
// description.
std::string BackgroundDescriptionName(const std::string &bitmapFile) {
  return DirPart(bitmapFile) + NameWithoutExt(FileNamePart(bitmapFile)) + ".BGM";
}

int32_t RegisterBackgroundBitmap(const MapFrame &frame, const std::string &bitmapFile,
                                 const std::string &description) {
  const std::string name = BackgroundDescriptionName(bitmapFile);
  // Corners may come in either order: X1 = 700, X2 = 300 is stored as 300, 700.
  const int64_t x1 = std::min(frame.X1, frame.X2), x2 = std::max(frame.X1, frame.X2);
  const int64_t y1 = std::min(frame.Y1, frame.Y2), y2 = std::max(frame.Y1, frame.Y2);
  int32_t result = 0;
  const std::string corners =
      std::to_string(x1) + "\t" + std::to_string(y1) + "\t" + std::to_string(x2) + "\t" + std::to_string(y2);
  const std::string text =
      ";C: " + TranslatedCopy(description, kAnsiToOem) + "\r\n" + bitmapFile + "\r\n" + corners + "\r\n";
  // The description takes its name only when whole: a full or failing disk leaves the old one.
  // error ids: 2020203
  if (int32_t err = WriteBufferToFile(text.data(), name, static_cast<int64_t>(text.size()), kWriteNew, true))
    PushErrFirst(err, err == 2020203 ? kRegisterCreateFailed : kRegisterWriteFailed, result, name);
  // Reached even after a failed write: the bitmap still joins the table while the error is
  // returned.
  if (MapCtx.BitmapCount >= kBackgroundMax) {
    PushErrFirst(kRegisterTableFull, 0, result, bitmapFile);
    return result;
  }
  BackgroundBitmap b;
  b.X1 = x1, b.Y1 = y1, b.X2 = x2, b.Y2 = y2;
  b.FileName = bitmapFile;
  MapCtx.Backgrounds[++MapCtx.BitmapCount] = b;
  return result;
}
