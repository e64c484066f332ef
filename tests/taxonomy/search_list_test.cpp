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
  ListDelim = ';';
  ConvertToANSI = false;
  struct Case {
    std::vector<std::string> chosen;  // as the picker hands them on
    std::string fields;               // the table's fields the listing shows
  } cases[] = {
      {{"SPECIES", "AUTHOR", "YEAR"}, "SPECIES,AUTHOR,YEAR"},
      // A reference field marked for the browse table lists its own value.
      {{"SPECIES", "GENUS.KEY"}, "SPECIES,GENUS"},
  };
  int n = 0;
  for (const Case &c : cases) {
    FieldListBuffer fields;
    for (size_t i = 0; i < c.chosen.size(); ++i) fields.names[i] = c.chosen[i];
    const std::string out = (base / ("$temp" + std::to_string(++n) + ".TXT")).string();
    ASSERT_EQ(ListFoundRecords(species, &fields, static_cast<uint16_t>(c.chosen.size()), nullptr, out, false, nullptr),
              0)
        << TopError();
    // LIST's layout: a heading, then the record number and each field, every one followed
    // by the delimiter; the table's code page when nothing converts.
    const std::string dump = Python(
        "import sys\n"
        "from dbfread import DBF\n"
        "t = DBF(sys.argv[1], encoding='cp437', char_decode_errors='strict')\n"
        "f = sys.argv[2].split(',')\n"
        "out = ['RECNO;' + ''.join(n + ';' for n in f)]\n"
        "for i, r in enumerate(t, 1):\n"
        "    out.append(str(i) + '  ;' + ''.join(('' if r[n] is None else str(r[n]).strip()) + ';' for n in f))\n"
        "sys.stdout.buffer.write(('\\n'.join(out) + '\\n').encode('cp437'))\n",
        {(base / "SPECIES.DBF").string(), c.fields});
    std::string clean;
    for (char ch : Slurp(out))
      if (ch != '\r') clean += ch;
    EXPECT_EQ(clean, dump) << c.fields;
  }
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
