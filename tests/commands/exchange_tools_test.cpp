// Round trips with the outside tools researchers trade tables with: a table GDAL's ogr2ogr
// wrote (lower-case names, empty values, accents) and one python3-dbf wrote (memos) are
// opened, listed, counted, appended to and written back here, then read by python3-dbfread,
// python3-dbf and ogrinfo with the same values; python3-dbf appends a memo to a table of ours.
#include "engine/HDIbuild.h"
#include "engine/HDMemo.h"
#include "tests/commands/exchange_testutil.h"
#include "tests/commands/hdapp4_testutil.h"

namespace comtest {
namespace {

using tabletest::RunProgram;

// Prints every record as name|value|... with values normalised across the readers: empty is
// "", numbers as %g, dates as YYYY-MM-DD, texts without trailing blanks, line ends as "/".
const char *kNormalise =
    "import sys\n"
    "def f(v):\n"
    "    if v is None: return ''\n"
    "    if isinstance(v, bool): return 'T' if v else 'F'\n"
    "    if isinstance(v, (int, float)): return '%g' % v\n"
    "    if hasattr(v, 'isoformat'):\n"
    "        return v.isoformat() if v else ''\n"
    "    return str(v).rstrip().replace('\\r\\n', '/')\n"
    "def show(rows):\n"
    "    for r in rows: sys.stdout.buffer.write(('|'.join(f(v) for v in r) + '\\n').encode('utf-8'))\n";

// Runs python3-dbfread on the table and gives its rows as UTF-8 text, one line a record with the
// values in field order. When Python fails, the result starts with "failed: " and carries its
// output, so the caller's comparison fails and shows the reason.
std::string DbfreadRows(const fs::path &table) {
  std::string script = std::string(kNormalise) +
                       "import dbfread\n"
                       "show(list(r.values()) for r in dbfread.DBF(sys.argv[1], encoding='cp437'))\n";
  std::string out;
  if (RunProgram({"/usr/bin/python3", "-c", script, table.string()}, out) != 0) return "failed: " + out;
  return out;
}

// The same rows read by python3-dbf. This reader also hands out records marked deleted, so the
// script leaves them out itself, to match what dbfread lists.
std::string DbfRows(const fs::path &table) {
  std::string script = std::string(kNormalise) +
                       "import dbf, warnings\n"
                       "t = dbf.Table(sys.argv[1], codepage='cp437')\n"
                       "t.open(dbf.READ_ONLY)\n"
                       "show([r[i] for i in range(len(t.field_names))] for r in t if not dbf.is_deleted(r))\n"
                       "t.close()\n";
  std::string out;
  if (RunProgram({"/usr/bin/python3", "-W", "ignore", "-c", script, table.string()}, out) != 0)
    return "failed: " + out;
  return out;
}

bool Has(const std::string &text, const std::string &piece) { return text.find(piece) != std::string::npos; }

class ToolsTest : public ExchangeFixture {
 protected:
  // A missing tool fails each test here rather than skipping it, so a round trip cannot go
  // unchecked unnoticed.
  void SetUp() override {
    ExchangeFixture::SetUp();
    std::string out;
    ASSERT_EQ(RunProgram({"ogrinfo", "--version"}, out), 0) << "gdal-bin is needed (scripts/setup.sh test)";
    ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c", "import dbf, dbfread"}, out), 0)
        << "python3-dbf and python3-dbfread are needed (scripts/setup.sh test)";
  }
};

TEST_F(ToolsTest, TableFromOgr2ogrRoundTrip) {
  // The text is UTF-8. Literals are split after an accented letter because a hex escape takes
  // every hex digit that follows: the e of Bée would become part of it.
  WriteFile("in.csv",
            "name,year,born,qty,note\n"
            "Ant,1950,2000-01-01,1.5,plain\n"
            "B\xc3\xa9" "e,,,,\n"
            "\xc3\x87ow,1880,1999-12-31,-2.25,Z\xc3\xbc" "rich\n");
  std::string out;
  // AUTODETECT_TYPE makes year an integer, born a date and qty a real; without it every CSV column
  // is text. ENCODING=CP437 has the accents stored in the code page the readers below decode.
  ASSERT_EQ(RunProgram({"ogr2ogr", "-f", "ESRI Shapefile", "-oo", "AUTODETECT_TYPE=YES", "-lco", "ENCODING=CP437",
                        Path("gd.dbf"), Path("in.csv")},
                       out),
            0)
      << out;
  ASSERT_EQ(Run("USE GD"), 0);
  ASSERT_EQ(Run("DEFINE N N"), 0);
  struct Case {
    const char *condition;
    // Each condition picks one record. The empty year of Bée counts as 0, so it meets YEAR = 0 and
    // not year > 1900, which leaves Ant (1950) alone since Çow has 1880. Field names match in
    // either case.
    double count;
  } counts[] = {{"year > 1900", 1}, {"YEAR = 0", 1}, {"qty < 0", 1}, {"born = ''", 1}, {"note = 'plain'", 1}};
  for (const Case &c : counts) {
    SCOPED_TRACE(c.condition);
    ASSERT_EQ(Run(std::string("COUNT TO N FOR ") + c.condition), 0);
    EXPECT_EQ(Value("N"), c.count);
  }
  ASSERT_EQ(Run("LIST TO L.TXT"), 0);
  EXPECT_EQ(ReadLines(dir_ / "L.TXT").size(), 4u);

  DateType = 6;  // DD.MM.YYYY
  // The quotes keep the decimal comma of 3,75 from ending the value; it is expected back as 3.75.
  WriteFile("add.txt", "Dog,2020,15.06.2020,\"3,75\",new\r\n");
  ASSERT_EQ(Run("APPEND CDF FROM add.txt"), 0);
  ASSERT_EQ(Run("REPLACE qty WITH 2.5 FOR name = 'Ant'"), 0);
  ASSERT_EQ(Run("COPY TO BACK"), 0);
  // USE without a name closes the table, so that the outside programs read finished files.
  ASSERT_EQ(Run("USE"), 0);

  // Bée has four bars for its five fields, all but the name being empty.
  const std::string want =
      "Ant|1950|2000-01-01|2.5|plain\n"
      "B\xc3\xa9" "e||||\n"
      "\xc3\x87ow|1880|1999-12-31|-2.25|Z\xc3\xbc" "rich\n"
      "Dog|2020|2020-06-15|3.75|new\n";
  EXPECT_EQ(DbfreadRows(dir_ / "BACK.DBF"), want);
  EXPECT_EQ(DbfRows(dir_ / "BACK.DBF"), want);
  bulktest::TableBytes back = bulktest::ReadTable(dir_ / "BACK.DBF");
  ASSERT_EQ(back.fields.size(), 5u);
  // Only the name is compared: a field reads as name,type,length,decimals.
  EXPECT_EQ(back.fields[0].substr(0, 5), "name,") << "names as stored";
  out = bulktest::GdalListing(dir_ / "BACK.DBF");
  EXPECT_TRUE(Has(out, "Feature Count: 4")) << out;
  for (const char *piece : {"name (String) = B\xc3\xa9" "e", "year (Integer) = 1880", "born (Date) = 2020/06/15",
                            "qty (Real) = 3.75", "qty (Real) = -2.25", "note (String) = Z\xc3\xbc" "rich"})
    EXPECT_TRUE(Has(out, piece)) << piece << "\n" << out;
}

TEST_F(ToolsTest, TableWithMemosFromPythonDbfRoundTrip) {
  // The second memo has 6 + 2 + 5 + 600 = 613 characters, more than one 512-byte block of a dBASE
  // III memo file, so reading it must go on into the next block.
  const char *make =
      "import sys, dbf\n"
      "t = dbf.Table(sys.argv[1], 'name C(10); year N(4,0); note M', dbf_type='db3', codepage='cp437')\n"
      "t.open(dbf.READ_WRITE)\n"
      "t.append(('Ant', 1950, 'first memo'))\n"
      "t.append(('Bee', 1999, 'second\\r\\nline ' + 'x' * 600))\n"
      "t.close()\n";
  std::string out;
  ASSERT_EQ(RunProgram({"/usr/bin/python3", "-W", "ignore", "-c", make, Path("pd.dbf")}, out), 0) << out;
  ASSERT_EQ(Run("USE PD"), 0);
  ASSERT_EQ(Run("DEFINE N N"), 0);
  ASSERT_EQ(Run("COUNT TO N FOR year > 1960"), 0);
  EXPECT_EQ(Value("N"), 1);

  // A record and its memo added here, then the table is copied with its memo file.
  const int32_t rec = area->recordCount + 1;
  // Blanks make an empty record, and a blank first byte marks it as not deleted.
  std::vector<uint8_t> buf(static_cast<size_t>(area->recordLength) + 1, ' ');
  ASSERT_EQ(PutFieldText(area, buf.data(), 1, "Cow", 255), 0);
  ASSERT_EQ(PutFieldText(area, buf.data(), 2, "2001", 255), 0);
  const std::string ours = "ours, K\x94ln";
  // The memo is stored before the record is written, because this call also puts the reference to
  // it into field 3 of buf.
  ASSERT_EQ(BufferToMemo(area, buf.data(), 3, reinterpret_cast<const uint8_t *>(ours.data()),
                         static_cast<int32_t>(ours.size())),
            0);
  ASSERT_EQ(WriteRecord(area, rec, buf.data()), 0);
  ASSERT_EQ(Run("COPY TO BACK"), 0);
  ASSERT_EQ(Run("USE"), 0);

  const std::string x600(600, 'x');
  // The line end inside the second memo shows as "/", which keeps each record on one line, and the
  // code page 437 byte 0x94 comes back as ö.
  const std::string three = "Ant|1950|first memo\nBee|1999|second/line " + x600 + "\nCow|2001|ours, K\xc3\xb6ln\n";
  EXPECT_EQ(DbfreadRows(dir_ / "BACK.DBF"), three);
  EXPECT_EQ(DbfRows(dir_ / "BACK.DBF"), three);
  out = bulktest::GdalListing(dir_ / "BACK.DBF");
  EXPECT_TRUE(Has(out, "Feature Count: 3")) << out;
  EXPECT_TRUE(Has(out, "NAME (String) = Cow")) << out;

  // python3-dbf appends a memo to our copy: the memos of both writers survive.
  const char *append =
      "import sys, dbf\n"
      "t = dbf.Table(sys.argv[1], codepage='cp437')\n"
      "t.open(dbf.READ_WRITE)\n"
      "t.append(('Dog', 2024, 'theirs'))\n"
      "t.close()\n";
  ASSERT_EQ(RunProgram({"/usr/bin/python3", "-W", "ignore", "-c", append, Path("BACK.DBF")}, out), 0) << out;
  const std::string four = three + "Dog|2024|theirs\n";
  EXPECT_EQ(DbfreadRows(dir_ / "BACK.DBF"), four);
  ASSERT_EQ(Run("USE BACK"), 0);
  ASSERT_EQ(area->recordCount, 4);
  std::vector<std::string> memos;
  for (int32_t r = 1; r <= 4; ++r) {
    // buf was sized for PD; it fits here because BACK is a copy with the same structure.
    ASSERT_EQ(ReadRecord(area, r, buf.data()), 0);
    std::vector<uint8_t> text(kMemoBufferSize);
    // Goes in as the room in text and comes back as the memo's length, so it is set anew for each
    // record.
    int32_t length = kMemoBufferSize;
    ASSERT_EQ(ReadMemo(area, buf.data(), 3, text.data(), length), 0) << r;
    memos.emplace_back(text.begin(), text.begin() + length);
  }
  // Memos read by the engine are raw: CR LF is kept and ö is still the byte 0x94.
  EXPECT_EQ(memos, (std::vector<std::string>{"first memo", "second\r\nline " + x600, ours, "theirs"}));
  // And ours again after theirs: appended behind it, both still read.
  std::fill(buf.begin(), buf.end(), ' ');
  // The year stays blank, which gives the empty value in "Eel||last". Without the fill above, buf
  // would still hold Dog's year and memo reference.
  ASSERT_EQ(PutFieldText(area, buf.data(), 1, "Eel", 255), 0);
  ASSERT_EQ(BufferToMemo(area, buf.data(), 3, reinterpret_cast<const uint8_t *>("last"), 4), 0);
  ASSERT_EQ(WriteRecord(area, 5, buf.data()), 0);
  ASSERT_EQ(Run("USE"), 0);
  EXPECT_EQ(DbfRows(dir_ / "BACK.DBF"), four + "Eel||last\n");
}

}  // namespace
}  // namespace comtest
