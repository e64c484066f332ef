#include "support/ChartIni.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/os/oschange.h"
#include "platform/os/osfile.h"
#include "platform/os/osnames.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"

namespace {
std::string_view Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}
// The system's "the data is invalid".
constexpr int32_t kNotText = 13;
bool SameName(std::string_view a, std::string_view b) { return UpperCopy(a) == UpperCopy(b); }
bool IsHeader(std::string_view line) {
  line = Trim(line);
  return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}
}  // namespace

bool ChartIni::Load(const std::string &fileName) {
  lines_.clear();
  raw_.clear();
  coding_ = Coding::Bytes;
  // Non-blocking, so that a named pipe under the name is refused at once instead of waiting.
  const int fd = OsSysOpen(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  // Missing loads as empty; any other failure keeps the disk's answer for the error told.
  LastIOResult = fd < 0 ? OsErrorFromErrno(errno) : kOsOk;
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    LastIOResult = kOsAccessDenied;
    ::close(fd);
    return false;
  }
  std::string text;
  char buf[65536];
  bool ok = true;
  for (;;) {
    const ssize_t n = OsSysRead(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      LastIOResult = OsErrorFromErrno(errno);
    }
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  // UTF-32, or UTF-16 without its mark (no settings text starts with a NUL): read as bytes it
  // would give no key, so all defaults, and a save would write over it.
  if (text.compare(0, 4, std::string("\xFF\xFE\0\0", 4)) == 0 || text.compare(0, 4, std::string("\0\0\xFE\xFF", 4)) == 0 ||
      (text.size() >= 2 && (text[0] == '\0' || text[1] == '\0'))) {
    LastIOResult = kNotText;
    return false;
  }
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) coding_ = Coding::Utf8;
  if (text.compare(0, 2, "\xFF\xFE") == 0) coding_ = Coding::Utf16Le;
  if (text.compare(0, 2, "\xFE\xFF") == 0) coding_ = Coding::Utf16Be;
  if (coding_ != Coding::Bytes) {
    LoadUnicode(std::string_view(text).substr(coding_ == Coding::Utf8 ? 3 : 2));
    return ok;
  }
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines_.push_back(line);
  }
  return ok;
}

void ChartIni::LoadUnicode(std::string_view bytes) {
  const bool big = coding_ == Coding::Utf16Be, utf8 = coding_ == Coding::Utf8;
  const auto unit = [&](size_t i) {
    const auto a = static_cast<uint8_t>(bytes[i]), b = static_cast<uint8_t>(bytes[i + 1]);
    return big ? char32_t(a << 8 | b) : char32_t(b << 8 | a);
  };
  const auto cont = [&](size_t i, uint8_t lo, uint8_t hi) {
    return i < bytes.size() && static_cast<uint8_t>(bytes[i]) >= lo && static_cast<uint8_t>(bytes[i]) <= hi;
  };
  // The character at i and its length in bytes; false for a byte of UTF-8 that starts no
  // character (taken as Windows-1252, its line kept as read).
  const auto next = [&](size_t i, size_t &len, char32_t &u) {
    if (!utf8) {
      u = unit(i);
      len = 2;
      if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
        const char32_t v = unit(i + 2);
        if (v >= 0xDC00 && v <= 0xDFFF) {
          u = 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
          len = 4;
        }
      }
      return true;
    }
    const auto c = static_cast<uint8_t>(bytes[i]);
    len = 1;
    u = c;
    if (c < 0x80) return true;
    // Shortest forms only, no surrogates, nothing past U+10FFFF.
    bool good = false;
    if (c >= 0xC2 && c <= 0xDF) good = cont(i + 1, 0x80, 0xBF), len = 2;
    else if (c >= 0xE0 && c <= 0xEF)
      good = cont(i + 1, c == 0xE0 ? 0xA0 : 0x80, c == 0xED ? 0x9F : 0xBF) && cont(i + 2, 0x80, 0xBF), len = 3;
    else if (c >= 0xF0 && c <= 0xF4)
      good = cont(i + 1, c == 0xF0 ? 0x90 : 0x80, c == 0xF4 ? 0x8F : 0xBF) && cont(i + 2, 0x80, 0xBF) &&
             cont(i + 3, 0x80, 0xBF), len = 4;
    if (!good) return len = 1, false;
    u = c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) u = u << 6 | (static_cast<uint8_t>(bytes[i + k]) & 0x3F);
    return true;
  };
  std::string line, raw;
  bool lacking = false;
  const auto end = [&] {
    lines_.push_back(line);
    raw_.push_back(lacking ? raw : std::string());
    line.clear();
    raw.clear();
    lacking = false;
  };
  const size_t step = utf8 ? 1 : 2;
  // An odd last byte of UTF-16 is no character.
  for (size_t i = 0; i + step <= bytes.size();) {
    size_t len = 0;
    char32_t u = 0;
    const bool character = next(i, len, u);
    const std::string_view piece = bytes.substr(i, len);
    i += len;
    if (u == '\n') {
      if (!line.empty() && line.back() == '\r') {
        line.pop_back();
        if (raw.size() >= step) raw.resize(raw.size() - step);
      }
      end();
      continue;
    }
    unsigned char c = static_cast<unsigned char>(u);
    if (!character) lacking = true;
    else if (!OsUnicodeToAnsi(u, c)) c = '?', lacking = true;
    line += static_cast<char>(c);
    raw.append(piece);
  }
  if (!line.empty() || !raw.empty()) end();
}

std::string ChartIni::Encoded(const std::string &line) const {
  if (coding_ == Coding::Utf8) return OsAnsiToUtf8(line);
  std::string out;
  for (const unsigned char c : line) {
    const char16_t u = OsAnsiToUnicode(c);
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += coding_ == Coding::Utf16Be ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

int ChartIni::FindSection(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (!IsHeader(lines_[i])) continue;
    std::string_view t = Trim(lines_[i]);
    if (SameName(Trim(t.substr(1, t.size() - 2)), section)) return static_cast<int>(i);
  }
  return -1;
}

int ChartIni::FindKey(int sectionLine, std::string_view key) const {
  for (size_t i = sectionLine + 1; i < lines_.size() && !IsHeader(lines_[i]); ++i) {
    std::string_view t = Trim(lines_[i]);
    if (t.empty() || t[0] == ';') continue;
    size_t eq = t.find('=');
    if (eq != std::string_view::npos && SameName(Trim(t.substr(0, eq)), key))
      return static_cast<int>(i);
  }
  return -1;
}

bool ChartIni::Has(std::string_view section, std::string_view key) const {
  int s = FindSection(section);
  return s >= 0 && FindKey(s, key) >= 0;
}

std::string ChartIni::Get(std::string_view section, std::string_view key,
                          std::string_view def) const {
  int s = FindSection(section);
  int k = s >= 0 ? FindKey(s, key) : -1;
  if (k < 0) return std::string(def);
  std::string_view t = Trim(lines_[k]);
  return std::string(Trim(t.substr(t.find('=') + 1)));
}

void ChartIni::Set(std::string_view section, std::string_view key, std::string_view value) {
  std::string line = std::string(key) + "=" + std::string(value);
  int s = FindSection(section);
  if (s < 0) {
    if (!lines_.empty() && !Trim(lines_.back()).empty()) lines_.push_back("");
    lines_.push_back("[" + std::string(section) + "]");
    lines_.push_back(line);
    return;
  }
  int k = FindKey(s, key);
  if (k >= 0) {
    lines_[k] = line;
    if (static_cast<size_t>(k) < raw_.size()) raw_[k].clear();
    return;
  }
  // After the section's last non-empty line.
  size_t end = s + 1;
  for (size_t i = s + 1; i < lines_.size() && !IsHeader(lines_[i]); ++i)
    if (!Trim(lines_[i]).empty()) end = i + 1;
  lines_.insert(lines_.begin() + end, line);
  if (end <= raw_.size()) raw_.insert(raw_.begin() + end, std::string());
}

std::string ChartIni::Text() const {
  std::string out;
  if (coding_ == Coding::Bytes) {
    for (const std::string &l : lines_) out += l + "\r\n";
    return out;
  }
  out = coding_ == Coding::Utf8 ? "\xEF\xBB\xBF" : coding_ == Coding::Utf16Be ? "\xFE\xFF" : "\xFF\xFE";
  for (size_t i = 0; i < lines_.size(); ++i)
    out += (i < raw_.size() && !raw_[i].empty() ? raw_[i] : Encoded(lines_[i])) + Encoded("\r\n");
  return out;
}

int32_t ChartIni::Save(const std::string &fileName) const {
  // Written whole beside the file and put in its place (the old file stays until the new one
  // is on disk); a link keeps pointing where it did, also at a file not there yet.
  return SaveListFile(Text(), fileName);
}
