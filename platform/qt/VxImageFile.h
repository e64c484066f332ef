// Pictures of every kind Qt decodes (PNG too), read from a file through the file layer, so
// that a pipe, socket or folder under the name is refused at once instead of waited on.
#pragma once
#include <QImage>
#include <string>

// A null image when the file cannot be read or decoded; turned as its EXIF data says.
QImage ReadImageFile(const std::string &sysName);
// The same, as large as a box of cover pixels can show it (the aspect kept): a larger JPEG is
// decoded at libjpeg's reduction by 2, 4 or 8 that still covers that. width and height get the
// picture's own size, turned as the picture is shown.
QImage ReadImageFile(const std::string &sysName, QSize cover, int &width, int &height);
