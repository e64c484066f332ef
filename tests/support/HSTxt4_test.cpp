#include "support/HSTxt4.h"
#include "common/vx_tmp.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>

#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "platform/os/oschange.h"
#include "support/hserr2.h"
#include "tests/common/vx_kill.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the scripted windows saw.
struct Script {
  // echo
  int echoOpened = 0;
  int32_t echoCaption = 0, echoStep = 0;
  bool echoLive = false;
  std::vector<std::pair<std::string, bool>> echoTexts;
  int echoStopAfter = -1;  // AddEchoText returns false from this call on (0-based)
  int echoClosed = 0;
  bool echoWait = false;
  bool noEcho = false;  // the hook gives no window
  // progress
  int countStarted = 0;
  int32_t countCaption = 0, countLabel1 = 0, countLabel3 = 0, countStep = 0, countStart = -1, countTotal = 0;
  bool countAuto = true;
  std::vector<std::pair<int32_t, int32_t>> steps;
  int countCancelAfter = -1;
  int countEnded = 0;
  int32_t endMsg = -1;
  // file-exists question
  int asked = 0;
  std::string askName, askQuestion;
  bool askHadQuestion = false;
  int32_t askFlags = 0, askTextMsg = 0;
  uint8_t answer = kFileAnswerCancel;
  int32_t *askRemembered = nullptr;
};
Script *g_script = nullptr;

class ScriptEcho : public EchoWindowLink {
 public:
  bool AddEchoText(const std::string &text, bool newLine) override {
    const int n = static_cast<int>(g_script->echoTexts.size());
    g_script->echoTexts.emplace_back(text, newLine);
    return g_script->echoStopAfter < 0 || n < g_script->echoStopAfter;
  }
  void CloseEcho(bool wait) override {
    ++g_script->echoClosed;
    g_script->echoWait = wait;
  }
};

class ScriptCount : public CountWindowLink {
 public:
  bool StepCount(int32_t &counter, int32_t secondValue) override {
    const int n = static_cast<int>(g_script->steps.size());
    g_script->steps.emplace_back(counter, secondValue);
    return g_script->countCancelAfter < 0 || n < g_script->countCancelAfter;
  }
  void EndCount(int32_t endMsg, int32_t, int32_t, const std::string &) override {
    ++g_script->countEnded;
    g_script->endMsg = endMsg;
  }
};

std::unique_ptr<EchoWindowLink> ScriptOpenEcho(WindowHandle, int32_t caption, int32_t step, bool live) {
  ++g_script->echoOpened;
  g_script->echoCaption = caption;
  g_script->echoStep = step;
  g_script->echoLive = live;
  if (g_script->noEcho) return nullptr;
  return std::make_unique<ScriptEcho>();
}

std::unique_ptr<CountWindowLink> ScriptStartCount(WindowHandle, int32_t caption, int32_t label1, int32_t label3,
                                                  int32_t step, int32_t start, int32_t total, bool autoInc,
                                                  const std::string &) {
  Script &s = *g_script;
  ++s.countStarted;
  s.countCaption = caption;
  s.countLabel1 = label1;
  s.countLabel3 = label3;
  s.countStep = step;
  s.countStart = start;
  s.countTotal = total;
  s.countAuto = autoInc;
  return std::make_unique<ScriptCount>();
}

void ScriptAsk(WindowHandle, const std::string &name, const std::string *question, int32_t flags, uint8_t &answer,
               int32_t textMsg, int32_t *remembered) {
  Script &s = *g_script;
  ++s.asked;
  s.askName = name;
  s.askHadQuestion = question != nullptr;
  if (question) s.askQuestion = *question;
  s.askFlags = flags;
  s.askTextMsg = textMsg;
  s.askRemembered = remembered;
  answer = s.answer;
}

class RecordingMemo : public TextMemoLink {
 public:
  std::vector<std::string> lines{"left over"};
  int cleared = 0;
  void Clear() override {
    ++cleared;
    lines.clear();
  }
  void AddLine(const std::string &line) override { lines.push_back(line); }
};

struct ChannelTest : ::testing::Test {
  std::string dir;
  std::string oldCwd;
  Script script;
  TextChannel ch;

  void SetUp() override {
    std::string tmplText = VxTempTemplate("vxtxt");
    char *tmpl = tmplText.data();
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    oldCwd = fs::current_path();
    fs::current_path(dir);
    ASSERT_TRUE(CreateErrorStack());
    g_script = &script;
    OpenEchoHook_Set(&ScriptOpenEcho);
    StartCountHook_Set(&ScriptStartCount);
    AskFileHook_Set(&ScriptAsk);
    InitTextChannel(ch, 0);
  }
  void TearDown() override {
    InitTextChannel(ch, 0);
    OpenEchoHook_Set(nullptr);
    StartCountHook_Set(nullptr);
    AskFileHook_Set(nullptr);
    g_script = nullptr;
    FreeErrorStack();
    fs::current_path(oldCwd);
    fs::remove_all(dir);
  }
  void Write(const std::string &rel, const std::string &text) {
    fs::create_directories(fs::path(P(rel)).parent_path());
    std::ofstream(P(rel), std::ios::binary) << text;
  }
  std::string P(const std::string &rel) { return dir + "/" + rel; }

  // Opens name with only a file (no display), writes the lines and closes.
  int32_t Listing(const std::string &name, uint8_t mode, std::vector<std::string> lines, int32_t *closeResult = nullptr) {
    InitTextChannel(ch, 0);
    int32_t r = OpenTextChannel(ch, name, 1, 0, 0, 1, 0, mode, false, kTxtNoDisplay, nullptr, nullptr, false, false);
    if (r == 0) {
      for (auto &l : lines) EXPECT_EQ(WriteTextChannel(ch, l, 0, 0, true), 0);
    }
    int32_t c = CloseTextChannel(ch, false, false);
    if (closeResult) *closeResult = c;
    return r;
  }

  // Appending to LOG.TXT on a failing disk: each case's old text, and what of it stays before
  // the new lines when the append is done (an end-of-text mark and what follows it give way).
  struct AppendCase {
    const char *name;
    std::string old, kept;
  };
  void PutLog(const std::string &old) {
    fs::remove_all(P("LOG.TXT"));
    Write("LOG.TXT", old);
    ClearErrorStack();
  }
  // Appends the lines to LOG.TXT, the close's write failing with closeFailsWith when given.
  int32_t AppendToLog(const std::vector<std::string> &lines, int closeFailsWith = 0) {
    InitTextChannel(ch, 0);
    int32_t r = OpenTextChannel(ch, "LOG.TXT", 1, 0, 0, 1, 0, kTxtAppend, false, kTxtNoDisplay, nullptr, nullptr,
                                false, false);
    for (size_t i = 0; r == 0 && i < lines.size(); ++i) r = WriteTextChannel(ch, lines[i], 0, 0, true);
    if (r == 0 && closeFailsWith) OsFailAtChange(1, closeFailsWith);
    const int32_t close = CloseTextChannel(ch, false, false);
    if (closeFailsWith) OsFailAtChange(0, 0);
    return r != 0 ? r : close;
  }
  // A run of a walk: a failed append leaves LOG.TXT as it was, a done one holds it whole.
  void ExpectOldOrWhole(const AppendCase &c, const std::string &added, int point, int32_t result, int &failed) {
    SCOPED_TRACE(point);
    if (result == 0) {
      EXPECT_EQ(ReadAll(P("LOG.TXT")), c.kept + added);
    } else {
      ++failed;
      EXPECT_EQ(ReadAll(P("LOG.TXT")), c.old);
    }
    ClearErrorStack();
  }

  // Error ids on the stack, oldest first.
  std::vector<int32_t> StackIds() {
    std::vector<int32_t> ids;
    int32_t id = 0, passed = 0, io = 0;
    std::string text;
    while (NextErrorEntry(id, passed, io, text)) ids.push_back(id);
    std::reverse(ids.begin(), ids.end());
    return ids;
  }
};

// ---- existing-file modes

TEST_F(ChannelTest, ExistingFileModes) {
  const struct {
    uint8_t mode;
    int32_t result;
    const char *report;  // REPORT.TXT afterwards
    const char *backup;  // REPORT.BAK afterwards, nullptr = none
  } cases[] = {
      {kTxtAppend, 0, "old\r\nnew\r\n", nullptr},
      {kTxtCreate, 0, "new\r\n", nullptr},
      {kTxtBackup, 0, "new\r\n", "old\r\n"},
      {kTxtRefuse, kTxtErrCancelled, "old\r\n", nullptr},
      {kTxtRefuseExists, kTxtErrExists, "old\r\n", nullptr},
      {9, 0, "new\r\n", nullptr},  // modes above 5 create anew
  };
  for (const auto &c : cases) {
    fs::remove(P("REPORT.BAK"));
    Write("REPORT.TXT", "old\r\n");
    ClearErrorStack();
    EXPECT_EQ(Listing("REPORT.TXT", c.mode, {"new"}), c.result) << int(c.mode);
    EXPECT_EQ(ReadAll(P("REPORT.TXT")), c.report) << int(c.mode);
    EXPECT_EQ(fs::exists(P("REPORT.BAK")), c.backup != nullptr) << int(c.mode);
    if (c.backup) {
      EXPECT_EQ(ReadAll(P("REPORT.BAK")), c.backup);
    }
    if (c.result) {
      EXPECT_EQ(StackIds(), std::vector<int32_t>{c.result});
    }
  }
  EXPECT_EQ(script.asked, 0);
}

// Mode B over a listing, killed at each file change or failing (EIO, ENOSPC) at one: the
// name holds the old listing or the whole new one, the backup the older or the old one; the
// result says which; what a killed run left beside the file goes with the next listing.
TEST_F(ChannelTest, ListingOverAListingIsPutInPlaceWhole) {
  std::vector<std::string> lines;
  for (int i = 0; i < 4000; ++i) lines.push_back("line " + std::to_string(i) + " of the new listing");
  std::string newText;
  for (const std::string &l : lines) newText += l + "\r\n";
  const std::string oldText = "old listing\r\n", olderText = "older listing\r\n";
  auto reset = [&] {
    for (const auto &e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    Write("LISTING.TXT", oldText);
    Write("LISTING.BAK", olderText);
    ClearErrorStack();
  };
  auto names = [&] {
    std::vector<std::string> v;
    for (const auto &e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
  };
  const std::vector<std::string> both{"LISTING.BAK", "LISTING.TXT"};
  const int killed = vxkill::KillAtEachFileChange(
      reset,
      [&] {
        int32_t closed = -1;
        if (Listing("LISTING.TXT", kTxtBackup, lines, &closed) != 0 || closed != 0) _exit(3);
      },
      [&](int point) {
        SCOPED_TRACE(testing::Message() << "kill point " << point);
        const std::string now = ReadAll(P("LISTING.TXT")), bak = ReadAll(P("LISTING.BAK"));
        EXPECT_TRUE(now == oldText || now == newText) << now.size();
        // A kill between the new listing's rename and the backup's leaves the older backup.
        if (now == oldText || point != 0) EXPECT_TRUE(bak == olderText || (now == newText && bak == oldText));
        else EXPECT_EQ(bak, oldText);
        if (point == 0) EXPECT_EQ(names(), both);
        if (point == 0) return;
        int32_t closed = -1;
        ASSERT_EQ(Listing("LISTING.TXT", kTxtBackup, {"next"}, &closed), 0);
        EXPECT_EQ(closed, 0);
        EXPECT_EQ(names(), both);
      });
  EXPECT_GE(killed, 5);
  for (const int err : {EIO, ENOSPC}) {
    SCOPED_TRACE(err);
    const int points = vxkill::FailAtEachFileChange(
        reset,
        [&] {
          int32_t closed = -1;
          const int32_t opened = Listing("LISTING.TXT", kTxtBackup, {"new"}, &closed);
          return opened != 0 ? opened : closed;
        },
        [&](int point, int32_t result) {
          SCOPED_TRACE(testing::Message() << "failing change " << point);
          const std::string now = ReadAll(P("LISTING.TXT")), bak = ReadAll(P("LISTING.BAK"));
          EXPECT_EQ(now, result == 0 ? "new\r\n" : oldText);
          EXPECT_TRUE(bak == oldText || bak == olderText) << bak;
          EXPECT_FALSE(fs::equivalent(P("LISTING.TXT"), P("LISTING.BAK")));
          EXPECT_EQ(names(), both);
        },
        err);
    EXPECT_GE(points, 5);
  }
}

TEST_F(ChannelTest, AskModeActsOnTheAnswer) {
  const struct {
    uint8_t answer;
    int32_t result;
    const char *report;
    bool backup;
  } cases[] = {
      {kFileAnswerAppend, 0, "old\r\nnew\r\n", false},
      {kFileAnswerOverwrite, 0, "new\r\n", true},
      {kFileAnswerCancel, kTxtErrCancelled, "old\r\n", false},
      {1, kTxtErrBadAnswer, "old\r\n", false},
      {7, kTxtErrBadAnswer, "old\r\n", false},
  };
  for (const auto &c : cases) {
    fs::remove(P("REPORT.BAK"));
    Write("REPORT.TXT", "old\r\n");
    script.asked = 0;
    script.answer = c.answer;
    EXPECT_EQ(Listing("REPORT.TXT", kTxtAsk, {"new"}), c.result) << int(c.answer);
    EXPECT_EQ(script.asked, 1);
    EXPECT_EQ(script.askName, "REPORT.TXT");
    EXPECT_FALSE(script.askHadQuestion);
    EXPECT_EQ(script.askTextMsg, 237);
    EXPECT_EQ(script.askFlags, 2);  // append enabled
    EXPECT_EQ(script.askRemembered, nullptr);
    EXPECT_EQ(ReadAll(P("REPORT.TXT")), c.report) << int(c.answer);
    EXPECT_EQ(fs::exists(P("REPORT.BAK")), c.backup) << int(c.answer);
  }
}

TEST_F(ChannelTest, HeadlessQuestionCancels) {
  AskFileHook_Set(nullptr);
  Write("REPORT.TXT", "old\r\n");
  EXPECT_EQ(Listing("REPORT.TXT", kTxtAsk, {"new"}), kTxtErrCancelled);
  EXPECT_EQ(ReadAll(P("REPORT.TXT")), "old\r\n");
}

TEST_F(ChannelTest, MissingOrEmptyFileIsCreatedInEveryMode) {
  for (uint8_t mode : {kTxtAppend, kTxtBackup, kTxtRefuse, kTxtRefuseExists, kTxtAsk}) {
    fs::remove(P("NEW.TXT"));
    EXPECT_EQ(Listing("NEW.TXT", mode, {"a"}), 0) << int(mode);
    EXPECT_EQ(ReadAll(P("NEW.TXT")), "a\r\n");
    Write("EMPTY.TXT", "");
    EXPECT_EQ(Listing("EMPTY.TXT", mode, {"b"}), 0) << int(mode);
    EXPECT_EQ(ReadAll(P("EMPTY.TXT")), "b\r\n");
  }
  EXPECT_EQ(script.asked, 0);
  EXPECT_FALSE(fs::exists(P("NEW.BAK")));
}

// Appending lines to a file on a disk that fills up or fails at any write, sync or close: a
// listing told done is in the file whole after the old text; one told failed leaves the file as
// it was, never with a part of the listing that ends in a line cut short.
TEST_F(ChannelTest, AnAppendThatFailsTakesItsLinesBack) {
  std::string lines40;
  for (int i = 0; i < 40; ++i) lines40 += "old line " + std::to_string(i) + "\r\n";
  std::vector<std::string> lines;
  std::string added;
  for (int i = 0; i < 3000; ++i) {
    lines.push_back("new line " + std::to_string(i) + " of the listing");
    added += lines.back() + "\r\n";
  }
  const AppendCase cases[] = {
      {"plain", lines40, lines40},
      {"Ctrl+Z at the end", lines40 + "\x1a", lines40},
      {"Ctrl+Z and bytes after it", lines40 + "\x1a\x1a  tail", lines40},
      {"no last line end", "a line without its end", "a line without its end"},
  };
  for (const AppendCase &c : cases) {
    for (const int err : {ENOSPC, EIO}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(err));
      int told = 0;
      const int points = vxkill::FailAtEachFileChange(
          [&] { PutLog(c.old); }, [&] { return AppendToLog(lines); },
          [&](int point, int32_t result) { ExpectOldOrWhole(c, added, point, result, told); }, err, 500);
      EXPECT_GT(points, 1);
      EXPECT_GT(told, 0);
    }
  }
}

// The old end of a file appended to decides where the new lines go (in place of its Ctrl+Z)
// and what a take-back writes back: one that cannot be read refuses the append rather than
// put the lines behind a Ctrl+Z no reader passes, or lose the Ctrl+Z when they are taken back.
TEST_F(ChannelTest, AnAppendWhoseOldEndCannotBeReadIsRefused) {
  const AppendCase cases[] = {
      {"plain", "old one\r\nold two\r\n", "old one\r\nold two\r\n"},
      {"Ctrl+Z at the end", "old one\r\nold two\r\n\x1a", "old one\r\nold two\r\n"},
      {"Ctrl+Z, CR LF", "old one\r\n\x1a\r\n", "old one\r\n"},
      {"only a Ctrl+Z", "\x1a", ""},
  };
  for (const AppendCase &c : cases) {
    for (const int err : {EIO, EACCES}) {
      for (const int closeFails : {0, ENOSPC}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(err) + (closeFails ? ", the write failing" : ""));
        int refused = 0;
        const int points = vxkill::FailAtEachRead(
            [&] { PutLog(c.old); }, [&] { return AppendToLog({"new line"}, closeFails); },
            [&](int point, int32_t result) { ExpectOldOrWhole(c, "new line\r\n", point, result, refused); }, err,
            100);
        EXPECT_GT(points, 1);
        EXPECT_GT(refused, 0);
      }
    }
  }
}

// A write that failed takes the channel's lines back and gives the file its old end again;
// lines written after it (a program that goes on after the error) take that end's place as the
// first ones did, never behind its Ctrl+Z where no reader sees them.
TEST_F(ChannelTest, LinesWrittenAfterATakeBackTakeTheOldEndsPlace) {
  const AppendCase cases[] = {
      {"plain", "old\r\n", "old\r\n"},
      {"Ctrl+Z at the end", "old\r\n\x1a", "old\r\n"},
      {"two Ctrl+Z", "old\r\n\x1a\x1a", "old\r\n"},
      {"Ctrl+Z and a long tail", "old\r\n\x1a" + std::string(60, ' '), "old\r\n"},
      {"no last line end", "old", "old"},
  };
  for (const AppendCase &c : cases) {
    for (const int err : {ENOSPC, EIO}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(err));
      PutLog(c.old);
      InitTextChannel(ch, 0);
      ASSERT_EQ(OpenTextChannel(ch, "LOG.TXT", 1, 0, 0, 1, 0, kTxtAppend, false, kTxtNoDisplay, nullptr, nullptr,
                                false, false),
                0);
      EXPECT_EQ(WriteTextChannel(ch, "first", 0, 0, true), 0);
      OsFailAtChange(1, err);
      EXPECT_NE(WriteTextChannel(ch, " and more", 0, 0, false), 0);  // a line without its end is written at once
      OsFailAtChange(0, 0);
      EXPECT_EQ(ReadAll(P("LOG.TXT")), c.old);
      ClearErrorStack();
      EXPECT_EQ(WriteTextChannel(ch, "later", 0, 0, true), 0);
      EXPECT_EQ(CloseTextChannel(ch, false, false), 0);
      EXPECT_EQ(ReadAll(P("LOG.TXT")), c.kept + "later\r\n");
      ClearErrorStack();
    }
  }
}

// A file there that cannot be looked at (no read right, a failing disk, a folder in its place)
// is neither missing nor empty: the modes that keep an existing file refuse with the file named
// and the disk's answer, leave it as it was and ask nothing.
TEST_F(ChannelTest, AFileThereThatCannotBeLookedAtIsNeverTakenForAMissingOne) {
  struct Cause {
    const char *what;
    int err;  // the open for reading failing with it; 0: a folder in the file's place
  };
  const Cause causes[] = {{"no read right", EACCES}, {"a failing disk", EIO}, {"a folder", 0}};
  for (const Cause &c : causes) {
    for (uint8_t mode : {kTxtAppend, kTxtBackup, kTxtRefuse, kTxtRefuseExists, kTxtAsk}) {
      SCOPED_TRACE(std::string(c.what) + ", mode " + std::to_string(mode));
      fs::remove_all(P("REPORT.TXT"));
      fs::remove(P("REPORT.BAK"));
      if (c.err) Write("REPORT.TXT", "old\r\n");
      else fs::create_directory(P("REPORT.TXT"));
      ClearErrorStack();
      script.asked = 0;
      InitTextChannel(ch, 0);
      if (c.err) OsFailAtRead(1, c.err);
      const int32_t r =
          OpenTextChannel(ch, "REPORT.TXT", 1, 0, 0, 1, 0, mode, false, kTxtNoDisplay, nullptr, nullptr, false, false);
      OsFailAtRead(0, 0);
      if (r == 0) {
        WriteTextChannel(ch, "new", 0, 0, true);
        CloseTextChannel(ch, false, false);
      }
      EXPECT_EQ(r, kTxtErrUnreadable);
      bool told = false;
      for (int i = 1; i <= kErrorStackSlots; ++i)
        if (ErrorSlot(i).id == kTxtErrUnreadable && ErrorSlot(i).extra == "REPORT.TXT" && ErrorSlot(i).ioResult != 0)
          told = true;
      EXPECT_TRUE(told) << "the file and the disk's answer are named";
      if (c.err) EXPECT_EQ(ReadAll(P("REPORT.TXT")), "old\r\n");
      else EXPECT_TRUE(fs::is_directory(P("REPORT.TXT")));
      EXPECT_FALSE(fs::exists(P("REPORT.BAK")));
      EXPECT_EQ(script.asked, 0);
    }
  }
  // Creating anew takes the name whatever was there: it never needs to look.
  fs::remove_all(P("REPORT.TXT"));
  Write("REPORT.TXT", "old\r\n");
  InitTextChannel(ch, 0);
  OsFailAtRead(1, EIO);
  EXPECT_EQ(Listing("REPORT.TXT", kTxtCreate, {"new"}), 0);
  OsFailAtRead(0, 0);
  EXPECT_EQ(ReadAll(P("REPORT.TXT")), "new\r\n");
  ClearErrorStack();
}

TEST_F(ChannelTest, ScratchFileIsCreatedAnewWithoutAQuestion) {
  for (const char *name : {"$LIST.TXT", "sub\\$LIST.TXT", "sub/$LIST.TXT"}) {
    const std::string rel = std::string(name).find("sub") == 0 ? "sub/$LIST.TXT" : "$LIST.TXT";
    Write(rel, "old\r\n");
    for (uint8_t mode : {kTxtAppend, kTxtRefuse, kTxtRefuseExists, kTxtAsk}) {
      EXPECT_EQ(Listing(name, mode, {"new"}), 0) << name << " " << int(mode);
      EXPECT_EQ(ReadAll(P(rel)), "new\r\n") << name;
    }
  }
  EXPECT_EQ(script.asked, 0);
  // A "$" inside a folder name does not make a scratch file.
  Write("$sub/LIST.TXT", "old\r\n");
  EXPECT_EQ(Listing("$sub/LIST.TXT", kTxtRefuse, {"new"}), kTxtErrCancelled);
}

TEST_F(ChannelTest, AppendSearchesTheStartAndPoolFolders) {
  const std::string savedPool = PoolPath;
  Write("pool/LOG.TXT", "old\r\n");
  PoolPath = P("pool") + "/";
  InitTextChannel(ch, 0);
  EXPECT_EQ(OpenTextChannel(ch, "LOG.TXT", 1, 0, 0, 1, 0, kTxtAppend, false, 0, nullptr, nullptr, false, true), 0);
  EXPECT_EQ(WriteTextChannel(ch, "new", 0, 0, true), 0);
  EXPECT_EQ(CloseTextChannel(ch, false, false), 0);
  EXPECT_EQ(ReadAll(P("pool/LOG.TXT")), "old\r\nnew\r\n");
  EXPECT_FALSE(fs::exists(P("LOG.TXT")));
  // Without the search a new file is made in the current folder.
  EXPECT_EQ(Listing("LOG.TXT", kTxtAppend, {"here"}), 0);
  EXPECT_EQ(ReadAll(P("LOG.TXT")), "here\r\n");
  PoolPath = savedPool;
}

TEST_F(ChannelTest, FileErrorsArePassedOnWithTheChannelsPlace) {
  // A folder that does not exist: the file layer's id comes back unchanged.
  int32_t r = Listing("nofolder/X.TXT", kTxtCreate, {"a"});
  EXPECT_EQ(r, 2060203);
  int32_t id = 0, passed = 0, io = 0;
  std::string text;
  ASSERT_TRUE(NextErrorEntry(id, passed, io, text));
  EXPECT_EQ(id, 2060203);
  EXPECT_EQ(passed, kTxtPlaceOpen);
  // A name that breaks the 8.3 rule is refused unless the check is skipped.
  ClearErrorStack();
  EXPECT_NE(Listing("LONGFILENAME.TXT", kTxtCreate, {"a"}), 0);
  EXPECT_FALSE(fs::exists(P("LONGFILENAME.TXT")));
  InitTextChannel(ch, 0);
  EXPECT_EQ(OpenTextChannel(ch, "LONGFILENAME.TXT", 1, 0, 0, 1, 0, kTxtCreate, false, 0, nullptr, nullptr, true,
                            false),
            0);
  EXPECT_EQ(CloseTextChannel(ch, false, false), 0);
  EXPECT_TRUE(fs::exists(P("LONGFILENAME.TXT")));
}

TEST_F(ChannelTest, WriteErrorGives6020103) {
  InitTextChannel(ch, 0);
  ASSERT_EQ(OpenTextChannel(ch, "/dev/full", 1, 0, 0, 1, 0, kTxtCreate, false, 0, nullptr, nullptr, true, false), 0);
  // Without a line end the text goes to the disk at once, so the error shows here.
  EXPECT_EQ(WriteTextChannel(ch, "x", 0, 0, false), kTxtErrWrite);
  EXPECT_EQ(StackIds(), std::vector<int32_t>{kTxtErrWrite});
  CloseTextChannel(ch, false, false);
}

// ---- lines

TEST_F(ChannelTest, LineWithoutLineEndContinuesTheCurrentLine) {
  InitTextChannel(ch, 0);
  ASSERT_EQ(OpenTextChannel(ch, "OUT.TXT", 1, 0, 0, 1, 0, kTxtCreate, true, kTxtEcho, nullptr, nullptr, false, false),
            0);
  EXPECT_EQ(WriteTextChannel(ch, "ab", 0, 0, false), 0);
  EXPECT_EQ(ReadAll(P("OUT.TXT")), "ab");  // flushed, not held back
  EXPECT_EQ(WriteTextChannel(ch, "cd", 0, 0, true), 0);
  EXPECT_EQ(CloseTextChannel(ch, false, false), 0);
  EXPECT_EQ(ReadAll(P("OUT.TXT")), "abcd\r\n");
  const std::vector<std::pair<std::string, bool>> echo{{"ab", false}, {"cd", true}};
  EXPECT_EQ(script.echoTexts, echo);
}

TEST_F(ChannelTest, ConvertFlagTranslatesWholeLines) {
  std::string longLine(300, 'x');
  longLine[0] = '\x81';
  longLine[299] = '\x81';  // beyond 255 characters
  for (uint8_t convert : {0, 1}) {
    script.echoTexts.clear();
    InitTextChannel(ch, convert);
    ASSERT_EQ(OpenTextChannel(ch, "CONV.TXT", 1, 0, 0, 1, 0, kTxtCreate, true, kTxtEcho, nullptr, nullptr, false,
                              false),
              0);
    EXPECT_EQ(WriteTextChannel(ch, "gr\x81n", 0, 0, true), 0);
    EXPECT_EQ(WriteTextChannel(ch, longLine, 0, 0, true), 0);
    EXPECT_EQ(CloseTextChannel(ch, false, false), 0);
    const char u = convert ? '\xFC' : '\x81';
    std::string expectLong = longLine;
    expectLong[0] = expectLong[299] = u;
    EXPECT_EQ(ReadAll(P("CONV.TXT")), std::string("gr") + u + "n\r\n" + expectLong + "\r\n");
    ASSERT_EQ(script.echoTexts.size(), 2u);
    EXPECT_EQ(script.echoTexts[0].first, std::string("gr") + u + "n");
    // The echo takes at most 255 characters of a line.
    EXPECT_EQ(script.echoTexts[1].first, expectLong.substr(0, 255));
  }
}

TEST_F(ChannelTest, CloseInitialisesTheChannelAgain) {
  InitTextChannel(ch, 1);
  RecordingMemo memo;
  ASSERT_EQ(OpenTextChannel(ch, "A.TXT", 1, 0, 0, 1, 0, kTxtCreate, false, kTxtEcho, nullptr, &memo, false, false), 0);
  EXPECT_EQ(CloseTextChannel(ch, false, false), 0);
  EXPECT_EQ(ch.convert, 0);
  EXPECT_TRUE(ch.fileName.empty());
  EXPECT_EQ(ch.memo, nullptr);
  EXPECT_EQ(ch.displayMode, kTxtNoDisplay);
  EXPECT_FALSE(ch.file.os.IsOpen());
}

// ---- display

TEST_F(ChannelTest, WithoutFileAndMemoTheEchoIsUsedWhateverTheMode) {
  for (uint8_t mode : {kTxtNoDisplay, kTxtProgress, kTxtEcho}) {
    script = Script{};
    InitTextChannel(ch, 0);
    ASSERT_EQ(OpenTextChannel(ch, "", 44, 45, 46, 7, 100, kTxtAsk, true, mode, nullptr, nullptr, false, false), 0);
    EXPECT_EQ(script.echoOpened, 1) << int(mode);
    EXPECT_EQ(script.echoCaption, 44);
    EXPECT_EQ(script.echoStep, 7);
    EXPECT_TRUE(script.echoLive);
    EXPECT_EQ(script.countStarted, 0);
    EXPECT_EQ(WriteTextChannel(ch, "line", 3, 4, true), 0);
    EXPECT_EQ(CloseTextChannel(ch, false, true), 0);
    EXPECT_EQ(script.echoClosed, 1);
    EXPECT_TRUE(script.echoWait);
    EXPECT_EQ(script.echoTexts.size(), 1u);
    EXPECT_TRUE(script.steps.empty());
  }
}

TEST_F(ChannelTest, DisplayModesBesideAFile) {
  // Mode 0: the file only.
  EXPECT_EQ(Listing("F.TXT", kTxtCreate, {"a", "b"}), 0);
  EXPECT_EQ(script.echoOpened + script.countStarted, 0);

  // Mode 1: the progress window steps with counter and second value; no echo.
  InitTextChannel(ch, 0);
  ASSERT_EQ(OpenTextChannel(ch, "F.TXT", 44, 45, 46, 10, 250, kTxtCreate, true, kTxtProgress, nullptr, nullptr,
                            false, false),
            0);
  EXPECT_EQ(script.countStarted, 1);
  EXPECT_EQ(script.countCaption, 44);
  EXPECT_EQ(script.countLabel1, 45);
  EXPECT_EQ(script.countLabel3, 46);
  EXPECT_EQ(script.countStep, 10);
  EXPECT_EQ(script.countStart, 0);
  EXPECT_EQ(script.countTotal, 250);
  EXPECT_FALSE(script.countAuto);
  EXPECT_EQ(WriteTextChannel(ch, "a", 1, 17, true), 0);
  EXPECT_EQ(WriteTextChannel(ch, "b", 2, -1, true), 0);
  EXPECT_EQ(CloseTextChannel(ch, false, false), 0);
  const std::vector<std::pair<int32_t, int32_t>> steps{{1, 17}, {2, -1}};
  EXPECT_EQ(script.steps, steps);
  EXPECT_EQ(script.countEnded, 1);
  EXPECT_EQ(script.endMsg, 0);  // no end box from the channel
  EXPECT_EQ(script.echoOpened, 0);
  EXPECT_EQ(ReadAll(P("F.TXT")), "a\r\nb\r\n");

  // Mode 2: the echo beside the file.
  InitTextChannel(ch, 0);
  ASSERT_EQ(OpenTextChannel(ch, "F.TXT", 44, 0, 0, 5, 0, kTxtCreate, false, kTxtEcho, nullptr, nullptr, false, false),
            0);
  EXPECT_EQ(script.echoOpened, 1);
  EXPECT_FALSE(script.echoLive);
  EXPECT_EQ(WriteTextChannel(ch, "c", 0, 0, true), 0);
  EXPECT_EQ(CloseTextChannel(ch, false, false), 0);
  EXPECT_EQ(script.echoClosed, 1);
  EXPECT_EQ(ReadAll(P("F.TXT")), "c\r\n");
}

TEST_F(ChannelTest, MemoTakesTheEchosPlace) {
  RecordingMemo memo;
  InitTextChannel(ch, 1);
  ASSERT_EQ(OpenTextChannel(ch, "", 44, 0, 0, 1, 0, kTxtCreate, true, kTxtNoDisplay, nullptr, &memo, false, false), 0);
  EXPECT_EQ(memo.cleared, 1);
  EXPECT_TRUE(memo.lines.empty());
  std::string longLine(300, 'y');
  EXPECT_EQ(WriteTextChannel(ch, "\x81", 0, 0, true), 0);
  EXPECT_EQ(WriteTextChannel(ch, "part", 0, 0, false), 0);  // a memo line either way
  EXPECT_EQ(WriteTextChannel(ch, longLine, 0, 0, true), 0);
  EXPECT_EQ(CloseTextChannel(ch, false, false), 0);
  EXPECT_EQ(memo.lines, (std::vector<std::string>{"\xFC", "part", longLine}));
  EXPECT_EQ(script.echoOpened, 0);
}

TEST_F(ChannelTest, StopOrCancelShowsAt6020305) {
  // The echo stops at its third line.
  script.echoStopAfter = 2;
  InitTextChannel(ch, 0);
  ASSERT_EQ(OpenTextChannel(ch, "", 1, 0, 0, 1, 0, 0, true, 0, nullptr, nullptr, false, false), 0);
  EXPECT_EQ(WriteTextChannel(ch, "1", 0, 0, true), 0);
  EXPECT_EQ(WriteTextChannel(ch, "2", 0, 0, true), 0);
  EXPECT_EQ(WriteTextChannel(ch, "3", 0, 0, true), kTxtErrStopped);
  EXPECT_EQ(StackIds(), std::vector<int32_t>{kTxtErrStopped});
  CloseTextChannel(ch, false, false);

  // The progress window is cancelled at its second step; the line is in the file.
  script.countCancelAfter = 1;
  InitTextChannel(ch, 0);
  ASSERT_EQ(OpenTextChannel(ch, "C.TXT", 1, 2, 0, 1, 5, kTxtCreate, true, kTxtProgress, nullptr, nullptr, false,
                            false),
            0);
  EXPECT_EQ(WriteTextChannel(ch, "1", 1, 0, true), 0);
  EXPECT_EQ(WriteTextChannel(ch, "2", 2, 0, true), kTxtErrStopped);
  EXPECT_EQ(CloseTextChannel(ch, false, false), 0);
  EXPECT_EQ(ReadAll(P("C.TXT")), "1\r\n2\r\n");

  // No echo window at all.
  script.noEcho = true;
  InitTextChannel(ch, 0);
  ASSERT_EQ(OpenTextChannel(ch, "", 1, 0, 0, 1, 0, 0, true, 0, nullptr, nullptr, false, false), 0);
  EXPECT_EQ(WriteTextChannel(ch, "1", 0, 0, true), kTxtErrStopped);
  EXPECT_EQ(CloseTextChannel(ch, false, false), 0);
}

TEST_F(ChannelTest, FailedOpenStillSetsUpTheDisplay) {
  Write("R.TXT", "old\r\n");
  InitTextChannel(ch, 0);
  EXPECT_EQ(OpenTextChannel(ch, "R.TXT", 1, 2, 0, 1, 5, kTxtRefuse, true, kTxtProgress, nullptr, nullptr, false,
                            false),
            kTxtErrCancelled);
  EXPECT_EQ(script.countStarted, 1);
  EXPECT_EQ(CloseTextChannel(ch, false, false), 0);
  EXPECT_EQ(script.countEnded, 1);
  EXPECT_EQ(ReadAll(P("R.TXT")), "old\r\n");
}

TEST_F(ChannelTest, HeadlessListingToAFileRunsThrough) {
  OpenEchoHook_Set(nullptr);
  StartCountHook_Set(nullptr);
  for (uint8_t mode : {kTxtNoDisplay, kTxtProgress, kTxtEcho}) {
    InitTextChannel(ch, 0);
    ASSERT_EQ(OpenTextChannel(ch, "H.TXT", 1, 2, 3, 1, 3, kTxtCreate, true, mode, nullptr, nullptr, false, false),
              0);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(WriteTextChannel(ch, "L" + std::to_string(i), i, i, true), 0);
    EXPECT_EQ(CloseTextChannel(ch, false, true), 0);
    EXPECT_EQ(ReadAll(P("H.TXT")), "L1\r\nL2\r\nL3\r\n");
  }
  // Display only: the headless echo takes the lines and never blocks.
  InitTextChannel(ch, 0);
  ASSERT_EQ(OpenTextChannel(ch, "", 1, 0, 0, 1, 0, 0, true, 0, nullptr, nullptr, false, false), 0);
  EXPECT_EQ(WriteTextChannel(ch, "x", 0, 0, true), 0);
  EXPECT_EQ(CloseTextChannel(ch, false, true), 0);
  // The headless progress window still counts when asked to.
  auto count = StartCountWindow(nullptr, 1, 2, 0, 1, 0, 10, true, "");
  int32_t c = 4;
  EXPECT_TRUE(count->StepCount(c, 0));
  EXPECT_EQ(c, 5);
}

// ---- the printer

struct PrinterTest : ChannelTest {
  std::string savedPath;
  std::string savedTemp;
  void SetUp() override {
    ChannelTest::SetUp();
    const char *p = std::getenv("PATH");
    savedPath = p ? p : "";
    savedTemp = TempDir;
    fs::create_directories(P("spool"));
    TempDir = P("spool") + "/";
  }
  void TearDown() override {
    setenv("PATH", savedPath.c_str(), 1);
    TempDir = savedTemp;
    ChannelTest::TearDown();
  }
  // A print spooler that keeps its arguments and the file it was given.
  void FakeSpooler(int exitCode) {
    fs::create_directories(P("bin"));
    std::ofstream(P("bin/lp")) << "#!/bin/sh\n"
                               << "printf '%s\\n' \"$@\" > '" << P("lp.args") << "'\n"
                               << "for last; do :; done\n"
                               << "cat \"$last\" > '" << P("lp.data") << "'\n"
                               << "exit " << exitCode << "\n";
    fs::permissions(P("bin/lp"), fs::perms::owner_all);
    setenv("PATH", (P("bin") + ":/usr/bin:/bin").c_str(), 1);
  }
  bool NoPrnFile() {
    for (auto &e : fs::directory_iterator(dir))
      if (UpperCopy(e.path().filename().string()).rfind("PRN", 0) == 0) return false;
    return true;
  }
  bool SpoolEmpty() { return fs::is_empty(P("spool")); }
};

TEST_F(PrinterTest, PrnGoesToTheSpooler) {
  FakeSpooler(0);
  for (const char *name : {"PRN", "prn", " Prn "}) {
    fs::remove(P("lp.data"));
    InitTextChannel(ch, 1);
    ASSERT_EQ(OpenTextChannel(ch, name, 1, 0, 0, 1, 0, kTxtAsk, false, 0, nullptr, nullptr, false, false), 0)
        << name;
    EXPECT_EQ(WriteTextChannel(ch, "Gr\x81\xE1" "e", 0, 0, true), 0);
    EXPECT_EQ(WriteTextChannel(ch, "end", 0, 0, true), 0);
    EXPECT_EQ(CloseTextChannel(ch, true, false), 0);
    EXPECT_EQ(ReadAll(P("lp.data")), "Gr\xFC\xDF" "e\r\nend\r\n\f");  // one form feed at the end
    const std::string args = ReadAll(P("lp.args"));
    EXPECT_EQ(args.rfind("-s\n--\n" + dir + "/spool/", 0), 0u) << args;
    EXPECT_TRUE(NoPrnFile());
    EXPECT_TRUE(SpoolEmpty());
  }
  EXPECT_EQ(script.asked, 0);
}

TEST_F(PrinterTest, NoFormFeedUnlessAsked) {
  FakeSpooler(0);
  InitTextChannel(ch, 0);
  ASSERT_EQ(OpenTextChannel(ch, "PRN", 1, 0, 0, 1, 0, kTxtCreate, false, 0, nullptr, nullptr, false, false), 0);
  EXPECT_EQ(WriteTextChannel(ch, "a", 0, 0, true), 0);
  EXPECT_EQ(CloseTextChannel(ch, false, false), 0);
  EXPECT_EQ(ReadAll(P("lp.data")), "a\r\n");
  // Nothing written and no form feed: no job at all.
  fs::remove(P("lp.data"));
  InitTextChannel(ch, 0);
  ASSERT_EQ(OpenTextChannel(ch, "PRN", 1, 0, 0, 1, 0, kTxtCreate, false, 0, nullptr, nullptr, false, false), 0);
  EXPECT_EQ(CloseTextChannel(ch, false, false), 0);
  EXPECT_FALSE(fs::exists(P("lp.data")));
  EXPECT_TRUE(SpoolEmpty());
}

TEST_F(PrinterTest, WithoutSpoolerPrnIsRefused) {
  fs::create_directories(P("empty"));
  // A program named lp in the current folder is no spooler either.
  std::ofstream(P("lp")) << "#!/bin/sh\nexit 0\n";
  fs::permissions(P("lp"), fs::perms::owner_all);
  setenv("PATH", (P("empty") + "::.").c_str(), 1);
  InitTextChannel(ch, 0);
  EXPECT_EQ(OpenTextChannel(ch, "PRN", 1, 2, 0, 1, 5, kTxtCreate, true, kTxtProgress, nullptr, nullptr, false, false),
            kTxtErrNoSpooler);
  EXPECT_EQ(StackIds(), std::vector<int32_t>{kTxtErrNoSpooler});
  EXPECT_EQ(script.countStarted, 1);  // the display is there all the same
  EXPECT_EQ(WriteTextChannel(ch, "a", 1, 0, true), kTxtErrWrite);
  EXPECT_EQ(CloseTextChannel(ch, true, false), 0);
  fs::remove(P("lp"));
  EXPECT_TRUE(NoPrnFile());
  EXPECT_TRUE(SpoolEmpty());
}

TEST_F(PrinterTest, SpoolerFailureGives6030201) {
  FakeSpooler(1);
  InitTextChannel(ch, 0);
  ASSERT_EQ(OpenTextChannel(ch, "PRN", 1, 0, 0, 1, 0, kTxtCreate, false, 0, nullptr, nullptr, false, false), 0);
  EXPECT_EQ(WriteTextChannel(ch, "a", 0, 0, true), 0);
  EXPECT_EQ(CloseTextChannel(ch, true, false), kTxtErrSpooler);
  EXPECT_EQ(StackIds(), std::vector<int32_t>{kTxtErrSpooler});
  EXPECT_TRUE(SpoolEmpty());
}

TEST_F(PrinterTest, AbandonedPrintJobIsNotLeftBehind) {
  FakeSpooler(0);
  InitTextChannel(ch, 0);
  ASSERT_EQ(OpenTextChannel(ch, "PRN", 1, 0, 0, 1, 0, kTxtCreate, false, 0, nullptr, nullptr, false, false), 0);
  EXPECT_EQ(WriteTextChannel(ch, "a", 0, 0, true), 0);
  EXPECT_FALSE(SpoolEmpty());
  InitTextChannel(ch, 0);
  EXPECT_TRUE(SpoolEmpty());
  EXPECT_FALSE(fs::exists(P("lp.data")));
}

// ---- counter step and the file-exists question

TEST(CountStep, Table) {
  const struct {
    int32_t total, step;
  } cases[] = {{-5, 5},       {0, 5},         {99, 5},           {100, 10},         {999, 10},
               {1000, 100},   {9999, 100},    {10000, 1000},     {99999, 1000},     {100000, 10000},
               {999999, 10000}, {1000000, 100000}, {9999999, 100000}, {10000000, 1000000}, {2147483647, 1000000}};
  for (const auto &c : cases) EXPECT_EQ(CountStep(c.total), c.step) << c.total;
}

TEST_F(ChannelTest, RememberedAnswerSkipsTheQuestion) {
  const struct {
    int32_t remembered;
    bool asked;
    uint8_t answer;
  } cases[] = {{33, false, 2}, {1, false, 0}, {49, false, 3}, {32, true, 0}, {0, true, 0}};
  for (const auto &c : cases) {
    script.asked = 0;
    script.answer = 0;
    int32_t remembered = c.remembered;
    uint8_t answer = 99;
    AskExistingFile(nullptr, "X.TXT", 2, answer, 0, &remembered);
    EXPECT_EQ(script.asked == 1, c.asked) << c.remembered;
    EXPECT_EQ(answer, c.answer) << c.remembered;
    if (c.asked) {
      EXPECT_EQ(script.askRemembered, &remembered);
    }
  }
  script.asked = 0;
  script.answer = 2;
  uint8_t answer = 0;
  AskExistingFileText(6, "Replace the index?", answer, nullptr, nullptr);
  EXPECT_EQ(script.asked, 1);
  EXPECT_TRUE(script.askHadQuestion);
  EXPECT_EQ(script.askQuestion, "Replace the index?");
  EXPECT_EQ(script.askFlags, 6);
  EXPECT_EQ(answer, 2);
}

}  // namespace
