// The SVG converter's core: rect, circle, line and text of an SVG drawing read as a tree
// (paint, opacity and font inherited, lengths with units, colours as CSS writes them, a
// scale from the viewBox, texts in Windows-1252) drawn onto a chart page in 0.1 mm, and its
// settings file "PSVG.CFG". What the converter does not draw is named in a notice.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "charts/ChartParams.h"
#include "platform/gdi/VxCanvas.h"

constexpr int32_t kSvgOpenPassedOn = 86010100;  // passed on with the open error
constexpr int32_t kSvgViewBoxRefused = 86010204; // warning: a viewBox of width or height 0
constexpr int32_t kSvgNotConverted = 86010304;   // warning: elements and colours not converted
constexpr int32_t kSvgUnit = 86;
constexpr int kSvgKeywordCount = 25;
constexpr int kSvgParamCount = 15;

enum SvgKeyword {
  kSvgNone = 0, kSvgSvg, kSvgViewBox, kSvgRect, kSvgWidth, kSvgHeight, kSvgX, kSvgY,
  kSvgStroke, kSvgFill, kSvgCircle, kSvgCx, kSvgCy, kSvgR, kSvgFontSize, kSvgFontFamily,
  kSvgTransform, kSvgStrokeWidth, kSvgText, kSvgLine, kSvgTextAnchor, kSvgX1, kSvgY1, kSvgX2,
  kSvgY2, kSvgStyle,
};
// 1..24 for a keyword (any letter case), 0 otherwise.
int SvgKeywordNumber(std::string_view name);

// A piece of a text in a paint or font of its own (a tspan's).
struct SvgTextRun {
  std::string text;  // Windows-1252
  int32_t fill = 0;  // -1: not drawn, its place kept (no paint, or hidden)
  std::string fontName;
  int32_t fontHeight = 0;  // 0.1 mm; 0: 12 points
  uint8_t fontStyle = 0;
  bool operator==(const SvgTextRun &o) const {
    return fill == o.fill && fontName == o.fontName && fontHeight == o.fontHeight && fontStyle == o.fontStyle;
  }
};

// One element; positions and sizes in 0.1 mm, before the page offsets.
struct SvgElement {
  int kind = 0;  // keyword number of the element name when above 1
  int32_t x = 0, y = 0, width = 0, height = 0, radius = 0;
  int32_t stroke = -1, fill = 0;  // Windows colours as they show on white paper; -1 "none"
  int32_t penWidth = 0;
  std::string fontName;
  int32_t fontSize = 0;    // points, rounded (0: not given, 12 points drawn; a text of a drawing always gives one)
  int32_t fontHeight = 0;  // the same in 0.1 mm
  uint8_t fontStyle = 0;   // vxgdi::kBold, vxgdi::kItalic
  std::string text;        // Windows-1252
  int anchor = 0;  // 1 begin, 2 middle, 3 end
  // A text of pieces in paints or fonts of their own, one after the other along the line
  // (their texts make up text); empty: the whole text in the element's own.
  std::vector<SvgTextRun> runs;
};

// User units per 0.1 mm before a viewBox sets the scale: 96 user units to the inch.
constexpr double kSvgDefaultScale = 254.0 / 96.0;
// The longest text drawn; a longer one is cut and said.
constexpr size_t kSvgTextMax = 8000;
// What the entities a file declares may add to it beyond four times its size; a reference
// past it is left out.
constexpr size_t kSvgEntityMax = size_t{8} << 20;
// The longest tag read; a value past it is cut and named.
constexpr size_t kSvgTagMax = size_t{16} << 20;
// The deepest nesting of elements read; what lies deeper is left out and named.
constexpr size_t kSvgDepthMax = 1024;
// The shapes a cell of the page keeps one by one for the translucent shapes drawn later;
// past them the cell counts as covered.
constexpr size_t kSvgCellShapes = 64;
// The kinds a notice names one by one (what the error lines hold); those past them are named
// "others" with their count.
constexpr size_t kSvgNoticeKinds = 64;

// A colour attribute's value as a Windows colour, as rsvg-convert paints it on white paper:
// none and transparent -1; a colour word; #rgb, #rrggbb, #rgba, #rrggbbaa; rgb() and rgba()
// with numbers or percentages; hsl() and hsla(). A colour with alpha is mixed with the white
// of the paper (alpha 0 is none), its alpha given in alpha. Anything else is black, with
// known set to false.
int32_t SvgColourValue(std::string_view value, bool *known = nullptr, double *alpha = nullptr);

// Draws an element at its page position (offsets of the page geometry added).
void DrawSvgElement(vxgdi::Canvas &canvas, const SvgElement &e);

// Reads an SVG file as a tree, fed in pieces of any size: every element takes its paint,
// opacity, visibility and font from its attributes, its style and its ancestors; lengths
// carry their units; a text is the whole content of its element, decoded from the file's
// encoding (UTF-8 unless Windows-1252 or ISO-8859-1 is declared) to Windows-1252. What is
// never drawn where it stands (<defs>, <clipPath>, <mask>, <symbol>, <pattern>, <marker>,
// gradients, filters, display:none) is hidden. Whatever the reader drops (an element, an
// attribute, a value or unit, a transform, a colour, a character) is counted for the notice.
class SvgTagWatch {
 public:
  using DrawFn = std::function<void(const SvgElement &)>;
  // scale: user units to 0.1 mm until the outermost svg's viewBox sets it.
  explicit SvgTagWatch(double scale = kSvgDefaultScale) : scale_(scale) {}
  // A UTF-16 file (its byte order mark, or "<?" written in UTF-16) is read as such.
  void Feed(std::string_view bytes, const DrawFn &draw);
  // Whether a file's first four bytes (or fewer) are UTF-16's; its byte order and the length
  // of its byte order mark.
  static bool Utf16(std::string_view head, bool &bigEndian, size_t &mark);
  bool RootSeen() const { return rootSeen_; }
  // The page's print area in 0.1 mm: what a drawing without a viewBox puts past it is
  // said (not checked while none is given).
  void PrintArea(int32_t width, int32_t height) { pageW_ = width, pageH_ = height; }
  void NoDrawing() { Count("no svg element"); }
  // The file's line now fed, which a refused value names.
  void CurrentLine(std::string_view line) { line_ = line; }
  // The end of the file: a text still open is drawn.
  void Finish(const DrawFn &draw);
  double Scale() const { return scale_; }
  // "path 2, clip-path 1, transform 1, colour url(#g) 1, character U+2212 1" in order of
  // appearance; "" when the whole drawing was converted.
  std::string NotConverted() const;

  // What an element hands down to its children, and what it sets itself.
  struct State {
    int32_t fill = 0, stroke = -1;     // before opacity
    std::string fillUnknown, strokeUnknown;
    std::string fillStandIn, strokeStandIn;  // "url(#g) blue": drawn in the colour after the reference
    int32_t colour = 0;                // the "color" property, for currentColor
    double fillAlpha = 1, strokeAlpha = 1, colourAlpha = 1;  // the colours' own alpha
    // fill or stroke "currentColor": the color of the element that paints, taken when it paints
    bool fillCurrent = false, strokeCurrent = false;
    std::string writingMode;           // a vertical one, which texts do not follow
    double fillOpacity = 1, strokeOpacity = 1, opacity = 1;  // opacity: the ancestors' product
    // The opacity given on the element itself, and on its parent ("opacity:inherit" takes it).
    double ownOpacity = 1, parentOpacity = 1;
    double strokeWidth = 1;            // user units
    double fontSize = 12;              // user units; rsvg-convert draws 12 where none is given
    std::string fontFamily;
    uint8_t fontStyle = 0;
    int anchor = 0;
    bool visible = true;
    bool preserve = false;             // xml:space="preserve": every blank of a text drawn
    bool hidden = false;               // display:none or a part never drawn where it stands
    double sx = 1, sy = 1, tx = 0, ty = 0;  // transform to the outermost user units
  };

 private:
  struct Node {
    std::string name;  // lower case, without a prefix bound to SVG's namespace
    std::string written;  // lower case, as its tag writes it (its end tag's name)
    std::string classes;  // " a b " of its class attribute
    State state;
    // Whether the default namespace in force is SVG's (or none); the prefixes declared here.
    bool svgDefault = true;
    std::vector<std::string> declared;
    int switchState = 0;  // a switch: 0 no child drawn yet, 1 one drawn, 2 all drawn (named)
  };
  enum class Mode { Text, Tag, Comment, CData };
  void Tag(const std::string &tag, const DrawFn &draw);
  void Open(const std::string &tag, const DrawFn &draw);
  void Close(const std::string &name, const DrawFn &draw);
  void FlushText();
  // Whether the character data read ends inside what may be an entity reference.
  bool ReferenceOpen() const;
  static constexpr size_t kRawPiece = size_t{1} << 16;  // character data decoded at once
  bool tagCut_ = false;  // the tag read now had a value cut
  void DocType(const std::string &tag);
  std::string Expand(const std::string &raw, bool content = false);
  // An attribute value or a style sheet's character data as an XML parser reads it: the
  // declared entities, then &amp; &lt; &gt; &quot; &apos; and character references, each read
  // once ("&amp;quot;" is "&quot;"); another entity stays as written, named. With named false
  // (an entity's value where it is declared) only character references are read.
  std::string Unescaped(const std::string &raw, bool named = true);
  // A character in the file's encoding: UTF-8 or the one-byte encoding it declares.
  void AppendAsWritten(std::string &out, char32_t c);
  void MarkupReference(char c);
  bool Markup(const std::string &name, int depth) const;
  void Append(const std::u32string &text);
  void FinishText(const DrawFn &draw);
  void Count(const std::string &what);
  // What the file writes (in its encoding) as the notice shows it: in Windows-1252, a
  // character it cannot hold as "<U+2212>".
  std::string NoticeText(const std::string &written) const;
  // An element's own positions and sizes in user units.
  struct Geo {
    double x = 0, y = 0, w = 0, h = 0, r = 0, x2 = 0, y2 = 0, dx = 0, dy = 0;
    bool placed = false;  // x or y given
  };
  void FeedBytes(std::string_view bytes, const DrawFn &draw);
  void Sniff(const DrawFn &draw);
  // A text piece's paint and font in the state s.
  SvgTextRun Look(const State &s, bool &stroked) const;
  void Piece(const State &s);
  void Apply(const std::string &name, const std::string &value, State &s, Geo &g, int kind);
  bool Length(const std::string &name, const std::string &value, int axis, const State &s, double &user);
  void Transform(const std::string &value, State &s);
  std::u32string Decode(std::string_view raw) const;
  std::string PageText(const std::u32string &text, bool count);

  double scale_;
  double originX_ = 0, originY_ = 0;   // the viewBox's min-x and min-y
  double viewW_ = 0, viewH_ = 0;       // the viewport in user units (0 unknown)
  bool rootSeen_ = false;
  // The drawing's outermost element has ended: what follows (but blanks, comments and
  // instructions) makes the file no XML to other readers, which refuse it: named once.
  bool rootEnded_ = false, afterRootNamed_ = false;
  std::string rootWritten_;
  void AfterRoot();
  std::string line_;
  bool latin_ = false;                  // Windows-1252 declared
  bool latin9_ = false;                 // ISO-8859-15 declared
  std::vector<Node> open_;
  std::vector<std::pair<std::string, int>> counts_;
  std::unordered_map<std::string, size_t> countAt_;  // each kind's place in counts_
  Mode mode_ = Mode::Text;
  std::string tag_;
  char quote_ = 0;
  int bracket_ = 0;
  std::string tail_;                   // the end of a comment read so far
  std::string declSkip_;               // how a comment or instruction among the document type's declarations ends
  std::string cdata_;                  // a CDATA section read so far
  int32_t lineNo_ = 1;
  std::vector<std::pair<std::string, std::string>> entities_;  // declared in the document type
  std::unordered_map<std::string, size_t> entityAt_;           // each name's place in entities_
  size_t longestEntity_ = 0;
  mutable std::map<std::pair<std::string, int>, bool> markupSeen_;  // Markup's answers by name and level
  size_t expanded_ = 0;  // characters entities have added to the file so far
  size_t fed_ = 0;       // bytes read so far
  // The text element being read: its record, its content, its depth in open_.
  bool inText_ = false;
  bool collect_ = false;               // the characters read now belong to the text
  std::string textWritingMode_;         // the text's writing-mode when vertical
  bool textPreserve_ = false;          // the text keeps its blanks
  size_t textDepth_ = 0;
  SvgElement text_;
  std::string raw_;                    // character data not yet decoded
  std::string ref_;                    // an entity reference between elements read so far
  std::u32string content_;
  bool textChars_ = false;             // content_ holds more than blanks
  // Where in content_ a piece of its own paint or font begins, and its look.
  struct Mark {
    size_t at;
    SvgTextRun look;
    bool stroked;
  };
  std::vector<Mark> marks_;
  // Page boxes of the shapes drawn so far that show on white paper, in cells of a grid, for
  // a translucent shape mixed with the paper where it covers one of them. A cell a shape
  // covers wholly, or one of more than kSvgCellShapes shapes, is kept as full. Without a
  // page (its size not given) a box over too many cells is kept in big_.
  void OverOthers(const SvgElement &e, bool translucent);
  void BeyondThePage(const SvgElement &e);
  bool fitted_ = false;                // a viewBox fits the drawing into the print area
  int32_t pageW_ = 0, pageH_ = 0;      // the print area, 0 unknown
  struct Cell {
    int64_t c = 0, r = 0;  // its column and row
    bool full = false;
    std::vector<std::array<int32_t, 4>> boxes;
  };
  std::unordered_map<int64_t, Cell> cells_;
  std::vector<std::array<int32_t, 4>> big_;
  bool bigFull_ = false;  // more boxes over many cells than big_ holds
  // The file's encoding as its first bytes tell it: not yet known, bytes (UTF-8 or
  // declared), UTF-16 little or big endian.
  enum class Enc { Unknown, Bytes, Utf16Le, Utf16Be };
  Enc enc_ = Enc::Unknown;
  std::string head_;                   // the first bytes while they are not yet known
  std::string odd_;                    // a UTF-16 unit's first byte
  char32_t high_ = 0;                  // a high surrogate waiting for its low one
  // Style sheets: rules of "*", "name", ".class" and "name.class" selectors, also after
  // ancestors of the same kinds ("g.chart rect"), in order.
  struct Simple {
    std::string element, cls;  // empty: any
  };
  struct Rule {
    Simple self;
    std::vector<Simple> ancestors;  // outermost first
    std::shared_ptr<const std::vector<std::pair<std::string, std::string>>> decls, important;
    int weight = 0;  // classes before names: the more particular rule wins over the order
  };
  bool Matches(const Rule &r, const std::string &name, const std::string &classes) const;
  void StyleSheet(const std::string &css);
  std::vector<Rule> rules_;
  // Places in rules_ by the class the rule's element must have, else by its name, else any.
  std::unordered_map<std::string, std::vector<size_t>> rulesByClass_, rulesByName_;
  std::vector<size_t> rulesAny_;
  // The names and classes of the elements read so far: a rule read after an element it
  // colours is named, as that element is drawn already. Past kSeenMax of them any rule is.
  std::unordered_set<std::string> seenNames_, seenClasses_;
  bool seenAny_ = false, seenFull_ = false;
  bool inStyle_ = false;
  // An element's name, lower case, without a prefix bound to SVG's namespace, in the
  // namespaces of n; an element of another namespace begins with ':' or keeps its prefix
  // (an editor's, drawn nowhere).
  std::string Resolve(const std::string &written, bool svgDefault) const;
  // The prefixes an element declared, given up where it ends.
  void Unbind(const Node &n);
  // Each prefix in force with whether it is bound to SVG's namespace, the innermost last.
  std::unordered_map<std::string, std::vector<bool>> bound_;
  size_t tooDeep_ = 0;  // elements open past kSvgDepthMax
  std::unordered_map<std::string, int> openNames_;  // how many elements of each written name are open
  std::unordered_set<std::string> paintIds_;  // ids of the file's gradients and patterns
  // "url(#g) blue" values drawn in their colour, with how often, in order of appearance.
  std::vector<std::pair<std::string, int>> standIns_;
  std::unordered_map<std::string, size_t> standInAt_;
  void StandIn(const std::string &value);
  std::string sheet_;
  std::string styleText_;             // the style sheet read since the last CDATA, entities not yet replaced
};
// The window's flag of the frame (check box and "FrameOn").
struct SvgSettingsRec {
  bool frameOn = true;
};
extern SvgSettingsRec SvgSettings;

// The values the converter's window starts with: A4, margins 20/15/25/15 mm, a frame of
// 0.3 mm in black, CorelDraw mode off.
void ResetSvgSettings();
// The table of "PSVG.CFG" bound to PageSettings, SvgSettings and ChartWindowBounds.
ChartParams &SvgParams();
// Reads the settings file (in the user-data folder when known, else looked up): false when
// it is missing, or when an error was shown; the rows before a failing row are kept.
bool ReadSvgCfg(const std::string &name, void *owner);
// Writes every row; false for an empty name, a read-only file or a failed row.
bool WriteSvgCfg(const std::string &name);

// Converts sourceFile onto page (the chart layer's page of the current paper and margins);
// with write set the page is also saved under ChartFiles.targetFile (WMF, or EMF with
// PageSettings.enhancedWmf). 0, or the open error pushed with kSvgOpenPassedOn.
int32_t ConvertSvg(const std::string &sourceFile, bool write, vxgdi::Page &page);
// Feeds one line of a file to tags in pieces, and no further piece once the end of the
// program is asked (a drawing written on one line stops as soon as one of many lines).
void FeedSvgLine(SvgTagWatch &tags, std::string_view line, const SvgTagWatch::DrawFn &draw);
