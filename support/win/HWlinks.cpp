/*
 * Turns message numbers into fixed English texts for the dialogs through one switch, with no state
 * and no lookup elsewhere. A number without a case gives an empty string, so the caller gets a
 * blank text, not an error.
 */
#include "support/win/HWlinks.h"

#include "support/hserr2.h"

namespace hwlink {
std::string MsgText(int n) {
  switch (n) {
    case 166: return "Error:";
    case 167: return "Details:";
    case 169: return "Details >>";
    case 170: return "OK";
    case 171: return "An error has occurred";
    case 172: return "Error";
    case 179: return "Cancel";
    case 258: return "Please note";
    case 287: return "Yes";
    case 288: return "No";
    case 289: return "Apply to all that follow";
    case 294: return "Keep this setting";
    case 423: return "Notice";
    case 710: return "Options";
    case 739: return "Show notices at once";
    case 746: return "Copy to clipboard";
    default: return {};
  }
}
}  // namespace hwlink
