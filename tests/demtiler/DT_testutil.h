// Shared helpers of the demtiler tests: a scratch folder as the current folder, small tile
// geometries, tiles written and read as 16-bit values, and a recorder of the reports.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/vx_tmp.h"
#include "demtiler/DTBand.h"
#include "demtiler/DTConv.h"
#include "engine/HDUSE_testutil.h"
#include "support/HSstr1.h"

namespace dttest {

namespace fs = std::filesystem;
using tabletest::ReadBytes;
using tabletest::RunProgram;
using tabletest::WriteBytes;

// Wide tiles 120 x 240, south tiles 360 x 120, chunks of 360 bytes: every step has
// several bands and the two kinds differ in size.
inline DemGeometry SmallGeometry() { return DemGeometry{120, 240, 360, 120, 360}; }

inline std::vector<uint8_t> Encode(const std::vector<int16_t> &v, bool bigEndian) {
  std::vector<uint8_t> b(v.size() * 2);
  for (size_t i = 0; i < v.size(); ++i) {
    const uint16_t u = static_cast<uint16_t>(v[i]);
    b[2 * i + (bigEndian ? 1 : 0)] = static_cast<uint8_t>(u & 0xFF);
    b[2 * i + (bigEndian ? 0 : 1)] = static_cast<uint8_t>(u >> 8);
  }
  return b;
}

inline std::vector<int16_t> ReadLE(const fs::path &p) {
  const std::vector<uint8_t> b = ReadBytes(p);
  std::vector<int16_t> v(b.size() / 2);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int16_t>(static_cast<uint16_t>(b[2 * i] | (b[2 * i + 1] << 8)));
  return v;
}

// Everything a job reported, by step.
struct Recorder {
  std::array<std::string, 3> labels;
  std::array<int32_t, 3> gaugeMax{}, gauge{};
  std::array<bool, 3> boxes{true, true, true};
  std::vector<std::string> inputs;
  std::vector<std::array<std::string, 3>> outputs;
  int inputCleared = 0;
  int cancelAfter = -1;  // asks answered before the cancel; -1 never
  int asks = 0;

  DemProgress Progress() {
    DemProgress p;
    p.label = [this](int s, const std::string &t) { labels[static_cast<size_t>(s)] = t; };
    p.gaugeMax = [this](int s, int32_t m) { gaugeMax[static_cast<size_t>(s)] = m; };
    p.gauge = [this](int s, int32_t v) { gauge[static_cast<size_t>(s)] = v; };
    p.stepBox = [this](int s, bool c) { boxes[static_cast<size_t>(s)] = c; };
    p.fields = [this](const std::string &in, const std::array<std::string, 3> &out) {
      inputs.push_back(in);
      outputs.push_back(out);
    };
    p.inputCleared = [this] { ++inputCleared; };
    p.cancelled = [this] { return cancelAfter >= 0 && asks++ >= cancelAfter; };
    return p;
  }
};

// A scratch folder as the current folder; the start folder is restored afterwards.
class DemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = VxTempTemplate("vxdem");
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    dir_ = t;
    oldCwd_ = fs::current_path();
    oldProgramDir_ = ProgramDir;
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(oldCwd_);
    ProgramDir = oldProgramDir_;
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Path(const std::string &name) const { return (dir_ / name).string(); }
  // Names in the scratch folder other than the ones given: leftovers of failed writes.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_, oldCwd_;
  std::string oldProgramDir_;
};

}  // namespace dttest
