/*
 * Draws a picture in a widget and lets the picture rules of the core steer that widget and its
 * labels. ShowPictureFile wraps the caller's controls in a short-lived view and hands it to
 * ShowPictureWith, which acts on them through the view's overrides. A picture given to the view
 * ends up in the image control, whose paintEvent draws it at the next repaint.
 */
#include "support/win/HWGraph.h"

#include <QLabel>
#include <QPainter>

#include "platform/qt/VxPagePlayer.h"
#include "platform/qt/VxText.h"

TImage::TImage(QWidget *parent) : QWidget(parent) {}

void TImage::SetPicture(const ShownPicture &picture, const std::string &file) {
  picture_ = picture;
  file_ = file;
  // Emptied first, so that a metafile or an empty picture does not leave the previous raster
  // behind, which paintEvent would draw in preference.
  image_ = QImage();
  // QImage wraps these pixels without copying them, so picture_ must hold the raster for as long
  // as image_ is in use. Rows are packed at four bytes a pixel: a width of 100 gives a stride of
  // 400.
  if (picture_.raster)
    image_ = QImage(reinterpret_cast<const uchar *>(picture_.raster->pixels.data()), picture_.raster->width,
                    picture_.raster->height, picture_.raster->width * 4, QImage::Format_ARGB32);
  update();
}

void TImage::ClearPicture() { SetPicture(ShownPicture{}, ""); }

void TImage::SetStretch(bool on) {
  stretch_ = on;
  update();
}

void TImage::paintEvent(QPaintEvent *) {
  if (picture_.Empty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // A 200 x 100 picture in a 400 x 300 control fills all of it when stretched, else it covers 200
  // x 100 at the top left.
  const QRect target = stretch_ ? rect() : QRect(0, 0, picture_.width, picture_.height);
  if (!image_.isNull())
    p.drawImage(target, image_);
  else if (picture_.metafile)
    PlayPage(p, *picture_.metafile, QRectF(target));
}

namespace {

// The image control and its labels as the core's picture rules see them.
class ImageBoxView : public PictureView {
 public:
  ImageBoxView(TImage *image, QLabel *message, QLabel *size, QLabel *caption)
      : image_(image), message_(message), size_(size), caption_(caption) {}

  void HideImage() override { image_->hide(); }
  void ShowMessage(const std::string &text) override {
    if (!message_) return;
    SetText(message_, text);
    // Positions are taken from the image, so the labels must share its parent. An image 200 wide
    // gives a message 180 wide.
    message_->setGeometry(image_->x() + 10, image_->y() + 10, image_->width() - 20, message_->height());
    message_->show();
    message_->raise();
    message_->repaint();
  }
  void HideMessage() override {
    if (message_) message_->hide();
  }
  bool HasSizeLabel() const override { return size_ != nullptr; }
  // Uses size_ unchecked, as does ShowSizeLabel: HasSizeLabel must be true first.
  void ClearSizeLabel() override { SetText(size_, ""); }
  void ShowSizeLabel(const std::string &text) override {
    SetText(size_, text);
    size_->adjustSize();
    size_->move(image_->x(), image_->y());
    size_->show();
    size_->raise();
  }
  bool HasCaptionLabel() const override { return caption_ != nullptr; }
  void ShowCaption(const std::string &text) override {
    SetText(caption_, text);
    caption_->setGeometry(image_->x() + 5, caption_->y(), image_->width() - 10, caption_->height());
    caption_->show();
  }
  void PlaceImage(int32_t width, int32_t height, const std::string &hint) override {
    if (!hint.empty()) image_->setToolTip(FromWin1252(hint));
    image_->resize(width, height);
    image_->SetStretch(true);
    image_->show();
  }
  void SetImageSize(int32_t width, int32_t height) override { image_->resize(width, height); }
  std::string HeldFile() const override { return image_->File(); }
  void SetPicture(const ShownPicture &picture, const std::string &file) override { image_->SetPicture(picture, file); }
  ShownPicture HeldPicture() const override { return image_->Picture(); }
  double PixelRatio() const override { return image_->devicePixelRatioF(); }

 private:
  TImage *image_;
  QLabel *message_, *size_, *caption_;
};

}  // namespace

bool ShowPictureFile(int32_t boxWidth, int32_t boxHeight, const std::string &fileName, TImage *image,
                     QWidget *owner, QLabel *messageLabel, const std::string &caption, QLabel *sizeLabel,
                     int32_t dpi, QLabel *captionLabel) {
  if (!image) return false;
  ImageBoxView view(image, messageLabel, sizeLabel, captionLabel);
  return ShowPictureWith(view, boxWidth, boxHeight, fileName, owner, caption, dpi);
}
