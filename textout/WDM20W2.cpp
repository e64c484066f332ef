/*
 * Converts one text file into another: marked text into RTF, HTML or a paged word-processor
 * document, WordStar text into such a document, and a document back into plain or WordStar text.
 * ConvertTextFile settles what happens to an existing target, fills a Conversion and calls Run,
 * which picks one of three paths. Output is spooled into a work file beside the target, and
 * PutInPlace swaps it in once the result is complete. For marked text, ReadLine feeds ScanLine,
 * which cuts the line into runs and hands each to EmitRun for the chosen output. The first failure
 * stays in err_, which the loops test to stop, and Run clears up afterwards whichever path was
 * taken.
 */
#include "textout/WDM20W2.h"

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <string_view>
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
// EmitRtf and EmitHtml quote this limit as the literal "40960" in their error texts, so the number
// has to be changed in those places too.
constexpr size_t kParagraphMax = 40960;
constexpr int32_t kSpoolBytes = 10000;
// ScanLine hands on a run longer than this before its end is found, with character format 1 and no
// paragraph end, so a long line never builds up one huge run.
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
  // A text of blanks or a lone minus sign is refused here. " 7" gives 7 and "-3" gives -3, while
  // "1x" fails in the digit loop.
  if (t.size() == start) return false;
  for (size_t k = start; k < t.size(); ++k)
    if (t[k] < '0' || t[k] > '9') return false;
  return ParseInt(t, n) == 0;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
// Valid only for characters IsHexDigit accepts. Setting bit 0x20 folds capitals onto small
// letters, so 'B' and 'b' both give 11.
int HexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// Property bytes of the character formats 1..15 and the paragraph formats 1..7.
constexpr uint8_t kCharProps[] = {0x03, 0x05, 0x07, 0x09, 0x0B, 0x0D, 0x0F, 0x11,
                                  0x13, 0x15, 0x17, 0x19, 0x1D, 0x1F, 0x21};
constexpr uint8_t kParaProps[] = {0x3F, 0x41, 0x43, 0x45, 0x47, 0x49, 0x4B};
constexpr uint8_t kFill = 0xDC;
constexpr int32_t kMaxDocPages = 4096;  // of one kind
constexpr size_t kWsWindow = 30000;
constexpr size_t kDocNameMax = 65;  // header bytes 30..95, a zero after the name
constexpr size_t kWritePiece = 1 << 20;

using DocPage = std::array<uint8_t, 128>;

// Numbers in a document are stored low byte first whatever the machine does: 0xBE31 becomes the
// bytes 0x31, 0xBE. Get16 and Get32 read them back the same way.
void Put16(uint8_t *p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t *p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}
uint32_t Get16(const uint8_t *p) { return p[0] | (static_cast<uint32_t>(p[1]) << 8); }
uint32_t Get32(const uint8_t *p) { return Get16(p) | (Get16(p + 2) << 16); }

// The format pages of one kind (character or paragraph) of a document: FODs (run end,
// property offset) and the property records they point at.
struct FodPages {
  template <size_t N>
  FodPages(int32_t per, int32_t at, int32_t base, const uint8_t (&p)[N])
      : perPage(per), recordsAt(at), offsetBase(base), props(p, p + N), count(per) {}
  // A page of 128 bytes holds the start position in 0..3, then 6-byte FODs, then the property
  // records from recordsAt, and the FOD count in byte 127. For characters 15 FODs end at 4 + 15 *
  // 6 = 94 and the 15 records fill 97..126; for paragraphs 17 FODs end at 106 and the 7 records
  // fill 113..126. perPage, recordsAt and offsetBase therefore have to be changed together.
  int32_t perPage, recordsAt, offsetBase;
  std::vector<uint8_t> props;
  int32_t count;      // FODs in the page being filled; perPage: start a page
  // Means something only while a page is open and count is above 0; AddFod tests both before it
  // compares.
  int32_t last = 0;   // format of the last FOD
  bool open = false;  // a page is being filled
  DocPage page{};
  std::vector<DocPage> stored;

  // Takes the file position where the page's first run starts. Every page gets the full set of
  // property records, each a length byte 1 and the property byte, because a FOD's offset reaches
  // only within its own page.
  void Begin(uint32_t start) {
    page.fill(kFill);
    Put32(page.data(), start);
    for (size_t k = 0; k < props.size(); ++k) {
      page[static_cast<size_t>(recordsAt) + 2 * k] = 1;
      page[static_cast<size_t>(recordsAt) + 2 * k + 1] = props[k];
    }
    count = 0;
    open = true;
  }
  void Store() {
    // The count goes into the page before it is copied to stored. Clearing open makes the next
    // AddFod begin a fresh page.
    page[127] = static_cast<uint8_t>(count);
    stored.push_back(page);
    open = false;
  }
};

// Serves a single conversion: the public fields are set first, then Run is called once. The
// counters, pages and buffers are not reset for a second run.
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
  // RunMarked, RunWsToDoc and RunDocToWs reach the replacing step through this native form, while
  // the spool and the final erasing use work_.
  std::string workNative_;  // the same as a native path
  OsFile workFile_;
  SpoolFile spool_;
  // Collects the runs of a paragraph for RTF and HTML until a run arrives with a paragraph format;
  // only then is it written and cleared. Document output does not use it.
  std::string para_;
  std::vector<std::string> rtf_;
  std::vector<HtmlFormatEntry> html_;
  // Lets EmitRtf leave out the paragraph words while the format stays the same. 0 is no valid
  // format, so the first paragraph always gets its words.
  int lastParaWritten_ = 0;
  // scanner
  int lastPara_ = 0;
  // Indexed by the control code itself, 0..26, and true while that switch is open. ScanLine must
  // keep larger codes away from it.
  std::array<bool, 27> toggles_{};
  int32_t lineNo_ = 0;
  // source
  BinFile src_;
  std::vector<char> block_;
  size_t blockPos_ = 0, blockLen_ = 0;
  bool sourceEnd_ = false;
  int32_t err_ = 0;
  std::unique_ptr<CountWindowLink> count_;
  // word-processor document
  FodPages charPages_{15, 97, 91, kCharProps}, paraPages_{17, 113, 107, kParaProps};
  // File position of the next text byte. It starts at 128 because StartDocOutput reserves the
  // first page for the header, and it has to stay in step with what is written.
  uint32_t textPos_ = 128;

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
  int32_t AddFod(FodPages &pages, int32_t format, uint32_t end);
  int32_t StartDocOutput();
  int32_t EmitDoc(std::string text, int32_t charFormat, int32_t paraFormat);
  int32_t FinishDocOutput();
  int32_t RunMarked();
  int32_t RunWsToDoc();
  int32_t RunDocToWs();
  int32_t WriteWhole(const std::string &bytes, int32_t place);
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
  // Only the reserved name is needed from here on; the spool opens the file again by that name.
  workFile_.Close();
  std::string existing = target;
  // RTF and document output have one head and one closing structure per file, so they are never
  // appended to and mode append gives them a new file.
  const bool append = mode == kConvertAppend && (kind == kConvertHtml || kind == kConvertDocText || kind == kConvertDocWordStar);
  if (append && FileFound(existing, false, true)) {
    // Appending works on a copy of the old target, so the original stays as it is until
    // PutInPlace, even if the conversion fails halfway.
    if (int32_t io = OsCopyFile(existing, work_, false)) {
      LastIOResult = io;
      return PushErrOnce(2060203, place, target);
    }
  } else if (append && !NotThereResult(LastIOResult)) {
    // A target that is there but cannot be read is no new one: the result would replace it.
    return PushErrOnce(2070203, place, target);
  }
  const int32_t writeMode = append ? kWriteAppend : kWriteNew;
  if (int32_t r = OpenSpool(spool_, kSpoolBytes, work_, 1, writeMode, true)) return PushErrOnce(r, place, target);
  return 0;
}

// .FCH copied in front of the document, .WDM read into the 41 entries.
int32_t Conversion::LoadRtfTable() {
  // The .FCH is opened before the work file is created, so a missing table leaves nothing behind.
  // If the .WDM then fails, the work file already holds the head and Run erases it.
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
    // Tested before adding: 41 lines fit and a 42nd is an error.
    if (rtf_.size() == 41) {
      CloseFileQuiet(f);
      return PushErrOnce(kConvErrRtfTableLong, 0, wdm);
    }
    rtf_.push_back(line);
  }
  CloseFileQuiet(f);
  // Slots missing from a short table become "VOID", which EmitRtf refuses when a text asks for
  // them. Indexing rtf_ with a checked format number therefore stays in range.
  rtf_.resize(41, "VOID");
  return 0;
}

int32_t Conversion::LoadHtmlTable() {
  // Entry 0 is the fallback for paragraph formats the table does not name. Its number 0 matches no
  // request, since EmitHtml looks up paragraph formats other than 0.
  html_.assign(1, HtmlFormatEntry{'a', 0, "<H4>", "</H4>"});
  std::string name = table;
  TextFile f;
  if (int32_t r = OpenTextFile(name, f, true, true, 0)) return PushErrOnce(r, 80010100, table);
  std::string line;
  while (ReadTextLine(f, line, std::string::npos)) {
    TrimStr(line);
    if (line.empty() || line[0] == ';') continue;
    // The fallback entry counts too, so a table can bring at most 31 entries of its own.
    if (html_.size() == 32) {
      CloseFileQuiet(f);
      return PushErrOnce(kConvErrHtmlTableLong, 0, name);
    }
    HtmlFormatEntry e;
    e.type = line[0];
    // The type is the first character and the second is skipped. "z 2;<B>;</B>" gives type 'z',
    // number 2, prefix "<B>" and suffix "</B>".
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
    // Without a second semicolon semi is npos, so min leaves the limit of 10 characters and the
    // suffix stays empty.
    e.prefix = rest.substr(0, std::min<size_t>(semi, 10));
    e.suffix = semi == std::string::npos ? std::string() : rest.substr(semi + 1, 10);
    html_.push_back(e);
  }
  // The work file is created only after the whole table has been read, so a faulty line stops the
  // conversion before any output exists.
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
      // A backslash at the very end of the text gets '\0' as its partner and is doubled like any
      // other that starts no escape.
      const char d = i + 1 < n ? text[i + 1] : '\0';
      if (d == '\\' || d == '{' || d == '}') {
        out += c;
        out += d;
        ++i;
      } else if (d == '\'' && i + 3 < n && IsHexDigit(text[i + 2]) && IsHexDigit(text[i + 3])) {
        // The four characters of an escape such as \'e4 are copied as they are. Both hex digits
        // must lie within this text, otherwise the backslash is escaped and the rest is treated as
        // ordinary characters.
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

// Adds the run to para_ and, when pf is not 0, writes the paragraph. An empty text with a
// paragraph format still ends the paragraph collected so far.
int32_t Conversion::EmitRtf(const std::string &text, int32_t cf, int32_t pf) {
  if (!text.empty()) {
    if (cf > 20) return PushErrOnce(kConvErrCharFormat, 0, IntStr(cf));
    const std::string body = RtfRunText(text);
    // Format 1 and anything below it is plain text and gets no group of its own.
    if (cf <= 1) {
      if (para_.size() + body.size() > kParagraphMax) return PushErrOnce(kConvErrParagraphFull, 0, "40960");
      para_ += body;
    } else {
      const std::string &entry = rtf_[static_cast<size_t>(19 + cf)];
      if (entry == "VOID") return PushErrOnce(kConvErrCharVoid, 0, IntStr(cf) + " in \"" + text + "\"");
      // The 4 counts the two braces and the CR LF added around the words and the text. Checking
      // first means a refused run leaves para_ unchanged.
      if (para_.size() + entry.size() + body.size() + 4 > kParagraphMax)
        return PushErrOnce(kConvErrParagraphFull, 0, "40960");
      para_ += '{';
      para_ += entry;
      para_ += body;
      para_ += "}\r\n";
    }
  }
  if (pf != 0) {
    // An unchanged format needs no new range check, because lastParaWritten_ only ever receives a
    // number that has passed it.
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
    // The search does not stop at the first hit, so when a table names a number twice the later
    // entry counts. A character format the table lacks leaves the text without a wrap.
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
    // Starts from the fallback, so an unknown paragraph format is written as <H4> and not refused.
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
  if (kind == kConvertDoc) return EmitDoc(text, cf, pf);
  return kind == kConvertHtml ? EmitHtml(text, cf, pf) : EmitRtf(text, cf, pf);
}

int Conversion::NextChar() {
  if (sourceEnd_) return -1;
  // Also true on the first call, when position and length are both 0, so the first block is loaded
  // here.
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
    // The position is capped at INT32_MAX because the count window takes 32 bits. A false answer
    // from StepCount ends the source and sets the cancel error.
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
  // The unsigned conversion keeps byte 0xFF as 255, apart from the -1 that stands for the end.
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
      // Stepping back works even when NextChar has just loaded a new block: blockPos_ is then 1
      // and returns to 0.
      if (d >= 0) --blockPos_;  // read again as the next character
    }
    line += static_cast<char>(c);
    if (line.size() > kLineMax) {
      PushErrOnce(kConvErrLineLong, 0, IntStr(static_cast<int32_t>(line.size())));
      return false;
    }
  }
}

// Ends a run at a markup or switch and resets the caller's run and formats for the next one. The
// text "#reset#" is not written; together with a paragraph format it only sets lastPara_ and
// clears the switches.
void Conversion::CloseMarkup(std::string &run, int32_t &cf, int32_t &pf) {
  if (run != "#reset#" && EmitRun(run, cf, pf)) PushErr(err_, 80100800, run);
  if (pf != 0) {
    lastPara_ = pf;
    toggles_.fill(false);
  }
  run.clear();
  cf = pf = 0;
}

// Markup stands behind the text it applies to. In "Hello|01|3" the escape at 5 sets cf to 1 and
// moves i to 7, the next "|" with its hex digit sets pf to 3 and i to 9, and CloseMarkup emits
// "Hello" as character format 1 ending a paragraph of format 3.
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
      // A doubled "|" stands for one "|" in the text.
      if (line[i + 1] == kEscape) {
        run += kEscape;
        i += 2;
        continue;
      }
      // At the end of the line this can be a single character. The size test then rules out a
      // number, while two[0] still exists because i + 1 is below n.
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
      // An escape that opens no markup arrives here as a plain "|". With cf still 0, as in "a|x",
      // it is kept as text; with cf set it fails the check for codes above 26.
      c = static_cast<uint8_t>(line[i]);
    }
    // an ordinary character, or a format switch
    if (kind == kConvertHtml && c >= 128) {
      run += HtmlCharText(c, false, false);
    } else if (c == 1) {
      cf = 1;
      // Code 1 also makes paragraph format 1 the one used for text left over at the end of a line.
      lastPara_ = 1;
    } else if (c == 23 || c == 4 || c == 2 || c == 19) {
      const int32_t on = c == 23 ? 2 : c == 4 ? 3 : c == 2 ? 4 : 5;
      // The first code of a pair closes the text before it as format 1, the second closes the text
      // between them with the switch's format. With code 23, "ab", code, "cd", code gives "ab" in
      // format 1 and "cd" in format 2.
      cf = toggles_[c] ? on : 1;
    } else if (cf == 0) {
      run += static_cast<char>(c);
    }
    if (cf != 0) {
      // Keeps the index into the 27 entries of toggles_ in range as well as reporting the markup.
      if (c > 26) {
        PushErrOnce(kConvErrMarkup, 0, "Line : " + IntStr(lineNo_) + " = " + run);
        return;
      }
      toggles_[c] = !toggles_[c];
      CloseMarkup(run, cf, pf);
    }
    ++i;
  }
  // Text without closing markup takes the paragraph format used last. While lastPara_ is still 0
  // no paragraph ends, and the next line continues the same one.
  if (err_ == 0 && !run.empty()) {
    if (EmitRun(run, 1, lastPara_)) {
      PushErr(err_, 80100900, run);
      return;
    }
    toggles_.fill(false);
  }
}

int32_t Conversion::WriteTail() {
  if (kind == kConvertDoc) return FinishDocOutput() ? PushErr(err_, 80101200, target) : 0;
  if (kind == kConvertHtml) {
    // error ids: 80050100, 80060100, 80050200, 80060200
    if (Write("</BODY>\r\n</HTML>", 80050100)) return PushErr(err_, 80101000, target);
  } else if (Write("}", 80060100)) {
    return PushErr(err_, 80101100, target);
  }
  const int32_t place = kind == kConvertHtml ? 80050200 : 80060200;
  // Closing the spool writes its buffered rest, so it has to succeed before PutInPlace may use the
  // work file.
  if (int32_t r = CloseSpool(spool_, true)) {
    PushErrOnce(r, place, target);
    return PushErr(r, kind == kConvertHtml ? 80101000 : 80101100, target);
  }
  return 0;
}

// The finished document takes the old target's place (kept as .BAK in mode 2).
int32_t Conversion::PutInPlace() {
  if (mode == kConvertBackup) {
    if (int32_t r = ReplaceKeepingBackup(workNative_, target, "BAK"))
      return r == 3010103 ? PushErrOnce(r, 80130400, target) : PushErrOnce(r, 80130300, target);
  } else if (int32_t io = OsReplaceWith(workNative_, target)) {
    LastIOResult = io;
    return PushErrOnce(2120103, 80130300, target);
  }
  // Emptied only after success, because Run erases whatever file work_ still names.
  work_.clear();
  return 0;
}

int32_t Conversion::RunMarked() {
  block_.resize(kReadBlock);
  const int32_t opened = kind == kConvertHtml ? LoadHtmlTable() : kind == kConvertRtf ? LoadRtfTable() : StartDocOutput();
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
        // A cancelled conversion has its error already and gets no reading error on top.
        if (err_ != kConvErrCancelled) PushErr(err_, 80100400, source);
        break;
      }
      if (!got) break;
      // Empty lines give no output and are not counted, so the line numbers in messages count
      // non-empty lines only.
      if (line.empty()) continue;
      ++lineNo_;
      ScanLine(line);
    }
    // The window is closed after a failure too; the closing message with the line count appears
    // only for a successful run that is not quiet.
    if (count_) {
      if (err_ == 0 && !quiet) count_->EndCount(173, 430, lineNo_, target);
      else count_->EndCount(0, 0, 0, std::string());
      count_.reset();
    }
  }
  if (err_ == 0 && WriteTail() == 0) PutInPlace();
  return err_;
}


// Ends the document: closing run and paragraph, the pages in progress stored, then the
// header over the first page and the format pages after the text.
int32_t Conversion::FinishDocOutput() {
  // 255 adds the final FODs that point at no property, and 254 then stores the pages still open.
  // The order matters, since 254 closes the page the final FOD must go into.
  if (EmitDoc(std::string(), 255, 255)) return PushErr(err_, 80070100, std::string());
  if (EmitDoc(std::string(), 254, 254)) return PushErr(err_, 80070200, std::string());
  if (int32_t r = CloseSpool(spool_, true)) return PushErrOnce(r, 80070300, target);
  const uint32_t textEnd = textPos_;
  // Rounds up to whole pages: a text ending at 300 takes (300 + 127) / 128 = 3 pages, so the
  // character pages start at page 3 and the paragraph pages follow them.
  const uint32_t textPages = (textEnd + 127) / 128;
  const uint32_t firstPara = textPages + static_cast<uint32_t>(charPages_.stored.size());
  const uint32_t pageCount = firstPara + static_cast<uint32_t>(paraPages_.stored.size()) + 1;
  if (pageCount > 0xFFFF) return PushErrOnce(kConvErrDocPages, 0, target);  // the header counts in 16 bits
  DocPage head{};
  Put16(&head[0], 0xBE31);
  Put16(&head[4], 0xAB00);
  Put32(&head[14], textEnd);
  Put16(&head[18], firstPara);
  for (size_t at = 20; at <= 28; at += 2) Put16(&head[at], pageCount);
  // the style-sheet name ends with a zero before the second name's field (98)
  const size_t nameLen = std::min<size_t>(table.size(), kDocNameMax);
  std::copy_n(table.begin(), nameLen, head.begin() + 30);
  Put16(&head[106], pageCount);
  BinFile f;
  std::string name = work_;
  if (int32_t r = OpenBinFile(name, f, false, true, 2)) return PushErrOnce(r, 80070400, target);
  // Does nothing once err_ is set, so the calls below can follow each other unchecked and nothing
  // more is written after a failure.
  auto put = [&](const void *data, size_t n, int32_t place) {
    if (err_ == 0 && n > 0) {
      if (int32_t r = TransferBlock(const_cast<void *>(data), static_cast<int64_t>(n), f, true)) PushErrOnce(r, place, target);
    }
    return err_;
  };
  if (put(head.data(), head.size(), 80070400) == 0) {
    if (int32_t r = SeekFile(f, textEnd)) PushErrOnce(r, 80070500, target);
  }
  // Fills the last text page: 300 % 128 is 44, so 84 bytes lead to 384. The outer remainder turns
  // a full 128 into 0 when the text ends on a page boundary.
  const std::string pad((128 - textEnd % 128) % 128, static_cast<char>(kFill));
  put(pad.data(), pad.size(), 80070500);
  for (const DocPage &pg : charPages_.stored) put(pg.data(), pg.size(), 80070600);
  for (const DocPage &pg : paraPages_.stored) put(pg.data(), pg.size(), 80070700);
  DocPage closing;
  closing.fill(kFill);
  static const uint8_t kClosing[44] = {0x12, 0, 0x13, 0, 0x14, 0, 0x15, 0, 0x16, 0, 0x17, 0, 0x18, 0, 0x20, 0,
                                       0x28, 0, 0,    0, 0,    0, 0,    0, '0',  '1', '.', '0', '1', '.', '8', '0',
                                       '0',  '1', '.', '0', '1', '.', '8', '0', 0x12, 0, 0, 0};
  std::copy(std::begin(kClosing), std::end(kClosing), closing.begin());
  put(closing.data(), closing.size(), 80070800);
  DocPage filler;
  filler.fill(kFill);
  // Short documents are filled up to 9 pages, 1152 bytes. A pageCount of 5 adds 4 pages, while the
  // header keeps the 5.
  for (uint32_t n = pageCount; n < 9; ++n) put(filler.data(), filler.size(), 80070900);
  // The result of closing counts as a write error, because the system may report a failed write
  // only then.
  if (int32_t r = CloseFileResult(f); r != 0 && err_ == 0) {
    LastIOResult = r;
    PushErrOnce(2120103, 80070900, target);
  }
  CloseFileQuiet(f);
  return err_;
}

int32_t Conversion::StartDocOutput() {
  if (OpenWork(80030300)) return err_;
  // Holds the place of the header, which FinishDocOutput writes over it once the text end and page
  // numbers are known.
  return Write(std::string(128, '\0'), 80030400);
}

// A FOD for the run ending at end; format 254 only stores the page in progress.
int32_t Conversion::AddFod(FodPages &pg, int32_t format, uint32_t end) {
  if (format == 254) {
    if (pg.open) pg.Store();
    return 0;
  }
  // A run in the same format as the one before only moves that FOD's end, so text emitted in
  // pieces still gives a single run.
  if (pg.open && pg.count > 0 && format == pg.last) {
    Put32(pg.page.data() + 4 + 6 * (pg.count - 1), end);
    return 0;
  }
  if (!pg.open || pg.count >= pg.perPage) {
    if (pg.open) pg.Store();
    if (static_cast<int32_t>(pg.stored.size()) >= kMaxDocPages) return PushErrOnce(kConvErrDocPages, 0, target);
    // textPos_ is still the start of the run here, because EmitDoc moves it only after both AddFod
    // calls.
    pg.Begin(textPos_);
  }
  uint8_t *fod = pg.page.data() + 4 + 6 * pg.count;
  Put32(fod, end);
  // The offset counts from byte 4 of the page. Character format 2 gives 2 * 2 + 91 = 95, which
  // leads to byte 99, the second record, with its property in byte 100.
  Put16(fod + 4, format == 255 ? 0xFFFFu : static_cast<uint32_t>(2 * format + pg.offsetBase));
  ++pg.count;
  pg.last = format;
  return 0;
}

int32_t Conversion::EmitDoc(std::string text, int32_t cf, int32_t pf) {
  // The CR LF is added before the end is computed, so it belongs to both the character run and the
  // paragraph.
  if (pf >= 1 && pf <= 252) text += "\r\n";
  // Real character formats are 1..15 and paragraph formats 0..7, where 0 means the paragraph goes
  // on. The values from 253 up pass for the closing calls.
  const bool charBad = cf <= 0 || (cf >= 16 && cf <= 252) || cf > 255;
  const bool paraBad = pf < 0 || (pf >= 8 && pf <= 252) || pf > 255;
  if (charBad || paraBad) return PushErrOnce(kConvErrDocFormat, 0, IntStr(cf));
  // Keeps every position within a signed 32-bit number, which is also the size limit RunDocToWs
  // accepts.
  if (text.size() > static_cast<size_t>(INT32_MAX) - textPos_) return PushErrOnce(kConvErrDocPages, 0, target);
  const uint32_t end = textPos_ + static_cast<uint32_t>(text.size());
  if (AddFod(charPages_, cf, end)) return err_;
  if (pf != 0 && AddFod(paraPages_, pf, end)) return err_;
  textPos_ = end;
  if (!text.empty() && Write(text, 80041200)) return err_;
  return 0;
}

// WordStar switch code -> character format; 0 for other bytes.
int32_t WsFormat(int c) {
  switch (c) {
    case 2: return 2;
    case 4: return 3;
    case 5: return 4;
    case 19: return 5;
    case 20: return 6;
    case 22: return 7;
    case 23: return 8;
    case 24: return 9;
    case 25: return 10;
    default: return 0;
  }
}

// Character format 2..10 -> its WordStar switch code; 0 for the others.
int WsCode(int32_t format) {
  // In the same order as the cases of WsFormat, whose inverse this is; a new code has to be
  // entered in both.
  static const uint8_t kCodes[] = {2, 4, 5, 19, 20, 22, 23, 24, 25};
  return format >= 2 && format <= 10 ? kCodes[format - 2] : 0;
}

// WordStar text to a document. The source is read in windows, but a byte's look-ahead
// crosses into the next window.
int32_t Conversion::RunWsToDoc() {
  if (StartDocOutput()) return PushErr(err_, 80110100, target);
  std::string name = source;
  if (int32_t r = OpenBinFile(name, src_, true, longNames, 0)) return PushErrOnce(r, 80110300, source);
  std::vector<uint8_t> window(kWsWindow);
  size_t pos = 0, len = 0;
  auto next = [&]() -> int {
    if (pos >= len) {
      int64_t got = 0;
      if (int32_t io = BlockRead(src_, window.data(), static_cast<int64_t>(window.size()), &got)) {
        LastIOResult = io;
        PushErrOnce(2130103, 80110300, source);
        return -1;
      }
      pos = 0;
      len = static_cast<size_t>(got);
      if (len == 0) return -1;
    }
    return window[pos++];
  };
  // At most one entry is true: a second, different switch is refused, and opening one clears the
  // rest first.
  std::array<bool, 26> on{};
  auto current = [&]() -> int32_t {
    for (int c = 2; c <= 25; ++c)
      if (on[static_cast<size_t>(c)]) return WsFormat(c);
    return 1;
  };
  std::string run;
  int escape = 0;
  for (int c; err_ == 0 && (c = next()) >= 0;) {
    // The format stays in force after this early write, and AddFod joins the pieces again.
    if (run.size() >= 250) {
      if (EmitDoc(run, current(), 0)) return PushErr(err_, 80110400, run);
      run.clear();
    }
    if (c == 13) {
      if (EmitDoc(run, current(), 1)) return PushErr(err_, 80110500, run);
      run.clear();
      // The byte after a CR is consumed whatever it is, normally the LF. A 138 there becomes a
      // form feed at the start of the next paragraph, the counterpart of what RunDocToWs writes
      // for byte 12.
      if (next() == 138) run = "\x0c";
      on.fill(false);
      ++lineNo_;
    } else if (const int32_t f = WsFormat(c)) {
      for (int k = 2; k <= 25; ++k)
        if (k != c && on[static_cast<size_t>(k)]) return PushErrOnce(kConvErrWsOverlap, 0, std::string());
      // The second occurrence ends the switch and gives the text since the first its format; the
      // first occurrence below writes out the text before it.
      if (on[static_cast<size_t>(c)]) {
        if (EmitDoc(run, f, 0)) return PushErr(err_, 80110600, run);
        run.clear();
        on.fill(false);
      } else {
        if (!run.empty() && EmitDoc(run, current(), 0)) return PushErr(err_, 80110700, run);
        run.clear();
        on.fill(false);
        on[static_cast<size_t>(c)] = true;
      }
    } else if (c == 27 || c == 155) {
      // State 1 waits for an extended character and state 2 expects the closing 28. The bytes 27,
      // 132, 28 thus put character 132 into the text unchanged, where it would otherwise lose its
      // high bit.
      escape = 1;
    } else if (c == 156) {
      escape = 0;
    } else if (c == 28) {
      if (escape == 2) escape = 0;
      else run += static_cast<char>(28);
    } else if (c == 15 || c == 30 || c == 31) {
      if (escape == 0) run += static_cast<char>(c == 15 ? 255 : c == 30 ? 31 : 196);
    } else if (c == 0 || c == 10 || c == 21 || c == 26) {
      // dropped
    } else if (c >= 128) {
      if (escape == 1) {
        run += static_cast<char>(c);
        escape = 2;
      } else if (c == 138) {
        run += "\r\n\x0c";
      } else if (c != 141 && c != 160) {
        // WordStar sets the high bit on ordinary letters for its own use, so 0xE5 becomes 'e'. 141
        // and 160, a CR and a blank with that bit, are dropped, which joins lines that were only
        // wrapped.
        run += static_cast<char>(c & 0x7F);
      }
    } else {
      run += static_cast<char>(c);
    }
  }
  // A read error also ends the loop with -1, so it has to be told from the real end before the
  // document is closed.
  if (err_ != 0) return err_;
  // the text after the last CR
  if (!run.empty() && EmitDoc(run, current(), 0)) return PushErr(err_, 80110400, run);
  if (FinishDocOutput()) return PushErr(err_, 80110900, target);
  PutInPlace();
  return err_;
}

// A document back to plain text (kind 3) or WordStar text (kind 4). Every offset the
// document names is checked against its size.
int32_t Conversion::RunDocToWs() {
  std::string name = source;
  if (int32_t r = OpenBinFile(name, src_, true, longNames, 0)) return PushErrOnce(r, 80120100, source);
  const int64_t size64 = BinFileSize(src_);
  if (size64 < 0 || size64 > INT32_MAX) return PushErrOnce(kConvErrDocTextEnd, 0, source);
  const auto size = static_cast<size_t>(size64);
  std::vector<uint8_t> doc(size);
  if (size > 0) {
    if (int32_t r = TransferBlock(doc.data(), size64, src_, false)) return PushErrOnce(r, 80120500, source);
  }
  CloseFileQuiet(src_);
  // Reads four bytes although the mark has two, so the two bytes after it must be zero, as
  // FinishDocOutput writes them.
  const uint32_t magic = size >= 4 ? Get32(doc.data()) : 0;
  if (magic != 0xBE31) return PushErrOnce(kConvErrNotDoc, 0, IntStr(static_cast<int32_t>(magic)));
  const uint32_t textEnd = size >= 18 ? Get32(doc.data() + 14) : 0;
  // With this check the text loop below can read doc[o] without testing each position.
  if (textEnd < 128 || textEnd > size) return PushErrOnce(kConvErrDocTextEnd, 0, IntStr(static_cast<int32_t>(textEnd)));

  struct Run {
    uint32_t end;
    int32_t format;
  };
  std::vector<Run> runs;
  if (kind == kConvertDocWordStar) {
    // The character pages start at the first multiple of 128 at or after the text end: 300 gives
    // 384. This agrees with the padding in FinishDocOutput.
    size_t page = (textEnd + 127) / 128 * 128;
    if (page + 4 > size) return PushErrOnce(kConvErrDocFods, 0, IntStr(static_cast<int32_t>(page)));
    if (const uint32_t first = Get32(doc.data() + page); first != 128)
      return PushErrOnce(kConvErrDocFirstPage, 0, IntStr(static_cast<int32_t>(first)));
    size_t at = page + 4;
    for (;;) {
      if (at + 4 > size) return PushErrOnce(kConvErrDocFods, 0, IntStr(static_cast<int32_t>(at)));
      const uint8_t *p = doc.data() + at;
      // The 15 FODs of a full character page end at byte 94. Bytes 94..96 are fill and byte 97 is
      // the length 1 of the first property record, which is the pattern tested here.
      if (p[0] == kFill && p[1] == kFill && p[2] == kFill && p[3] == 1) {  // a full page ends here
        page += 128;
        at = page + 4;
        continue;
      }
      const uint32_t end = Get32(p);
      if (at + 6 > size) return PushErrOnce(kConvErrDocFods, 0, IntStr(static_cast<int32_t>(at)));
      const uint32_t offset = Get16(p + 4);
      // A FOD without a property counts as plain text: 3 >> 1 is format 1, for which WsCode
      // returns 0.
      int32_t format = 3;
      if (offset != 0xFFFF) {
        // The same reckoning as in AddFod: 4 for the start position, then the offset, then 1 to
        // step over the record's length byte.
        const size_t property = page + 4 + offset + 1;
        if (property >= size) return PushErrOnce(kConvErrDocFods, 0, IntStr(static_cast<int32_t>(property)));
        format = doc[property];
      }
      // The format is held in the property byte above its lowest bit: 0x05 of character format 2
      // gives 2 again.
      runs.push_back({end, format >> 1});
      if (offset == 0xFFFF || end >= textEnd) break;
      at += 6;
    }
  }

  std::string out;
  out.reserve(static_cast<size_t>(textEnd) + textEnd / 4);
  const bool ws = kind == kConvertDocWordStar;
  // WordStar resets its switches at every CR and takes the byte after it along, so a run's
  // switch is closed before a CR and opened again before the run's next text byte.
  int on = 0;             // switch code in force in the output
  int want = 0;           // code of the current run
  bool afterCr = false;   // the next byte goes with the CR just written
  auto text = [&](std::string_view bytes) {
    for (const char c : bytes) {
      if (c == '\r') {
        if (on) out += static_cast<char>(on), on = 0;
        afterCr = true;
      } else if (afterCr) {
        afterCr = false;
      } else if (want != on) {
        out += static_cast<char>(want), on = want;
      }
      out += c;
    }
  };
  size_t r = 0;
  if (ws && !runs.empty()) want = WsCode(runs[0].format);
  for (uint32_t o = 128; o < textEnd; ++o) {
    const uint8_t b = doc[o];
    if (!ws) {
      out += static_cast<char>(b);
    } else if (b == 250) {
      text("\xa0");
    } else if (b == 7) {
      text("\x8d");
    } else if (b == 12) {
      // 0x8a directly follows the CR and passes as its companion byte, so no switch can come
      // between the two.
      text("\r\x8a");
    } else if (b >= 128) {  // 128 too: carried in an escape like the other high characters
      const char escaped[] = {'\x1b', static_cast<char>(b), '\x1c'};
      text(std::string_view(escaped, 3));
    } else if (b != 26 && b != 27) {  // end-of-text and escape cannot stand in WordStar text
      text(std::string_view(reinterpret_cast<const char *>(&b), 1));
    }
    if (b == 13 || (ws && b == 12)) ++lineNo_;
    // a run may be empty: take every run that ends here
    while (ws && r < runs.size() && o + 1 >= runs[r].end) {
      // The switch is closed before want moves on, which keeps two switches from ever being open
      // together.
      if (on) out += static_cast<char>(on), on = 0;
      want = ++r < runs.size() ? WsCode(runs[r].format) : 0;
    }
  }
  if (on) out += static_cast<char>(on);
  if (OpenWork(80121300)) return err_;
  // Written in pieces of 1 MB because Write passes the length as a 32-bit number, and the escapes
  // can make the text longer than the document it came from.
  for (size_t at = 0; at < out.size(); at += kWritePiece) {
    if (Write(out.substr(at, kWritePiece), 80121300)) return err_;
  }
  if (int32_t rc = CloseSpool(spool_, true)) return PushErrOnce(rc, 80121300, target);
  PutInPlace();
  return err_;
}

int32_t Conversion::Run() {
  if (kind == kConvertWordStarDoc) RunWsToDoc();
  else if (kind == kConvertDocText || kind == kConvertDocWordStar) RunDocToWs();
  else RunMarked();
  // After a failure the spool can still hold its buffer. It is released here and the work file
  // erased, so a broken conversion leaves only the old target.
  if (IsListRegistered(spool_.buffer)) FreeRecordList(spool_.buffer);  // the unwritten rest is dropped
  if (!work_.empty()) EraseFileQuiet(work_);
  CloseFileQuiet(src_);
  return err_;
}

}  // namespace

int32_t ConvertTextFile(std::string source, std::string target, std::string table, int32_t kind, uint8_t mode,
                        WindowHandle owner, bool quiet, bool longNames) {
  // Without a target the source itself is replaced. Reading and writing do not collide, since the
  // output goes to a work file first.
  if (target.empty()) target = source;
  std::string existing = target;
  // A target that cannot be looked at may be there: it is asked for as one that is.
  if (mode == kConvertAsk && (FileFound(existing, false, true) || !NotThereResult(LastIOResult))) {
    // Cancel is the starting value, so a dialog that sets no answer leaves the target alone.
    uint8_t answer = kFileAnswerCancel;
    // messages: 176, 177
    AskExistingFile(owner, target, 0, answer, 0, nullptr);
    mode = answer;
  }
  if (mode == kConvertCancel) return PushErr(kConvErrTargetKept, 0, target);
  // An unknown kind returns 0 without creating or changing a file.
  if (kind < kConvertDoc || kind > kConvertRtf) return 0;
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
