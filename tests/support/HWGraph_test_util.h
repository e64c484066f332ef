// Shared by the picture tests: a folder with its settings saved and restored, pictures made
// on the spot, a scripted image box and ImageMagick as the reader of written files.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/vx_tmpdir.h"
#include "platform/gdi/VxPicture.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HSstr1_test_run.h"
#include "support/HWGraph.h"
#include "support/HWpos.h"

namespace pictest {

namespace fs = std::filesystem;

// A colour ramp with a dark square, so scaling errors show.
inline vxgdi::Picture Ramp(int32_t w, int32_t h) {
  vxgdi::Picture p;
  p.width = w;
  p.height = h;
  p.pixels.resize(static_cast<size_t>(w) * h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const bool square = x > w / 4 && x < w / 2 && y > h / 4 && y < h / 2;
      const uint32_t r = square ? 20 : static_cast<uint32_t>(x * 255 / w);
      const uint32_t g = square ? 20 : static_cast<uint32_t>(y * 255 / h);
      p.pixels[static_cast<size_t>(y) * w + x] = 0xFF000000u | r << 16 | g << 8 | 0x60;
    }
  return p;
}

inline void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string RunTool(const std::vector<std::string> &args) {
  std::string out;
  EXPECT_EQ(RunProgram(args, out), 0) << args[0] << " is needed (scripts/setup.sh test)";
  return out;
}

// ImageMagick's view of a file: "JPEG 150 75" or with "%Q" the quality it estimates.
inline std::string Identify(const std::string &format, const std::string &file) {
  return RunTool({"/usr/bin/identify", "-format", format, file});
}

// Message boxes shown: caption "|" text.
inline std::vector<std::string> &Boxes() {
  static std::vector<std::string> boxes;
  return boxes;
}
inline int RecordBox(const std::string &caption, const std::string &text, int, intptr_t) {
  Boxes().push_back(caption + "|" + text);
  return kIdOk;
}

// Settings, folders, hooks and the message table as a test found them, put back after it.
class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    ASSERT_EQ(LoadMessageFile(VX_SOURCE_DIR "/data/VENDRIX2.MSG", kMessagesReset, 'E'), 0);
  }
  void TearDown() override {
    ShowMaxGraphMB = maxMb_;
    GraphSizeRequest = request_;
    GraphDrive = drive_;
    ShowGraphSize = showSize_;
    CopyImage = copyImage_;
    GraphTextLines = textLines_;
    LastPictureFile = lastFile_;
    LastPictureSize = lastSize_;
    PoolPath = pool_;
    TempDir = temp_;
    MsgBoxHook = msgBox_;
    AskMoreOptionsHook_Set(nullptr);
    vxgdi::PictureMemoryLimit = memLimit_;
    ClearMessageTable();
  }
  // The picture settings at their start values, message boxes recorded.
  void StartValues() {
    Boxes().clear();
    MsgBoxHook = &RecordBox;
    LastPictureFile.clear();
    LastPictureSize.clear();
    ShowMaxGraphMB = 20;
    GraphSizeRequest = true;
    ShowGraphSize = true;
    GraphTextLines = 1;
    CopyImage = 0;
  }
  std::string Path(const std::string &name) const { return dir_.Path(name); }
  // A picture written by the project's own writers (checked against ImageMagick elsewhere).
  std::string Bmp(const std::string &name, int32_t w, int32_t h) const {
    const std::string p = Path(name);
    EXPECT_EQ(vxgdi::WriteBmpFile(Ramp(w, h), p), 0);
    return p;
  }
  std::string Jpeg(const std::string &name, int32_t w, int32_t h, int quality = 90) const {
    const std::string p = Path(name);
    EXPECT_EQ(vxgdi::WriteJpegFile(Ramp(w, h), quality, p), 0);
    return p;
  }

  VxTempDir dir_{"vx_graph_"};

 private:
  int32_t maxMb_ = ShowMaxGraphMB, drive_ = GraphDrive, copyImage_ = CopyImage;
  bool request_ = GraphSizeRequest, showSize_ = ShowGraphSize;
  uint8_t textLines_ = GraphTextLines;
  std::string lastFile_ = LastPictureFile, lastSize_ = LastPictureSize, pool_ = PoolPath, temp_ = TempDir;
  MsgBoxHookFn msgBox_ = MsgBoxHook;
  size_t memLimit_ = vxgdi::PictureMemoryLimit;
};

}  // namespace pictest
