// Pictures in image boxes, album thumbnails and resized JPEG copies, without a window.
#include "support/HWGraph.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <vector>

#include "platform/os/oschange.h"
#include "platform/os/osenv.h"
#include "platform/os/osfile.h"
#include "platform/gdi/VxMetafile.h"
#include "platform/os/osnames.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"

int32_t ShowMaxGraphMB = 20;
bool GraphSizeRequest = true;
int32_t GraphDrive = 0;
bool ShowGraphSize = true;
int32_t CopyImage = 0;
uint8_t GraphTextLines = 1;

std::string LastPictureFile;
std::string LastPictureSize;

namespace {

constexpr int64_t kMiB = 1048576;

// The name as the file is spelled on disk (the lookup upper-cases it), as written when missing.
std::string ShownPictureName(const std::string &name) {
  std::string native;
  if (OsResolveExisting(name, native, OsWant::File) == kOsOk) return OsToSystemName(native);
  return OsShownPaths(name);
}
std::string WithName(int32_t msg, const std::string &name) { return MsgText(msg) + " : " + ShownPictureName(name); }

// Nearest integer, halves to even.
int32_t RoundInt(double x) { return static_cast<int32_t>(std::nearbyint(x)); }

bool IsBmpOrJpeg(const std::string &name) {
  const int k = PictureKind(name);
  return k == 1 || k == 4;
}

// A name the picture may be found under: as given, else its file part in the pool folder.
// A drive letter means nothing on this system, so GraphDrive adds no second try.
// Only a missing picture is looked for in the pool: one there that cannot be looked at is the
// I/O result returned, never stood in for by another picture of its name.
int32_t FindPictureFile(std::string &name, int64_t &size) {
  const auto unreadable = [] { return LastIOResult != 0 && !NotThereResult(LastIOResult) ? LastIOResult : 0; };
  size = name.empty() ? 0 : FileSizeOf(name, true);
  if (size >= 0 || name.empty()) return 0;
  if (const int32_t r = unreadable()) return r;
  if (PoolPath.empty()) return 0;
  std::string pooled = PoolPath + FileNamePart(name);
  int64_t s = FileSizeOf(pooled, true);
  if (s >= 0) {
    name = UpperCopy(pooled);
    size = s;
    return 0;
  }
  if (const int32_t r = unreadable()) {
    name = UpperCopy(pooled);
    return r;
  }
  return 0;
}

std::atomic<uint32_t> g_copyCounter{0};

// A copy of the file in the temporary folder under a name no other copy has, with the
// file's own extension; "" when it cannot be made.
std::string LocalCopy(const std::string &fileName) {
  std::string dir = TempDir.empty() ? OsTempFolder() : TempDir;
  if (!dir.empty() && !OsIsSeparator(dir.back())) dir += '/';
  const std::string ext = ExtPart(fileName);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string copy = dir + "$TEMP" + std::to_string(getpid()) + "_" + std::to_string(g_copyCounter++);
    if (!ext.empty()) copy += "." + ext;
    const int32_t r = OsCopyFile(fileName, copy, true);
    if (r == 0) return copy;
    if (r != kOsFileExists) return {};
  }
  return {};
}

// Source taps of one target pixel along one axis: first index and weights.
struct Taps {
  std::vector<int32_t> first, count;
  std::vector<float> weight;  // count[i] weights for target i, one after the other
  std::vector<size_t> at;     // where target i's weights start
  int32_t maxCount = 0;
};

// Area average when shrinking, linear between pixel centres when enlarging.
void MakeTaps(int32_t src, int32_t dst, Taps &t) {
  t.first.resize(dst);
  t.count.resize(dst);
  t.at.resize(dst);
  t.weight.clear();
  const double scale = static_cast<double>(src) / dst;
  for (int32_t i = 0; i < dst; ++i) {
    t.at[i] = t.weight.size();
    if (scale >= 1.0) {
      const double a = i * scale, b = std::min<double>((i + 1) * scale, src);
      const int32_t j0 = static_cast<int32_t>(a);
      int32_t j1 = static_cast<int32_t>(std::ceil(b));
      if (j1 > src) j1 = src;
      if (j1 <= j0) j1 = j0 + 1;
      double sum = 0;
      for (int32_t j = j0; j < j1; ++j) sum += std::min<double>(b, j + 1) - std::max<double>(a, j);
      for (int32_t j = j0; j < j1; ++j)
        t.weight.push_back(static_cast<float>((std::min<double>(b, j + 1) - std::max<double>(a, j)) / sum));
      t.first[i] = j0;
      t.count[i] = j1 - j0;
    } else {
      double c = (i + 0.5) * scale - 0.5;
      if (c < 0) c = 0;
      int32_t j0 = static_cast<int32_t>(c);
      if (j0 >= src - 1) {
        t.first[i] = src - 1;
        t.count[i] = 1;
        t.weight.push_back(1.0f);
      } else {
        const float f = static_cast<float>(c - j0);
        t.first[i] = j0;
        t.count[i] = 2;
        t.weight.push_back(1.0f - f);
        t.weight.push_back(f);
      }
    }
    t.maxCount = std::max(t.maxCount, t.count[i]);
  }
}

uint32_t PackPixel(const float *c) {
  auto ch = [](float v) -> uint32_t {
    const float r = v + 0.5f;
    return r <= 0 ? 0u : (r >= 255 ? 255u : static_cast<uint32_t>(r));
  };
  return ch(c[3]) << 24 | ch(c[0]) << 16 | ch(c[1]) << 8 | ch(c[2]);
}

// The copy's name beside the picture: its folder, "imgcache" and its file part, joined
// with the separator the name already uses.
std::string CacheFolderOf(const std::string &name, char &sep) {
  const std::string dir = DirPart(name);
  sep = dir.empty() ? '\\' : dir.back();
  return dir + kImageCacheFolder;
}

// The thumbnail written whole through a temporary file renamed into place, but without
// waiting for the disk: a cache copy lost in a crash is simply made again, and the wait
// would cost more than making a copy.
int32_t WriteCacheCopy(const vxgdi::Picture &pic, bool bitmap, const std::string &name) {
  std::vector<uint8_t> bytes;
  const int32_t r = bitmap ? vxgdi::EncodeBmp(pic, bytes) : vxgdi::EncodeJpeg(pic, kThumbnailQuality, bytes);
  if (r != 0) return r;
  OsFile tmp;
  if (tmp.CreateTempBeside(name) != 0) return 1;
  const std::string native = tmp.NativePath();
  size_t put = 0;
  if (tmp.Write(bytes.data(), bytes.size(), put) != 0 || put != bytes.size() || tmp.Close() != 0 ||
      OsReplaceWith(native, name) != 0) {
    tmp.Close();
    OsSysUnlink(native.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

// ---- arithmetic of the image box

std::string PictureSizeLabel(int32_t width, int32_t height, int64_t fileSize, int32_t dpi) {
  std::string s = "x=" + IntStr(width) + " y=" + IntStr(height);
  if (fileSize > 0) {
    const double kb = static_cast<double>(fileSize) / 1024.0;
    if (kb > 1500)
      s += " (" + RealStr(kb / 1024.0, 0, 1) + " MB)";
    else
      s += " (" + RealStr(kb, 0, 1) + " KB)";
  }
  if (dpi > 0) {
    double w = width * 25.4 / dpi, h = height * 25.4 / dpi;
    const char *unit = " mm";
    if (w > 100 || h > 100) {
      w /= 10;
      h /= 10;
      unit = " cm";
    }
    s += "\n" + RealStr(w, 0, 1) + " x " + RealStr(h, 0, 1) + unit + " (" + IntStr(dpi) + "dpi)";
  }
  return s;
}

std::string PictureSizeInfo(int32_t width, int32_t height) {
  return "'x=" + IntStr(width) + " y=" + IntStr(height) + "'";
}

void FitPictureToBox(int32_t picWidth, int32_t picHeight, int32_t boxWidth, int32_t boxHeight,
                     int32_t &imageWidth, int32_t &imageHeight) {
  imageWidth = boxWidth;
  imageHeight = boxHeight;
  if (picWidth <= 0 || picHeight <= 0 || boxWidth <= 0 || boxHeight <= 0) return;
  if (static_cast<double>(picWidth) / boxWidth > static_cast<double>(picHeight) / boxHeight)
    imageHeight = RoundInt(static_cast<double>(picHeight) * boxWidth / picWidth);
  else
    imageWidth = RoundInt(static_cast<double>(picWidth) * boxHeight / picHeight);
}

// ---- the image box

int32_t ReadMetafilePicture(const std::string &fileName, vxgdi::Page &page) {
  return vxgdi::ReadMetafileFile(fileName, page);
}

bool PictureCoversBox(const ShownPicture &picture, int32_t boxWidth, int32_t boxHeight) {
  if (!picture.raster) return true;
  if (picture.raster->width >= picture.width && picture.raster->height >= picture.height) return true;
  int32_t w = 0, h = 0;
  vxgdi::FitInBox(picture.width, picture.height, boxWidth, boxHeight, w, h);
  return boxWidth > 0 && boxHeight > 0 && picture.raster->width >= w && picture.raster->height >= h;
}

int32_t LoadShownPicture(const std::string &fileName, int64_t fileSize, ShownPicture &out, int32_t boxWidth,
                         int32_t boxHeight) {
  out = ShownPicture{};
  std::string source = fileName, copy;
  if (CopyImage > 0 && fileSize / kMiB > CopyImage) {
    copy = LocalCopy(fileName);
    if (copy.empty()) return kPictureCopyFailed;
    source = copy;
  }
  int32_t r = 0;
  try {
    if (PictureKind(fileName) == 5) {
      auto page = std::make_shared<vxgdi::Page>();
      r = ReadMetafilePicture(source, *page);
      if (r == 0) {
        out.width = RoundInt(page->mmWidth * 96.0 / 2540.0);
        out.height = RoundInt(page->mmHeight * 96.0 / 2540.0);
        out.metafile = std::move(page);
      }
    } else {
      auto pic = std::make_shared<vxgdi::Picture>();
      vxgdi::WantedSize wanted;
      if (boxWidth > 0 && boxHeight > 0)
        wanted = [&](int32_t w, int32_t h, int32_t &minW, int32_t &minH) {
          vxgdi::FitInBox(w, h, boxWidth, boxHeight, minW, minH);
        };
      r = vxgdi::ReadPictureFileCovering(source, wanted, *pic, out.width, out.height);
      if (r == 0) out.raster = std::move(pic);
    }
  } catch (const std::bad_alloc &) {
    r = vxgdi::kPicErrBmpTooLarge;
  }
  if (!copy.empty()) OsDeleteFile(copy);
  if (r != 0 || out.width <= 0 || out.height <= 0) {
    out = ShownPicture{};
    if (r == 0) r = vxgdi::kPicErrKind;
  }
  return r;
}

bool ShowPictureWith(PictureView &view, int32_t boxWidth, int32_t boxHeight, const std::string &fileName,
                     WindowHandle owner, const std::string &caption, int32_t dpi) {
  view.HideImage();
  std::string name = UpperCopy(fileName);
  int64_t size = 0;
  const bool unreadable = FindPictureFile(name, size) != 0;
  if (view.HasSizeLabel()) view.ClearSizeLabel();
  if (unreadable) {
    view.ShowMessage(WithName(kMsgPictureUnreadable, name));
    return false;
  }

  const int kind = PictureKind(name);
  if (name.empty() || size <= kPictureMinBytes || !(kind == 1 || kind == 3 || kind == 4 || kind == 5)) {
    view.ShowMessage(WithName(kMsgPictureUnusable, name));
    return false;
  }
  if (size / kMiB > ShowMaxGraphMB) {
    if (GraphSizeRequest) {
      std::string limit = IntStr(ShowMaxGraphMB);
      bool first = false, stopAsking = true;
      if (AskMoreOptions(0, kMsgPictureLimitAsk, kMsgPictureLimitLabel, 0, limit, 255, first, stopAsking, owner)) {
        int32_t n = 0;
        if (ParseInt(TrimmedCopy(limit), n) == 0) ShowMaxGraphMB = n;
        if (stopAsking) GraphSizeRequest = false;
      }
    }
    if (size / kMiB > ShowMaxGraphMB) {
      view.ShowMessage(MsgText(kMsgPictureTooLarge));
      return false;
    }
  }

  view.ShowMessage(WithName(kMsgPictureLoading, name));
  ShowHourglass();
  view.HideMessage();
  view.PlaceImage(boxWidth, boxHeight, caption);

  // The box keeps what it holds when it shows this file already, large enough for the box.
  const double ratio = std::max(1.0, view.PixelRatio());
  const int32_t coverWidth = static_cast<int32_t>(std::ceil(boxWidth * ratio));
  const int32_t coverHeight = static_cast<int32_t>(std::ceil(boxHeight * ratio));
  if (!(name == LastPictureFile && view.HeldFile() == name && !view.HeldPicture().Empty() &&
        PictureCoversBox(view.HeldPicture(), coverWidth, coverHeight))) {
    ShownPicture pic;
    const int32_t r = LoadShownPicture(name, size, pic, coverWidth, coverHeight);
    if (r != 0) {
      view.HideImage();
      HideHourglass();
      if (r != kPictureCopyFailed)
        ShowMsgBox(MsgText(kMsgPictureErrorCaption), MsgText(kMsgPictureError) + " " + ShownPictureName(name), kMbOk,
                   reinterpret_cast<intptr_t>(owner));
      return false;
    }
    view.SetPicture(pic, name);
  }
  LastPictureFile = name;

  const ShownPicture held = view.HeldPicture();
  if (view.HasSizeLabel() && ShowGraphSize) view.ShowSizeLabel(PictureSizeLabel(held.width, held.height, size, dpi));
  if (view.HasCaptionLabel() && GraphTextLines != 0 && !caption.empty()) view.ShowCaption(caption);
  LastPictureSize = PictureSizeInfo(held.width, held.height);
  int32_t w = 0, h = 0;
  FitPictureToBox(held.width, held.height, boxWidth, boxHeight, w, h);
  view.SetImageSize(w, h);
  HideHourglass();
  return true;
}

// ---- copies

bool StretchPicture(const vxgdi::Picture &src, int32_t width, int32_t height, vxgdi::Picture &out) {
  out = vxgdi::Picture{};
  if (src.Empty() || width < 1 || height < 1 ||
      src.pixels.size() != static_cast<size_t>(src.width) * static_cast<size_t>(src.height))
    return false;
  try {
    Taps tx, ty;
    MakeTaps(src.width, width, tx);
    MakeTaps(src.height, height, ty);
    out.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    out.width = width;
    out.height = height;
    // Source rows scaled across, kept in a ring long enough for one target row's taps.
    const int32_t ring = ty.maxCount + 1;
    std::vector<float> rows(static_cast<size_t>(ring) * width * 4);
    std::vector<int32_t> rowOf(ring, -1);
    std::vector<float> acc(static_cast<size_t>(width) * 4);
    auto scaledRow = [&](int32_t j) -> const float * {
      float *r = rows.data() + static_cast<size_t>(j % ring) * width * 4;
      if (rowOf[j % ring] == j) return r;
      rowOf[j % ring] = j;
      const uint32_t *s = src.pixels.data() + static_cast<size_t>(j) * src.width;
      for (int32_t x = 0; x < width; ++x) {
        float c0 = 0, c1 = 0, c2 = 0, c3 = 0;
        const float *w = tx.weight.data() + tx.at[x];
        const uint32_t *p = s + tx.first[x];
        for (int32_t k = 0; k < tx.count[x]; ++k) {
          const uint32_t v = p[k];
          c0 += w[k] * ((v >> 16) & 255);
          c1 += w[k] * ((v >> 8) & 255);
          c2 += w[k] * (v & 255);
          c3 += w[k] * (v >> 24);
        }
        float *d = r + 4 * x;
        d[0] = c0, d[1] = c1, d[2] = c2, d[3] = c3;
      }
      return r;
    };
    for (int32_t y = 0; y < height; ++y) {
      std::fill(acc.begin(), acc.end(), 0.0f);
      const float *w = ty.weight.data() + ty.at[y];
      for (int32_t k = 0; k < ty.count[y]; ++k) {
        const float *r = scaledRow(ty.first[y] + k);
        const float f = w[k];
        for (size_t i = 0; i < acc.size(); ++i) acc[i] += f * r[i];
      }
      uint32_t *d = out.pixels.data() + static_cast<size_t>(y) * width;
      for (int32_t x = 0; x < width; ++x) d[x] = PackPixel(acc.data() + 4 * x);
    }
  } catch (const std::bad_alloc &) {
    out = vxgdi::Picture{};
    return false;
  }
  return true;
}

uint8_t CacheThumbnail(std::string &name, size_t maxLength, int32_t targetSize) {
  char sep = '\\';
  const std::string folder = CacheFolderOf(name, sep);
  if (!OsFolderExists(folder)) OsMakeFolder(folder, false);
  if (!OsFolderExists(folder)) return kThumbNoCacheFolder;
  if (!IsBmpOrJpeg(name)) return kThumbNotBmpOrJpeg;
  if (!OsFileExists(name)) {
    name.clear();
    return kThumbMissing;
  }
  const int64_t t = std::max(targetSize, 1);
  // Landscape pictures get t across, the others t high; a very thin picture still gets one
  // row or column.
  auto thumbSize = [t](int64_t width, int64_t height, int64_t &w, int64_t &h) {
    if (height < width) {
      w = t;
      h = t * height / width;
    } else {
      h = t;
      w = t * width / height;
    }
    w = std::max<int64_t>(w, 1);
    h = std::max<int64_t>(h, 1);
  };
  vxgdi::Picture pic;
  int32_t width = 0, height = 0;
  const vxgdi::WantedSize wanted = [&](int32_t pw, int32_t ph, int32_t &minW, int32_t &minH) {
    int64_t w = 0, h = 0;
    thumbSize(pw, ph, w, h);
    minW = static_cast<int32_t>(w);
    minH = static_cast<int32_t>(h);
  };
  if (vxgdi::ReadPictureFileCovering(name, wanted, pic, width, height) != 0) return kThumbUnreadable;
  if (height <= targetSize + kThumbnailMargin && width <= targetSize + kThumbnailMargin) {
    name.clear();
    return kThumbSmallEnough;
  }
  int64_t w = 0, h = 0;
  thumbSize(width, height, w, h);
  vxgdi::Picture thumb;
  if (!StretchPicture(pic, static_cast<int32_t>(w), static_cast<int32_t>(h), thumb)) return kThumbUnreadable;
  std::string copy = folder + sep + FileNamePart(name);
  // The album reads the copy by its name: a bitmap stays a bitmap.
  if (WriteCacheCopy(thumb, PictureKind(name) == 1, copy) != 0) return kThumbUnreadable;
  if (copy.size() > maxLength) copy.resize(maxLength);
  name = copy;
  return kThumbWritten;
}

namespace {

// The same file under two spellings (case, "." or "..", links).
bool SameFile(const std::string &a, const std::string &b) {
  if (OsSameNameCaseBlind(a, b)) return true;
  std::string na, nb;
  struct stat sa {}, sb {};
  return OsResolveExisting(a, na, OsWant::File) == 0 && OsResolveExisting(b, nb, OsWant::File) == 0 &&
         ::stat(na.c_str(), &sa) == 0 && ::stat(nb.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

uint8_t ResizePictureToJpeg(const std::string &source, const std::string &target, int32_t width, int32_t height,
                            int32_t percent, int32_t quality) {
  if (!(percent >= 1 && percent <= 99) && width == 0 && height == 0) return kResizeNoSize;
  if (!IsBmpOrJpeg(source)) return kResizeNotBmpOrJpeg;
  if (!OsFileExists(source)) return kResizeMissing;
  if (target.empty()) return kResizeNoTarget;
  if (SameFile(source, target)) return kResizeSameFile;
  // The copy's size by the picture's own (w >= 1, else h >= 1, else the percentage); false
  // when none is given.
  auto copySize = [&](int64_t pw, int64_t ph, int64_t &w, int64_t &h) {
    if (width >= 1) {
      w = width;
      h = static_cast<int64_t>(width) * ph / pw;
    } else if (height >= 1) {
      h = height;
      w = static_cast<int64_t>(height) * pw / ph;
    } else if (percent >= 1) {
      w = static_cast<int64_t>(percent) * pw / 100;
      h = static_cast<int64_t>(percent) * ph / 100;
    } else {
      return false;
    }
    return true;
  };
  const vxgdi::WantedSize wanted = [&](int32_t pw, int32_t ph, int32_t &minW, int32_t &minH) {
    int64_t w = 0, h = 0;
    if (pw < width || ph < height || !copySize(pw, ph, w, h) || w < 1 || h < 1 || w > pw || h > ph) return;
    minW = static_cast<int32_t>(w);
    minH = static_cast<int32_t>(h);
  };
  vxgdi::Picture pic;
  int32_t pw = 0, ph = 0;
  if (vxgdi::ReadPictureFileCovering(source, wanted, pic, pw, ph) != 0) return kResizeUnreadable;
  if (pw < width || ph < height) return kResizeTooSmall;
  int64_t w = 0, h = 0;
  if (!copySize(pw, ph, w, h)) return kResizeNoUsableSize;
  // A side below one pixel, or beyond what a JPEG can hold, is no usable size either.
  if (w < 1 || h < 1 || w > 65500 || h > 65500 ||
      static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4 > vxgdi::PictureMemoryLimit)
    return kResizeNoUsableSize;
  vxgdi::Picture scaled;
  if (!StretchPicture(pic, static_cast<int32_t>(w), static_cast<int32_t>(h), scaled)) return kResizeWriteFailed;
  pic = vxgdi::Picture{};
  quality = std::clamp(quality, 1, 100);
  return vxgdi::WriteJpegFile(scaled, quality, target) == 0 ? kResizeWritten : kResizeWriteFailed;
}
