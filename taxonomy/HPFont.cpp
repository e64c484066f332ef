/*
 * Moves font settings between the program's shared variables and a dialog: as a whole set, as
 * single range-checked numbers, or as a font name and size picked by tag. Edits go straight into
 * the shared variables, so undoing them depends on a copy taken with SaveFontSettings before the
 * first one. The list-height functions touch no setting; they only compute values from their
 * arguments.
 */
#include "taxonomy/HPFont.h"

#include <algorithm>

#include "commands/HDSettings.h"
#include "support/HSstr1.h"
#include "support/HWpos.h"

namespace {

// Each field of the copy with the setting it copies.
template <typename F>
void EachPair(FontSettingsCopy &c, F f) {
  // One list of pairs serves both directions: saving writes the first of each pair, restoring the
  // second. A new member of the copy needs its line here, or it is neither saved nor restored.
  f(c.systemFont, SystemFont);
  f(c.systemSize, SystemFontSize);
  f(c.systemButtonPt, SystemButtonPt);
  f(c.systemButtonHeight, SystemBtHeight);
  f(c.labelFont, LabelFontName);
  f(c.labelSize, LabelFontSize);
  f(c.editFont, EditFontName);
  f(c.editSize, EditFontSize);
  f(c.listFont, LBFontName);
  f(c.listSize, ListBoxFontSize);
  f(c.buttonFont, BtFontName);
  f(c.buttonSize, ButtonFontSize);
  f(c.listItemHeight, ListItemHeight);
  f(c.lineHeight, LineHeight);
  f(c.buttonHeight, ButtonHeight);
}

}  // namespace

FontSettingsCopy SaveFontSettings() {
  FontSettingsCopy c;
  EachPair(c, [](auto &copy, const auto &setting) { copy = setting; });
  return c;
}

void RestoreFontSettings(const FontSettingsCopy &c) {
  // EachPair takes a modifiable reference, so the const argument is copied first.
  FontSettingsCopy from = c;
  EachPair(from, [](const auto &copy, auto &setting) { setting = copy; });
}

FontEditRange RangeOf(FontEdit e) {
  switch (e) {
    case FontEdit::LineHeight: return {20, 100};
    case FontEdit::ButtonHeight: return {24, 120};
    case FontEdit::ListHeight: return {kMinListItemHeight, 100};
    case FontEdit::SystemButtonHeight: return {20, 100};
    case FontEdit::SystemButtonPt: return {8, 36};
  }
  // Reached only by a value outside the enumeration.
  return {0, 0};
}

int32_t &SettingOf(FontEdit e) {
  switch (e) {
    case FontEdit::LineHeight: return LineHeight;
    case FontEdit::ButtonHeight: return ButtonHeight;
    case FontEdit::ListHeight: return ListItemHeight;
    case FontEdit::SystemButtonHeight: return SystemBtHeight;
    case FontEdit::SystemButtonPt: break;
  }
  // Returned after the switch so that every path yields a reference to a live setting.
  return SystemButtonPt;
}

bool FontEditExit(FontEdit e, const std::string &text) {
  int32_t n = 0;
  if (ParseInt(TrimmedCopy(text), n) != 0) return false;
  const FontEditRange r = RangeOf(e);
  // Both bounds are allowed: for the list height "10" is stored and "9" refused. The standard
  // list's 0 therefore cannot be typed; it comes from ListHeightSetting.
  if (n < r.lo || n > r.hi) return false;
  SettingOf(e) = n;
  return true;
}

namespace {

struct SampleSettings {
  std::string *name;
  int32_t *size;
  bool formSize;  // held to kFormFontSizeMin..kFormFontSizeMax
};

// Hands out pointers to the live settings, so a write through them takes effect at once. An
// unknown tag, 2 among them, leaves s untouched.
bool SampleOf(int tag, SampleSettings &s) {
  switch (tag) {
    case 1: s = {&SystemFont, &SystemFontSize, false}; return true;
    case 3: s = {&LabelFontName, &LabelFontSize, true}; return true;
    case 4: s = {&EditFontName, &EditFontSize, true}; return true;
    case 5: s = {&LBFontName, &ListBoxFontSize, true}; return true;
    case 6: s = {&BtFontName, &ButtonFontSize, false}; return true;
    default: return false;
  }
}

}  // namespace

bool SampleFont(int tag, std::string &name, int32_t &size) {
  SampleSettings s{};
  if (!SampleOf(tag, s)) return false;
  name = *s.name;
  size = *s.size;
  return true;
}

bool SetSampleFont(int tag, const std::string &name, int32_t size) {
  SampleSettings s{};
  if (!SampleOf(tag, s)) return false;
  *s.name = name;
  *s.size = s.formSize ? std::clamp(size, kFormFontSizeMin, kFormFontSizeMax) : size;
  return true;
}

int32_t OwnerListHeight(int32_t setting, int currentItemHeight) {
  // Values below 10, including the standard list's 0, do not count as a stored height: setting 0
  // with a current height of 16 gives 16, with 8 it gives 10.
  if (setting >= kMinListItemHeight) return setting;
  return std::max(kMinListItemHeight, static_cast<int32_t>(currentItemHeight));
}

int32_t ListHeightSetting(bool standard, int position) {
  return standard ? 0 : std::max(kMinListItemHeight, static_cast<int32_t>(position));
}

ListPreview PreviewList(int32_t setting) {
  ListPreview p;
  // Any setting but 0 is owner-drawn, and a small one is raised: 4 shows as 10. For 0 the edit
  // shows "10" but stays disabled, and itemHeight stays 0.
  p.ownerDrawn = setting != 0;
  if (p.ownerDrawn) {
    p.itemHeight = std::max(kMinListItemHeight, setting);
    p.editText = IntStr(p.itemHeight);
    p.editEnabled = true;
  } else {
    p.editText = IntStr(kMinListItemHeight);
  }
  return p;
}
