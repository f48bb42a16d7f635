// The device table and device selection (PROCESSOR, /p and the LIST options P and PE).
#include "target/Devices.h"

#include "Assembly.h"
#include "output/CodFile.h"
#include "primitives/Diagnostics.h"
#include "primitives/ObjFile.h"
#include "primitives/ToolBox.h"
#include "symbols/Symbols.h"
#include "target/CoreOps.h"

namespace korax {

int SelectProcessor(Assembly& a, std::string& name, int maxLen) {
  if (a.target.CurrentCore != cfNone) ReportWarning(a, TWarning::w223ProcessorRedefined);
  NormaliseDeviceName(name, maxLen);

  // The debug file records the name before the lookup, so an unknown name replaces it too.
  a.device.CodDeviceName = Cut(name, kMaxDeviceName);
  SetCodProcessor(a, a.device.CodDeviceName);

  const TProcessorInfo* row = FindProcessor(name);
  if (row == nullptr) return 0;
  if (a.target.CurrentCore != cfNone && a.target.CurrentCore != row->Core) return -1;

  DefineSymbol(a, "__" + name, skVariable, 1);
  DeviceState& d = a.device;
  d.Selected = row;
  d.DeviceName = name;
  a.target.CurrentCore = row->Core;
  d.MaxRomAddress = row->MaxRom;
  d.DeviceMaxRom = row->MaxRom;
  d.MaxRam = row->MaxRam;
  d.RamBanks = row->RamBanks;
  d.EepromBase = CoreRow(row->Core).EepromBase;
  d.EepromLast = row->EepromLast;
  d.AccessSplit = row->AccessSplit;
  SetInstructionSet(a, row->Core);
  d.ObjectWordWidth = CoreRow(row->Core).ObjectWordWidth;
  d.GenericSelected = IsGenericDevice(row->Name);
  d.GenericEnhanced = row->Name == "KX16E";
  d.HasExtended = row->HasExtended;
  d.LfsrNotice = IsLfsrNoticeCode(row->TypeCode);
  SetObjectProcessor(a, row->TypeCode, d.ObjectWordWidth, 8, d.GenericSelected);
  d.ConfigWithAddress = row->ConfigWithAddress;
  return 1;
}

void SetInstructionSet(Assembly& a, TCoreFamily core) {
  InstallInstructionTables(a, core);
  a.target.AddressesPerWord = CoreRow(core).AddressesPerWord;
  if (core == cfCore16Enhanced) a.device.AccessSfrStart = a.device.AccessSplit + 0xF01;
}

void HandleProcessor(Assembly& a, std::string_view /*label*/, std::string_view operands) {
  std::string name = Cut(TrimBlanks(operands), kMaxLine);
  if (a.options.ProcessorFromCommandLine) {
    // The command line wins; only say so when the source names a different device.
    NormaliseDeviceName(name, kMaxLine);
    if (a.device.CodDeviceName.find(name) == std::string::npos) ReportWarning(a, TWarning::w215ProcessorFromCommandLine);
    return;
  }
  switch (SelectProcessor(a, name, kMaxLine)) {
    case 0: ReportError(a, TError::e132UnknownProcessor, name); break;
    case -1: ReportError(a, TError::e130ProcessorRedefined); break;
    default: break;
  }
}

}  // namespace korax
