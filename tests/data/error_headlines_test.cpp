// The headline the error window shows for an error id: the message its error name points
// to, read through the real path (error names from data/VENDRIX.ERR, texts from
// data/VENDRIX2.MSG in the user's language, the oldest entry of the error stack).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(VX_SOURCE_DIR) / "data";

class ErrorHeadlines : public ::testing::Test {
 protected:
  void SetUp() override {
    savedLanguage_ = Language;
    ASSERT_TRUE(CreateErrorStack());
    ASSERT_EQ(LoadErrorFile((kData / "VENDRIX.ERR").string()), 0);
  }
  void TearDown() override {
    Language = savedLanguage_;
    ClearMessageTable();
    FreeErrorNames();
    FreeErrorStack();
  }
  // Vendrix without charts: its own message file in the language, as a language change loads it.
  void UseLanguage(uint8_t language) {
    Language = language;
    ASSERT_EQ(LoadMessageFile((kData / "VENDRIX2.MSG").string(), kMessagesReset, PrimaryLanguageLetter()), 0);
  }
  // The headline of a failure that pushed id first and a caller's place after it.
  static std::string Headline(int32_t id) {
    ClearErrorStack();
    PushErr(id, 0, "extra");
    PushErr(33010400, id, "");
    std::string text, extra;
    bool warning = false;
    EXPECT_TRUE(GetErrorCause(text, extra, warning));
    EXPECT_EQ(extra, "extra");
    ClearErrorStack();
    return text;
  }
  uint8_t savedLanguage_ = 0;
};

// Places whose message once named another cause, or none; the headline now says what fails.
TEST_F(ErrorHeadlines, NamesTheCauseInEachLanguage) {
  struct Case {
    int32_t id;
    const char *german, *english, *spanish;  // the headline starts with these
  } cases[] = {
      // an index that does not fit its table (a file of another table; a key it lacks)
      {21020401, "Schl\xFC" "sselindex nicht aufzubauen oder zu benutzen",
       "The key index cannot be built or used (damaged, made for another table",
       "El \xED" "ndice de claves no se puede crear ni usar"},
      {21070401, "Schl\xFC" "sselindex nicht aufzubauen", "The key index cannot be built or used",
       "El \xED" "ndice de claves no se puede crear"},
      // PACK of a table without records
      {26071000, "Die Tabelle hat keine Datens\xE4" "tze", "The table has no records", "La tabla no tiene registros"},
      // a reference field whose definition lacks its CHOOSE line
      {35010601, "Fehler in der Definitionsdatei", "Error in the definition file",
       "Error en el archivo de definici\xF3" "n"},
      // a memo field number the table does not have
      {34060901, "Ung\xFC" "ltige Feldnummer oder Feldname", "Invalid field number or field name",
       "N\xFA" "mero o nombre de campo no v\xE1" "lido"},
      // a symbol assigned a number beyond the INTEGER range: no field is involved
      {22050901, "Zahl zu gro\xDF" " oder au\xDF" "erhalb des zul\xE4" "ssigen Bereichs",
       "Number too large or outside the allowed range", "N\xFA" "mero demasiado grande o fuera del rango permitido"},
      {22110101, "Indexroutinen sind nicht verf\xFC" "gbar", "Index routines are not available",
       "Las rutinas de \xED" "ndice no est\xE1" "n disponibles"},
      // writing the record window back before a reload is a write
      {20010100, "Fehler beim Schreiben der Datei", "Error writing the file", "Error al escribir el archivo"},
      {35020400, "Der n\xE4" "chste Satz konnte nicht gefunden werden", "The next record could not be found",
       "No se encontr\xF3" " el registro siguiente"},
      {24060400, "Der Schl\xFC" "sselindex kann nicht geschlossen werden", "The key index cannot be closed",
       "No se puede cerrar el \xED" "ndice de claves"},
  };
  for (uint8_t language : {0, 1, 2}) {  // German, English, Spanish
    UseLanguage(language);
    for (const Case &c : cases) {
      const std::string want = language == 0 ? c.german : language == 1 ? c.english : c.spanish;
      const std::string got = Headline(c.id);
      EXPECT_EQ(got.rfind(want, 0), 0u) << c.id << " in language " << int(language) << ": " << got;
    }
  }
}

// Every place Vendrix names has a headline in German, English and Spanish from the table
// Vendrix loads itself: no "[n/a]", no "[n = nil]" of a number only the chart texts hold.
TEST_F(ErrorHeadlines, EveryNamedPlaceHasATextInEachLanguage) {
  std::vector<int32_t> ids;
  std::ifstream in(kData / "VENDRIX.ERR", std::ios::binary);
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] == ';' || l[0] == '\r') continue;
    int unit = 0, procedure = 0, position = 0;
    ASSERT_EQ(std::sscanf(l.c_str(), "%d,%d,%d", &unit, &procedure, &position), 3) << l;
    ids.push_back(unit * 1000000 + procedure * 10000 + position * 100 + 1);
  }
  ASSERT_GT(ids.size(), 600u);
  for (uint8_t language : {0, 1, 2}) {
    UseLanguage(language);
    for (int32_t id : ids) {
      const std::string got = Headline(id);
      EXPECT_FALSE(got.empty() || got == "[n/a]" || got.find(" = nil]") != std::string::npos)
          << id << " in language " << int(language) << ": \"" << got << "\"";
    }
  }
}

}  // namespace
