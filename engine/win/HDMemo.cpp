#include "engine/win/HDMemo.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <memory>

#include "commands/HDSettings.h"
#include "engine/HDMemo.h"
#include "engine/HDStruct.h"
#include "platform/qt/VxText.h"
#include "support/HSstr1.h"
#include "support/win/HWTEdit2.h"

namespace {

// The headless answers, taken before anything is installed.
const MemoEditorFn kHeadlessMemo = MemoEditorHook;
const TextFileEditorFn kHeadlessFile = TextFileEditorHook;
const FieldListEditorFn kHeadlessFields = FieldListEditorHook;

QWidget *OwnerWidget(void *owner) { return static_cast<QWidget *>(owner); }

// A new editor centred on its owner.
std::unique_ptr<TEditText> NewEditor(void *owner) {
  auto ed = std::make_unique<TEditText>(OwnerWidget(owner));
  ed->TakeOwnerBounds(OwnerWidget(owner));
  ed->Addjust();
  return ed;
}

void MemoEditor(MemoEditSession &s) {
  auto ed = std::make_unique<TEditText>(OwnerWidget(s.owner));
  MemoEditorPlacement *place = s.placement;
  if (place && place->left != -1) {
    ed->SetBounds(place->left, place->top, place->width, place->height);
  } else {
    ed->TakeOwnerBounds(OwnerWidget(s.owner));
    ed->Addjust();
  }
  ed->SetLines(s.lines);
  bool flag = s.editable;
  ed->ShowEditor(0, flag, s.caption, &s.fontName, &s.fontSize, 30);
  s.saved = flag;
  s.modified = ed->Modified();
  if (s.saved) s.lines = ed->Lines();
  if (place) *place = {ed->x(), ed->y(), ed->width(), ed->height()};
}

void TextFileEditor(const TextFileEditSession &s) {
  auto ed = NewEditor(s.owner);
  EditLines lines;
  if (!LoadMemoFile(s.fileName, lines, s.owner, s.oem)) return;  // it showed its error
  ed->SetLines(lines);
  const int index = TextFont >= 0 && TextFont <= 16 ? TextFont : 0;
  SetFontNameSize(ed->MemPrg, MemoFontNames[static_cast<size_t>(index)], TextFontSize);
  if (s.readOnly) {
    ed->MemPrg->setReadOnly(true);
    ed->Button1->setEnabled(false);
  }
  if (s.clipboard) {
    ed->MemPrg->selectAll();
    QApplication::clipboard()->setText(ed->MemPrg->toPlainText());
    return;
  }
  bool flag = !s.readOnly;
  ed->ShowEditor(0, flag, s.caption, nullptr, nullptr);
  if (flag && ed->Modified()) SaveMemoFile(s.fileName, ed->Lines(), s.owner, !s.asShown);
}

// The field list arrives and leaves in code page 437, one line per field, CR LF between.
bool FieldListEditor(void *owner, const std::string &title, int32_t promptMsg, std::string &text, bool &changed) {
  changed = false;
  auto ed = NewEditor(owner);
  EditLines lines = SplitEditText(reinterpret_cast<const uint8_t *>(text.data()), text.size());
  for (std::string &l : lines) TranslateLongStr(l, kOemToAnsi);
  ed->SetLines(lines);
  bool flag = true;
  ed->ShowEditor(promptMsg, flag, title, &MemoFont, &MemoFontPt);
  // OK on a list left as it was is no change, not a cancel; Esc, the frame's close or a
  // Cancel that drops an edit stay a cancel.
  if (!flag) return ed->closeReason == TEditText::crClosed && !ed->Modified();
  // A list edited back to what it was (a letter typed and taken away) is no change: the
  // table is not rebuilt for it, and nothing failed.
  const auto listed = [](EditLines l) {
    while (!l.empty() && TrimmedCopy(l.back()).empty()) l.pop_back();
    return l;
  };
  const EditLines saved = ed->Lines();
  changed = ed->Modified() && listed(saved) != listed(lines);
  text.clear();
  for (std::string l : saved) {
    TranslateLongStr(l, kAnsiToOem);
    text += l + "\r\n";
  }
  return true;
}

}  // namespace

void InstallTextEditorHooks() {
  MemoEditorHook = MemoEditor;
  TextFileEditorHook = TextFileEditor;
  FieldListEditorHook = FieldListEditor;
}

void RemoveTextEditorHooks() {
  MemoEditorHook = kHeadlessMemo;
  TextFileEditorHook = kHeadlessFile;
  FieldListEditorHook = kHeadlessFields;
}
