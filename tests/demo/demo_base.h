// The demonstration base of data/MRVDEMO: a Morvanta base made from the demonstration taxa.
// Genera, species pointing to their genus (with notes in a memo), localities and the
// occurrences that join species and localities; with table definitions, forms, the
// application description, the definition files, a global index and NEWBASE.PRF.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes every file of the base into folder (which must exist); 0 or the first error id.
int32_t WriteDemoBase(const std::string &folder);

// The text files of the base as written (name, code page 437 text with CR LF).
std::vector<std::pair<std::string, std::string>> DemoBaseTextFiles();

constexpr int32_t kBaseGenera = 12;
constexpr int32_t kBaseSpecies = 48;
constexpr int32_t kBaseLocalities = 36;
constexpr int32_t kBaseOccurrences = 320;
