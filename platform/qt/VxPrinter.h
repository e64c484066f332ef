// Printing recorded pages through Qt PrintSupport.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/VxGdi.h"

class QPrinter;
class QWidget;

// Error ids of printing (unit 96).
enum : int32_t {
  kPrintErrStart = 96070101,   // the printer did not start the job
  kPrintErrNoPage = 96070201,  // the page range holds none of the pages
};

// The print dialog: page range with the page numbers 1..pageCount, never print to a
// file. False when the user cancels.
bool AskPrinter(QWidget *owner, QPrinter &printer, int pageCount);

// Prints the pages that the printer's page range selects (all when it selects none),
// with title as the job's name: a new page before each page but the first; one logical
// unit is the page's physical size over its extent (0.1 mm when it has none), measured
// from the corner of the paper whatever the printer cannot reach.
int32_t PrintPages(QPrinter &printer, const std::vector<std::shared_ptr<const vxgdi::Page>> &pages,
                   const std::string &title);
