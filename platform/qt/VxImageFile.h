// Pictures of every kind Qt decodes (PNG too), read from a file through the file layer, so
// that a pipe, socket or folder under the name is refused at once instead of waited on.
#pragma once
#include <QImage>
#include <string>

// A null image when the file cannot be read or decoded; turned as its EXIF data says.
QImage ReadImageFile(const std::string &sysName);
