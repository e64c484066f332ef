// The headline of a map error is the message of its error name, found in the map's own table
// (no system file gives the number): it must say what failed, in every language.
#include <gtest/gtest.h>

#include <string>

#include "map/MapObjects.h"
#include "map/map_testutil.h"
#include "support/HSmes3.h"
#include "support/HSmesMap.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {
using namespace maptest;

class MapErrorNames : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    Language = 0;  // as the map program runs: German fills the gaps of the language loaded
  }
  void TearDown() override {
    FreeObjectArray();
    FreeErrorNames();
    ClearMessageTable();
    Language = language_;
    MapTest::TearDown();
  }
  uint8_t language_ = Language;
  // The cause text the error window shows for id, with the map's files loaded in one language
  // as the map program loads them.
  std::string Headline(int32_t id, char letter) {
    EXPECT_EQ(LoadMessageFile(std::string(VX_BIN_DIR) + "/VENDRIX2.MSG", kMessagesReset, letter), 0);
    EXPECT_EQ(LoadMapMessageFile(std::string(VX_BIN_DIR) + "/MMAP222.MSG", letter), 0);
    ClearErrorStack();
    PushErr(id, 0, "x");
    std::string text, extra;
    bool warning = false;
    EXPECT_TRUE(GetErrorCause(text, extra, warning));
    ClearErrorStack();
    return text;
  }
};

TEST_F(MapErrorNames, HeadlinesSayWhatFailedInEveryLanguage) {
  struct Case {
    int32_t id;
    const char *english, *german, *spanish;
  } cases[] = {
      {60070201, "Map data: the file is not of the expected kind or holds no usable line (the file is in the text)",
       "Kartendaten: die Datei ist nicht von der erwarteten Art oder hat keine brauchbare Zeile (die Datei steht im Text)",
       "Datos del mapa: el archivo no es del tipo esperado o no contiene ninguna l\xEDnea utilizable (el archivo est\xE1 "
       "en el texto)"},
      {60071701, "Map data: unreadable lines were skipped (file and count are in the text)",
       "Kartendaten: unlesbare Zeilen wurden \xFC" "bersprungen (Datei und Anzahl stehen im Text)",
       "Datos del mapa: se omitieron l\xEDneas ilegibles (el archivo y el n\xFAmero est\xE1n en el texto)"},
      {60120104, "Map: the grid would need too many lines in one direction and is left out (the step is in the text)",
       "Karte: das Gitter br\xE4uchte zu viele Linien in einer Richtung und wird weggelassen (der Abstand steht im Text)",
       "Mapa: la cuadr\xED" "cula necesitar\xED" "a demasiadas l\xEDneas en una direcci\xF3n y se omite (el intervalo est\xE1 "
       "en el texto)"},
      {62020201, "Map configuration: there is no such entry (the number is in the text)",
       "Kartenkonfiguration: diesen Eintrag gibt es nicht (die Nummer steht im Text)",
       "Configuraci\xF3n del mapa: no existe esa entrada (el n\xFAmero est\xE1 en el texto)"},
      {62030101,
       "Map: the message file of the chosen language cannot be read; the language stays (the file is in the text)",
       "Karte: die Meldungsdatei der gew\xE4hlten Sprache kann nicht gelesen werden; die Sprache bleibt (die Datei steht "
       "im Text)",
       "Mapa: no se puede leer el archivo de mensajes del idioma elegido; el idioma no cambia (el archivo est\xE1 en el "
       "texto)"},
      {63010404,
       "Map data: a comma in a name was written as a semicolon, a line break as a blank (the name is in the text)",
       "Kartendaten: ein Komma im Namen wurde als Semikolon, ein Zeilenumbruch als Leerzeichen geschrieben (der Name "
       "steht im Text)",
       "Datos del mapa: una coma del nombre se escribi\xF3 como punto y coma y un salto de l\xEDnea como espacio (el "
       "nombre est\xE1 en el texto)"},
      {61030901, "Map data: an index file of the vector set is larger than its list can hold (the file is in the text)",
       "Kartendaten: eine Indexdatei des Vektorsatzes ist gr\xF6\xDF" "er als ihre Liste (die Datei steht im Text)",
       "Datos del mapa: un archivo \xEDndice del conjunto de vectores es mayor de lo que admite su lista (el archivo "
       "est\xE1 en el texto)"},
      // A name that was already true keeps its message.
      {60010101, "Map: coordinate out of range or unknown hemisphere letter",
       "Karte: Koordinate au\xDF" "erhalb des g\xFCltigen Bereichs oder unbekannte Himmelsrichtung",
       "Mapa: coordenada fuera de rango o letra de hemisferio desconocida"},
  };
  FreeErrorNames();
  ASSERT_EQ(LoadErrorFile(std::string(VX_BIN_DIR) + "/mrvmap.ERR"), 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(Headline(c.id, 'E'), c.english);
    EXPECT_EQ(Headline(c.id, 'D'), c.german);
    EXPECT_EQ(Headline(c.id, 'S'), c.spanish);
  }
}

// Raised where it happens: a file that is neither a point file nor a gazetteer shows, in the
// error window, the headline of its kind and the line the loader found.
TEST_F(MapErrorNames, AFileOfAnotherKindIsNamedSoInTheErrorWindow) {
  FreeErrorNames();
  ASSERT_EQ(LoadErrorFile(std::string(VX_BIN_DIR) + "/mrvmap.ERR"), 0);
  ASSERT_EQ(CreateObjectArray(), 0);
  static std::string headline;
  ErrorDialogHook = [](void *, const std::string &text, const std::string &, bool) { headline = text; };
  const std::string file = dir_.Path("x.txt");
  WriteAll(file, "hello\r\n");
  for (char letter : {'E', 'S'}) {
    SCOPED_TRACE(letter);
    ASSERT_EQ(LoadMessageFile(std::string(VX_BIN_DIR) + "/VENDRIX2.MSG", kMessagesReset, letter), 0);
    ASSERT_EQ(LoadMapMessageFile(std::string(VX_BIN_DIR) + "/MMAP222.MSG", letter), 0);
    headline.clear();
    EXPECT_FALSE(LoadPointFile(file, nullptr, true));
    EXPECT_EQ(headline, letter == 'E' ? "Map data: the file is not of the expected kind or holds no usable line (the file "
                                        "is in the text)"
                                      : "Datos del mapa: el archivo no es del tipo esperado o no contiene ninguna "
                                        "l\xEDnea utilizable (el archivo est\xE1 en el texto)");
  }
}

}  // namespace
