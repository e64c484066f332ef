/*
 * Appends the four window placement rows to a chart's table and binds them to ChartWindowBounds.
 */
#include "charts/ChartParams.h"

#include "charts/HGrafikLib1.h"

void AppendPlacementRows(std::vector<ChartParamDef> &defs, std::vector<ChartParamTarget> &targets, bool swappedKeys,
                         const char *widthDefault, const char *heightDefault, const char *xDefault,
                         const char *yDefault) {
  constexpr double kBig = 100000;
  ChartWindowBoundsRec &w = ChartWindowBounds;
  // Only the keys change places; the width's row comes first either way, so one target order
  // serves both.
  if (swappedKeys) {
    defs.push_back({"PSystem", "FormHeight", 'I', widthDefault, 0, kBig});
    defs.push_back({"PSystem", "FormWidth", 'I', heightDefault, 0, kBig});
  } else {
    defs.push_back({"PSystem", "FormWidth", 'I', widthDefault, 0, kBig});
    defs.push_back({"PSystem", "FormHeight", 'I', heightDefault, 0, kBig});
  }
  defs.push_back({"PSystem", "FormX", 'I', xDefault, -kBig, kBig});
  defs.push_back({"PSystem", "FormY", 'I', yDefault, -kBig, kBig});
  // Earlier rows without a target get an empty one, which keeps positions paired: with 10 rows
  // before, the new targets take 10 to 13.
  targets.resize(defs.size() - 4);
  for (int32_t *t : {&w.formWidth, &w.formHeight, &w.formX, &w.formY}) targets.push_back(t);
}
