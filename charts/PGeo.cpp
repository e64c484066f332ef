/*
 * Turns a geological section, read from a text file, into page metafiles with scale, layers,
 * fossils, samples and a legend. ReadChartData fills the model's tables from the data file and
 * then from three parameter files beside it. DrawSection computes a GeoLayout for one page, widens
 * the text columns, counts the pages and runs the drawing methods, while WriteAllPages repeats
 * that for each page. Settings live in the globals GeoSection, SectionObjects and PageSettings,
 * which the configuration functions load and store. Running out of columns sets the model's
 * stopped flag, which ends the drawing loops and puts a notice on the page.
 */
#include "charts/PGeo.h"

#include <algorithm>
#include <cmath>

#include "support/ChartIni.h"
#include "charts/ChartLineError.h"
#include "charts/HGrafikDraw.h"
#include "charts/HGrafikLib1.h"
#include "platform/gdi/VxCanvas.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

using vxgdi::Brush;
using vxgdi::BrushStyle;
using vxgdi::Canvas;
using vxgdi::Pen;
using vxgdi::PenStyle;

// GeoSection.percent and SectionObjects share one index: 0 scale, 1 layer label, 2 lithology, 3
// erosion, 4 fossils, 5 samples. Layout and drawing code number the same columns 1 to 6, hence the
// many k - 1.
GeoSectionSettings GeoSection;
std::array<SectionObject, 6> SectionObjects;

namespace {
constexpr size_t kLineMax = 255;

// The test for an empty line has to come first, as it guards the look at line[0].
bool Skipped(const std::string &line) { return line.empty() || line[0] == ';'; }

// A field error: the field's own error first, the reading's id on top of it.
int32_t FieldError(int32_t inner, int32_t id, const std::string &text) {
  PushErr(inner, id, text);
  return PushErr(id, 0, text);
}

// A real field; a decimal comma reads as a point.
int32_t RealField(const std::string &line, char sep, int n, double &x) {
  // x is written only once the whole field has parsed, so on an error the caller's value stands.
  // Since the callers separate fields by ';', a comma can only belong to the number: "2,50" is
  // read as 2.5.
  LineField f;
  if (int32_t r = ReadLineField(line, sep, 'S', n, f, false); r != 0) return r;
  std::string t = TrimmedCopy(f.s);
  std::replace(t.begin(), t.end(), ',', '.');
  double v = 0;
  if (int32_t r = ParseReal(t, v); r != 0) return r;
  x = v;
  return 0;
}

// A text cut to its slot (ending in the mark), with a warning naming the line.
std::string Cut(const std::string &text, size_t max, int32_t lineNo, const std::string &line) {
  // The result of PushChartLineError is dropped on purpose: a text that is too long gives a
  // warning and reading goes on with the cut text.
  if (text.size() <= max) return text;
  PushChartLineError(kGeoTextCut, 0, 7, lineNo, line);
  return CutToSlot(text, max);
}

// The pattern file beside the data file, else where the lookup finds it.
std::string Beside(const std::string &dataFile, const char *name) { return DirPart(dataFile) + name; }

const char *const kPageWord[4] = {" / Seite ", " / page ", " / page ", " / page "};

// German, else English: Spanish and French take the English entries.
int LanguageIndex() { return Language == 0 || Language > 3 ? 0 : 1; }

// Converting a double that does not fit into int32_t is undefined in C++, so the range is tested
// first. The test is negated so that NaN, which fails every comparison, is caught too and gives
// INT32_MIN. Values in range lose their fraction towards zero: 3.9 gives 3 and -3.9 gives -3.
int32_t Trunc32(double x) {
  if (!(std::fabs(x) < 2147483647.0)) return x > 0 ? INT32_MAX : INT32_MIN;
  return static_cast<int32_t>(x);
}

// Percentages a file brings (widths, erosion grades, points of a tile or symbol) are held to
// ten times the whole: far past anything drawn, and every sum of them fits in 32 bits.
constexpr int32_t kGeoPercentHeld = 1000;
int32_t HeldPercent(int32_t v) { return std::clamp(v, -kGeoPercentHeld, kGeoPercentHeld); }

// A page position worked out from settings, held where later sums still fit in 32 bits.
int32_t HeldPosition(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -1000000000, 1000000000)); }

// Nine tenths, as the symbol row shrinks to fit its column.
int32_t Shrunk(int32_t v) { return static_cast<int32_t>(int64_t{v} * 90 / 100); }
}  // namespace

// ---------------------------------------------------------------------------------------------
void ResetSectionObjects() {
  // Accented letters are single Latin-1 bytes written as hex escapes. Such an escape swallows
  // every hex digit that follows, so "\xed" "a" must stay split into two literals; joined, the a
  // would become part of the escape.
  static const char *const kNames[6][3] = {
      {"Ma\xdf" "stab", "Scale", "Escala"},       {"Schicht", "Layer", "Capa"},
      {"Lithologie", "Lithology", "Litolog\xed" "a"}, {"Erosionsgrad", "Erosion", "Erosi\xf3n"},
      {"Biogene", "Biogens", "F\xf3siles"},         {"Proben", "Samples", "Muestras"}};
  static const char *const kLabels[6] = {"scale", "layer", "lithology", "", "biogens", "sample"};
  // Each row holds width, colour and point size, in the order of the assignments below.
  static const int32_t kInit[6][3] = {{6, 0, 10}, {0, 0, 11}, {0, 0, 0}, {0, 0, 0}, {0, 0, 10}, {10, 16711680, 10}};
  for (int k = 0; k < 6; ++k) {
    SectionObject &o = SectionObjects[k];
    // The table has three texts for four language slots, so the last slot repeats the English one.
    o.name = {kNames[k][0], kNames[k][1], kNames[k][2], kNames[k][1]};
    o.label = kLabels[k];
    o.width = kInit[k][0];
    o.color = kInit[k][1];
    o.pt = kInit[k][2];
    // Lithology and erosion (k 2 and 3) get no font, as their columns hold no text of their own;
    // the headings above them are set in Arial.
    o.font = (k == 2 || k == 3) ? "" : "Arial";
  }
}

namespace {
// The constructor of this static object fills SectionObjects before main runs. It has to stay
// below the definition of SectionObjects, because objects of one source file are constructed in
// the order they are defined.
struct ObjectsInit {
  ObjectsInit() { ResetSectionObjects(); }
} objectsInit;
}  // namespace

// k runs from 1 to 6. The reference lets GeoReadCfg write the name back, but only into the slot of
// the language now set; the other languages keep theirs.
std::string &SectionObjectNameSlot(int k) { return SectionObjects[k - 1].name[LanguageIndex()]; }
std::string SectionObjectName(int k) { return SectionObjectNameSlot(k); }

// ---------------------------------------------------------------------------------------------
ChartParams &GeoSectionParams() {
  // Built once, on the first call. The targets are pointers into GeoSection and PageSettings, so
  // both must keep their address: GeoInitialValues assigns a fresh GeoSectionSettings into the
  // existing object and the pointers stay valid.
  static ChartParams params = [] {
    GeoSectionSettings &g = GeoSection;
    ChartPageSettings &p = PageSettings;
    // Row i of this table belongs to entry i of the target list below, so a row must be added,
    // moved or removed in both. The section and key texts are what is looked up in the
    // configuration file; with a spelling such as "Colums" changed, values already stored would no
    // longer be found.
    std::vector<ChartParamDef> d = {
        {"ID", "Unit-ID", 'I', "81"},
        {"Block 2", "Format", 'I', "2"},
        {"Block 2", "TopMargin", 'I', "20"},
        {"Block 2", "BottomMargin", 'I', "15"},
        {"Block 2", "LeftMargin", 'I', "25"},
        {"Block 2", "RightMargin", 'I', "15"},
        {"Block 2", "NoFillRect", 'B', "0"},
        {"Block 3", "Colums", 'I', "2"},
        {"Block 3", "ColumMargin", 'I', "10"},
        {"Block 3", "Decimals", 'I', "0"},
        {"Block 3", "TextColour", 'I', "0"},
        {"Block 3", "TextPt", 'I', "10"},
        {"Block 3", "TextFont", 'S', "Arial"},
        {"Block 3", "ScaleCm", 'I', "0"},
        {"Block 3", "Scale", 'R', "50"},
        {"Block 3", "Legende", 'I', "1000"},
        {"Block 4", "PatternXSize", 'I', "50"},
        {"Block 4", "PatternYSize", 'I', "25"},
        {"Block 4", "PatternZSize", 'I', "5"},
        {"Block 4", "PatternColour", 'I', "0"},
        {"Block 4", "BackGroundColour", 'I', "1"},
        {"Block 5", "Symbolsize", 'I', "50"},
        {"Block 5", "Symbolwidth", 'I', "3"},
        {"Block 5", "Symbolmargin", 'I', "10"},
        {"Block 5", "Symbols", 'I', "1"},
        {"Block 5", "ControlWidth", 'I', "1"},
        {"Block 5", "ControlHeight", 'I', "1"},
        {"Block 5", "AlignVertical", 'I', "0"},
        {"Block 5", "FragmentStrike", 'I', "2"},
        {"Block 5", "AbundanceSize", 'I', "6"},
        {"Block 5", "AbundanceDistance", 'I', "4"},
        {"Block 5", "SymbolColor", 'I', "0"},
    };
    // The first entry is empty because the "ID" row has no variable behind it; it keeps the two
    // lists in step.
    std::vector<ChartParamTarget> t = {
        std::monostate{},   &p.format,          &p.topMargin,        &p.bottomMargin,    &p.leftMargin,
        &p.rightMargin,     &p.noFillRect,      &g.colums,           &g.columMargin,     &g.decimals,
        &g.textColour,      &g.textPt,          &g.textFont,         &g.scaleCm,         &g.scale,
        &g.legende,         &g.patternXSize,    &g.patternYSize,     &g.patternZSize,    &g.patternColour,
        &g.backGroundColour, &g.symbolsize,     &g.symbolwidth,      &g.symbolmargin,    &g.symbols,
        &g.controlWidth,    &g.controlHeight,   &g.alignVertical,    &g.fragmentStrike,  &g.abundanceSize,
        &g.abundanceDistance, &g.symbolColor,
    };
    ChartParamOptions o;
    o.truncate = true;
    o.hexDollar = false;
    o.createIfMissing = false;
    o.setProcedure = 4;
    o.getProcedure = 5;
    o.errorUnit = 79;
    return ChartParams(kGeoUnit, std::move(d), std::move(t), o);
  }();
  return params;
}

// The assignments after LoadDefaults have the last word. Where they differ from the parameter
// table, as with Format "2" against format 0 or AbundanceSize "6" against 8, the value set here
// counts, so LoadDefaults must not be moved below them.
void GeoInitialValues() {
  GeoSection = GeoSectionSettings{};
  GeoSectionParams().LoadDefaults();
  PageSettings.format = 0;
  PageSettings.topMargin = PageSettings.bottomMargin = PageSettings.leftMargin = PageSettings.rightMargin = 10;
  PageSettings.noFillRect = false;
  // 1:200 with a division every metre: a measured section of some metres to some tens of
  // metres reads on one page (1:1000 left a 20 m section 2 cm tall at the foot of the scale).
  GeoSection.scale = 50;
  GeoSection.legende = 1000;
  GeoSection.backGroundColour = false;
  GeoSection.controlHeight = false;
  GeoSection.abundanceSize = 8;
  // The six shares add up to 100, so together the columns take the whole inner width of a section
  // column.
  GeoSection.percent = {15, 10, 10, 20, 15, 30};
  PageSettings.frameThickness = 5;
  PageSettings.frameColour = 0;
}

namespace {
std::string failedCfg;  // a file whose reading failed is not written over

// Tries three places in turn: the configuration path, the name as given, and the bare file name in
// the program directory. An empty result means none was found. GeoWriteCfg does not follow this
// search: it writes to the configuration path, wherever the settings were read from.
std::string FindCfg(const std::string &name) {
  std::string n = ChartParams::CfgPath(name);
  if (FileFound(n, false, true)) return n;
  n = name;
  if (FileFound(n, true, true)) return n;
  n = name;
  StripDir(n);
  n = ProgramDir + "/" + n;
  if (FileFound(n, false, true)) return n;
  return "";
}

// Builds keys such as "Object3Width"; i counts from 1.
std::string ObjKey(int i, const char *what) { return "Object" + IntStr(i) + what; }
}  // namespace

bool GeoReadCfg(const std::string &name) {
  if (name.empty()) return false;
  const std::string found = FindCfg(name);
  if (found.empty()) return false;
  ChartParams &params = GeoSectionParams();
  ChartIni ini;
  // A failed load does not end the function. The error is pushed, the rows are left alone, and the
  // objects below are still looked up in ini.
  if (!ini.Load(found)) {
    PushErr(params.ErrorId(11, 1), 0, found);
  } else {
    // A key that is missing is handed on as the text "default". The first row that SetParam
    // refuses ends the loop, so the rows after it keep their present values.
    for (int i = 0; i < params.Count(); ++i)
      if (params.SetParam(i, ini.Get(params.Def(i).section, params.Def(i).key, "default")) != 0) break;
  }
  // The objects are read whatever happened to the rows.
  for (int i = 1; i <= 6; ++i) {
    SectionObject &o = SectionObjects[i - 1];
    int32_t n = 0;
    // A missing key comes back as the text of def, and a text that is no number gives def as well,
    // so both cases end at the same value.
    auto intKey = [&](const char *key, int32_t def) {
      return ParseInt(TrimmedCopy(ini.Get("Objects", ObjKey(i, key), IntStr(def))), n) == 0 ? n : def;
    };
    std::string &slot = SectionObjectNameSlot(i);
    // A missing name or label keeps the text the object has now, whereas share, width, colour,
    // size and font below fall back to fixed values.
    slot = ini.Get("Objects", ObjKey(i, "Name"), slot).substr(0, 20);
    o.label = ini.Get("Objects", ObjKey(i, "Label"), o.label).substr(0, 10);
    GeoSection.percent[i - 1] = HeldPercent(intKey("%", 15));
    o.width = intKey("Width", 5);
    o.color = intKey("Color", 0);
    o.pt = intKey("Pt", 10);
    o.font = ini.Get("Objects", ObjKey(i, "Font"), "Arial").substr(0, 30);
  }
  // Taken before ShowError deals with the list. It covers a failed load as well as a refused row,
  // and either one makes the function answer false.
  const bool failed = ErrorPending();
  ShowError(nullptr, true, false);
  // The failure is remembered under the path GeoWriteCfg would write to, not under the path that
  // was read, because that is what GeoWriteCfg compares. Reading the same name again without error
  // lifts the block.
  const std::string where = ChartParams::CfgPath(name);
  if (failed) failedCfg = where;
  else if (failedCfg == where) failedCfg.clear();
  return !failed;
}

bool GeoWriteCfg(const std::string &cfgName) {
  if (cfgName.empty()) return false;
  ChartParams &params = GeoSectionParams();
  const std::string name = ChartParams::CfgPath(cfgName);
  if (SettingsFileReadOnly(name) || name == failedCfg) return false;
  // The existing file is loaded first and the values are set on top, so entries this code does not
  // know are carried over. Every later step depends on err being 0: if one value cannot be
  // fetched, Save is not reached.
  ChartIni ini;
  int32_t err = 0;
  if (!ini.Load(name)) err = PushErr(params.ErrorId(10, 1, 3), 0, name);
  for (int i = 0; i < params.Count() && err == 0; ++i) {
    std::string text;
    err = params.GetParam(i, text);
    if (err == 0) ini.Set(params.Def(i).section, params.Def(i).key, text);
  }
  for (int i = 1; i <= 6 && err == 0; ++i) {
    const SectionObject &o = SectionObjects[i - 1];
    ini.Set("Objects", ObjKey(i, "Name"), SectionObjectName(i));
    ini.Set("Objects", ObjKey(i, "Label"), o.label);
    ini.Set("Objects", ObjKey(i, "%"), IntStr(GeoSection.percent[i - 1]));
    ini.Set("Objects", ObjKey(i, "Width"), IntStr(o.width));
    ini.Set("Objects", ObjKey(i, "Color"), IntStr(o.color));
    ini.Set("Objects", ObjKey(i, "Pt"), IntStr(o.pt));
    ini.Set("Objects", ObjKey(i, "Font"), o.font);
  }
  if (err == 0) {
    if (int32_t r = ini.Save(name); r != 0) err = PushErr(params.ErrorId(10, 2), r, name);
  }
  ShowError(nullptr, false, false);
  return err == 0;
}

// ---------------------------------------------------------------------------------------------
// Reading.
int32_t GeoSectionModel::ReadChartData() {
  // All tables are emptied before the file is opened, so an empty sourceFile answers 0 with an
  // empty section, and a failed read does not leave layers of the previous one behind.
  std::fill(layers.begin(), layers.end(), SectionLayer{});
  biogens.clear();
  samples.clear();
  biogenCount = 0;
  sectionName.clear();
  if (sourceFile.empty()) return 0;
  std::string name = sourceFile;
  TextFile f;
  if (int32_t r = OpenTextFile(name, f, true, true, 0); r != 0) {
    PushErr(r, kGeoDataOpen, sourceFile);
    return PushErr(kGeoDataOpen, 0, sourceFile);
  }
  bool firstLabel = true;
  int32_t lastNumber = 0;
  int32_t err = 0, lineNo = 0;
  std::string line;
  // Sets err as well as returning it; err is what ends the line loop, so the cases below only need
  // to break.
  auto fail = [&](int32_t inner, int32_t id) { return err = FieldError(inner, id, ChartLineErrorText(7, lineNo, line)); };
  // Reads the layer number that D, B and O lines carry in field 2. Answers false with err set when
  // the field is unreadable or the number lies outside 1 to kGeoLayers, so layers can be indexed
  // with n afterwards.
  auto number = [&](int32_t id, int32_t &n) -> bool {
    if (int32_t r = ReadLineField(line, ';', 'I', 2, n, false); r != 0) return fail(r, id), false;
    lastNumber = n;
    // A number outside the tables is refused before anything of its line is kept.
    if (n < 1 || n > kGeoLayers) return err = PushChartLineError(kGeoLayerRange, 0, 7, lineNo, line), false;
    return true;
  };
  while (err == 0 && ReadTextLine(f, line, kLineMax)) {
    ++lineNo;
    // Looks at the number of an earlier line. kGeoLayers itself is accepted, but once it has been
    // read any further line, even a blank one or a comment, ends the reading with an error; that
    // layer number therefore belongs on the last line.
    if (lastNumber >= kGeoLayers) {
      err = PushErr(kGeoNumberTooBig, 0, sourceFile);
      break;
    }
    if (Skipped(line)) continue;
    switch (line[0]) {
      // The name starts at the third character and is not split into fields, so it may contain
      // semicolons itself.
      case 'N': sectionName = line.size() > 2 ? line.substr(2) : std::string(); break;
      case 'D': {
        int32_t n = 0;
        if (!number(kGeoLayerNumber, n)) break;
        // The layer is collected in a local and stored only after the required fields have been
        // read. A second D line with the same number replaces the first one completely.
        SectionLayer l;
        int32_t r = 0;
        if ((r = RealField(line, ';', 3, l.thickness)) != 0) { fail(r, kGeoThickness); break; }
        if ((r = ReadLineField(line, ';', 'I', 4, l.erosionGrade, false)) != 0) { fail(r, kGeoErosion); break; }
        l.erosionGrade = HeldPercent(l.erosionGrade);
        if ((r = ReadLineField(line, ';', 'H', 5, l.colour, false)) != 0) { fail(r, kGeoColour); break; }
        if ((r = ReadLineField(line, ';', 'I', 6, l.pattern, false)) != 0) { fail(r, kGeoPattern); break; }
        l.label = IntStr(n);
        // The label in field 7 is optional and the layer number stands in for it. The first D line
        // without a label switches labels off for the rest of the file: with labels "A", none, "C"
        // on layers 1 to 3 the result is "A", "2", "3".
        if (firstLabel) {
          LineField lf;
          if (ReadLineField(line, ';', 'S', 7, lf, false) == 0) l.label = Cut(lf.s, kGeoLabelMax, lineNo, line);
          else firstLabel = false;
        }
        layers[n] = l;
        break;
      }
      case 'B': {
        int32_t n = 0;
        if (!number(kGeoBiogenLayer, n)) break;
        LineField lf;
        if (int32_t r = ReadLineField(line, ';', 'S', 3, lf, false); r != 0) { fail(r, kGeoBiogenText); break; }
        // Counts every B line, also those beyond the table; only the first kGeoBiogens are kept as
        // records.
        ++biogenCount;
        if (biogenCount <= kGeoBiogens) {
          BiogenRecord b;
          b.layer = n;
          b.text = Cut(lf.s, kGeoBiogenTextMax, lineNo, line);
          biogens.push_back(b);
        }
        break;
      }
      case 'O': {
        int32_t n = 0;
        if (!number(kGeoObjLayer, n)) break;
        // The B line of a layer has to come before its O line. If a layer has several B lines, the
        // first gets the pairs, and DrawLayers finds the same one because it searches in the same
        // way.
        auto it = std::find_if(biogens.begin(), biogens.end(), [n](const BiogenRecord &b) { return b.layer == n; });
        if (it == biogens.end()) {
          err = PushChartLineError(kGeoObjNoBiogen, 0, 7, lineNo, line);
          break;
        }
        // The list is what follows the last ';'. The comma added at the end makes every pair end
        // in one, so the last pair needs no special case and erase always has a comma to cut at.
        std::string rest = line.substr(line.rfind(';') + 1) + ",";
        std::array<BiogenPair, kGeoPairs> pairs{};
        int count = 0;
        while (!rest.empty() && err == 0) {
          const size_t slash = rest.find('/');
          const size_t comma = rest.find(',');
          BiogenPair p;
          // find looks through the whole rest, so the slash may belong to a later pair; the nearer
          // of the two marks ends the symbol number. In "12/2,-7," the first round gives symbol 12
          // with abundance 2, the second symbol -7 without a slash.
          int32_t r = ParseInt(TrimmedCopy(rest.substr(0, std::min(slash, comma))), p.symbol);
          if (r != 0) { fail(r, kGeoObjSymbol); break; }
          // One digit after the "/"; none reads as 0.
          if (slash != std::string::npos && slash + 1 < rest.size() && rest[slash + 1] != ',' && slash < comma) {
            if ((r = ParseInt(rest.substr(slash + 1, 1), p.abundance)) != 0) { fail(r, kGeoObjAbundance); break; }
          }
          // An abundance that is missing or 0 counts as 3.
          if (p.abundance == 0) p.abundance = 3;
          // Tested before storing, which keeps count inside the array. The record receives its
          // pairs only after the whole list was read without error.
          if (count == kGeoPairs) {
            err = PushChartLineError(kGeoTooManyPairs, 0, 7, lineNo, line);
            break;
          }
          pairs[count++] = p;
          rest.erase(0, comma + 1);
        }
        if (err != 0) break;
        it->pairs = pairs;
        it->pairCount = count;
        break;
      }
      case 'S': {
        // Samples beyond the table are passed over without an error. The layer number is not
        // checked here; DrawSamples sorts out those that do not fit.
        if (static_cast<int>(samples.size()) >= kGeoSamples) break;
        SectionSample s;
        LineField lf;
        int32_t r = 0;
        if ((r = ReadLineField(line, ';', 'S', 2, lf, false)) != 0) { fail(r, kGeoSampleName); break; }
        if ((r = ReadLineField(line, ';', 'I', 3, s.layer, false)) != 0) { fail(r, kGeoSampleLayer); break; }
        if ((r = RealField(line, ';', 4, s.from)) != 0) { fail(r, kGeoSampleFrom); break; }
        if ((r = RealField(line, ';', 5, s.to)) != 0) { fail(r, kGeoSampleTo); break; }
        s.name = Cut(lf.s, kGeoSampleNameMax, lineNo, line);
        samples.push_back(s);
        break;
      }
      default: break;
    }
  }
  // Reached on success and on error alike, so the file is closed before err is looked at.
  CloseFileQuiet(f);
  if (err != 0) return err;
  const std::string dataFile = name;
  if ((err = ReadPatternFile(Beside(dataFile, "PATTERN.PAR"))) != 0) return err;
  if ((err = ReadLithologyFile(Beside(dataFile, "LITHOL.PAR"))) != 0) return err;
  return ReadSymbolFile(Beside(dataFile, "BIOGENE.PAR"));
}

namespace {
// The lines of a pattern file through fn(line, where) until it answers an error; where()
// names the line for an error.
template <class Fn>
int32_t EachLine(const std::string &fileName, int32_t openError, Fn fn) {
  // Skipped lines still raise lineNo, so an error names the line as counted in the file. where
  // reads lineNo at the moment it is called and is meant for use inside fn.
  std::string name = fileName;
  TextFile f;
  if (int32_t r = OpenTextFile(name, f, true, true, 0); r != 0) {
    PushErr(r, openError, fileName);
    return PushErr(openError, 0, fileName);
  }
  std::string line;
  int32_t err = 0, lineNo = 0;
  const auto where = [&](const std::string &text) { return ChartLineErrorText(7, lineNo, text, fileName); };
  while (err == 0 && ReadTextLine(f, line, kLineMax))
    if (++lineNo, !Skipped(line)) err = fn(line, where);
  CloseFileQuiet(f);
  return err;
}
}  // namespace

int32_t GeoSectionModel::ReadPatternFile(const std::string &fileName) {
  patterns.clear();
  // A '#' line opens a pattern and the lines after it are its strokes: x1, y1, x2, y2 in percent
  // of the tile, then a width factor. Patterns have no number in the file; the first '#' is
  // pattern 1, so their order must not change.
  return EachLine(fileName, kGeoPatternOpen, [this](const std::string &line, const auto &where) -> int32_t {
    if (line[0] == '#') {
      if (static_cast<int>(patterns.size()) >= kGeoPatterns) return PushErr(kGeoPatTooMany, 0, where(line));
      patterns.emplace_back();
      return 0;
    }
    if (patterns.empty()) return PushErr(kGeoPatNoHead, 0, where(line));
    PatternDef &p = patterns.back();
    if (static_cast<int>(p.elements.size()) >= kGeoPatternElements) return PushErr(kGeoPatFull, 0, where(line));
    PatternElement e;
    // Pointers to the four coordinates let one loop read them, each with its own error id, and a
    // second loop limit them.
    int32_t *xy[4] = {&e.x1, &e.y1, &e.x2, &e.y2};
    static const int32_t kIds[4] = {kGeoPatX1, kGeoPatY1, kGeoPatX2, kGeoPatY2};
    for (int i = 0; i < 4; ++i)
      if (int32_t r = ReadLineField(line, ',', 'I', i + 1, *xy[i], false); r != 0) return FieldError(r, kIds[i], where(line));
    if (int32_t r = ReadLineField(line, ',', 'R', 5, e.widthFactor, false); r != 0)
      return FieldError(r, kGeoPatWidth, where(line));
    for (int32_t *v : xy) *v = HeldPercent(*v);
    p.elements.push_back(e);
    return 0;
  });
}

int32_t GeoSectionModel::ReadLithologyFile(const std::string &fileName) {
  lithologies.clear();
  return EachLine(fileName, kGeoPatternOpen, [this](const std::string &line, const auto &where) -> int32_t {
    if (static_cast<int>(lithologies.size()) >= kGeoLithologies) return PushErr(kGeoLithFull, 0, where(line));
    // Fields are separated by tabs: name, pattern number, colour. The colour is read before the
    // pattern, so a line with both unreadable reports the colour.
    LithologyDef d;
    LineField lf;
    if (int32_t r = ReadLineField(line, '\t', 'S', 1, lf, false); r != 0) return FieldError(r, kGeoLithName, where(line));
    d.name = lf.s;
    if (int32_t r = ReadLineField(line, '\t', 'H', 3, d.colour, false); r != 0)
      return FieldError(r, kGeoLithColour, where(line));
    if (int32_t r = ReadLineField(line, '\t', 'I', 2, d.pattern, false); r != 0)
      return FieldError(r, kGeoLithPattern, where(line));
    lithologies.push_back(d);
    return 0;
  });
}

int32_t GeoSectionModel::ReadSymbolFile(const std::string &fileName) {
  symbols.clear();
  return EachLine(fileName, kGeoSymbolOpen, [this](const std::string &raw, const auto &where) -> int32_t {
    // Everything from the first ';' on is a remark and tabs count as commas. The errors below are
    // given raw, so they show the line as it stands in the file.
    std::string line = raw.substr(0, raw.find(';'));
    std::replace(line.begin(), line.end(), '\t', ',');
    if (!line.empty() && line[0] == '#') {
      if (static_cast<int>(symbols.size()) >= kGeoSymbols) return PushErr(kGeoSymTooMany, 0, where(raw));
      symbols.emplace_back();
      return 0;
    }
    // Marks a symbol without a drawing: commands read so far are dropped and the fifth character
    // is kept, so "n/a,x" stores x.
    if (line.compare(0, 3, "n/a") == 0) {
      if (symbols.empty()) return PushErr(kGeoSymNoHead, 0, where(raw));
      symbols.back().commands.clear();
      symbols.back().character = line.size() > 4 ? line[4] : 0;
      return 0;
    }
    LineField lf;
    int32_t r = ReadLineField(line, ',', 'S', 1, lf, false);
    if (r == 0 && TrimmedCopy(lf.s).empty()) r = 1030401;  // an empty keyword is none
    if (r != 0) return FieldError(r, kGeoSymKeyword, where(raw));
    static const char *const kWords[4] = {"CIRCLE", "GOTO", "LINE", "END"};
    static const int kParams[4] = {5, 2, 3, 0};
    const std::string word = UpperCopy(TrimmedCopy(lf.s));
    // op is the place of the word in kWords plus one, so the order of kWords and kParams has to
    // agree with the kOp constants it is compared with.
    int op = 0;
    for (int i = 0; i < 4; ++i)
      if (word == kWords[i]) op = i + 1;
    if (op == 0) return 0;  // other keywords are skipped
    if (symbols.empty()) return PushErr(kGeoSymNoHead, 0, where(raw));
    SymbolProgram &s = symbols.back();
    if (static_cast<int>(s.commands.size()) >= kGeoSymbolCommands) return PushErr(kGeoSymFull, 0, where(raw));
    SymbolCommand c;
    c.op = op;
    // v[i] holds parameter i, which stands in field i + 1 because field 1 is the keyword.
    // Parameters a command does not have stay 0: a CIRCLE without its sixth one gets p6 = 0 and is
    // filled white, and a width factor of 0 is drawn like 1.
    double v[7] = {};
    // CIRCLE may carry a sixth parameter: its fill flag.
    int n = kParams[op - 1];
    if (op == kOpCircle) {
      LineField extra;
      if (ReadLineField(line, ',', 'S', 7, extra, false) == 0 && !TrimmedCopy(extra.s).empty()) n = 6;
    }
    for (int i = 1; i <= n; ++i)
      if (int32_t r = ReadLineField(line, ',', 'R', i + 1, v[i], false); r != 0)
        return FieldError(r, kGeoSymParam, where(raw) + " Param " + IntStr(i));
    c.p1 = HeldPercent(Trunc32(v[1]));
    c.p2 = HeldPercent(Trunc32(v[2]));
    c.p3 = v[3];
    c.p4 = HeldPercent(Trunc32(v[4]));
    c.p5 = HeldPercent(Trunc32(v[5]));
    c.p6 = Trunc32(v[6]);
    s.commands.push_back(c);
    return 0;
  });
}

// ---------------------------------------------------------------------------------------------
// Layout.
int32_t GeoLayout::ColLeft(int c) const { return PageGeometry.offsetX + margin + (c - 1) * colW; }

// Left edge of object k in page column c, both counted from 1; objW[0] stays out of the sum. With
// widths 150 and 100 for the first two objects, object 3 starts 250 units right of ColLeft(c).
int32_t GeoLayout::ObjStart(int k, int c) const {
  int32_t x = ColLeft(c);
  for (int i = 1; i < k; ++i) x += objW[i];
  return x;
}

int32_t ComputeGeoLayout(GeoLayout &l) { return ComputeGeoLayout(l, GeoSection.colums); }

int32_t ComputeGeoLayout(GeoLayout &l, int columns) {
  const GeoSectionSettings &g = GeoSection;
  const PageGeometryRec &pg = PageGeometry;
  // Starts from an empty layout, so nothing of an earlier attempt with another column count
  // survives.
  l = GeoLayout{};
  // The inner max keeps the upper bound at 1 or more, as std::clamp needs a lower bound that does
  // not exceed the upper. The result can be fewer columns than the setting asks for, but not more.
  l.columns = std::clamp(columns, 1, std::max(1, g.colums));
  l.margin = HeldPosition(int64_t{g.columMargin} * 10);
  l.avail = static_cast<double>(pg.printHeight) - 2.0 * l.margin;
  // More columns than a section has, or no height to draw in, leave nothing to draw.
  if (g.colums < 1 || g.colums > kGeoMaxColumns || !(g.scale > 0) || g.legende <= 0 || l.avail < 1)
    return PushErr(kGeoNoScale, 0,
                   "Colums=" + IntStr(g.colums) + " Scale=" + RealStr(g.scale, -1, -1) + " Legende=" + IntStr(g.legende));
  l.colW = pg.printWidth / l.columns;
  l.innerW = l.colW - 2 * l.margin;
  for (int k = 1; k <= 6; ++k) l.objW[k] = Trunc32(static_cast<int64_t>(g.percent[k - 1]) * l.innerW / 100);
  l.base = pg.offsetY + l.margin + Trunc32(l.avail);
  // scale is in page units per metre and legende is the length of a division in thousandths of a
  // metre. With avail 2500, scale 50 and legende 500 there are 2500 / 50 / 0.5 = 100 divisions,
  // and mpc, the metres per column, is 500 * 100 / 1000 = 50. legende cancels out of mpc: it
  // changes the ticks, not the size of the section.
  l.perCol = l.avail / g.scale / (g.legende / 1000.0);
  l.divisions = Trunc32(l.perCol);
  l.mpc = g.legende * l.perCol / 1000;
  // Ticks closer than a page unit would pile up on each other.
  if (!(l.mpc > 0) || !std::isfinite(l.mpc) || !(l.perCol <= l.avail))
    return PushErr(kGeoNoScale, 0, "Scale=" + RealStr(g.scale, -1, -1) + " Legende=" + IntStr(g.legende));
  return 0;
}

// Answers the pages of the section plus one for the legend, or -1 after pushing an error for a
// negative thickness. With 2 columns of 50 m a page takes 100 m: a section of 120 m gives 2 pages
// and the legend, so 3. Exactly 100 m still fits on one page, as the comparison is strict.
int GeoSectionModel::CountPages(const GeoLayout &l) const {
  for (int n = 1; n <= kGeoLayers; ++n)
    if (layers[n].thickness < 0) {
      PushErr(kGeoNegativeLayer, 0,
              SectionObjectName(2) + " " + IntStr(n) + " = " + RealStr(layers[n].thickness, -1, -1) + "m");
      return -1;
    }
  const double perPage = l.columns * l.mpc;
  double sum = 0;
  int counter = 1;
  for (int n = 1; n <= kGeoLayers; ++n) {
    sum += layers[n].thickness;
    // A layer longer than a page adds every page it fills.
    while (sum > perPage && counter <= kGeoMaxColumns) {
      ++counter;
      sum -= perPage;
    }
  }
  return counter + 1;
}

// ---------------------------------------------------------------------------------------------
// Drawing.
bool ClipPatternLine(double &x1, double &y1, double &x2, double &y2, double left, double top, double right,
                     double bottom) {
  // t0 and t1 bound the visible part of the line as fractions of its length. For each edge a
  // negative p means the line enters there and may raise t0, a positive p that it leaves and may
  // lower t1. From (-10, 5) to (30, 5) in a box 0 to 20 wide this gives 0.25 and 0.75, hence (0,
  // 5) to (20, 5). When the answer is false the points are unchanged.
  double t0 = 0, t1 = 1;
  const double dx = x2 - x1, dy = y2 - y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - left, right - x1, y1 - top, bottom - y1};
  for (int i = 0; i < 4; ++i) {
    // The line runs parallel to this edge: dividing would fail, and it is either wholly beyond the
    // edge or not limited by it.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  // The new start is kept aside because the new end is still worked out from the old start.
  const double ax = x1 + t0 * dx, ay = y1 + t0 * dy;
  x2 = x1 + t1 * dx;
  y2 = y1 + t1 * dy;
  x1 = ax;
  y1 = ay;
  return true;
}

void GeoSectionModel::FillPattern(Canvas &c, int pattern, int32_t left, int32_t top, int32_t right,
                                  int32_t bottom) const {
  const GeoSectionSettings &g = GeoSection;
  // pattern counts from 1; a number without a pattern draws nothing.
  if (pattern < 1 || pattern > static_cast<int>(patterns.size())) return;
  const int32_t XS = g.patternXSize, YS = g.patternYSize;
  if (XS < 1 || YS < 1 || right <= left || bottom <= top) return;
  const PatternDef &p = patterns[pattern - 1];
  // The first tile of each row starts one tile left of the area, because even rows are shifted
  // right by half a tile and would leave a gap there. For a width of 120 and tiles of 50 there are
  // 4 columns, starting at -50, 0, 50 and 100.
  const int rows = (bottom - top) / YS + 1, cols = (right - left) / XS + 2;
  for (int i = 1; i <= rows; ++i)
    for (int j = 1; j <= cols; ++j)
      for (const PatternElement &e : p.elements) {
        const int32_t shift = (i % 2 == 0) ? XS / 2 : 0;
        // Coordinates are percent of the tile: y = 50 in a tile 25 high is 12. Positions are kept
        // as doubles until after clipping, so tiles reaching far outside cannot overflow.
        double x1 = (j - 2.0) * XS + left + static_cast<double>(int64_t{e.x1} * XS / 100) + shift;
        double x2 = (j - 2.0) * XS + left + static_cast<double>(int64_t{e.x2} * XS / 100) + shift;
        double y1 = (i - 1.0) * YS + top + static_cast<double>(int64_t{e.y1} * YS / 100);
        double y2 = (i - 1.0) * YS + top + static_cast<double>(int64_t{e.y2} * YS / 100);
        if (!ClipPatternLine(x1, y1, x2, y2, left, top, right, bottom)) continue;
        const int32_t ax = Trunc32(std::lround(x1)), ay = Trunc32(std::lround(y1));
        const int32_t bx = Trunc32(std::lround(x2)), by = Trunc32(std::lround(y2));
        // A stroke that clipping and rounding have reduced to one point is left out.
        if (ax == bx && ay == by) continue;
        const double f = e.widthFactor;
        // A factor of 0 or 1 means the plain pattern width. Others are truncated: 5 times 1.5
        // gives 7.
        c.pen = Pen{g.patternColour, (f != 0 && f != 1) ? Trunc32(g.patternZSize * f) : g.patternZSize,
                    PenStyle::Solid};
        c.MoveTo(ax, ay);
        c.LineTo(bx, by);
      }
}

void GeoSectionModel::DrawTitle(Canvas &c, int page, int pages) const {
  const PageGeometryRec &pg = PageGeometry;
  // The title band lies between 100 and 160, above the drawing area, so it needs an area that
  // starts below 160. The second frame, 180 to 240, is the band DrawHeadings writes into and needs
  // one below 240.
  if (pg.offsetY <= 160 || sectionName.empty()) return;
  c.brush = Brush{vxgdi::kWhite, BrushStyle::Solid};
  c.pen = Pen{vxgdi::kBlack, 5, PenStyle::Solid};
  SetChartFont(c, "Arial", CutFontSize(10), vxgdi::kBlack);
  c.Rectangle(pg.offsetX, 100, pg.offsetX + pg.printWidth, 160);
  std::string title = sectionName;
  // pages includes the legend page, so 2 means a single page of section, which needs no number.
  const std::string pageNo = pages > 2 ? kPageWord[LanguageIndex()] + IntStr(page) : std::string();
  // A long name gives way to the page number.
  title = ShortenToRoom(c, title, pg.printWidth - 20 - c.TextWidth(pageNo)) + pageNo;
  // Its ink in the middle of the band.
  const vxgdi::Rect ink = TextInk(c, 0, 0, title);
  c.TextOut(pg.offsetX + 10, 130 - (ink.top + ink.bottom) / 2, title);
  if (pg.offsetY > 240) c.Rectangle(pg.offsetX, 180, pg.offsetX + pg.printWidth, 240);
  if (page == pages) c.TextOut(pg.offsetX + 10, pg.offsetY + 10, "Rock signatures");
}

void GeoSectionModel::DrawHeadings(Canvas &c, const GeoLayout &l) const {
  const GeoSectionSettings &g = GeoSection;
  SetChartFont(c, "Arial", CutFontSize(8), vxgdi::kBlack);
  c.brush = Brush{vxgdi::kWhite, BrushStyle::Clear};
  for (int col = 1; col <= l.columns; ++col)
    for (int k = 1; k <= 6; ++k) {
      if (g.percent[k - 1] <= 0 || SectionObjects[k - 1].label.empty()) continue;
      // Lithology and erosion share one heading.
      const int32_t room = k == 3 ? l.objW[3] + l.objW[4] : l.objW[k];
      const std::string label = ShortenToRoom(c, SectionObjects[k - 1].label, room - 10);
      const int32_t tw = c.TextWidth(label), xk = l.ObjStart(k, 1);
      // The heading is centred over its object: with room 200 and a text 80 wide it starts 60 in.
      // ObjStart is taken for the first column and (col - 1) * colW moves it to the others.
      if (!label.empty()) c.TextOut((col - 1) * l.colW + xk + (room - tw) / 2, 190, label);
    }
}

// The layout must have at least one division, as the pitch is divided by it; DrawSection checks
// that before the call.
void GeoSectionModel::DrawScale(Canvas &c, const GeoLayout &l, int page) const {
  const GeoSectionSettings &g = GeoSection;
  const SectionObject &o = SectionObjects[0];
  const PageGeometryRec &pg = PageGeometry;
  c.pen = Pen{o.color, o.width, PenStyle::Solid};
  c.brush = Brush{vxgdi::kWhite, BrushStyle::Clear};
  SetChartFont(c, o.font, CutFontSize(o.pt), o.color);
  // Value of one division in the unit shown: legende 1000 is 100 when counting in cm, else 1 m.
  const double step = g.scaleCm ? g.legende / 10.0 : g.legende / 1000.0;
  // Divisions used up by the pages before this one. With 2 columns of 50 divisions page 2 starts
  // at 100.
  const double pageOffset = l.columns * l.mpc * (page - 1) / (g.legende / 1000.0);
  const int32_t pitch = Trunc32(l.avail) / l.divisions;
  for (int col = 1; col <= l.columns; ++col) {
    const int32_t xs = l.ColLeft(col) + l.objW[1];
    c.MoveTo(xs, pg.offsetY + l.margin);
    c.LineTo(xs, l.base);
    int32_t above = INT32_MAX;  // the top of the label written last: the next stays above it
    for (int k = 0; k <= l.divisions; ++k) {
      // Page coordinates grow downwards while the section grows upwards, so ticks are counted up
      // from the base line.
      const int32_t yk = l.base - pitch * k;
      c.MoveTo(xs + o.width / 2, yk);
      c.LineTo(xs - 15, yk);
      const std::string text = RealStr(((col - 1) * l.divisions + k + pageOffset) * step, -1, g.decimals);
      const int32_t th = c.TextHeight(text), ty = yk - th / 2 - o.width / 2;
      // Divisions closer than a label's height: every second (third ...) one is labelled.
      if (ty + th <= above) {
        c.TextOut(xs - 25 - c.TextWidth(text), ty, text);
        above = ty;
      }
      // The unit stands below the zero tick of every column, whether or not that tick got a
      // number.
      if (k == 0) {
        const char *unit = g.scaleCm ? "cm" : "m";
        c.TextOut(xs - 25 - c.TextWidth(unit), l.base + c.TextHeight(unit) / 2, unit);
      }
    }
  }
}

// bottom and h describe the piece of the layer in page units. Writes the record's text when
// symbols are switched off, otherwise a centred row of symbols, each with its dots below.
void GeoSectionModel::DrawFossils(Canvas &c, const GeoLayout &l, const BiogenRecord &b, int col, int32_t bottom,
                                  int32_t h) const {
  const GeoSectionSettings &g = GeoSection;
  const int32_t x5 = l.ObjStart(5, col), W = l.objW[5];
  if (!g.symbols) {
    const SectionObject &o = SectionObjects[4];
    SetChartFont(c, o.font, CutFontSize(o.pt), o.color);
    c.brush = Brush{vxgdi::kWhite, BrushStyle::Clear};
    const std::string text = ShortenToRoom(c, b.text, W - 10);
    const int32_t tw = c.TextWidth(text), th = c.TextHeight(text.empty() ? " " : text);
    if (!text.empty()) c.TextOut(x5 + (W - tw) / 2, bottom - h / 2 - th / 2, text);
    return;
  }
  const int count = b.pairCount;
  if (count < 1) return;
  int32_t S = g.symbolsize, M = g.symbolmargin;
  // Width of the whole row, worked out afresh on each call as S and M shrink. Three symbols of 50
  // with gaps of 10 take 170; after one step of shrinking they are 45 and 9 and take 153.
  auto wide = [&] { return static_cast<int64_t>(S) * count + static_cast<int64_t>(count - 1) * M; };
  if (wide() > W) {
    // Without width control only the gaps are given up and the symbols keep their size, so the row
    // may still be wider than the column.
    if (!g.controlWidth) M = 0;
    else if (!g.alignVertical)
      // Shrinks until the row fits or nothing is left (a column narrower than nothing).
      while (wide() > W && (S > 0 || M > 0)) {
        S = Shrunk(S);
        M = Shrunk(M);
      }
  }
  if (g.controlHeight)
    while (h < S && S > 0) {
      S = Shrunk(S);
      M = Shrunk(M);
    }
  if (S <= 0) return;
  int64_t off = W - wide();
  // A row still too wide starts at the left edge of the column instead of left of it.
  off = off < 0 ? 0 : off / 2;
  for (int j = 0; j < count; ++j) {
    const BiogenPair &p = b.pairs[j];
    // A negative number stands for a fragment: the same picture, struck through at the end.
    const int sym = std::abs(p.symbol);
    const int32_t cx = HeldPosition(x5 + off + j * (int64_t{S} + M));
    const int32_t cy = HeldPosition(int64_t{bottom} - h / 2 - S / 2);
    if (g.abundanceSize >= 1) {
      c.brush = Brush{vxgdi::kBlack, BrushStyle::Solid};
      c.pen = Pen{vxgdi::kBlack, 1, PenStyle::Solid};
      // The dots sit a fifth of the symbol size apart. With S = 50 d is 5, so three dots have
      // their centres at 5, 15 and 25 from the left edge of the symbol.
      const int32_t d = S / 10, a = g.abundanceSize / 2;
      const int32_t y = HeldPosition(int64_t{cy} + S + g.abundanceDistance);
      for (int i = 0; i < p.abundance; ++i) {
        const int32_t x = HeldPosition(cx + int64_t{d} * (2 * i + 1));
        c.Ellipse(x - a, y - a, x + a, y + a);
      }
    }
    // Symbol numbers outside the table draw nothing.
    if (sym >= 1 && sym <= kGeoSymbols && sym <= static_cast<int>(symbols.size())) {
      for (const SymbolCommand &cmd : symbols[sym - 1].commands) {
        if (cmd.op == kOpNone) break;
        // Points of a symbol are percent of its size, measured from its top left corner: 50 at
        // size 50 is 25 units in.
        const int32_t x = HeldPosition(cx + int64_t{cmd.p1} * S / 100);
        const int32_t y = HeldPosition(cy + int64_t{cmd.p2} * S / 100);
        c.pen.colour = g.symbolColor;
        c.pen.style = PenStyle::Solid;
        if (cmd.op == kOpGoto) {
          c.MoveTo(x, y);
          continue;
        }
        c.pen.width = (cmd.p3 == 0 || cmd.p3 == 1) ? g.symbolwidth : Trunc32(g.symbolwidth * cmd.p3);
        if (cmd.op == kOpCircle) {
          c.brush = Brush{cmd.p6 >= 1 ? vxgdi::kBlack : vxgdi::kWhite, BrushStyle::Solid};
          // The pen position is restored after the circle, so a LINE that follows goes on from
          // where the last GOTO or LINE ended.
          const vxgdi::Point keep = c.PenPos();
          c.Ellipse(x, y, HeldPosition(cx + int64_t{cmd.p4} * S / 100), HeldPosition(cy + int64_t{cmd.p5} * S / 100));
          c.MoveTo(keep.x, keep.y);
        } else if (cmd.op == kOpLine) {
          c.LineTo(x, y);
        }
      }
      if (p.symbol < 0 && g.fragmentStrike >= 1) {
        c.pen = Pen{vxgdi::kBlack, g.fragmentStrike, PenStyle::Solid};
        c.MoveTo(HeldPosition(int64_t{cx} + S), cy);
        c.LineTo(cx, HeldPosition(int64_t{cy} + S));
      }
    }
  }
}

// col and pos are the caller's and move on, so the next layer starts where this one ended. With 50
// m per column, a stretch of 70 m from 40 in column 1 gives 10 m there, 50 m in column 2 and 10 m
// in column 3, leaving pos at 10. After a column filled exactly, the next stretch first yields a
// piece of length 0. Needing more than kGeoMaxColumns columns sets stopped.
void GeoSectionModel::Pieces(const GeoLayout &l, int &col, double &pos, double length,
                             const std::function<void(int, double, double)> &draw) {
  // A stretch of the section from pos in column col, split at the column tops; each piece
  // is drawn as (column, metres above the column's bottom, metres long).
  double rem = length;
  do {
    double part;
    if (pos + rem > l.mpc) {
      part = l.mpc - pos;
      rem -= part;
    } else {
      part = rem;
      rem = 0;
    }
    draw(col, pos, part);
    pos += part;
    if (rem != 0) {
      if (col >= kGeoMaxColumns) stopped = true;
      else {
        ++col;
        pos = 0;
      }
    }
  } while (rem != 0 && !stopped);
}

// The space set aside here must match the one WidenLabelColumns adds for the layer names, or names
// it made room for would be shortened all the same.
int32_t GeoSectionModel::LabelRoom(const GeoLayout &l) { return l.objW[2] - 20 - SectionObjects[0].width; }

// Changes objW in place and answers whether every column of texts can show at least the shortened
// form of its names. On false DrawSection tries again with fewer columns.
bool GeoSectionModel::WidenLabelColumns(Canvas &c, GeoLayout &l) const {
  const GeoSectionSettings &g = GeoSection;
  // What the columns of texts need: the scale its widest number (the section's top), the
  // labels the widest layer name, the samples the widest sample name; and at the least, a
  // name's first characters and the mark.
  std::array<int32_t, 7> need{}, least{};
  // need is the width for the full text, least the width for its shortest form. A text that is
  // narrower in full than when shortened counts with its full width. Widths depend on the font, so
  // the font of the object must be set before each use.
  auto widest = [&](int k, int32_t room, const std::string &text) {
    need[k] = std::max(need[k], c.TextWidth(text) + room);
    least[k] = std::max(least[k], std::min(need[k], c.TextWidth(std::string(text.substr(0, kShortestKept)) + kShortenedMark) + room));
  };
  if (g.percent[0] >= 1) {
    const SectionObject &o = SectionObjects[0];
    SetChartFont(c, o.font, CutFontSize(o.pt), o.color);
    double top = 0;
    for (const SectionLayer &layer : layers)
      if (layer.thickness > 0) top += layer.thickness;
    // The last page's top number: every column of every page before it counted.
    const double step = g.scaleCm ? g.legende / 10.0 : g.legende / 1000.0;
    const double pages = std::max(1.0, std::ceil(top / (l.columns * l.mpc)));
    for (double v : {0.0, pages * l.columns * l.divisions * step}) widest(1, 25 + 10, RealStr(v, -1, g.decimals));
  }
  if (g.percent[1] >= 1) {
    const SectionObject &o = SectionObjects[1];
    SetChartFont(c, o.font, CutFontSize(o.pt), o.color);
    for (const SectionLayer &layer : layers)
      if (layer.thickness > 0 && !layer.label.empty()) widest(2, 20 + SectionObjects[0].width + 10, layer.label);
  }
  if (g.percent[5] >= 1) {
    const SectionObject &o = SectionObjects[5];
    SetChartFont(c, o.font, CutFontSize(o.pt), o.color);
    for (const SectionSample &sample : samples)
      if (!sample.name.empty()) widest(6, 40, sample.name);
  }
  const int text[3] = {1, 2, 6}, drawn[3] = {3, 4, 5};
  // When everything fits already, the widths from the settings stay as they are.
  if (std::all_of(std::begin(text), std::end(text), [&](int k) { return need[k] <= l.objW[k]; })) return true;
  // The columns of texts grow, the drawn ones (lithology, erosion, fossils) giving up to
  // three quarters of their width; when that is not enough the scale keeps its numbers whole
  // and the names share the rest in proportion to their need.
  int64_t all = 0, floors = 0;
  for (int k = 1; k <= 6; ++k) all += l.objW[k];
  // A quarter of each drawn column, rounded up, is held back from the texts.
  for (int j : drawn) floors += (l.objW[j] + 3) / 4;
  const int64_t avail = all - floors;
  std::array<int64_t, 7> want{};
  // A column of texts does not shrink while there is room. With widths 150, 100, 100, 200, 150,
  // 300 and a need of 260 for the labels, the texts want 150 + 260 + 300 = 710 of the 887
  // available; the drawn columns share the remaining 290 as 64, 128 and 96.
  for (int k : text) want[k] = std::max(l.objW[k], need[k]);
  if (want[1] + want[2] + want[6] > avail) {
    // Shared by need: a column of names with none to show gives its width to the other.
    want[1] = std::min<int64_t>(want[1], avail);
    const int64_t rest = avail - want[1], names = int64_t{need[2]} + need[6];
    want[2] = names > 0 ? rest * need[2] / names : rest / 2;
    // Taken as the remainder, not by a division of its own, so rounding loses no width between the
    // two columns of names.
    want[6] = rest - want[2];
  }
  const int64_t left = all - want[1] - want[2] - want[6], drawnNow = l.objW[3] + l.objW[4] + l.objW[5];
  for (int k : text) l.objW[k] = static_cast<int32_t>(want[k]);
  for (int j : drawn) l.objW[j] = drawnNow > 0 ? static_cast<int32_t>(left * l.objW[j] / drawnNow) : 0;
  return std::all_of(std::begin(text), std::end(text), [&](int k) { return least[k] <= l.objW[k]; });
}

void GeoSectionModel::DrawLayers(Canvas &c, const GeoLayout &l, int page) {
  const GeoSectionSettings &g = GeoSection;
  // First and last column of this page, counted through the whole section: page 2 with 2 columns
  // shows columns 3 and 4.
  const int first = (page - 1) * l.columns + 1, last = first + l.columns - 1;
  labelTops.assign(kGeoMaxColumns + 1, INT32_MAX);
  int col = 1;
  double pos = 0;
  // Every page walks all layers from the bottom up, since the place of a layer depends on those
  // beneath it; pieces that fall on other pages are passed over in the callback.
  for (int n = 1; n <= kGeoLayers && !stopped; ++n) {
    const SectionLayer &layer = layers[n];
    if (!(layer.thickness > 0)) continue;
    // The erosion grade sets how far the layer reaches into the erosion column: 0 fills it, 100
    // ends at the lithology column, and 25 of a width of 200 leaves 150.
    const int32_t ew = HeldPosition(l.objW[4] - int64_t{l.objW[4]} * layer.erosionGrade / 100);
    Pieces(l, col, pos, layer.thickness, [&](int c0, double at, double part) {
      if (c0 >= first && c0 <= last) {
        // From here on the column counts within the page, which is what ObjStart and labelTops
        // expect.
        const int pc = c0 - first + 1;
        const int32_t h = Trunc32(l.avail * part / l.mpc);
        const int32_t bottom = l.base - Trunc32(l.avail * at / l.mpc);
        const int32_t left = l.ObjStart(3, pc);
        c.brush = Brush{g.backGroundColour ? layer.colour : vxgdi::kWhite, BrushStyle::Solid};
        c.pen = Pen{vxgdi::kBlack, SectionObjects[2].width, PenStyle::Solid};
        c.Rectangle(left, bottom - h, left + l.objW[3] + ew, bottom);
        if (layer.pattern >= 1 && layer.pattern <= kGeoPatterns)
          FillPattern(c, layer.pattern, left + 1, bottom - h + 1, left + l.objW[3] + ew - 1, bottom);
        if (g.percent[1] >= 1) {
          const SectionObject &o = SectionObjects[1];
          SetChartFont(c, o.font, CutFontSize(o.pt), o.color);
          c.brush = Brush{vxgdi::kWhite, BrushStyle::Solid};
          // The label keeps to its own column (widened for it), clear of the scale's line and
          // numbers and of the label below it.
          const std::string label = ShortenToRoom(c, layer.label, LabelRoom(l));
          const int32_t tw = c.TextWidth(label), th = c.TextHeight(label.empty() ? " " : label);
          const int32_t y = bottom - h / 2 - th / 2;
          const vxgdi::Rect ink = TextInk(c, left - tw - 10, y, label);
          // Labels are written from the bottom up, so a new one must end above the top of the last
          // one written in this column. One that does not is left out, and the limit stays as it
          // was for the next; the 5 units keep a gap.
          int32_t &above = labelTops[static_cast<size_t>(std::clamp(pc, 0, kGeoMaxColumns))];
          if (!label.empty() && ink.bottom <= above && ink.top >= PageGeometry.offsetY) {
            c.TextOut(left - tw - 10, y, label);
            above = ink.top - 5;
          }
        }
        if (g.percent[4] >= 1) {
          auto b = std::find_if(biogens.begin(), biogens.end(), [n](const BiogenRecord &r) { return r.layer == n; });
          if (b != biogens.end()) DrawFossils(c, l, *b, pc, bottom, h);
        }
      }
    });
  }
}

void GeoSectionModel::DrawSamples(Canvas &c, const GeoLayout &l, int page, int pages) {
  // Height of each layer's bottom above the bottom of the section. It is kept in the layers and
  // must be complete before the samples below look it up.
  layers[1].base = 0;
  for (int n = 2; n <= kGeoLayers; ++n) layers[n].base = layers[n - 1].base + layers[n - 1].thickness;
  const SectionObject &o = SectionObjects[5];
  SetChartFont(c, o.font, CutFontSize(o.pt), o.color);
  c.brush = Brush{vxgdi::kWhite, BrushStyle::Solid};
  const int first = (page - 1) * l.columns + 1, last = first + l.columns - 1;
  for (SectionSample &s : samples) {
    if (s.name.empty()) continue;
    // Layer 0 drops the sample; numbers outside the table are skipped.
    if (s.layer < 1 || s.layer > kGeoLayers) {
      if (s.layer == 0) s.name.clear();
      continue;
    }
    // from and to are measured from the bottom of the sample's layer. With the layer at 12 m, from
    // 0.5 and to 1.5 give height 12.5 and length 1. A to of 0 means the thickness of the whole
    // layer.
    s.height = layers[s.layer].base + s.from;
    s.length = s.to != 0 ? std::fabs(s.to - s.from) : layers[s.layer].thickness;
    if (!(s.length > 0)) {
      // An empty name marks the sample as dropped. This changes the model itself, so the sample
      // stays dropped on later pages until the data is read again.
      s.name.clear();
      continue;
    }
  }
  std::vector<vxgdi::Rect> written;
  for (const SectionSample &s : samples) {
    if (stopped) break;
    if (s.name.empty() || s.layer < 1 || s.layer > kGeoLayers) continue;
    c.pen = Pen{o.color, o.width, PenStyle::Solid};
    // Looks for the column of the section in which the sample starts. With 50 m per column a
    // height of 120 ends at column 3 and pos 20, while a height of exactly 100 stops at column 2
    // and is moved to the bottom of column 3.
    int col = 1;
    while (col < kGeoMaxColumns && col <= (pages - 1) * l.columns && col * l.mpc < s.height) ++col;
    double pos;
    if (col * l.mpc > s.height) pos = s.height - (col - 1) * l.mpc;
    else if (col * l.mpc == s.height && col < kGeoMaxColumns) {
      // Starting exactly at a column top: at the bottom of the next column.
      ++col;
      pos = 0;
    } else {
      // The sample starts above the last column that was searched, so it is not drawn.
      continue;
    }
    if (pos < 0) continue;  // below the section's bottom
    Pieces(l, col, pos, s.length, [&](int c0, double at, double part) {
      if (c0 < first || c0 > last) return;
      const int pc = c0 - first + 1;
      const int32_t x = l.ObjStart(6, pc) + 10;
      // A very thin sample still gets a line of one unit.
      const int32_t h = std::max<int32_t>(1, Trunc32(l.avail * part / l.mpc));
      const int32_t bottom = l.base - Trunc32(l.avail * at / l.mpc);
      c.MoveTo(x, bottom - h);
      c.LineTo(x, bottom);
      // The name within its column, clear of the names written before it.
      const std::string name = ShortenToRoom(c, s.name, l.ObjStart(6, pc) + l.objW[6] - x - 20);
      const int32_t th = c.TextHeight(name.empty() ? " " : name), y = bottom - h / 2 - th / 2;
      const vxgdi::Rect ink = TextInk(c, x + 20, y, name);
      // Compares the ink with every name already on the page, whatever its column. On an overlap
      // only the name is left out; the sample's line is already drawn.
      const bool clear = std::none_of(written.begin(), written.end(), [&](const vxgdi::Rect &w) {
        return ink.left < w.right && w.left < ink.right && ink.top < w.bottom && w.top < ink.bottom;
      });
      if (!name.empty() && clear) {
        c.TextOut(x + 20, y, name);
        written.push_back(ink);
      }
    });
  }
}

void GeoSectionModel::DrawLegend(Canvas &c, const GeoLayout &l) const {
  const GeoSectionSettings &g = GeoSection;
  const PageGeometryRec &pg = PageGeometry;
  // The legend ends at the first lithology without a name, even if named ones follow.
  int n = 0;
  while (n < static_cast<int>(lithologies.size()) && n < kGeoLithologies && !lithologies[n].name.empty()) ++n;
  if (n == 0) return;
  // The margins as stored are in mm: in page units they count ten times.
  const int32_t D = pg.printHeight - 2 * l.margin - 10 * (PageSettings.topMargin + PageSettings.bottomMargin);
  // n boxes and the gaps between them, each as high as a box, take 2n - 1 rows; the one row left
  // over is split above and below. For D = 2000 and 5 entries a row is 200 high and the first box
  // starts 100 down.
  const int32_t rowH = D / (2 * n);
  if (rowH <= 0) return;
  SetChartFont(c, "Arial", CutFontSize(10), vxgdi::kBlack);
  const int32_t top0 = pg.offsetY + l.margin + (D - (2 * n - 1) * rowH) / 2;
  const int32_t left = pg.offsetX + l.margin, right = left + 2 * g.patternXSize;
  for (int i = 0; i < n; ++i) {
    const LithologyDef &d = lithologies[i];
    const int32_t top = top0 + 2 * rowH * i, bottom = top + rowH;
    c.brush = Brush{g.backGroundColour ? d.colour : vxgdi::kWhite, BrushStyle::Solid};
    c.pen = Pen{vxgdi::kBlack, SectionObjects[2].width, PenStyle::Solid};
    c.Rectangle(left, top, right, bottom);
    if (d.pattern >= 1 && d.pattern <= kGeoPatterns) FillPattern(c, d.pattern, left + 1, top + 1, right - 1, bottom);
    c.brush = Brush{vxgdi::kWhite, BrushStyle::Solid};
    const std::string name = ShortenToRoom(c, d.name, pg.offsetX + pg.printWidth - l.margin - right - 20);
    if (!name.empty()) c.TextOut(right + 20, top + (rowH - c.TextHeight(name)) / 2, name);
  }
}

// Answers true when the page failed and leaves the error in lastError, which WriteAllPages
// returns. A page is kept as lastPage and offered to showPage even after an error; only the export
// depends on err being 0.
bool GeoSectionModel::DrawSection(const std::string &fileName, bool exportFlag, int page) {
  ComputePageGeometry(false);
  auto pg = std::make_shared<vxgdi::Page>(CreatePageMetafile());
  stopped = false;
  int32_t err = 0;
  {
    // The canvas lives in its own block, so it is gone before the page is kept, shown and saved.
    Canvas c(*pg);
    DrawPageBackground(c, exportFlag && PageSettings.fileFormat < 2, -1, -1, -1);
    SetPageClip(c, false, false, false);
    c.font.colour = vxgdi::kBlack;
    // Fewer section columns on a page where the names would find no room in them.
    GeoLayout l;
    err = ComputeGeoLayout(l);
    // WidenLabelColumns stands before the test of columns so that it also runs on the last layout.
    // Starting from 2 columns it is tried on 2, then on 1, and the loop ends with the one-column
    // layout widened as far as it goes; with the tests swapped that layout would stay unwidened.
    for (int columns = l.columns - 1; err == 0 && !WidenLabelColumns(c, l) && columns >= 1; --columns)
      err = ComputeGeoLayout(l, columns);
    // The page count comes first, so the title and the legend page know this section's.
    const int pages = err == 0 ? CountPages(l) : -1;
    // After a negative thickness the title, headings and scale are still drawn, but no layers,
    // samples or legend.
    if (err == 0 && pages < 0) err = kGeoNegativeLayer;
    DrawTitle(c, page, pages > 0 ? pages : pageCount);
    if (err == 0 || err == kGeoNegativeLayer) {
      layout = l;
      // The last page holds the legend, so column lines, headings and scale are left out there.
      // Without a fresh count the one from the last good drawing is used.
      const int shownCount = pages > 0 ? pages : pageCount;
      if (l.columns > 1 && page != shownCount)
        for (int k = 1; k < l.columns; ++k) {
          const int32_t x = PageGeometry.offsetX + k * l.colW;
          c.MoveTo(x, PageGeometry.offsetY);
          c.LineTo(x, PageGeometry.offsetY + PageGeometry.printHeight);
          if (PageGeometry.offsetY > 240) {
            c.MoveTo(x, 180);
            c.LineTo(x, 240);
          }
        }
      if (PageGeometry.offsetY > 240 && page != shownCount) DrawHeadings(c, l);
      if (l.divisions > 0 && page != shownCount) DrawScale(c, l, page);
    }
    if (err == 0) {
      // Set before the comparison for the legend below; WriteAllPages also takes its number of
      // pages from here.
      pageCount = pages;
      DrawLayers(c, l, page);
      if (!stopped && GeoSection.percent[5] >= 1) DrawSamples(c, l, page, pages);
      if (!stopped && page == pageCount) DrawLegend(c, l);
    }
    // The notice covers the top of what was drawn. err is not changed by it, so such a page is
    // exported as well.
    if (stopped) {
      SetChartFont(c, "Arial", CutFontSize(0), vxgdi::Rgb(255, 0, 0));
      c.font.SetPoints(32);
      c.brush = Brush{vxgdi::kWhite, BrushStyle::Solid};
      c.pen = Pen{vxgdi::kBlack, 1, PenStyle::Solid};
      c.Rectangle(20, 20, PageGeometry.pageWidth - 20, 250);
      c.TextOut(30, 30, MsgText(2161));
      c.TextOut(30, 140, MsgText(2162));
    }
    c.ClearClip();
  }
  lastPage = pg;
  if (showPage) showPage(pg);
  if (exportFlag && err == 0) {
    const int f = PageSettings.fileFormat;
    // enhancedWmf is a shared setting, changed just for this one file; it is put back before the
    // result is looked at, so a failed save restores it too.
    const bool was = PageSettings.enhancedWmf;
    PageSettings.enhancedWmf = f == 0;
    const std::string name = NameOfKind(fileName, f == 0 ? 0 : 1);
    err = SavePageMetafile(*pg, name, 0, 0);
    PageSettings.enhancedWmf = was;
    if (err == 0) writtenFiles.push_back(name);
  }
  lastError = err;
  return err != 0;
}

int32_t GeoSectionModel::WriteAllPages() {
  // The list afterwards names the files written by this run only. The first page that fails ends
  // the run, and pages written before it stay in the list.
  writtenFiles.clear();
  // The first page fixes the count of this section before the others are written.
  for (int p = 1; p == 1 || p <= pageCount; ++p)
    if (DrawSection(NumberedName(ChartFiles.targetFile, p), true, p)) return lastError;
  return 0;
}
