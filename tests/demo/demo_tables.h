// The demonstration tables of data/demo: invented fossil taxa, the localities where they
// were found and the occurrences that join both. Made through the table layer, with a
// memo file and one index, so that a newcomer can USE and LIST them at once.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/HDDEF.h"

struct WorkArea;

// Writes SPECIES, LOCALITY and OCCURR (.DBF), SPECIES.DBT and SPECIES.FIX into folder
// (which must exist). Returns the first error id, 0 on success.
int32_t WriteDemoTables(const std::string &folder);

// Record counts of the three tables.
constexpr int32_t kDemoSpecies = 48;
constexpr int32_t kDemoLocalities = 36;
constexpr int32_t kDemoOccurrences = 320;

// What the demonstration tables and the demonstration base are made of.
namespace demo {

// Fixed sequence, so that the tables come out the same on every run.
struct Lcg {
  uint32_t s = 20260115u;
  uint32_t Next(uint32_t n) {
    s = s * 1664525u + 1013904223u;
    return (s >> 8) % n;
  }
};

struct Field {
  const char *name;
  FieldType type;
  uint8_t length;
  uint8_t decimals;
};

// Source texts are UTF-8; tables and definition files hold code page 437.
std::string Oem(const char *utf8);
// A new table in a work area of its own, and one record appended to it.
int32_t Create(const std::string &file, const std::vector<Field> &fields, WorkArea *&a);
int32_t Append(WorkArea *a, const std::vector<std::string> &values);

extern const char *const kGenera[12];
extern const char *const kEpithets[10];
extern const char *const kAuthors[12];
extern const char *const kPeriods[9];
extern const char *const kPlaces[12];
extern const char *const kCountries[6];
extern const char *const kFormations[5];
extern const char *const kBeds[6];

}  // namespace demo
