// File and folder names with letters beyond ASCII in programs. Program text and the text a
// program keeps in its symbols are in code page 437, as table data is; a name reaches the disk
// as written (UTF-8 there), and a name the system gives (a file search, a dialog, a folder)
// comes into a symbol such that the program can hand it on as a name again.
#include "commands/HDPrgAsk.h"
#include "commands/HDSettings.h"
#include "commands/hdapp4.h"
#include "engine/HDIbuild.h"
#include "platform/os/osnames.h"
#include "tests/commands/HDPrg_testutil.h"

namespace {

namespace fs = std::filesystem;
using comtest::ReadText;

// One letter in the program's code page and on disk, in lower and upper case (the compiler
// upper-cases a bare operand).
struct Letter {
  const char *oem;
  const char *utf8, *utf8Upper;
};
const Letter kLetters[] = {
    {"\x84", "\xC3\xA4", "\xC3\x84"},  // ä
    {"\x94", "\xC3\xB6", "\xC3\x96"},  // ö
    {"\x81", "\xC3\xBC", "\xC3\x9C"},  // ü
    {"\xE1", "\xC3\x9F", "\xC3\x9F"},  // ß
    {"\x82", "\xC3\xA9", "\xC3\x89"},  // é
    {"\xA4", "\xC3\xB1", "\xC3\x91"},  // ñ
    {"\xA1", "\xC3\xAD", "\xC3\x8D"},  // í
    {"\xFB", "\xC5\xBE", "\xC5\xBD"},  // ž: code page 437 has no ž; its byte for Windows-1252's
};

// The stem "@" stands for in the program's code page, on disk, and on disk upper-cased.
struct Stems {
  std::string program, disk, diskUpper;
};
Stems StemsOf(const Letter &l) {
  return {std::string("g") + l.oem + "rten", std::string("g") + l.utf8 + "rten",
          std::string("G") + l.utf8Upper + "RTEN"};
}

std::string Filled(std::string text, const std::string &stem) {
  for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + stem.size()))
    text.replace(at, 1, stem);
  return text;
}

class ProgramNames : public prgtest::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    InitIndexBuilding();
    InstallAppendHooks();
    savedIndexCount_ = IndexCount;
  }
  void TearDown() override {
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
    area = nullptr;
    IndexCount = savedIndexCount_;
    ProgramDialogHooks_Set({});
    ProgramTest::TearDown();
  }
  // Runs the program; its report when it failed, else "".
  std::string Failure(const std::string &text) {
    std::string report;
    if (RunText(text, &report) == 0) return "";
    return report.empty() ? "failed" : report;
  }
  void CloseAll() {
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
    area = nullptr;
  }
  // The live records of a table as python3-dbfread reads them; "<no dbfread>" without it.
  // The entry of folder named name whatever its case (tables may be named upper-cased);
  // the path as given when there is none.
  static fs::path Found(const fs::path &folder, const std::string &name) {
    std::string want;
    if (OsUtf8ToAnsi(name, want))
      for (const auto &e : fs::directory_iterator(folder)) {
        std::string have;
        if (OsUtf8ToAnsi(e.path().filename().string(), have) && OsSameNameCaseBlind(have, want)) return e.path();
      }
    return folder / name;
  }
  static std::string DbfRecords(const fs::path &table) {
    std::string out;
    if (tabletest::RunProgram({"/usr/bin/python3", "-c", "import dbfread"}, out) != 0) return "<no dbfread>";
    tabletest::RunProgram({"/usr/bin/python3", "-c",
                           "import sys, dbfread\n"
                           "t = dbfread.DBF(sys.argv[1], encoding='cp437')\n"
                           "print(','.join(r['NAME'] for r in t))",
                           table.string()},
                          out);
    return out;
  }
  int32_t savedIndexCount_ = 0;
};

// The rows' view of the fixture.
class ProgramNameRows : public ProgramNames {
 public:
  using ProgramNames::DbfRecords;
  using ProgramNames::Found;
  using ProgramNames::MakePeople;
  using ProgramNames::WriteFile;
  fs::path Dir() const { return dir_; }
  static std::string Symbol(const std::string &name) { return Sym(name); }
};

// A statement that takes a file or folder name, with what it finds or leaves on disk.
struct NameRow {
  const char *what;
  void (*prepare)(ProgramNameRows &, const Stems &);
  const char *program;  // "@" is the stem in the program's code page
  void (*check)(ProgramNameRows &, const Stems &);
};

void Nothing(ProgramNameRows &, const Stems &) {}
void InFolder(ProgramNameRows &t, const Stems &s) { fs::create_directory(t.Dir() / (s.disk + "D")); }

const NameRow kRows[] = {
    {"TXT.CR, a bare name (upper-cased)", Nothing, "TXT.CR @.TXT\nTXT.WL 'x'\nTXT.CL\n",
     [](ProgramNameRows &t, const Stems &s) {
       EXPECT_EQ(ReadText(ProgramNameRows::Found(t.Dir(), s.diskUpper + ".TXT")), "x\r\n");
     }},
    {"TXT.CR, a computed name", Nothing, "TXT.CR &'@.txt'\nTXT.WL 'x'\nTXT.CL\n",
     [](ProgramNameRows &t, const Stems &s) {
       EXPECT_EQ(ReadText(t.Dir() / (s.disk + ".txt")), "x\r\n");
     }},
    {"TXT.OP and TXT.RD",
     [](ProgramNameRows &t, const Stems &s) { t.WriteFile(s.disk + ".txt", "zeile\r\n"); },
     "DEFINE A,C,1041\nTXT.OP @.TXT\nTXT.RD A\n",
     [](ProgramNameRows &, const Stems &) { EXPECT_EQ(ProgramNameRows::Symbol("A"), "zeile"); }},
    // A new file's own name keeps to the DOS characters (the name check); its folder need not.
    {"STRM", InFolder, "STRM &'@D/AUS.LST',O\nOUTL 'y'\nSTRM\n",
     [](ProgramNameRows &t, const Stems &s) {
       EXPECT_NE(ReadText(t.Dir() / (s.disk + "D") / "AUS.LST").find('y'), std::string::npos);
     }},
    {"FILEX, FSIZE and FDATE",
     [](ProgramNameRows &t, const Stems &s) { t.WriteFile(s.disk + ".txt", "12345"); },
     "DEFINE E,I,1041,,0\nDEFINE S,I,1041\nDEFINE D,I,1041\nFILEX @.TXT\nJNE NO\nMOV E,1\n:NO\nFSIZE @.TXT,S\n"
     "FDATE @.TXT,D\n",
     [](ProgramNameRows &, const Stems &) {
       EXPECT_EQ(ProgramNameRows::Symbol("E"), "1");
       EXPECT_EQ(ProgramNameRows::Symbol("S"), "5");
       EXPECT_GT(std::stoi(ProgramNameRows::Symbol("D")), 0);
     }},
    {"FDEL",
     [](ProgramNameRows &t, const Stems &s) { t.WriteFile(s.disk + ".txt", "x"); },
     "FDEL @.TXT\n",
     [](ProgramNameRows &t, const Stems &s) {
       EXPECT_FALSE(fs::exists(t.Dir() / (s.disk + ".txt")));
     }},
    {"CPF and RNF",
     [](ProgramNameRows &t, const Stems &s) {
       t.WriteFile(s.disk + ".txt", "inhalt");
       fs::create_directory(t.Dir() / (s.disk + "D"));
     },
     "CPF @.TXT,&'@D/',KOPIE.TXT\nRNF @.TXT,&'n@.txt'\n",
     [](ProgramNameRows &t, const Stems &s) {
       EXPECT_EQ(ReadText(t.Dir() / (s.disk + "D") / "KOPIE.TXT"), "inhalt");
       EXPECT_EQ(ReadText(t.Dir() / ("n" + s.disk + ".txt")), "inhalt");
       EXPECT_FALSE(fs::exists(t.Dir() / (s.disk + ".txt")));
     }},
    {"MD and CD", Nothing, "MD &'@D'\nCD &'@D'\nTXT.CR DRIN.TXT\nTXT.CL\nCD ..\n",
     [](ProgramNameRows &t, const Stems &s) {
       EXPECT_TRUE(fs::exists(t.Dir() / (s.disk + "D") / "DRIN.TXT"));
     }},
    {"FFND finds the name, the mask has the letter, and the found name opens",
     [](ProgramNameRows &t, const Stems &s) { t.WriteFile(s.disk + ".txt", "gefunden\r\n"); },
     "DEFINE N,C,1041\nDEFINE M,C,1041\nDEFINE A,C,1041\nFFND G*.TXT,N\nFFND @*,M\nTXT.OP &N\nTXT.RD A\n",
     [](ProgramNameRows &, const Stems &s) {
       EXPECT_EQ(ProgramNameRows::Symbol("N"), s.program + ".txt");
       EXPECT_EQ(ProgramNameRows::Symbol("M"), s.program + ".txt");
       EXPECT_EQ(ProgramNameRows::Symbol("A"), "gefunden");
     }},
    // Tables are named in DOS characters (the name check); their folders need not be.
    {"FILE, CPY and CPS; POB",
     [](ProgramNameRows &t, const Stems &s) {
       InFolder(t, s);
       t.MakePeople(s.disk + "D/PEOPLE.DBF");
     },
     "DEFINE P,I,1041,,0\nFILE @D/PEOPLE\nPOB PEOPLE\nJNE NO\nMOV P,1\n:NO\nCPY &'@D/KOPIE'\nCPS &'@D/LEER'\n",
     [](ProgramNameRows &t, const Stems &s) {
       EXPECT_EQ(ProgramNameRows::Symbol("P"), "1");
       WorkArea *none = nullptr;
       CloseAllWorkAreas(none);
       const fs::path folder = t.Dir() / (s.disk + "D");
       EXPECT_TRUE(fs::exists(ProgramNameRows::Found(folder, "LEER.DBF")));
       const fs::path table = ProgramNameRows::Found(folder, "KOPIE.DBF");
       ASSERT_TRUE(fs::exists(table)) << table;
       const std::string records = ProgramNameRows::DbfRecords(table);
       if (records != "<no dbfread>") EXPECT_EQ(records, "Anna,Bert,Dora,Emil,Fritz,Gerd,Hanna\n") << table;
     }},
    {"OPEN, ADDR into the table named",
     [](ProgramNameRows &t, const Stems &s) {
       InFolder(t, s);
       t.MakePeople(s.disk + "D/ZIEL.DBF");
       t.MakePeople("QUELLE.DBF");
     },
     "FILE QUELLE\nSFLT AGE>80\nADDR &'@D/ZIEL'\nCFLT\nSLN\nOPEN @D/ZIEL\n",
     [](ProgramNameRows &t, const Stems &s) {
       WorkArea *none = nullptr;
       CloseAllWorkAreas(none);
       const std::string records = ProgramNameRows::DbfRecords(t.Dir() / (s.disk + "D") / "ZIEL.DBF");
       if (records != "<no dbfread>") EXPECT_EQ(records, "Anna,Bert,Dora,Emil,Fritz,Gerd,Hanna,Hanna\n");
     }},
    {"INDEX and USEIND",
     [](ProgramNameRows &t, const Stems &s) {
       InFolder(t, s);
       t.MakePeople("PEOPLE.DBF");
     },
     "FILE PEOPLE\nINDEX NAME,@D/NAMEN,O\nUSEIND\nUSEIND @D/NAMEN\n",
     [](ProgramNameRows &t, const Stems &s) {
       EXPECT_TRUE(fs::exists(ProgramNameRows::Found(t.Dir() / (s.disk + "D"), "NAMEN.FIX")));
     }},
    {"OPT.WR and OPT.RD", Nothing,
     "OPT.INI 2,'x'\nOPT.WR &'@.opt'\nOPT.RD &'@.opt'\n",
     [](ProgramNameRows &t, const Stems &s) {
       EXPECT_EQ(ReadText(t.Dir() / (s.disk + ".opt")), "1,0\r\n2,0\r\n");
     }},
};

TEST_F(ProgramNameRows, StatementsTakeNamesAsWritten) {
  for (const Letter &l : kLetters) {
    const Stems s = StemsOf(l);
    for (const NameRow &row : kRows) {
      SCOPED_TRACE(std::string(row.what) + " / " + s.disk);
      row.prepare(*this, s);
      EXPECT_EQ(Failure(Filled(row.program, s.program)), "");
      row.check(*this, s);
      CloseAll();
      ReleaseSymbols(nullptr, false, 1041);
      for (const auto &e : fs::directory_iterator(Dir()))
        if (e.path().filename() != "T.PRF") fs::remove_all(e.path());
    }
  }
}

// The dialogs give names in the system's code page: a symbol gets them as program text, and
// the start folder and name a symbol holds reach the dialog as names.
std::string g_start, g_startName;
std::string g_pick;

TEST_F(ProgramNames, DialogNamesComeAndGoAsProgramText) {
  ProgramDialogHooks h;
  h.folder = [](const std::string &start, bool, WindowHandle) {
    g_start = start;
    return g_pick + "/";
  };
  h.files = [](const FilePickRequest &r, std::vector<FileSelectPick> &p, WindowHandle) {
    g_start = r.folder;
    g_startName = r.fileName;
    p.push_back({g_pick + "/", "x.txt"});
    return true;
  };
  ProgramDialogHooks_Set(h);
  for (const Letter &l : kLetters) {
    const Stems s = StemsOf(l);
    SCOPED_TRACE(s.disk);
    std::string ansi;
    ASSERT_TRUE(OsUtf8ToAnsi(s.disk, ansi));
    fs::create_directory(dir_ / (s.disk + "D"));
    WriteFile(s.disk + "D/x.txt", "drin\r\n");
    g_pick = OsToSystemName(dir_.string()) + "/" + ansi + "D";
    g_start.clear();
    EXPECT_EQ(Failure(Filled("DEFINE FN,C,1041,,'@S'\nDEFINE A,C,1041\nDSEL FN\n"
                             "TXT.OP &FN+'x.txt'\nTXT.RD A\n",
                             s.program)),
              "");
    EXPECT_EQ(g_start, ansi + "S");
    EXPECT_EQ(Sym("A"), "drin");
    ReleaseSymbols(nullptr, false, 1041);
    g_start.clear();
    EXPECT_EQ(Failure(Filled("DEFINE FN,C,1041\nDEFINE A,C,1041\nFSEL FN,&'@N.txt',&'@S'\nTXT.OP &FN\nTXT.RD A\n",
                             s.program)),
              "");
    EXPECT_EQ(g_start, ansi + "S");
    EXPECT_EQ(g_startName, ansi + "N.txt");
    EXPECT_EQ(Sym("A"), "drin");
    ReleaseSymbols(nullptr, false, 1041);
    EXPECT_EQ(Failure(Filled("DEFINE FM[3],C,1041\nDEFINE A,C,1041\nMFSEL FM,'*.txt',''\nTXT.OP &FM[1]\nTXT.RD A\n",
                             s.program)),
              "");
    EXPECT_EQ(Sym("A"), "drin");
    ReleaseSymbols(nullptr, false, 1041);
    fs::remove_all(dir_ / (s.disk + "D"));
  }
}

// The current folder as programs read it (CURRDIR) is program text: written back as a name it
// is the same folder.
TEST_F(ProgramNames, TheCurrentFolderComesAsProgramText) {
  for (const Letter &l : kLetters) {
    const Stems s = StemsOf(l);
    SCOPED_TRACE(s.disk);
    fs::create_directory(dir_ / s.disk);
    EXPECT_EQ(Failure(Filled("DEFINE C,C,1041\nCD &'@'\nMOV C,CURRDIR\nTXT.CR &C+'/HIER.TXT'\nTXT.CL\nCD ..\n",
                             s.program)),
              "");
    EXPECT_TRUE(fs::exists(dir_ / s.disk / "HIER.TXT"));
    const std::string c = Sym("C");
    EXPECT_EQ(c.substr(c.size() - std::min(c.size(), s.program.size())), s.program);
    ReleaseSymbols(nullptr, false, 1041);
    fs::current_path(dir_);
    fs::remove_all(dir_ / s.disk);
  }
}

// A folder setting is a name: SSYS takes it from program text and GSYS gives it back as
// program text, so the folder read back is the folder set.
TEST_F(ProgramNames, AFolderSettingComesAndGoesAsProgramText) {
  const std::string kept = DocumentDirectory;
  for (const Letter &l : kLetters) {
    const Stems s = StemsOf(l);
    SCOPED_TRACE(s.disk);
    fs::create_directory(dir_ / s.disk);
    EXPECT_EQ(Failure(Filled("DEFINE G,C,1041\nSSYS 111,'" + dir_.string() + "/@'\nGSYS 111,G\n"
                             "TXT.CR &TRIM(G)+'/HIER.TXT'\nTXT.CL\n",
                             s.program)),
              "");
    EXPECT_TRUE(fs::exists(dir_ / s.disk / "HIER.TXT"));
    std::string asSet;
    EXPECT_TRUE(OsUtf8ToAnsi((dir_ / s.disk).string(), asSet));
    EXPECT_EQ(DocumentDirectory, asSet);
    const std::string g = TrimmedCopy(Sym("G"));
    EXPECT_EQ(g.substr(g.size() - std::min(g.size(), s.program.size())), s.program);
    ReleaseSymbols(nullptr, false, 1041);
    fs::remove_all(dir_ / s.disk);
  }
  DocumentDirectory = kept;
}

// Expression text is in code page 437 (a typed line is turned into it; program text is in it):
// an error that quotes it shows it as written, typed or in a program.
// A program reads and writes fields whose names have letters beyond ASCII, written in either
// case, in conditions, values and targets.
TEST_F(ProgramNames, FieldsNamedWithSuchLettersAreReadAndWritten) {
  // HÖHE, STRAßE and ÉTÉ in the program's code page.
  const std::vector<tabletest::RawField> f = {{"H\x99HE", 'N', 4, 0}, {"STRA\xE1" "E", 'C', 10, 0}, {"\x90T\x90", 'N', 3, 0}};
  tabletest::WriteBytes(dir_ / "UML.DBF", tabletest::BuildDbf(f, {comtest::Rec(f, {"12", "Weg", "5"}), comtest::Rec(f, {"40", "Gasse", "7"}),
                                                                 comtest::Rec(f, {"7", "Ufer", "1"})}));
  EXPECT_EQ(Failure("FILE UML\nDEFINE SUMME,I,1041,,0\nSFLT stra\xE1" "e <> 'Ufer'\nRESET\n:LOOP\nCND\nJNE NEXT\n"
                    "MOV SUMME,SUMME+h\x94he+\x82t\x82\n:NEXT\nSKIP\nJNEOF LOOP\nGO 3\nMOV \x90T\x90,H\x99HE*2\nFLSH\n"),
            "");
  EXPECT_EQ(Sym("SUMME"), "64");
  CloseAll();
  std::string rows;
  if (!tabletest::RunDbfread("print([r['\\xc9T\\xc9'] for r in dbfread.DBF(sys.argv[1], encoding='cp437')])",
                             (dir_ / "UML.DBF").string(), rows))
    GTEST_SKIP() << "python3-dbfread is not installed";
  EXPECT_EQ(rows, "[5, 7, 14]\n");
}

TEST_F(ProgramNames, ExpressionErrorsQuoteTheTextAsWritten) {
  for (const char *typed : {"? 'K\xF6ln'+1", "? ('K\xF6ln'+)"}) {
    SCOPED_TRACE(typed);
    ClearErrorStack();
    EXPECT_NE(Run(typed), 0);
    std::string all;
    for (int i = 1; i <= kErrorStackSlots; ++i) all += ErrorSlot(i).extra + "\n";
    EXPECT_EQ(all.find("K\x94ln"), std::string::npos) << all;
    EXPECT_NE(all.find("K\xF6ln"), std::string::npos) << all;
    ClearErrorStack();
  }
}

// A run that leaves another table current than its caller's says so in the memo, naming the
// program as it is called.
TEST_F(ProgramNames, TheTableChangedNoteNamesTheTablesAsCalled) {
  for (const Letter &l : kLetters) {
    const Stems s = StemsOf(l);
    SCOPED_TRACE(s.disk);
    MakePeople();
    MakePeople("OTHER.DBF");
    fs::create_directory(dir_ / (s.disk + "D"));
    ASSERT_EQ(Run("USE PEOPLE"), 0);
    ASSERT_NE(area, nullptr);
    std::vector<uint8_t> mine(static_cast<size_t>(area->recordLength) + 1, ' ');
    uint8_t *buffer = mine.data();
    WriteFile(s.disk + "D/T.PRF", "FILE OTHER\n");
    std::string ansi;
    ASSERT_TRUE(OsUtf8ToAnsi(s.disk, ansi));
    HProgram prog;
    std::string err;
    NExType *filter = nullptr;
    memo.lines.clear();
    ASSERT_EQ(InterpretProgram(prog, ansi + "D/T.PRF", area, buffer, filter, "", &memo, err, false, true, false,
                               false, false),
              0)
        << err;
    bool named = false;
    for (const std::string &line : memo.lines)
      if (line.find("table changed") != std::string::npos) {
        named = true;
        EXPECT_NE(line.find(ansi + "D/T.PRF / In : PEOPLE.DBF - Out : OTHER.DBF"), std::string::npos) << line;
      }
    EXPECT_TRUE(named);
    CloseAll();
    fs::remove_all(dir_ / (s.disk + "D"));
  }
}

}  // namespace
