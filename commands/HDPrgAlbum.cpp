// ALB.CR, ALB.ADD and ALB.SHOW: the run keeps one album, released with the run or when
// ALB.CR makes the next one.
#include "commands/HDPrgAlbum.h"

#include <memory>

#include "platform/os/osend.h"
#include "platform/os/osnames.h"
#include "support/HSstr1.h"

namespace {

constexpr int32_t kAlbumPictureMax = 60;

struct HeadlessAlbum {
  int32_t count = 0;
};

void *NewHeadless(void *, int32_t, const std::string &, bool) { return new HeadlessAlbum; }
void AddHeadless(void *album, const std::string &fileName, const std::string &) {
  auto *a = static_cast<HeadlessAlbum *>(album);
  std::string native;
  if (a->count < kAlbumPictureMax && !fileName.empty() && OsResolveExisting(fileName, native, OsWant::File) == 0)
    ++a->count;
}
int32_t CountHeadless(void *album) { return static_cast<HeadlessAlbum *>(album)->count; }
int32_t ShowHeadless(void *) { return 0; }
void FreeHeadless(void *album) { delete static_cast<HeadlessAlbum *>(album); }

constexpr ProgramAlbumServices kHeadless = {NewHeadless, AddHeadless, CountHeadless, ShowHeadless, FreeHeadless};

// The hooks that made an album also release it, even when they were changed meanwhile.
void ReplaceAlbum(ProgramRun &run, void *album) {
  const auto release = ProgramAlbumHooks.release;
  run.album = album ? std::shared_ptr<void>(album, release) : nullptr;
}

std::string AnsiText(std::string s) {
  TranslateLongStr(s, kOemToAnsi);
  return s;
}

void DoAlbumCreate(ProgramRun &run, ProgramStatement &st) {
  std::string sizeText, caption;
  int32_t size = 0;
  if (!run.OperandValue(OperandAt(st, 1), sizeText)) return void(run.errorCode = 17301);
  if (ParseInt(TrimmedCopy(sizeText), size) != 0 || size < 10 || size > 100) return void(run.errorCode = 17302);
  if (!run.TextOperandValue(OperandAt(st, 2), caption)) return void(run.errorCode = 17303);
  // An earlier album of the run goes first: its window would stay behind otherwise.
  ReplaceAlbum(run, nullptr);
  ReplaceAlbum(run, ProgramAlbumHooks.create(run.prog.ownerComponent, size, AnsiText(caption),
                                             TrimmedCopy(OperandAt(st, 3)) == "1"));
}

void DoAlbumAdd(ProgramRun &run, ProgramStatement &st) {
  if (!run.album) return void(run.errorCode = 17401);
  std::string file, caption;
  if (!run.FileOperandValue(OperandAt(st, 1), file)) return void(run.errorCode = 17402);
  if (!run.TextOperandValue(OperandAt(st, 2), caption)) return void(run.errorCode = 17403);
  ProgramAlbumHooks.add(run.album.get(), TrimmedCopy(file), AnsiText(caption));
}

// ALB.SHOW [symbol]: an album without pictures is not shown and sets nothing.
void DoAlbumShow(ProgramRun &run, ProgramStatement &st) {
  if (!run.album) return void(run.errorCode = 17501);
  if (ProgramAlbumHooks.count(run.album.get()) < 1) return;
  const std::shared_ptr<void> album = run.album;  // a nested run cannot free it meanwhile
  const int32_t result = ProgramAlbumHooks.show(album.get());
  const std::string target = TrimmedCopy(OperandAt(st, 1));
  if (StopRequested()) return;  // closed by the stop: no choice
  if (!target.empty() && StoreSymbolInt(target, result, run.currentArea) != 0) run.errorCode = 17502;
}

}  // namespace

ProgramAlbumServices ProgramAlbumHooks = kHeadless;

void ProgramAlbumHooks_Reset() { ProgramAlbumHooks = kHeadless; }

const StatementRow kAlbumRows[] = {
    {173, DoAlbumCreate},
    {174, DoAlbumAdd},
    {175, DoAlbumShow},
};
const size_t kAlbumRowCount = std::size(kAlbumRows);
