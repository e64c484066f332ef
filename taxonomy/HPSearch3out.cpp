/*
 * Holds the search window's output choices as plain state. The selecting functions change one
 * choice and then call UpdateOutputState, which works out readiness, captions, file kind and
 * extensions from the whole; OutputFileName and ProgramOutputFormat read the result when an output
 * runs. Temporary names come from the program-wide TempFileName and TempFileCount, so a raised
 * count reaches the target edits only through RenameTemporaryTargets. The remaining functions
 * serve the map, the form choice and sizes, and the listing with its delimiters.
 */
#include "taxonomy/HPSearch3out.h"

#include "commands/HDSettings.h"
#include "commands/hdseq3.h"
#include "engine/HDCmd.h"
#include "support/HSTxt4.h"
#include "taxonomy/HDSfld2.h"
#include "engine/HDDEF.h"
#include "support/HSReg1.h"
#include "support/HSmes3.h"
#include "forms/HDFrRW2.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

// Indexed by OutputFileKind, so the order must follow that enum: fkPoints is 4 and gives "PTM".
const std::array<const char *, 8> SearchOutputExtensions = {"TXT", "RTF", "HTM", "MVQ", "PTM", "LOC", "XML", "PSC"};

// messages: 666, 667, 743, 745, 747, 748, 749, 1390
const std::vector<CaptionMarker> CaptionMarkers = {
    {{"(RTF)"}, fkRtf, 667, true},      {{"HTML"}, fkHtml, 743, false},
    {{"(LOC)"}, fkLoc, 745, true},      {{"Chart", "MVQ"}, fkChart, 747, true},
    {{"PSC"}, fkPsc, 1390, true},       {{"/Map"}, fkPoints, 748, true},
};

namespace {

// An empty part counts as not contained. A plain find would match it in every text, and
// RenameTemporaryTargets would then replace names the user typed whenever TempFileName is empty.
bool ContainsNoCase(std::string_view text, std::string_view part) {
  return !part.empty() && UpperCopy(text).find(UpperCopy(part)) != std::string::npos;
}

std::string TextTargetExtension(const SearchOutputState &s) { return s.xml ? "XML" : "TXT"; }

}  // namespace

std::string TempOutputName() { return TempFileName + std::to_string(TempFileCount); }

void AdvanceTempCount() { TempFileCount = static_cast<uint8_t>(TempFileCount == 255 ? 0 : TempFileCount + 1); }

void SelectOutputKind(SearchOutputState &s, int kind) {
  s.kind = kind;
  // Only the step from a hidden to a visible box fills empty names and sets the target to text;
  // going from list to profile leaves the target alone here. An action chosen while the box is
  // hidden passes through too: it gets names and a text target before the box is hidden again
  // below.
  if ((kind == okList || kind == okProfile || kind == okAction) && !s.targetBoxVisible) {
    s.targetBoxVisible = true;
    if (s.textName.empty()) s.textName = TempOutputName() + "." + TextTargetExtension(s);
    if (s.rtfName.empty()) s.rtfName = TempOutputName() + ".RTF";
    if (s.target != stText) {
      s.target = stText;
      s.fileKind = fkText;
    }
  }
  // Edit, browse and action outputs hide the targets; the chosen one stays recorded.
  if (kind == okEdit || kind == okBrowse || kind == okAction) s.targetBoxVisible = false;
  UpdateOutputState(s);
}

void SelectTarget(SearchOutputState &s, int target) {
  s.target = target;
  if (target == stText) s.fileKind = fkText;
  if (target == stRtf) s.fileKind = fkRtf;
  UpdateOutputState(s);
}

void SetXmlFlag(SearchOutputState &s, bool on) {
  s.xml = on;
  s.fileKind = on ? fkXml : fkText;
  UpdateOutputState(s);
}

void UpdateOutputState(SearchOutputState &s) {
  s.outputReady = s.kind == okEdit || s.kind == okList || s.kind == okBrowse ||
                  (s.kind == okProfile && s.profileLine >= 0) || (s.kind == okAction && s.actionLine >= 0);
  s.targetReady = !s.targetBoxVisible || (s.target == stText && !s.textName.empty()) ||
                  (s.target == stRtf && !s.rtfName.empty()) || s.target == stScreen || s.target == stClipboard;
  s.listButtons = s.kind == okList;
  s.browseButton = s.kind == okBrowse;
  s.ansiEnabled = true;
  s.xmlEnabled = s.kind == okList;
  // With the box hidden, the captions, names, file kind and RTF flag keep their last values.
  if (!s.targetBoxVisible) return;
  if (s.kind != okProfile) {
    if (s.target == stRtf) {
      s.target = stText;
      s.fileKind = s.xml ? fkXml : fkText;
    }
    s.rtfEnabled = false;
    if (s.target == stText && s.kind == okList) {
      // Only a name without an extension is completed: "found" becomes "found.TXT", or "found.XML"
      // with the XML flag, while "found.CSV" stays as typed.
      if (!s.textName.empty() && ExtPart(s.textName).empty()) ForceExt(s.textName, TextTargetExtension(s), 255);
      s.textCaption = s.xml ? 749 : 666;
    }
    return;
  }
  s.rtfEnabled = true;
  std::string ext = "RTF";
  s.fileKind = fkRtf;
  s.rtfCaption = 667;
  // There is no break, so a caption holding both "(RTF)" and "/Map" ends with extension PTM, kind
  // fkPoints and caption 748. A caption without a marker keeps RTF and 667. The marker search is
  // case-sensitive.
  for (const CaptionMarker &m : CaptionMarkers) {
    bool holds = false;
    for (const char *marker : m.markers) holds = holds || s.profileCaption.find(marker) != std::string::npos;
    if (!holds) continue;
    ext = SearchOutputExtensions[static_cast<size_t>(m.kind)];
    s.rtfCaption = m.caption;
    s.ansiEnabled = false;
    s.fileKind = m.kind;
    if (m.checksRtf) s.target = stRtf;
  }
  if (!s.rtfName.empty()) ForceExt(s.rtfName, ext, 255);
  // Worked out again because a marker may have moved the target to RTF: a filled text name no
  // longer helps when the RTF name is empty.
  s.targetReady = !s.targetBoxVisible || (s.target == stText && !s.textName.empty()) ||
                  (s.target == stRtf && !s.rtfName.empty()) || s.target == stScreen || s.target == stClipboard;
}

std::string OutputFileName(const SearchOutputState &s) {
  switch (s.target) {
    case stText: return s.textName;
    case stRtf: {
      std::string name = s.rtfName;
      // Only the returned copy changes, the edit keeps its name. "$temp1.RTF" gives "$temp1.ASC",
      // and "$temp1.PTM" comes back as it is.
      if (ContainsNoCase(name, ".RTF")) ForceExt(name, "ASC", 255);
      return name;
    }
    case stScreen:
    case stClipboard: return TempOutputName() + ".TXT";
    default: return {};
  }
}

int ProgramOutputFormat(const SearchOutputState &s) {
  // The target decides, not the file kind, so a chart or point file written through the RTF target
  // also gets 2, whatever the ANSI setting.
  if (s.target == stRtf) return 2;
  return s.convertToAnsi ? 5 : 0;
}

// Has an effect only after AdvanceTempCount. A name that contains the temporary name is replaced
// whole, but the RTF side keeps up to three characters of its extension: "$temp1.PTM" becomes
// "$temp2.PTM".
void RenameTemporaryTargets(SearchOutputState &s) {
  if (ContainsNoCase(s.textName, TempFileName)) s.textName = TempOutputName() + "." + TextTargetExtension(s);
  if (ContainsNoCase(s.rtfName, TempFileName)) {
    const size_t dot = s.rtfName.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : s.rtfName.substr(dot + 1, 3);
    s.rtfName = TempOutputName() + "." + ext;
  }
}

// The target is not checked here: given the name of a text target, this would erase the user's own
// file.
void EmptyTemporaryTarget(const std::string &fileName) {
  if (!fileName.empty()) EraseFileQuiet(fileName);
}

bool MapOutputReady(const SearchOutputState &s, const std::string &outputFile, bool failed, bool mapRequested) {
  // Tested before the file is looked at, so an output for which no map was asked pushes no error.
  if (s.target != stRtf || !ContainsNoCase(outputFile, ".PTM") || failed || !mapRequested) return false;
  const int64_t size = FileSizeOf(outputFile, true);
  // The finds written and then not shown on the map are told, not passed over.
  // error ids: 58050102
  if (size < 0 && LastIOResult != 0 && !NotThereResult(LastIOResult)) PushErr(58050102, 0, outputFile);
  return size > 0;
}

OutputErrorWatch::OutputErrorWatch() : pushes_(ErrorPushCount()) {}

bool OutputErrorWatch::ErrorsPushed() const { return ErrorPushCount() != pushes_; }

// Moves the starting count up by the pushes dealt with, so earlier ones still count. Built at 10,
// one error makes 11; two more are handled with since 11, the start becomes 12, and the count of
// 13 still reports the first.
void OutputErrorWatch::Excuse(uint32_t since) { pushes_ += ErrorPushCount() - since; }

int32_t MapWindowExtent(int32_t &setting, int32_t least, int32_t screen) {
  // Both limits are allowed values. On a screen of 1920, a setting of 1900 exceeds 1820 and
  // becomes 1440.
  if (setting < least || setting > screen - 100) setting = (screen / 4) * 3;
  return setting;
}

std::vector<std::string> FormSizeLines(int screenWidth, int screenHeight) {
  std::vector<std::string> lines;
  for (size_t c = 5; c < FormSizeClasses.size(); ++c) {
    const ScreenClass &k = FormSizeClasses[c];
    std::string line = std::to_string(k.height) + " * " + std::to_string(k.width);
    // FormSizeOfLine knows an unfit class only by this leading bracket, so the two must change
    // together.
    if (screenHeight < k.height || screenWidth < k.width) line = "[" + line + "]";
    lines.push_back(line);
  }
  return lines;
}

int FormSizeLineOfClass(int formSize) { return formSize - 5; }

int FormSizeOfLine(const std::vector<std::string> &lines, int line, int current) {
  if (line < 0 || line >= static_cast<int>(lines.size())) return current;
  if (!lines[static_cast<size_t>(line)].empty() && lines[static_cast<size_t>(line)][0] == '[') return current;
  return line + 5;
}

std::string EditFormOfArea(WorkArea *area) {
  if (!area) return {};
  if (area->formFile.empty()) {
    std::string name = area->fileName;
    FormFileName(name);
    area->formFile = name;
  }
  return area->formFile;
}

std::string EditOutputCaption(const std::string &formFile, const std::string &tableFile) {
  std::string form = FileNamePart(formFile), table = FileNamePart(tableFile);
  StripExt(form);
  StripExt(table);
  // Folders, extensions and case are ignored: "books.frm" for "BOOKS.DBF" gives the plain caption,
  // even from another folder.
  if (form.empty() || UpperCopy(form) == UpperCopy(table)) return MsgText(661);
  return MsgText(661) + " (" + form + ")";
}

bool ChooseEditForm(WorkArea *area, const std::string &chosenFullName) {
  if (!area || chosenFullName.empty()) return false;
  std::string current = area->formFile;
  // The table's name with FRM serves only for the comparison and is not stored in the area.
  if (current.empty()) {
    current = area->fileName;
    ForceExt(current, "FRM", 255);
  }
  if (UpperCopy(chosenFullName) == UpperCopy(current)) return false;
  area->formFile = chosenFullName;
  const std::string key = FormRegistryKey(area->fileName);
  // Without a registry key the form still changes for this area and true is returned; it is just
  // not remembered.
  if (!key.empty()) {
    RegistryEntry e;
    e.kind = kRegStr;
    e.strValue = "\"" + chosenFullName + "\"";
    PutRegistryEntry(key, e);
  }
  return true;
}

namespace {
constexpr uint8_t kDelimiters[kDelimOtherLine] = {9, 44, 59};
}

int ListDelimLine(uint8_t delimiter) {
  for (int i = 0; i < kDelimOtherLine; ++i)
    if (kDelimiters[i] == delimiter) return i;
  return kDelimOtherLine;
}

std::string ListDelimOtherText(uint8_t delimiter) {
  // A delimiter with its own line leaves the text plain; 124 adds " (|)".
  if (ListDelimLine(delimiter) != kDelimOtherLine) return MsgText(761);
  return MsgText(761) + " (" + std::string(1, static_cast<char>(delimiter)) + ")";
}

uint8_t ListDelimOfLine(int line) { return line >= 0 && line < kDelimOtherLine ? kDelimiters[line] : 0; }

int32_t ListFoundRecords(WorkArea *area, const FieldListBuffer *fields, uint16_t count, NExType *condition,
                         const std::string &fileName, bool xml, void *owner) {
  CommandFileNames names{};
  const bool chosen = fields && count > 0;
  // The loop stops at the smallest of the count and both list limits, so neither name list is
  // overrun.
  if (chosen)
    for (int i = 0; i < count && i < kFileNameListSize && i < kFieldListMax; ++i) {
      // The picker marks reference fields with ".KEY" for the browse table; a listing has no
      // such column and lists the field's own value.
      names[static_cast<size_t>(i)] = WithoutKeySuffix(fields->names[static_cast<size_t>(i)]);
    }
  // The existing-file question (5) asks before an older file is overwritten.
  return ProcessRecordScope(area, xml ? kVerbXml : kVerbList, fileName, owner, kTxtProgress, kProgressWithEnd,
                            condition, chosen ? &names : nullptr, 0, 0, chosen ? count : 0, std::string(), 5);
}
