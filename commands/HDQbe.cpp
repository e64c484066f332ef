#include "commands/HDQbe.h"

#include <charconv>
#include <cmath>
#include <new>
#include <vector>

#include "commands/HDCom.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "engine/NPScan.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HWpos.h"
#include "support/hserr2.h"

int32_t QbeConnectorChoice = 1;

namespace {

bool PlainNumber(const std::string &t) {
  size_t i = t[0] == '-' ? 1 : 0, digits = 0, dot = 0;
  for (; i < t.size(); ++i) {
    if (t[i] == '.' && dot == 0 && digits > 0) dot = i;
    else if (t[i] >= '0' && t[i] <= '9') ++digits;
    else return false;
  }
  return digits > 0 && dot + 1 != t.size();
}

// A number typed into the form as the expression reads it; "" when it is no number or 0
// (such a field asks nothing). Other spellings ParseReal takes ("1,5", "1e3") are rewritten
// so that the text can never carry more than a number into the condition.
std::string NumberTerm(const std::string &text, bool zeroIsEmpty) {
  if (text == "0") return {};
  double x = 0.0;
  if (ParseReal(text, x) != 0 || (zeroIsEmpty && x == 0.0) || !std::isfinite(x)) return {};
  if (PlainNumber(text)) return text;
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

// The term a filled field adds, "" when it adds none.
std::string Term(const FieldDesc &f, const std::string &text) {
  switch (f.type) {
    case ftChar: return f.name + "=" + QuoteAsLiteral(text);
    case ftDate: {
      // Conditions see a date as the date setting writes it, not as the record stores it.
      std::string shown = text;
      if (DbfDateToText(shown) != 0) shown = text;
      return f.name + "=" + QuoteAsLiteral(shown);
    }
    case ftNumeric: {
      std::string n = NumberTerm(text, true);
      return n.empty() ? n : f.name + "=" + n;
    }
    case ftLogical: return text == "T" ? f.name + "=T" : std::string();
    case ftRelate:
    case ftPoint: {
      std::string n = NumberTerm(text, false);
      return n.empty() ? n : f.name + "=" + n;
    }
    default: return {};  // memo, text and graphic fields are never tested
  }
}

// " & " or " | " as the user answers; "" when the question was cancelled.
std::string AskConnector(void *owner) {
  const int flags = kMbYesNoCancel | (QbeConnectorChoice == 2 ? kMbDefButton2 : 0);
  switch (ShowMsgBox(MsgText(359), MsgText(369), flags, reinterpret_cast<intptr_t>(owner))) {
    case kIdYes: QbeConnectorChoice = 1; return " & ";
    case kIdNo: QbeConnectorChoice = 2; return " | ";
    default: QbeConnectorChoice = 0; return {};
  }
}

}  // namespace

// error ids: 37010100, 37010200, 37010405, 37010500, 37010601, 37010705
int32_t QueryByExample(WorkArea *area, std::string &condition, void *owner) {
  condition = "1";
  if (!area || !IsOpenWorkArea(area) || !area->HasTableFile()) return PushErr(37010601);
  std::vector<uint8_t> record;
  try {
    record.assign(static_cast<size_t>(area->recordLength) + 1, ' ');
  } catch (const std::bad_alloc &) {
    return PushErr(37010100);
  }
  if (!FormEntryHooks.editRecord) {
    PushErr(33015801, 0, "QBE");
    return PushErr(37010200, 33015801);
  }
  int32_t saved = 0, left = 0, top = 0;
  if (owner) WindowOrigin(owner, left, top);  // the query form stands over its owner
  const bool stackWasEmpty = !ErrorPending();
  if (int32_t e = FormEntryHooks.editRecord(area, record.data(), owner, "", saved, 0, false, false, true, false,
                                            false, top, left);
      e != 0)
    return PushErr(37010200, e);
  // A form left without searching is a cancel: what it holds is no query the user asked for.
  if (saved != 1) {
    // The form's own "record not saved" would only confuse: the query was cancelled.
    if (stackWasEmpty) ClearErrorStack();
    return PushErr(37010705);
  }
  condition.clear();
  std::string connector;
  for (int i = 1; i <= area->fieldCount; ++i) {
    std::string text;
    if (int32_t e = GetFieldText(area, record.data(), i, text, 255)) return PushErr(37010500, e, std::to_string(i));
    TrimStr(text);
    if (text.empty()) continue;
    std::string term = Term(area->Field(i), text);
    if (term.empty()) continue;
    if (!condition.empty() && connector.empty()) {
      connector = AskConnector(owner);
      if (connector.empty()) return PushErr(37010405);
    }
    condition += (condition.empty() ? "" : connector) + term;
  }
  return 0;
}
