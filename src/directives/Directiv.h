// The directive table, its lookup by name and the dispatch of directive statements.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace korax {

struct Assembly;

using TDirectiveHandler = void (*)(Assembly& a, std::string_view label, std::string_view operands);

struct TDirectiveInfo {
  std::string_view Name;
  uint8_t OperandForm;  // 0 required, 1 none, 2 optional
  bool LabelAllowed;
  TDirectiveHandler Handler;
  bool EmitsCode;
};

struct DirectiveState {
  bool ExtendedNoticeGiven = false;  // LIST PE gave warning 229; kept for the whole run
  bool ExtendedErrorGiven = false;   // LIST P gave error 165; kept for the whole run
  bool InCblock = false;
  bool FirstCblock = true;
  int32_t CblockCounter = 0;
};

// The rows, sorted by name in byte order.
std::span<const TDirectiveInfo> DirectiveTable();
// 1-based row, 0 absent.
int LookupDirective(std::string_view name);
// Enters every directive name in the run's reserved words (once, when the run is made).
void ReserveDirectiveWords(Assembly& a);
const TDirectiveInfo& DirectiveRow(int row);
void DispatchDirective(Assembly& a, int row, std::string_view label, std::string_view operands);
bool EmitsCode(int row);
// Every statement line inside a CBLOCK block.
void HandleCblockLine(Assembly& a, std::string_view statement);

}  // namespace korax
