// Query by example: the user fills an empty record in the table's form and the filled
// fields become a condition of terms field = value joined by " & " or " | ".
#pragma once
#include <cstdint>
#include <string>

#include "engine/HDDEF.h"

// The connector the user chose last: 1 AND, 2 OR, 0 cancelled. It only picks the default
// button of the next question and lasts for the whole run.
extern int32_t QbeConnectorChoice;

// condition receives the condition text ("" when no field was filled, "1" when the area has
// no open table). 0 or the error id; a cancelled form or question gives a cancel id.
int32_t QueryByExample(WorkArea *area, std::string &condition, void *owner);
