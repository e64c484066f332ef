// Picture statements of programs that need no window: IMG.RESIZE.
#include "commands/HDPrg.h"
#include "support/HSstr1.h"
#include "support/HWGraph.h"

namespace {

// IMG.RESIZE source,target,width,height,percent,quality: a JPEG copy; the copier's result
// (0, or 11 and up) is the statement's error number as it is.
void DoResizePicture(ProgramRun &run, ProgramStatement &st) {
  std::string text[6];
  int32_t n[6] = {};
  for (int i = 0; i < 6; ++i) {
    if (!run.OperandValue(OperandAt(st, i + 1), text[i]) || (i >= 2 && ParseInt(TrimmedCopy(text[i]), n[i]) != 0)) {
      run.errorCode = 19001 + i;
      return;
    }
  }
  const int32_t quality = n[5] == 0 ? 100 : n[5];
  run.errorCode = ResizePictureToJpeg(text[0], text[1], n[2], n[3], n[4], quality);
}

}  // namespace

const StatementRow kPictureRows[] = {
    {190, DoResizePicture},
};
const size_t kPictureRowCount = std::size(kPictureRows);
