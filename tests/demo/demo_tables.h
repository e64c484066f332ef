// The demonstration tables of data/demo: invented fossil taxa, the localities where they
// were found and the occurrences that join both. Made through the table layer, with a
// memo file and one index, so that a newcomer can USE and LIST them at once.
#pragma once
#include <cstdint>
#include <string>

// Writes SPECIES, LOCALITY and OCCURR (.DBF), SPECIES.DBT and SPECIES.FIX into folder
// (which must exist). Returns the first error id, 0 on success.
int32_t WriteDemoTables(const std::string &folder);

// Record counts of the three tables.
constexpr int32_t kDemoSpecies = 48;
constexpr int32_t kDemoLocalities = 36;
constexpr int32_t kDemoOccurrences = 320;
