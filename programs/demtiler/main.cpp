// demtiler: the elevation tile converter.
#include <QApplication>

#include "programs/demtiler/DemtilerProgram.h"

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  return RunDemtiler();
}
