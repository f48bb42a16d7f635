// The tables of the object-file format.
#include "formats/ObjFormat.h"

namespace korax {

namespace {

constexpr uint8_t kDigits34 = kDigit3 | kDigit4;
constexpr uint8_t kDigits234 = kDigit2 | kDigits34;
constexpr uint8_t kAll = kDigit1 | kDigit2 | kDigits34;

// Every kind the object writer emits, by code. The digit columns are those of the
// 12-bit, 14-bit, 16-bit (both 16-bit cores) and enhanced 16-bit cores.
constexpr TRelocationKindInfo kRelocationKinds[] = {
    // Kind                  Name                   12         14         16         enhanced
    {rkCall,                 "call",                kDigits34, kDigits234, kDigits234, kDigits34, {}},
    {rkGoto,                 "goto",                kDigits34, kDigits234, kDigits234, kDigits34, {}},
    {rkHighByte,             "high",                kDigits34, kDigits34, kDigits34, kDigits34, {}},
    {rkLowByte,              "low",                 kDigits34, kDigits34, kDigits34, kDigits34, {}},
    {rkPeripheral,           "peripheral",          kDigit2,   kDigit2,   kDigit2,   kDigit2,   {}},
    {rkBankSelect,           "banksel",             kAll,      kAll,      kAll,      kDigit4,   {}},
    {rkDataWord,             "data word",           kAll,      kAll,      kAll,      kAll,      {}},
    {rkIndirectBank,         "bankisel",            kAll,      kAll,      kAll,      kAll,      {}},
    {rkRegister,             "register",            kDigits34, kDigits34, kDigits34, kDigits34, {}},
    {rkTris14,               "tris",                kDigit4,   kDigit4,   kDigit4,   kDigit4,   {}},
    {rkMovlr,                "movlr",               kDigit3,   kDigit3,   kDigit3,   kDigit3,   {}},
    {rkMovlb,                "movlb",               kDigit4,   kDigit4,   kDigit4,   kDigit4,   {}},
    {rkLongTargetHigh,       "target high",         kDigits234, kDigits234, kDigits234, kDigits234, {}},
    {rkMoveSource,           "move source",         kDigits234, kDigits234, kDigits234, kDigits234, {}},
    {rkMoveDestination,      "move destination",    kDigits234, kDigits234, kDigits234, kDigits234, {}},
    {rkLfsrHigh,             "lfsr high",           kDigits34, kDigits34, kDigits34, kDigits34, {}},
    {rkLfsrLow,              "lfsr low",            kDigits34, kDigits34, kDigits34, kDigits34, {}},
    {rkRelativeBranch,       "relative branch",     kDigits234, kDigits234, kDigits234, kDigits234, {}},
    {rkConditionalBranch,    "conditional branch",  kDigits34, kDigits34, kDigits34, kDigits34, {}},
    {rkUpperByte,            "upper",               kDigits34, kDigits34, kDigits34, kDigits34, {}},
    {rkAccessBit,            "access bit",          kDigits34, kDigits34, kDigits34, kDigits34, {}},
    {rkPageSelect16,         "pagesel 16-bit",      kAll,      kAll,      kAll,      kAll,      {}},
    {rkPageSelect,           "pagesel",             kAll,      kAll,      kAll,      kAll,      {}},
    // The section operators' kinds fill in nothing the listing marks.
    {rkSectionSizeLow,       "scnsz_low",           0, 0, 0, 0, {}},
    {rkSectionSizeHigh,      "scnsz_high",          0, 0, 0, 0, {}},
    {rkSectionSizeUpper,     "scnsz_upper",         0, 0, 0, 0, {}},
    {rkSectionEndLow,        "scnend_low",          0, 0, 0, 0, {}},
    {rkSectionEndHigh,       "scnend_high",         0, 0, 0, 0, {}},
    {rkSectionEndUpper,      "scnend_upper",        0, 0, 0, 0, {}},
    {rkSectionEndLfsrHigh,   "scnend_lfsr high",    0, 0, 0, 0, {}},
    {rkSectionEndLfsrLow,    "scnend_lfsr low",     0, 0, 0, 0, {}},
    {rkTris12,               "tris 12-bit",         kDigit4,   kDigit4,   kDigit4,   kDigit4,   {}},
};
static_assert(std::size(kRelocationKinds) == kRelocationKindCount);

constexpr TNamedCode kStorageClasses[] = {
    {kClassExternal, "external"}, {kClassStatic, "static"},       {kClassLabel, "label"},
    {kClassFile, "file"},         {kClassEndOfFile, "end of file"}, {kClassList, "listing"},
    {kClassSection, "section"},
};

constexpr TNamedCode kSectionFlags[] = {
    {sfCode, "code"},     {sfInitData, "idata"}, {sfUninitData, "udata"}, {sfAbsolute, "absolute"},
    {sfShared, "shared"}, {sfOverlay, "overlay"}, {sfAccess, "access"},
};

}  // namespace

std::span<const TNamedCode> SectionFlagNames() { return kSectionFlags; }
std::span<const TNamedCode> StorageClassNames() { return kStorageClasses; }
std::span<const TRelocationKindInfo> RelocationKinds() { return kRelocationKinds; }

int RelocationKindIndex(uint16_t code) {
  for (size_t i = 0; i < std::size(kRelocationKinds); ++i)
    if (kRelocationKinds[i].Kind == code) return static_cast<int>(i);
  return -1;
}

const TRelocationKindInfo* FindRelocationKind(uint16_t code) {
  const int i = RelocationKindIndex(code);
  return i < 0 ? nullptr : &kRelocationKinds[i];
}

uint8_t RelocatedDigits(TRelocationKind kind, TCoreFamily core) {
  const TRelocationKindInfo* row = FindRelocationKind(kind);
  if (!row) return 0;
  switch (core) {
    case cfCore12: return row->Digits12;
    case cfCore14: return row->Digits14;
    case cfCore16Basic:
    case cfCore16: return row->Digits16;
    case cfCore16Enhanced: return row->DigitsEnhanced;
    // Cores without a column of their own (none selected yet) mark as the 16-bit cores,
    // but for the jump targets.
    default: return kind == rkCall || kind == rkGoto ? 0 : row->Digits16;
  }
}

}  // namespace korax
