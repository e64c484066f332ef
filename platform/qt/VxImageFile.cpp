#include "platform/qt/VxImageFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <vector>

#include "platform/gdi/VxPicture.h"

QImage ReadImageFile(const std::string &sysName) {
  std::vector<uint8_t> data;
  if (vxgdi::ReadPictureBytes(sysName, data) != 0 || data.empty()) return {};
  QByteArray bytes(reinterpret_cast<const char *>(data.data()), static_cast<qsizetype>(data.size()));
  data = {};
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  return reader.read();
}
