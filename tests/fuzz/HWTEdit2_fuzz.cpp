// Fuzz target for the text editor's readers of outside files. The first byte picks what the
// rest is:
//   0  ".WS" (or any) text for the conversion into a full-size target;
//   1  the same into a small target, so that the end of the target is reached;
//   2  a text file loaded into the editor's lines, then stored again.
// Nothing may read or write outside its buffers; what is stored must load again.
//
// libFuzzer build: see cmake/Fuzz.cmake; seeds in tests/fixtures/fuzz/HWTEdit2.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/vx_tmp.h"
#include "support/HWTEdit2.h"
#include "support/hserr2.h"

namespace tedit_fuzz {

inline void Check(bool ok) {
  if (!ok) std::abort();
}

inline const std::string &File() {
  static const std::string name = [] {
    std::string t = VxTempTemplate("vx_tedit_fuzz_");
    if (!mkdtemp(t.data())) t = "/tmp";
    return t + "/FUZZ.TXT";
  }();
  return name;
}

inline void Convert(const uint8_t *data, size_t size, size_t capacity) {
  // The source sits at the end of its own allocation, so a read past it is caught.
  std::unique_ptr<uint8_t[]> src(new uint8_t[size ? size : 1]);
  std::copy_n(data, size, src.get());
  std::unique_ptr<uint8_t[]> dst(new uint8_t[capacity]);
  for (bool lineEnds : {false, true}) {
    auto n = static_cast<int32_t>(size);
    ConvertWsText(n, src.get(), dst.get(), lineEnds, capacity);
    Check(n >= 0 && static_cast<size_t>(n) <= capacity);
  }
}

inline void LoadAndStore(const uint8_t *data, size_t size) {
  {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(File()).parent_path(), ec);
    std::ofstream o(File(), std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  }
  EditLines lines;
  const bool loaded = LoadMemoFile(File(), lines, nullptr, true);
  Check(loaded == (size <= static_cast<size_t>(kEditTextMax)));
  std::vector<uint8_t> buffer(kEditBufferSize);
  int32_t length = 0;
  if (MemoToBuffer(buffer.data(), lines, length) != 0) {
    Check(MemoBufferLength(lines) > kEditTextMax);
  } else {
    Check(length >= 1 && length <= kEditTextMax && buffer[static_cast<size_t>(length - 1)] == kEditEndMark);
    // What was stored splits into the same lines, trailing empty lines aside.
    EditLines again = SplitEditText(buffer.data(), static_cast<size_t>(length));
    EditLines trimmed = lines;
    while (!trimmed.empty() && trimmed.back().empty()) trimmed.pop_back();
    Check(again.size() == trimmed.size());
  }
  ClearErrorStack();
}

inline int Run(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  CreateErrorStack();
  switch (data[0] % 3) {
    case 0: Convert(data + 1, size - 1, kEditBufferSize); break;
    case 1: Convert(data + 1, size - 1, 7); break;
    default: LoadAndStore(data + 1, size - 1); break;
  }
  return 0;
}

}  // namespace tedit_fuzz

#ifndef VX_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) { return tedit_fuzz::Run(data, size); }
#endif
