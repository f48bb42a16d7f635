// Device configuration directives: __CONFIG/__FUSES, __IDLOCS, __MAXRAM, __BADRAM,
// __MAXROM, __BADROM and RADIX. Configuration and ID words go to fixed device addresses
// outside the program, with the location counter saved and restored around them.
#include "directives/Config.h"

#include <string>

#include "Assembly.h"
#include "output/HexDump.h"
#include "output/Lister.h"
#include "primitives/Diagnostics.h"
#include "primitives/ObjFile.h"
#include "primitives/ToolBox.h"
#include "symbols/Evaluator.h"
#include "symbols/Mapper.h"
#include "target/Emit.h"

namespace korax {

namespace {

constexpr int32_t kMaxRamBound = 4096;
constexpr int32_t kMaxRomBound = 0x1FFFFF;

constexpr int32_t kEnhancedConfigFirst = 0x300000;
constexpr int32_t kEnhancedConfigLast = 0x3FFFFF;
constexpr int32_t kEnhancedIdFirst = 0x200000;
constexpr int32_t kEnhancedIdLast = 0x200007;

// Error rows and details used here.

constexpr std::string_view kNotConfigAddress = "not a valid config register address";

bool Is16BitCore(TCoreFamily core) { return core == cfCore16Basic || core == cfCore16; }

// Formats that can carry the 16-bit cores' configuration word above 64 K.
bool HexFormatHasHighAddresses(uint8_t format) {
  return format == hfInhx32 || format == hfInhx8sLow || format == hfInhx8sHigh ||
         format == hfInhx16 || format == hfAscii;
}

int32_t Evaluate(Assembly& a, std::string_view text) { return EvaluateExpression(a, text).Value; }

// The address before the first comma outside quotes, and the value text after that comma.
int32_t SplitAddressForm(Assembly& a, std::string_view operands, std::string& valueText) {
  int pos = 1;
  std::string addressText = NextFieldSkippingQuotes(operands, pos, ",");
  std::string first;
  SplitFirstOperand(operands, kMaxLine, kMaxLine, first, valueText);
  return Evaluate(a, addressText);
}

// Object mode: the section that was current is closed where the statement found it, and
// the device words go into an absolute code section of their own at the location counter.
void EnterDeviceSection(Assembly& a, int32_t savedLocation, std::string_view name) {
  if (!a.options.ObjectMode) return;
  const int32_t location = a.target.LocationCounter;
  a.target.LocationCounter = savedLocation;
  EndSection(a);
  a.target.LocationCounter = location;
  const uint32_t lc = static_cast<uint32_t>(location);
  const uint32_t address = a.target.AddressesPerWord == 1 ? lc / 2 : lc;
  BeginSection(a, name, static_cast<int32_t>(address), sfCode | sfAbsolute, false);
}

// Closes the device section; code that follows needs a section directive of its own.
void LeaveDeviceSection(Assembly& a) {
  if (!a.options.ObjectMode) return;
  EndSection(a);
  a.obj.CurrentSectionFlags = 0;
}

// The end of every configuration or ID statement.
void FinishDeviceWrite(Assembly& a, int32_t savedLocation) {
  a.cod.ConfigWordWrite = false;
  a.cursor.ListLineFlags |= kLineNoCode;
  a.target.LocationCounter = savedLocation;
}

// One enhanced-core configuration or ID byte at the location counter. Pass 1 records it;
// pass 2 emits the little-endian pair it belongs to once its partner is no longer pending.
// In object mode the pairs fill one section from its first address upwards.
void PlaceEnhancedByte(Assembly& a, TConfigBytes& bytes, int32_t& lastIndex, int32_t value,
                       int32_t savedLocation, std::string_view sectionName, TError notContiguous) {
  const int index = a.target.LocationCounter & 0xF;
  const int32_t evenLocation = a.target.LocationCounter & ~1;
  auto enterSection = [&] {
    const int32_t location = a.target.LocationCounter;
    a.target.LocationCounter = evenLocation;
    EnterDeviceSection(a, savedLocation, sectionName);
    a.target.LocationCounter = location;
  };
  if (a.FirstPass) {
    if (bytes.Count == 0) enterSection();
    bytes.Values[index] = static_cast<uint8_t>(value & 0xFF);
    bytes.Pending[index] = true;
    ++bytes.Count;
    return;
  }
  if (!bytes.SectionOpened && a.options.ObjectMode) {
    bytes.SectionOpened = true;
    enterSection();
  }
  // Pass 2 keeps its own value, so a byte that names a symbol defined further down is
  // placed with the symbol's final value.
  bytes.Values[index] = static_cast<uint8_t>(value & 0xFF);
  bytes.Pending[index] = false;
  --bytes.Count;
  const int even = index & ~1;
  if (bytes.Count != 0 && (bytes.Pending[even] || bytes.Pending[even + 1])) return;

  const int32_t word = bytes.Values[even + 1] * 256 + bytes.Values[even];
  if (a.target.LocationCounter & 1) a.target.LocationCounter -= 1;
  a.cod.ConfigWordWrite = true;
  SetListingAddress(a);
  if (a.options.ObjectMode && lastIndex != -1) {
    // The section holds its words in address order: a pair below one already placed
    // would land behind it.
    if (even <= lastIndex) ReportError(a, notContiguous);
    const int32_t location = a.target.LocationCounter;
    while (even - lastIndex > 2) {  // erased words for the pairs never given
      EmitWord(a, 0xFFFF);
      lastIndex += 2;
    }
    a.target.LocationCounter = location;
  }
  EmitWord(a, word);
  lastIndex = even;
  if (bytes.Count == 0) LeaveDeviceSection(a);
}

// One item of a __BADRAM/__BADROM list: the text up to the next delimiter, 0-based scan.
struct TListField {
  std::string text;
  char delimiter = 0;  // 0 at the end of the operand
};

TListField NextListField(std::string_view text, size_t& pos, std::string_view delimiters) {
  size_t end = text.find_first_of(delimiters, pos);
  TListField f;
  if (end == std::string_view::npos) {
    f.text = TrimBlanks(text.substr(pos));
    pos = text.size();
  } else {
    f.text = TrimBlanks(text.substr(pos, end - pos));
    f.delimiter = text[end];
    pos = end + 1;
  }
  return f;
}

// Runs apply(low, high) for every item "a" or "a-b" of the list.
template <typename Apply>
void ForEachRange(Assembly& a, std::string_view operands, Apply apply) {
  size_t pos = 0;
  char last = 0;
  while (pos < operands.size()) {
    TListField low = NextListField(operands, pos, ",-");
    last = low.delimiter;
    if (low.text.empty()) {
      ReportError(a, TError::e128MissingArgument);
      if (low.delimiter == '-') last = NextListField(operands, pos, ",").delimiter;
      continue;
    }
    const int32_t lowValue = Evaluate(a, low.text);
    int32_t highValue = lowValue;
    if (low.delimiter == '-') {
      TListField high = NextListField(operands, pos, ",");
      last = high.delimiter;
      if (high.text.empty())
        ReportError(a, TError::e128MissingArgument);
      else
        highValue = Evaluate(a, high.text);
    }
    apply(lowValue, highValue);
  }
  if (last == ',') ReportError(a, TError::e128MissingArgument);  // trailing comma
}

void ShowLimitValue(Assembly& a, int32_t value) { a.cursor.ListObjectField = "  " + LongToHex(value); }

}  // namespace

void HandleConfig(Assembly& a, std::string_view /*label*/, std::string_view operands) {
  const TCoreFamily core = a.target.CurrentCore;
  if (core == cfNone) {
    ReportError(a, TError::e131NoProcessor);
    return;
  }
  if (Is16BitCore(core) && !a.options.ObjectMode && !HexFormatHasHighAddresses(a.hex.HexFormat)) {
    ReportError(a, TError::e133NeedsInhx32);
    return;
  }

  std::string valueText(operands);
  int32_t address = 0;
  if (a.device.ConfigWithAddress || core == cfCore16Enhanced)
    address = SplitAddressForm(a, operands, valueText);

  const int32_t saved = a.target.LocationCounter;
  if (core == cfCore16Enhanced) {
    if (address < kEnhancedConfigFirst || address > kEnhancedConfigLast) {
      ReportError(a, TError::e126OutOfRange, kNotConfigAddress);
    } else {
      a.target.LocationCounter = address;
      const int32_t value = Evaluate(a, valueText);
      PlaceEnhancedByte(a, a.config.ConfigBytes, a.config.LastConfigIndex, value, saved, ".config",
                        TError::e163ConfigNotContiguous);
    }
    FinishDeviceWrite(a, saved);
    return;
  }

  switch (core) {
    case cfCore12: a.target.LocationCounter = 0x1FFE; break;  // word 0xFFF
    case cfCore14:
      if (a.device.ConfigWithAddress) {
        if (address != 0x2007 && address != 0x2008) {
          ReportError(a, TError::e126OutOfRange, kNotConfigAddress);
          FinishDeviceWrite(a, saved);
          return;
        }
        a.target.LocationCounter = 2 * address;
      } else {
        a.target.LocationCounter = 0x400E;  // word 0x2007
      }
      break;
    case cfCore16Basic:
    case cfCore16: a.target.LocationCounter = 0x1FC00; break;  // word 0xFE00
    default: break;  // memory devices: the value goes to the current address
  }
  const int32_t value = Evaluate(a, valueText);
  a.cod.ConfigWordWrite = true;
  SetListingAddress(a);
  const bool addressForm = core == cfCore14 && a.device.ConfigWithAddress;
  EnterDeviceSection(a, saved, addressForm ? (address == 0x2007 ? ".config1" : ".config2") : ".config");
  EmitWord(a, value);
  LeaveDeviceSection(a);
  FinishDeviceWrite(a, saved);
}

void HandleIdlocs(Assembly& a, std::string_view /*label*/, std::string_view operands) {
  const TCoreFamily core = a.target.CurrentCore;
  if (core == cfNone) {
    ReportError(a, TError::e131NoProcessor);
    return;
  }
  if (Is16BitCore(core)) {
    ReportError(a, TError::e123IllegalDirective, "Not valid for this processor");
    return;
  }

  const int32_t saved = a.target.LocationCounter;
  if (core == cfCore16Enhanced) {
    std::string valueText;
    const int32_t address = SplitAddressForm(a, operands, valueText);
    if (address < kEnhancedIdFirst || address > kEnhancedIdLast) {
      ReportError(a, TError::e126OutOfRange, "not a valid ID location");
    } else {
      a.target.LocationCounter = address;
      int32_t value = Evaluate(a, valueText);
      if (!InRangeOrMask(value, 0, 255)) ReportMessage(a, TMessage::m304IdTooLarge, WordToHex(value));
      PlaceEnhancedByte(a, a.config.IdBytes, a.config.LastIdIndex, value, saved, ".idlocs",
                        TError::e164IdlocNotContiguous);
    }
    FinishDeviceWrite(a, saved);
    return;
  }

  int32_t value = Evaluate(a, operands);
  if (!InRangeOrMask(value, 0, 0xFFFF)) ReportMessage(a, TMessage::m304IdTooLarge, WordToHex(value));
  if (core == cfCore12)
    a.target.LocationCounter = 2 * (a.device.MaxRomAddress + 1);  // the word after program memory
  else if (core == cfCore14)
    a.target.LocationCounter = 0x4000;  // word 0x2000
  SetListingAddress(a);
  a.cod.ConfigWordWrite = true;
  EnterDeviceSection(a, saved, ".idlocs");
  // One hexadecimal digit per word, most significant first.
  EmitWord(a, (value >> 12) & 0xF);
  EmitWord(a, (value >> 8) & 0xF);
  EmitWord(a, (value >> 4) & 0xF);
  EmitWord(a, value & 0xF);
  LeaveDeviceSection(a);
  FinishDeviceWrite(a, saved);
}

void HandleMaxRam(Assembly& a, std::string_view /*label*/, std::string_view operands) {
  const int32_t value = Evaluate(a, operands);
  if (value < a.device.MaxRam) {
    ReportError(a, TError::e126OutOfRange, "must be greater than or equal to " + IntToDecimal(a.device.MaxRam));
    return;
  }
  if (value >= kMaxRamBound) {
    ReportError(a, TError::e126OutOfRange, "must be less than " + IntToDecimal(kMaxRamBound));
    return;
  }
  if (a.maps.MaxRamLimit != -1) ReportMessage(a, TMessage::m310SupersedingRam);
  a.maps.MaxRamLimit = value;
  FillRamMap(a);
  ShowLimitValue(a, value);
}

void HandleMaxRom(Assembly& a, std::string_view /*label*/, std::string_view operands) {
  const int32_t value = Evaluate(a, operands);
  if (value < a.device.DeviceMaxRom) {
    ReportError(a, TError::e126OutOfRange,
                "must be greater than or equal to " + IntToDecimal(a.device.DeviceMaxRom));
    return;
  }
  if (value > kMaxRomBound) {
    ReportError(a, TError::e126OutOfRange, "must be less than " + IntToDecimal(kMaxRomBound + 1));
    return;
  }
  if (a.maps.MaxRomLimit != -1) ReportMessage(a, TMessage::m318SupersedingRom);
  a.maps.MaxRomLimit = value;
  a.device.MaxRomAddress = value;
  ClearBadRomRanges(a);
  ShowLimitValue(a, value);
}

void HandleBadRam(Assembly& a, std::string_view /*label*/, std::string_view operands) {
  ForEachRange(a, operands, [&a](int32_t low, int32_t high) {
    if (a.maps.MaxRamLimit == -1) {
      ReportError(a, TError::e126OutOfRange, "__MAXRAM must be used first");
    } else if (low > a.maps.MaxRamLimit || high > a.maps.MaxRamLimit) {
      ReportError(a, TError::e126OutOfRange, "greater than maximum RAM");
    } else if (high < low) {
      ReportError(a, TError::e126OutOfRange, "first address greater than last");
    } else {
      // MaxRamLimit is below 4096, so the loop is short; negative addresses have no bit.
      for (int32_t r = low < 0 ? 0 : low; r <= high; ++r) MarkBadRam(a, static_cast<uint16_t>(r));
    }
  });
}

void HandleBadRom(Assembly& a, std::string_view /*label*/, std::string_view operands) {
  ForEachRange(a, operands, [&a](int32_t low, int32_t high) {
    if (a.maps.MaxRomLimit == -1) {
      ReportError(a, TError::e126OutOfRange, "__MAXROM must be used first");
    } else if (low > a.maps.MaxRomLimit || high > a.maps.MaxRomLimit) {
      ReportError(a, TError::e126OutOfRange, "greater than maximum ROM");
    } else if (high < low) {
      ReportError(a, TError::e126OutOfRange, "first address greater than last");
    } else {
      AddBadRomRange(a, low, high);
    }
  });
}

void HandleRadix(Assembly& a, std::string_view /*label*/, std::string_view operands) {
  if (a.options.RadixFromCommandLine) {
    ReportWarning(a, TWarning::w216RadixFromCommandLine);
    return;
  }
  if (!ParseRadix(a, TrimBlanks(operands))) {
    ReportWarning(a, TWarning::w218BadRadix);
    a.target.Radix = kRadixHex;
  }
}

}  // namespace korax
