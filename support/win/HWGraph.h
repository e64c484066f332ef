// Pictures shown in image boxes of any window: the image control and ShowPictureFile,
// which drives it and its labels through the core's picture rules (support/HWGraph).
#pragma once
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <string>

#include "support/HWGraph.h"

class QLabel;

// An image control: a picture, or a metafile replayed, stretched into the control when
// Stretch is on, else at its own size at the top left.
class TImage : public QWidget {
  Q_OBJECT
 public:
  explicit TImage(QWidget *parent = nullptr);
  void SetPicture(const ShownPicture &picture, const std::string &file);
  void ClearPicture();
  const ShownPicture &Picture() const { return picture_; }
  // The file the picture came from (upper case), "" when none.
  const std::string &File() const { return file_; }
  void SetStretch(bool on);
  bool Stretch() const { return stretch_; }

 protected:
  void paintEvent(QPaintEvent *) override;

 private:
  ShownPicture picture_;
  QImage image_;  // over picture_.raster's pixels
  std::string file_;
  bool stretch_ = false;
};

// Shows the picture file in image, sized into boxWidth x boxHeight with its aspect kept.
// Any label may be nullptr. dpi > 0 adds the printed size to the size label. True when
// the picture is shown.
bool ShowPictureFile(int32_t boxWidth, int32_t boxHeight, const std::string &fileName, TImage *image,
                     QWidget *owner, QLabel *messageLabel, const std::string &caption, QLabel *sizeLabel,
                     int32_t dpi, QLabel *captionLabel);
