// error ids: 96070101, 96070201
#include "platform/qt/VxModal.h"
#include "platform/qt/VxPrinter.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>

#include "platform/qt/VxPagePlayer.h"
#include "platform/qt/VxText.h"

bool AskPrinter(QWidget *owner, QPrinter &printer, int pageCount) {
  QPrintDialog dialog(&printer, owner);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, pageCount > 1);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  // The upper limit stays at least 1, so an empty page list still gives the dialog a valid range.
  dialog.setMinMax(1, std::max(1, pageCount));
  return RunModal(dialog) == QDialog::Accepted;
}

int32_t PrintPages(QPrinter &printer, const std::vector<std::shared_ptr<const vxgdi::Page>> &pages,
                   const std::string &title) {
  int first = 1, last = static_cast<int>(pages.size());
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
    // The chosen range is cut to the pages there are: of 5 pages, 2 to 9 prints 2 to 5, while 7 to
    // 9 leaves first at 7 above last at 5 and returns before a job starts, as an empty list does.
    first = std::max(first, printer.fromPage());
    last = std::min(last, printer.toPage() > 0 ? printer.toPage() : last);
  }
  if (first > last) return kPrintErrNoPage;
  printer.setDocName(FromWin1252(title));
  printer.setFullPage(true);  // the painter's origin is the corner of the paper
  QPainter painter;
  if (!painter.begin(&printer)) return kPrintErrStart;
  const double dpiX = printer.logicalDpiX(), dpiY = printer.logicalDpiY();
  for (int n = first; n <= last; ++n) {
    if (n > first && !printer.newPage()) {
      painter.end();
      return kPrintErrStart;
    }
    const vxgdi::Page *page = pages[static_cast<size_t>(n - 1)].get();
    // A null page is skipped only after newPage, so it leaves a blank sheet and later pages keep
    // their places.
    if (!page) continue;
    // mmWidth counts hundredths of a millimetre: 21000 is 210 mm, which at 600 dpi spans 210 /
    // 25.4 * 600, about 4961 device units.
    const double mmW = page->mmWidth > 0 ? page->mmWidth / 100.0 : page->width / 10.0;
    const double mmH = page->mmHeight > 0 ? page->mmHeight / 100.0 : page->height / 10.0;
    PlayPage(painter, *page, QRectF(0, 0, mmW / 25.4 * dpiX, mmH / 25.4 * dpiY));
  }
  return painter.end() ? 0 : kPrintErrStart;
}
