// Pictures shown in image boxes, thumbnails for the album's cache and resized JPEG copies.
// Everything here runs without a window: ShowPictureWith drives an image box through the
// small PictureView interface, which support/win/HWGraph fills with Qt widgets, so a
// program statement can resize pictures headless and tests can drive every step.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gdi/VxGdi.h"
#include "platform/gdi/VxPicture.h"
#include "support/HWpos.h"

// ---- settings read here (start values until the settings file sets them)
extern int32_t ShowMaxGraphMB;   // 81: largest picture shown, whole MiB
extern bool GraphSizeRequest;    // 82: ask before refusing a larger picture
extern int32_t GraphDrive;       // 85: drive tried for a missing picture (no meaning here)
extern bool ShowGraphSize;       // 101: fill the size label
extern int32_t CopyImage;        // 110: pictures above this many MiB are loaded from a local copy
extern uint8_t GraphTextLines;   // 122: show the caption label

// The file loaded last by any image box (upper case) and "'x=.. y=..'" of the picture shown
// last (the program language's ImageInfo).
extern std::string LastPictureFile;
extern std::string LastPictureSize;

// Thumbnail cache: a sub-folder of the picture's own folder.
constexpr const char *kImageCacheFolder = "imgcache";
constexpr int32_t kThumbnailMargin = 100;
constexpr int kThumbnailQuality = 100;
// A picture file of this many bytes or fewer is taken as unusable.
constexpr int64_t kPictureMinBytes = 100;

// Messages of the image box.
enum : int32_t {
  kMsgPictureUnusable = 153,
  kMsgPictureErrorCaption = 351,
  kMsgPictureError = 352,
  kMsgPictureTooLarge = 457,
  kMsgPictureLimitAsk = 458,
  kMsgPictureLimitLabel = 459,
  kMsgPictureLoading = 1680,
  kMsgPictureUnreadable = 930,
};

// A picture as an image box holds it: pixels, or a metafile replayed at any size.
struct ShownPicture {
  std::shared_ptr<const vxgdi::Picture> raster;
  std::shared_ptr<const vxgdi::Page> metafile;
  int32_t width = 0, height = 0;  // pixels (a metafile's at 96 dpi)
  bool Empty() const { return !raster && !metafile; }
};

// ---- arithmetic of the image box
// "x=W y=H", " (n.n KB)" or " (n.n MB)" when fileSize > 0, and with dpi > 0 a second line
// with the printed size in mm (cm when either side is above 100 mm) and the resolution.
std::string PictureSizeLabel(int32_t width, int32_t height, int64_t fileSize, int32_t dpi);
// "'x=W y=H'".
std::string PictureSizeInfo(int32_t width, int32_t height);
// The image size that keeps the picture's aspect inside a box of boxWidth x boxHeight.
void FitPictureToBox(int32_t picWidth, int32_t picHeight, int32_t boxWidth, int32_t boxHeight,
                     int32_t &imageWidth, int32_t &imageHeight);

// What ShowPictureWith asks of an image box and its labels. A view without a message,
// size or caption label ignores the calls for it.
class PictureView {
 public:
  virtual ~PictureView() = default;
  virtual void HideImage() = 0;
  // The message label over the image (left + 10, top + 10, width - 20), shown and redrawn.
  virtual void ShowMessage(const std::string &text) = 0;
  virtual void HideMessage() = 0;
  virtual bool HasSizeLabel() const = 0;
  virtual void ClearSizeLabel() = 0;
  virtual void ShowSizeLabel(const std::string &text) = 0;  // at the image's top left
  virtual bool HasCaptionLabel() const = 0;
  virtual void ShowCaption(const std::string &text) = 0;    // left + 5, width - 10
  // Box size, stretching on, the hint when not empty; the image is shown.
  virtual void PlaceImage(int32_t width, int32_t height, const std::string &hint) = 0;
  virtual void SetImageSize(int32_t width, int32_t height) = 0;
  // The file the image holds now ("" when none).
  virtual std::string HeldFile() const = 0;
  virtual void SetPicture(const ShownPicture &picture, const std::string &file) = 0;
  // The picture the image holds (to size the labels when it was not loaded again).
  virtual ShownPicture HeldPicture() const = 0;
  // Device pixels a unit of the box's size: a picture is decoded to cover the box in them.
  virtual double PixelRatio() const { return 1.0; }
};

// A view without a window: it keeps the picture it is given and shows nothing (a box that
// is not built yet, checks without a screen).
class HeldPictureView : public PictureView {
 public:
  void HideImage() override {}
  void ShowMessage(const std::string &) override {}
  void HideMessage() override {}
  bool HasSizeLabel() const override { return false; }
  void ClearSizeLabel() override {}
  void ShowSizeLabel(const std::string &) override {}
  bool HasCaptionLabel() const override { return false; }
  void ShowCaption(const std::string &) override {}
  void PlaceImage(int32_t, int32_t, const std::string &) override {}
  void SetImageSize(int32_t, int32_t) override {}
  std::string HeldFile() const override { return file; }
  void SetPicture(const ShownPicture &picture, const std::string &fileName) override {
    held = picture;
    file = fileName;
  }
  ShownPicture HeldPicture() const override { return held; }

  ShownPicture held;
  std::string file;
};

// Shows the picture file in the view: checks the file (unusable or too large: a message in
// the view and false), loads it unless the view holds it already, fills the labels and
// keeps the aspect. Loading errors show the picture error box with the owner; false.
bool ShowPictureWith(PictureView &view, int32_t boxWidth, int32_t boxHeight, const std::string &fileName,
                     WindowHandle owner, const std::string &caption, int32_t dpi);

// Loads a BMP, JPEG, GIF or WMF file for an image box; a file above CopyImage MiB is read
// from a copy in the temporary folder, removed afterwards. With a box size a JPEG is decoded
// only as large as the box shows it (width and height stay the picture's own). Returns 0 or
// an error id of the picture readers; kPictureCopyFailed when the local copy could not be made.
constexpr int32_t kPictureCopyFailed = -1;
int32_t LoadShownPicture(const std::string &fileName, int64_t fileSize, ShownPicture &out, int32_t boxWidth = 0,
                         int32_t boxHeight = 0);
// The held raster shows the whole picture in a box of boxWidth x boxHeight as sharply as a
// whole decode would (a metafile always does).
bool PictureCoversBox(const ShownPicture &picture, int32_t boxWidth, int32_t boxHeight);

// Reads a WMF file as a page. The metafile reader is linked here; until it is, every
// metafile counts as unreadable (kPicErrKind).
int32_t ReadMetafilePicture(const std::string &fileName, vxgdi::Page &page);

// ---- copies
// Scales src to width x height as a half-tone stretch does: each target pixel is the
// average of the source area it covers (linear between pixels when enlarging).
// false when a size is below 1 or memory runs out.
bool StretchPicture(const vxgdi::Picture &src, int32_t width, int32_t height, vxgdi::Picture &out);

// Results of CacheThumbnail.
enum : uint8_t {
  kThumbWritten = 0,
  kThumbNoCacheFolder = 1,
  kThumbNotBmpOrJpeg = 2,
  kThumbMissing = 3,
  kThumbUnreadable = 4,  // the picture cannot be decoded or the copy cannot be written
  kThumbSmallEnough = 5,
};
// A copy of a BMP or JPEG picture of about targetSize pixels on its longer side in the
// picture's "imgcache" folder, under the picture's own name and in its own format. On 0
// name holds the copy's full name (cut to maxLength); on 3 and 5 name is emptied.
uint8_t CacheThumbnail(std::string &name, size_t maxLength, int32_t targetSize);

// Results of ResizePictureToJpeg.
enum : uint8_t {
  kResizeWritten = 0,
  kResizeNoSize = 11,
  kResizeNotBmpOrJpeg = 12,
  kResizeMissing = 13,
  kResizeTooSmall = 14,
  kResizeNoUsableSize = 15,
  kResizeNoTarget = 16,
  kResizeSameFile = 17,
  kResizeUnreadable = 18,  // the source cannot be decoded
  kResizeWriteFailed = 19,
};
// A JPEG copy of a BMP or JPEG picture at width w (height by the aspect), else height h,
// else percent p (1..99 unless a size is given); quality kept within 1..100.
uint8_t ResizePictureToJpeg(const std::string &source, const std::string &target, int32_t width, int32_t height,
                            int32_t percent, int32_t quality);
