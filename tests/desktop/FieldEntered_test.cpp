// A field the form window gives the focus to on a real desktop is selected whole, however the
// person got there: the first field of a page reached by a click on its tab takes what is typed
// in place of what it held. On both screen sizes; the table is read back with dbfread after
// CLOSE ALL.
#include "desktop/desktop_session.h"

namespace {

namespace fs = std::filesystem;
using desktop::Session;

constexpr const char *kCommandWindow = "CommandLine";
constexpr int kPaceMs = 120;
// The second page's tab in the form window.
constexpr int kTabX = 100, kTabY = 12;
// GENUS on the first page (on a 1600x1200 screen; the form grows with the screen).
constexpr int kFieldX = 400, kGenusY = 197;
// BETA, the second name in the selection dialog's list.
constexpr int kNameX = 40, kBetaY = 82;

struct Field {
  std::string name;
  char type;
  int length, decimals;
};

// A dBASE table with the fields and the records (each value already padded to its width).
void WriteDbf(const fs::path &p, const std::vector<Field> &fields, const std::vector<std::vector<std::string>> &records) {
  int recordLength = 1;
  for (const Field &f : fields) recordLength += f.length;
  const int headerLength = 32 + 32 * static_cast<int>(fields.size()) + 1;
  std::string b(32, '\0');
  b[0] = 3;
  b[1] = 126;
  b[2] = 12;
  b[3] = 17;
  auto le = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
  };
  le(4, static_cast<uint32_t>(records.size()), 4);
  le(8, static_cast<uint32_t>(headerLength), 2);
  le(10, static_cast<uint32_t>(recordLength), 2);
  for (const Field &f : fields) {
    std::string d(32, '\0');
    d.replace(0, f.name.size(), f.name);
    d[11] = f.type;
    d[16] = static_cast<char>(f.length);
    d[17] = static_cast<char>(f.decimals);
    b += d;
  }
  b += '\r';
  for (const auto &r : records) {
    b += ' ';
    for (size_t i = 0; i < fields.size(); ++i) {
      std::string v = r[i];
      const size_t w = static_cast<size_t>(fields[i].length);
      if (fields[i].type == 'N') v = std::string(w > v.size() ? w - v.size() : 0, ' ') + v;
      else v.resize(w, ' ');
      b += v.substr(0, w);
    }
  }
  b += '\x1A';
  std::ofstream(p, std::ios::binary) << b;
}

class FieldEntered : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  void SetUp() override {
    s_ = std::make_unique<Session>(GetParam().first, GetParam().second);
    ASSERT_TRUE(s_->Ok());
    ASSERT_TRUE(s_->StartPastTheFonts());
    ASSERT_TRUE(s_->OpenCommandWindow());
    s_->WatchFocus();
    // NOTES: texts on the first page, a number holding 25.00 first on the second page.
    const fs::path f = Folder();
    fs::create_directories(f);
    std::vector<std::vector<std::string>> records;
    for (int i = 1; i <= 3; ++i) records.push_back({"Paged record " + std::to_string(i), "", "note", "25.00"});
    WriteDbf(f / "NOTES.DBF", {{"NAME", 'C', 20, 0}, {"GENUS", 'N', 5, 0}, {"TXT", 'C', 20, 0}, {"AMOUNT", 'N', 8, 2}},
             records);
    Session::WriteLines(f / "NOTES.FRM",
                        {"PAGES\t2", "FLDID\tNAME,2", "POSOBJ\t1024,110,40,300,1,1", "FLDID\tGENUS,4",
                         "POSOBJ\t1024,110,80,250,1,1", "FLDID\tTXT,6", "POSOBJ\t1024,110,120,300,1,1", "FLDID\tAMOUNT,8",
                         "POSOBJ\t1024,110,40,100,1,2", "PAGELBL\t11,1,\"Allgemein\",\"General\",\"General\"",
                         "PAGELBL\t12,2,\"Menge\",\"Amount\",\"Cantidad\""});
    // GENUS points to GENERA, chosen by name.
    WriteDbf(f / "GENERA.DBF", {{"NAME", 'C', 20, 0}}, {{"Alpha"}, {"Beta"}, {"Gamma"}});
    Session::WriteLines(f / "NOTES.VX2", {"POINT\tGENUS TO GENERA", "CHOOSE\tGENUS WITH UPCASE(NAME) , 0"});
    s_->Line("CD NOTES", kPaceMs);
    s_->Line("USE NOTES", kPaceMs);
  }
  void TearDown() override {
    if (s_ && s_->Running()) {
      EXPECT_EQ(s_->FocusFalls(), std::vector<std::string>{});
      EXPECT_EQ(s_->Stop(), 0) << s_->Log();
    }
  }
  fs::path Folder() const { return s_->Work() / "NOTES"; }
  // GENERA of 600,000 names, far more than the index is built for in a key's time; the record
  // of the first KAR name in key order (firstKar), 0 when there is none.
  int WriteManyGenera(std::string &firstKar) {
    constexpr int kNames = 600000;
    std::vector<std::vector<std::string>> names;
    int karRecord = 0;
    for (int i = 0; i < kNames; ++i) {
      std::string n{static_cast<char>('A' + i % 26), static_cast<char>('A' + i / 26 % 26),
                    static_cast<char>('A' + i / 676 % 26)};
      n += std::to_string(i);
      if (n.rfind("KAR", 0) == 0 && (firstKar.empty() || n < firstKar)) {
        firstKar = n;
        karRecord = i + 1;
      }
      names.push_back({n});
    }
    WriteDbf(Folder() / "GENERA.DBF", {{"NAME", 'C', 20, 0}}, names);
    return karRecord;
  }
  // After CLOSE ALL (and a marker that shows every line before it ran): dbfread's NAME|TXT|AMOUNT|GENUS of record n.
  std::string Saved(int record) {
    s_->Line("CLOSE ALL", kPaceMs);
    Session::WriteLines(Folder() / "MARK.PRF", {"STRM MARK.TXT,O", "OUTL 'marked'"});
    std::error_code ec;
    fs::remove(Folder() / "MARK.TXT", ec);
    EXPECT_TRUE(s_->WaitActive(kCommandWindow));
    s_->Line("CALL MARK.PRF", kPaceMs);
    EXPECT_TRUE(s_->WaitFile(Folder() / "MARK.TXT"));
    EXPECT_TRUE(s_->Windows("^Error").empty()) << "an error box";
    return Session::DbfRead(Folder(), "r = list(dbfread.DBF('NOTES.DBF', encoding='cp437'))[" + std::to_string(record - 1) +
                                          "]\nprint('%s|%s|%.2f|%s' % (r['NAME'], r['TXT'], r['AMOUNT'], r['GENUS']))");
  }
  std::unique_ptr<Session> s_;
};

// The second page by a click on its tab, 77 typed at once: the number held (25.00) is replaced.
TEST_P(FieldEntered, APageReachedByItsTabTakesTheNumberTypedWhole) {
  if (HasFatalFailure()) return;
  s_->Line("EDIT 2", kPaceMs);
  const std::string form = s_->WaitWindow("^NOTES : 2/");
  ASSERT_TRUE(s_->WaitActive("^NOTES : 2/"));
  s_->Click(form, kTabX, kTabY);
  s_->Type("77", 150);
  s_->Keys({"Tab", "F10"}, kPaceMs);
  ASSERT_TRUE(s_->WaitGone("^NOTES : "));
  EXPECT_EQ(Saved(2), "Paged record 2|note|77.00|0\n");
}

// The table opened with its definition, so GENUS is a reference field: a click into it, Enter,
// a double click on a name in the selection dialog; the focus goes on to TXT, whose "note" is
// replaced by what is typed.
TEST_P(FieldEntered, ANameChosenByADoubleClickLeavesTheNextFieldToTheTyping) {
  if (HasFatalFailure()) return;
  s_->Line("OPEN NOTES", kPaceMs);
  s_->Line("EDIT 2", kPaceMs);
  const std::string form = s_->WaitWindow("^NOTES : 2/");
  ASSERT_TRUE(s_->WaitActive("^NOTES : 2/"));
  s_->Click(form, kFieldX * GetParam().first / 1600, kGenusY * GetParam().second / 1200);
  s_->Keys({"Return"}, kPaceMs);
  const std::string choice = s_->WaitWindow("^Field GENUS in table NOTES from GENERA");
  ASSERT_TRUE(s_->WaitActive("^Field GENUS in table NOTES from GENERA"));
  s_->DoubleClick(choice, kNameX, kBetaY);
  ASSERT_TRUE(s_->WaitGone("^Field GENUS in table NOTES from GENERA"));
  ASSERT_TRUE(s_->WaitActive("^NOTES : 2/"));
  s_->Type("Typed note", kPaceMs);
  s_->Keys({"Tab", "F10"}, kPaceMs);
  ASSERT_TRUE(s_->WaitGone("^NOTES : "));
  EXPECT_EQ(Saved(2), "Paged record 2|Typed note|25.00|2\n");
}

// GENERA of 600,000 names and no selection index: a click into GENUS and "kar" typed at 150 ms.
// The first letter opens the selection, which counts while it builds the index (far longer than
// a key); the letters typed meanwhile reach the dialog's start text in order, so the list stands
// at the first KAR name, and the index built is kept.
TEST_P(FieldEntered, LettersTypedWhileTheSelectionIndexIsBuiltReachTheList) {
  if (HasFatalFailure()) return;
  std::string firstKar;
  const int karRecord = WriteManyGenera(firstKar);
  ASSERT_GT(karRecord, 0);
  s_->Line("OPEN NOTES", kPaceMs);
  s_->Line("EDIT 2", kPaceMs);
  const std::string form = s_->WaitWindow("^NOTES : 2/");
  ASSERT_TRUE(s_->WaitActive("^NOTES : 2/"));
  s_->Click(form, kFieldX * GetParam().first / 1600, kGenusY * GetParam().second / 1200);
  s_->Type("k", 150);
  s_->WaitWindow("^Index records: GENERA.SFX");
  s_->Type("a", 150);
  EXPECT_FALSE(s_->Windows("^Index records: GENERA.SFX").empty()) << "the index was built before the next key";
  s_->Type("r", 150);
  s_->WaitWindow("^Field GENUS in table NOTES from GENERA");
  ASSERT_TRUE(s_->WaitActive("^Field GENUS in table NOTES from GENERA"));
  s_->Keys({"Down", "Return"}, kPaceMs);
  ASSERT_TRUE(s_->WaitGone("^Field GENUS in table NOTES from GENERA"));
  ASSERT_TRUE(s_->WaitActive("^NOTES : 2/"));
  s_->Keys({"F10"}, kPaceMs);
  ASSERT_TRUE(s_->WaitGone("^NOTES : "));
  EXPECT_EQ(Saved(2), "Paged record 2|note|25.00|" + std::to_string(karRecord) + "\n") << firstKar;
  EXPECT_TRUE(fs::exists(Folder() / "GENERA.SFX"));
}

// The same list opened by Enter, Space or a double click on the empty GENUS, "kar" typed on at
// once while the index is built (60 and 400 ms a key): the dialog starts with all three letters,
// so Down takes the first KAR name. The index is built at each opening (removed before it) and
// kept after it.
TEST_P(FieldEntered, KeysTypedAfterEnterSpaceOrADoubleClickWhileTheIndexIsBuiltReachTheList) {
  if (HasFatalFailure()) return;
  std::string firstKar;
  const int karRecord = WriteManyGenera(firstKar);
  ASSERT_GT(karRecord, 0);
  const struct Row {
    const char *opener;
    int paceMs;
  } rows[] = {{"Return", 60}, {"space", 400}, {"double click", 60}};
  s_->Line("OPEN NOTES", kPaceMs);
  int record = 0;
  for (const Row &r : rows) {
    SCOPED_TRACE(std::string(r.opener) + ", " + std::to_string(r.paceMs) + " ms a key");
    ++record;
    std::error_code ec;
    fs::remove(Folder() / "GENERA.SFX", ec);
    s_->Line("EDIT " + std::to_string(record), kPaceMs);
    const std::string title = "^NOTES : " + std::to_string(record) + "/";
    const std::string form = s_->WaitWindow(title);
    ASSERT_TRUE(s_->WaitActive(title));
    const int x = kFieldX * GetParam().first / 1600, y = kGenusY * GetParam().second / 1200;
    if (std::string(r.opener) == "double click") {
      s_->DoubleClick(form, x, y);
    } else {
      s_->Click(form, x, y);
      s_->Keys({r.opener}, 0);
    }
    s_->WaitWindow("^Index records: GENERA.SFX");
    s_->Type("kar", r.paceMs);
    s_->WaitWindow("^Field GENUS in table NOTES from GENERA");
    ASSERT_TRUE(s_->WaitActive("^Field GENUS in table NOTES from GENERA"));
    s_->Keys({"Down", "Return"}, kPaceMs);
    ASSERT_TRUE(s_->WaitGone("^Field GENUS in table NOTES from GENERA"));
    ASSERT_TRUE(s_->WaitActive(title));
    s_->Keys({"F10"}, kPaceMs);
    ASSERT_TRUE(s_->WaitGone("^NOTES : "));
    EXPECT_TRUE(fs::exists(Folder() / "GENERA.SFX"));
  }
  for (int n = 1; n <= record; ++n)
    EXPECT_EQ(Saved(n), "Paged record " + std::to_string(n) + "|note|25.00|" + std::to_string(karRecord) + "\n")
        << rows[n - 1].opener << ", " << firstKar;
}

// GENERA of 600,000 names and no selection index: a click into GENUS, then "k" and Alt+F4 at
// once, before the counter of the index build has the keyboard. The window manager asks the form
// (still active) to close; that close is the counter's, as the keys typed meanwhile are: the
// opening is given up, no list comes, and the form stays with its record as it was. The form
// closed under its own opening let the list come up over no form.
TEST_P(FieldEntered, AltF4RightAfterTheLetterThatOpensTheSelectionGivesUpTheOpening) {
  if (HasFatalFailure()) return;
  std::string firstKar;
  ASSERT_GT(WriteManyGenera(firstKar), 0);
  s_->Line("OPEN NOTES", kPaceMs);
  s_->Line("EDIT 2", kPaceMs);
  const std::string form = s_->WaitWindow("^NOTES : 2/");
  ASSERT_TRUE(s_->WaitActive("^NOTES : 2/"));
  s_->Click(form, kFieldX * GetParam().first / 1600, kGenusY * GetParam().second / 1200);
  s_->CountGoing();
  s_->Keys({"k", "alt+F4"}, 0);
  // A window went (the counter, cancelled as it showed).
  ASSERT_TRUE(Session::WaitFor([&] { return s_->Gone() > 0; }));
  ASSERT_TRUE(s_->WaitGone("^Index records: GENERA.SFX"));
  ASSERT_TRUE(s_->WaitActive("^NOTES : 2/"));
  EXPECT_TRUE(s_->Windows("^Field GENUS in table NOTES from GENERA").empty()) << "the list came up";
  s_->Keys({"F10"}, kPaceMs);
  ASSERT_TRUE(s_->WaitGone("^NOTES : "));
  EXPECT_TRUE(s_->Windows("^Field GENUS in table NOTES from GENERA").empty()) << "the list came up";
  EXPECT_EQ(Saved(2), "Paged record 2|note|25.00|None\n");  // GENUS left empty, as it was
}

// New in the selection dialog, its record window left without a save (Esc, Alt+F4, a name typed
// and dropped by Esc and No); the next New saved by F10 says nothing: the record is there and
// GENUS holds it. The window left before told of no save, and the next save showed that as its
// own failure.
TEST_P(FieldEntered, ANameAddedAfterANewLeftUnsavedIsSavedWithoutAWord) {
  if (HasFatalFailure()) return;
  Session::WriteLines(Folder() / "GENERA.FRM", {"PAGES\t1", "FLDID\tNAME,2", "POSOBJ\t1024,110,40,300,1,1"});
  s_->Line("OPEN NOTES", kPaceMs);
  s_->Line("EDIT 2", kPaceMs);
  const std::string form = s_->WaitWindow("^NOTES : 2/");
  ASSERT_TRUE(s_->WaitActive("^NOTES : 2/"));
  // New from the list opened by Enter on GENUS.
  const auto newRecord = [&] {
    s_->Click(form, kFieldX * GetParam().first / 1600, kGenusY * GetParam().second / 1200);
    s_->Keys({"Return"}, kPaceMs);
    s_->WaitWindow("^Field GENUS in table NOTES from GENERA");
    if (!s_->WaitActive("^Field GENUS in table NOTES from GENERA")) return false;
    s_->Keys({"Insert"}, kPaceMs);
    s_->WaitWindow("^New record in GENERA");
    return s_->WaitActive("^New record in GENERA");
  };
  // Left by each way: each time the window says it saved nothing.
  for (const char *how : {"Escape", "alt+F4", "typed, Escape, No"}) {
    SCOPED_TRACE(how);
    ASSERT_TRUE(newRecord());
    if (std::string(how) == "typed, Escape, No") {
      s_->Type("Omega", kPaceMs);
      s_->Keys({"Escape"}, kPaceMs);
      s_->WaitWindow("^Question");
      ASSERT_TRUE(s_->WaitActive("^Question"));
      s_->Keys({"alt+n"}, kPaceMs);
    } else {
      s_->Keys({how}, kPaceMs);
    }
    ASSERT_TRUE(s_->WaitGone("^New record in GENERA"));
    ASSERT_TRUE(s_->WaitGone("^Field GENUS in table NOTES from GENERA"));
    ASSERT_TRUE(s_->WaitActive("^NOTES : 2/"));
  }
  ASSERT_TRUE(newRecord());
  s_->Type("Delta", kPaceMs);
  s_->Keys({"F10"}, kPaceMs);
  ASSERT_TRUE(s_->WaitGone("^New record in GENERA"));
  ASSERT_TRUE(s_->WaitActive("^NOTES : 2/"));
  EXPECT_TRUE(s_->Windows("^Error").empty()) << "a box told of a save that failed";
  s_->Keys({"F10"}, kPaceMs);
  ASSERT_TRUE(s_->WaitGone("^NOTES : "));
  EXPECT_EQ(Saved(2), "Paged record 2|note|25.00|4\n");
  EXPECT_EQ(Session::DbfRead(Folder(), "print([r['NAME'] for r in dbfread.DBF('GENERA.DBF', encoding='cp437')])"),
            "['Alpha', 'Beta', 'Gamma', 'Delta']\n");
}

// GENUS one place wide, GENERA of twelve names: LAMBDA, chosen in the selection dialog, is
// record 12, which GENUS cannot hold. A notice names the field and the number; the field keeps
// its record 3, and F10 stores nothing else.
TEST_P(FieldEntered, ANameWhoseRecordNumberDoesNotFitItsFieldIsRefusedWithANotice) {
  if (HasFatalFailure()) return;
  s_->Line("CLOSE ALL", kPaceMs);
  std::vector<std::vector<std::string>> records;
  for (int i = 1; i <= 3; ++i) records.push_back({"Paged record " + std::to_string(i), "3", "note", "25.00"});
  WriteDbf(Folder() / "NOTES.DBF", {{"NAME", 'C', 20, 0}, {"GENUS", 'N', 1, 0}, {"TXT", 'C', 20, 0}, {"AMOUNT", 'N', 8, 2}},
           records);
  std::vector<std::vector<std::string>> names;
  for (const char *n : {"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta", "Eta", "Theta", "Iota", "Kappa", "Mu", "Lambda"})
    names.push_back({n});
  WriteDbf(Folder() / "GENERA.DBF", {{"NAME", 'C', 20, 0}}, names);
  s_->Line("OPEN NOTES", kPaceMs);
  s_->Line("EDIT 2", kPaceMs);
  const std::string form = s_->WaitWindow("^NOTES : 2/");
  ASSERT_TRUE(s_->WaitActive("^NOTES : 2/"));
  s_->Click(form, kFieldX * GetParam().first / 1600, kGenusY * GetParam().second / 1200);
  s_->Keys({"Return"}, kPaceMs);
  s_->WaitWindow("^Field GENUS in table NOTES from GENERA");
  ASSERT_TRUE(s_->WaitActive("^Field GENUS in table NOTES from GENERA"));
  s_->Type("lam", kPaceMs);
  s_->Keys({"Down", "Return"}, kPaceMs);
  s_->WaitWindow("^Notice");
  ASSERT_TRUE(s_->WaitActive("^Notice"));
  s_->Keys({"Return"}, kPaceMs);
  ASSERT_TRUE(s_->WaitGone("^Notice"));
  ASSERT_TRUE(s_->WaitActive("^NOTES : 2/"));
  s_->Keys({"F10"}, kPaceMs);
  ASSERT_TRUE(s_->WaitGone("^NOTES : "));
  EXPECT_EQ(Saved(2), "Paged record 2|note|25.00|3\n");
}

INSTANTIATE_TEST_SUITE_P(Screens, FieldEntered, ::testing::Values(std::make_pair(1600, 1200), std::make_pair(1280, 1024)),
                         [](const auto &info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
