/*
 * Builds three related tables of invented data, a memo file and an index in a folder the caller
 * names. Fixed word lists and one seeded generator supply the values, so the order of the draws
 * decides the content. Localities come first because the species notes quote their names; species
 * and then occurrences follow, with ids drawn from the ranges already numbered. Create gives each
 * table its own work area and Append adds one record at a time through it. The areas stay open
 * until the species index is built, and are then closed together.
 */
#include "tests/demo/demo_tables.h"

#include <array>
#include <vector>

#include "commands/HDCom.h"
#include "engine/HDIO.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "platform/os/osfile.h"
#include "platform/os/osnames.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/HSbytes.h"

namespace demo {

// Source texts are UTF-8; tables hold code page 437.
std::string Oem(const char *utf8) {
  std::string ansi;
  // The text goes by way of the ANSI code page, so a character has to exist in both pages to come
  // out right. The two UTF-8 bytes C3 B6 of ö end as the single byte 94h.
  OsUtf8ToAnsi(utf8, ansi);
  TranslateStr(ansi, kAnsiToOem);
  return ansi;
}

// The field list goes into the work area before the file is made, since CreateTableFile takes the
// layout from the area and not as an argument. A nonzero id from either call goes back unchanged.
int32_t Create(const std::string &file, const std::vector<Field> &fields, WorkArea *&a) {
  a = nullptr;
  if (int32_t r = AllocWorkArea(a, 0); r != 0) return r;
  for (const Field &f : fields) {
    FieldDesc d;
    d.name = f.name;
    d.type = f.type;
    d.length = f.length;
    d.decimals = f.decimals;
    a->fields.push_back(d);
  }
  a->fieldCount = static_cast<uint16_t>(fields.size());
  return CreateTableFile(a, file, nullptr, true);
}

// Values are matched to fields by position, so their order must follow the list given to Create.
// With fewer values than fields, the fields left over stay blank, because the record starts as
// spaces. Nothing is written unless each value was accepted.
int32_t Append(WorkArea *a, const std::vector<std::string> &values) {
  std::vector<uint8_t> rec(static_cast<size_t>(a->recordLength) + 1, ' ');
  for (size_t i = 0; i < values.size(); ++i)
    if (int32_t r = PutFieldText(a, rec.data(), static_cast<int>(i + 1), values[i], 255); r != 0) return r;
  return WriteRecord(a, a->recordCount + 1, rec.data());
}

// The list sizes are repeated as bare numbers where entries are picked (% 12, Next(12)), so a list
// that grows or shrinks needs its uses changed too. Entries must also fit their columns: PERIOD is
// 13 wide, just enough for Carboniferous.
const char *const kGenera[12] = {"Ammonitella", "Belemnoteuthis", "Crinocalyx", "Dentilopha", "Echinoporus",
                                   "Favositula", "Graptolina", "Helicoceras", "Inoceramella", "Juraspira",
                                   "Kalliptera", "Lituolina"};
const char *const kEpithets[10] = {"alpina",  "borealis", "crassa",  "delicata", "elegans", "fossilis",
                                     "gracilis", "helvetica", "insignis", "jurensis"};
const char *const kAuthors[12] = {"Müller",   "Bergström", "Lefèvre", "Núñez",    "Gonçalves", "Kühn",
                                    "Désirée Roux", "Åberg", "Öztürk",  "Fernández", "Schäfer", "Brontë"};
const char *const kPeriods[9] = {"Cambrian", "Ordovician", "Silurian", "Devonian", "Carboniferous",
                                    "Permian",  "Triassic",   "Jurassic", "Cretaceous"};
const char *const kPlaces[12] = {"Höhlenstein", "Cañada Honda", "Saint-Étienne", "Grünberg", "Málaga Norte",
                                   "Ölberg",      "Côte Sauvage", "Jökulsá",       "Peñarroya", "Bärental",
                                   "Montréal Sud", "Vallée Noire"};
const char *const kCountries[6] = {"Deutschland", "España", "France", "Österreich", "Italia", "Schweiz"};
const char *const kFormations[5] = {"Kalkstein-Formation", "Arenisca Roja", "Marnes bleues", "Schiefer-Gruppe",
                                       "Calizas de Ébano"};
const char *const kBeds[6] = {"A1", "A2", "B", "C-lower", "C-upper", "D"};

}  // namespace demo

namespace {

using namespace demo;

std::string Text(int32_t n) { return IntStr(n); }

// The memo of a species: a short note with a line end, in code page 437.
std::string MemoText(int32_t id, const std::string &genus, const std::string &epithet, const std::string &place) {
  // Genus and epithet are plain ASCII and place has already been through Oem, so just the literals
  // are converted here; a second pass would read the code page 437 bytes of place as UTF-8.
  // Species 3 gets "coarse" and catalogue no. 1003.
  return Oem("Type specimen of ") + genus + " " + epithet + Oem(" collected at ") + place + ".\r\n" +
         Oem("Shell preserved in calcite; ornament ") + (id % 3 == 0 ? "coarse" : "fine") +
         Oem(". Revised by the demo team, catalogue no. ") + Text(1000 + id) + ".";
}

}  // namespace

namespace {
int32_t WriteTablesHere();
}

int32_t WriteDemoTables(const std::string &folder) {
  // Made from inside the folder, so that no file records where it was made.
  const std::string back = OsCurrentFolder();
  if (int32_t r = OsChangeFolder(folder); r != 0) return r;
  int32_t r = WriteTablesHere();
  // Runs whether or not the tables could be written, so a failure does not leave the process in
  // the other folder.
  OsChangeFolder(back);
  return r;
}

namespace {

int32_t WriteTablesHere() {
  const std::string dir;
  // Adding, dropping or moving a draw changes the values after it, and the shipped tables then no
  // longer match. Draws inside a braced list have a fixed order too: C++ evaluates such a list
  // from left to right.
  Lcg rnd;

  // Localities.
  WorkArea *loc = nullptr;
  if (int32_t r = Create(dir + "LOCALITY.DBF",
                         {{"LOC_ID", ftNumeric, 5, 0}, {"NAME", ftChar, 24, 0}, {"COUNTRY", ftChar, 16, 0},
                          {"LAT", ftNumeric, 8, 4}, {"LON", ftNumeric, 9, 4}, {"FORMATION", ftChar, 22, 0}},
                         loc);
      r != 0)
    return r;
  std::vector<std::string> placeNames;
  for (int32_t i = 1; i <= kDemoLocalities; ++i) {
    std::string name = Oem(kPlaces[(i - 1) % 12]);
    // The 12 names serve 36 localities: number 1 is Höhlenstein, 13 is Höhlenstein II and 25 is
    // Höhlenstein III.
    if (i > 12) name += " " + std::string(i > 24 ? "III" : "II");
    placeNames.push_back(name);
    // Gives 36.0000 to 65.9999 in steps of 0.0001, matching the four decimals of the column; the
    // longitude below runs from -9.0000 to 15.9999.
    const double lat = 36.0 + static_cast<double>(rnd.Next(300000)) / 10000.0;
    const double lon = -9.0 + static_cast<double>(rnd.Next(250000)) / 10000.0;
    if (int32_t r = Append(loc, {Text(i), name, Oem(kCountries[rnd.Next(6)]), RealStr(lat, 0, 4),
                                 RealStr(lon, 0, 4), Oem(kFormations[rnd.Next(5)])});
        r != 0)
      return r;
  }

  // Species with their notes in the memo file: a header block naming the next free block,
  // then each note from a block boundary, ended by 1Ah 1Ah.
  WorkArea *spec = nullptr;
  if (int32_t r = Create(dir + "SPECIES.DBF",
                         {{"SPEC_ID", ftNumeric, 5, 0}, {"GENUS", ftChar, 16, 0}, {"SPECIES", ftChar, 12, 0},
                          {"AUTHOR", ftChar, 14, 0}, {"YEAR", ftNumeric, 4, 0}, {"PERIOD", ftChar, 13, 0},
                          {"NOTES", ftMemo, 10, 0}},
                         spec);
      r != 0)
    return r;
  // Block 0 is kept for the header, so the first note starts at block 1.
  std::string memo(512, '\0');
  for (int32_t i = 1; i <= kDemoSpecies; ++i) {
    const std::string genus = kGenera[(i - 1) % 12];
    // Since 7 and 10 share no factor, ten species in a row get ten different epithets. Genera
    // repeat after 12 and epithets after 10, so a pair first recurs after 60, beyond the 48
    // species.
    const std::string epithet = kEpithets[(i * 7) % 10];
    std::string block;
    if (i % 4 != 0) {  // every fourth species has no note
      // Taken before the note is appended: the size so far, a multiple of 512, gives the block
      // where the note will start.
      block = Text(static_cast<int32_t>(memo.size() / 512));
      std::string note = MemoText(i, genus, epithet, placeNames[static_cast<size_t>(rnd.Next(kDemoLocalities))]);
      note += "\x1A\x1A";
      // Pads to whole blocks, so that the next note starts on a boundary. A note of 170 bytes
      // becomes 512; one of exactly 512 would become 1024.
      note.resize((note.size() / 512 + 1) * 512, '\0');
      memo += note;
    }
    if (int32_t r = Append(spec, {Text(i), genus, epithet, Oem(kAuthors[rnd.Next(12)]), Text(1850 + rnd.Next(170)),
                                  kPeriods[rnd.Next(9)], block});
        r != 0)
      return r;
  }
  // Known only after the last note: 36 of the 48 species have a note of one block, which with the
  // header makes 37.
  const uint32_t nextFree = static_cast<uint32_t>(memo.size() / 512);
  PutLE32(reinterpret_cast<uint8_t *>(memo.data()), nextFree);
  memo[16] = 0x03;
  {
    OsFile f;
    size_t put = 0;
    if (f.Create(dir + "SPECIES.DBT") != 0 || f.Write(memo.data(), memo.size(), put) != 0 || put != memo.size() || f.Close() != 0)
      return PushErr(2140103, 0, dir + "SPECIES.DBT");
  }

  // Occurrences: which species was found where, when and how often.
  WorkArea *occ = nullptr;
  if (int32_t r = Create(dir + "OCCURR.DBF",
                         {{"OCC_ID", ftNumeric, 6, 0}, {"SPEC_ID", ftNumeric, 5, 0}, {"LOC_ID", ftNumeric, 5, 0},
                          {"FOUND", ftDate, 8, 0}, {"SPECIMENS", ftNumeric, 4, 0}, {"BED", ftChar, 8, 0},
                          {"CHECKED", ftLogical, 1, 0}},
                         occ);
      r != 0)
    return r;
  for (int32_t i = 1; i <= kDemoOccurrences; ++i) {
    const int32_t year = 1950 + static_cast<int32_t>(rnd.Next(75));
    const int32_t month = 1 + static_cast<int32_t>(rnd.Next(12));
    // Stopping at 28 keeps the day valid in any month.
    const int32_t day = 1 + static_cast<int32_t>(rnd.Next(28));
    // A date field takes eight digits, year first, hence the padding: 7 March 1950 becomes
    // 19500307.
    std::string date = IntStr(year) + (month < 10 ? "0" : "") + IntStr(month) + (day < 10 ? "0" : "") + IntStr(day);
    // Both ids are drawn from 1 up to the record count of their table, so each occurrence joins to
    // an existing species and locality.
    if (int32_t r = Append(occ, {Text(i), Text(1 + rnd.Next(kDemoSpecies)), Text(1 + rnd.Next(kDemoLocalities)),
                                 date, Text(1 + rnd.Next(60)), kBeds[rnd.Next(6)], rnd.Next(3) ? "T" : "F"});
        r != 0)
      return r;
  }

  // The index of species by genus and epithet, built as INDEX ON would build it.
  int32_t r = BuildIndexHook(spec, spec->masterIndex, spec->masterKey, nullptr, 1, false, true, 0,
                             dir + "SPECIES.FIX", "GENUS+SPECIES", true);
  // The areas are closed even when the index failed; the index error then takes precedence over
  // one from closing.
  WorkArea *none = nullptr;
  int32_t c = CloseAllWorkAreas(none);
  return r != 0 ? r : c;
}

}  // namespace
