// Fuzz target for the vector set readers. Input: one byte choosing the set (even: a
// coastline set D3, odd: the place set D4), two 32-bit little-endian lengths, then the .TAB
// bytes, the .SEG bytes and the rest as .VEC. Whatever the bytes: no read outside the
// files, the result 0 or an error on the stack, every drawn point on the paper.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "common/vx_fuzz_lines.h"
#include "common/vx_tmp.h"
#include "map/MP_open.h"
#include "map/MapContext.h"
#include "map/MapLayers.h"
#include "map/MapObjects.h"
#include "map/MapVectors.h"
#include "support/hserr2.h"

namespace map_vectors_fuzz {

inline const std::string &Folder() {
  static const std::string dir = VxMakeTempFolder("mapvectorsfuzz");
  return dir;
}

inline void Check(bool ok, int line = __builtin_LINE()) { VxFuzzCheck(ok, "map vectors", line); }

inline void Put(const std::string &name, const uint8_t *p, size_t n) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(p), static_cast<std::streamsize>(n));
}

inline uint32_t Le(const uint8_t *p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }

// The bytes of a set in the target's input layout.
inline std::vector<uint8_t> Pack(bool places, const std::string &tab, const std::string &seg, const std::string &vec) {
  std::vector<uint8_t> out{static_cast<uint8_t>(places ? 1 : 0)};
  for (size_t n : {tab.size(), seg.size()})
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
  out.insert(out.end(), tab.begin(), tab.end());
  out.insert(out.end(), seg.begin(), seg.end());
  out.insert(out.end(), vec.begin(), vec.end());
  return out;
}

inline void CheckPage(const vxgdi::Page &page, const MapView &v) {
  for (const vxgdi::Record &r : page.records) {
    const vxgdi::Point *p = nullptr;
    if (auto *m = std::get_if<vxgdi::RecMoveTo>(&r)) p = &m->p;
    if (auto *l = std::get_if<vxgdi::RecLineTo>(&r)) p = &l->p;
    if (p) Check(p->x >= v.OffsetX && p->x <= v.OffsetX + v.DrawWidth + 1 && p->y >= v.OffsetY && p->y <= v.OffsetY + v.DrawHeight);
  }
}

}  // namespace map_vectors_fuzz

inline int MapVectorsFuzzOne(const uint8_t *data, size_t size) {
  using namespace map_vectors_fuzz;
  if (Folder().empty() || size < 9) return 0;
  CreateErrorStack();
  ClearErrorStack();
  ResetMapContext();
  MapCtx.SourcePath = Folder() + "/";
  const bool places = (data[0] & 1) != 0;
  const int n = places ? 4 : 3;
  const size_t tabLen = std::min<size_t>(Le(data + 1), size - 9);
  const size_t segLen = std::min<size_t>(Le(data + 5), size - 9 - tabLen);
  const uint8_t *p = data + 9;
  const std::string base = MapCtx.SourcePath + "D" + std::to_string(n);
  Put(base + ".TAB", p, tabLen);
  Put(base + ".SEG", p + tabLen, segLen);
  Put(base + ".VEC", p + tabLen + segLen, size - 9 - tabLen - segLen);
  for (int t = 1; t <= kObjectTypeCount; ++t) {
    ObjectTypeDef &d = MapCtx.ObjectTypes[t];
    d.DataClass = 1, d.DataType = t <= 128 ? 1 : 2, d.Show = d.LabelShow = true;
    d.Size = 1, d.ShowFrom = d.LabelFrom = 1 << 30;
  }
  if (OpenVectorSet(VectorIndexLists[n], n) == 0) {
    ClearErrorStack();
    for (int frame = 0; frame < 2; ++frame) {
      MapView v;
      v.PaperWidth = v.PaperHeight = 1000;
      v.Aspect = 1;
      const MapFrame f = frame == 0 ? MapFrame{0, 36000, 1296000, 612000} : MapFrame{3600, 39600, 18000, 54000};
      SetMapFrame(v, f, false, true, false);
      v.CoastLevel = 3;  // the seeds hold set 3 whatever the frame
      vxgdi::Page page;
      vxgdi::Canvas canvas(page);
      const int32_t r = places ? DrawDetailLayer(v, canvas, 0, 0) : DrawCoastlines(v, canvas, 0);
      Check(r == 0 || ErrorPending());
      CheckPage(page, v);
      ClearErrorStack();
    }
  }
  for (RecordList &l : VectorIndexLists)
    if (IsListRegistered(l)) FreeRecordList(l);
  ClearErrorStack();
  ResetMapContext();
  return 0;
}

#ifdef VX_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) { return MapVectorsFuzzOne(data, size); }
#endif
