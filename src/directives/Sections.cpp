// Section directives and the bank and page selection directives.
#include "directives/Sections.h"

#include <string>

#include "Assembly.h"
#include "NewTypes.h"
#include "directives/DataDirectives.h"
#include "expr/Evaluator.h"
#include "expr/ToolBox.h"
#include "output/CodFile.h"
#include "output/Diagnostics.h"
#include "output/Lister.h"
#include "output/ObjFile.h"
#include "source/Emit.h"
#include "target/Mapper.h"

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
    a.LocationCounter = static_cast<int32_t>(a.AddressesPerWord == 1 ? 2 * start : start);
    flags |= sfAbsolute;
  } else {
    a.LocationCounter = 0;
  }
  BeginSection(a, label.empty() ? defaultName : label, address, flags, packed);
}

// Program pages of the selected device as PAGESEL counts them.
int32_t ProgramPages(const Assembly& a) {
  const int32_t words = a.device.MaxRomAddress + 1;
  switch (a.CurrentCore) {
    case cfCore12: return words / 512;
    case cfCore14: return words / 2048;
    case cfCore16Basic:
    case cfCore16: return words / 8192;
    case cfCore16Enhanced: return 1;
    default: return 0;
  }
}

// Page selection for a known target: the page bits of the status register (12-bit) or of
// PCLATH (14-bit), the second one only when there are more than two pages.
void EmitPageSelection(Assembly& a, int32_t t, int32_t pages) {
  CheckRangeError(a, t, 0, a.device.MaxRomAddress);
  switch (a.CurrentCore) {
    case cfCore12:
      EmitWord(a, (t & 0x200) ? 0x5A3 : 0x4A3);                // BSF/BCF 3,5
      if (pages > 2) EmitWord(a, (t & 0x400) ? 0x5C3 : 0x4C3);  // BSF/BCF 3,6
      break;
    case cfCore14:
      EmitWord(a, (t & 0x800) ? 0x158A : 0x118A);                  // BSF/BCF 0x0A,3
      if (pages > 2) EmitWord(a, (t & 0x1000) ? 0x160A : 0x120A);  // BSF/BCF 0x0A,4
      break;
    case cfCore16Basic:
    case cfCore16:
      EmitWord(a, 0xB000 + ((t / 0x100) & 0xFF));  // MOVLW high byte
      EmitWord(a, 0x0103);                         // MOVWF PCLATH
      break;
    default: break;
  }
}

}  // namespace

void HandleCode(Assembly& a, std::string_view label, std::string_view operands) {
  OpenSection(a, label, operands, ".code", sfCode);
}

void HandleCodePack(Assembly& a, std::string_view label, std::string_view operands) {
  // Packed code exists only on the enhanced core; elsewhere a plain CODE section.
  const bool packed = a.CurrentCore == cfCore16Enhanced;
  if (!packed) ReportError(a, TError::e160NoCodePack);
  OpenSection(a, label, operands, ".code", sfCode, packed);
}

void HandleIdata(Assembly& a, std::string_view label, std::string_view operands) {
  if (a.CurrentCore == cfCore12) {
    ReportError(a, TError::e123IllegalDirective, "IDATA");
    return;
  }
  OpenSection(a, label, operands, ".idata", sfInitData);
}

void HandleIdataAcs(Assembly& a, std::string_view label, std::string_view operands) {
  if (a.CurrentCore == cfCore12) {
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
    if (a.CurrentCore == cfCore16Enhanced) {
      EmitWord(a, 0x0100, target);
    } else {
      EmitWord(a, 0, target);
      if (a.CurrentCore == cfCore12 || (a.CurrentCore == cfCore14 && a.device.RamBanks > 2))
        EmitWord(a, 0, Continued(target));
    }
    return;
  }
  const int32_t address = target.Value;
  CheckRamAddress(a, address);
  const int32_t bank = (address / 0x100) & 0xF;
  switch (a.CurrentCore) {
    case cfCore12:
      EmitWord(a, (address & 0x20) ? 0x5A4 : 0x4A4);  // BSF/BCF FSR,5
      EmitWord(a, (address & 0x40) ? 0x5C4 : 0x4C4);  // BSF/BCF FSR,6
      break;
    case cfCore14:
      EmitWord(a, (address & 0x80) ? 0x1683 : 0x1283);  // BSF/BCF STATUS,RP0
      if (a.device.RamBanks >= 3) EmitWord(a, (address & 0x100) ? 0x1703 : 0x1303);  // RP1
      break;
    case cfCore16Basic: EmitWord(a, 0xB800 + bank); break;  // MOVLB
    case cfCore16:
      if (((address / 0x10) & 0xF) > 1) EmitWord(a, 0xBA00 + bank * 0x10);  // MOVLR
      else EmitWord(a, 0xB800 + bank);                                      // MOVLB
      break;
    case cfCore16Enhanced: EmitWord(a, 0x0100 + bank); break;  // MOVLB
    default: break;
  }
}

void HandleBankisel(Assembly& a, std::string_view, std::string_view operands) {
  if (a.CurrentCore == cfCore12 || a.CurrentCore == cfCore16Enhanced ||
      (a.CurrentCore == cfCore14 && a.device.RamBanks < 3)) {
    ReportMessage(a, TMessage::m312SelectionNotNeeded);
    return;
  }
  SetListingAddress(a);
  const TOperand target = EvaluateExpression(a, operands, rkIndirectBank);
  if (target.Relocatable) {
    EmitWord(a, 0, target);
    return;
  }
  const int32_t address = target.Value;
  CheckRamAddress(a, address);
  const int32_t bank = (address / 0x100) & 0xF;
  switch (a.CurrentCore) {
    case cfCore14: EmitWord(a, (address & 0x100) ? 0x1783 : 0x1383); break;  // BSF/BCF STATUS,IRP
    case cfCore16Basic: EmitWord(a, 0xB800 + bank); break;
    case cfCore16:
      if (((address / 0x10) & 0xF) < 2) EmitWord(a, 0xB800 + bank);
      else EmitWord(a, 0xBA00 + bank * 0x10);
      break;
    default: break;
  }
}

void HandlePagesel(Assembly& a, std::string_view, std::string_view operands) {
  const int32_t pages = ProgramPages(a);
  if (pages <= 1) {
    ReportMessage(a, TMessage::m312SelectionNotNeeded);
    return;
  }
  if (Is16BitCore(a.CurrentCore)) ReportMessage(a, TMessage::m316WModified);
  SetListingAddress(a);
  const TOperand target =
      EvaluateExpression(a, operands, Is16BitCore(a.CurrentCore) ? rkPageSelect16 : rkPageSelect);
  if (target.Relocatable) {
    EmitWord(a, 0, target);
    if (Is16BitCore(a.CurrentCore) || pages > 2) EmitWord(a, 0, Continued(target));
    return;
  }
  EmitPageSelection(a, target.Value, pages);
}

void HandlePageselw(Assembly& a, std::string_view, std::string_view operands) {
  int32_t pages = 2;
  TRelocationKind kind = rkPageSelect16;
  if (a.CurrentCore == cfCore12) {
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
    EmitWord(a, 0, operand);
    if (!(a.CurrentCore == cfCore12 && pages <= 2)) EmitWord(a, 0, Continued(operand));
    return;
  }
  int32_t target = operand.Value;
  switch (a.CurrentCore) {
    case cfCore12:
    case cfCore16Basic:
    case cfCore16: EmitPageSelection(a, target, pages); break;
    case cfCore14:
      CheckRangeError(a, target, 0, a.device.MaxRomAddress);
      EmitWord(a, 0x3000 + ((target / 0x100) & 0xFF));  // MOVLW high byte
      EmitWord(a, 0x008A);                              // MOVWF PCLATH
      break;
    default: break;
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
  std::string name = Cut(".org_" + IntToDecimal(a.OrgSectionCounter), kMaxName);
  ++a.OrgSectionCounter;
  return name;
}

}  // namespace korax
