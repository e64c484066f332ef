// Runs an R script whose own timing (system.time) it writes to timeFile, and returns those
// seconds: R's start-up and its reading of the data stay out of the figure. -1 when Rscript
// did not run.
#pragma once
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <string>

extern char **environ;

inline double RscriptSeconds(const std::string &script, const std::string &timeFile) {
  const char *argv[] = {"Rscript", "--vanilla", script.c_str(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "Rscript", nullptr, nullptr, const_cast<char **>(argv), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  double s = -1;
  std::ifstream(timeFile) >> s;
  return s;
}
