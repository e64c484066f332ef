// MRVMap: the map program.
#include <QApplication>

#include "programs/mrvmap/MrvMapProgram.h"

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  return RunMrvMap();
}
