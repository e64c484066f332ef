// Tables against a real outside reader and writer: GDAL's ogrinfo and ogr2ogr (Debian gdal-bin).
#include "HDUSE_testutil.h"

using namespace tabletest;

namespace {

// Checks the table format in both directions against GDAL's command-line programs. Tables written
// through WriteRecord are listed by ogrinfo, and its text is searched with Has; a table made by
// ogr2ogr from a CSV file is opened with OpenTable and read back record by record. The last test
// leaves the table open while ogrinfo reads it, so the header on disk has to be current after each
// append.
class GdalTest : public TableTest {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so a missing program gives one
  // clear message.
  void SetUp() override {
    TableTest::SetUp();
    std::string out;
    ASSERT_EQ(RunProgram({"ogrinfo", "--version"}, out), 0) << "gdal-bin is needed (scripts/setup.sh test)";
  }
};

bool Has(const std::string &text, const std::string &piece) { return text.find(piece) != std::string::npos; }

TEST_F(GdalTest, OgrinfoReadsATableWrittenHere) {
  WorkArea *a = MakeTable("GDAL.DBF", {{"NAME", ftChar, 12, 0},
                                       {"QTY", ftNumeric, 8, 2},
                                       {"BORN", ftDate, 8, 0},
                                       {"OK", ftLogical, 1, 0},
                                       {"COUNT", ftNumeric, 5, 0}});
  ASSERT_NE(a, nullptr);
  // Both helpers pad with spaces to width w. The text must not be longer than w, since the
  // unsigned subtraction would wrap to a huge count.
  auto left = [](std::string t, size_t w) { return t + std::string(w - t.size(), ' '); };
  auto right = [](std::string t, size_t w) { return std::string(w - t.size(), ' ') + t; };
  const std::string recs[] = {
      " " + left("K\x94ln", 12) + right("12.50", 8) + "20240131" + "T" + right("42", 5),
      "*" + left("Gone", 12) + right("-1.00", 8) + "19991231" + "F" + right("7", 5),
      " " + left("Ant", 12) + right("0.25", 8) + "20001001" + "F" + right("12345", 5),
  };
  int n = 0;
  for (const auto &rec : recs) {
    // The mark and the widths 12, 8, 8, 1 and 5 give 35 bytes.
    ASSERT_EQ(rec.size(), static_cast<size_t>(a->recordLength)) << n;
    ASSERT_EQ(WriteRecord(a, ++n, Record(rec).data()), 0);
  }
  ASSERT_EQ(CloseWorkArea(a, true), 0);

  std::string out;
  ASSERT_EQ(RunProgram({"ogrinfo", "-ro", "-al", "-oo", "ENCODING=CP437", Path("GDAL.DBF")}, out), 0) << out;
  EXPECT_TRUE(Has(out, "Feature Count: 3")) << out;
  EXPECT_TRUE(Has(out, "NAME: String (12.0)")) << out;
  EXPECT_TRUE(Has(out, "QTY: Real (8.2)")) << out;
  // GDAL reports a date as 10 wide although the file stores 8 digits.
  EXPECT_TRUE(Has(out, "BORN: Date (10.0)")) << out;
  EXPECT_TRUE(Has(out, "OK: String (1.0)")) << out;
  EXPECT_TRUE(Has(out, "COUNT: Integer (5.0)")) << out;
  // Record 1 (feature 0), with the code page 437 letter read right.
  EXPECT_TRUE(Has(out, "OGRFeature(GDAL):0")) << out;
  EXPECT_TRUE(Has(out, "NAME (String) = K\xc3\xb6ln")) << out;
  EXPECT_TRUE(Has(out, "QTY (Real) = 12.5")) << out;
  EXPECT_TRUE(Has(out, "BORN (Date) = 2024/01/31")) << out;
  EXPECT_TRUE(Has(out, "COUNT (Integer) = 42")) << out;
  // The deleted record is counted but not listed: GDAL sees its mark.
  EXPECT_FALSE(Has(out, "OGRFeature(GDAL):1")) << out;
  EXPECT_FALSE(Has(out, "Gone")) << out;
  EXPECT_TRUE(Has(out, "OGRFeature(GDAL):2")) << out;
  EXPECT_TRUE(Has(out, "QTY (Real) = 0.25")) << out;
  EXPECT_TRUE(Has(out, "BORN (Date) = 2000/10/01")) << out;
  EXPECT_TRUE(Has(out, "COUNT (Integer) = 12345")) << out;
  // A deleted record asked for by number is reported as not there.
  RunProgram({"ogrinfo", "-ro", "-al", "-fid", "1", "-oo", "ENCODING=CP437", Path("GDAL.DBF")}, out);
  EXPECT_FALSE(Has(out, "OGRFeature(GDAL):1")) << out;
}

TEST_F(GdalTest, TableWrittenByOgr2ogrOpensHere) {
  WriteBytes(dir_ / "in.csv", Record("NAME,QTY,BORN\nAnt,1.5,2024-01-31\nK\xc3\xb6ln,12,1999-12-31\n,-3.25,\n"));
  std::string out;
  // Without type detection the CSV columns would all arrive as text, and QTY and BORN would become
  // character fields. The encoding option makes the UTF-8 letter a single code page 437 byte, 94h.
  ASSERT_EQ(RunProgram({"ogr2ogr", "-f", "ESRI Shapefile", "-oo", "AUTODETECT_TYPE=YES", "-lco", "ENCODING=CP437",
                        Path("OGR.DBF"), Path("in.csv")},
                       out),
            0)
      << out;
  WorkArea *a = nullptr;
  ASSERT_EQ(OpenTable("ogr", a, false, false, nullptr, 0, 0), 0);
  ASSERT_EQ(a->fieldCount, 3);
  EXPECT_EQ(a->Field(1).name, "NAME");
  EXPECT_EQ(a->Field(1).type, ftChar);
  EXPECT_EQ(a->Field(2).name, "QTY");
  EXPECT_EQ(a->Field(2).type, ftNumeric);
  EXPECT_EQ(a->Field(3).name, "BORN");
  EXPECT_EQ(a->Field(3).type, ftDate);
  EXPECT_EQ(a->Field(3).length, 8);
  ASSERT_EQ(a->recordCount, 3) << "the end-of-file byte is no record";

  // Cuts field n out of a record and trims its spaces. Offsets count from 1 and include the
  // deletion mark, so the first field with offset 2 starts at index 1. A blank field gives an
  // empty string.
  auto field = [&](const std::vector<uint8_t> &rec, int n) {
    const FieldDesc &f = a->Field(n);
    std::string s(rec.begin() + f.offset - 1, rec.begin() + f.offset - 1 + f.length);
    size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
  };
  std::vector<uint8_t> rec(static_cast<size_t>(a->recordLength));
  ASSERT_EQ(ReadRecord(a, 1, rec.data()), 0);
  EXPECT_EQ(rec[0], ' ');
  EXPECT_EQ(field(rec, 1), "Ant");
  // Compared as a number because ogr2ogr chooses the width and decimals, so the stored text may
  // carry extra zeros.
  EXPECT_EQ(std::stod(field(rec, 2)), 1.5);
  EXPECT_EQ(field(rec, 3), "20240131");
  ASSERT_EQ(ReadRecord(a, 2, rec.data()), 0);
  EXPECT_EQ(field(rec, 1), "K\x94ln");
  EXPECT_EQ(std::stod(field(rec, 2)), 12.0);
  EXPECT_EQ(field(rec, 3), "19991231");
  ASSERT_EQ(ReadRecord(a, 3, rec.data()), 0);
  EXPECT_EQ(field(rec, 1), "");
  EXPECT_EQ(std::stod(field(rec, 2)), -3.25);
  EXPECT_EQ(field(rec, 3), "00000000");  // how GDAL writes an empty date
}

TEST_F(GdalTest, AppendedRecordsAreSeenBeforeClose) {
  // A reader that trusts the header's count sees every append even when the table was
  // never closed (as after a crash).
  WorkArea *a = MakeTable("LIVE.DBF", {{"N", ftNumeric, 4, 0}});
  for (int i = 1; i <= 5; ++i) {
    std::string rec = " " + std::string(3, ' ') + std::to_string(i);
    ASSERT_EQ(WriteRecord(a, i, Record(rec).data()), 0);
  }
  std::string out;
  // The summary option lists no records, so the count is the only evidence of the five appends.
  ASSERT_EQ(RunProgram({"ogrinfo", "-ro", "-al", "-so", Path("LIVE.DBF")}, out), 0) << out;
  EXPECT_TRUE(Has(out, "Feature Count: 5")) << out;
}

}  // namespace
