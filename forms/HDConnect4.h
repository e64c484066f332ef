// Connected records: the records of a connection table that belong to the record shown in
// a form (their key field holds its record number, and their OWNER field, when there is one,
// names its table). The panel window (forms/win) shows a ConnectionPanel; everything that
// reads or writes the connection table lives here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "forms/HDForm6.h"

struct WorkArea;
struct NExType;

// The records whose key field holds owner (and, with a table name and an OWNER field, whose
// OWNER is folder + "." + table). Stops at the first match unless ExtCountMode is on; only
// its own errors are dropped.
int32_t CountConnectedRecords(int32_t ownerRecord, int32_t packedFields, const std::string &folderName,
                              const std::string &tableName);

// The most lines a panel lists (the record-number array holds this many).
constexpr int kMaxConnectLines = 1024;

// The arguments of ShowConnectedRecords, in its order.
struct ConnectionRequest {
  int32_t ownerRecord = 0;
  int32_t packedFields = 0;       // area * 65536 + key * 256 + display
  bool newAllowed = true;
  bool readOnly = false;
  int spare = 0;
  std::string caption;            // Windows-1252
  void *ownerWindow = nullptr;
  bool pictureMode = false;
  bool editAfterAdd = false;
  std::string ownerMark;          // the form table's name, at most 20 characters, or ""
  bool executeButton = false;
  bool singleConnection = false;
  int ownerLeft = 0, ownerTop = 0, ownerWidth = 800, ownerHeight = 600;
};

// The nesting depth of record forms opened from panels (run-wide).
extern int ConnectionNestingDepth;

class ConnectionPanel {
 public:
  ConnectionPanel() = default;
  ~ConnectionPanel();
  ConnectionPanel(const ConnectionPanel &) = delete;
  ConnectionPanel &operator=(const ConnectionPanel &) = delete;

  // Steps 1-3 of the set-up: area, fields, buffers, display expression and owner text.
  // 0 or the first error id (pushed).
  int32_t Setup(const ConnectionRequest &request);
  // Fills the lines; 0 or the first error id (pushed).
  int32_t Fill();

  // A record chosen in the selection dialog becomes a new connection (record count + 1);
  // with edit after adding it opens in the connection table's form. True when added.
  bool AddChosen(int32_t chosenRecord);
  // Appends a connection through the connection table's form (display field "0").
  void AppendThroughForm();
  // Edits line i's record in its form; the nesting depth limits connections and editing.
  void EditLine(int line);
  // Blanks the key and display fields of line i's record; the record stays.
  void RemoveLine(int line);
  // The file or link that line i names, ready to open; empty (and the message shown) when
  // no file of that name is found.
  std::string ExecTarget(int line) const;
  // Opens line i: a program of the table of external programs for its extension with the
  // file as its argument, else the program the desktop registered. Never through a shell.
  void Execute(int line) const;
  // Picture mode: the caption and resolution from the PICTURES table for line i ("" and 0
  // when there are none; errors on the way are dropped).
  void PictureCaption(int line, std::string &caption, int32_t &resolution) const;

  // May the user add another connection?
  bool CanAdd() const { return !readOnly_ && !(request_.singleConnection && !lines.empty()); }
  bool PlainMode() const { return plainMode_; }
  const ConnectionRequest &Request() const { return request_; }
  WorkArea *Area() const { return area_; }
  int KeyField() const { return keyField_; }
  int DisplayField() const { return displayField_; }
  int OwnerField() const { return ownerField_; }
  const std::string &OwnerText() const { return ownerText_; }

  std::vector<std::string> lines;   // Windows-1252, "&" doubled when owner-drawn
  std::vector<int32_t> records;     // the record of each line
  bool ownerDrawn = false;

 private:
  // The disabled fields of the connection's form: key and OWNER.
  DisabledFields Disabled() const;
  // The blank record of a new connection with key, display and OWNER; 0 or the id pushed.
  int32_t NewConnection(const std::string &display, int32_t keyId, int32_t displayId, int32_t ownerId);

  ConnectionRequest request_;
  WorkArea *area_ = nullptr;
  std::vector<uint8_t> buffer_;
  int keyField_ = 0, displayField_ = 0, ownerField_ = 0;
  std::string ownerText_;
  NExType *display_ = nullptr;
  bool ownDisplay_ = false;
  bool plainMode_ = false;
  bool readOnly_ = false;
};

// The record selection of the panel's search box: the chosen record of the display field's
// linked table, 0 none. The default asks SelectReferenceHook.
extern int32_t (*ConnectionSelectHook)(ConnectionPanel &panel, const std::string &startText);
// Shows the panel window modally for a set-up panel. Headless default: nothing.
extern void (*ConnectionPanelHook)(ConnectionPanel &panel);
