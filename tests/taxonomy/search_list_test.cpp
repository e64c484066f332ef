// The list output of the search window over the demonstration base: a listing of chosen
// fields read against python's dbfread, and an XML listing read by xmllint.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "commands/HDSettings.h"
#include "engine/HDCmd.h"
#include "engine/NPScan.h"
#include "taxonomy/HDSfld2.h"
#include "taxonomy/HPSearch3out.h"
#include "tests/taxonomy/demo_base_core_testutil.h"

namespace {

using demobase::MainScreenCore;

std::string Slurp(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SearchList : public MainScreenCore {
 protected:
  void SetUp() override {
    MainScreenCore::SetUp();
    savedDelim_ = ListDelim;
    savedAnsi_ = ConvertToANSI;
  }
  void TearDown() override {
    ListDelim = savedDelim_;
    ConvertToANSI = savedAnsi_;
    MainScreenCore::TearDown();
  }
  uint8_t savedDelim_ = 9;
  bool savedAnsi_ = true;
};

TEST_F(SearchList, ChosenFieldsEqualADbfreadDump) {
  const auto base = Copy("list");
  ASSERT_TRUE(Open(base));
  WorkArea *species = Table("SPECIES");
  ASSERT_NE(species, nullptr);
  FieldListBuffer fields;
  fields.names[0] = "SPECIES";
  fields.names[1] = "AUTHOR";
  fields.names[2] = "YEAR";
  ListDelim = ';';
  ConvertToANSI = false;
  const std::string out = (base / "$temp3.TXT").string();
  ASSERT_EQ(ListFoundRecords(species, &fields, 3, nullptr, out, false, nullptr), 0) << TopError();
  // LIST's layout: a heading, then the record number and each field, every one followed by
  // the delimiter; the table's code page when nothing converts.
  const std::string dump = Python(
      "import sys\n"
      "from dbfread import DBF\n"
      "t = DBF(sys.argv[1], encoding='cp437', char_decode_errors='strict')\n"
      "f = ('SPECIES', 'AUTHOR', 'YEAR')\n"
      "out = ['RECNO;' + ''.join(n + ';' for n in f)]\n"
      "for i, r in enumerate(t, 1):\n"
      "    out.append(str(i) + '  ;' + ''.join(('' if r[n] is None else str(r[n]).strip()) + ';' for n in f))\n"
      "sys.stdout.buffer.write(('\\n'.join(out) + '\\n').encode('cp437'))\n",
      {(base / "SPECIES.DBF").string()});
  std::string listed = Slurp(out);
  std::string clean;
  for (char c : listed)
    if (c != '\r') clean += c;
  EXPECT_EQ(clean, dump);
}

TEST_F(SearchList, XmlHoldsTheCountedRecords) {
  const auto base = Copy("xml");
  ASSERT_TRUE(Open(base));
  WorkArea *species = Table("SPECIES");
  ASSERT_NE(species, nullptr);
  NExType *condition = nullptr;
  ASSERT_EQ(NewCompiledExpr("YEAR > 1950", species, nullptr, 0, condition), 0);
  const std::string counted = Python(
      "import sys\n"
      "from dbfread import DBF\n"
      "print(sum(1 for r in DBF(sys.argv[1], encoding='cp437') if r['YEAR'] > 1950), end='')\n",
      {(base / "SPECIES.DBF").string()});
  FieldListBuffer fields;
  fields.names[0] = "SPECIES";
  fields.names[1] = "GENUS";
  const std::string out = (base / "$temp4.XML").string();
  const int32_t r = ListFoundRecords(species, &fields, 2, condition, out, true, nullptr);
  FreeCompiledExpr(condition);
  ASSERT_EQ(r, 0) << TopError();
  std::string lint;
  EXPECT_EQ(tabletest::RunProgram({"xmllint", "--noout", out}, lint), 0) << lint;
  std::string n;
  ASSERT_EQ(tabletest::RunProgram({"xmllint", "--xpath", "count(/*/record)", out}, n), 0) << n;
  EXPECT_EQ(n, counted + "\n") << Slurp(out).substr(0, 400);
}

}  // namespace
