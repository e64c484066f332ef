// The headline a user sees for an error is the message its error name points to. These
// cases read the shipped error-name and message files as the programs do and show the
// error through the error dialog, in German, English and Spanish.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/HDCom.h"
#include "engine/NPScan.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {

const std::string kBin = VX_BIN_DIR;

struct Shown {
  std::vector<std::string> messages;
};
Shown *g_shown = nullptr;

void CaptureDialog(void *, const std::string &message, const std::string &, bool) {
  if (g_shown) g_shown->messages.push_back(message);
}

class CommandErrorHeadlines : public ::testing::Test {
 protected:
  void SetUp() override {
    savedLanguage_ = Language;
    savedHook_ = ErrorDialogHook;
    ASSERT_TRUE(CreateErrorStack());
    for (const char *f : {"HSYSTEM", "VX2COM", "VX2MRV", "WDM", "NPSCAN"})
      ASSERT_EQ(LoadErrorFile(kBin + "/" + f + ".ERR"), 0) << f;
    g_shown = &shown_;
    ErrorDialogHook = CaptureDialog;
  }
  void TearDown() override {
    ErrorDialogHook = savedHook_;
    g_shown = nullptr;
    Language = savedLanguage_;
    ClearMessageTable();
    FreeErrorNames();
    FreeErrorStack();
  }

  // Loads the messages as the database program does for language 0, 1 or 2.
  void UseLanguage(int language) {
    Language = static_cast<uint8_t>(language);
    ASSERT_EQ(LoadMessageFile(kBin + "/VENDRIX2.MSG", kMessagesReset, PrimaryLanguageLetter()), 0);
  }

  // The error dialog's message for the cause of what is pending.
  std::string ShownHeadline() {
    shown_.messages.clear();
    EXPECT_EQ(ShowError(nullptr, true, false), 1);
    return shown_.messages.empty() ? std::string() : shown_.messages.back();
  }

  Shown shown_;
  uint8_t savedLanguage_ = 0;
  ErrorDialogFn savedHook_ = nullptr;
};

// Texts in Windows-1252, as the message file holds them.
struct HeadlineCase {
  int32_t id;
  const char *german;
  const char *english;
  const char *spanish;
};

const HeadlineCase kCases[] = {
    // a stored date whose parts are no numbers is an invalid date
    {1080101, "Ung\xFCltiges Datum", "Invalid date", "Fecha no v\xE1lida"},
    // the report form file that cannot be opened
    {32010700, "Datei nicht gefunden oder nicht lesbar", "File not found or not readable",
     "Archivo no encontrado o no legible"},
    // a column of LIST that does not compile, and one that cannot be computed
    {32015700, "Der Ausdruck ist fehlerhaft", "The expression does not compile", "La expresi\xF3n no es v\xE1lida"},
    {32013200, "Der Ausdruck kann nicht berechnet werden", "The expression cannot be computed",
     "No se puede calcular la expresi\xF3n"},
    // a verb that failed without naming its cause
    {33013800, "Der Befehl konnte nicht ausgef\xFChrt werden", "The command could not be carried out",
     "No se pudo ejecutar el comando"},
    // BROWSE on a work area without a table, and a number too wide for its field
    {38010201, "Der Arbeitsbereich hat keine Tabelle", "The work area has no table",
     "El \xE1rea de trabajo no tiene tabla"},
    {38012601, "Die Zahl ist zu breit f\xFCr das Feld", "The number is too wide for the field",
     "El n\xFAmero es demasiado ancho para el campo"},
    // the folder of a new base that cannot be made
    {50020401, "Der Ordner kann nicht angelegt werden", "The folder cannot be created", "No se puede crear la carpeta"},
    // the history program that gave no condition
    {58040401, "Es wurde keine Bedingung angegeben", "No condition was given", "No se indic\xF3 ninguna condici\xF3n"},
    // the archive's file directory full, and a volume size too small for it
    {7040201, "Das Archiv ist voll", "The archive is full", "El archivo comprimido est\xE1 lleno"},
    {7030301, "Volumengr\xF6\xDF" "e oder Dateizahl der Sicherung ist zu klein",
     "The backup volume size or file count is too small",
     "El tama\xF1o de volumen o el n\xFAmero de archivos de la copia es demasiado peque\xF1o"},
    // a setting number from a program or a definition file outside the settings
    {41010201, "Die Einstellungsnummer liegt au\xDF" "erhalb von 1..164", "The setting number lies outside 1..164",
     "El n\xFAmero de ajuste est\xE1 fuera de 1..164"},
    // a font entry of a style sheet outside its range
    {80150401, "Ung\xFCltige Zahl in der Formatvorlage", "Invalid number in the style sheet",
     "N\xFAmero no v\xE1lido en la hoja de estilos"},
};

TEST_F(CommandErrorHeadlines, CorrectedNamesShowTheirCauseInEveryLanguage) {
  for (int language : {0, 1, 2}) {
    UseLanguage(language);
    for (const HeadlineCase &c : kCases) {
      PushErr(c.id, 0, "x");
      const char *want = language == 0 ? c.german : language == 1 ? c.english : c.spanish;
      EXPECT_EQ(ShownHeadline(), want) << "error " << c.id << ", language " << language;
    }
  }
}

// The expression function that reads the raw record, with no record to read.
TEST_F(CommandErrorHeadlines, RawRecordWithoutATableSaysSo) {
  UseLanguage(1);
  NExType e;
  InitExpr(e, nullptr, nullptr, 0, nullptr);
  int32_t r = CompileExpr(e, "GRAW(1,1)");
  ExprValue v;
  if (r == 0) r = EvaluateExpr(e, v);
  DoneExpr(e);
  EXPECT_NE(r, 0);
  EXPECT_EQ(ShownHeadline(), "No work area selected or no table open");
}

// INDEX ON typed while no work area is selected.
TEST_F(CommandErrorHeadlines, IndexWithoutAWorkAreaSaysSo) {
  UseLanguage(2);
  WorkArea *area = nullptr;
  bool quit = false;
  EXPECT_NE(ExecuteCommandLine(area, quit, "INDEX ON NAME TO NAMES", nullptr, nullptr), 0);
  EXPECT_EQ(ShownHeadline(), "Ning\xFAn \xE1rea de trabajo o ninguna tabla abierta");
}

}  // namespace
