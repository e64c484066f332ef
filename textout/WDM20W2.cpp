#include "textout/WDM20W2.h"

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <vector>

#include "platform/os/osfile.h"
#include "support/HSDsk17.h"
#include "support/HSTxt4.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HSuh58.h"
#include "support/hserr2.h"

bool LoadConverterErrorFile() { return LoadErrorFile("WDM") == 0; }

namespace {

constexpr size_t kReadBlock = 10240;
constexpr size_t kLineMax = 8192;
constexpr size_t kParagraphMax = 40960;
constexpr int32_t kSpoolBytes = 10000;
constexpr size_t kRunSplit = 240;
constexpr char kEscape = '|';

// A tiny private push until the shared helper exists: pushes id (passed on by place) with
// its text and returns id.
struct HtmlFormatEntry {
  char type = 'a';  // 'a' paragraph, 'z' character format
  uint8_t number = 0;
  std::string prefix, suffix;  // up to 10 characters each
};

// The two characters after an escape as a decimal number; blanks around the digits are
// allowed, a minus sign before them too.
bool TwoDigitNumber(const std::string &two, int32_t &n) {
  const std::string t = TrimmedCopy(two);
  const size_t start = !t.empty() && t[0] == '-' ? 1 : 0;
  if (t.size() == start) return false;
  for (size_t k = start; k < t.size(); ++k)
    if (t[k] < '0' || t[k] > '9') return false;
  return ParseInt(t, n) == 0;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
int HexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

class Conversion {
 public:
  std::string source, target, table;
  int32_t kind = 0;
  uint8_t mode = kConvertReplace;
  WindowHandle owner = nullptr;
  bool quiet = false, longNames = false;

  int32_t Run();

 private:
  // output
  std::string work_;        // the new target, beside the old one (system name)
  std::string workNative_;  // the same as a native path
  OsFile workFile_;
  SpoolFile spool_;
  std::string para_;
  std::vector<std::string> rtf_;
  std::vector<HtmlFormatEntry> html_;
  int lastParaWritten_ = 0;
  // scanner
  int lastPara_ = 0;
  std::array<bool, 27> toggles_{};
  int32_t lineNo_ = 0;
  // source
  BinFile src_;
  std::vector<char> block_;
  size_t blockPos_ = 0, blockLen_ = 0;
  bool sourceEnd_ = false;
  int32_t err_ = 0;
  std::unique_ptr<CountWindowLink> count_;

  // Pushes id and keeps the first failure of the conversion.
  int32_t PushErrOnce(int32_t id, int32_t place, const std::string &text) {
    PushErrFirst(id, place, err_, text);
    return id;
  }
  int32_t Write(const std::string &s, int32_t place);
  int32_t OpenWork(int32_t place);
  int32_t LoadRtfTable();
  int32_t LoadHtmlTable();
  int32_t EmitRun(const std::string &text, int32_t charFormat, int32_t paraFormat);
  int32_t EmitRtf(const std::string &text, int32_t charFormat, int32_t paraFormat);
  int32_t EmitHtml(const std::string &text, int32_t charFormat, int32_t paraFormat);
  int NextChar();  // -1 at the end of the source
  bool ReadLine(std::string &line);
  void ScanLine(const std::string &line);
  void CloseMarkup(std::string &run, int32_t &cf, int32_t &pf);
  int32_t WriteTail();
  int32_t PutInPlace();
};

int32_t Conversion::Write(const std::string &s, int32_t place) {
  int32_t r = SpoolWrite(spool_, s.data(), static_cast<int32_t>(s.size()), true);
  return r ? PushErrOnce(r, place, target) : 0;
}

// The new target: a hidden file beside the old one, spooled to.
int32_t Conversion::OpenWork(int32_t place) {
  if (!longNames) {
    if (int32_t r = CheckFileName(target, false)) return PushErrOnce(r, place, target);
  }
  if (int32_t io = workFile_.CreateTempBeside(target)) {
    LastIOResult = io;
    return PushErrOnce(2060203, place, target);
  }
  workNative_ = workFile_.NativePath();
  work_ = OsToSystemName(workNative_);
  workFile_.Close();
  std::string existing = target;
  const bool append = kind == kConvertHtml && mode == kConvertAppend;
  if (append && FileFound(existing, false, true)) {
    if (int32_t io = OsCopyFile(existing, work_, false)) {
      LastIOResult = io;
      return PushErrOnce(2060203, place, target);
    }
  }
  const int32_t writeMode = append ? kWriteAppend : kWriteNew;
  if (int32_t r = OpenSpool(spool_, kSpoolBytes, work_, 1, writeMode, true)) return PushErrOnce(r, place, target);
  return 0;
}

// .FCH copied in front of the document, .WDM read into the 41 entries.
int32_t Conversion::LoadRtfTable() {
  std::string fch = NameWithoutExt(table) + ".FCH";
  TextFile f;
  if (int32_t r = OpenTextFile(fch, f, true, true, 0)) return PushErrOnce(r, 80020100, table);
  // error ids: 80020200
  if (int32_t r = OpenWork(80020200)) {
    CloseFileQuiet(f);
    return r;
  }
  std::string line;
  while (ReadTextLine(f, line, std::string::npos)) {
    // error ids: 80020200
    if (Write(line + "\r\n", 80020200)) {
      CloseFileQuiet(f);
      return err_;
    }
  }
  CloseFileQuiet(f);
  std::string wdm = NameWithoutExt(table) + ".WDM";
  if (int32_t r = OpenTextFile(wdm, f, true, true, 0)) return PushErrOnce(r, 80020300, table);
  rtf_.clear();
  while (ReadTextLine(f, line, std::string::npos)) {
    if (rtf_.size() == 41) {
      CloseFileQuiet(f);
      return PushErrOnce(kConvErrRtfTableLong, 0, wdm);
    }
    rtf_.push_back(line);
  }
  CloseFileQuiet(f);
  rtf_.resize(41, "VOID");
  return 0;
}

int32_t Conversion::LoadHtmlTable() {
  html_.assign(1, HtmlFormatEntry{'a', 0, "<H4>", "</H4>"});
  std::string name = table;
  TextFile f;
  if (int32_t r = OpenTextFile(name, f, true, true, 0)) return PushErrOnce(r, 80010100, table);
  std::string line;
  while (ReadTextLine(f, line, std::string::npos)) {
    TrimStr(line);
    if (line.empty() || line[0] == ';') continue;
    if (html_.size() == 32) {
      CloseFileQuiet(f);
      return PushErrOnce(kConvErrHtmlTableLong, 0, name);
    }
    HtmlFormatEntry e;
    e.type = line[0];
    std::string rest = line.size() > 2 ? line.substr(2) : std::string();
    size_t semi = rest.find(';');
    int32_t n = 0;
    if (ParseInt(rest.substr(0, semi), n) != 0 || n < 0 || n > 255) {
      CloseFileQuiet(f);
      return PushErrOnce(80010200, 0, rest);
    }
    e.number = static_cast<uint8_t>(n);
    rest = semi == std::string::npos ? std::string() : rest.substr(semi + 1);
    semi = rest.find(';');
    e.prefix = rest.substr(0, std::min<size_t>(semi, 10));
    e.suffix = semi == std::string::npos ? std::string() : rest.substr(semi + 1, 10);
    html_.push_back(e);
  }
  CloseFileQuiet(f);
  // error ids: 80010400
  if (OpenWork(80010400)) return err_;
  static const char kHead[] =
      "<HTML>\r\n<HEAD>\r\n"
      "<META NAME=\"GENERATOR\" CONTENT=\"Wordmill text converter of Vendrix\">\r\n"
      "<META NAME=\"AUTHOR\" CONTENT=\"Vendrix\">\r\n"
      "</HEAD>\r\n<BODY>\r\n";
  // error ids: 80010500
  return Write(kHead, 80010500);
}

// RTF text of a run: the system's own escapes ("\\", "\{", "\}", "\'hh") pass, any other
// backslash or brace is escaped, code page 437 above 127 becomes the Windows-1252 code.
std::string RtfRunText(const std::string &text) {
  std::string out;
  out.reserve(text.size() + 16);
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    const auto u = static_cast<uint8_t>(c);
    if (c == '\\') {
      const char d = i + 1 < n ? text[i + 1] : '\0';
      if (d == '\\' || d == '{' || d == '}') {
        out += c;
        out += d;
        ++i;
      } else if (d == '\'' && i + 3 < n && IsHexDigit(text[i + 2]) && IsHexDigit(text[i + 3])) {
        out.append(text, i, 4);
        i += 3;
      } else {
        out += "\\\\";
      }
    } else if (c == '{' || c == '}') {
      out += '\\';
      out += c;
    } else if (u >= 128) {
      out += RtfOemCharText(u);
    } else {
      out += c;
    }
  }
  return out;
}

int32_t Conversion::EmitRtf(const std::string &text, int32_t cf, int32_t pf) {
  if (!text.empty()) {
    if (cf > 20) return PushErrOnce(kConvErrCharFormat, 0, IntStr(cf));
    const std::string body = RtfRunText(text);
    if (cf <= 1) {
      if (para_.size() + body.size() > kParagraphMax) return PushErrOnce(kConvErrParagraphFull, 0, "40960");
      para_ += body;
    } else {
      const std::string &entry = rtf_[static_cast<size_t>(19 + cf)];
      if (entry == "VOID") return PushErrOnce(kConvErrCharVoid, 0, IntStr(cf) + " in \"" + text + "\"");
      if (para_.size() + entry.size() + body.size() + 4 > kParagraphMax)
        return PushErrOnce(kConvErrParagraphFull, 0, "40960");
      para_ += '{';
      para_ += entry;
      para_ += body;
      para_ += "}\r\n";
    }
  }
  if (pf != 0) {
    if (pf != lastParaWritten_) {
      if (pf > 20 || pf < 1) return PushErrOnce(kConvErrParaFormat, 0, IntStr(pf));
      const std::string &entry = rtf_[static_cast<size_t>(pf - 1)];
      if (entry == "VOID") return PushErrOnce(kConvErrParaVoid, 0, IntStr(pf));
      // error ids: 80040500, 80040800, 80040900, 80041000
      if (Write("\\pard\\plain ", 80040500) || Write(entry, 80040800)) return err_;
    }
    if (Write(para_, 80040900)) return err_;
    para_.clear();
    if (Write("\\par \r\n", 80041000)) return err_;
    lastParaWritten_ = pf;
  }
  return 0;
}

int32_t Conversion::EmitHtml(const std::string &text, int32_t cf, int32_t pf) {
  if (!text.empty()) {
    const HtmlFormatEntry *wrap = nullptr;
    if (cf != 0)
      for (const HtmlFormatEntry &e : html_)
        if (e.type == 'z' && e.number == cf) wrap = &e;
    const size_t add = text.size() + (wrap ? wrap->prefix.size() + wrap->suffix.size() : 0);
    if (para_.size() + add > kParagraphMax) return PushErrOnce(kConvErrParagraphFull, 0, "40960");
    if (wrap) para_ += wrap->prefix;
    para_ += text;
    if (wrap) para_ += wrap->suffix;
  }
  if (pf != 0) {
    const HtmlFormatEntry *p = &html_[0];
    for (const HtmlFormatEntry &e : html_)
      if (e.type == 'a' && e.number == pf) p = &e;
    // error ids: 80040100
    if (Write(p->prefix + para_ + p->suffix + "\r\n", 80040100)) return err_;
    para_.clear();
  }
  return 0;
}

int32_t Conversion::EmitRun(const std::string &text, int32_t cf, int32_t pf) {
  return kind == kConvertHtml ? EmitHtml(text, cf, pf) : EmitRtf(text, cf, pf);
}

int Conversion::NextChar() {
  if (sourceEnd_) return -1;
  if (blockPos_ >= blockLen_) {
    int64_t got = 0;
    if (int32_t io = BlockRead(src_, block_.data(), static_cast<int64_t>(block_.size()), &got)) {
      LastIOResult = io;
      PushErrOnce(2130103, 80080100, source);
      sourceEnd_ = true;
      return -1;
    }
    blockPos_ = 0;
    blockLen_ = static_cast<size_t>(got);
    int32_t position = static_cast<int32_t>(std::min<int64_t>(BinFilePos(src_), INT32_MAX));
    if (count_ && !count_->StepCount(position, lineNo_)) {
      PushErrOnce(kConvErrCancelled, 0, std::string());
      sourceEnd_ = true;
      return -1;
    }
    if (blockLen_ == 0) {
      sourceEnd_ = true;
      return -1;
    }
  }
  const auto c = static_cast<uint8_t>(block_[blockPos_++]);
  if (c == 26) {  // ^Z ends the text; the rest of the file is never read
    sourceEnd_ = true;
    return -1;
  }
  return c;
}

// One line up to CR LF; a CR without LF stays in the line. False when the source ended
// before any character of the line.
bool Conversion::ReadLine(std::string &line) {
  line.clear();
  bool any = false;
  for (;;) {
    int c = NextChar();
    if (c < 0) return any;
    any = true;
    if (c == '\r') {
      const int d = NextChar();
      if (d == '\n') return true;
      if (d >= 0) --blockPos_;  // read again as the next character
    }
    line += static_cast<char>(c);
    if (line.size() > kLineMax) {
      PushErrOnce(kConvErrLineLong, 0, IntStr(static_cast<int32_t>(line.size())));
      return false;
    }
  }
}

void Conversion::CloseMarkup(std::string &run, int32_t &cf, int32_t &pf) {
  if (run != "#reset#" && EmitRun(run, cf, pf)) PushErr(err_, 80100800, run);
  if (pf != 0) {
    lastPara_ = pf;
    toggles_.fill(false);
  }
  run.clear();
  cf = pf = 0;
}

void Conversion::ScanLine(const std::string &line) {
  std::string run;
  int32_t cf = 0, pf = 0;
  const size_t n = line.size();
  size_t i = 0;
  while (i < n && err_ == 0) {
    if (run.size() > kRunSplit) {
      if (EmitRun(run, 1, 0)) {
        PushErr(err_, 80100600, run);
        return;
      }
      run.clear();
    }
    auto c = static_cast<uint8_t>(line[i]);
    if (c == kEscape) {
      if (i + 1 == n) break;  // an escape at the end of the line is dropped
      if (line[i + 1] == kEscape) {
        run += kEscape;
        i += 2;
        continue;
      }
      const std::string two = line.substr(i + 1, 2);
      int32_t number = 0;
      const bool isNumber = two.size() == 2 && TwoDigitNumber(two, number);
      const bool digitFirst = two[0] >= '0' && two[0] <= '9';
      if (isNumber) {
        cf = number;
        i += 2;
        bool markupDone = true;
        if (i + 1 < n && line[i + 1] == kEscape) {
          if (i + 2 < n && IsHexDigit(line[i + 2])) {
            pf = HexValue(line[i + 2]);
            i += 2;
          } else {
            ++i;  // the "|" is taken as text with the format still set: invalid markup
            markupDone = false;
          }
        }
        if (markupDone) {
          CloseMarkup(run, cf, pf);
          ++i;
          continue;
        }
      } else if (digitFirst) {
        cf = two[0] - '0';  // the digit read so far; the escape is then invalid markup
      }
      c = static_cast<uint8_t>(line[i]);
    }
    // an ordinary character, or a format switch
    if (kind == kConvertHtml && c >= 128) {
      run += HtmlCharText(c, false, false);
    } else if (c == 1) {
      cf = 1;
      lastPara_ = 1;
    } else if (c == 23 || c == 4 || c == 2 || c == 19) {
      const int32_t on = c == 23 ? 2 : c == 4 ? 3 : c == 2 ? 4 : 5;
      cf = toggles_[c] ? on : 1;
    } else if (cf == 0) {
      run += static_cast<char>(c);
    }
    if (cf != 0) {
      if (c > 26) {
        PushErrOnce(kConvErrMarkup, 0, "Line : " + IntStr(lineNo_) + " = " + run);
        return;
      }
      toggles_[c] = !toggles_[c];
      CloseMarkup(run, cf, pf);
    }
    ++i;
  }
  if (err_ == 0 && !run.empty()) {
    if (EmitRun(run, 1, lastPara_)) {
      PushErr(err_, 80100900, run);
      return;
    }
    toggles_.fill(false);
  }
}

int32_t Conversion::WriteTail() {
  if (kind == kConvertHtml) {
    // error ids: 80050100, 80060100, 80050200, 80060200
    if (Write("</BODY>\r\n</HTML>", 80050100)) return PushErr(err_, 80101000, target);
  } else if (Write("}", 80060100)) {
    return PushErr(err_, 80101100, target);
  }
  const int32_t place = kind == kConvertHtml ? 80050200 : 80060200;
  if (int32_t r = CloseSpool(spool_, true)) {
    PushErrOnce(r, place, target);
    return PushErr(r, kind == kConvertHtml ? 80101000 : 80101100, target);
  }
  return 0;
}

// The finished document takes the old target's place (kept as .BAK in mode 2).
int32_t Conversion::PutInPlace() {
  if (mode == kConvertBackup) {
    if (int32_t r = RenameToExtension(target, "BAK")) return PushErrOnce(r, 80130400, target);
  }
  if (int32_t io = OsReplaceWith(workNative_, target)) {
    LastIOResult = io;
    return PushErrOnce(2120103, 80130300, target);
  }
  work_.clear();
  return 0;
}

int32_t Conversion::Run() {
  block_.resize(kReadBlock);
  const int32_t opened = kind == kConvertHtml ? LoadHtmlTable() : LoadRtfTable();
  if (opened) PushErr(opened, 80100200, target);
  std::string sourceName = source;
  if (err_ == 0) {
    if (int32_t r = OpenBinFile(sourceName, src_, true, longNames, 0)) PushErrOnce(r, 80100300, source);
  }
  if (err_ == 0) {
    const int64_t size = BinFileSize(src_);
    count_ = StartCountWindow(owner, 161, 162, 163, 1, 0,
                              static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX)), false, std::string());
    std::string line;
    while (err_ == 0 && !sourceEnd_) {
      const bool got = ReadLine(line);
      if (err_ != 0) {
        if (err_ != kConvErrCancelled) PushErr(err_, 80100400, source);
        break;
      }
      if (!got) break;
      if (line.empty()) continue;
      ++lineNo_;
      ScanLine(line);
    }
    if (count_) {
      if (err_ == 0 && !quiet) count_->EndCount(173, 430, lineNo_, target);
      else count_->EndCount(0, 0, 0, std::string());
      count_.reset();
    }
  }
  if (err_ == 0 && WriteTail() == 0) PutInPlace();
  if (IsListRegistered(spool_.buffer)) FreeRecordList(spool_.buffer);  // the unwritten rest is dropped
  if (!work_.empty()) EraseFileQuiet(work_);
  CloseFileQuiet(src_);
  return err_;
}

}  // namespace

int32_t ConvertTextFile(std::string source, std::string target, std::string table, int32_t kind, uint8_t mode,
                        WindowHandle owner, bool quiet, bool longNames) {
  if (target.empty()) target = source;
  std::string existing = target;
  if (FileFound(existing, false, true) && mode == kConvertAsk) {
    uint8_t answer = kFileAnswerCancel;
    // messages: 176, 177
    AskExistingFile(owner, target, 0, answer, 0, nullptr);
    mode = answer;
  }
  if (mode == kConvertCancel) return PushErr(kConvErrTargetKept, 0, target);
  if (kind >= kConvertDoc && kind <= kConvertDocWordStar) return PushErr(kConvErrKind, 0, IntStr(kind));
  if (kind != kConvertHtml && kind != kConvertRtf) return 0;
  Conversion c;
  c.source = std::move(source);
  c.target = std::move(target);
  c.table = std::move(table);
  c.kind = kind;
  c.mode = mode;
  c.owner = owner;
  c.quiet = quiet;
  c.longNames = longNames;
  return c.Run();
}
