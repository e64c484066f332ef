// The options of the taxonomy application without a window: what the options window's
// controls hold is turned into numbered settings here, so the rules can be run without one.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The text the form-colour panel shows for the system button-face colour.
constexpr const char *kDefaultColourText = "(default)";
// The lowest form size class the options offer.
constexpr int kLowestOfferedSizeClass = 5;

// The rows of the date-type and hints lists.
constexpr int kDateTypeCount = 7;
constexpr int kHintChoiceCount = 4;

// The control values ApplySettings takes, as the window holds them.
struct OptionValues {
  std::array<std::string, 3> fonts;  // EdFont1..EdFont3
  int dateTypeIndex = 0;             // LBDateType
  int formSizeIndex = 0;             // LbFormSize
  bool formSizeBracketed = false;    // the chosen item is in brackets
  std::string poolPath;              // EdPoolPath
  std::string subFieldColour;        // EdColor1
  std::string subFieldColourDis;     // EdColor2
  std::string formColour;            // BGPanel's text
  int hintsIndex = 0;                // LbHints
  // Cb1, Cb3, Cb4, Cb5, Cb6, Cb7 in this order.
  std::array<bool, 6> checks{};
  int32_t altCode = 0;               // the pending Alt key code
  std::string workingDir;            // EDWDir
};

// The control values the settings give (the inverse of ApplySettings).
OptionValues CurrentOptionValues(int screenWidth, int screenHeight);
// Stores the values in the numbered settings. A bracketed size is checked against the
// screen instead of taken; a list index outside its list leaves its setting.
void ApplySettings(const OptionValues &v);

// One item of the form-size list per class from 5 to 13: "height * width", in brackets
// when the screen is lower or narrower than the class.
struct FormSizeItem {
  std::string text;
  bool bracketed = false;
};
std::vector<FormSizeItem> FormSizeItems(int screenWidth, int screenHeight);
// The list's choice changed to index (previous: the choice before). Returns the index the
// list shows: a bracketed item is refused and the previous one returns; otherwise the
// class is taken at once.
int FormSizeListChange(const std::vector<FormSizeItem> &items, int index, int previous);

// "#" + the colour in hexadecimal; the form colour shows kDefaultColourText for the
// button-face colour.
std::string ColourText(int32_t colour);
std::string FormColourText(int32_t colour);
// The edits read back: "#" skipped, not readable gives 0; the panel: kDefaultColourText
// or not readable gives the button-face colour.
int32_t ColourFromText(const std::string &text);
int32_t FormColourFromText(const std::string &text);

// The zoom edit left: a number from 80 to 120 is stored; false leaves the stored value.
bool ZoomExit(const std::string &text);
// The Alt key edit changed: a letter (upper-cased) becomes the pending code, anything else
// keeps the previous one.
int32_t AltKeyChange(const std::string &text, int32_t pending);
std::string AltKeyText(int32_t code);

// Cancel's caption while nothing waits to be applied: "Close" (the common "OK" of the other
// windows would read as a second OK beside the real one).
constexpr int kNothingToCancelMessage = 1621;
// The states of OK, Accept, Cancel and the reset button.
struct OptionButtons {
  bool okEnabled = false;
  bool acceptEnabled = false;
  bool resetEnabled = true;
  int cancelMessage = kNothingToCancelMessage;
};
// Any change: OK and Accept enabled, Cancel says 179, the reset no longer offered.
void MarkChanged(OptionButtons &b);
// Accept applied the values: Accept is disabled until the next change.
void AfterAccept(OptionButtons &b);
// A tool was used: Cancel reads kNothingToCancelMessage again.
void AfterTool(OptionButtons &b);

// The style-sheet editor needs a screen at least 950 high and 1300 wide.
bool StyleSheetButtonEnabled(int screenWidth, int screenHeight);
// The program list's file lies in folder (its name found whatever its case).
constexpr const char *kProgramListFile = "EditPrg.PRF";
bool ProgramListAvailable(const std::string &folder);

// All numbered settings back to their defaults and the settings registry emptied, on
// disk and in memory, so the exit does not write the old entries back. False, with the
// error pushed and nothing changed, when the registry file could not be emptied.
bool ResetAllSettings();
// The tools work in the working folder when one is set: 0, or the error id (pushed).
int32_t ChangeToWorkingFolder();
