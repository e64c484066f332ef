// The form window's controller: which record is shown next, when the buffer is written,
// what the caller finds in its result, the Save button and the caption.
#include <algorithm>
#include <string>
#include <vector>

#include "commands/HDSettings.h"
#include "engine/HDDEF.h"
#include "engine/HDIO.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "engine/NPScan.h"
#include "forms/HDForm6.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {

// Field bytes of field f inside a record buffer.
uint8_t *FieldBytes(const WorkArea *area, uint8_t *buffer, int f) { return buffer + area->Field(f).offset - 1; }

void EnsureExtraBuffers(WorkArea *area) {
  const size_t n = static_cast<size_t>(std::max(area->recordLength, 1));
  if (area->buffer1.size() != n) area->buffer1.assign(n, ' ');
  if (area->buffer2.size() != n) area->buffer2.assign(n, ' ');
}

bool IsBlank(const uint8_t *p, size_t n) {
  return std::all_of(p, p + n, [](uint8_t c) { return c == ' ' || c == 0; });
}

}  // namespace

void CopyPreviousRecord(WorkArea *area, uint8_t *buffer) {
  if (!area || !buffer || area->recordLength <= 0) return;
  EnsureExtraBuffers(area);
  std::copy(area->buffer1.begin(), area->buffer1.end(), buffer);
  // Blanks, not zero bytes: a blank memo number is "no memo" to every reader.
  for (int f = 1; f <= area->fieldCount; ++f)
    if (area->Field(f).type == ftMemo) std::fill_n(FieldBytes(area, buffer, f), area->Field(f).length, ' ');
}

void FormSession::RememberFieldValues() {
  if (mode.design || !area || !buffer || area->recordLength <= 0) return;
  EnsureExtraBuffers(area);
  for (int f = 1; f <= area->fieldCount; ++f) {
    const FieldDesc &fd = area->Field(f);
    if (fd.type == ftMemo) continue;
    const uint8_t *p = FieldBytes(area, buffer, f);
    if (IsBlank(p, fd.length)) continue;
    if (fd.type == ftRelate || fd.type == ftPoint) {
      std::string t;
      if (GetFieldText(area, buffer, f, t, 255) != 0) continue;
      if (TrimmedCopy(t) == "0") continue;
    }
    std::copy(p, p + fd.length, FieldBytes(area, area->buffer2.data(), f));
  }
}

void FormSession::SetSaveState(bool isChanged) {
  if (isChanged && !saveEnabled && (!mode.displayOnly || mode.design)) {
    saveEnabled = true;
    cancelCaptionMsg = 179;
    if (mode.append && nextVisible) nextEnabled = true;
  } else if (!isChanged && saveEnabled) {
    saveEnabled = false;
    cancelCaptionMsg = 170;
    if (mode.append) nextEnabled = false;
  }
}

void FormSession::SetFormCaption() {
  if (mode.design || !area) return;
  const std::string alias = TranslatedCopy(TableAlias(area), kOemToAnsi);
  if (mode.query) {
    windowCaption = MsgText(353) + " " + alias;
    return;
  }
  if (!caption.empty()) {
    windowCaption = caption;
    caption.clear();
    return;
  }
  const bool deleted = buffer && buffer[0] == '*';
  if (mode.append)
    windowCaption = MsgText(354) + " " + alias + " : " + std::to_string(record);
  else
    windowCaption = alias + " : " + std::to_string(record) + "/" + std::to_string(area->recordCount);
  if (deleted && !BetterDelInfo) windowCaption += "*";
  if (deleted && BetterDelInfo) windowCaption += MsgText(725);
}

void FormSession::PrepareFormShow() {
  SetFormCaption();
  if (direction == 3 || mode.design) backVisible = nextVisible = false;
  if (mode.append) backVisible = false;
  changed = false;
  saveEnabled = true;  // so that SetSaveState turns it off and recaptions Cancel
  SetSaveState(false);
  ready = true;
  result = -1;
}

int32_t FormSession::Anzeigen(int displayMode) {
  int32_t err = 0;
  bool found = false;
  const bool moving = displayMode == 4;
  // One step in the direction from record; 0 when the scope ends.
  auto step = [&](int32_t &r) {
    if (int32_t e = ScopeNextRecNo(area, area->masterIndex, direction, r, scopeMode, scopeRecord)) {
      err = PushErr(31070300, e, std::to_string(r));
      r = 0;
    }
  };
  if (displayMode == 1) {
    record = startRecord;
    startRecord = 0;
  } else if (displayMode == 2 || displayMode == 4) {
    if (!mode.displayOnly && !mode.query && changed && mode.writeBack && record > 0)
      if (int32_t e = WriteRecord(area, record, buffer)) err = PushErr(31070200, e, std::to_string(record));
    if (displayMode == 2 || err) record = 0;
    if (moving && !err) {
      if (mode.append) {
        std::fill_n(buffer, area->recordLength, ' ');
        record = area->recordCount + 1;
        if (CarryOn == 1 && area->carryOnFlag) CopyPreviousRecord(area, buffer);
        found = true;
      } else {
        if (record > 0)
          previousRecord = record;
        else
          record = previousRecord;
        step(record);
      }
    }
  }
  // Read, and skip what the FOR condition refuses.
  if (displayMode != 2 && displayMode != 3 && !mode.append && record > 0 && !err) {
    while (record > 0 && !err) {
      if (int32_t e = ReadRecord(area, record, buffer)) {
        err = PushErr(31070400, e, std::to_string(record));
        break;
      }
      if (!condition) {
        found = true;
        break;
      }
      SetExprRecord(*condition, area, buffer);
      int32_t t = TestExprCondition(*condition);
      if (t == 0) {
        found = true;
        break;
      }
      if (t != 1) {
        err = PushErr(31070500, t, std::to_string(record));
        break;
      }
      const int32_t at = record;
      step(record);
      if (err) err = PushErr(31070600, err, std::to_string(at));
    }
    if (found && moving) {
      if (direction == 0 && backVisible) backEnabled = true;
      if (direction == 1 && nextVisible) nextEnabled = true;
    }
  }
  if (displayMode == 1 && mode.append && record > 0) found = true;
  if (displayMode != 2 && displayMode != 3 && !err) {
    if (!found && previousRecord > 0 && moving) {
      record = previousRecord;
      if (int32_t e = ReadRecord(area, record, buffer)) err = PushErr(31070400, e, std::to_string(record));
    }
    if (!err && record > 0 && (found || moving))
      if (int32_t e = RecordToControls()) err = PushErr(31070700, e, std::to_string(record));
    if (!err && (found || moving)) PrepareFormShow();
  }
  if (displayMode == 3) {
    PushErr(31070105);
    record = 0;
  }
  ShowError(owner, ShowWarningErrors != 0, false);
  if (err) {
    open = false;
  } else if (found) {
    open = true;
  } else if (moving) {
    if (direction == 0) nextEnabled = false;
    if (direction == 1) backEnabled = false;
    open = true;
  } else {
    open = false;
  }
  return err;
}

void FormSession::AnyChange(int object) {
  if (!ready || mode.displayOnly || object < 1 || object > kFormSlots) return;
  const FormControlView &v = view[static_cast<size_t>(object)];
  if (!v.enabled) return;
  switch (form ? form->Obj(object).ObjType : 0) {
    case fotCharField: case fotNumField: case fotLogField: case fotGraphField: case fotComboBox: case fotDateField: {
      changed = true;
      const int f = form->Obj(object).FieldNo;
      if (area && f >= 1 && f <= area->fieldCount && area->Field(f).reindexFlag) area->keyIndexState = 255;
      break;
    }
    default: break;
  }
  SetSaveState(changed);
}

void FormSession::AnyExit(int object) {
  if (!ready || !form || object < 1 || object > kFormSlots) return;
  FormControlView &v = view[static_cast<size_t>(object)];
  const FormObject &o = form->Obj(object);
  if (!v.enabled) return;
  if (o.ObjType == fotDateField) {
    if (!TrimmedCopy(v.text).empty() && !IsValidDateText(v.text)) v.text = v.entryText;
  } else if (o.ObjType == fotNumField && area && o.FieldNo >= 1 && o.FieldNo <= area->fieldCount) {
    std::string t = v.text;
    std::replace(t.begin(), t.end(), ',', '.');
    const std::string trimmed = TrimmedCopy(t);
    if (trimmed.empty()) return;
    double x = 0;
    if (ParseReal(trimmed, x) != 0) {
      ClearErrorStack();
      v.text = v.entryText;
      return;
    }
    const FieldDesc &fd = area->Field(o.FieldNo);
    const std::string formatted = RealStr(x, fd.length, fd.decimals, false);
    if (NumFieldLeftAlign != 1 && formatted != v.text) v.text = formatted;
  } else if (o.ObjType == fotComboBox) {
    AnyChange(object);
  }
}

void FormSession::SaveClick() {
  direction = 2;
  if (saveEnabled) {
    ControlsToRecord(0, false);
    RememberFieldValues();
    // Only a good write reports a save.
    result = Anzeigen(2) == 0 ? 1 : 0;
  } else {
    Anzeigen(3);
    result = 0;
  }
  if (!mode.design && area && buffer && area->recordLength > 0) {
    EnsureExtraBuffers(area);
    std::copy(buffer, buffer + area->recordLength, area->buffer1.begin());
  }
}

void FormSession::CancelClick() {
  result = 0;
  mode.writeBack = false;
  Anzeigen(3);
}

void FormSession::MoveClick(bool back) {
  direction = back ? 1 : 0;
  result = 1;
  if (changed) ControlsToRecord(0, false);
  RememberFieldValues();
  if (area && buffer && area->recordLength > 0) {
    EnsureExtraBuffers(area);
    std::copy(buffer, buffer + area->recordLength, area->buffer1.begin());
  }
  Anzeigen(4);
}
