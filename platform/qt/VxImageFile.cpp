/*
 * Loads the file's bytes through the file layer and decodes them from memory, reducing a JPEG that
 * is larger than the caller's box needs.
 */
#include "platform/qt/VxImageFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageIOHandler>
#include <QImageReader>
#include <vector>

#include "platform/gdi/VxPicture.h"

QImage ReadImageFile(const std::string &sysName) {
  int width = 0, height = 0;
  // A default QSize is invalid, which switches the reduction off.
  return ReadImageFile(sysName, QSize(), width, height);
}

QImage ReadImageFile(const std::string &sysName, QSize cover, int &width, int &height) {
  width = height = 0;
  std::vector<uint8_t> data;
  if (vxgdi::ReadPictureBytes(sysName, data) != 0 || data.empty()) return {};
  QByteArray bytes(reinterpret_cast<const char *>(data.data()), static_cast<qsizetype>(data.size()));
  data = {};
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  const QSize full = reader.size();
  if (reader.format() == "jpeg" && full.isValid() && cover.isValid()) {
    int32_t w = 0, h = 0;
    vxgdi::FitInBox(full.width(), full.height(), cover.width(), cover.height(), w, h);
    // Strongest reduction first: 4000 by 3000 fitted to 800 by 600 fails at 8 (500 by 375) and
    // stops at 4 (1000 by 750).
    for (int d : {8, 4, 2}) {
      const QSize reduced((full.width() + d - 1) / d, (full.height() + d - 1) / d);
      if (reduced.width() >= w && reduced.height() >= h) {
        reader.setScaledSize(reduced);
        break;
      }
    }
  }
  // Every quarter turn has this bit, 270 degrees and mirrored ones included.
  const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
  QImage image = reader.read();
  width = image.width(), height = image.height();
  // The decoded image may be reduced, so the header's size wins when known.
  if (full.isValid()) {
    width = turned ? full.height() : full.width();
    height = turned ? full.width() : full.height();
  }
  return image;
}
