// BRW: the browse window from a program.
#include "commands/HDBrowse.h"
#include "commands/HDPrg.h"
#include "support/HSstr1.h"

// Opens the browse window on the program's current table with its field list and filter, and
// stores the record number it returns in the second operand, if there is one.
void RunBrowseStatement(ProgramRun &run, ProgramStatement &st) {
  if (!run.currentArea || !run.currentArea->HasTableFile()) {
    run.errorCode = 8001;
    return;
  }
  std::string title;
  if (!run.OperandValue(OperandAt(st, 1), title)) {
    run.errorCode = 8002;
    return;
  }
  title = TrimmedCopy(title);
  // The size check keeps a lone quote character from counting as both ends of a pair.
  if (title.size() >= 2 && (title[0] == '\'' || title[0] == '"') && title.back() == title[0])
    title = title.substr(1, title.size() - 2);
  const std::string target = TrimmedCopy(OperandAt(st, 2));
  BrowseOptions o;
  o.title = title;
  o.items = run.prog.fieldList;
  o.forExpr = run.filter;
  o.selectionMode = target.empty() ? 0 : 1;
  int32_t rec = 0;
  if (BrowseRecords(run.currentArea, run.prog.ownerComponent, rec, o) != 0) {
    run.errorCode = 8003;
    return;
  }
  if (!target.empty() && StoreSymbolInt(target, rec, run.currentArea) != 0) run.errorCode = 8004;
}
