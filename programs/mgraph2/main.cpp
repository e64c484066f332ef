// MGraph2: the chart and statistics program.
#include <QApplication>
#include <string>
#include <vector>

#include "programs/mgraph2/MGraph2Program.h"

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  std::vector<std::string> args;
  // Copied after QApplication has taken Qt's own options out of argc and argv.
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
  return RunMGraph2(args);
}
