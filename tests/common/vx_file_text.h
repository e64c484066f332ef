// Whole files as bytes, for tests that write a fixture and read back what a routine wrote.
#pragma once
#include <fstream>
#include <sstream>
#include <string>

inline std::string VxReadFile(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void VxWriteFile(const std::string &name, const std::string &text) {
  std::ofstream(name, std::ios::binary) << text;
}
