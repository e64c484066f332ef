// Where the form window tests put their screenshots: build/<dir>/screenshots.
#pragma once
#include <QDir>
#include <QString>
#include <string>

inline QString FormShots() {
  const QString shots = QString::fromStdString(std::string(VX_BIN_DIR) + "/../screenshots");
  QDir().mkpath(shots);
  return shots;
}
