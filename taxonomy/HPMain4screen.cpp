// The main screen of an opened base without its window: what it loads, the gauge, the
// arrow keys over the button grid, the enabling of its actions, the look of the buttons
// per base, the close of the base and the global search.
#include <algorithm>
#include <utility>

#include "commands/HDSettings.h"
#include "engine/HDIO.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "forms/HDForm6.h"
#include "support/HSReg1.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "taxonomy/HAMorvanta4.h"
#include "taxonomy/HPMain4.h"

namespace {

// The values must stay in ascending order, because GaugePosition stops at the first one that is
// not below its argument. A list with fewer values than kGaugeSteps would be filled up with zeros
// and break that order.
constexpr int32_t kGaugeThresholds[kGaugeSteps] = {1,   2,   5,   10,  15,   20,   40,   70,   100,  150,  200,  300,
                                                   400, 500, 650, 800, 1000, 1250, 1500, 2000, 2500, 5000, 10000};

// Loading and saving both build their names here, so a look written for one base key is found
// again under the same entry and never under another base's.
std::string LookKey(const std::string &baseKey, const char *name) {
  return "VENDRIX.APP.BASE." + baseKey + "." + name;
}

}  // namespace

// Counts the thresholds strictly below the value: 5 gives 2 (1 and 2 lie below it), 6 gives 3.
// Values up to 1, negative ones included, give 0, and anything over 10000 gives kGaugeSteps.
int GaugePosition(int32_t thousands) {
  int n = 0;
  while (n < kGaugeSteps && kGaugeThresholds[n] < thousands) ++n;
  return n;
}

// Each band includes its upper bound and the first match wins, so the bands must stay ascending:
// 25 gives 0x008000, 26 gives 0x7FFF00. A negative count is caught first, as it would otherwise
// fall into the lowest band; it shares its colour with counts over 400.
int32_t GaugeColour(int32_t recordsAdded) {
  struct Band {
    int32_t upTo, colour;
  };
  constexpr Band kBands[] = {{25, 0x008000}, {50, 0x7FFF00}, {100, 0x00FFFF}, {200, 0x00A5FF}, {400, 0x0000FF}};
  if (recordsAdded < 0) return 0x800080;
  for (const Band &b : kBands)
    if (recordsAdded <= b.upTo) return b.colour;
  return 0x800080;
}

// Slots count from 1 in rows of four, so slot 6 is row 1, column 1 in the zero-based arithmetic.
// The number of the slot to go to is returned, or s itself when s is out of range or no other
// button in that row or column is used.
int ArrowKeyTarget(int s, const std::array<bool, kAppSlots> &grid, ArrowKey key) {
  if (s < 1 || s > kAppSlots) return s;
  const int row = (s - 1) / 4, col = (s - 1) % 4;
  const auto used = [&](int r, int c) { return grid[static_cast<size_t>(r * 4 + c)]; };
  const auto slot = [](int r, int c) { return r * 4 + c + 1; };
  switch (key) {
    // The nearest used button in the row, wrapping at its ends.
    case ArrowKey::Left:
      // Adding 4 before the remainder keeps the column from going negative: from slot 5 (column 0)
      // the first step left tests column 3, slot 8. Three steps visit the other columns and stop
      // short of the starting one.
      for (int k = 1; k <= 3; ++k)
        if (const int c = (col - k + 4) % 4; used(row, c)) return slot(row, c);
      return s;
    case ArrowKey::Right:
      for (int k = 1; k <= 3; ++k)
        if (const int c = (col + k) % 4; used(row, c)) return slot(row, c);
      return s;
    case ArrowKey::Up:
      // The same wrap over five rows: from slot 2 the first step up tests row 4, slot 18.
      for (int k = 1; k <= 4; ++k)
        if (const int r = (row - k + 5) % 5; used(r, col)) return slot(r, col);
      return s;
    case ArrowKey::Down:
      for (int k = 1; k <= 4; ++k)
        if (const int r = (row + k) % 5; used(r, col)) return slot(r, col);
      return s;
  }
  return s;
}

// ---- look of the buttons

BaseLook LoadBaseLook(const std::string &baseKey) {
  BaseLook look;
  int32_t v = 0;
  // A stored panel colour of 0 counts as not set. The label colour below has no such test, so a
  // stored 0 is taken there as a colour.
  look.panelColour = GetRegistryInt(LookKey(baseKey, "PANELCOL"), v) && v != 0 ? v : kDefaultPanelColour;
  look.labelColour = GetRegistryInt(LookKey(baseKey, "BASENAMECOL"), v) ? v : BaseFontColour;
  look.fontCorrection = GetRegistryInt(LookKey(baseKey, "BASENAMEPT"), v) ? v : BaseFontSizeCorr;
  // Limits the fallback from BaseFontSizeCorr as well as a stored value, so StepFontCorrection
  // starts within its range.
  look.fontCorrection = std::clamp<int32_t>(look.fontCorrection, 0, kFontCorrectionMax);
  return look;
}

void SaveBaseLook(const std::string &baseKey, const BaseLook &look) {
  PutRegistryInt(LookKey(baseKey, "PANELCOL"), look.panelColour);
  PutRegistryInt(LookKey(baseKey, "BASENAMECOL"), look.labelColour);
  PutRegistryInt(LookKey(baseKey, "BASENAMEPT"), look.fontCorrection);
  // The globals follow the saved look. LoadBaseLook falls back to this label colour and font
  // correction for a base without entries of its own, while its panel falls back to
  // kDefaultPanelColour.
  BaseFontBGColour = look.panelColour;
  BaseFontColour = look.labelColour;
  BaseFontSizeCorr = look.fontCorrection;
}

int32_t StepFontCorrection(int32_t correction, bool up) {
  if (up) return correction < kFontCorrectionMax ? correction + 1 : correction;
  return correction > 0 ? correction - 1 : correction;
}

std::string FontCorrectionText(int32_t correction) { return correction > 0 ? "+" + IntStr(correction) : ""; }

// ---- enabling

int TreeSectionOfTable(const TreeViewDef &def, const WorkArea *area) {
  // Returns a zero-based section index, with -1 for no area or no match. When two sections name
  // the same main table, the first one counts.
  if (!area) return -1;
  const std::string name = BareTableName(area->fileName);
  for (int i = 0; i < def.count && i < kTreeSections; ++i)
    if (UpperCopy(TrimmedCopy(def.sections[static_cast<size_t>(i)].mainTable)) == name) return i;
  return -1;
}

bool HasSortOrder(const WorkArea *area) { return area && area->secondIndex; }

MainActions ActionsForTable(const WorkArea *area, const SortList &sorts, const TreeViewDef &tree) {
  MainActions a;
  // Without an area or its table file the actions keep the defaults of MainActions.
  if (!area || !area->HasTableFile()) return a;
  a.append = area->appendOff == 0 && WorkAreaFileMode(area) == 2;
  a.search = area->recordCount > 0;
  const int number = WorkAreaNumber(area);
  // Two conditions must hold: the area number is among those ReadSortedDef collected, and the
  // table has more than 10 records, so 10 records leave sorting off and 11 allow it.
  a.sort = std::find(sorts.sortableAreas.begin(), sorts.sortableAreas.end(), number) != sorts.sortableAreas.end() &&
           area->recordCount > 10;
  a.tree = TreeSectionOfTable(tree, area) >= 0;
  return a;
}

// ---- loading

std::string FindBackgroundPicture(const std::string &name) {
  if (name.empty()) return {};
  // The name is tried as given first, then in the program folder, then in the working folder; the
  // first file found wins.
  for (const std::string &candidate : {name, ProgramDir + "/" + name, WorkingDir + name}) {
    std::string n = candidate;
    if (FileFound(n, false, false)) return n;
  }
  return {};
}

bool GlobalSearchAvailable() { return FileSizeOf("~GINDEX.DBF", false) > 129; }

int64_t OpenDataSize() {
  int64_t sum = 0;
  // The record count is widened before the multiplication: 3,000,000 records of 1,000 bytes make
  // 3,000,000,000, which a 32-bit product could not hold.
  for (int i = 1; i <= kWorkAreaSlots; ++i)
    if (const WorkArea *a = WorkAreaTable[static_cast<size_t>(i)]; a && a->HasTableFile())
      sum += static_cast<int64_t>(a->recordCount) * a->recordLength;
  return sum;
}

int TableOfSlot(const MainScreenData &d, int slot) {
  // Slot 0 marks a table without a button. It has to be turned away here, or the search would
  // return the first such table. The result counts from 1, leaving 0 for "none".
  if (slot <= 0) return 0;
  for (size_t i = 0; i < d.tables.size(); ++i)
    if (d.tables[i].slot == slot) return static_cast<int>(i) + 1;
  return 0;
}

// error ids: 51010800, 56011201, 51010101
int32_t LoadMainScreenData(const std::string &appId, MainScreenData &d, WindowHandle owner) {
  // The tables must already be open, since the work areas are matched against the description.
  // Each failure is both returned and kept in d.error, and the parts loaded before it stay in d.
  d = MainScreenData{};
  int32_t missing = 0;
  if (int32_t r = ReadAppDescription(appId, d.app, missing); r != 0) return d.error = PushErr(51010800, r);
  // The description was readable but lacks a needed part, which also ends the loading.
  if (missing != 0) return d.error = missing;
  if (!d.app.picture.empty()) {
    d.picturePath = FindBackgroundPicture(d.app.picture);
    if (d.picturePath.empty()) return d.error = PushErr(56011201, 0, d.app.picture);
  }

  std::vector<bool> found(static_cast<size_t>(d.app.tableCount), false);
  const std::string mainName = UpperCopy(TrimmedCopy(d.app.mainTable));
  for (int i = 1; i <= kWorkAreaSlots && static_cast<int>(d.tables.size()) < kBaseTablesMax; ++i) {
    const WorkArea *a = WorkAreaTable[static_cast<size_t>(i)];
    if (!a || !a->HasTableFile()) continue;
    BaseTable t;
    t.area = i;
    t.alias = TableAlias(a).substr(0, 32);
    const std::string name = BareTableName(a->fileName);
    // The first description line naming the table gives its slot. An open table the description
    // does not name is still listed, with the slot BaseTable starts with.
    for (int j = 0; j < d.app.tableCount; ++j) {
      if (UpperCopy(d.app.tables[static_cast<size_t>(j)]) != name) continue;
      found[static_cast<size_t>(j)] = true;
      t.slot = d.app.tableSlots[static_cast<size_t>(j)];
      break;
    }
    d.tables.push_back(t);
    // Taken after the push, so mainIndex counts from 1 like the result of TableOfSlot.
    if (name == mainName) d.mainIndex = static_cast<int>(d.tables.size());
  }
  // Every table the description lists must have been met among the open ones; the first one absent
  // is named in the error.
  for (int j = 0; j < d.app.tableCount; ++j)
    if (!found[static_cast<size_t>(j)]) return d.error = PushErr(51010101, 0, d.app.tables[static_cast<size_t>(j)]);

  // A definition file there that cannot be read fails the opening, as the description does:
  // the base would go on without its later suggestions, profiles, actions or tree.
  for (const auto &[file, kind] : {std::pair{"DEFINES.DEF", dkSuggestion}, std::pair{"PROFILES.DEF", dkProfile},
                                   std::pair{"ACTIONS.DEF", dkAction}})
    if (int32_t r = ReadDefFile(file, kind, d.defs); r != 0) return d.error = r;
  if (int32_t r = ReadSortedDef(d.sorts, owner); r != 0) return d.error = r;
  if (int32_t r = ReadTreeViewDef("TREEVIEW.DEF", d.tree); r != 0) return d.error = r;
  d.globalSearch = GlobalSearchAvailable();
  d.dataSize = OpenDataSize();
  return 0;
}

// Adds the difference of two record counts to the total that CloseOpenedBase stores: 120 before
// and 125 after add 5.
void CountAppendedRecords(int32_t before, int32_t after) { RecordsAdded += after - before; }

// ---- closing the base

void CloseOpenedBase(const BaseLook &look, int screenHeight, int width, int height,
                     const std::vector<std::string> &tablesBefore) {
  // The entries are written first, while BaseKey still names the base; without a key nothing is
  // stored, but the closing below still runs.
  if (!BaseKey.empty()) {
    const std::string key = "VENDRIX.BASE." + BaseKey + ".";
    PutRegistryInt(key + "RECORDSADDED", RecordsAdded);
    // Both size keys are named by the screen height: a base remembers its window per screen.
    PutRegistryInt(key + "SCREENHEIGHT." + IntStr(screenHeight), height);
    PutRegistryInt(key + "SCREENWIDTH." + IntStr(screenHeight), width);
    SaveBaseLook(BaseKey, look);
  }
  WorkArea *none = nullptr;
  CloseBaseWorkAreas(none);
  // Tables that the search history, maintenance or other programs of the base left open
  // would stay and show in the next base's main screen.
  CloseTablesOpenedSince(tablesBefore);
  ReleaseSymbols(nullptr, false, kOwnerBase);
  // APP and SR are set back to an empty text and zero only where they exist, so closing a base
  // does not create them.
  if (FindSymbolSlot("APP", nullptr)) AssignSymbol(nullptr, nullptr, false, "''", "APP");
  if (FindSymbolSlot("SR", nullptr)) AssignSymbol(nullptr, nullptr, false, "0", "SR");
  AdmitLocalPrj = 0;
  ClearOpenedBase();
}

// ---- global search

int32_t ReadGlobalIndex(std::vector<GlobalItem> &items, WindowHandle owner) {
  items.clear();
  WorkArea *area = nullptr;
  ShowHourglass();
  const int32_t r = OpenTable("~GINDEX", area, false, true, owner, otNoSearch, 0);
  // An open that reports success but yields no area is treated as a failure too, with an error of
  // its own.
  if (r != 0 || !area) {
    HideHourglass();
    return r != 0 ? r : PushErr(51011001, 0, "~GINDEX");
  }
  std::vector<uint8_t> buffer(static_cast<size_t>(std::max(area->recordLength, 1)));
  const int fields = std::min<int>(area->fieldCount, 3);
  // The field test sits in the loop condition: an index with fewer than three fields gives an
  // empty list and still returns 0.
  for (int32_t n = 1; n <= area->recordCount && fields == 3; ++n) {
    if (ReadRecord(area, n, buffer.data()) != 0) break;
    if (IsRecordDeleted(area, buffer.data())) continue;
    std::string f[3];
    bool readable = true;
    for (int i = 0; i < 3 && readable; ++i) readable = GetFieldText(area, buffer.data(), i + 1, f[i], 255) == 0;
    if (!readable) break;
    GlobalItem item;
    item.table = TrimmedCopy(f[1]);
    // An unreadable number becomes 0, which EditGlobalItem refuses; the item is still listed with
    // the number's text as read.
    if (ParseInt(TrimmedCopy(f[2]), item.record) != 0) item.record = 0;
    // Fields "Smith", "PERSON" and "12" show as "Smith  *  [PERSON 12]". Only this text is
    // converted for the screen; item.table stays as read because it is used to open the table.
    item.text = TranslatedCopy(TrimmedCopy(f[0]) + "  *  [" + item.table + " " + TrimmedCopy(f[2]) + "]", kOemToAnsi);
    items.push_back(std::move(item));
  }
  CloseWorkArea(area, false);
  HideHourglass();
  return 0;
}

int32_t EditGlobalItem(const GlobalItem &item, WindowHandle owner, int left, int top) {
  if (item.table.empty() || item.record <= 0) return PushErr(51011101, 0, item.table);
  WorkArea *area = nullptr;
  // Remembers who opened the table: one that was already open is used as it is and must stay open
  // afterwards.
  bool openedHere = false;
  if (const int n = WorkAreaOfTableName(item.table); n > 0) area = WorkAreaTable[static_cast<size_t>(n)];
  if (!area) {
    if (int32_t r = OpenTable(item.table, area, false, true, owner, 0, 2); r != 0) return r;
    openedHere = true;
  }
  int32_t e = 0;
  // The item may name a record past the table's end, such as 120 in a table of 100, so the number
  // is checked before reading.
  if (item.record > area->recordCount) {
    e = PushErr(51011201, 0, IntStr(item.record));
  } else {
    std::vector<uint8_t> buffer(static_cast<size_t>(std::max(area->recordLength, 1)));
    e = ReadRecord(area, item.record, buffer.data());
    int32_t result = 0;
    if (e == 0)
      e = EditRecordWithForm(area, buffer.data(), owner, TableAlias(area), result, item.record, true, false, false,
                             false, false, top, left, 0, nullptr);
    // Writes only when the form ended without an error and set result to 1; otherwise the edited
    // buffer is dropped.
    if (e == 0 && result == 1) e = WriteRecord(area, item.record, buffer.data());
  }
  if (openedHere) CloseWorkArea(area, true);
  return e;
}
