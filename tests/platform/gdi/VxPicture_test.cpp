// Pictures read from small ImageMagick files and written for ImageMagick's identify.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/vx_tmpdir.h"
#include "platform/gdi/VxMetafile.h"
#include "platform/gdi/VxPicture.h"
#include "support/HSstr1_test_run.h"
#include "tests/platform/gdi/magick_pixels.h"

using namespace vxgdi;

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Fixture(const std::string &name) {
  std::ifstream in(fs::path(VX_FIXTURES) / "pictures" / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int Channel(uint32_t px, int shift) { return static_cast<int>((px >> shift) & 255); }

// Within tol on each channel (JPEG smears colours a little).
::testing::AssertionResult Near(uint32_t px, uint32_t want, int tol) {
  for (int s : {0, 8, 16, 24})
    if (std::abs(Channel(px, s) - Channel(want, s)) > tol)
      return ::testing::AssertionFailure() << std::hex << px << " is not near " << want;
  return ::testing::AssertionSuccess();
}

class PictureFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.Ok()); }
  void TearDown() override { PictureMemoryLimit = limit_; }
  std::string Path(const std::string &name) const { return dir_.Path(name); }
  static std::string Identify(const std::string &format, const std::string &file) {
    std::string out;
    EXPECT_EQ(RunProgram({"/usr/bin/identify", "-format", format, file}, out), 0)
        << "imagemagick is needed (scripts/setup.sh test)";
    return out;
  }
  VxTempDir dir_{"vx_pic_"};
  size_t limit_ = PictureMemoryLimit;
};

Picture Sample(int w, int h) {
  Picture p;
  p.width = w;
  p.height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.pixels.push_back(0xFF000000u | static_cast<uint32_t>(x * 255 / w) << 16 | static_cast<uint32_t>(y * 255 / h) << 8 | 0x40);
  return p;
}

TEST_F(PictureFiles, EveryFixtureDecodes) {
  const uint32_t blue = 0xFF0000FF, red = 0xFFFF0000, green = 0xFF00FF00, white = 0xFFFFFFFF;
  const struct {
    const char *file;
    int tol;  // -1: two colours only, no pixel check
  } cases[] = {{"rgb24.bmp", 0},   {"pal4.bmp", 0},  {"rgba32.bmp", 0},       {"mono1.bmp", -1},
               {"base.jpg", 40},   {"progressive.jpg", 48}, {"cmyk.jpg", 48}, {"base.gif", 0},
               {"interlaced.gif", 0}};
  for (const auto &k : cases) {
    const auto data = Fixture(k.file);
    Picture p;
    ASSERT_EQ(DecodePicture(data.data(), data.size(), p), 0) << k.file;
    EXPECT_EQ(p.width, 16) << k.file;
    EXPECT_EQ(p.height, 12) << k.file;
    ASSERT_EQ(p.pixels.size(), 16u * 12u);
    if (k.tol < 0) continue;
    EXPECT_TRUE(Near(p.At(2, 2), blue, k.tol)) << k.file;
    EXPECT_TRUE(Near(p.At(12, 9), green, k.tol)) << k.file;
    EXPECT_TRUE(Near(p.At(2, 9), red, k.tol)) << k.file;
    if (k.tol == 0) {
      EXPECT_EQ(p.At(15, 0), white) << k.file;
    }
  }
  Picture g;
  const auto gray = Fixture("gray.jpg");
  ASSERT_EQ(DecodeJpeg(gray.data(), gray.size(), g), 0);
  EXPECT_EQ(Channel(g.At(2, 2), 0), Channel(g.At(2, 2), 16));  // grey stays grey
}

TEST_F(PictureFiles, GifTransparentIndexBecomesAlpha) {
  const auto data = Fixture("transparent.gif");
  Picture p;
  ASSERT_EQ(DecodeGif(data.data(), data.size(), p), 0);
  EXPECT_EQ(p.At(12, 9) >> 24, 0u);
  EXPECT_EQ(p.At(2, 9), 0xFFFF0000u);
}

TEST_F(PictureFiles, BmpWrittenAsImageMagickReadsIt) {
  // Width 5: 15 bytes a row, padded to 16.
  const Picture p = Sample(5, 3);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(EncodeBmp(p, bytes), 0);
  EXPECT_EQ(bytes.size(), 54u + 16u * 3u);
  EXPECT_EQ(bytes[28], 24);  // bits a pixel
  // Bottom-up: the first row in the file is the picture's last.
  EXPECT_EQ(bytes[54], 0x40);
  EXPECT_EQ(bytes[55], static_cast<uint8_t>(2 * 255 / 3));
  ASSERT_EQ(WriteBmpFile(p, Path("out.bmp")), 0);
  EXPECT_EQ(Identify("%m %w %h %z %[hex:p{4,0}] %[hex:p{0,2}]", Path("out.bmp")),
            "BMP3 5 3 8 " + std::string("CC0040 00AA40"));
  Picture back;
  ASSERT_EQ(ReadPictureFile(Path("out.bmp"), back), 0);
  EXPECT_EQ(back.pixels, p.pixels);
}

TEST_F(PictureFiles, JpegQualityAsAsked) {
  const Picture p = Sample(40, 30);
  const struct {
    int asked, written;
  } cases[] = {{1, 1}, {50, 50}, {85, 85}, {100, 100}, {0, 1}, {150, 100}};
  for (const auto &k : cases) {
    const std::string file = Path("q" + std::to_string(k.asked) + ".jpg");
    ASSERT_EQ(WriteJpegFile(p, k.asked, file), 0);
    EXPECT_EQ(Identify("%m %w %h %Q", file), "JPEG 40 30 " + std::to_string(k.written)) << k.asked;
  }
  Picture back;
  ASSERT_EQ(ReadPictureFile(Path("q100.jpg"), back), 0);
  EXPECT_TRUE(Near(back.At(20, 15), p.At(20, 15), 8));
}

TEST_F(PictureFiles, FilesFoundCaseBlindAndWriteErrors) {
  const auto gif = Fixture("base.gif");
  std::ofstream(Path("Base.Gif"), std::ios::binary).write(reinterpret_cast<const char *>(gif.data()), gif.size());
  Picture p;
  EXPECT_EQ(ReadPictureFile(Path("BASE.GIF"), p), 0);
  EXPECT_EQ(p.width, 16);
  EXPECT_EQ(ReadPictureFile(Path("MISSING.BMP"), p), kPicErrOpen);
  EXPECT_TRUE(p.Empty());
  EXPECT_EQ(WriteBmpFile(Sample(2, 2), Path("no/such/folder/x.bmp")), kPicErrBmpWrite);
  EXPECT_EQ(WriteJpegFile(Sample(2, 2), 80, Path("no/such/folder/x.jpg")), kPicErrJpegWrite);
  EXPECT_EQ(WriteBmpFile(Picture{}, Path("empty.bmp")), kPicErrBmpEmpty);
  EXPECT_EQ(WriteJpegFile(Picture{}, 80, Path("empty.jpg")), kPicErrJpegEmpty);
  EXPECT_FALSE(fs::exists(Path("empty.bmp")));
  // A failed write leaves no temporary file behind.
  size_t files = 0;
  for (auto &e : fs::directory_iterator(dir_.Path())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u);
}

// A named pipe given as a picture or a metafile is refused at once: reading it would wait
// for a writer that never comes. A device without a size reads as nothing.
TEST_F(PictureFiles, APipeOrDeviceIsNoPictureFile) {
  ASSERT_EQ(::mkfifo(Path("PIPE.BMP").c_str(), 0600), 0);
  std::vector<uint8_t> bytes;
  Picture p;
  Page page;
  for (const std::string &name : {Path("PIPE.BMP"), std::string("/dev/zero")}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadPictureBytes(name, bytes), name == "/dev/zero" ? 0 : kPicErrOpen);
    EXPECT_TRUE(bytes.empty());
    EXPECT_NE(ReadPictureFile(name, p), 0);
    EXPECT_TRUE(p.Empty());
    EXPECT_NE(ReadMetafileFile(name, page), 0);
  }
}

void Put32(std::vector<uint8_t> &v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

TEST_F(PictureFiles, BadPicturesGiveAnErrorId) {
  const auto bmp = Fixture("rgb24.bmp"), jpg = Fixture("base.jpg"), gif = Fixture("base.gif");
  auto cut = [](std::vector<uint8_t> v, size_t n) { v.resize(n); return v; };
  auto bmpLying = bmp;
  Put32(bmpLying, 18, 1000);  // 1000 x 1000 in a 630-byte file
  Put32(bmpLying, 22, 1000);
  auto bmpHuge = bmp;
  Put32(bmpHuge, 18, 0x7FFFFFFF);
  auto bmpRle = bmp;
  Put32(bmpRle, 30, 1);
  auto bmpDepth = bmp;
  bmpDepth[28] = 7;
  auto jpgHuge = jpg;  // the frame header's height and width
  for (size_t i = 2; i + 9 < jpgHuge.size(); ++i)
    if (jpgHuge[i] == 0xFF && (jpgHuge[i + 1] == 0xC0 || jpgHuge[i + 1] == 0xC2)) {
      jpgHuge[i + 5] = jpgHuge[i + 7] = 0xEA;
      jpgHuge[i + 6] = jpgHuge[i + 8] = 0x60;
      break;
    }
  auto gifHuge = gif;
  gifHuge[6] = gifHuge[7] = gifHuge[8] = gifHuge[9] = 0xFF;
  const struct {
    const char *what;
    std::vector<uint8_t> data;
    int32_t id;
  } cases[] = {
      {"empty", {}, kPicErrKind},
      {"text", {'h', 'e', 'l', 'l', 'o'}, kPicErrKind},
      {"BMP header only", cut(bmp, 30), kPicErrBmpDamaged},
      {"BMP rows cut", cut(bmp, bmp.size() - 1), kPicErrBmpDamaged},
      {"BMP lying size", bmpLying, kPicErrBmpDamaged},
      {"BMP beyond memory", bmpHuge, kPicErrBmpTooLarge},
      {"BMP run-length", bmpRle, kPicErrBmpKind},
      {"BMP odd depth", bmpDepth, kPicErrBmpKind},
      {"JPEG markers only", cut(jpg, 20), kPicErrJpegDamaged},
      {"JPEG cut in the data", cut(jpg, jpg.size() - 40), kPicErrJpegDamaged},
      {"JPEG beyond memory", jpgHuge, kPicErrJpegTooLarge},
      {"GIF header only", cut(gif, 13), kPicErrGifDamaged},
      {"GIF cut in the data", cut(gif, gif.size() - 10), kPicErrGifDamaged},
      {"GIF beyond memory", gifHuge, kPicErrGifTooLarge},
  };
  for (const auto &k : cases) {
    Picture p;
    EXPECT_EQ(DecodePicture(k.data.data(), k.data.size(), p), k.id) << k.what;
    EXPECT_TRUE(p.Empty() && p.pixels.empty()) << k.what;
  }
  // The memory limit holds for every decoder, before anything is allocated.
  PictureMemoryLimit = 16 * 12 * 4 - 1;
  for (const auto *data : {&bmp, &jpg, &gif}) {
    Picture p;
    EXPECT_NE(DecodePicture(data->data(), data->size(), p), 0);
    EXPECT_TRUE(p.pixels.empty());
  }
}

// A run-length coded BMP of w x h with a 16-colour palette around the given stream.
std::vector<uint8_t> RleBmp(int bpp, int w, int h, const std::vector<uint8_t> &stream) {
  std::vector<uint8_t> b(14 + 40 + 16 * 4, 0);
  b[0] = 'B', b[1] = 'M';
  Put32(b, 10, static_cast<uint32_t>(b.size()));
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<uint32_t>(w));
  Put32(b, 22, static_cast<uint32_t>(h));
  b[26] = 1, b[28] = static_cast<uint8_t>(bpp);
  Put32(b, 30, bpp == 8 ? 1 : 2);
  Put32(b, 34, static_cast<uint32_t>(stream.size()));
  Put32(b, 46, 16);
  for (uint32_t i = 0; i < 16; ++i) Put32(b, 54 + 4 * i, (i * 16) << 16 | (255 - i * 16) << 8 | (i * 37) % 256);
  b.insert(b.end(), stream.begin(), stream.end());
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  return b;
}

// Runs, literal pixels (odd and even counts), a move right and up over a whole row, ends of
// rows and the end mark.
const std::vector<uint8_t> kRle4 = {
    12, 0x12, 0, 0,                           // row 0: 1 2 1 2 ...
    0, 5, 0x34, 0x56, 0x70, 0, 7, 0xAA, 0, 0, // row 1: 3 4 5 6 7, then seven 10s
    0, 2, 3, 1,                               // to x 3 of row 3 (row 2 skipped)
    4, 0xF0, 0, 0,                            // row 3: 15 0 15 0 from x 3
    0, 3, 0x9B, 0xC0, 9, 0x55, 0, 0,          // row 4: 9 11 12, nine 5s
    2, 0x77, 0, 0, 0, 1};                     // row 5: two 7s, end
const std::vector<uint8_t> kRle8 = {
    3, 9, 0, 4, 1, 2, 3, 4, 0, 0,  // row 0: 9 9 9 1 2 3 4
    0, 3, 5, 6, 7, 0, 2, 15, 0, 0, // row 1: 5 6 7 (padded), 15 15
    0, 2, 2, 0, 4, 8, 0, 0, 0, 1}; // row 2: from x 2, four 8s, end

TEST_F(PictureFiles, RunLengthBmpAsImageMagickReadsIt) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
      {"rle8.bmp", Fixture("rle8.bmp")}, {"gen4.bmp", RleBmp(4, 12, 6, kRle4)}, {"gen8.bmp", RleBmp(8, 7, 3, kRle8)}};
  for (const auto &[name, bytes] : files) {
    SCOPED_TRACE(name);
    std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    const auto want = MagickPixels(Path(name));
    Picture p;
    ASSERT_EQ(DecodePicture(bytes.data(), bytes.size(), p), 0);
    ASSERT_EQ(p.pixels.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
      ASSERT_EQ(p.pixels[i], want[i]) << "pixel " << i % p.width << "," << i / p.width;
  }
  // Every row ended, the end mark missing: all is there.
  const auto noMark = RleBmp(4, 12, 6, std::vector<uint8_t>(kRle4.begin(), kRle4.end() - 2));
  Picture whole, p;
  ASSERT_EQ(DecodePicture(noMark.data(), noMark.size(), p), 0);
  const auto withMark = RleBmp(4, 12, 6, kRle4);
  ASSERT_EQ(DecodePicture(withMark.data(), withMark.size(), whole), 0);
  EXPECT_EQ(p.pixels, whole.pixels);
  // The fixture really holds runs: ImageMagick wrote it run-length coded.
  EXPECT_EQ(Identify("%C", dir_.Path("rle8.bmp")), "RLE");
}

TEST_F(PictureFiles, DamagedRunsAreRefused) {
  auto cut = [](std::vector<uint8_t> v, size_t n) { v.resize(n); return v; };
  auto topDown = RleBmp(4, 12, 6, kRle4);
  Put32(topDown, 22, static_cast<uint32_t>(-6));
  const auto rle8 = Fixture("rle8.bmp");
  const struct {
    const char *what;
    std::vector<uint8_t> data;
  } cases[] = {
      {"run past the stride", RleBmp(4, 12, 6, {17, 0x12, 0, 1})},
      {"run past the stride after a run", RleBmp(8, 7, 3, {5, 1, 4, 2, 0, 1})},
      {"literal pixels past the stride", RleBmp(8, 7, 3, {6, 1, 0, 3, 1, 2, 3, 0, 0, 1})},
      {"literal pixels past the stride at 4 bits", RleBmp(4, 12, 6, {10, 1, 0, 7, 1, 2, 3, 4, 0, 1})},
      {"run past the last row", RleBmp(8, 7, 3, {0, 0, 0, 0, 0, 0, 1, 1, 0, 1})},
      {"move past the stride", RleBmp(8, 7, 3, {0, 2, 9, 0, 0, 1})},
      {"move past the last row", RleBmp(8, 7, 3, {0, 2, 0, 4, 0, 1})},
      {"literal pixels cut", RleBmp(8, 7, 3, {0, 5, 1, 2})},
      {"move cut", RleBmp(8, 7, 3, {0, 2, 1})},
      {"last row not ended", RleBmp(4, 12, 6, cut(kRle4, kRle4.size() - 4))},
      {"no stream", RleBmp(4, 12, 6, {})},
      {"fixture cut in its last row", cut(rle8, rle8.size() - 4)},
      {"fixture cut in half", cut(rle8, rle8.size() / 2 + 1)},
      {"top-down", topDown},
  };
  for (const auto &k : cases) {
    Picture p;
    EXPECT_EQ(DecodePicture(k.data.data(), k.data.size(), p), kPicErrBmpDamaged) << k.what;
    EXPECT_TRUE(p.pixels.empty()) << k.what;
  }
}

// Palette index of pixel x, y in the width tests: runs, single pixels and a colour per row.
uint8_t PatternIndex(int x, int y, int colours) { return static_cast<uint8_t>((x / 3 + y) % 4 == 0 ? (x * 7 + y) % colours : y % colours); }

// Uncompressed 8-bit palette BMP of the pattern (ImageMagick keeps the palette when coding it).
std::vector<uint8_t> PatternBmp8(int w, int h) {
  const int stride = (w + 3) / 4 * 4;
  auto b = RleBmp(8, w, h, std::vector<uint8_t>(static_cast<size_t>(stride) * h, 0));
  Put32(b, 30, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b[14 + 40 + 64 + static_cast<size_t>(h - 1 - y) * stride + x] = PatternIndex(x, y, 16);
  return b;
}

// RLE4 coded as ImageMagick codes RLE8: every row to its padded length (the last run or
// literal passing the width), runs where the pixels repeat or alternate, literals elsewhere.
std::vector<uint8_t> PatternRle4(int w, int h) {
  const int stride = (w * 4 + 31) / 32 * 8;
  std::vector<uint8_t> s;
  for (int y = h - 1; y >= 0; --y) {
    std::vector<uint8_t> row(static_cast<size_t>(stride), 0);
    for (int x = 0; x < w; ++x) row[x] = PatternIndex(x, y, 16);
    for (int x = 0; x < stride;) {
      const int n = std::min(stride - x, 1 + (x + y) % 9);
      bool alternate = true;  // two pixels always are
      for (int i = 2; i < n && x + i < w; ++i) alternate = alternate && row[x + i] == row[x + i % 2];
      if (alternate) {
        s.push_back(static_cast<uint8_t>(n)), s.push_back(static_cast<uint8_t>(row[x] << 4 | (n > 1 ? row[x + 1] : 0)));
      } else {  // literal pixels, padded to a word
        s.push_back(0), s.push_back(static_cast<uint8_t>(n));
        const size_t bytes = (n + 1) / 2;
        for (int i = 0; i < n; i += 2) s.push_back(static_cast<uint8_t>(row[x + i] << 4 | (i + 1 < n ? row[x + i + 1] : 0)));
        if (bytes & 1) s.push_back(0);
      }
      x += n;
    }
    s.push_back(0), s.push_back(0);
  }
  s.push_back(0), s.push_back(1);
  return RleBmp(4, w, h, s);
}

// Rows coded to the padded length at every width: ImageMagick's own RLE8 files and RLE4 of
// the generator read pixel for pixel as ImageMagick reads the uncoded pictures (its own
// reader takes the runs past the width wrongly, so the uncoded file is the measure).
TEST_F(PictureFiles, RunLengthRowsCodedToThePaddedLength) {
  std::vector<std::string> plain, rle8, rle4;
  std::vector<std::pair<int, int>> sizes;
  auto save = [&](const std::string &name, const std::vector<uint8_t> &bytes) {
    std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    return Path(name);
  };
  for (int w = 1; w <= 70; ++w)
    for (int h : {1, 2, 7}) {
      const std::string stem = std::to_string(w) + "x" + std::to_string(h);
      sizes.emplace_back(w, h);
      plain.push_back(save("p" + stem + ".bmp", PatternBmp8(w, h)));
      rle8.push_back(Path("r" + stem + ".bmp"));
      rle4.push_back(save("q" + stem + ".bmp", PatternRle4(w, h)));
    }
  std::string out;
  std::vector<std::string> code = {"/usr/bin/convert"};  // one convert codes them all
  code.insert(code.end(), plain.begin(), plain.end());
  code.insert(code.end(), {"-compress", "RLE", "+adjoin", "BMP3:" + Path("r%dx.bmp")});
  ASSERT_EQ(RunProgram(code, out), 0) << out;
  for (size_t i = 0; i < plain.size(); ++i) fs::rename(Path("r" + std::to_string(i) + "x.bmp"), rle8[i]);
  EXPECT_EQ(Identify("%C %z", rle8[12]), "RLE 8");  // width 5: rows coded past the width
  // The command of a plate's own pictures, at a width not a multiple of four.
  const size_t fiveBySeven = 4 * 3 + 2;
  ASSERT_EQ(sizes[fiveBySeven], std::make_pair(5, 7));
  ASSERT_EQ(RunProgram({"/usr/bin/convert", plain[fiveBySeven], "-type", "Palette", "-compress", "RLE",
                        "BMP3:" + Path("o.bmp")}, out), 0);
  // ImageMagick's pixels of every uncoded picture, one after the other.
  std::vector<std::string> args = {"/usr/bin/convert"};
  args.insert(args.end(), plain.begin(), plain.end());
  args.insert(args.end(), {"-depth", "8", "txt:"});
  ASSERT_EQ(RunProgram(args, out), 0);
  std::vector<std::vector<uint32_t>> want(1);
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("# ImageMagick", 0) == 0) {
      if (!want.back().empty()) want.emplace_back();
      continue;
    }
    const size_t open = line.find(": (");
    if (open == std::string::npos) continue;
    std::istringstream v(line.substr(open + 3));
    uint32_t c[3] = {0, 0, 0};
    char sep = 0;
    v >> c[0] >> sep >> c[1] >> sep >> c[2];
    want.back().push_back(0xFF000000u | c[0] << 16 | c[1] << 8 | c[2]);
  }
  ASSERT_EQ(want.size(), plain.size());
  auto same = [&](const std::string &file, size_t k) {
    SCOPED_TRACE(file);
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Picture p;
    ASSERT_EQ(DecodePicture(bytes.data(), bytes.size(), p), 0);
    ASSERT_EQ(p.width, sizes[k].first);
    ASSERT_EQ(p.height, sizes[k].second);
    ASSERT_EQ(p.pixels.size(), want[k].size());
    for (size_t i = 0; i < p.pixels.size(); ++i)
      ASSERT_EQ(p.pixels[i], want[k][i]) << "pixel " << i % p.width << "," << i / p.width;
  };
  for (size_t k = 0; k < plain.size(); ++k) {
    same(rle8[k], k);
    same(rle4[k], k);
  }
  same(Path("o.bmp"), fiveBySeven);
}

// 32 bits with an alpha mask in a V5 or V4 header keep the alpha; the same pixels stored
// plain stay opaque, as ImageMagick reads them all.
TEST_F(PictureFiles, AlphaOf32BitBmp) {
  const auto v5 = Fixture("alpha32.bmp");
  ASSERT_EQ(v5[14], 124);
  auto v4 = v5;  // the V5 fields after the first 108 bytes of the header left out
  v4.erase(v4.begin() + 14 + 108, v4.begin() + 14 + 124);
  Put32(v4, 2, static_cast<uint32_t>(v4.size()));
  Put32(v4, 10, v5[10] - 16u);
  Put32(v4, 14, 108);
  for (const auto &[name, alpha] : {std::pair{"v5", v5}, std::pair{"v4", v4}}) {
    auto plain = alpha;
    Put32(plain, 30, 0);
    for (const auto &[kind, bytes] : {std::pair{"alpha", alpha}, std::pair{"plain", plain}}) {
      const std::string file = std::string(name) + kind + ".bmp";
      SCOPED_TRACE(file);
      std::ofstream(Path(file), std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
      Picture p;
      ASSERT_EQ(DecodePicture(bytes.data(), bytes.size(), p), 0);
      EXPECT_EQ(p.pixels, MagickPixels(Path(file)));
    }
    Picture p;
    ASSERT_EQ(DecodePicture(alpha.data(), alpha.size(), p), 0);
    EXPECT_EQ(p.At(0, 0) >> 24, 127u) << name;
    EXPECT_EQ(p.At(1, 1), 0xFF0000FFu) << name;
  }
}

// A frame of 4 x 4 at 2,1 on a screen of 8 x 6 whose background is the second colour: the
// screen around the frame takes that colour, as ImageMagick lays the frame on its screen.
TEST_F(PictureFiles, GifScreenAroundTheFrameTakesTheBackground) {
  const auto gif = Fixture("screen.gif");
  Picture p;
  ASSERT_EQ(DecodePicture(gif.data(), gif.size(), p), 0);
  ASSERT_EQ(p.width, 8);
  ASSERT_EQ(p.height, 6);
  std::string out;
  ASSERT_EQ(RunProgram({"/usr/bin/convert", VX_FIXTURES "/pictures/screen.gif", "-flatten", Path("screen.png")}, out), 0);
  EXPECT_EQ(p.pixels, MagickPixels(Path("screen.png")));
  EXPECT_EQ(p.At(0, 0), 0xFF0000FFu);
  EXPECT_EQ(p.At(3, 2), 0xFFFF0000u);
}

// A JPEG is decoded at the largest reduction by 2, 4 or 8 that still covers what is wanted,
// each pixel as djpeg -scale gives it; the picture's own size comes back whatever the scale.
TEST_F(PictureFiles, ReducedJpegDecodeCoversWhatIsWanted) {
  const std::string file = Path("gradient.jpg");
  ASSERT_EQ(WriteJpegFile(Sample(801, 601), 90, file), 0);
  const struct {
    int32_t minW, minH;
    int32_t w, h;  // decoded
  } cases[] = {
      {0, 0, 801, 601},    {150, 112, 201, 151}, {101, 76, 101, 76}, {102, 1, 201, 151}, {1, 77, 201, 151},
      {401, 301, 401, 301}, {402, 10, 801, 601},  {801, 601, 801, 601}, {5000, 5000, 801, 601},
  };
  for (const auto &k : cases) {
    int called = 0;
    const WantedSize wanted = [&](int32_t w, int32_t h, int32_t &minW, int32_t &minH) {
      EXPECT_EQ(w, 801);
      EXPECT_EQ(h, 601);
      ++called;
      minW = k.minW, minH = k.minH;
    };
    Picture p;
    int32_t fw = 0, fh = 0;
    ASSERT_EQ(ReadPictureFileCovering(file, wanted, p, fw, fh), 0);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(p.width, k.w) << k.minW << "x" << k.minH;
    EXPECT_EQ(p.height, k.h) << k.minW << "x" << k.minH;
    EXPECT_EQ(fw, 801);
    EXPECT_EQ(fh, 601);
  }
  // The same pixels as libjpeg's own tool at that scale.
  for (const char *scale : {"1/2", "1/4", "1/8"}) {
    const int d = scale[2] - '0';
    Picture p;
    int32_t fw = 0, fh = 0;
    ASSERT_EQ(ReadPictureFileCovering(
                  file, [d](int32_t w, int32_t h, int32_t &mw, int32_t &mh) { mw = (w + d - 1) / d, mh = (h + d - 1) / d; },
                  p, fw, fh),
              0);
    std::string out;
    ASSERT_EQ(RunProgram({"/usr/bin/djpeg", "-scale", scale, "-pnm", "-outfile", Path("s.ppm"), file}, out), 0)
        << "libjpeg-turbo-progs is needed (scripts/setup.sh test)";
    std::ifstream ppm(Path("s.ppm"), std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    ppm >> magic >> w >> h >> max;
    ppm.get();
    ASSERT_EQ(w, p.width) << scale;
    ASSERT_EQ(h, p.height) << scale;
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    ppm.read(reinterpret_cast<char *>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    size_t differ = 0;
    for (size_t i = 0; i < p.pixels.size(); ++i)
      differ += p.pixels[i] != (0xFF000000u | uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2]);
    EXPECT_EQ(differ, 0u) << scale;
  }
  // Other kinds whole; a picture beyond the memory limit is refused as before, unasked.
  ASSERT_EQ(WriteBmpFile(Sample(40, 30), Path("b.bmp")), 0);
  const WantedSize tiny = [](int32_t, int32_t, int32_t &mw, int32_t &mh) { mw = mh = 1; };
  Picture p;
  int32_t fw = 0, fh = 0;
  ASSERT_EQ(ReadPictureFileCovering(Path("b.bmp"), tiny, p, fw, fh), 0);
  EXPECT_EQ(p.width, 40);
  EXPECT_EQ(fw, 40);
  EXPECT_EQ(fh, 30);
  PictureMemoryLimit = size_t(801) * 601 * 4 - 1;
  int called = 0;
  EXPECT_EQ(ReadPictureFileCovering(file, [&](int32_t, int32_t, int32_t &mw, int32_t &mh) { ++called, mw = mh = 1; }, p,
                                    fw, fh),
            kPicErrJpegTooLarge);
  EXPECT_EQ(called, 0);
  EXPECT_TRUE(p.pixels.empty());
  PictureMemoryLimit = limit_;
  const auto cut = Fixture("base.jpg");
  EXPECT_EQ(DecodePictureCovering(cut.data(), cut.size() - 40, tiny, p, fw, fh), kPicErrJpegDamaged);
}

TEST_F(PictureFiles, TopDownBmp) {
  auto bmp = Fixture("rgb24.bmp");
  Picture up, down;
  ASSERT_EQ(DecodeBmp(bmp.data(), bmp.size(), up), 0);
  // The same rows in the other order with a negative height.
  const size_t stride = 48;
  std::vector<uint8_t> flipped(bmp.begin(), bmp.begin() + 54);
  for (int y = 11; y >= 0; --y) flipped.insert(flipped.end(), bmp.begin() + 54 + y * stride, bmp.begin() + 54 + (y + 1) * stride);
  Put32(flipped, 22, static_cast<uint32_t>(-12));
  ASSERT_EQ(DecodeBmp(flipped.data(), flipped.size(), down), 0);
  EXPECT_EQ(up.pixels, down.pixels);
}

}  // namespace
