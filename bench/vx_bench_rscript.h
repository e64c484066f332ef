// Runs an R script whose own timing (system.time) it writes to timeFile, and returns those
// seconds: R's start-up and its reading of the data stay out of the figure. -1 when Rscript
// did not run. peakMB, when given, receives the R process's peak memory (wait4).
#pragma once
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <fstream>
#include <string>

extern char **environ;

inline double RscriptSeconds(const std::string &script, const std::string &timeFile, double *peakMB = nullptr) {
  // Debian's own R, not whatever Rscript comes first on PATH.
  const char *argv[] = {"/usr/bin/Rscript", "--vanilla", script.c_str(), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char **>(argv), environ) != 0) return -1;
  int status = 0;
  struct rusage ru {};
  wait4(pid, &status, 0, &ru);
  if (peakMB) *peakMB = static_cast<double>(ru.ru_maxrss) / 1024.0;
  double s = -1;
  std::ifstream(timeFile) >> s;
  return s;
}
