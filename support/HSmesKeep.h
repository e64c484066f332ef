// The whole message table, kept aside while another language is read and put back when
// that reading fails, so a failed reload never leaves a half-filled table.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "support/HSmes3.h"

using MessageTable = std::array<std::string, kMessageCount + 1>;
std::unique_ptr<MessageTable> SaveMessageTable();
void RestoreMessageTable(MessageTable &saved);
