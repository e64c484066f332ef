/*
 * Moves the program's settings between their global variables and the plain values that option
 * controls hold. CurrentOptionValues fills an OptionValues from the globals and ApplySettings
 * writes one back, with list rows shifted by fixed offsets and colours passing through text.
 * FormSizeListChange and ZoomExit store their setting at once, without waiting for ApplySettings.
 * The small button functions change only the OptionButtons they are given. ResetAllSettings works
 * on the stored registry as well as on the settings in memory.
 */
#include "taxonomy/HPOptions3.h"

#include <cctype>

#include "commands/HDSettings.h"
#include "forms/HDForm6.h"
#include "platform/os/osnames.h"
#include "support/HSReg1.h"
#include "support/HSuh58.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {

bool Checked(int32_t v) { return v != 0; }

}  // namespace

OptionValues CurrentOptionValues(int screenWidth, int screenHeight) {
  OptionValues v;
  v.fonts = {Font1, Font2, Font3};
  // Date types count from 1 and list rows from 0, so type 1 is row 0.
  v.dateTypeIndex = DateType - 1;
  v.formSizeIndex = FormSize - kLowestOfferedSizeClass;
  const std::vector<FormSizeItem> items = FormSizeItems(screenWidth, screenHeight);
  // A FormSize below the lowest offered class gives a negative row, for example class 4 gives -1,
  // so the row is checked before it is used as an index.
  if (v.formSizeIndex >= 0 && v.formSizeIndex < static_cast<int>(items.size()))
    v.formSizeBracketed = items[static_cast<size_t>(v.formSizeIndex)].bracketed;
  v.poolPath = PoolPath;
  v.subFieldColour = ColourText(SubFieldColor);
  v.subFieldColourDis = ColourText(SubFieldColorDis);
  v.formColour = FormColourText(FormColour);
  v.hintsIndex = ShowFieldHints;
  // The order is shared with ApplySettings, which reads the same six settings back by position; a
  // change here needs the same change there.
  v.checks = {Checked(ShowProfilError), Checked(ShowDeletedItems), Checked(ShowDeleteSign),
              Checked(CheckPageConsistency), Checked(ShowTruePrfNames), Checked(ShowWarningErrors)};
  v.altCode = AltPlus;
  v.workingDir = WorkingDir;
  return v;
}

void ApplySettings(const OptionValues &v) {
  // Font names are cut to 30 characters.
  Font1 = v.fonts[0].substr(0, 30);
  Font2 = v.fonts[1].substr(0, 30);
  Font3 = v.fonts[2].substr(0, 30);
  // A list without a chosen row leaves its setting as it was.
  if (v.dateTypeIndex >= 0 && v.dateTypeIndex < kDateTypeCount) DateType = static_cast<uint8_t>(v.dateTypeIndex + 1);
  if (v.formSizeBracketed)
    ChooseFormSizeClass(false, false);
  else
    FormSize = v.formSizeIndex + kLowestOfferedSizeClass;
  PoolPath = v.poolPath;
  // File names can then be appended directly. An empty path stays empty, as a lone separator would
  // name the root folder.
  if (!PoolPath.empty() && !OsIsSeparator(PoolPath.back())) PoolPath += '/';
  SubFieldColor = ColourFromText(v.subFieldColour);
  SubFieldColorDis = ColourFromText(v.subFieldColourDis);
  FormColour = FormColourFromText(v.formColour);
  if (v.hintsIndex >= 0 && v.hintsIndex < kHintChoiceCount) ShowFieldHints = v.hintsIndex;
  ShowProfilError = v.checks[0] ? 1 : 0;
  ShowDeletedItems = v.checks[1] ? 1 : 0;
  ShowDeleteSign = v.checks[2] ? 1 : 0;
  CheckPageConsistency = v.checks[3] ? 1 : 0;
  ShowTruePrfNames = v.checks[4] ? 1 : 0;
  ShowWarningErrors = v.checks[5] ? 1 : 0;
  AltPlus = v.altCode;
  WorkingDir = v.workingDir;
}

std::vector<FormSizeItem> FormSizeItems(int screenWidth, int screenHeight) {
  std::vector<FormSizeItem> items;
  // Row i stands for class i + 5. Sizes too large for the screen are bracketed rather than left
  // out, since dropping one would shift the classes of the rows after it.
  for (size_t c = kLowestOfferedSizeClass; c < ScreenClasses.size(); ++c) {
    const ScreenClass &s = ScreenClasses[c];
    FormSizeItem item;
    // A screen of exactly the class's size is enough. On a screen 1080 high, a class of 1200 by
    // 1600 is listed as "[1200 * 1600]".
    item.bracketed = screenHeight < s.height || screenWidth < s.width;
    item.text = IntStr(s.height) + " * " + IntStr(s.width);
    if (item.bracketed) item.text = "[" + item.text + "]";
    items.push_back(std::move(item));
  }
  return items;
}

int FormSizeListChange(const std::vector<FormSizeItem> &items, int index, int previous) {
  if (index < 0 || index >= static_cast<int>(items.size()) || items[static_cast<size_t>(index)].bracketed)
    return previous;
  // FormSize changes here already, before any ApplySettings; row 3 stores class 8.
  FormSize = index + kLowestOfferedSizeClass;
  return index;
}

std::string ColourText(int32_t colour) { return "#" + HexStr(colour); }

std::string FormColourText(int32_t colour) {
  return colour == kBtnFaceColour ? std::string(kDefaultColourText) : ColourText(colour);
}

int32_t ColourFromText(const std::string &text) {
  int32_t n = 0;
  // An unreadable text and a real colour of 0 give the same result, so the caller cannot tell them
  // apart.
  return ParseHex(text, n) ? n : 0;
}

int32_t FormColourFromText(const std::string &text) {
  int32_t n = 0;
  if (text == kDefaultColourText || !ParseHex(text, n)) return kBtnFaceColour;
  return n;
}

bool ZoomExit(const std::string &text) {
  double x = 0.0;
  // Both limits are included, and HeightAddjust is written only after the text has passed every
  // test.
  if (ParseReal(TrimmedCopy(text), x) != 0 || x < 80.0 || x > 120.0) return false;
  HeightAddjust = x;
  return true;
}

int32_t AltKeyChange(const std::string &text, int32_t pending) {
  // Emptying the edit keeps the pending key, so a key cannot be removed this way.
  if (text.empty()) return pending;
  // Only the first character counts: "x7" gives the code of X, 88. The inner cast is needed
  // because toupper is undefined for negative char values.
  const unsigned char c = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(text[0])));
  return c >= 'A' && c <= 'Z' ? c : pending;
}

std::string AltKeyText(int32_t code) {
  // A code outside A to Z, such as 0, shows as an empty edit.
  return code >= 'A' && code <= 'Z' ? std::string(1, static_cast<char>(code)) : std::string();
}

void MarkChanged(OptionButtons &b) {
  b.okEnabled = true;
  b.acceptEnabled = true;
  b.cancelMessage = 179;
  b.resetEnabled = false;
}

// OK, the reset button and Cancel's caption stay as MarkChanged left them.
void AfterAccept(OptionButtons &b) { b.acceptEnabled = false; }

void AfterTool(OptionButtons &b) { b.cancelMessage = kNothingToCancelMessage; }

bool StyleSheetButtonEnabled(int screenWidth, int screenHeight) {
  return screenHeight >= 950 && screenWidth >= 1300;
}

bool ProgramListAvailable(const std::string &folder) {
  std::string path = folder;
  // An empty folder gets no separator, so the file is then looked for in the current folder.
  if (!path.empty() && !OsIsSeparator(path.back())) path += '/';
  return OsFileExists(path + kProgramListFile);
}

// error ids: 55080101
bool ResetAllSettings() {
  // The file first: only when it is empty may the rest follow, since the exit writes the
  // registry from memory. Without a user-data folder there is no file to empty.
  const std::string path = RegistryFilePath();
  if (!path.empty()) {
    bool emptied = CreateRegistry();
    if (emptied) {
      MarkRegistryChanged();
      emptied = SaveRegistry(true);
    }
    // Failing to create or to save the file ends here, before any setting in memory is touched.
    if (!emptied) {
      PushErr(55080101, 0, path);
      return false;
    }
  }
  for (int n = 1; n <= kSettingCount; ++n) SetSettingText(n, "default");
  if (IsListRegistered(SettingsRegistry)) {
    SettingsRegistry.Count = 0;
    SettingsRegistry.Position = 0;
  }
  // Cleared last, so that a change mark set during the steps above does not outlive the reset.
  RegistryChanged = false;
  return true;
}

// error ids: 55090101
int32_t ChangeToWorkingFolder() {
  // No working folder set counts as success and leaves the current folder as it is.
  if (WorkingDir.empty()) return 0;
  if (int32_t r = ChangeDir(WorkingDir)) return PushErr(55090101, r, WorkingDir);
  return 0;
}
