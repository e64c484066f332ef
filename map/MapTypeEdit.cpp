/*
 * Works out what an object-type editor shows and applies its edits to entries held by the caller.
 * Select loads an entry into a working copy, the name, line size and symbol kind setters change
 * that copy alone, and the next Select or a Commit puts it back, so edits followed by neither are
 * dropped. The array must outlive the session.
 */
#include "map/MapTypeEdit.h"

#include <algorithm>

#include "map/MP_open.h"
#include "support/HSstr1.h"

const std::array<int32_t, 25> ScaleSteps{200000000, 50000000, 40000000, 30000000, 20000000, 15000000, 10000000,
                                         5000000,   2500000,  2000000,  1000000,  500000,   250000,   100000,
                                         50000,     25000,    10000,    5000,     2500,     1000,     500,
                                         250,       100,      50,       0};

namespace {
constexpr size_t kTypeNameMax = 80;
constexpr size_t kClassTextMax = 17;

bool ParseWhole(const std::string &text, int32_t &v) {
  std::string t = text;
  TrimStr(t);
  return !t.empty() && ParseInt(t, v) == 0;
}
}  // namespace

int ScaleStepIndex(int32_t value) {
  const auto it = std::find(ScaleSteps.begin(), ScaleSteps.end(), value);
  return it == ScaleSteps.end() ? 0 : static_cast<int>(it - ScaleSteps.begin());
}

std::string TypeColorText(int32_t colour) { return colour == 0 ? "000000" : HexStr(colour); }

// Sorting by text groups the entries by class. The class name loses its first character, gets a
// colon and a blank and is cut to 17 characters in all, so a name of 20 loses its colon too.
std::vector<TypeListItem> ObjectTypeListItems(const ObjectTypeDef *entries, int32_t count, int32_t language) {
  std::vector<TypeListItem> items;
  const bool german = language == 0;
  for (int32_t i = 1; i <= count; ++i) {
    const ObjectTypeDef &t = entries[i - 1];
    if (t.DataClass == 0 || t.DataClass > 10) continue;
    std::string cls = (german ? DataClassNamesGerman : DataClassNamesEnglish)[t.DataClass];
    cls = cls.substr(std::min<size_t>(1, cls.size())) + ": ";
    if (cls.size() > kClassTextMax) cls.resize(kClassTextMax);
    items.push_back({i, cls + (german ? t.GermanName : t.EnglishName) + " (" + std::to_string(i) + ")"});
  }
  std::stable_sort(items.begin(), items.end(),
                   [](const TypeListItem &a, const TypeListItem &b) { return a.Text < b.Text; });
  return items;
}

uint32_t TypeEditControls(int32_t dataType, int32_t symbolNum) {
  switch (dataType) {
    case 1: return kCtlLine;
    case 5: return kCtlLine | kCtlSymbolHeading | kCtlLabelColor;
    case 4: return kCtlTextFont | kCtlLabelColor;
    case 2:
      // A symbolNum below 256 means kind 0, as SetSymbolKind builds it.
      return kCtlSymbolHeading | kCtlSymbolKind | (symbolNum < 256 ? kCtlSymbolChar : 0u) | kCtlTextFont |
             kCtlLabelShow | kCtlLabelColor;
    default: return 0;
  }
}

bool ObjectTypeEditSession::Select(int32_t number) {
  // Checked before anything is stored, so a wrong number leaves the current entry and its edits
  // alone. Storing before loading means that selecting the current number again keeps its edits.
  if (number < 1 || number > count_) return false;
  if (current_ != 0) {
    if (working_.DataType == 4) {
      working_.LabelFrom = working_.ShowFrom;
      working_.LabelTo = working_.ShowTo;
    }
    entries_[current_ - 1] = working_;
  }
  working_ = entries_[number - 1];
  styleEnabled_ = true;
  if ((working_.DataType == 1 || working_.DataType == 5) && working_.Size >= 2) {
    // Changes the working copy only; the array gets the reset style when the copy is stored.
    working_.Attribute = 0;
    styleEnabled_ = false;
  }
  current_ = number;
  return true;
}

void ObjectTypeEditSession::Commit() {
  if (current_ != 0) entries_[current_ - 1] = working_;
}

std::string ObjectTypeEditSession::Name() const {
  return language_ == 0 ? working_.GermanName : working_.EnglishName;
}

std::string ObjectTypeEditSession::SetName(const std::string &text) {
  if (text.empty()) return Name();
  (language_ == 0 ? working_.GermanName : working_.EnglishName) = text.substr(0, kTypeNameMax);
  return Name();
}

bool ObjectTypeEditSession::SetLineSize(const std::string &text) {
  int32_t v = 0;
  if (!ParseWhole(text, v)) return styleEnabled_;
  working_.Size = v;
  if (v > 1) {
    working_.Attribute = 0;
    styleEnabled_ = false;
  }
  return styleEnabled_;
}

void ObjectTypeEditSession::SetSymbolKind(int32_t kind) {
  // The kind sits above the low byte: character 65 with kind 2 gives 65 + 512 = 577.
  working_.SymbolNum = (working_.SymbolNum & 0xFF) + kind * 256;
}

std::string ObjectTypeEditSession::SetNumber(int32_t &field, const std::string &text) {
  int32_t v = 0;
  if (ParseWhole(text, v)) field = v;
  return std::to_string(field);
}
