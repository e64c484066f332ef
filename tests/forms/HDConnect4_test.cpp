// Connected records: counting, the panel's lines and every change it makes to a connection
// table, checked through python's dbfread; opening a line with an outside program.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/HDDEF.h"
#include "engine/HDIO.h"
#include "forms/HDConnect4.h"
#include "forms/HDForm6_testutil.h"
#include "support/HSfil2.h"
#include "support/HWGraph.h"

namespace {

using namespace formwin;

std::function<void(FormSession &)> &Script() {
  static std::function<void(FormSession &)> script;
  return script;
}
void RunScript(FormSession &s) {
  if (Script()) Script()(s);
  if (s.result == -1) s.result = 0;
}

enum : int { cKey = 1, cLink, cOwner, cNote };

class ConnectTest : public FormWindowTest {
 protected:
  void SetUp() override {
    FormWindowTest::SetUp();
    keepWindowHook_ = FormWindowHook;
    FormWindowHook = RunScript;
    keepPrograms_ = ProgramList;
    ErrorDialogHook = RecordShownErrors;
    ShownErrors().clear();
    fs::create_directories(dir_ / "BASE1");
    base_ = dir_ / "BASE1";
    lit_ = MakeDbf("LIT", {{"TITLE", 'C', 20, 0}}, {{"Flora"}, {"Fauna"}});
  }
  void TearDown() override {
    FormWindowHook = keepWindowHook_;
    ProgramList = keepPrograms_;
    Script() = nullptr;
    ConnectionNestingDepth = 0;
    FormWindowTest::TearDown();
  }

  // A table in BASE1 with the records given, opened read-write.
  WorkArea *MakeDbf(const std::string &name, const std::vector<tabletest::RawField> &fields,
                    const std::vector<std::vector<std::string>> &rows) {
    tabletest::WriteBytes(base_ / (name + ".DBF"), tabletest::BuildDbf(fields, {}));
    WorkArea *a = nullptr;
    EXPECT_EQ(OpenTable((base_ / name).string(), a, true, false, nullptr, 0, 2), 0);
    for (const auto &row : rows) {
      std::vector<uint8_t> rec(static_cast<size_t>(a->recordLength), ' ');
      for (size_t i = 0; i < row.size(); ++i) PutFieldText(a, rec.data(), static_cast<int>(i + 1), row[i], 255);
      EXPECT_EQ(WriteRecord(a, a->recordCount + 1, rec.data()), 0);
    }
    return a;
  }

  // The connection table, with or without OWNER, its LINK field pointing into LIT.
  WorkArea *MakeConnections(bool withOwner, const std::vector<std::vector<std::string>> &rows = {}) {
    std::vector<tabletest::RawField> fields = {{"KEY", 'N', 6, 0}, {"LINK", 'N', 6, 0}};
    if (withOwner) fields.push_back({"OWNER", 'C', 30, 0});
    fields.push_back({"NOTE", 'C', 20, 0});
    WorkArea *c = MakeDbf(withOwner ? "CONN" : "CONN2", fields, rows);
    c->Field(cLink).type = ftPoint;
    c->Field(cLink).linkedArea = AreaSlotNumber(lit_);
    const std::string frm = base_ / (withOwner ? "CONN.FRM" : "CONN2.FRM");
    std::ofstream(frm, std::ios::binary) << "PAGES\t1\r\nFLDID\tNOTE,2\r\nPOSOBJ\t1024,100,40,200,1,1\r\n";
    c->formFile = frm;
    return c;
  }

  static int32_t Packed(WorkArea *c, int key, int display) { return AreaSlotNumber(c) * 65536 + key * 256 + display; }

  ConnectionRequest Request(WorkArea *c, const std::string &mark) {
    ConnectionRequest r;
    r.ownerRecord = 1;
    r.packedFields = Packed(c, cKey, cLink);
    r.ownerMark = mark;
    return r;
  }

  // Every record as dbfread reads it: the fields given joined by "|".
  std::vector<std::string> DbfRows(const std::string &table, const std::string &fields) {
    const std::string code =
        "import dbfread,sys\n"
        "t=dbfread.DBF(sys.argv[1], encoding='cp437')\n"
        "for r in list(t.records)+list(t.deleted):\n"
        "  print('|'.join('' if r[f] is None else str(r[f]).strip() for f in sys.argv[2].split(',')))\n";
    std::string out;
    EXPECT_EQ(tabletest::RunProgram({"/usr/bin/python3", "-c", code, (base_ / (table + ".DBF")).string(), fields}, out),
              0)
        << out;
    std::vector<std::string> rows;
    size_t at = 0;
    while (at < out.size()) {
      size_t nl = out.find('\n', at);
      rows.push_back(out.substr(at, nl - at));
      at = nl == std::string::npos ? out.size() : nl + 1;
    }
    return rows;
  }

  fs::path base_;
  WorkArea *lit_ = nullptr;
  decltype(FormWindowHook) keepWindowHook_ = nullptr;
  decltype(ProgramList) keepPrograms_;
};

// Counting: key, OWNER of the form table, ExtCountMode; pending errors of others stay.
TEST_F(ConnectTest, CountTable) {
  WorkArea *c = MakeConnections(true, {{"1", "1", "BASE1.SPECIES"}, {"1", "2", "OTHER.SPECIES"},
                                       {"2", "1", "BASE1.SPECIES"}, {"1", "2", "BASE1.SPECIES"}, {"", "", ""}});
  WorkArea *plain = MakeConnections(false, {{"1", "1"}, {"1", "2"}});
  const struct {
    WorkArea *table;
    int32_t owner;
    const char *folder, *name;
    bool ext;
    int32_t count;
  } cases[] = {
      {c, 1, "", "", true, 3},        {c, 1, "BASE1", "SPECIES", true, 2}, {c, 1, "BASE1", "SPECIES", false, 1},
      {c, 2, "BASE1", "SPECIES", true, 1}, {c, 3, "", "", true, 0},    {plain, 1, "BASE1", "SPECIES", true, 2},
  };
  int32_t r = 0;
  PushError(12345678, 0, r, "kept");
  for (const auto &k : cases) {
    ExtCountMode = k.ext;
    EXPECT_EQ(CountConnectedRecords(k.owner, Packed(k.table, cKey, cLink), k.folder, k.name), k.count)
        << k.owner << " " << k.name << " " << k.ext;
  }
  // A table that is not open counts nothing and drops only its own errors.
  EXPECT_EQ(CountConnectedRecords(1, 200 * 65536 + 256 + 2, "", ""), 0);
  EXPECT_EQ(ErrorSlot(1).id, 12345678);
  ClearErrorStack();
}

// Keys as other programs may have written them: left-aligned, with leading zeros, with a
// sign, or no number at all; the count and the panel agree on each.
TEST_F(ConnectTest, KeysInAnyShape) {
  WorkArea *c = MakeConnections(false);
  const char *keys[] = {"42    ", "000042", "    42", "  +42 ", "  -42 ", "  4 2 ", "    12", "      "};
  std::vector<uint8_t> rec(static_cast<size_t>(c->recordLength), ' ');
  for (const char *k : keys) {
    std::fill(rec.begin(), rec.end(), ' ');
    std::copy(k, k + 6, rec.begin() + c->Field(cKey).offset - 1);
    ASSERT_EQ(WriteRecord(c, c->recordCount + 1, rec.data()), 0);
  }
  ExtCountMode = true;
  EXPECT_EQ(CountConnectedRecords(42, Packed(c, cKey, cLink), "", ""), 3);
  EXPECT_EQ(CountConnectedRecords(-42, Packed(c, cKey, cLink), "", ""), 1);
  EXPECT_EQ(CountConnectedRecords(12, Packed(c, cKey, cLink), "", ""), 1);
  ConnectionRequest r = Request(c, "");
  r.ownerRecord = 42;
  ConnectionPanel p;
  ASSERT_EQ(p.Setup(r), 0);
  // "+42" and "4 2" are no record numbers: the fill stops there with its error.
  EXPECT_EQ(p.Fill(), 36020200);
  EXPECT_EQ(p.records, (std::vector<int32_t>{1, 2, 3}));
  ClearErrorStack();
}

// Every step of the panel with OWNER: add through the selection, append through the form,
// edit, remove; the file after each step as dbfread reads it.
TEST_F(ConnectTest, PanelStepsWithOwner) {
  WorkArea *c = MakeConnections(true);
  ConnectionPanel p;
  ASSERT_EQ(p.Setup(Request(c, "SPECIES")), 0);
  EXPECT_EQ(p.OwnerText(), "BASE1.SPECIES");
  EXPECT_EQ(p.OwnerField(), cOwner);
  ASSERT_EQ(p.Fill(), 0);
  EXPECT_TRUE(p.lines.empty());

  EXPECT_TRUE(p.AddChosen(2));
  EXPECT_EQ(DbfRows("CONN", "KEY,LINK,OWNER"), (std::vector<std::string>{"1|2|BASE1.SPECIES"}));
  EXPECT_EQ(p.lines, (std::vector<std::string>{"2"}));

  Script() = [](FormSession &s) {
    EXPECT_TRUE(s.mode.append);
    s.view[2].text = "appended";
    s.AnyChange(2);
    s.SaveClick();
  };
  p.AppendThroughForm();
  EXPECT_EQ(DbfRows("CONN", "KEY,LINK,OWNER,NOTE"),
            (std::vector<std::string>{"1|2|BASE1.SPECIES|", "1|0|BASE1.SPECIES|appended"}));
  EXPECT_EQ(p.lines.size(), 2u);

  Script() = [](FormSession &s) {
    EXPECT_FALSE(s.mode.displayOnly);
    s.view[2].text = "edited";
    s.AnyChange(2);
    s.SaveClick();
  };
  p.EditLine(0);
  EXPECT_EQ(DbfRows("CONN", "KEY,LINK,NOTE")[0], "1|2|edited");

  p.RemoveLine(0);
  EXPECT_EQ(DbfRows("CONN", "KEY,LINK,OWNER,NOTE"),
            (std::vector<std::string>{"0|0|BASE1.SPECIES|edited", "1|0|BASE1.SPECIES|appended"}));
  EXPECT_EQ(c->recordCount, 2);
  EXPECT_EQ(p.lines.size(), 1u);
  // Another owner's records are not listed.
  ConnectionPanel other;
  ConnectionRequest r = Request(c, "GENERA");
  ASSERT_EQ(other.Setup(r), 0);
  ASSERT_EQ(other.Fill(), 0);
  EXPECT_TRUE(other.lines.empty());
}

// Without OWNER the key alone decides; single connection allows one.
TEST_F(ConnectTest, SingleConnectionWithoutOwner) {
  WorkArea *c = MakeConnections(false, {{"2", "1"}});
  ConnectionRequest r = Request(c, "SPECIES");
  r.singleConnection = true;
  ConnectionPanel p;
  ASSERT_EQ(p.Setup(r), 0);
  EXPECT_EQ(p.OwnerField(), 0);
  ASSERT_EQ(p.Fill(), 0);
  EXPECT_TRUE(p.CanAdd());
  EXPECT_TRUE(p.AddChosen(1));
  EXPECT_FALSE(p.CanAdd());
  EXPECT_FALSE(p.AddChosen(2));
  EXPECT_EQ(DbfRows("CONN2", "KEY,LINK"), (std::vector<std::string>{"2|1", "1|1"}));
  p.RemoveLine(0);
  EXPECT_TRUE(p.CanAdd());
  EXPECT_EQ(DbfRows("CONN2", "KEY,LINK"), (std::vector<std::string>{"2|1", "0|0"}));
  // Read-only panels never add.
  r.singleConnection = false;
  r.readOnly = true;
  ConnectionPanel ro;
  ASSERT_EQ(ro.Setup(r), 0);
  EXPECT_FALSE(ro.AddChosen(1));
}

// MaxRecursion 2: the second nested edit opens display-only and without connections; an
// edit after adding counts as a level too.
TEST_F(ConnectTest, NestingDepthLimitsEditing) {
  WorkArea *c = MakeConnections(true, {{"1", "1", "BASE1.SPECIES"}});
  MaxRecursion = 2;
  static bool displayOnly = false, connections = false;
  static int depth = -1;
  Script() = [](FormSession &s) {
    displayOnly = s.mode.displayOnly;
    connections = s.mode.connections;
    depth = ConnectionNestingDepth;
    s.CancelClick();
  };
  ConnectionRequest r = Request(c, "SPECIES");
  ConnectionPanel p;
  ASSERT_EQ(p.Setup(r), 0);
  ASSERT_EQ(p.Fill(), 0);
  const struct {
    int before;
    bool displayOnly, connections;
  } cases[] = {{0, false, true}, {1, true, false}};
  for (const auto &k : cases) {
    ConnectionNestingDepth = k.before;
    p.EditLine(0);
    EXPECT_EQ(displayOnly, k.displayOnly) << k.before;
    EXPECT_EQ(connections, k.connections) << k.before;
    EXPECT_EQ(depth, k.before + 1);
    EXPECT_EQ(ConnectionNestingDepth, k.before);
  }
  r.editAfterAdd = true;
  ConnectionPanel q;
  ASSERT_EQ(q.Setup(r), 0);
  ConnectionNestingDepth = 0;
  depth = -1;
  EXPECT_TRUE(q.AddChosen(2));
  EXPECT_EQ(depth, 1);
  EXPECT_EQ(ConnectionNestingDepth, 0);
  ClearErrorStack();
}

// MaxConnectShow above the array's 1024 lines lists 1024; a plain display field lists sorted
// values.
TEST_F(ConnectTest, LineLimitAndPlainMode) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 1100; ++i) rows.push_back({"1", "1", "BASE1.SPECIES", i % 2 ? "beta" : "Alpha"});
  WorkArea *c = MakeConnections(true, rows);
  MaxConnectShow = 2000;
  ConnectionPanel p;
  ASSERT_EQ(p.Setup(Request(c, "")), 0);
  ASSERT_EQ(p.Fill(), 0);
  EXPECT_EQ(p.lines.size(), static_cast<size_t>(kMaxConnectLines));
  MaxConnectShow = 3;
  ConnectionRequest r = Request(c, "");
  r.packedFields = Packed(c, cKey, cNote);
  ConnectionPanel plain;
  ASSERT_EQ(plain.Setup(r), 0);
  EXPECT_TRUE(plain.PlainMode());
  ASSERT_EQ(plain.Fill(), 0);
  EXPECT_EQ(plain.lines, (std::vector<std::string>{"Alpha", "Alpha", "beta"}));
}

// Picture mode's caption: the connection's PCRECORD names a record of PICTURES, whose PTEXT
// and PRESOL become caption and resolution; any failure on the way leaves them empty and
// drops only its own errors.
TEST_F(ConnectTest, PictureCaptionFromThePicturesTable) {
  tabletest::WriteBytes(dir_ / "PICTURES.DBF", tabletest::BuildDbf({{"PTEXT", 'C', 30, 0}, {"PRESOL", 'N', 5, 0}}, {}));
  WorkArea *pictures = nullptr;
  ASSERT_EQ(OpenTable("PICTURES", pictures, false, false, nullptr, 0, 2), 0);
  std::vector<uint8_t> rec(static_cast<size_t>(pictures->recordLength), ' ');
  PutFieldText(pictures, rec.data(), 1, "Abies alba, Schwarzwald \x84", 255);
  PutFieldText(pictures, rec.data(), 2, "300", 255);
  ASSERT_EQ(WriteRecord(pictures, 1, rec.data()), 0);
  WorkArea *c = MakeDbf("PICS", {{"KEY", 'N', 6, 0}, {"FILE", 'C', 60, 0}, {"PCRECORD", 'N', 6, 0}},
                        {{"1", "a.jpg", "1"}, {"1", "b.jpg", "9"}});
  c->Field(1).type = ftPoint;
  ConnectionRequest r;
  r.ownerRecord = 1;
  r.packedFields = Packed(c, 1, 2);
  r.pictureMode = true;
  ConnectionPanel p;
  ASSERT_EQ(p.Setup(r), 0);
  ASSERT_EQ(p.Fill(), 0);
  int32_t keep = 0;
  PushError(12345678, 0, keep, "kept");
  const struct {
    int line;
    bool hint;
    std::string caption;
    int32_t resolution;
  } cases[] = {{0, true, "Abies alba, Schwarzwald \xE4", 300}, {1, true, "", 0}, {0, false, "", 0}};
  for (const auto &k : cases) {
    ShowGraphHint = k.hint;
    std::string caption = "x";
    int32_t resolution = -1;
    p.PictureCaption(k.line, caption, resolution);
    EXPECT_EQ(caption, k.caption) << k.line;
    EXPECT_EQ(resolution, k.resolution) << k.line;
  }
  EXPECT_EQ(ErrorSlot(1).id, 12345678);
  ClearErrorStack();
  ShowGraphHint = true;
}

// Opening a line: the program of the table of external programs gets the file as an
// absolute path in its argument list (extension compared case-blind); links pass unchanged;
// anything else goes to the desktop's opener; a missing file only shows a message.
TEST_F(ConnectTest, ExecuteStartsProgramsWithArgumentLists) {
  WorkArea *c = MakeConnections(true);
  fs::create_directories(dir_ / "doc");
  std::ofstream(dir_ / "doc" / "A.PDF") << "pdf";
  std::ofstream(dir_ / "doc" / "b.txt") << "txt";
  std::ofstream(dir_ / "doc" / "it's; $(x).pdf") << "pdf";
  const fs::path bin = dir_ / "bin", log = dir_ / "calls.log";
  fs::create_directories(bin);
  const std::string recorder = "#!/bin/sh\nfor a in \"$@\"; do printf '%s|%s\\n' \"$(basename \"$0\")\" \"$a\" >> '" +
                               log.string() + "'; done\n";
  for (const char *name : {"recorder", "xdg-open"}) {
    std::ofstream(bin / name) << recorder;
    fs::permissions(bin / name, fs::perms::owner_all);
  }
  const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
  ProgramList = {};
  ProgramList[0] = {"PDF", (bin / "recorder").string()};
  static std::string message;
  MsgBoxHook = [](const std::string &caption, const std::string &text, int, intptr_t) -> int {
    message = caption + "/" + text;
    return kIdOk;
  };
  ConnectionPanel p;
  ASSERT_EQ(p.Setup(Request(c, "")), 0);
  const std::string docs = fs::canonical(dir_ / "doc").string();
  const struct {
    std::string line;
    std::string call;
  } cases[] = {
      {"doc/A.PDF", "recorder|" + docs + "/A.PDF"},
      {"doc/a.pdf", "recorder|" + docs + "/A.PDF"},
      {"doc/it's; $(x).pdf", "recorder|" + docs + "/it's; $(x).pdf"},
      {"https://example.org/A.pdf", "recorder|https://example.org/A.pdf"},
      {"HTTP://example.org/page", "xdg-open|HTTP://example.org/page"},
      {"doc/b.txt", "xdg-open|" + docs + "/b.txt"},
  };
  for (const auto &k : cases) {
    fs::remove(log);
    p.lines = {k.line};
    p.records = {1};
    p.Execute(0);
    std::string got;
    for (int i = 0; i < 200 && got.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::ifstream in(log);
      std::getline(in, got);
    }
    EXPECT_EQ(got, k.call) << k.line;
  }
  // Only a name with a drive letter is retried on GraphDrive; then DocFolder.
  GraphDrive = 3;
  DocFolder = (dir_ / "doc").string();
  message.clear();
  p.lines = {"Q:/elsewhere/b.txt"};
  EXPECT_EQ(p.ExecTarget(0), docs + "/b.txt");
  p.lines = {"nothing.txt"};
  DocFolder.clear();
  EXPECT_EQ(p.ExecTarget(0), "");
  EXPECT_EQ(message, MsgText(423) + "/" + MsgText(153) + "\r\nnothing.txt");
  setenv("PATH", oldPath.c_str(), 1);
  GraphDrive = 0;
}

// A document no program opens: without the desktop's opener the box names the file and
// what is missing, instead of a bare code.
TEST_F(ConnectTest, ADocumentThatCannotOpenIsToldWithItsName) {
  WorkArea *c = MakeConnections(true);
  fs::create_directories(dir_ / "doc");
  std::ofstream(dir_ / "doc" / "b.txt") << "txt";
  fs::create_directories(dir_ / "empty");
  const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (dir_ / "empty").string().c_str(), 1);  // no xdg-open
  ProgramList = {};
  static std::string message;
  message.clear();
  MsgBoxHook = [](const std::string &caption, const std::string &text, int, intptr_t) -> int {
    message = caption + "/" + text;
    return kIdOk;
  };
  ConnectionPanel p;
  ASSERT_EQ(p.Setup(Request(c, "")), 0);
  p.lines = {"doc/b.txt"};
  p.records = {1};
  p.Execute(0);
  setenv("PATH", oldPath.c_str(), 1);
  const std::string target = fs::canonical(dir_ / "doc").string() + "/b.txt";
  EXPECT_EQ(message, MsgText(172) + "/" + MsgText(1840) + "\r\n" + target + "\r\n" + MsgText(1842));
}

}  // namespace
