// Vendrix: the database program.
#include <QApplication>

#include "programs/vendrix/VendrixProgram.h"

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  return RunVendrix();
}
