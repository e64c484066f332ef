// LZW code stream and the archive volumes (.HDA) that backups are kept in.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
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

// Record 0 of a volume carries, after "LZW 1.1" in bytes that readers of the format pass
// over, the volume's place in its backup: the tag "SET" 1, the set id that the volumes of one
// backup share, the volume's number (int32) and a flags byte whose bit 0 marks the last volume.
// Volumes of older writers have zeros there: their series ends where a volume is missing.
inline constexpr char kArchiveSetTag[] = "SET\x01";
constexpr size_t kArchiveSetTagAt = 8;
constexpr size_t kArchiveSetIdAt = 12;
constexpr size_t kArchiveSetIdSize = 16;
constexpr size_t kArchiveVolumeAt = 28;
constexpr size_t kArchiveFlagsAt = 32;
constexpr uint8_t kArchiveLastVolume = 1;
using ArchiveSetId = std::array<uint8_t, kArchiveSetIdSize>;

// What a volume's record 0 and directory say, read without extracting anything.
struct ArchiveVolumeInfo {
  bool hasSet = false;  // the set fields are there
  ArchiveSetId setId{};
  int32_t number = 0;
  bool last = false;
  int32_t records = 0;  // N, directory records including the header
  int32_t files = 0;    // used records
  int64_t dataBytes = 0;
};

struct ArchivePrecode;  // the code of a kept volume, made while its files were read

// One volume being filled. The directory is the start of the data buffer. Volumes written to
// disk are streamed file by file; a volume kept for CloseArchiveWriter is held as its code
// (its files' bytes come into the data buffer only when a later call adds files to it).
struct ArchiveWriter {
  uint8_t *data = nullptr;    // directory, then (kept volumes grown by a second call) the files' bytes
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
  ArchiveSetId setId{};        // shared by the volumes of one AddFolderToArchive
  // Volumes written to disk wait under hidden names (native paths) until the last one is
  // written; then they replace the old backup of the name together.
  std::vector<std::string> pendingVolumes;
  bool committing = false;  // the first volume is in place: the others must not be dropped
  std::shared_ptr<ArchivePrecode> precode;  // the kept volume's code
};

// Lines for the caller's log list (nil = none) and the status text shown after each file.
using ArchiveLog = std::vector<std::string>;
using ArchiveStatus = std::function<void(const std::string &text)>;

// Volumes of one backup are coded side by side on this many threads (0: one a processor, at
// most 4). The volumes are the same bytes whatever the number.
extern int32_t ArchiveCoderThreads;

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

// Reads a volume's record 0 and directory: 0 or the error id, pushed with the path.
int32_t ReadArchiveVolumeInfo(const std::string &path, ArchiveVolumeInfo &info);
// Reads a volume's record 0 (system name) and pushes nothing: false when it is no volume. With
// readError given, a volume that is there but cannot be looked at, opened or read sets it to the
// I/O result (0 otherwise: not there, or no volume).
bool ProbeArchiveVolume(const std::string &path, ArchiveVolumeInfo &info, int32_t *readError = nullptr);

// One volume of a backup found for extraction: its file (system name) and what it says.
struct ArchiveVolume {
  std::string path;
  ArchiveVolumeInfo info;
};
// The volumes of the backup whose first volume is <sourceFolder><base>1.HDA, each read and
// checked before any is extracted. A backup with set fields is complete up to its last
// volume; a volume missing from it (7070201) or of another backup or place (7070301) is an
// error. A volume that a killed backup left under its hidden name is found there. A series of
// an older writer ends where a volume is missing (7070201 when a later one exists).
int32_t FindArchiveVolumes(const std::string &sourceFolder, const std::string &baseName,
                           std::vector<ArchiveVolume> &volumes);
// Extracts one volume found by FindArchiveVolumes (its record 0 must still say the same).
int32_t ExtractFoundVolume(const ArchiveVolume &volume, const std::string &targetFolder, ArchiveLog *logLines,
                           const ArchiveStatus *statusControl, int32_t &fileCount, int64_t &byteCount,
                           int32_t fileDate);

// Error ids of this module beyond those that pass others on.
// error ids: 7030301, 7040301, 7060801, 7060901, 7070201, 7040901, 7041001, 7041101, 7070301
constexpr int32_t kLzwErrBadDirectorySize = 7030301;  // maxRecords < 2 or buffer too small for the directory
constexpr int32_t kLzwErrWriterClosed = 7040301;     // the writer has no buffers
constexpr int32_t kLzwErrBadStoredName = 7060801;     // stored name with a folder, drive, "." or ".."
constexpr int32_t kLzwErrImageTooShort = 7060901;     // directory or sizes run past the data
constexpr int32_t kLzwErrMissingVolume = 7070201;     // a volume of the series is missing
constexpr int32_t kLzwErrNameNotStorable = 7040901;   // not Windows-1252, or with a folder or drive character
constexpr int32_t kLzwErrNameTooLong = 7041001;       // longer than kArchiveNameMax
constexpr int32_t kLzwErrNamesDifferInCase = 7041101; // two names of the folder differ only in case
constexpr int32_t kLzwErrForeignVolume = 7070301;     // a volume of another backup, or in another place
