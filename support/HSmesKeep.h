// The whole message table (the map's too), kept aside while another language is read and put back when
// that reading fails, so a failed reload never leaves a half-filled table.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "support/HSmes3.h"

using MessageTexts = std::array<std::string, kMessageCount + 1>;
// The system table (VENDRIX2 and the chart texts), which numbers a system file gave, and the
// map's own table.
struct MessageTable {
  MessageTexts system;
  std::array<bool, kMessageCount + 1> given{};
  MessageTexts map;
};
std::unique_ptr<MessageTable> SaveMessageTable();
void RestoreMessageTable(MessageTable &saved);
