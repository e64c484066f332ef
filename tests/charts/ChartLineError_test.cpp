// The one text every chart reader gives a bad line: kind, line number (and file), the line.
#include <gtest/gtest.h>

#include <string>

#include "charts/ChartLineError.h"
#include "support/HSmes3.h"
#include "support/hserr2.h"

namespace {

class ChartLineErrorTest : public ::testing::Test {
 protected:
  void Load(char letter) {
    ASSERT_EQ(LoadMessageFile(std::string(VX_BIN_DIR) + "/VENDRIX2.MSG", kMessagesReset, letter), 0);
  }
  void TearDown() override {
    ClearErrorStack();
    ClearMessageTable();
  }
};

TEST_F(ChartLineErrorTest, NamesKindLineAndFileInEachLanguage) {
  struct Case {
    char letter;
    int kind;
    int32_t line;
    const char *text, *file, *want;
  } const cases[] = {
      {'E', 3, 4, "DATA;a;b;c", "", "Chart kind 3, line 4: DATA;a;b;c"},
      {'E', 1, 3, "Bed C,x", "/data/charts/BEDS.PSC", "Chart kind 1, BEDS.PSC line 3: Bed C,x"},
      {'E', 80, 12, "", "", "Chart kind 80, line 12: "},
      {'D', 8, 7, "V 1,x,3", "", "Diagrammart 8, Zeile 7: V 1,x,3"},
      {'S', 20, 5, "POINT x;2", "", "Tipo de gr\xE1" "fico 20, l\xEDnea 5: POINT x;2"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.want);
    Load(c.letter);
    EXPECT_EQ(ChartLineErrorText(c.kind, c.line, c.text, c.file), c.want);
  }
}

// The place always shows; a long line gives way so the whole fits an error's extra text.
TEST_F(ChartLineErrorTest, ALongLineIsCutAndThePlaceKept) {
  Load('E');
  ASSERT_TRUE(CreateErrorStack());
  ClearErrorStack();
  const std::string line = "DATA;" + std::string(300, '7');
  EXPECT_EQ(PushChartLineError(1020101, 77, 3, 1234, line), 1020101);
  const ErrorEntry &e = ErrorSlot(1);
  EXPECT_EQ(e.id, 1020101);
  EXPECT_EQ(e.passedOnId, 77);
  EXPECT_EQ(e.extra.size(), kErrorExtraMax);
  EXPECT_EQ(e.extra.rfind("Chart kind 3, line 1234: DATA;777", 0), 0u) << e.extra;
}

}  // namespace
