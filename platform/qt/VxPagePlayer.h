// Replays a recorded page on a QPainter: in a paint box, into an offscreen image for JPG
// and BMP files (never a screen grab), and on a printer.
#pragma once
#include <QImage>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/VxGdi.h"
#include "platform/gdi/VxPicture.h"

class QPainter;

// The page's extent stretched into target (the painter's own coordinates). Geometry is
// drawn without smoothing, as a device context draws it; text and pictures smoothly.
void PlayPage(QPainter &painter, const vxgdi::Page &page, const QRectF &target);

// The part of a box of width x height that keeps the paper's aspect, at its top-left:
// the width shrinks when the box is relatively wider than the paper, else the height.
QRect PaperAspectRect(int width, int height, double paperWidth, double paperHeight);

// The page in a white image of width x height pixels.
QImage RenderPage(const vxgdi::Page &page, int width, int height);
// The same picture drawn in bands side by side, into image (made anew only when its size
// differs): for pictures redrawn often, such as the map window's; the pixels are those of
// RenderPage. snapDiscs puts filled circles outlined in their own colour on whole pixels (up
// to half a pixel off), which the painter fills far faster.
void RenderPageInBands(QImage &image, const vxgdi::Page &page, int width, int height, bool snapDiscs = false);
// Makes the threads that draw bands and has each load these fonts while it waits, so that
// the first picture finds them ready (this thread loads them at once).
void PrepareBandDrawing(const std::vector<vxgdi::Font> &fonts);
// Returns once those threads have loaded what they were given: the fonts need the
// application, so a window that prepared them waits for this before it goes.
void WaitBandDrawingPrepared();
vxgdi::Picture PictureFromImage(const QImage &image);

enum class PageImageKind { Jpeg, Bmp };
// Renders the page at width x height and writes it through the picture writers
// (quality 1..100 for JPEG). Returns an error id of the picture writers.
int32_t SavePageImage(const vxgdi::Page &page, const std::string &sysName, int width, int height,
                      PageImageKind kind, int quality);

// A paint box that shows a page stretched into itself, by default in the part that keeps
// the paper's aspect. What it shows is drawn from the page on every paint.
class VxPageBox : public QWidget {
  Q_OBJECT
 public:
  explicit VxPageBox(QWidget *parent = nullptr);
  void SetPage(std::shared_ptr<const vxgdi::Page> page);
  const std::shared_ptr<const vxgdi::Page> &page() const { return page_; }
  void SetKeepAspect(bool keep);
  // Where the page is drawn inside the box.
  QRect PageRect() const;
  // The page as shown, at width x height (0 = the box's), written as a file: the same
  // picture whether the box is covered, hidden or shown.
  int32_t SaveImage(const std::string &sysName, int width, int height, PageImageKind kind, int quality) const;

 protected:
  void paintEvent(QPaintEvent *) override;

 private:
  std::shared_ptr<const vxgdi::Page> page_;
  bool keepAspect_ = true;
};
