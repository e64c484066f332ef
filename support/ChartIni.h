// A small INI file kept as its lines, so that a write changes only the values it sets and
// leaves comments, unknown keys and sections alone. Keys and sections compare case-blind,
// as the window system's profile routines do.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ChartIni {
 public:
  // Loads the file; false when it cannot be read (a missing file loads as empty) or is in
  // UTF-32 or in UTF-16 without its mark (a NUL among its first two bytes). A file in UTF-16
  // or UTF-8 with its byte-order mark (as editors save "Unicode" or "UTF-8") is read as
  // Windows-1252, a character that has none as '?', and written back in its coding with its
  // mark.
  bool Load(const std::string &fileName);
  bool Has(std::string_view section, std::string_view key) const;
  // The value, or def when the section or key is missing.
  std::string Get(std::string_view section, std::string_view key, std::string_view def) const;
  void Set(std::string_view section, std::string_view key, std::string_view value);
  // Writes the file as SaveListFile does: beside the target and put in place only when whole,
  // so the old file is replaced only by a whole new one; a link stays a link. 0, or the error
  // pushed, the file named and the disk's answer kept.
  int32_t Save(const std::string &fileName) const;
  // The file's bytes as Save writes them.
  std::string Text() const;

 private:
  // Index of the section header line, or -1.
  int FindSection(std::string_view section) const;
  int FindKey(int sectionLine, std::string_view key) const;
  enum class Coding { Bytes, Utf8, Utf16Le, Utf16Be };
  // The text after the mark.
  void LoadUnicode(std::string_view bytes);
  std::string Encoded(const std::string &line) const;
  std::vector<std::string> lines_;
  Coding coding_ = Coding::Bytes;
  // Per line of a UTF-16 or UTF-8 file, the line as read where it holds a character
  // Windows-1252 lacks
  // ("" otherwise, and once Set changed it): written back as it was, so nothing is lost.
  std::vector<std::string> raw_;
};
