/*
 * Reads a list of pictures with their labels and draws each as a page with frame, letter box and
 * scale bar. ReadFigureFile fills the images and selects the first; SelectImage sets the target
 * name and bar width; DrawFigure then records the current image, loading its picture when needed.
 * Settings live in the global Figure, which the parameter table, the figure file and SelectImage
 * all write, so a drawing reflects the latest of them. DrawFigure also sets the global
 * PageGeometry to the page it has drawn.
 */
#include "charts/PFig.h"

#include <algorithm>
#include <cmath>

#include "charts/ChartLineError.h"
#include "charts/HGrafikDraw.h"
#include "charts/HGrafikLib1.h"
#include "platform/gdi/VxCanvas.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

FigureSettings Figure;

namespace {
constexpr int32_t kFigParamUnit = 78;  // the table reports under this unit
constexpr size_t kValueMax = 250, kNameMax = 255, kLabelMax = 10;
constexpr double kSideMax = 10000;  // mm: keeps every page coordinate far inside an int

// Integer part, kept inside the int range whatever the file says.
int32_t Int(double x) {
  // NaN fails the comparison with itself and becomes 0. The clamp comes before the cast because
  // converting a double outside the int range is undefined. Fractions are cut towards zero: 7.9
  // gives 7 and -7.9 gives -7.
  if (!(x == x)) return 0;
  return static_cast<int32_t>(std::trunc(std::clamp(x, -1e9, 1e9)));
}

// Perceived brightness 0..255 of a Windows colour value ($00BBGGRR).
int32_t Luminance(int32_t colour) {
  const int32_t r = colour & 255, g = colour >> 8 & 255, b = colour >> 16 & 255;
  // The weights add up to 1000, so white gives 255. Pure red gives 299 * 255 / 1000 = 76 and
  // counts as dark at the limit of 128 used for the bar label; pure green gives 149 and counts as
  // light.
  return (299 * r + 587 * g + 114 * b) / 1000;
}

void KeepFileFormat() {
  // Anything but 2 or 3 falls back to 2. This also covers the table's own default of "0" for Jpg.
  if (PageSettings.fileFormat != 2 && PageSettings.fileFormat != 3) PageSettings.fileFormat = 2;
}

// The order must match Targets() entry by entry: a parameter is tied to its variable by position
// alone. Add or move entries in both lists together and adjust kFigureParamCount.
std::vector<ChartParamDef> Defs() {
  return {
      {"ID", "Unit-ID", 'I', "83"},
      {"Block 2", "FrameSize", 'R', "75"},
      {"Block 2", "FrameThick", 'R', "0.3"},
      {"Block 2", "BarWidth", 'R', "10"},
      {"Block 2", "BarHeight", 'R', "4"},
      {"Block 2", "BoxHeight", 'R', "6"},
      {"Block 2", "BoxWidth", 'R', "4"},
      {"Block 3", "TextBarColour", 'I', "0"},
      {"Block 3", "TextBarPt", 'I', "10"},
      {"Block 3", "TextBarFont", 'S', "Arial"},
      {"Block 3", "TextBoxColour", 'I', "0"},
      {"Block 3", "TextBoxPt", 'I', "10"},
      {"Block 3", "TextBoxFont", 'S', "Arial"},
      {"Block 2", "BoxLeft", 'R', "0"},
      {"Block 2", "BarDist", 'R', "20"},
      {"Block 1", "Jpg", 'I', "0"},
      {"Block 1", "JpgQuality", 'I', "100"},
  };
}

std::vector<ChartParamTarget> Targets() {
  FigureSettings &f = Figure;
  ChartPageSettings &p = PageSettings;
  // The first entry has no variable, as the unit id is not a setting. The others point into the
  // globals themselves, so Figure must be changed in place, as FigureInitialValues does by
  // assignment.
  return {std::monostate{}, &f.frameSize,  &f.frameThick,    &f.barWidth,  &f.barHeight,   &f.boxHeight,
          &f.boxWidth,      &f.textBarColour, &f.textBarPt, &f.textBarFont, &f.textBoxColour, &f.textBoxPt,
          &f.textBoxFont,   &f.boxLeft,    &f.barDist,       &p.fileFormat, &p.jpgQuality};
}

// Limits the length only; blanks at either end stay.
std::string Trim(const std::string &s, size_t max) { return s.size() > max ? s.substr(0, max) : s; }

// Keeps the closing separator, so a file name can be appended directly. A name without a folder
// gives an empty string.
std::string FolderOf(const std::string &name) {
  const size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}
}  // namespace

ChartParams &FigureParams() {
  // Built once, at the first call, and shared by all later callers. The afterRead hook applies the
  // format rule after a table read; FigureSetParam has to apply it itself.
  static ChartParams params = [] {
    ChartParamOptions o;
    o.truncate = true;
    o.hexDollar = false;
    o.createIfMissing = false;
    o.errorUnit = kFigParamUnit;
    o.setProcedure = 4;
    o.getProcedure = 5;
    ChartParams p(kFigureUnit, Defs(), Targets(), o);
    p.afterRead = KeepFileFormat;
    return p;
  }();
  return params;
}

int32_t FigureSetParam(int index, std::string_view text) {
  const int32_t r = FigureParams().SetParam(index, text);
  KeepFileFormat();
  return r;
}

int FigureReadCfg(const std::string &name) {
  std::string found = ChartParams::CfgPath(name);
  // The path in found serves the existence check only; the reader gets a copy of the name as it
  // was given.
  if (name.empty() || !FileFound(found, true, false)) return 1;
  std::string n = name;
  return FigureParams().ReadCFGFile(n) ? 0 : 2;
}

void FigureInitialValues() {
  Figure = FigureSettings{};
  PageSettings.fileFormat = 2;
  PageSettings.jpgQuality = 100;
}

void FigureComposer::ClearImages() {
  // Every entry anew: nothing of an earlier file may reach the images of this one.
  std::fill(images.begin(), images.end(), FigureImage{});
  for (FigureImage &im : images) im.barWidth = -1;  // no "2" line: the window's bar width
}

int32_t FigureComposer::ReadFigureFile() {
  // The old state is dropped before the file is opened, so a failed open leaves no images and no
  // current one, and DrawFigure then returns an empty drawing.
  count = 0;
  current = 0;
  ClearImages();
  picture_.reset();
  pictureTried_ = false;
  std::string name = sourceFile;
  TextFile file;
  if (int32_t r = OpenTextFile(name, file, false, true, 0); r != 0) {
    PushErr(r, kFigOpen, sourceFile);
    return kFigOpen;
  }
  // An S line holds for the Q lines after it, not for images already listed. Starting from 75, the
  // order Q, S 50, Q gives the first image 75 and the second 50.
  double frame = Figure.frameSize;
  int32_t err = 0, lineNo = 0;
  std::string line;
  // Both helpers store the id in err, which ends the reading loop. The target keeps its old value
  // on a parse error, as it is assigned only after success.
  auto real = [&](const std::string &v, double &x, int32_t id) {
    if (int32_t r = ParseReal(v, x); r != 0) {
      PushChartLineError(r, id, 30, lineNo, line);
      err = id;
    }
    return err == 0;
  };
  auto integer = [&](const std::string &v, int32_t &n, int32_t id) {
    int32_t x = 0;
    if (int32_t r = ParseInt(v, x); r != 0) {
      PushChartLineError(r, id, 30, lineNo, line);
      err = id;
    } else {
      n = x;
    }
  };
  while (err == 0 && ReadTextLine(file, line, 4096)) {
    ++lineNo;
    const size_t tab = line.find('\t');
    // Lines without a tab are passed over silently. A line that starts with the tab has key '\0'
    // and ends in the unknown key error.
    if (tab == std::string::npos) continue;
    const char key = tab > 0 ? line[0] : '\0';
    const std::string value = Trim(line.substr(tab + 1), kValueMax);
    FigureImage *im = count > 0 ? &images[count - 1] : nullptr;
    // The cases Z and 1 to 4 use im without a check of their own, so a new key that belongs to an
    // image must be added to this test.
    if (!im && (key == 'Z' || (key >= '1' && key <= '4'))) {
      err = PushChartLineError(kFigNoImageYet, 0, 30, lineNo, line);
      break;
    }
    double x = 0;
    switch (key) {
      case ';':
        break;
      case 'Q':
        if (count >= kFigureMaxImages) {
          err = PushChartLineError(kFigTooManyImages, 0, 30, lineNo, line);
          break;
        }
        images[count].picture = Trim(value, kNameMax);
        // The size is copied into the image, so that later S lines cannot change it.
        images[count].frameSize = frame;
        ++count;
        break;
      case 'Z': im->output = Trim(value, kNameMax); break;
      case '1': im->label = Trim(value, kLabelMax); break;
      case '2': if (real(value, x, kFigBarWidth)) im->barWidth = x; break;
      case '3': if (real(value, x, kFigKey3)) im->key3 = x; break;
      case '4': im->letter = value.empty() ? '\0' : value[0]; break;
      case 'S': if (real(value, x, kFigFrameSize)) frame = x; break;
      // Unlike S, the keys F, A to E, G and H write straight into the shared settings: the last
      // such line holds for all images, and its value remains after the reading.
      case 'F': if (real(value, x, kFigFrameThick)) Figure.frameThick = x; break;
      case 'A': if (real(value, x, kFigBarHeight)) Figure.barHeight = Int(x); break;
      case 'D': if (real(value, x, kFigBoxWidth)) Figure.boxWidth = Int(x); break;
      case 'E': if (real(value, x, kFigBoxHeight)) Figure.boxHeight = Int(x); break;
      case 'B': Figure.textBarFont = value; break;
      case 'C': integer(value, Figure.textBarPt, kFigBarFontSize); break;
      case 'G': Figure.textBoxFont = value; break;
      case 'H': integer(value, Figure.textBoxPt, kFigBoxFontSize); break;
      default: err = PushChartLineError(kFigUnknownKey, 0, 30, lineNo, line); break;
    }
  }
  CloseFileQuiet(file);
  // Done after an error too: the images listed before the bad line stay usable.
  if (count > 0) SelectImage(1);
  return err;
}

std::string FigureComposer::TargetName(int n) const {
  if (n < 1 || n > count) return {};
  const FigureImage &im = images[n - 1];
  // Without a Z line the picture's own name; the "_" below keeps the picture itself.
  std::string t = im.output.empty() ? im.picture : im.output;
  if (t.empty()) return {};
  t = NameOfKind(t, PageSettings.fileFormat == 2 ? 2 : 3).substr(0, kNameMax);
  std::string probe = t;
  if (FileFound(probe, false, true)) {
    // The position counts from 1, hence the - 1. In "fig.jpg" the dot is at 4, so the insert at
    // index 3 gives "fig_.jpg".
    const int dot = LastCharPos('.', t);
    t.insert(static_cast<size_t>(dot - 1), "_");
  }
  return t;
}

void FigureComposer::SelectImage(int n) {
  if (n < 1 || n > count) return;
  current = n;
  ChartFiles.targetFile = TargetName(n);
  // A width of 0 is taken over as well and leaves out the bar. A negative one, as set by
  // ClearImages, leaves the shared width as it stands.
  if (images[n - 1].barWidth >= 0) Figure.barWidth = images[n - 1].barWidth;
  picture_.reset();
  pictureTried_ = false;
}

std::string FigureComposer::PreviewText(int previewHeight, double side) {
  // Pixels divided by the side in inches: 480 px on 75 mm is 480 / 2.953 = 162.6, cut to 162. A
  // side of 0 or less gives 0 instead of a division by 0.
  const int dpi = side > 0 ? Int(previewHeight / (side / 25.4)) : 0;
  return MsgText(2259) + " " + IntStr(previewHeight) + " px (" + IntStr(dpi) + " dpi)";
}

int32_t FigureComposer::DrawFigure(int previewWidth, int previewHeight, FigureDrawing &out) {
  out = FigureDrawing{};
  if (count == 0 || current < 1 || current > count) return 0;
  const FigureImage &im = images[current - 1];
  const FigureSettings &f = Figure;
  const bool scaled = im.frameSize > 0;
  const double s = scaled ? std::min(im.frameSize, kSideMax) : 100;
  // Page units are 0.1 mm, so a side of 75 mm makes q = 750. Without a frame size the side is a
  // nominal 100 mm, the picture keeps its aspect, and box, bar and label are left out.
  const int32_t q = std::max<int32_t>(1, Int(s * 10));
  // The picture fills the page, which is written at the preview's size (less one side for
  // a picture that keeps its aspect): that many pixels are all it needs.
  auto outSize = [&](int32_t w, int32_t h, int32_t &outW, int32_t &outH) {
    outW = previewWidth;
    outH = previewHeight;
    if (scaled || w == h || w <= 0 || h <= 0) return;
    if (h < w)
      outH = std::max(1, Int(static_cast<double>(h) / w * previewHeight));
    else
      outW = std::max(1, Int(static_cast<double>(w) / h * previewWidth));
  };
  if (pictureTried_ && picture_) {
    int32_t needW = 0, needH = 0;
    outSize(pictureWidth_, pictureHeight_, needW, needH);
    // The need is capped at the picture's own size, or a small picture would be read again at
    // every drawing. A 3000 pixel wide picture held at 480 is reread for a 900 pixel preview; one
    // 400 pixels wide is not.
    if (picture_->width < std::min(needW, pictureWidth_) || picture_->height < std::min(needH, pictureHeight_))
      pictureTried_ = false;  // a larger preview than the picture was read for
  }
  if (!pictureTried_) {
    // Set before the reading so that an undecodable picture is reported once, not at every redraw.
    // Selecting an image or reading the figure file clears it.
    pictureTried_ = true;
    picture_.reset();
    std::string name = im.picture;
    std::string near = FolderOf(sourceFile) + name;
    // A bare file name is looked for beside the figure file first. A name with a folder, or one
    // not found there, is used as given, and a missing file then shows up as the open error below.
    if (!FolderOf(sourceFile).empty() && name.find_first_of("/\\") == std::string::npos &&
        FileFound(near, false, true))
      name = near;
    else
      FileFound(name, false, true);
    auto pic = std::make_shared<vxgdi::Picture>();
    const int32_t r = vxgdi::ReadPictureFileCovering(name, outSize, *pic, pictureWidth_, pictureHeight_);
    if (r == vxgdi::kPicErrOpen) {
      pictureTried_ = false;  // tried again at the next drawing
      PushErr(r, kFigPictureOpen, im.picture);
      return kFigPictureOpen;
    }
    if (r == 0)
      picture_ = std::move(pic);
    else  // drawn without it; a plate of frame and bar alone must not pass as done
      PushErr(kFigPictureUnread, 0, im.picture);
  }
  int32_t right = q, bottom = q;
  int outW = previewWidth, outH = previewHeight;
  if (!scaled && picture_ && pictureWidth_ != pictureHeight_) {
    // The longer side keeps q and the shorter shrinks with the aspect: 4000 x 2000 pixels gives a
    // page of 1000 x 500 units. At least 1 unit remains for extremely narrow pictures.
    const double w = pictureWidth_, h = pictureHeight_;
    if (h < w)
      bottom = std::max(1, Int(h / w * q));
    else
      right = std::max(1, Int(w / h * q));
    outSize(pictureWidth_, pictureHeight_, outW, outH);
  }
  // The page is the picture's part of the square: what is shown is what is written.
  PageGeometry.pageWidth = PageGeometry.printWidth = right;
  PageGeometry.pageHeight = PageGeometry.printHeight = bottom;
  PageGeometry.offsetX = PageGeometry.offsetY = 0;
  auto page = std::make_shared<vxgdi::Page>();
  page->width = right;
  page->height = bottom;
  // The millimetre fields count in 0.01 mm, ten to each page unit.
  page->mmWidth = right * 10;
  page->mmHeight = bottom * 10;
  vxgdi::Canvas c(*page);
  c.SetClipRect({0, 0, right, bottom});
  // The picture goes first because everything after it is painted on top; the frame follows the
  // letter box and so covers its outer edges.
  if (picture_) c.StretchDraw({0, 0, right, bottom}, picture_);
  const vxgdi::Pen thinWhite{vxgdi::kWhite, 1};
  auto useFont = [&c](const std::string &name, int32_t pt, int32_t colour) {
    // Starts from a fresh font, so that nothing set for the letter carries over to the bar label.
    c.font = vxgdi::Font{};
    c.font.name = name;
    c.font.SetPoints(pt * 2.0);
    c.font.colour = colour;
  };
  if (f.boxWidth > 0 && f.boxHeight > 0 && im.letter != '\0' && scaled) {
    c.pen = thinWhite;
    c.brush = {vxgdi::kWhite, vxgdi::BrushStyle::Solid};
    const int32_t top = Int((s - f.boxHeight) * 10), bw = Int(f.boxWidth * 10.0), bh = Int(f.boxHeight * 10.0);
    // The box sits in a bottom corner. With a side of 75 and a box 4 wide and 6 high, it runs from
    // 710 to 750 across and from 690 to 750 down; with boxLeft it starts at 0.
    const int32_t left = f.boxLeft ? 0 : Int((s - f.boxWidth) * 10);
    c.Rectangle(left, top, f.boxLeft ? bw : q, q);
    useFont(f.textBoxFont, f.textBoxPt, f.textBoxColour);
    const std::string letter(1, im.letter);
    const int32_t l = std::max(0, (bw - c.TextWidth(letter)) / 2);
    const int32_t t = std::max(0, (bh - c.TextHeight(letter)) / 2);
    c.TextOut(left + l, top + t, letter);
  }
  if (f.frameThick > 0) {
    const int32_t w = Int(f.frameThick * 10), h = w / 2;
    // The line is centred on its path, so the path is inset by half the width to keep the stroke
    // on the page. A thickness of 0.3 mm gives w = 3 and h = 1.
    c.pen = {vxgdi::kBlack, w};
    c.Polyline({{h, h}, {right - h, h}, {right - h, bottom - h}, {h, bottom - h}, {h, h}});
  }
  const int32_t barW = Int(f.barWidth * 10), barH = Int(f.barHeight * 10.0);
  // The bar takes the corner opposite the letter box. For a side of 75, a 10 mm bar and a distance
  // of 20, it starts at 20, or at 750 - 20 - 100 = 630 when the box is on the left.
  const int32_t barLeft = f.boxLeft ? q - f.barDist - barW : f.barDist;
  if (f.barWidth > 0 && f.barHeight > 0 && scaled) {
    c.pen = thinWhite;
    c.brush = {vxgdi::kBlack, vxgdi::BrushStyle::Solid};
    c.Rectangle(barLeft, q - barH - f.barDist, barLeft + barW, q - f.barDist);
  }
  if (!im.label.empty() && scaled) {
    useFont(f.textBarFont, f.textBarPt, f.textBarColour);
    c.brush.style = vxgdi::BrushStyle::Clear;  // the label stands on the bar
    std::string label = im.label;
    int32_t t = 0, x = barLeft;
    if (f.barWidth > 0 && f.barHeight > 0) {
      const vxgdi::Rect ink = TextInk(c, 0, 0, label);
      if (ink.bottom - ink.top <= barH && ink.right - ink.left <= barW) {
        // On the black bar: a dark colour turns white.
        if (Luminance(f.textBarColour) < 128) c.font.colour = vxgdi::kWhite;
        // Centres the visible ink rather than the font's line height. With a bar 40 high and ink
        // from 8 to 28, t = 10 - 8 = 2, which puts the ink at 10 to 30.
        t = (barH - (ink.bottom - ink.top)) / 2 - ink.top;
        x = barLeft + (barW - c.TextWidth(label)) / 2;
      } else {
        // A label wider or taller than the bar stands above it, centred on it within the
        // picture, on a white ground of its own.
        label = ShortenToRoom(c, label, q);
        const int32_t w = c.TextWidth(label);
        // t is relative to the bar's top edge, so the ink ends 10 units, 1 mm, above the bar. The
        // configured text colour stays, as the ground here is white.
        t = -(TextInk(c, 0, 0, label).bottom + 10);
        x = std::clamp(barLeft + (barW - w) / 2, 0, std::max(0, q - w));
        c.brush = {vxgdi::kWhite, vxgdi::BrushStyle::Solid};
      }
    } else {
      // Without a bar the label stands where the bar would have been, with no ground behind it; a
      // text larger than that space starts at its left or top edge.
      t = std::max(0, (barH - c.TextHeight(label.empty() ? " " : label)) / 2);
      x = barLeft + std::max(0, (barW - c.TextWidth(label)) / 2);
    }
    // Tested again because label may have been replaced by its shortened form.
    if (!label.empty()) c.TextOut(x, q - barH - f.barDist + t, label);
  }
  c.ClearClip();
  out.page = std::move(page);
  out.outWidth = outW;
  out.outHeight = outH;
  out.side = s;
  out.scaled = scaled;
  return 0;
}
