// Errors of a job that builds its result under a hidden staging name.
#pragma once
#include <string>
#include <string_view>

// A job that failed on a staging file names the person's file instead in every pending entry:
// the staging name was never theirs to see. I/O results stay.
void NameStagedFileAs(std::string_view staged, std::string_view name);
// The same for a table built under a staging name and its memo file (.DBT) beside it.
void NameStagedTable(const std::string &staged, const std::string &table);
// The same for every file in the hidden folder of a file set: named as its file of that name in
// folder (the folder part of the person's file, "" for none).
void NameStagedFolderAs(std::string_view hidden, std::string_view folder);
