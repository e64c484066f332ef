// Picture statements of programs: IMG.RESIZE needs no window; IMG.SHOW and IMG.INFO work
// on the picture control a host window lent (IMG.TOC).
#include "commands/HDPrgAsk.h"
#include "engine/HDSym.h"
#include "support/HSstr1.h"
#include "support/HWGraph.h"
#include "support/hserr2.h"

namespace {

// IMG.RESIZE source,target,width,height,percent,quality: a JPEG copy; the copier's result
// (0, or 11 and up) is the statement's error number as it is.
void DoResizePicture(ProgramRun &run, ProgramStatement &st) {
  std::string text[6];
  int32_t n[6] = {};
  for (int i = 0; i < 6; ++i) {
    const bool named = i < 2 ? run.FileOperandValue(OperandAt(st, i + 1), text[i])
                             : run.OperandValue(OperandAt(st, i + 1), text[i]);
    if (!named || (i >= 2 && ParseInt(TrimmedCopy(text[i]), n[i]) != 0)) {
      run.errorCode = 19001 + i;
      return;
    }
  }
  const int32_t quality = n[5] == 0 ? 100 : n[5];
  run.errorCode = ResizePictureToJpeg(text[0], text[1], n[2], n[3], n[4], quality);
}

// IMG.SHOW file: the picture in the current control, then "ImageInfo" := its size text.
// A program without such a symbol still shows pictures: that failure is dropped.
void DoShowPicture(ProgramRun &run, ProgramStatement &st) {
  std::string file;
  if (!run.FileOperandValue(OperandAt(st, 1), file)) return void(run.errorCode = 17101);
  HostPicture *picture = CurrentPicture(run);
  if (!picture) return void(run.errorCode = 17102);
  picture->ShowFile(TrimmedCopy(file), run.prog.ownerComponent);
  if (AssignSymbol(nullptr, nullptr, false, LastPictureSize, "ImageInfo") != 0) ClearErrorStack();
}

// IMG.INFO text: the current control's hint.
void DoPictureHint(ProgramRun &run, ProgramStatement &st) {
  std::string text;
  if (!run.TextOperandValue(OperandAt(st, 1), text)) return void(run.errorCode = 19101);
  HostPicture *picture = CurrentPicture(run);
  if (!picture) return void(run.errorCode = 19102);
  TranslateLongStr(text, kOemToAnsi);
  picture->SetHint(text);
}

}  // namespace

const StatementRow kPictureRows[] = {
    {190, DoResizePicture},
    {171, DoShowPicture},
    {191, DoPictureHint},
};
const size_t kPictureRowCount = std::size(kPictureRows);
