// Chart statements of programs: VECDRAW, GRAPH and VECCHRT hand a chart file to the chart
// dispatcher. Chart errors are shown at once and never become run errors.
#include "commands/HDPrg.h"
#include "platform/os/osfile.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {

// error ids: 33300201
int32_t NoCharts(void *, const std::string &fileName, bool) { return PushErr(33300201, 0, fileName); }
bool NotShown(HProgram &) { return false; }
void KeepHidden(HProgram &, bool) {}

constexpr int32_t kChartMinWidth = 1024, kChartMinHeight = 800;

// base: the opcode x 1000; errors base + 1 (no file), + 2 (operand), + 3 (screen too small).
void RunChartStatement(ProgramRun &run, ProgramStatement &st, int32_t base) {
  const std::string operand = OperandAt(st, 1);
  if (TrimmedCopy(operand).empty()) return void(run.errorCode = base + 1);
  std::string file;
  if (!run.FileOperandValue(operand, file)) return void(run.errorCode = base + 2);
  file = TrimmedCopy(file);
  if (UpperCopy(file) == "DEFAULT") file = run.defaultTarget;
  const std::string folder = OsCurrentFolder();
  if (StrLibScreenWidth < kChartMinWidth || StrLibScreenHeight < kChartMinHeight)
    return void(run.errorCode = base + 3);
  const bool shown = ProgramChartHooks.windowShown(run.prog);
  if (ProgramChartHooks.run(run.prog.ownerComponent, file, TrimmedCopy(OperandAt(st, 2)) == "1") >= 1)
    ShowError(run.prog.ownerComponent, true, false);
  // Whatever the chart window did, the program goes on as it was.
  ProgramChartHooks.showWindow(run.prog, shown);
  if (OsCurrentFolder() != folder) OsChangeFolder(folder);
}

void DoVecDraw(ProgramRun &run, ProgramStatement &st) { RunChartStatement(run, st, 61000); }
void DoGraph(ProgramRun &run, ProgramStatement &st) { RunChartStatement(run, st, 123000); }
void DoVecChart(ProgramRun &run, ProgramStatement &st) { RunChartStatement(run, st, 176000); }

}  // namespace

ProgramChartServices ProgramChartHooks = {NoCharts, NotShown, KeepHidden};

void ProgramChartHooks_Reset() { ProgramChartHooks = {NoCharts, NotShown, KeepHidden}; }

const StatementRow kChartRows[] = {
    {61, DoVecDraw},
    {123, DoGraph},
    {176, DoVecChart},
};
const size_t kChartRowCount = std::size(kChartRows);
