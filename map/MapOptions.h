// The map options apart from their window: how configured values are shown and stored,
// and the order and visibility of the drawing layers.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Topographic quality: shown value of a stored one and the stored value of an entered
// number (1..100; other numbers give false).
int32_t TopoQualityShown(int32_t stored);
bool TopoQualityStored(int32_t shown, int32_t &stored);
// Object history: shown in units of 1024, stored for 1..100 only.
int32_t HistoryShown(int32_t stored);
bool HistoryStored(int32_t shown, int32_t &stored);
// The transparent colour carries 02000000 hexadecimal in the configuration.
constexpr int32_t kTransparentColorFlag = 0x02000000;
int32_t TransparentColorShown(int32_t stored);
int32_t TransparentColorStored(int32_t shown);
// JPEG quality from the field's text: no number gives 100, the rest is clamped to 1..100.
int32_t JpegQualityFromText(const std::string &text);
// The name an always-loaded file is listed with: the name alone inside the program folder.
std::string AlwaysLoadedListName(const std::string &path, const std::string &programDir);
// Adds a file to the always-loaded list (listed as AlwaysLoadedListName gives it); false,
// and nothing added, when the list holds the eight files the configuration keeps.
bool AddAlwaysLoadedFile(std::vector<std::string> &list, const std::string &path, const std::string &programDir);

// The layer dialog's two lists over the eight layer entries (entry 1 is always 1; entries
// 2..8 hold the layers 2..8 in drawing order, negative when hidden).
class LayerChoice {
 public:
  explicit LayerChoice(const std::array<int32_t, 8> &entries);
  const std::vector<int32_t> &Available() const { return available_; }
  const std::vector<int32_t> &Selected() const { return selected_; }
  // The item at index of the available list moves to the end of the selected list, and
  // back; the index the list keeps selected is returned (-1 for an empty list).
  int Add(int index);
  int Remove(int index);
  // Moves the selected item one place; returns its new index.
  int Up(int index);
  int Down(int index);
  void All();
  void None();
  bool CanAdd(int index) const { return index >= 0 && index < static_cast<int>(available_.size()); }
  bool CanRemove(int index) const { return index >= 0 && index < static_cast<int>(selected_.size()); }
  bool CanUp(int index) const { return CanRemove(index) && index > 0; }
  bool CanDown(int index) const { return CanRemove(index) && index + 1 < static_cast<int>(selected_.size()); }
  bool CanAll() const { return !available_.empty(); }
  bool CanNone() const { return !selected_.empty(); }
  // The entries of OK: 1, the selected layers, then the available ones negative.
  std::array<int32_t, 8> Entries() const;

 private:
  std::vector<int32_t> available_, selected_;
};

// Reads another object-type file. The table read is taken only when read whole: a file
// that fails (reported) leaves the table and Data.MapConfigFile as they were. True when
// the new table is in use.
bool ApplyObjectTypeFile(void *owner, const std::string &fileName);
// Loads another elevation palette; one that fails (reported) leaves the colours, the
// bands and Display.TopoPalFile as they were.
bool ApplyTopoPalette(void *owner, const std::string &fileName);

// The checked number fields of the options dialog, in the units they are shown in.
enum class OptionNumber {
  PlusEnlarge,
  MinusReduce,
  MinLongGrid,
  MinLatGrid,
  RasterMargin,
  MinFrameSelect,
  AspectLimit,     // degrees
  TopoQuality,     // stored value div 25
  MaxCellNumber,   // thousands
  EditPointSize,
};
constexpr int kOptionNumberCount = 10;
struct OptionNumberRange {
  int32_t min, max;
};
OptionNumberRange OptionRange(OptionNumber field);
// The configured value as the field shows it.
int32_t OptionNumberShown(OptionNumber field);
// Whether the text is a whole number within the field's range.
bool OptionNumberValid(OptionNumber field, const std::string &text);

// Everything the options dialog edits, as its controls hold it; flags keep the meaning
// of their configuration values (Center and ShowFinestTopoData are shown inverted).
struct MapOptionsForm {
  std::vector<std::string> files;  // the always-loaded files as listed
  std::string sourcePath, poolPath, objectTypeFile, lastImportDir, lastMapImportDir, paletteFile;
  int32_t language = 1;
  std::string history;  // in units of 1024 objects
  std::array<std::string, kOptionNumberCount> numbers;
  std::string jpegQuality;
  int32_t aspect = 0;
  bool snapToGrid = false, showTopography = false, showFinestTopoData = false, showBitmaps = false,
       bitmapsTransparent = false, adaptLines = false, showVectorSet4 = false, center = false,
       adaptToCdr = false, askForVectorNames = false, adaptMapSize = false, showWarningErrors = false;
  int32_t backgroundColour = 0, seaWaterColour = 0, transparentColour = 0;  // transparent: without its flag
  std::array<int32_t, 8> layers{};
};
// The form filled from the configuration; showBitmaps is the redraw's switch.
MapOptionsForm ReadMapOptions(bool showBitmaps);
// Writes the form into the configuration (Apply and OK). Another object-type file,
// language or palette is loaded first and kept only when it loads; numbers outside their
// ranges leave their values as they were.
void ApplyMapOptions(const MapOptionsForm &form, void *owner);
