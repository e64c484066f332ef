// LZW code stream and the archive volumes (.HDA) that backups are kept in.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Code stream: 9..12-bit codes, most significant bit first, no clear and no end code.
// outputLength holds the output capacity on entry and the bytes written on return (also
// after an overflow). The decoder may scribble on up to 15 bytes of the output buffer past
// the bytes it reports.
int32_t LzwCompress(const uint8_t *input, uint8_t *output, int32_t inputLength, int32_t &outputLength);
int32_t LzwDecompress(const uint8_t *input, uint8_t *output, int32_t inputLength, int32_t &outputLength);

// Decodes a whole stream into a buffer that grows with the data (no capacity to guess).
int32_t LzwDecompressAll(const uint8_t *input, int32_t inputLength, std::vector<uint8_t> &output);

constexpr int32_t kArchiveRecordSize = 85;
constexpr int32_t kArchiveNameMax = 80;
inline constexpr char kArchiveSignature[] = "LZW 1.1";

// One volume being filled. The directory is the start of the data buffer. Volumes written to
// disk are streamed file by file; only a volume kept for CloseArchiveWriter is held whole.
struct ArchiveWriter {
  uint8_t *data = nullptr;    // directory, then (kept volumes only) the files' bytes
  uint8_t *packed = nullptr;  // the compressed image, taken by CloseArchiveWriter
  int32_t bufferSize = 0;
  int32_t packedLength = 0;    // packed capacity before compressing, packed size after
  int32_t nextDataOffset = 0;  // 1-based position of the next file's bytes
  int32_t recordCount = 0;     // 1 = only the header
  int32_t maxRecords = 0;      // N, directory records including the header
  uint8_t *directory = nullptr;
  int32_t volumeNumber = 0;
  int32_t packedCapacity = 0;  // real size of the packed buffer
  int32_t dataCapacity = 0;    // real size of the data buffer
};

// Lines for the caller's log list (nil = none) and the status text shown after each file.
using ArchiveLog = std::vector<std::string>;
using ArchiveStatus = std::function<void(const std::string &text)>;

int32_t InitArchiveWriter(ArchiveWriter &writer, int32_t bufferSize, int32_t maxRecords);
int32_t AddFolderToArchive(ArchiveWriter &writer, const std::string &mask, const std::string &baseName,
                           ArchiveLog *logLines, int32_t &fileCount);
int32_t CloseArchiveWriter(ArchiveWriter &writer, bool write, const std::string &fileName, int32_t writeMode);
int32_t ExtractArchiveVolume(const std::string &sourceFolder, const std::string &volumeName,
                             const std::string &targetFolder, ArchiveLog *logLines,
                             const ArchiveStatus *statusControl, int32_t &fileCount, int64_t &byteCount,
                             int32_t fileDate);
int32_t ExtractArchive(const std::string &sourceFolder, const std::string &baseName,
                       const std::string &targetFolder, ArchiveLog *logLines, const ArchiveStatus *statusControl,
                       int32_t fileDate);

// Error ids of this module beyond those that pass others on.
// error ids: 7030301, 7040301, 7060801, 7060901, 7070201
constexpr int32_t kLzwErrBadDirectorySize = 7030301;  // maxRecords < 2 or buffer too small for the directory
constexpr int32_t kLzwErrWriterClosed = 7040301;     // the writer has no buffers
constexpr int32_t kLzwErrBadStoredName = 7060801;     // stored name with a folder, drive, "." or ".."
constexpr int32_t kLzwErrImageTooShort = 7060901;     // directory or sizes run past the data
constexpr int32_t kLzwErrMissingVolume = 7070201;     // a volume is missing while a later one exists
