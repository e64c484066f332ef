// The text editor connected: a memo of the demonstration table, the typed ED, and CREATE,
// MODIFY STRUCTURE and EDIT STRUCTURE through the field-list editor, each read back by an
// outside reader (python3-dbfread, GDAL's ogrinfo).
// The engine's headers name members "slots", which Qt defines as a macro: they come first.
#include "commands/HDCom_testutil.h"
#include "commands/hdapp4.h"
#include "engine/HDMemo.h"
#include "engine/HDStruct.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "engine/win/HDMemo.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/win/HWTEdit2.h"
#include "support/win/HWhooks.h"
#include "support/win/win_paced_keys.h"
#include "support/win/win_test_util.h"

namespace {

namespace fs = std::filesystem;
using comtest::CommandTest;
using tabletest::ProgramAvailable;
using tabletest::RunProgram;
using wintest::ModalAnswer;

class TextEditorHooks : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    savedAppend_ = StructureAppendHook;
    InstallAppendHooks();  // the record copy of a structure change
    InstallWindowHooks();
    InstallTextEditorHooks();
  }
  void TearDown() override {
    RemoveTextEditorHooks();
    RemoveWindowHooks();
    StructureAppendHook = savedAppend_;
    CommandTest::TearDown();
  }
  int32_t (*savedAppend_)(WorkArea *, const std::string &, void *) = nullptr;
  // Answers the editor that the next step opens: act sees it, checks it and closes it.
  static std::unique_ptr<ModalAnswer> Answer(std::function<void(TEditText *)> act) {
    return std::make_unique<ModalAnswer>("TEditText", [act](QWidget *w) { act(static_cast<TEditText *>(w)); });
  }
  // Types text at the end of the editor's text, a new line first.
  static void AppendLine(TEditText *e, const QString &text) {
    e->MemPrg->moveCursor(QTextCursor::End);
    QTest::keyClick(e->MemPrg, Qt::Key_Return);
    // The test's key table knows ASCII only: other characters arrive as pasted text.
    bool ascii = true;
    for (QChar c : text) ascii = ascii && c.unicode() < 128;
    if (ascii) QTest::keyClicks(e->MemPrg, text);
    else e->MemPrg->insertPlainText(text);
  }
  std::string Ogrinfo(const std::string &table) {
    std::string out;
    EXPECT_EQ(RunProgram({"ogrinfo", "-ro", "-al", "-so", Path(table)}, out), 0) << out;
    return out;
  }
  static bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }
};

TEST_F(TextEditorHooks, SpeciesMemoEditedSavedAndReadBack) {
  for (const char *f : {"SPECIES.DBF", "SPECIES.DBT"})
    fs::copy_file(fs::path(VX_SOURCE_DIR) / "data" / "demo" / f, dir_ / f);
  ASSERT_EQ(Run("USE SPECIES"), 0);
  const int notes = 7;
  std::vector<uint8_t> rec(static_cast<size_t>(area->recordLength) + 1, ' ');
  ASSERT_EQ(ReadRecord(area, 1, rec.data()), 0);
  std::vector<uint8_t> buf(kMemoBufferSize);
  int32_t length = kMemoBufferSize;
  ASSERT_EQ(ReadMemo(area, rec.data(), notes, buf.data(), length), 0);
  const std::string before(buf.begin(), buf.begin() + length);
  ASSERT_FALSE(before.empty());

  auto answer = Answer([&](TEditText *e) {
    EXPECT_EQ(e->Caption(), "NOTES");
    EXPECT_FALSE(e->MemPrg->isReadOnly());
    // The memo shown in the Windows code page.
    std::string first = TranslatedCopy(before.substr(0, before.find('\r')), kOemToAnsi);
    ASSERT_FALSE(e->Lines().empty());
    EXPECT_EQ(e->Lines()[0], first);
    AppendLine(e, QStringLiteral("Revidiert: Zyg\u00E6na M\u00FCller"));
    e->Button1->click();
  });
  bool editable = true;
  ASSERT_EQ(EditMemoField(area, rec.data(), notes, 0, 10, "NOTES", editable, nullptr), 0);
  EXPECT_TRUE(answer->Done());
  EXPECT_TRUE(editable);
  ASSERT_EQ(WriteRecord(area, 1, rec.data()), 0);

  length = kMemoBufferSize;
  ASSERT_EQ(ReadMemo(area, rec.data(), notes, buf.data(), length), 0);
  const std::string after(buf.begin(), buf.begin() + length);
  EXPECT_EQ(after, before + "\r\nRevidiert: Zyg\x91na M\x81ller");

  ASSERT_EQ(Run("USE"), 0);
  std::string out;
  if (RunProgram({"/usr/bin/python3", "-c", "import dbfread"}, out) != 0)
    GTEST_SKIP() << "python3-dbfread missing (scripts/setup.sh test)";
  // dbfread opens the table as a whole and follows the field to the edited memo.
  const char *script =
      "import sys, dbfread\n"
      "r = next(iter(dbfread.DBF(sys.argv[1], encoding='cp437')))\n"
      "sys.stdout.buffer.write(r['NOTES'].split('\\r\\n')[-1].encode('utf-8'))\n";
  ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c", script, Path("SPECIES.DBF")}, out), 0) << out;
  EXPECT_EQ(out, "Revidiert: Zyg\xC3\xA6na M\xC3\xBCller");
}

TEST_F(TextEditorHooks, MemoLinesOfOtherWritersAndMemosTooLongToSave) {
  for (const char *f : {"SPECIES.DBF", "SPECIES.DBT"})
    fs::copy_file(fs::path(VX_SOURCE_DIR) / "data" / "demo" / f, dir_ / f);
  ASSERT_EQ(Run("USE SPECIES"), 0);
  const int notes = 7;
  std::vector<uint8_t> rec(static_cast<size_t>(area->recordLength) + 1, ' ');
  ASSERT_EQ(ReadRecord(area, 4, rec.data()), 0);  // a species without a note
  struct Case {
    std::string stored;
    bool readOnly;
  };
  for (const Case &c : {Case{"one\ntwo\n\nthree", false}, Case{std::string(65000, 'w'), true}}) {
    WriteFile("IN.TXT", c.stored);
    ASSERT_EQ(FileToMemo(area, rec.data(), notes, Path("IN.TXT"), 0), 0);
    auto answer = Answer([&](TEditText *e) {
      EXPECT_EQ(e->MemPrg->isReadOnly(), c.readOnly);
      if (!c.readOnly) EXPECT_EQ(e->Lines(), (EditLines{"one", "two", " ", "three"}));
      QTest::keyClicks(e->MemPrg, "x");
      EXPECT_EQ(e->Button1->isEnabled(), !c.readOnly);
      e->Button2->click();
    });
    bool editable = true;
    EXPECT_EQ(EditMemoField(area, rec.data(), notes, 0, 10, "NOTES", editable, nullptr), 0);
    EXPECT_TRUE(answer->Done());
    EXPECT_FALSE(editable);
    ClearErrorStack();
  }
}

TEST_F(TextEditorHooks, TypedEdEditsATextFile) {
  WriteFile("NOTE.TXT", "alpha\nbeta \x81\n");  // Linux line ends, code page 437
  auto answer = Answer([](TEditText *e) {
    EXPECT_EQ(e->Caption(), "NOTE.TXT");
    EXPECT_EQ(e->Lines(), (EditLines{"alpha", "beta \xFC"}));
    AppendLine(e, QStringLiteral("gamma|"));
    e->Button1->click();
  });
  EXPECT_EQ(Run("ED NOTE.TXT"), 0);
  EXPECT_TRUE(answer->Done());
  EXPECT_EQ(comtest::ReadText(dir_ / "NOTE.TXT"),
            std::string("alpha\r\nbeta \x81\r\ngamma") + static_cast<char>(AnsiToOemTable[0xA6]) + "\x1A");
  EXPECT_EQ(comtest::ReadText(dir_ / "NOTE.BAK"), "alpha\nbeta \x81\n");

  // Closed without a change: the file stays as it is.
  auto look = Answer([](TEditText *e) { e->Button2->click(); });
  EXPECT_EQ(Run("ED NOTE.TXT"), 0);
  EXPECT_TRUE(look->Done());
  EXPECT_EQ(comtest::ReadText(dir_ / "NOTE.BAK"), "alpha\nbeta \x81\n");
}

// A file the editor loads as it is (the taxonomy's own files, a search's output) is saved as it
// is: an edit changes no letter the person did not touch.
TEST_F(TextEditorHooks, AFileLoadedAsItIsIsSavedAsItIs) {
  WriteFile("PICK.TXT", "H\xF6hle\r\n\xC4rger \x84\r\n");  // Windows-1252 letters and a quote mark
  auto answer = Answer([](TEditText *e) {
    EXPECT_EQ(e->Lines(), (EditLines{"H\xF6hle", "\xC4rger \x84"}));
    AppendLine(e, QString::fromUtf8("K\xC3\xB6ln"));
    e->Button1->click();
  });
  EXPECT_EQ(EditTextFile("PICK.TXT", std::string(), false, nullptr, false, false), 0);
  EXPECT_TRUE(answer->Done());
  EXPECT_EQ(comtest::ReadText(dir_ / "PICK.TXT"), "H\xF6hle\r\n\xC4rger \x84\r\nK\xF6ln\x1A");
}

// A command file written in the editor runs as it was typed there: names of folders and texts
// with letters beyond ASCII reach DO as shown (DO reads a command file as a typed line).
TEST_F(TextEditorHooks, ACommandFileWrittenWithEdRunsWhatItShows) {
  const fs::path folder = dir_ / "G\xC3\xA4rten";  // Gärten
  fs::create_directories(folder);
  MakePeople("G\xC3\xA4rten/PEOPLE.DBF");
  WriteFile("START.HPR", "; made by hand\r\nUSE G\xE4rten/PEOPLE\r\n");  // Windows-1252, as DO reads it
  auto answer = Answer([](TEditText *e) {
    EXPECT_EQ(e->Lines(), (EditLines{"; made by hand", "USE G\xE4rten/PEOPLE"}));
    AppendLine(e, QString::fromUtf8("COPY TO G\xC3\xA4rten/KOPIE FOR CITY = 'K\xC3\xB6ln'"));
    e->Button1->click();
  });
  EXPECT_EQ(Run("ED START.HPR"), 0);
  EXPECT_TRUE(answer->Done());
  EXPECT_EQ(comtest::ReadText(dir_ / "START.HPR"),
            "; made by hand\r\nUSE G\xE4rten/PEOPLE\r\nCOPY TO G\xE4rten/KOPIE FOR CITY = 'K\xF6ln'\x1A");
  ClearErrorStack();
  wintest::ModalWatchdog watchdog(wintest::kStateMs);  // a failing line's box, unanswered
  EXPECT_EQ(Run("DO START"), 0) << ErrorSlot(1).extra;
  EXPECT_FALSE(watchdog.Bit());
  EXPECT_TRUE(fs::exists(folder / "KOPIE.DBF"));
  EXPECT_FALSE(fs::exists(dir_ / "G\xE2\x80\x9Erten"));  // G„rten: the letter taken for a quote mark
}

TEST_F(TextEditorHooks, EdWithAMaskStaysCancelled) {
  for (const char *line : {"ED *.TXT", "ED"}) {
    ClearErrorStack();
    EXPECT_EQ(Run(line), 34020805) << line;
  }
}

TEST_F(TextEditorHooks, ModifyStructureThroughTheEditor) {
  MakePeople();
  ASSERT_EQ(Run("USE PEOPLE"), 0);
  auto answer = Answer([](TEditText *e) {
    EXPECT_EQ(e->Caption().substr(0, MsgText(230).size() + 3), MsgText(230) + " : ");
    EXPECT_EQ(e->Lines(), (EditLines{"NAME,C,12", "AGE,N,3,0", "WEIGHT,N,6,2", "CITY,C,10"}));
    AppendLine(e, QStringLiteral("ZIP,C,5"));
    e->Button1->click();
  });
  ASSERT_EQ(Run("MODIFY STRUCTURE"), 0);
  EXPECT_TRUE(answer->Done());
  ASSERT_EQ(Run("USE"), 0);
  if (!ProgramAvailable("ogrinfo")) GTEST_SKIP() << "ogrinfo (gdal-bin) missing";
  const std::string out = Ogrinfo("PEOPLE.DBF");
  EXPECT_TRUE(Has(out, "Feature Count: 8")) << out;
  EXPECT_TRUE(Has(out, "ZIP: String (5.0)")) << out;
  EXPECT_TRUE(Has(out, "WEIGHT: Real (6.2)")) << out;
}

TEST_F(TextEditorHooks, CreateThroughTheEditor) {
  auto answer = Answer([](TEditText *e) {
    EXPECT_EQ(e->Lines(), EditLines{"KEYFLD,N,10,0"});
    AppendLine(e, QStringLiteral("TAXON,C,40"));
    e->Button1->click();
  });
  ASSERT_EQ(Run("CREATE FINDS"), 0);
  EXPECT_TRUE(answer->Done());
  ASSERT_EQ(Run("USE"), 0);
  if (!ProgramAvailable("ogrinfo")) GTEST_SKIP() << "ogrinfo (gdal-bin) missing";
  const std::string out = Ogrinfo("FINDS.DBF");
  EXPECT_TRUE(Has(out, "KEYFLD: Real (10.0)") || Has(out, "KEYFLD: Integer")) << out;
  EXPECT_TRUE(Has(out, "TAXON: String (40.0)")) << out;
}

TEST_F(TextEditorHooks, EditStructureRenamesAndCancelChangesNothing) {
  MakePeople();
  ASSERT_EQ(Run("USE PEOPLE"), 0);
  const std::string before = comtest::ReadText(dir_ / "PEOPLE.DBF");
  auto cancel = Answer([](TEditText *e) {
    EXPECT_EQ(e->Caption(), MsgText(229) + " : PEOPLE.DBF");
    QTest::keyClick(e->MemPrg, Qt::Key_Escape);
  });
  EXPECT_EQ(Run("EDIT STRUCTURE"), 0);
  EXPECT_TRUE(cancel->Done());
  EXPECT_FALSE(ErrorPending());
  EXPECT_EQ(comtest::ReadText(dir_ / "PEOPLE.DBF"), before);
  // OK on the list as it was: nothing to do, and nothing failed.
  auto ok = Answer([](TEditText *e) { e->Button2->click(); });
  EXPECT_EQ(Run("EDIT STRUCTURE"), 0);
  EXPECT_TRUE(ok->Done());
  EXPECT_FALSE(ErrorPending());
  EXPECT_EQ(comtest::ReadText(dir_ / "PEOPLE.DBF"), before);

  auto rename = Answer([](TEditText *e) {
    EXPECT_EQ(e->Lines(), (EditLines{"NAME,C", "AGE,N", "WEIGHT,N", "CITY,C"}));
    e->MemPrg->moveCursor(QTextCursor::End);
    for (int i = 0; i < 6; ++i) QTest::keyClick(e->MemPrg, Qt::Key_Backspace);
    QTest::keyClicks(e->MemPrg, QStringLiteral("TOWN,C"));
    e->Button1->click();
  });
  ASSERT_EQ(Run("EDIT STRUCTURE"), 0);
  EXPECT_TRUE(rename->Done());
  ASSERT_EQ(Run("USE"), 0);
  if (!ProgramAvailable("ogrinfo")) GTEST_SKIP() << "ogrinfo (gdal-bin) missing";
  const std::string out = Ogrinfo("PEOPLE.DBF");
  EXPECT_TRUE(Has(out, "TOWN: String (10.0)")) << out;
  EXPECT_FALSE(Has(out, "CITY")) << out;
}

// Leaving the field list without a change is no failure by any path: the command gives 0,
// leaves nothing on the error stack (so no box and no "Error") and the table as it was.
TEST_F(TextEditorHooks, FieldListLeftWithoutAChangeIsNoError) {
  MakePeople();
  ASSERT_EQ(Run("USE PEOPLE"), 0);
  const std::string before = comtest::ReadText(dir_ / "PEOPLE.DBF");
  struct Way {
    const char *name;
    std::function<void(TEditText *)> leave;
  };
  const Way ways[] = {
      {"Esc", [](TEditText *e) { EXPECT_TRUE(wintest::DriveWindow(e).Key(Qt::Key_Escape)); }},
      {"Cancel after x and BackSpace",
       [](TEditText *e) {
         wintest::DriveWindow d(e);
         EXPECT_TRUE(d.Key(Qt::Key_End, Qt::ControlModifier));
         EXPECT_TRUE(d.Key(Qt::Key_X));
         EXPECT_TRUE(d.Key(Qt::Key_Backspace));
         EXPECT_TRUE(wintest::DriveWindow::Click(e->Button2));
       }},
      {"frame's close", [](TEditText *e) { EXPECT_TRUE(wintest::DriveWindow(e).CloseByFrame()); }},
  };
  for (const char *command : {"MODIFY STRUCTURE", "EDIT STRUCTURE"}) {
    for (const Way &way : ways) {
      SCOPED_TRACE(std::string(command) + ", " + way.name);
      ClearErrorStack();
      auto answer = Answer(way.leave);
      EXPECT_EQ(Run(command), 0);
      EXPECT_TRUE(answer->Done());
      EXPECT_FALSE(ErrorPending());
      EXPECT_EQ(comtest::ReadText(dir_ / "PEOPLE.DBF"), before);
    }
  }
  ASSERT_EQ(Run("USE"), 0);
  if (!ProgramAvailable("ogrinfo")) GTEST_SKIP() << "ogrinfo (gdal-bin) missing";
  const std::string out = Ogrinfo("PEOPLE.DBF");
  EXPECT_TRUE(Has(out, "Feature Count: 8")) << out;
  EXPECT_TRUE(Has(out, "CITY: String (10.0)")) << out;
}

}  // namespace
