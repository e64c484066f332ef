// The font settings without a window: the settings the font dialog edits, their ranges,
// the copy that Cancel restores and the rules of the list height.
#pragma once
#include <cstdint>
#include <string>

// The settings the dialog edits, as they were on opening.
struct FontSettingsCopy {
  std::string systemFont, labelFont, editFont, listFont, buttonFont;
  int32_t systemSize = 0, systemButtonPt = 0, systemButtonHeight = 0;
  int32_t labelSize = 0, editSize = 0, listSize = 0, buttonSize = 0;
  int32_t listItemHeight = 0, lineHeight = 0, buttonHeight = 0;
};
FontSettingsCopy SaveFontSettings();
void RestoreFontSettings(const FontSettingsCopy &c);

// The number edits of the dialog and the settings behind them.
enum class FontEdit { LineHeight, ButtonHeight, ListHeight, SystemButtonHeight, SystemButtonPt };
struct FontEditRange {
  int lo, hi;
};
FontEditRange RangeOf(FontEdit e);
int32_t &SettingOf(FontEdit e);
// The edit left: an integer within the range is stored and true returned; otherwise the
// setting stays and the edit shows it again.
bool FontEditExit(FontEdit e, const std::string &text);

// The samples by tag: 1 system font, 3 form labels, 4 data fields, 5 list boxes, 6 form
// buttons. False for any other tag.
bool SampleFont(int tag, std::string &name, int32_t &size);
// The sizes of form labels, data fields and list boxes are kept within what the settings
// file reads back (kFormFontSizeMin..kFormFontSizeMax), so a chosen size is not lost at the
// next start.
bool SetSampleFont(int tag, const std::string &name, int32_t size);

// The list item height: 0 is the standard list; an owner-drawn list is at least 10 high.
constexpr int32_t kMinListItemHeight = 10;
// Owner-drawn chosen: a stored height stays, else the list's current item height (at
// least 10) is taken.
int32_t OwnerListHeight(int32_t setting, int currentItemHeight);
// What setting 59 becomes from the radio buttons and the height's up-down.
int32_t ListHeightSetting(bool standard, int position);
// What the sample list shows for a setting.
struct ListPreview {
  bool ownerDrawn = false;
  int itemHeight = 0;  // 0: the style's own height
  std::string editText;
  bool editEnabled = false;
};
ListPreview PreviewList(int32_t setting);
