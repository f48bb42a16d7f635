// Section directives and the bank and page selection directives.
#include "directives/Sections.h"

#include <string>

#include "Assembly.h"
#include "base/NewTypes.h"
#include "directives/DataDirectives.h"
#include "formats/Selection.h"
#include "output/CodFile.h"
#include "output/Lister.h"
#include "primitives/Diagnostics.h"
#include "primitives/ObjFile.h"
#include "primitives/ToolBox.h"
#include "symbols/Evaluator.h"
#include "symbols/Mapper.h"
#include "symbols/Symbols.h"
#include "target/Emit.h"

namespace korax {

namespace {

bool Is16BitCore(TCoreFamily core) { return core == cfCore16Basic || core == cfCore16; }

// Every section directive: the label names the section (or the default name is used);
// an address operand makes it absolute and sets the location counter there.
void OpenSection(Assembly& a, std::string_view label, std::string_view operands,
                 std::string_view defaultName, uint32_t flags, bool packed = false) {
  if (!a.options.ObjectMode) {
    ReportError(a, TError::e149ObjectModeOnly);
    return;
  }
  EndSection(a);
  int32_t address = 0;
  if (!operands.empty()) {
    address = EvaluateExpression(a, operands).Value;
    const uint32_t start = static_cast<uint32_t>(address);
    // Twice the word address on the word-addressed cores; the address itself on the
    // enhanced core and the memory devices, whose counter is the address.
    a.target.LocationCounter = static_cast<int32_t>(a.target.AddressesPerWord == 1 ? 2 * start : start);
    flags |= sfAbsolute;
  } else {
    a.target.LocationCounter = 0;
  }
  BeginSection(a, label.empty() ? defaultName : label, address, flags, packed);
  // A section named by its label is also a symbol, a relocatable operand; it is defined
  // once the section is current, so that it takes the section's own object-file entry.
  const TSection* section = CurrentSectionRecord(a);
  if (!label.empty() && section && section->Name == Cut(label, kMaxName))
    DefineSymbol(a, label, skSection, address);
}

// Program pages of the selected device as PAGESEL counts them.
int32_t ProgramPages(const Assembly& a) { return korax::ProgramPages(a.target.CurrentCore, a.device.MaxRomAddress); }

void EmitWords(Assembly& a, const TSelectionWords& words) {
  for (int k = 0; k < words.Count; ++k) EmitWord(a, words.Word[k]);
}

// Page selection for a known target: the page bits of the status register (12-bit) or of
// PCLATH (14-bit), the second one only when there are more than two pages.
void EmitPageSelection(Assembly& a, int32_t t, int32_t pages) {
  CheckRangeError(a, t, 0, a.device.MaxRomAddress);
  EmitWords(a, PageSelectWords(a.target.CurrentCore, t, pages));
}

// The placeholder words of a relocatable selection operand: the first carries the
// relocation, the others are filled by the linker from it.
void EmitPlaceholders(Assembly& a, int count, const TOperand& target, int32_t first = 0) {
  for (int k = 0; k < count; ++k) EmitWord(a, k == 0 ? first : 0, k == 0 ? target : Continued(target));
}

}  // namespace

void HandleCode(Assembly& a, std::string_view label, std::string_view operands) {
  OpenSection(a, label, operands, ".code", sfCode);
}

void HandleCodePack(Assembly& a, std::string_view label, std::string_view operands) {
  // Packed code exists only on the enhanced core; elsewhere a plain CODE section.
  const bool packed = a.target.CurrentCore == cfCore16Enhanced;
  if (!packed) ReportError(a, TError::e160NoCodePack);
  OpenSection(a, label, operands, ".code", sfCode, packed);
}

void HandleIdata(Assembly& a, std::string_view label, std::string_view operands) {
  if (a.target.CurrentCore == cfCore12) {
    ReportError(a, TError::e123IllegalDirective, "IDATA");
    return;
  }
  OpenSection(a, label, operands, ".idata", sfInitData);
}

void HandleIdataAcs(Assembly& a, std::string_view label, std::string_view operands) {
  if (a.target.CurrentCore == cfCore12) {
    ReportError(a, TError::e123IllegalDirective, "IDATA");
    return;
  }
  OpenSection(a, label, operands, ".idata_acs", sfInitData | sfAccess);
}

void HandleUdata(Assembly& a, std::string_view label, std::string_view operands) {
  OpenSection(a, label, operands, ".udata", sfUninitData);
}

void HandleUdataAcs(Assembly& a, std::string_view label, std::string_view operands) {
  OpenSection(a, label, operands, ".udata_acs", sfUninitData | sfAccess);
}

void HandleUdataOvr(Assembly& a, std::string_view label, std::string_view operands) {
  OpenSection(a, label, operands, ".udata_ovr", sfUninitData | sfOverlay);
}

void HandleUdataShr(Assembly& a, std::string_view label, std::string_view operands) {
  OpenSection(a, label, operands, ".udata_shr", sfUninitData | sfShared);
}

void HandleAccessOvr(Assembly& a, std::string_view label, std::string_view operands) {
  OpenSection(a, label, operands, ".access_ovr", sfUninitData | sfOverlay | sfAccess);
}

void HandleExtern(Assembly& a, std::string_view, std::string_view operands) {
  if (!a.options.ObjectMode) {
    ReportError(a, TError::e149ObjectModeOnly);
    return;
  }
  DefineSymbolList(a, operands, skExternal);
}

void HandleGlobal(Assembly& a, std::string_view, std::string_view operands) {
  if (!a.options.ObjectMode) {
    ReportError(a, TError::e149ObjectModeOnly);
    return;
  }
  DefineSymbolList(a, operands, skGlobal);
}

void HandleBanksel(Assembly& a, std::string_view, std::string_view operands) {
  if (a.device.RamBanks <= 1) {
    ReportMessage(a, TMessage::m312SelectionNotNeeded);
    return;
  }
  SetListingAddress(a);
  // In object mode a relocatable operand is left to the linker: placeholder words, which
  // one relocation at the first of them fills.
  const TOperand target = EvaluateExpression(a, operands, rkBankSelect);
  if (target.Relocatable) {
    EmitPlaceholders(a, BankSelectPlaceholders(a.target.CurrentCore, a.device.RamBanks), target,
                     a.target.CurrentCore == cfCore16Enhanced ? 0x0100 : 0);
    return;
  }
  const int32_t address = target.Value;
  CheckRamAddress(a, address);
  EmitWords(a, BankSelectWords(a.target.CurrentCore, address, a.device.RamBanks));
}

void HandleBankisel(Assembly& a, std::string_view, std::string_view operands) {
  if (a.target.CurrentCore == cfCore12 || a.target.CurrentCore == cfCore16Enhanced ||
      (a.target.CurrentCore == cfCore14 && a.device.RamBanks < 3)) {
    ReportMessage(a, TMessage::m312SelectionNotNeeded);
    return;
  }
  SetListingAddress(a);
  const TOperand target = EvaluateExpression(a, operands, rkIndirectBank);
  if (target.Relocatable) {
    EmitPlaceholders(a, IndirectBankPlaceholders(a.target.CurrentCore, a.device.RamBanks), target);
    return;
  }
  const int32_t address = target.Value;
  CheckRamAddress(a, address);
  EmitWords(a, IndirectBankWords(a.target.CurrentCore, address, a.device.RamBanks));
}

void HandlePagesel(Assembly& a, std::string_view, std::string_view operands) {
  const int32_t pages = ProgramPages(a);
  if (pages <= 1) {
    ReportMessage(a, TMessage::m312SelectionNotNeeded);
    return;
  }
  if (Is16BitCore(a.target.CurrentCore)) ReportMessage(a, TMessage::m316WModified);
  SetListingAddress(a);
  const TOperand target =
      EvaluateExpression(a, operands, Is16BitCore(a.target.CurrentCore) ? rkPageSelect16 : rkPageSelect);
  if (target.Relocatable) {
    EmitPlaceholders(a, PageSelectPlaceholders(a.target.CurrentCore, pages), target);
    return;
  }
  EmitPageSelection(a, target.Value, pages);
}

void HandlePageselw(Assembly& a, std::string_view, std::string_view operands) {
  int32_t pages = 2;
  TRelocationKind kind = rkPageSelect16;
  if (a.target.CurrentCore == cfCore12) {
    kind = rkPageSelect;
    pages = ProgramPages(a);
    if (pages <= 1) {
      ReportMessage(a, TMessage::m312SelectionNotNeeded);
      return;
    }
    ReportMessage(a, TMessage::m317WNotModified);
  }
  SetListingAddress(a);
  const TOperand operand = EvaluateExpression(a, operands, kind);
  if (operand.Relocatable) {
    EmitPlaceholders(a, PageSelectViaWPlaceholders(a.target.CurrentCore, pages), operand);
    return;
  }
  int32_t target = operand.Value;
  if (a.target.CurrentCore == cfCore14) {
    CheckRangeError(a, target, 0, a.device.MaxRomAddress);
    EmitWords(a, PageSelectViaWWords(a.target.CurrentCore, target, pages));
  } else if (a.target.CurrentCore != cfCore16Enhanced) {
    EmitPageSelection(a, target, pages);
  }
}

// BCDIRECT c, text: a command character and its text for the debugger.
void HandleBcdirect(Assembly& a, std::string_view, std::string_view operands) {
  const size_t comma = operands.find(',');
  const std::string field = TrimBlanks(operands.substr(0, comma));
  if (field.size() > 1) {
    ReportError(a, TError::e129Expected, "single character rather than " + field);
    return;
  }
  if (field.empty()) {
    ReportError(a, TError::e129Expected, "single character");
    return;
  }
  std::string text = comma == std::string_view::npos ? std::string() : TrimBlanks(operands.substr(comma + 1));
  if (text.empty()) {
    ReportError(a, TError::e129Expected, "string");
    return;
  }
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
    text = text.substr(1, text.size() - 2);
  WriteDebugMessage(a, field[0], text);
}

std::string NextOrgSectionName(Assembly& a) {
  std::string name = Cut(".org_" + IntToDecimal(a.obj.OrgSectionCounter), kMaxName);
  ++a.obj.OrgSectionCounter;
  return name;
}

}  // namespace korax
