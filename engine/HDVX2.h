// Table-definition files (.VX2): command lines beside a table of an application base that add
// aliases in three languages, special field kinds, memo files, links to other tables with the
// expressions that show, choose and filter linked records, a key expression with its key index
// (.SFX), numbered settings and a few table-wide switches.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/HDDEF.h"

// Kinds of the PRJ entries a definition makes.
enum : uint8_t { kPrjNewRec = 0, kPrjChoose = 8, kPrjKey = 8, kPrjShow = 11, kPrjFilter = 12 };

// Reads the table's definition file into a base area (OpenTable's flags). A missing file is
// only reported (shown when ShowWarningErrors is on); a faulty line ends the read with the
// file name and the line number.
int32_t ReadTableDefinition(WorkArea *area, int flags, void *owner);

// Writes the area's definition to fileName (extension VX2; an empty name writes to the echo
// window only). existsMode is the text channel's answer for an existing file.
int32_t WriteTableDefinition(WorkArea *area, const std::string &fileName, void *owner, int existsMode);

// An alias in the quotes the definition reader takes back whole (single quotes around one
// that holds a double quote).
std::string QuotedAlias(const std::string &alias);

// The compiled expression of PRJ entry n (1-based), nullptr for none or a cleared entry.
NExType *PrjExpression(int n);

// Numbered settings live above the table engine: the start-up sets these to the settings
// module's SetSettingText and GetSettingText. The defaults report that there are none.
using SetSettingTextFn = int32_t (*)(int n, std::string_view text);
using GetSettingTextFn = int32_t (*)(int n, std::string &text, size_t maxLength);
extern SetSettingTextFn SetSettingTextHook;
extern GetSettingTextFn GetSettingTextHook;
