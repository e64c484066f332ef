/*
 * Builds a complete sample database on disk: tables with a memo file, forms, definitions, script
 * programs, a background bitmap, an RTF style sheet and a list of recent choices. WriteDemoBase
 * drives it from inside the target folder, because the writers use bare file names.
 * WriteBaseTablesHere fills the tables from one running random generator, while DemoBaseTextFiles
 * composes the texts through the Lines, profile, form and definition helpers. The parts are tied
 * together by names and record numbers repeated in several places, so a renamed field, file or
 * style has to change in the tables, labels and scripts alike.
 */
#include "tests/demo/demo_base.h"

#include "engine/HDIO.h"
#include "engine/HDUSE.h"
#include "platform/gdi/VxPicture.h"
#include "platform/os/osfile.h"
#include "platform/os/osnames.h"
#include "support/HSbytes.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "tests/demo/demo_tables.h"
#include "textout/RTFSheet.h"

using namespace demo;

namespace {

std::string Text(int32_t n) { return IntStr(n); }

// Text files in code page 437: only the letters beyond ASCII change ("|" stays "|").
std::string Cp437(const std::string &utf8) {
  // Goes by way of the Windows code page, where each of the letters used here is one byte, and
  // then maps the high bytes one at a time. For example "ü" is two bytes in UTF-8, 0xFC in
  // Windows-1252 and 0x81 in code page 437.
  std::string ansi;
  OsUtf8ToAnsi(utf8, ansi);
  for (char &c : ansi)
    if (static_cast<unsigned char>(c) >= 0x80) {
      // TranslateStr works on a string in place, so the byte is wrapped in a string of length one.
      // Translating the whole text at once would also put ASCII characters through the table.
      std::string one(1, c);
      TranslateStr(one, kAnsiToOem);
      c = one[0];
    }
  return ansi;
}

// Families of the genera, one per genus.
const char *const kFamilies[12] = {"Ammonitidae",   "Belemnitidae", "Crinoidae",    "Dentiliidae",
                                   "Echinidae",     "Favositidae",  "Graptolithidae", "Helicoceratidae",
                                   "Inoceramidae",  "Juraspiridae", "Kallipteridae", "Lituolidae"};

// Lines joined with CR LF, turned into code page 437.
std::string Lines(std::initializer_list<const char *> lines) {
  // The last line gets its CR LF too, and an empty string in the list gives a blank line. Each
  // entry is converted from UTF-8, so callers must not pass text that is already in code page 437.
  std::string out;
  for (const char *l : lines) out += Cp437(l) + "\r\n";
  return out;
}

// Same rules as the overload above, for the line vectors that FoundRecordLoop returns.
std::string Lines(const std::vector<std::string> &lines) {
  std::string out;
  for (const std::string &l : lines) out += Cp437(l) + "\r\n";
  return out;
}

// The loop of a profile or action over the found records: body runs for each record that
// meets the search window's condition.
std::vector<std::string> FoundRecordLoop(std::vector<std::string> head, const std::vector<std::string> &body,
                                         const std::vector<std::string> &tail) {
  // CND tests the current record and JNE jumps over the body when it fails; both ways meet at
  // NEXT, where SKIP moves on and JNEOF goes back to LOOP. The labels LOOP and NEXT are therefore
  // taken: a body or tail must not define them again. The tail runs once, after the last record.
  // The head is a copy owned by this function, so it can grow into the result.
  head.insert(head.end(), {"RESET", ":LOOP", "CND", "JNE NEXT"});
  head.insert(head.end(), body.begin(), body.end());
  head.insert(head.end(), {":NEXT", "SKIP", "JNEOF LOOP"});
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// A map profile: one line per found record in the map's point-file layout (type, number,
// references, name, latitude and longitude in degrees, minutes, seconds and hemisphere).
// Type 129 is the map's sample site; lat and lon are decimal degrees. Written plainly in
// Windows-1252 (format N), as the map's own files are, whatever target format it is handed.
std::string MapProfile(const std::string &comment, const std::string &id, const std::string &name,
                       const std::string &lat, const std::string &lon) {
  // Yields the script expression for degrees, minutes and seconds of a variable holding whole
  // seconds, each part followed by a comma. With 131445 in MRVLAT, DIV 3600 gives 36, the
  // remainder 1845 gives 30 minutes, and MOD 60 gives 45: "36,30,45,".
  auto dms = [](const char *v) {
    const std::string s(v);
    return "LTRIM(STR(" + s + " DIV 3600))+','+LTRIM(STR((" + s + " MOD 3600) DIV 60))+','+LTRIM(STR(" + s +
           " MOD 60))+','";
  };
  // The angle is rounded to whole seconds before it is split, so a part can't come out as 60. ABS
  // drops the sign, which the hemisphere letter carries instead: longitude -8.25 becomes 29700
  // seconds and is written as 8,15,0,W. The two OUT lines and the closing OUTL together make up
  // one line of the point file, so their order is the order of its columns.
  return Lines(FoundRecordLoop(
      {"; " + comment, "; (type,number,references,name,latitude d,m,s,N|S,longitude d,m,s,E|W)", "#FORMAT N",
       "STRM DEFAULT,O", "DEFINE MRVLAT,I", "DEFINE MRVLON,I"},
      {"MOV MRVLAT,TRUNC(ABS(" + lat + ")*3600+0.5)", "MOV MRVLON,TRUNC(ABS(" + lon + ")*3600+0.5)",
       "OUT '129,'+HEX(" + id + ")+',empty,'+" + name + "+','",
       "OUT " + dms("MRVLAT") + "+IFF(" + lat + "<0,'S','N')+','",
       "OUTL " + dms("MRVLON") + "+IFF(" + lon + "<0,'W','E')"},
      {"STRM"}));
}

// An RTF profile: a heading, then one paragraph per found record written with the base's
// style sheet MRVRTF (character format 2 for the name), converted into the RTF target.
std::string RtfProfile(const std::string &comment, const std::string &heading, const std::string &name,
                       const std::string &rest) {
  // The style numbers after the bars have to agree with ProfileStyleSheet: 2 is both the heading
  // paragraph and the character format of the name, and 1 is the paragraph used for the records.
  // The bare STRM in the tail ends the output before CVT reads the same DEFAULT file and replaces
  // it with the converted one.
  return Lines(FoundRecordLoop({"; " + comment, "STRM DEFAULT,O", "OUTL '" + heading + "',|01|2"},
                               {"OUT " + name + ",|02", "OUTL " + rest + ",|01|1"},
                               {"STRM", "CVT DEFAULT,MRVRTF,DEFAULT,O"}));
}

// The style sheet of the RTF profiles: Normal, a bold heading and an italic name.
StyleSheet ProfileStyleSheet() {
  // NewStyleSheet supplies the starting content, including Normal; only the two formats below are
  // added to it. WriteDemoBase stores the result under MRVRTF, the name the CVT line of RtfProfile
  // asks for.
  StyleSheet sheet;
  NewStyleSheet(sheet);
  sheet.comment = "Morvanta demonstration base: lists of species and localities";
  StyleFormat heading;
  heading.name = "Heading";
  heading.number = 2;
  heading.fontSize = 14;
  heading.bold = 1;
  heading.spaceAfter = 6;
  heading.keepNext = 1;
  // Number 2 is used a second time on purpose: paragraph and character formats are counted
  // separately, and the type tells them apart.
  StyleFormat name;
  name.type = kFormatCharacter;
  name.name = "Taxon name";
  name.number = 2;
  name.italic = 1;
  name.fontSize = 0;
  // formats and displayLines are parallel lists, so a format and its display line must be added
  // together and in the same order.
  for (const StyleFormat &f : {heading, name}) {
    sheet.formats.push_back(f);
    sheet.displayLines.push_back(FormatDisplayLine(f));
  }
  // Has to follow the numbers given above: both kinds end at 2. A further format with number 3
  // would need its counter raised here.
  sheet.highestParagraph = sheet.highestCharacter = 2;
  return sheet;
}

// One field with its captions in German, English and Spanish. The captions are UTF-8 and are
// converted only when FormFile or DefinitionFile writes them. The pointers are not owned, so they
// must refer to string literals or other text that outlives the label.
struct Label {
  const char *field, *de, *en, *es;
};

// A form of one page: a label and an input for each field, in field order.
std::string FormFile(const std::vector<Label> &labels) {
  // Object numbers run on in pairs: the label takes n and its input n + 1, so labels are odd and
  // inputs even. For the five genera fields that gives objects 1 to 10, with rows at y = 40, 76,
  // 112, 148 and 184.
  std::string out = "PAGES\t1\r\n";
  int n = 1, y = 40;
  for (const Label &l : labels) {
    out += Cp437((std::string("LABEL\t") + Text(n) + ",\"" + l.de + "\",\"" + l.en + "\",\"" + l.es + "\"").c_str()) +
           "\r\n";
    // A POSOBJ line places the object named on the line just before it, so the two must stay
    // together. Label and input use the same y and thus share a row.
    out += "POSOBJ\t1024,10," + Text(y) + ",110,1,1\r\n";
    out += std::string("FLDID\t") + l.field + "," + Text(n + 1) + "\r\n";
    out += "POSOBJ\t1024,130," + Text(y) + ",220,1,1\r\n";
    n += 2;
    y += 36;
  }
  return out;
}

// The table definition: form, table alias, field aliases and the links.
std::string DefinitionFile(const char *table, const char *de, const char *en, const char *es,
                           const std::vector<Label> &labels, std::initializer_list<const char *> extra) {
  // The output order is fixed: form, table alias, one FALIAS per label, then the extra lines as
  // given. The form name is built from the table name and must match the .FRM entry in
  // DemoBaseTextFiles. The extra lines carry what labels can't express, such as memo fields and
  // references to other tables.
  std::string out = Cp437((std::string("; ") + en + " of the demonstration base").c_str()) + "\r\n";
  out += std::string("SETFORM TO ") + table + ".FRM\r\n";
  out += Cp437((std::string("DBALIAS\t\"") + de + "\",\"" + en + "\",\"" + es + "\"").c_str()) + "\r\n";
  for (const Label &l : labels)
    out += Cp437((std::string("FALIAS\t") + l.field + ",\"" + l.de + "\",\"" + l.en + "\",\"" + l.es + "\"").c_str()) +
           "\r\n";
  for (const char *e : extra) out += Cp437(e) + "\r\n";
  return out;
}

const std::vector<Label> kGeneraLabels = {{"GEN_ID", "Nummer", "Number", "Número"},
                                          {"NAME", "Gattung", "Genus", "Género"},
                                          {"AUTHOR", "Autor", "Author", "Autor"},
                                          {"YEAR", "Jahr", "Year", "Año"},
                                          {"FAMILY", "Familie", "Family", "Familia"}};
// GENUS holds a record number of GENERA, not a name; the POINT, SHOW and CHOOSE lines in
// SPECIES.VX2 turn it into a reference.
const std::vector<Label> kSpeciesLabels = {{"SPEC_ID", "Nummer", "Number", "Número"},
                                           {"GENUS", "Gattung", "Genus", "Género"},
                                           {"SPECIES", "Art", "Species", "Especie"},
                                           {"AUTHOR", "Autor", "Author", "Autor"},
                                           {"YEAR", "Jahr", "Year", "Año"},
                                           {"PERIOD", "Periode", "Period", "Período"},
                                           {"NOTES", "Notizen", "Notes", "Notas"}};
const std::vector<Label> kLocalityLabels = {{"LOC_ID", "Nummer", "Number", "Número"},
                                            {"NAME", "Fundort", "Locality", "Localidad"},
                                            {"COUNTRY", "Land", "Country", "País"},
                                            {"LAT", "Breite", "Latitude", "Latitud"},
                                            {"LON", "Länge", "Longitude", "Longitud"},
                                            {"FORMATION", "Formation", "Formation", "Formación"}};
// SPECIES and LOCALITY are both record numbers here, each with its own POINT, SHOW and CHOOSE
// lines in OCCURR.VX2.
const std::vector<Label> kOccurrLabels = {{"OCC_ID", "Nummer", "Number", "Número"},
                                          {"SPECIES", "Art", "Species", "Especie"},
                                          {"LOCALITY", "Fundort", "Locality", "Localidad"},
                                          {"FOUND", "Funddatum", "Found on", "Fecha del hallazgo"},
                                          {"SPECIMENS", "Stücke", "Specimens", "Ejemplares"},
                                          {"BED", "Schicht", "Bed", "Capa"},
                                          {"CHECKED", "Geprüft", "Checked", "Revisado"}};

// Writes the bytes unchanged under a name relative to the current folder and returns 0, or the
// result of PushErr with the file name as extra text. One error id stands for a failure at any of
// the steps.
int32_t WriteFile(const std::string &name, const std::string &data) {
  OsFile f;
  size_t put = 0;
  // The steps run left to right and stop at the first failure. Comparing put with the size catches
  // a short write that reported no error, and Close counts as a step because a write may fail only
  // then.
  if (f.Create(name) != 0 || f.Write(data.data(), data.size(), put) != 0 || put != data.size() || f.Close() != 0)
    return PushErr(2140103, 0, name);
  return 0;
}

// Declared ahead because WriteDemoBase calls it before its body appears in the second unnamed
// namespace, which is the same namespace within one source file.
int32_t WriteBaseTablesHere();

// Recent choices of a species in the finds' form: 1200 record numbers of four bytes, longer
// than the reorganisation keeps.
std::string RecentChoices() {
  // Uses a small generator of its own with a fixed start, so the bytes are the same on each run
  // and the random sequence of the tables is left alone. The result is 1200 * 4 = 4800 bytes, and
  // species may occur more than once.
  std::string bytes;
  uint32_t x = 7;
  for (int i = 0; i < 1200; ++i) {
    // Unsigned arithmetic wraps at 32 bits, which the generator relies on. The upper half is used
    // because the low bits of such a generator repeat quickly. First round: x becomes 3429651764,
    // shifted right by 16 it is 52332, and with 48 species the remainder 12 gives record 13,
    // stored as 0D 00 00 00 with the low byte first. Adding 1 keeps the number within the valid
    // records, which start at 1.
    x = x * 1103515245u + 12345u;
    const uint32_t n = 1 + (x >> 16) % static_cast<uint32_t>(kBaseSpecies);
    for (int k = 0; k < 4; ++k) bytes += static_cast<char>((n >> (8 * k)) & 0xFF);
  }
  return bytes;
}

// The main screen's background: sandstone layers with an ammonite, 135 x 73 in proportion
// like the button grid laid over it.
vxgdi::Picture BackgroundPicture() {
  // Four times 135 x 73. Change both together, or the picture no longer has the proportions of the
  // button grid.
  constexpr int32_t w = 540, h = 292;
  vxgdi::Picture pic;
  pic.width = w;
  pic.height = h;
  pic.pixels.resize(static_cast<size_t>(w) * h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Layers are 24 rows thick and their four shades repeat after 96 rows. The x term tilts them
      // by 3 rows in 40 columns, about 40 rows across the picture. At x = 0, y = 50 the band is 2,
      // which gives the colour 196, 172, 126.
      const int32_t band = (y + (x * 3) / 40) / 24 % 4;
      uint32_t r = 0xD8 - band * 10, g = 0xC4 - band * 12, b = 0x9A - band * 14;
      const int32_t dx = x - 430, dy = y - 200;
      const int32_t d2 = dx * dx + dy * dy;
      // Rings inside a circle of radius 60 round (430, 200). They are cut by squared distance,
      // which avoids a square root and makes them narrower outwards: d2 from 0 to 269 is dark, 270
      // to 629 plain, 630 to 899 dark again. The channels are unsigned, so the darkening must not
      // go below zero; the lowest case, band 3, still leaves 126, 100, 62.
      if (d2 < 60 * 60 && (d2 / 90) % 7 < 3) r -= 60, g -= 60, b -= 50;
      // Opaque alpha on top, then red, green and blue; a plain pixel of band 0 is 0xFFD8C49A. Rows
      // follow each other without padding, as the size set above requires.
      pic.pixels[static_cast<size_t>(y) * w + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  return pic;
}

}  // namespace

// Returns pairs of file name and finished content, already in code page 437, and touches no disk.
// Entries refer to each other by name: MRVDEMO.MRV sets APP to the name of MORVANTA.APP, and the
// .DEF files name the .PRF programs they start, so a renamed entry must be renamed there too.
// MRVDEMO.BMP and the style sheet MRVRTF are written by WriteDemoBase instead. The record counts
// in README.TXT are plain text and must be kept in step with the kBase constants by hand.
std::vector<std::pair<std::string, std::string>> DemoBaseTextFiles() {
  return {
      {"MRVDEMO.MRV",
       Lines({"; Start program of the Morvanta demonstration base: opens the tables of the base",
              "; (their definitions and forms come with them) and names the application.",
              "OPEN GENERA,8", "OPEN SPECIES,8", "OPEN OCCURR,8", "OPEN LOCALITY,8", "MOV APP,'MORVANTA'",
              "MOV SR,19"})},
      {"MORVANTA.APP",
       Lines({"; Morvanta demonstration base", "M,GENERA", "I,MRV", "G,MRVDEMO.BMP", "; table, button slot (0: listed only)",
              "D,GENERA,1", "D,SPECIES,3", "D,OCCURR,19", "D,LOCALITY,0"})},
      {"DEFINES.DEF",
       Lines({"; Suggestions: table|caption German;other|type;prompt German#other;condition",
              "SPECIES|Art nach Name;Species by name|C;Name der Art#Name of the species;UPCASE(SPECIES)=UPCASE(?)",
              "SPECIES|Arten ab Jahr;Species from year|N;Jahr der Beschreibung#Year of description;YEAR>=?",
              "SPECIES|Arten einer Gattung;Species of a genus|HGENUS;;GENUS=?",
              "SPECIES|Arten des Jura (Programm);Jurassic species (program)|P;JURASSIC.PRF;PERIOD='Jurassic'",
              "OCCURR|Geprüfte Funde;Checked finds|V;;CHECKED",
              "OCCURR|Funde an einem Fundort;Finds at a locality|HOCCURR.LOCALITY;;LOCALITY=?",
              "OCCURR|Ohne Wirkung;Does nothing|X;;"})},
      {"PROFILES.DEF",
       Lines({"; Profiles: table|caption German;other|program",
              "SPECIES|Artenliste;List of species|SPLIST.PRF",
              "SPECIES|Artenliste (RTF);List of species (RTF)|SPRTF.PRF",
              "OCCURR|Fundliste;List of finds|OCCLIST.PRF",
              "OCCURR|Fundkarte/Map;Map of finds/Map|OCCMAP.PRF",
              "LOCALITY|Fundorte (RTF);Localities (RTF)|LOCRTF.PRF",
              "LOCALITY|Fundorte/Map;Localities/Map|LOCMAP.PRF"})},
      {"ACTIONS.DEF",
       Lines({"; Actions: table|caption German;other|program", "OCCURR|Als geprüft markieren;Mark as checked|CHECK.PRF"})},
      {"SORTED.DEF",
       Lines({"; Sort orders: table|caption German;other|key|index file|key width",
              "SPECIES|Nach Artname;By species name|UPCASE(SPECIES)|SPNAME|12",
              "GENERA|Nach Gattung;By genus|UPCASE(NAME)|GENNAME|0", "OCCURR|Nach Stückzahl;By number of specimens|STR(SPECIMENS,4)|OCCCOUNT|x"})},
      {"TREEVIEW.DEF",
       Lines({"; Tree view: species grouped by period and name (a period opens nothing)", "M:SPECIES", "R:SPECIES",
              "T2:SPECIES", "I:SPPERIOD", "S:UPCASE(PERIOD)+UPCASE(SPECIES)", "L1:UPCASE(PERIOD)", "L2:UPCASE(SPECIES)",
              "N2:SPEC_ID",
              "; finds grouped by locality: a group's text begins with a letter, as the tree passes over",
              "; a text that begins with another digit than 1 or 2",
              "M:OCCURR", "R:OCCURR", "T1:LOCALITY", "I:OCCLOC", "S:STR(LOCALITY,5)",
              "L1:'NO. '+LTRIM(STR(LOCALITY,5))", "N1:LOCALITY"})},
      {"NEWBASE.PRF",
       Lines({"; Makes a new base from this one: NEWBASE is the new folder, BASENAME its name.",
              "; Tables, definitions, forms, programs, style sheets and pictures are copied; the start file takes the name.",
              "CPF *.DBF,&NEWBASE", "CPF *.DBT,&NEWBASE", "CPF *.VX2,&NEWBASE", "CPF *.FRM,&NEWBASE",
              "CPF *.DEF,&NEWBASE", "CPF *.APP,&NEWBASE", "CPF *.PRF,&NEWBASE", "CPF *.FDN,&NEWBASE",
              "CPF *.FCH,&NEWBASE", "CPF *.WDM,&NEWBASE", "CPF *.BMP,&NEWBASE",
              "CPF MRVDEMO.MRV,&NEWBASE,&BASENAME+'.MRV'", "MOV NEWBASERESULT,1"})},
      {"MRVCATAL.PRF",
       Lines({"; Catalogue: tells its progress in the label MRVLABEL of the main screen.", "LAB.TOC MRVLABEL",
              "LAB.CAP 'Genera, species, finds ...'", "LAB.CAP 'Done'", "LAB.TOC 0"})},
      {"GENERA_R.PRF", Lines({"; Right click on the genera button: runs on the genera table.", "LAB.TOC 0"})},
      {"JURASSIC.PRF", Lines({"; Condition program of a suggestion: nothing to prepare.", "MOV MRVCOUNT,0"})},
      {"SPLIST.PRF", Lines(FoundRecordLoop(
                         {"; Profile: one line per species found, into the file the search window names", "STRM DEFAULT,O"},
                         {"OUTL SPECIES"}, {}))},
      {"SPRTF.PRF", RtfProfile("Profile: the species found as an RTF document (style sheet MRVRTF)", "Species found",
                               "RTRIM(GENUS.NAME)+' '+RTRIM(SPECIES)", "' '+RTRIM(AUTHOR)+', '+LTRIM(STR(YEAR))+' ('+RTRIM(PERIOD)+')'")},
      {"OCCLIST.PRF", Lines(FoundRecordLoop(
                          {"; Profile: one line per find found, into the file the search window names", "STRM DEFAULT,O"},
                          {"OUTL OCC_ID"}, {}))},
      {"OCCMAP.PRF", MapProfile("Map profile: one point per find found, at its locality", "OCC_ID",
                                "RTRIM(SPECIES.SPECIES)+' @ '+RTRIM(LOCALITY.NAME)", "LOCALITY.LAT", "LOCALITY.LON")},
      {"LOCRTF.PRF", RtfProfile("Profile: the localities found as an RTF document (style sheet MRVRTF)",
                                "Localities found", "RTRIM(NAME)", "', '+RTRIM(COUNTRY)+': '+RTRIM(FORMATION)")},
      {"LOCMAP.PRF", MapProfile("Map profile: one point per locality found", "LOC_ID", "RTRIM(NAME)", "LAT", "LON")},
      {"CHECK.PRF", Lines(FoundRecordLoop({"; Action: marks every find found as checked"}, {"MOV CHECKED,1", "FLSH"}, {}))},
      {"CONDIT.PRF",
       Lines({"; History of the conditions typed in the search window, kept in MRVCOND.DBF",
              "; (TABNAME the table, COND the condition). The window names the table in MRVTABLE.",
              "; With a condition in MRVCOND it is kept; with MRVCOND empty the newest condition",
              "; kept for the table comes back in MRVCOND.", "FILE MRVCOND", "CMP MRVCOND,''", "JE TAKE", "APB",
              "MOV TABNAME,MRVTABLE", "MOV COND,MRVCOND", "FLSH", "EXIT", ":TAKE", "CMP RECCOUNT,0", "JE DONE",
              "RESET", ":LOOP", "CMP TABNAME,MRVTABLE", "JNE NEXT", "MOV MRVCOND,COND", ":NEXT", "SKIP",
              "JNEOF LOOP", ":DONE"})},
      {"DELTEMP.PRF", Lines({"; Maintenance: deletes the temporary output files of the searches", "FDEL $TEMP*"})},
      {"CLEANCND.PRF", Lines({"; Maintenance: deletes the backups of the search conditions", "FDEL *.BAK"})},
      {"REORG.PRF", Lines({"; Maintenance: builds the index of the finds by species anew", "FILE OCCURR",
                           "INDEX STR(SPECIES,5),OCCSPEC,O"})},
      {"MGI.PRF", Lines({"; Maintenance: builds the key index of the global index ~GINDEX anew", "FILE ~GINDEX",
                         "INDEX UPCASE(TERM),GINDEX,O"})},
      {"GENERA.VX2", DefinitionFile("GENERA", "Gattungen", "Genera", "Géneros", kGeneraLabels, {})},
      {"SPECIES.VX2",
       DefinitionFile("SPECIES", "Arten", "Species", "Especies", kSpeciesLabels,
                      {"MEMO\tNOTES FROM SPECIES , 1", "POINT\tGENUS TO GENERA", "SHOW\tGENUS WITH STR(GENUS,5) , 80", "CHOOSE\tGENUS WITH UPCASE(NAME) , 0"})},
      {"LOCALITY.VX2", DefinitionFile("LOCALITY", "Fundorte", "Localities", "Localidades", kLocalityLabels, {})},
      {"OCCURR.VX2",
       DefinitionFile("OCCURR", "Funde", "Occurrences", "Hallazgos", kOccurrLabels,
                      {"POINT\tSPECIES TO SPECIES", "SHOW\tSPECIES WITH STR(SPECIES,5) , 80",
                       "CHOOSE\tSPECIES WITH UPCASE(SPECIES) , 0", "POINT\tLOCALITY TO LOCALITY",
                       "SHOW\tLOCALITY WITH STR(LOCALITY,5) , 80", "CHOOSE\tLOCALITY WITH UPCASE(NAME) , 0"})},
      {"GENERA.FRM", FormFile(kGeneraLabels)},
      {"SPECIES.FRM", FormFile(kSpeciesLabels)},
      {"LOCALITY.FRM", FormFile(kLocalityLabels)},
      {"OCCURR.FRM", FormFile(kOccurrLabels)},
      {"README.TXT",
       Lines({"Morvanta demonstration base (invented fossil taxa; every name and number is made up)", "",
              "MRVDEMO.MRV   start program: opens the tables, APP = MORVANTA, SR = 19",
              "MORVANTA.APP  main table GENERA; buttons GENERA 1, SPECIES 3, OCCURR 19; LOCALITY listed only",
              "GENERA        12 genera", "SPECIES       48 species; GENUS is the record number of the genus; notes in the memo",
              "LOCALITY      36 localities", "OCCURR        320 finds; SPECIES and LOCALITY are record numbers",
              "~GINDEX       global index: every genus and species name with its table and record",
              "*.DEF         suggestions, profiles, actions, sort orders and the tree view",
              "MRVDEMO.BMP   background picture of the main screen",
              "MRVCATAL.PRF  catalogue program (Catalogues); GENERA_R.PRF runs on a right click on GENERA",
              "NEWBASE.PRF   copies the base into a new folder (New in the launcher)",
              "CONDIT.PRF    history of the search conditions in MRVCOND.DBF (the search window calls it)",
              "DELTEMP.PRF, CLEANCND.PRF, REORG.PRF, MGI.PRF  maintenance programs of the reorganisation",
              "OCCURR@SPECIES.FRC  recent choices of a species for a find (record numbers)",
              "SPLIST.PRF, OCCLIST.PRF  list profiles; SPRTF.PRF, LOCRTF.PRF  RTF profiles (style sheet MRVRTF)",
              "OCCMAP.PRF, LOCMAP.PRF  map profiles (point files); CHECK.PRF  action: marks the finds found"})},
  };
}

// Returns 0 or the first error. Existing steps are chained through r: once it is not 0, the later
// writers are skipped, but control still reaches the return to the former folder.
int32_t WriteDemoBase(const std::string &folder) {
  const std::string back = OsCurrentFolder();
  // Leaves at once when the folder can't be entered; otherwise the files would land in whatever
  // folder is current.
  if (int32_t r = OsChangeFolder(folder); r != 0) return r;
  int32_t r = WriteBaseTablesHere();
  // After a failure the loop still runs through the remaining entries but writes none of them, so
  // r keeps the first error.
  for (const auto &[name, text] : DemoBaseTextFiles())
    if (r == 0) r = WriteFile(name, text);
  // The name must match the G line in MORVANTA.APP.
  if (r == 0) r = vxgdi::WriteBmpFile(BackgroundPicture(), "MRVDEMO.BMP");
  if (r == 0) r = WriteStyleSheetFiles(ProfileStyleSheet(), "MRVRTF", false);
  // The name joins the table and its reference field, here the SPECIES field of OCCURR, and the
  // numbers inside are records of SPECIES.
  if (r == 0) r = WriteFile("OCCURR@SPECIES.FRC", RecentChoices());
  OsChangeFolder(back);
  return r;
}

namespace {

int32_t WriteBaseTablesHere() {
  // One generator serves all the tables, so adding, removing or moving a draw changes the random
  // values that follow it, in later tables as well. The values for Append stand in braces, which
  // C++ evaluates from left to right; as plain function arguments their order of drawing would be
  // unspecified.
  Lcg rnd;
  WorkArea *gen = nullptr;
  // Create hands back the work area that Append then fills. The values given to Append carry no
  // field names, so their order must follow this field list.
  if (int32_t r = Create("GENERA.DBF",
                         {{"GEN_ID", ftNumeric, 5, 0}, {"NAME", ftChar, 16, 0}, {"AUTHOR", ftChar, 14, 0},
                          {"YEAR", ftNumeric, 4, 0}, {"FAMILY", ftChar, 16, 0}},
                         gen);
      r != 0)
    return r;
  // The running number is also the record number, because records are added one by one to a new
  // table; the GENUS field of the species relies on that. kFamilies is read with the same index as
  // kGenera, so the two lists must stay in the same order.
  for (int32_t i = 1; i <= kBaseGenera; ++i)
    if (int32_t r = Append(gen, {Text(i), kGenera[i - 1], Oem(kAuthors[rnd.Next(12)]), Text(1820 + rnd.Next(150)),
                                 kFamilies[i - 1]});
        r != 0)
      return r;

  WorkArea *loc = nullptr;
  if (int32_t r = Create("LOCALITY.DBF",
                         {{"LOC_ID", ftNumeric, 5, 0}, {"NAME", ftChar, 24, 0}, {"COUNTRY", ftChar, 16, 0},
                          {"LAT", ftNumeric, 8, 4}, {"LON", ftNumeric, 9, 4}, {"FORMATION", ftChar, 22, 0}},
                         loc);
      r != 0)
    return r;
  for (int32_t i = 1; i <= kBaseLocalities; ++i) {
    // Twelve place names serve 36 localities: 1 to 12 stand plain, 13 to 24 get "II" and 25 to 36
    // get "III". Locality 27 takes kPlaces[2] with " III". Beyond 36 the names would repeat.
    std::string name = Oem(kPlaces[(i - 1) % 12]);
    if (i > 12) name += " " + std::string(i > 24 ? "III" : "II");
    // Steps of 0.0001 degree from 36 to just under 66, matching the four decimals of the LAT
    // field. All latitudes are thus northern.
    const double lat = 36.0 + static_cast<double>(rnd.Next(300000)) / 10000.0;
    // From -9 to just under 16, so the map profiles meet both western and eastern longitudes.
    const double lon = -9.0 + static_cast<double>(rnd.Next(250000)) / 10000.0;
    if (int32_t r = Append(loc, {Text(i), name, Oem(kCountries[rnd.Next(6)]), RealStr(lat, 0, 4), RealStr(lon, 0, 4),
                                 Oem(kFormations[rnd.Next(5)])});
        r != 0)
      return r;
  }

  // Species point to their genus by record number; notes in the memo file.
  WorkArea *spec = nullptr;
  if (int32_t r = Create("SPECIES.DBF",
                         {{"SPEC_ID", ftNumeric, 5, 0}, {"GENUS", ftNumeric, 5, 0}, {"SPECIES", ftChar, 12, 0},
                          {"AUTHOR", ftChar, 14, 0}, {"YEAR", ftNumeric, 4, 0}, {"PERIOD", ftChar, 13, 0},
                          {"NOTES", ftMemo, 10, 0}},
                         spec);
      r != 0)
    return r;
  // Block 0 of the memo file is its header, filled in after the loop. Starting with it in place
  // makes the size divided by 512 the number of the next free block.
  std::string memo(512, '\0');
  for (int32_t i = 1; i <= kBaseSpecies; ++i) {
    // Genera are dealt out in turn, so species 13 is back at genus 1. The epithet index depends on
    // i modulo 10, so with 12 genera a pair of genus and epithet comes again only after 60
    // species; the 48 used here all have different names.
    const int32_t genus = (i - 1) % kBaseGenera + 1;
    const std::string epithet = kEpithets[(i * 7) % 10];
    std::string block;
    // Every fourth species has no note, and its NOTES field stays empty. That leaves 36 of 48 with
    // a memo.
    if (i % 4 != 0) {
      // Must be taken before the note is appended, while the size still points to where it will
      // begin. The first note gets block 1.
      block = Text(static_cast<int32_t>(memo.size() / 512));
      std::string note = Oem("Type specimen of ") + kGenera[genus - 1] + " " + epithet + Oem(", found at ") +
                         Oem(kPlaces[rnd.Next(12)]) + ".\r\n" + Oem("Catalogue no. ") + Text(2000 + i) + ".";
      // Two 0x1A bytes mark the end of a memo text.
      note += "\x1A\x1A";
      // Fills up with zeros to a whole number of blocks so that the next note starts on a block
      // boundary. The division always adds a block: 120 bytes become 512, and exactly 512 would
      // become 1024.
      note.resize((note.size() / 512 + 1) * 512, '\0');
      memo += note;
    }
    if (int32_t r = Append(spec, {Text(i), Text(genus), epithet, Oem(kAuthors[rnd.Next(12)]),
                                  Text(1850 + rnd.Next(170)), kPeriods[rnd.Next(9)], block});
        r != 0)
      return r;
  }
  // The header begins with the number of the next free block, low byte first. It can be set only
  // now that all notes are in; with 36 notes of one block each it is 37.
  PutLE32(reinterpret_cast<uint8_t *>(memo.data()), static_cast<uint32_t>(memo.size() / 512));
  memo[16] = 0x03;
  // Shares its base name with SPECIES.DBF, whose NOTES values are block numbers in exactly this
  // content.
  if (int32_t r = WriteFile("SPECIES.DBT", memo); r != 0) return r;

  WorkArea *occ = nullptr;
  if (int32_t r = Create("OCCURR.DBF",
                         {{"OCC_ID", ftNumeric, 6, 0}, {"SPECIES", ftNumeric, 5, 0}, {"LOCALITY", ftNumeric, 5, 0},
                          {"FOUND", ftDate, 8, 0}, {"SPECIMENS", ftNumeric, 4, 0}, {"BED", ftChar, 8, 0},
                          {"CHECKED", ftLogical, 1, 0}},
                         occ);
      r != 0)
    return r;
  for (int32_t i = 1; i <= kBaseOccurrences; ++i) {
    const int32_t year = 1950 + static_cast<int32_t>(rnd.Next(75));
    const int32_t month = 1 + static_cast<int32_t>(rnd.Next(12));
    // Stops at 28 so that the day exists in each month, February included.
    const int32_t day = 1 + static_cast<int32_t>(rnd.Next(28));
    // Eight digits, year first, as the date field's width of 8 demands; month and day are padded,
    // so 9 March 1987 becomes 19870309.
    const std::string date =
        IntStr(year) + (month < 10 ? "0" : "") + IntStr(month) + (day < 10 ? "0" : "") + IntStr(day);
    // Species and locality are drawn from 1 up to the record counts of their tables, so each find
    // points to existing records. Two of the three outcomes of the last draw give a checked find.
    if (int32_t r = Append(occ, {Text(i), Text(1 + rnd.Next(kBaseSpecies)), Text(1 + rnd.Next(kBaseLocalities)), date,
                                 Text(1 + rnd.Next(60)), kBeds[rnd.Next(6)], rnd.Next(3) ? "T" : "F"});
        r != 0)
      return r;
  }

  // The global index: each name with the table and record it stands for.
  WorkArea *gi = nullptr;
  if (int32_t r = Create("~GINDEX.DBF", {{"TERM", ftChar, 30, 0}, {"TABLE", ftChar, 12, 0}, {"RECNO", ftNumeric, 6, 0}},
                         gi);
      r != 0)
    return r;
  for (int32_t i = 1; i <= kBaseGenera; ++i)
    if (int32_t r = Append(gi, {kGenera[i - 1], "GENERA", Text(i)}); r != 0) return r;
  // Genus and epithet are worked out again with the formulas of the species loop above. If one is
  // changed, the other must follow, or the index names a different species than the record it
  // points to.
  for (int32_t i = 1; i <= kBaseSpecies; ++i) {
    const int32_t genus = (i - 1) % kBaseGenera + 1;
    if (int32_t r = Append(gi, {std::string(kGenera[genus - 1]) + " " + kEpithets[(i * 7) % 10], "SPECIES", Text(i)});
        r != 0)
      return r;
  }
  // The history of search conditions: empty until the search window hands one over.
  WorkArea *conditions = nullptr;
  // Gets no records here. CONDIT.PRF addresses the fields as TABNAME and COND, so their names are
  // fixed by that program.
  if (int32_t r = Create("MRVCOND.DBF", {{"TABNAME", ftChar, 12, 0}, {"COND", ftChar, 254, 0}}, conditions); r != 0)
    return r;
  WorkArea *none = nullptr;
  // The tables created above stay open until this call, and its result is returned so that a
  // failure on closing reaches WriteDemoBase.
  return CloseAllWorkAreas(none);
}

}  // namespace
