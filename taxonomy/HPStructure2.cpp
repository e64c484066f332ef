// The structure editor's field table and the run that applies it to a table, its definition
// file and its form.
#include "taxonomy/HPStructure2.h"

#include <algorithm>

#include "commands/HDSettings.h"
#include "engine/HDStruct.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "engine/HDVX2.h"
#include "forms/HDForm6edit.h"
#include "forms/HDFrRW2.h"
#include "platform/os/osfile.h"
#include "platform/os/osfileset.h"
#include "support/HSDsk17.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/hserr2staged.h"

namespace {

bool CancelPicker(void *, WorkArea *, int32_t, std::vector<std::string> &) { return false; }

std::string NoTableChosen(void *) { return ""; }

std::string Cut(const std::string &s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

bool IsNameChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// The part a field adds to a key or a display expression; "" for types that add nothing.
std::string ExpressionPart(uint8_t internal, const std::string &name) {
  switch (internal) {
    case ftChar:
    case ftDate:
    case ftMemo:
    case ftText:
    case ftGraphic: return name;
    case ftNumeric: return "STR(" + name + ")";
    case ftPoint: return name + ".KEY";
    default: return "";
  }
}

std::string JoinParts(const std::vector<std::string> &parts) {
  std::string s;
  for (const std::string &p : parts) s += (s.empty() ? "" : "+' '+") + p;
  return s;
}

char StoredLetter(uint8_t internal) { return FieldTypeLetters[internal < 9 ? internal : 0]; }

uint8_t EngineType(char letter) {
  switch (letter) {
    case 'N': return ftNumeric;
    case 'D': return ftDate;
    case 'L': return ftLogical;
    case 'M': return ftMemo;
    default: return ftChar;
  }
}

}  // namespace

StructureFieldPickerFn StructureFieldPickerHook = CancelPicker;
StructureTableChooserFn StructureTableChooserHook = NoTableChosen;

// messages: 785, 786, 787, 788, 789, 790, 977
const std::array<StructureTypeDef, 8> kStructureTypes = {{
    {"", 0, ' ', ftChar, 0},
    {"rb1", 785, 'C', ftChar, 50},
    {"rb3", 786, 'N', ftNumeric, 5},
    {"rb2", 787, 'L', ftLogical, 1},
    {"rb4", 788, 'M', ftMemo, 10},
    {"rb5", 789, 'C', ftGraphic, 160},
    {"rb6", 790, 'N', ftPoint, 10},
    // A table file keeps dates in 8 characters.
    {"rb7", 977, 'D', ftDate, 8},
}};

// ---------------------------------------------------------------- rules

std::string CheckedFieldName(const std::string &typed) {
  std::string name = UpperCopy(typed);
  if (name.empty() || name.size() > kStructureMaxNameLength) return "";
  if (!std::all_of(name.begin(), name.end(), IsNameChar)) return "";
  if (name[0] == '_' || (name[0] >= '0' && name[0] <= '9')) return "";
  // A field of such a name would make the table fail to open or its expressions ambiguous.
  if (IsReservedWord(name) || GlobalSymbolExistsHook(name)) return "";
  return name;
}

bool ValidDecimals(int32_t length, int32_t decimals) {
  return decimals == 0 || (decimals > 0 && decimals <= length - 2);
}

bool ValidNumberInput(const std::string &text, int32_t &length, int32_t &decimals) {
  const size_t comma = text.find(',');
  std::string l = TrimmedCopy(text.substr(0, comma));
  std::string d = comma == std::string::npos ? std::string("0") : TrimmedCopy(text.substr(comma + 1));
  if (d.size() > 2) return false;
  int32_t len = 0, dec = 0;
  if (ParseInt(l, len) != 0 || ParseInt(d, dec) != 0) return false;
  if (len < 1 || len > kStructureMaxNumberLength || !ValidDecimals(len, dec)) return false;
  length = len;
  decimals = dec;
  return true;
}

namespace {
// A character of a name in a key: every letter of the tables' code page (STRAßE is one word).
bool IsKeyWordChar(char c) { return IsOemLetter(c) || (c >= '0' && c <= '9') || c == '_'; }
}  // namespace

void MarkKeyFields(const std::string &keyText, std::vector<StructureEntry> &entries) {
  char quote = 0;
  std::string word;
  auto take = [&]() {
    if (word.empty()) return;
    for (StructureEntry &e : entries)
      if (UpperCopy(e.name) == UpperCopy(word)) e.key = true;
    word.clear();
  };
  for (size_t i = 0; i <= keyText.size(); ++i) {
    const char c = i < keyText.size() ? keyText[i] : ' ';
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      take();
      quote = c;
    } else if (IsKeyWordChar(c)) {
      word += c;
    } else if (c == '.') {
      // A.KEY names A; a second name after a point belongs to a linked table.
      take();
      while (i + 1 < keyText.size() && IsKeyWordChar(keyText[i + 1])) ++i;
    } else {
      take();
    }
  }
}

std::string StructureKeyExpression(const std::vector<StructureEntry> &entries) {
  std::vector<std::string> parts;
  for (const StructureEntry &e : entries)
    if (e.state > 0 && e.key) {
      std::string p = ExpressionPart(e.internal, e.name);
      if (!p.empty()) parts.push_back(p);
    }
  return JoinParts(parts);
}

// ---------------------------------------------------------------- the editor's model

int StructureModel::KeptCount() const {
  return static_cast<int>(std::count_if(entries.begin(), entries.end(), [](const StructureEntry &e) { return e.state > 0; }));
}

std::string StructureModel::ListLine(int i) const {
  const StructureEntry &e = entries[static_cast<size_t>(i)];
  std::string s = std::abs(e.state) == 3 ? "N: " : "";
  s += e.name + " [" + e.alias[0] + "/" + e.alias[1] + "/" + e.alias[2] + "] " + e.letter + " = " +
       std::to_string(e.length);
  if (e.decimals != 0) s += "," + std::to_string(e.decimals);
  if (e.internal == ftPoint) s += " -> " + e.refTable;
  if (e.state < 0) s += " - " + MsgText(794);
  return s;
}

int32_t StructureModel::Load(void *owner) {
  if (tableFile.empty()) return 0;
  WorkArea *a = nullptr;
  int32_t r = OpenTable(tableFile, a, true, false, owner, otFormAliases, 0);
  entries.clear();
  lines.clear();
  checked.clear();
  selected = -1;
  if (r != 0) {
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
    area = nullptr;
    tableFile.clear();
    tableLabel.clear();
    UpdateStates();
    return r;
  }
  area = a;
  if (displayText.empty()) displayText = a->tableAlias[Language < 3 ? Language : 0];
  tableLabel = displayText + " (" + tableFile + ")";
  for (int i = 1; i <= a->fieldCount; ++i) {
    const FieldDesc &f = a->Field(i);
    StructureEntry e;
    e.name = Cut(f.name, 12);
    e.alias = f.alias;
    e.internal = f.type;
    e.letter = "CNDLMFGRH"[f.type < 9 ? f.type : 0];
    e.length = f.length;
    e.decimals = f.decimals;
    e.state = 1;
    e.standard = f.formStandard != 0;
    e.reindex = f.reindexFlag != 0;
    if (f.type == ftPoint && f.linkedArea != 0 && WorkAreaTable[f.linkedArea])
      e.refTable = Cut(FileNamePart(WorkAreaTable[f.linkedArea]->fileName), 12);
    entries.push_back(e);
  }
  // The marks a change writes back as the whole key start from the key in force.
  if (a->keyExpr && PrjExpression(a->keyExpr)) MarkKeyFields(PrjExpression(a->keyExpr)->text, entries);
  for (int i = 0; i < Count(); ++i) {
    lines.push_back(ListLine(i));
    checked.push_back(false);
  }
  noApplId = !HasApplId(a);
  UpdateStates();
  return 0;
}

// error ids: 52020101
int32_t StructureModel::ChooseTable(const std::string &chosen, void *owner) {
  tableLabel = "...";
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  area = nullptr;
  if (chosen.empty()) {
    UpdateStates();
    return 0;
  }
  const std::string folder = FolderOf(chosen);
  if (!folder.empty()) {
    if (int32_t r = ChangeDir(folder)) {
      UpdateStates();
      return PushErr(52020101, r, folder);
    }
  }
  tableFile = FileNamePart(chosen);
  displayText.clear();  // the table's alias, once it is open
  return Load(owner);
}

void StructureModel::ClearInputs() {
  in = StructureInputs{};
  pending = {};
  currentType = stNone;
}

void StructureModel::NameExit() {
  if (in.name.empty()) return;
  if (selected < 0) {
    const std::string typed = in.name;
    ClearInputs();
    in.name = typed;
  }
  std::string &alias = in.alias[Language < 3 ? Language : 0];
  if (alias.empty()) alias = in.name;
  in.name = CheckedFieldName(in.name);
  if (selected >= 0) checked[static_cast<size_t>(selected)] = false;
  selected = -1;
  for (int i = 0; i < Count() && !in.name.empty(); ++i)
    if (entries[static_cast<size_t>(i)].name == in.name) {
      std::fill(checked.begin(), checked.end(), false);
      checked[static_cast<size_t>(i)] = true;
      LineClicked();
      return;
    }
  UpdateStates();
}

void StructureModel::TypeChosen(int type) {
  if (type < stChar || type > stDate) return;
  currentType = type;
  in.checkedType = type;
  currentLength = kStructureTypes[static_cast<size_t>(type)].length;
  currentDecimals = 0;
  in.number.clear();
  in.length.clear();
  if (type == stChar) in.length = "50";
  if (type == stNumber) in.number = "5,0";
  if (type == stDate) in.length = std::to_string(currentLength);
  UpdateStates();
}

void StructureModel::NumberExit() {
  int32_t l = 0, d = 0;
  if (ValidNumberInput(in.number, l, d)) {
    currentLength = l;
    currentDecimals = d;
  } else {
    in.number = "5,0";
    currentLength = 5;
    currentDecimals = 0;
  }
  UpdateStates();
}

void StructureModel::LengthExit() {
  int32_t l = 0;
  if (ParseInt(TrimmedCopy(in.length), l) == 0 && l >= 1 && l <= kStructureMaxCharLength) {
    currentLength = l;
  } else {
    in.length = "50";
    currentLength = 50;
  }
  UpdateStates();
}

void StructureModel::Select(int i) {
  std::fill(checked.begin(), checked.end(), false);
  checked[static_cast<size_t>(i)] = true;
  selected = i;
  const StructureEntry &e = entries[static_cast<size_t>(i)];
  in.name = e.name;
  in.alias = e.alias;
  const char *p = std::char_traits<char>::find(kStructureTypeLetters, 7, e.letter);
  if (p) {
    currentType = static_cast<int>(p - kStructureTypeLetters) + 1;
    in.checkedType = currentType;
  } else {
    in.checkedType = stNone;
  }
  in.length = e.letter == 'C' ? std::to_string(e.length) : "";
  in.number = e.letter == 'N' ? std::to_string(e.length) + "," + std::to_string(e.decimals) : "";
  in.reindex = e.reindex;
  in.key = e.key;
  in.refTable = e.letter == 'H' ? e.refTable : "";
  if (e.letter == 'D') {
    in.number.clear();
    in.length = std::to_string(e.length);
  }
  currentLength = e.length;
  currentDecimals = e.decimals;
}

void StructureModel::LineClicked() {
  int next = -1;
  bool deselected = false;
  for (int i = 0; i < Count(); ++i) {
    if (!checked[static_cast<size_t>(i)]) continue;
    if (i == selected) {
      checked[static_cast<size_t>(i)] = false;
      deselected = true;
    } else {
      next = i;
    }
  }
  if (next < 0 && deselected) selected = -1;
  if (next >= 0) selected = next;
  if (next < 0 && !deselected && selected >= 0 && !checked[static_cast<size_t>(selected)]) selected = -1;
  if (selected < 0 || entries[static_cast<size_t>(selected)].state < 0) {
    ClearInputs();
    if (selected >= 0) checked[static_cast<size_t>(selected)] = true;
  } else {
    Select(selected);
  }
  UpdateStates();
}

void StructureModel::AddOrChange() {
  UpdateStates();
  if (!st.addEnabled) return;
  const StructureTypeDef &t = kStructureTypes[static_cast<size_t>(currentType)];
  const bool isNew = selected < 0;
  if (isNew) {
    entries.emplace_back();
    lines.emplace_back();
    checked.push_back(false);
  }
  const int i = isNew ? Count() - 1 : selected;
  StructureEntry &e = entries[static_cast<size_t>(i)];
  e.name = Cut(in.name, 12);
  e.alias = in.alias;
  e.letter = currentType == stReference ? 'N' : t.letter;
  e.internal = t.internal;
  e.length = currentLength;
  e.decimals = currentType == stNumber ? currentDecimals : 0;
  e.refTable = Cut(in.refTable, 12);
  e.reindex = in.reindex;
  e.key = in.key;
  if (isNew) e.state = 3;
  else if (e.state == 1) e.state = 2;
  if (t.internal != ftPoint) pending = {};
  // Every memo field of a table keeps its memos in the table's own memo file, where other
  // readers of the table look for them.
  if (t.internal == ftMemo) {
    const std::string table = area && IsOpenWorkArea(area) ? area->fileName : tableFile;
    pending[0] = ";;MEMO " + e.name + " FROM " + BareTableName(table) + ", 0";
  }
  if (t.internal == ftGraphic) pending[0] = ";;TYPE " + e.name + " TO GRAPHIC";
  e.lines = pending;
  lines[static_cast<size_t>(i)] = ListLine(i);
  checked[static_cast<size_t>(i)] = !isNew;
  ClearInputs();
  if (!isNew) checked[static_cast<size_t>(i)] = false;
  selected = -1;
  UpdateStates();
}

void StructureModel::RemoveOrRestore() {
  UpdateStates();
  if (selected < 0 || !st.removeEnabled) return;
  StructureEntry &e = entries[static_cast<size_t>(selected)];
  if (e.state == -128) return;
  // A table keeps at least one field.
  if (e.state > 0 && KeptCount() <= 1) return;
  e.state = -e.state;
  lines[static_cast<size_t>(selected)] = ListLine(selected);
  if (e.state < 0) {
    ClearInputs();
    checked[static_cast<size_t>(selected)] = false;
    selected = -1;
  } else {
    Select(selected);
  }
  UpdateStates();
}

void StructureModel::DefineReference(const std::string &chosenFile, void *owner) {
  if (chosenFile.empty()) return UpdateStates();
  in.refTable = FileNamePart(chosenFile);
  WorkArea *linked = nullptr;
  if (OpenTable(chosenFile, linked, true, false, owner, otFormAliases, 0) != 0) {
    ShowError(owner, true, false);
    in.refTable.clear();
    return UpdateStates();
  }
  const std::string n = in.name;
  const std::string t = UpperCopy(NameWithoutExt(FileNamePart(chosenFile)));
  pending = {};
  pending[0] = ";;POINT " + n + " TO " + t;
  auto parts = [&](int32_t caption, const std::string &prefix, std::vector<std::string> &out) {
    std::vector<std::string> picked;
    if (!StructureFieldPickerHook(owner, linked, caption, picked)) return false;
    for (const std::string &f : picked) {
      const int k = FieldNumber(linked, f);
      if (k == 0) continue;
      std::string p = ExpressionPart(linked->Field(k).type, prefix + f);
      if (!p.empty()) out.push_back(p);
    }
    return !out.empty();
  };
  std::vector<std::string> show, choose;
  // messages: 1552, 1553
  if (!parts(1552, n + ".", show)) {
    in.refTable.clear();
    return UpdateStates();
  }
  pending[1] = ";;SHOW " + n + " WITH (IFF(@" + n + "=0,''," + JoinParts(show) + ")), 50";
  if (!parts(1553, "", choose)) {
    in.refTable.clear();
    return UpdateStates();
  }
  pending[2] = ";;CHOOSE " + n + " WITH (" + JoinParts(choose) + "), 1";
  UpdateStates();
}

void StructureModel::UpdateStates() {
  const bool table = !tableLabel.empty() && tableLabel != "..." && area != nullptr && IsOpenWorkArea(area);
  const bool room = Count() < kStructureMaxEntries;
  st.namesEnabled = table && room;
  st.typesEnabled = !in.name.empty();
  st.numberEnabled = in.checkedType == stNumber;
  st.lengthEnabled = currentType == stChar;
  st.referenceEnabled = in.checkedType == stReference;
  const StructureEntry *sel = selected >= 0 ? &entries[static_cast<size_t>(selected)] : nullptr;
  bool add = currentType != stNone && !in.name.empty() && currentLength > 0 && room;
  if (currentType == stNumber) add = add && currentLength <= kStructureMaxNumberLength && ValidDecimals(currentLength, currentDecimals);
  if (currentType == stChar) add = add && currentLength <= kStructureMaxCharLength;
  if (currentType == stReference) add = add && !in.refTable.empty();
  if (sel && sel->standard) add = add && noApplId;
  // A name that another field holds would make two fields of one name.
  for (int i = 0; i < Count() && add; ++i)
    if (i != selected && entries[static_cast<size_t>(i)].name == in.name) add = false;
  st.addEnabled = add;
  st.addCaption = sel ? 792 : 791;
  st.removeEnabled = sel && (!sel->standard || noApplId);
  st.removeCaption = sel && sel->state < 0 ? 795 : 793;
  st.goEnabled = std::any_of(entries.begin(), entries.end(), [](const StructureEntry &e) {
    return e.state == 2 || e.state == 3 || e.state == -1 || e.state == -2;
  });
}

// ---------------------------------------------------------------- applying

std::vector<std::string> StructureDefinitionLines(const std::vector<StructureEntry> &entries, const std::string &today) {
  std::vector<std::string> out;
  out.emplace_back();
  out.push_back("; --- Modifizieren der Struktur am " + (today.empty() ? TodayText() : today));
  for (const StructureEntry &e : entries) {
    if (e.state <= 0) continue;
    out.push_back("; - " + e.name);
    std::string alias = "FALIAS " + e.name + " , " + QuotedAlias(e.alias[0]) + " , " + QuotedAlias(e.alias[1]) +
                        " , " + QuotedAlias(e.alias[2]);
    TranslateStr(alias, kAnsiToOem);
    out.push_back(alias);
    for (const std::string &l : e.lines)
      if (l.compare(0, 2, ";;") == 0) out.push_back(l.substr(2));
    if (e.reindex) out.push_back("REINDEX " + e.name);
  }
  const std::string key = StructureKeyExpression(entries);
  if (!key.empty()) out.push_back("KEY (" + key + ") , 1");
  return out;
}

namespace {

bool IsFieldObject(uint8_t t) { return (t >= fotCharField && t <= fotLogField) || t == fotDateField || t == fotImage; }

uint8_t FieldObjectType(uint8_t internal) {
  switch (internal) {
    case ftNumeric: return fotNumField;
    case ftDate: return fotDateField;
    case ftLogical: return fotLogField;
    case ftMemo: return fotMemoField;
    case ftGraphic: return fotGraphField;
    case ftPoint: return fotPointField;
    default: return fotCharField;
  }
}

FormObject PageObject(int32_t page, const std::string &c1, const std::string &c2, const std::string &c3) {
  FormObject o;
  o.ObjType = fotPage;
  o.Caption1 = c1;
  o.Caption2 = c2;
  o.Caption3 = c3;
  o.Page = page;
  o.FontSize = LabelFontSize;
  o.BackColour = -1;
  return o;
}

FormObject FrameObject(int32_t page) {
  FormObject o;
  o.ObjType = fotBevel;
  o.Left = 8;
  o.Top = 0;
  o.Width = 752;
  o.Height = 485;
  o.Page = page;
  return o;
}

FormObject LabelObject(int32_t page, int32_t left, int32_t top) {
  FormObject o;
  o.ObjType = fotLabel;
  o.Left = left;
  o.Top = top;
  o.Page = page;
  o.FontSize = LabelFontSize;
  return o;
}

// The labels that stand for the removed fields in the old form: same page and line, left of
// the field, captioned with the field's name, an alias or ":".
std::vector<int> LabelsOfRemovedFields(const FormDef &form, const WorkArea *area,
                                       const std::vector<StructureEntry> &entries) {
  std::vector<int> slots;
  for (const StructureEntry &e : entries) {
    if (e.state >= 0) continue;
    const int fld = FieldNumber(area, e.name);
    if (fld == 0) continue;
    std::vector<std::string> names = {UpperCopy(e.name), ":"};
    for (const std::string &a : area->Field(fld).alias)
      if (!a.empty()) names.push_back(UpperCopy(a));
    for (int f = 1; f <= kFormSlots; ++f) {
      const FormObject &o = form.Obj(f);
      if (!IsFieldObject(o.ObjType) || o.FieldNo != fld) continue;
      for (int l = 1; l <= kFormSlots; ++l) {
        const FormObject &b = form.Obj(l);
        if (b.ObjType != fotLabel || b.Page != o.Page || b.Top != o.Top || b.Left >= o.Left) continue;
        for (const std::string *c : {&b.Caption1, &b.Caption2, &b.Caption3})
          if (std::find(names.begin(), names.end(), UpperCopy(TrimmedCopy(*c))) != names.end()) {
            slots.push_back(l);
            break;
          }
      }
    }
  }
  return slots;
}

// Settings, folder and the stack display that a run changes, back at every exit.
struct RunFrame {
  std::string folder = OsCurrentFolder();
  uint8_t showAtOnce = ShowWarningErrors;
  void *owner;
  explicit RunFrame(void *o) : owner(o) { ShowWarningErrors = 0; }
  ~RunFrame() {
    ChangeDir(folder);
    ShowWarningErrors = showAtOnce;
    // A change that is done with a warning is a notice, not "an error has occurred".
    std::string text, extra;
    bool warning = false;
    const bool done = GetErrorCause(text, extra, warning) && warning;
    ShowError(owner, true, done);
  }
};

}  // namespace

void AddNewFieldObjects(FormDef &form, WorkArea *area, const std::vector<StructureEntry> &entries, bool applId) {
  int newCount = 0;
  for (const StructureEntry &e : entries)
    if (e.state == 3) ++newCount;
  if (newCount == 0) return;
  int32_t target = 0;
  for (int n = 1; n <= kFormSlots; ++n) {
    const FormObject &o = form.Obj(n);
    if (o.ObjType != fotPage) continue;
    if (applId && o.Caption1 == "Privat") target = o.Page;
    if (!applId && o.Caption1 != "Grafik") {
      target = o.Page;
      break;
    }
  }
  int slot = 0;
  for (int n = applId ? 513 : 1; n <= kFormSlots; ++n)
    if (form.Obj(n).ObjType != fotUndefined) slot = n;
  if (slot == 0) slot = 513;
  auto put = [&](const FormObject &o) {
    if (slot >= kFormSlots) return 0;
    form.Obj(++slot) = o;
    return slot;
  };
  int32_t lowest = 0;
  const bool hadTarget = target != 0;
  if (hadTarget) {
    for (int n = 1; n <= kFormSlots; ++n) {
      const FormObject &o = form.Obj(n);
      const uint8_t t = o.ObjType;
      if (o.Page == target && ((t >= 1 && t <= 5) || t == 7 || t == 10 || t == 15 || t == 16 || t == 18))
        lowest = std::max(lowest, o.Top);
    }
  } else {
    ++form.PageCount;
    put(PageObject(form.PageCount, "Privat", "Personal", "Privado"));
    put(FrameObject(form.PageCount));
    target = form.PageCount;
  }
  const int32_t step = (480 - lowest - LineHeight - 1) / newCount;
  if (step < LineHeight + 1) {
    if (hadTarget) {
      ++form.PageCount;
      const std::string n = std::to_string(form.PageCount);
      if (applId) put(PageObject(form.PageCount, "Seite " + n, "Page " + n, "P\xE1gina " + n));
      else put(PageObject(form.PageCount, "Privat 2", "Personal 2", "Privado 2"));
      put(FrameObject(form.PageCount));
      target = target + 1;
    }
    lowest = 0;
  }
  int32_t line = lowest;
  for (const StructureEntry &e : entries) {
    if (e.state != 3) continue;
    line += 25;
    const int fld = FieldNumber(area, e.name);
    FormObject o;
    o.ObjType = FieldObjectType(e.internal);
    o.FieldNo = fld;
    o.Page = target;
    o.Top = line;
    o.Left = 180;
    o.Width = 430;
    o.Height = 1;
    o.FontSize = EditFontSize;
    o.BackColour = 0xFFFFFF;
    if (fld != 0)
      for (size_t k = 0; k < 3; ++k) area->Field(fld).alias[k] = Cut(e.alias[k], 32);
    if (e.internal == ftMemo) {
      o.Width = 60;
      o.Caption1 = e.alias[0];
      o.Caption2 = e.alias[1];
      o.Caption3 = e.alias[2];
    }
    const int own = put(o);
    if (own == 0) break;
    if (e.internal == ftGraphic) {
      // The picture stands for a graphic field in the form file: an image that names its
      // field and carries the position on the picture page.
      form.Obj(own).Generated = 1;
      FormObject image = o;
      image.ObjType = fotImage;
      image.Generated = 0;
      image.ListObject = own;
      const int img = put(image);
      ++form.PageCount;
      put(PageObject(form.PageCount, "Grafik", "Picture", "Ilustraci\xF3n"));
      if (img) form.Obj(img).FileName = "1024,28,50,700,425," + std::to_string(form.PageCount);
      line -= LineHeight + 1;
    } else if (e.internal != ftMemo) {
      FormObject label = LabelObject(target, 25, line);
      label.Caption1 = e.alias[0];
      label.Caption2 = e.alias[1];
      label.Caption3 = e.alias[2];
      put(label);
      FormObject colon = LabelObject(target, 170, line);
      colon.Caption1 = ":";
      put(colon);
    }
  }
}

namespace {

// Reads a whole file: 0, or the I/O result of what failed.
int32_t ReadWholeFile(const std::string &name, std::string &text) {
  OsFile f;
  int64_t size = 0;
  if (int32_t r = f.Open(name, kOsRead)) return r;
  if (int32_t r = f.Size(size)) return r;
  text.assign(static_cast<size_t>(size), '\0');
  size_t got = 0;
  if (int32_t r = f.Read(text.data(), text.size(), got)) return r;
  return got == text.size() ? 0 : kOsReadError;
}

// The new files of a changed table in the hidden folder of its file set: the table, its
// definition and form, and a memo file when the table gets its first memo field.
struct StagedTable {
  static constexpr const char *kTempName = "$$TEMP.DBF";
  OsFileSet &set;
  std::string table, vx2, frm;           // the files in place
  std::string stagedTable, stagedVx2, stagedFrm;
  bool hadMemo = false;

  StagedTable(OsFileSet &s, const std::string &t) : set(s), table(t), vx2(t), frm(t) {
    ForceExt(vx2, "VX2", 255);
    ForceExt(frm, "FRM", 255);
    stagedTable = set.Path(FileNamePart(table));
    stagedVx2 = set.Path(FileNamePart(vx2));
    stagedFrm = set.Path(FileNamePart(frm));
  }
  // What a failing step pushed about a staged file names the file in place it was for.
  ~StagedTable() {
    NameStagedTable(set.Path(kTempName), table);
    NameStagedTable(stagedTable, table);
    NameStagedFileAs(stagedVx2, vx2);
    NameStagedFileAs(stagedFrm, frm);
    NameStagedFolderAs(set.Path(""), FolderOf(table));
  }
  StagedTable(const StagedTable &) = delete;
  StagedTable &operator=(const StagedTable &) = delete;

  // The table rebuilt with the new fields; the memo file made for a first memo field comes
  // along, a memo file in place keeps the memos the copied block numbers point to.
  int32_t Rebuild(WorkArea *&area, const std::vector<FieldItem> &items, void *owner) {
    const std::string temp = set.Path(kTempName);
    // A memo file in place that cannot be looked for is not taken for a missing one: a new
    // empty one would replace it.
    const std::string memo = WithoutExtension(table) + ".DBT";
    if (int32_t r = OsFileLookup(memo, hadMemo)) return PushErr(29031600, OsStepFailed(OsStep::Look, r), memo);
    if (int32_t r = RebuildTableInto(area, items, temp, owner)) return r;
    if (int32_t r = RenameFileTo(temp, stagedTable)) return PushErr(29031600, r, stagedTable);
    const std::string tempMemo = WithoutExtension(temp) + ".DBT";
    bool madeMemo = false;
    if (int32_t r = OsFileLookup(tempMemo, madeMemo)) return PushErr(29031600, OsStepFailed(OsStep::Look, r), tempMemo);
    if (!madeMemo) return 0;
    if (hadMemo) return EraseFile(tempMemo);
    if (int32_t r = RenameFileTo(tempMemo, WithoutExtension(stagedTable) + ".DBT")) return PushErr(29031600, r, tempMemo);
    return 0;
  }

  // The definition as it was, with the lines of the change after it. A table that had none
  // gets the memo lines of its memo fields too, or it would not open with it.
  int32_t WriteDefinition(const std::vector<StructureEntry> &entries, const std::string &today) {
    std::string text;
    bool had = false;
    // A definition that cannot be looked for is not written anew: its lines would be lost.
    if (int32_t r = OsFileLookup(vx2, had)) {
      LastIOResult = r;
      return PushErr(24093702, 0, vx2);
    }
    if (had) {
      if (int32_t r = ReadWholeFile(vx2, text)) {
        LastIOResult = r;
        return PushErr(24093702, 0, vx2);
      }
    }
    if (!text.empty() && text.back() != '\n') text += "\r\n";
    std::vector<StructureEntry> lines = entries;
    if (!had)
      for (StructureEntry &e : lines)
        if ((e.state == 1 || e.state == 2) && e.internal == ftMemo && e.lines[0].empty())
          e.lines[0] = ";;MEMO " + e.name + " FROM " + BareTableName(table) + ", 0";
    for (const std::string &l : StructureDefinitionLines(lines, today)) text += l + "\r\n";
    return WriteBufferToFile(text.data(), stagedVx2, static_cast<int64_t>(text.size()), kWriteNew, true);
  }

  // Opens the new table as a base table under the table's own name, so that the tables it
  // links to, the memo files in place and the form are found beside the table, and the tables
  // linked back to it find it. Its definition and a memo file made for it come from the set.
  int32_t Open(WorkArea *&area, void *owner) {
    if (int32_t r = OpenTable(stagedTable, area, false, false, owner, 0, 0)) return r;
    area->fileName = table;
    area->diskName.clear();
    area->stagedFolder = set.Path("");
    if (int32_t r = ReadTableDefinition(area, 0, owner)) return PushErr(24051600, r, table);
    area->baseArea = 1;
    return 0;
  }

  // Puts the set in place, the old table, definition and form kept as numbered backups.
  int32_t Commit(const std::string &tableBackup) {
    set.KeepAs(table, tableBackup);
    std::string backup;
    bool oldVx2 = false, newFrm = false, oldFrm = false;
    for (const auto &[file, there] : {std::pair{vx2, &oldVx2}, std::pair{stagedFrm, &newFrm}, std::pair{frm, &oldFrm}})
      if (int32_t r = OsFileLookup(file, *there)) return r;
    if (oldVx2 && FreeBackupName(vx2, "~VX2", backup)) set.KeepAs(vx2, backup);
    if (newFrm && oldFrm && FreeBackupName(frm, "~FRM", backup)) set.KeepAs(frm, backup);
    return set.Commit();
  }
};

}  // namespace

// error ids: 52010101, 52010200, 52010300, 52010400, 52010500, 52010700, 52010800, 52010900,
// 52011000, 52011100, 52011200
int32_t ApplyStructureChange(StructureModel &model, StructureRun &run) {
  void *owner = run.owner;
  auto log = [&](const std::string &s) {
    if (run.log) run.log(s);
  };
  RunFrame frame(owner);
  // messages: 796, 797, 798, 799
  log(MsgText(796));

  std::vector<FieldItem> items;
  int newCount = 0;
  for (const StructureEntry &e : model.entries) {
    if (e.state <= 0) continue;
    if (e.state == 3) ++newCount;
    FieldItem it{e.name, EngineType(StoredLetter(e.internal)), e.length, e.decimals};
    if (it.type == ftDate) it.length = 8;
    items.push_back(it);
    if (e.letter == 'H') log(e.name + ",N," + std::to_string(e.decimals));
    else log(e.name + "," + e.letter + "," + std::to_string(e.length) + (e.letter == 'N' ? "," + std::to_string(e.decimals) : ""));
  }
  if (items.empty()) return PushErr(52010900, 0, model.tableFile);
  if (static_cast<int>(items.size()) > kMaxFieldItems) items.resize(kMaxFieldItems);

  WorkArea *area = model.area;
  const std::string table = area && IsOpenWorkArea(area) ? area->fileName : model.tableFile;
  // The labels of removed fields are found in the form as it stands before the change.
  std::vector<int> staleLabels;
  if (area && IsOpenWorkArea(area)) {
    FormDef *old = nullptr;
    const int32_t r = LoadFormDef(area, old, owner, false, 0);
    if (r == 0) staleLabels = LabelsOfRemovedFields(*old, area, model.entries);
    FreeFormDef(old);
    if (r == kFormFileUnreadable) return PushErr(52011000, r, area->formFile);
    if (r != 0) ClearErrorStack();
  }

  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  model.area = nullptr;
  const std::string folder = FolderOf(table);
  if (!folder.empty()) {
    if (int32_t r = ChangeDir(folder)) return PushErr(52010101, r, folder);
  }
  // The new table, memo, definition and form files are made in the set's hidden folder and
  // put in place together at the end: until then the table's files are not touched.
  OsFileSet set;
  if (int32_t r = set.Begin(table)) {
    // A set left there that cannot be finished: the file that refused, with the disk's answer.
    return PushErr(52011100, OsStepFailed(OsStep::PrepareSet, r), set.Refused().empty() ? table : set.Refused());
  }
  StagedTable staged(set, table);
  // The tables this run opens are closed before the hidden folder goes, whatever ends it.
  struct CloseAreas {
    ~CloseAreas() {
      WorkArea *none = nullptr;
      CloseAllWorkAreas(none);
    }
  } closeAreas;

  area = nullptr;
  if (int32_t r = OpenTable(table, area, false, false, owner, 0, 2)) return PushErr(52010200, r, table);
  std::string backup;
  if (!FreeBackupName(table, "~DBF", backup)) return PushErr(52010300, PushErr(29031501, 0, table), table);
  if (int32_t r = staged.Rebuild(area, items, owner)) return PushErr(52010300, r, table);

  CloseAllWorkAreas(none);
  log(MsgText(797));
  if (int32_t r = staged.WriteDefinition(model.entries, run.today)) return PushErr(52010400, r, staged.vx2);

  log(MsgText(798));
  area = nullptr;
  if (int32_t r = staged.Open(area, owner)) return PushErr(52010500, r, table);
  {
    FormDef *aliases = nullptr;
    const int32_t r = LoadFormDef(area, aliases, owner, false, kFormAliasesOnly);
    FreeFormDef(aliases);
    // Names of the form that cannot be read would be missing from the definition written now.
    if (r == kFormFileUnreadable) return PushErr(52011000, r, staged.frm);
    if (r != 0) PushAndShowError(52011000, r, owner, UpperCopy(NameWithoutExt(FileNamePart(table))) + ".FRM");
  }
  if (int32_t r = WriteTableDefinition(area, staged.stagedVx2, owner, 1)) return PushErr(52010700, r, staged.vx2);

  log(MsgText(799));
  const bool applId = HasApplId(area);
  // The form is laid out and written in the units of no size class (no AREA line), the units
  // the objects for the new fields are made in.
  struct NoSizeClass {
    int32_t kept = FormSize;
    NoSizeClass() { FormSize = 0; }
    ~NoSizeClass() { FormSize = kept; }
  } noSizeClass;
  FormDef *form = nullptr;
  // A form there that cannot be read is not replaced by one holding the new fields alone.
  if (LayoutFormForWrite(area, form, owner, !applId) == kFormFileUnreadable)
    return PushErr(52011000, kFormFileUnreadable, staged.frm);
  const bool loaded = form != nullptr;
  if (loaded)
    for (int s : staleLabels)
      if (form->Obj(s).ObjType == fotLabel) form->Obj(s) = FormObject{};
  if (newCount > 0) {
    if (!form) {
      form = new FormDef();
      form->PageCount = 0;
    }
    AddNewFieldObjects(*form, area, model.entries, applId);
  }
  // Without a form read and nothing to add, the form file stays as it is.
  if (form) {
    std::string text;
    int32_t r = FormFileText(area, form, staged.stagedFrm, applId ? 4 : 3, text);
    FreeFormDef(form);
    if (r == 0) r = WriteBufferToFile(text.data(), staged.stagedFrm, static_cast<int64_t>(text.size()), kWriteNew, true);
    if (r != 0) return PushErr(52010800, r, staged.frm);
  }
  CloseAllWorkAreas(none);
  FormSize = noSizeClass.kept;
  // A member whose place the set cannot reach (a link into a folder it may not write in) is named.
  if (int32_t r = staged.Commit(backup))
    return PushErr(52011200, OsStepFailed(OsStep::PutSetInPlace, r), set.Refused().empty() ? table : set.Refused());
  // Files of the change still in the hidden folder go in at the next open of the table: the
  // change is done and says so; the form is not laid out over a set not yet in place.
  // error ids: 52011406
  if (set.Waiting() != 0) {
    LastIOResult = set.Waiting();
    PushHeadline(52011406, set.Refused().empty() ? table : set.Refused());
    return 0;
  }

  // messages: 359, 1525 (the question has its own number: 1510 holds another text)
  if (ShowMsgBox(MsgText(359), MsgText(kStructureLayoutQuestion), kMbYesNo, reinterpret_cast<intptr_t>(owner)) == kIdYes) {
    area = nullptr;
    if (int32_t r = OpenTable(table, area, true, false, owner, otFormAliases, 0)) {
      // The change is in place: the form is not laid out now, and the person is told why.
      PushErr(52010500, r, table);
      // error ids: 52011304
      PushHeadline(52011304, table);
      return 0;
    }
    FormDef *edit = nullptr;
    EditFormLayout(area, edit, owner, std::string(), !applId, true, false, staged.vx2);
  }
  return 0;
}
