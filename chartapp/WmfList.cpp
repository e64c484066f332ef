#include "chartapp/WmfList.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "chartapp/ChartRun.h"
#include "support/HSDsk17.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"

namespace {

struct WmfName {
  int32_t function;
  const char *name;
};

constexpr WmfName kWmfNames[] = {
    {0x0000, "THATSALL"}, {0x001E, "SAVEDC"}, {0x0035, "REALIZEPALETTE"},
    {0x0037, "SETPALENTRIES"}, {0x004F, "STARTPAGE"}, {0x0050, "ENDPAGE"},
    {0x0052, "ABORTDOC"}, {0x005E, "ENDDOC"}, {0x00F7, "CREATEPALETTE"},
    {0x00F8, "CREATEBRUSH"}, {0x0102, "SETBKMODE"}, {0x0103, "SETMAPMODE"},
    {0x0104, "SETROP2"}, {0x0105, "SETRELABS"}, {0x0106, "SETPOLYFILLMODE"},
    {0x0107, "SETSTRETCHBLTMODE"}, {0x0108, "SETTEXTCHAREXTRA"}, {0x0127, "RESTOREDC"},
    {0x012A, "INVERTREGION"}, {0x012B, "PAINTREGION"}, {0x012C, "SELECTCLIPREGION"},
    {0x012D, "SELECTOBJECT"}, {0x012E, "SETTEXTALIGN"}, {0x0139, "RESIZEPALETTE"},
    {0x0142, "DIBCREATEPATTERNBRUSH"}, {0x014C, "RESETDC"}, {0x014D, "STARTDOC"},
    {0x01F0, "DELETEOBJECT"}, {0x01F9, "CREATEPATTERNBRUSH"}, {0x0201, "SETBKCOLOR"},
    {0x0209, "SETTEXTCOLOR"}, {0x020A, "SETTEXTJUSTIFICATION"}, {0x020B, "SETWINDOWORG"},
    {0x020C, "SETWINDOWEXT"}, {0x020D, "SETVIEWPORTORG"}, {0x020E, "SETVIEWPORTEXT"},
    {0x020F, "OFFSETWINDOWORG"}, {0x0211, "OFFSETVIEWPORTORG"}, {0x0213, "LINETO"},
    {0x0214, "MOVETO"}, {0x0220, "OFFSETCLIPRGN"}, {0x0228, "FILLREGION"},
    {0x0231, "SETMAPPERFLAGS"}, {0x0234, "SELECTPALETTE"}, {0x02FA, "CREATEPENINDIRECT"},
    {0x02FB, "CREATEFONTINDIRECT"}, {0x02FC, "CREATEBRUSHINDIRECT"},
    {0x02FD, "CREATEBITMAPINDIRECT"}, {0x0324, "POLYGON"}, {0x0325, "POLYLINE"},
    {0x0410, "SCALEWINDOWEXT"}, {0x0412, "SCALEVIEWPORTEXT"}, {0x0415, "EXCLUDECLIPRECT"},
    {0x0416, "INTERSECTCLIPRECT"}, {0x0418, "ELLIPSE"}, {0x0419, "FLOODFILL"},
    {0x041B, "RECTANGLE"}, {0x041F, "SETPIXEL"}, {0x0429, "FRAMEREGION"},
    {0x0436, "ANIMATEPALETTE"}, {0x0521, "TEXTOUT"}, {0x0538, "POLYPOLYGON"},
    {0x0548, "EXTFLOODFILL"}, {0x061C, "ROUNDRECT"}, {0x061D, "PATBLT"}, {0x0626, "ESCAPE"},
    {0x062F, "DRAWTEXT"}, {0x06FE, "CREATEBITMAP"}, {0x06FF, "CREATEREGION"},
    {0x0817, "ARC"}, {0x081A, "PIE"}, {0x0830, "CHORD"}, {0x0922, "BITBLT"},
    {0x0940, "DIBBITBLT"}, {0x0A32, "TEXT(?)"}, {0x0B23, "STRETCHBLT"},
    {0x0B41, "DIBSTRETCHBLT"}, {0x0D33, "SETDIBTODEV"}, {0x0E32, "EXTTEXTOUT"},
    {0x0F43, "STRETCHDIB"},
};
static_assert(sizeof kWmfNames / sizeof kWmfNames[0] == 80);

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kPlaceableSize = 22;
constexpr size_t kHeaderSize = 18;

uint32_t U16(const uint8_t *p) { return p[0] | p[1] << 8; }
uint32_t U32(const uint8_t *p) { return U16(p) | U16(p + 2) << 16; }

std::string Padded(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

// Bytes from `from` up to the first zero byte, at most `limit`, never past the record.
std::string ZeroEnded(const std::vector<uint8_t> &p, size_t from, size_t limit) {
  std::string s;
  for (size_t i = from; i < p.size() && s.size() < limit && p[i] != 0; ++i) s += char(p[i]);
  return s;
}

// `count` bytes from `from`, cut at the end of the record.
std::string Counted(const std::vector<uint8_t> &p, size_t from, size_t count) {
  if (from >= p.size()) return {};
  count = std::min(count, p.size() - from);
  return std::string(reinterpret_cast<const char *>(p.data() + from), count);
}

std::string Params(int32_t function, const std::vector<uint8_t> &p) {
  const size_t words = p.size() / 2;
  auto word = [&](size_t i) { return U16(p.data() + 2 * i); };
  std::string s;
  switch (function) {
    case 0x02FB: {
      const int32_t height = std::abs(static_cast<int16_t>(word(0)));
      s += IntStr(height, 6);
      for (size_t i = 1; i < 9 && i < words; ++i) s += IntStr(static_cast<int32_t>(word(i)), 6);
      const std::string face = ZeroEnded(p, 18, 126);
      s += " = \"" + face + "\"";
      double pt = height;
      if (face.find("Courier") != std::string::npos) pt /= 3.58;
      if (face.find("Times") != std::string::npos) pt /= 3.583;
      if (face.find("Arial") != std::string::npos) pt /= 3.5;
      s += " (" + RealStr(pt, 0, 1) + "pt)";
      return s;
    }
    case 0x0521:
      return " = \"" + Counted(p, 2, std::min<uint32_t>(word(0) & 0xFF, 127)) + "\"";
    case 0x0A32: {
      for (size_t i = 0; i < 4 && i < words; ++i) s += IntStr(static_cast<int32_t>(word(i)), 6);
      const size_t n = words > 2 ? std::min<uint32_t>(word(2) & 0xFF, 127) : 0;
      return s + " = \"" + Counted(p, 8, n) + "\"";
    }
    case 0x0626:
      return " (not shown)";
    case 0x0B41:
      return " (bitmap not shown)";
    default:
      for (size_t i = 0; i < words; ++i) s += IntStr(static_cast<int32_t>(word(i)), 8);
      return s;
  }
}

int32_t ListRecords(BinFile &in, std::string &out) {
  const int64_t fileSize = BinFileSize(in);
  int64_t pos = kPlaceableSize + kHeaderSize;
  std::vector<uint8_t> params;
  while (pos < fileSize) {
    uint8_t head[6];
    if (fileSize - pos < 6) return kWmfListPastEnd;
    if (int32_t r = TransferBlock(head, 6, in, false)) return r;
    pos += 6;
    const uint32_t size = U32(head);
    const int32_t function = static_cast<int32_t>(U16(head + 4));
    if (size < 3) return kWmfListSizeBelow3;
    const int64_t bytes = (static_cast<int64_t>(size) - 3) * 2;
    if (bytes > fileSize - pos) return kWmfListPastEnd;
    params.resize(static_cast<size_t>(bytes));
    if (bytes > 0)
      if (int32_t r = TransferBlock(params.data(), bytes, in, false)) return r;
    pos += bytes;
    std::string line = "; $" + HexStr(function) + " (" + WmfRecordName(function) + ") - " +
                       IntStr(static_cast<int32_t>(size - 3)) + " params : ";
    if (size > 3) line += Params(function, params);
    out += line + "\r\n";
    if (function == 0) break;  // the end record: what follows belongs to no record
  }
  return 0;
}

}  // namespace

std::string WmfRecordName(int32_t function) {
  for (const WmfName &n : kWmfNames)
    if (n.function == function) return n.name;
  return "[unknown function]";
}

int32_t WmfToText(const std::string &fileName) {
  // The metafile as named: a forced extension could pick another file of that name in
  // another letter case.
  std::string n = fileName;
  if (ExtPart(n).empty()) ForceExt(n, "WMF", static_cast<int>(kFileNameMax));
  std::string t = n;
  ForceExt(t, "TXT", static_cast<int>(kFileNameMax));
  BinFile in;
  if (int32_t r = OpenBinFile(n, in, true, true, 0)) return r;
  uint8_t h[kPlaceableSize + kHeaderSize];
  if (int32_t r = TransferBlock(h, sizeof h, in, false)) {
    CloseFileQuiet(in);
    return r;
  }
  uint32_t check = 0;
  for (size_t i = 0; i < 10; ++i) check ^= U16(h + 2 * i);
  const uint32_t sum = U16(h + 20);
  const uint8_t *m = h + kPlaceableSize;
  auto i16 = [&](size_t at) { return static_cast<int32_t>(static_cast<int16_t>(U16(h + at))); };
  const std::vector<std::string> lines = {
      "; WMF > Morvanta/Graph translater : " + n,
      U32(h) == kPlaceableKey ? "; [Key OK]" : "; [Key invalid]",
      "; Meta Units / inch " + IntStr(static_cast<int32_t>(U16(h + 14)), 5),
      Padded("; Box - x start", 23) + IntStr(i16(6), 5),
      Padded("; Box - y start", 23) + IntStr(i16(8), 5),
      Padded("; Box - x end", 23) + IntStr(i16(10), 5),
      Padded("; Box - y end", 23) + IntStr(i16(12), 5),
      Padded("; Header Check sum", 23) + IntStr(static_cast<int32_t>(sum), 5) +
          (sum == check ? " * OK " : " * Not OK "),
      "; *** Header *** ",
      U16(m) != 0 ? "; Type                File" : "; Type                Screen",
      Padded("; Header size", 24) + IntStr(static_cast<int32_t>(U16(m + 2)), 5),
      Padded("; Version", 24) + HexStr(static_cast<int32_t>(U16(m + 4))),
      Padded("; File size", 24) + IntStr(static_cast<int32_t>(U32(m + 6)), 5),
      Padded("; Objects", 24) + IntStr(static_cast<int32_t>(U16(m + 10)), 5),
      Padded("; Largest record", 24) + IntStr(static_cast<int32_t>(U32(m + 12)), 5),
      "; *** Functions ***",
  };
  std::string out;
  for (const std::string &line : lines) out += line + "\r\n";
  int32_t result = ListRecords(in, out);
  CloseFileQuiet(in);
  // What was listed takes the listing's name only when whole: a full or failing disk leaves the
  // old listing.
  const int32_t written = WriteBufferToFile(out.data(), t, static_cast<int64_t>(out.size()), kWriteNew, true);
  if (result == 0) result = written;
  return result;
}

void InstallWmfLister() { WmfToTextHook = [](const std::string &f) { return WmfToText(f); }; }
