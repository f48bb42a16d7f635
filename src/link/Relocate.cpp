// The relocation table. Each row patches what the absolute-mode encoder writes for the
// same operand at the final address, and repeats its checks; the placeholder field must
// be empty, since a relocatable operand assembles as 0.
#include "link/Relocate.h"

#include <array>

#include "formats/Selection.h"
#include "link/Resolve.h"

namespace korax {

namespace {

using TNotes = std::vector<TRelocNote>;

// The smallest 2^k - 1 that is not below hi, as the assembler masks an out-of-range value.
int64_t RangeMask(int64_t hi) {
  // A limit of 9 gives 15 and one of 0x5FF gives 0x7FF, so a masked value can still lie above hi.
  // A limit of 1 or less gives 1.
  int64_t mask = 1;
  while (mask < hi) mask = mask * 2 + 1;
  return mask;
}

// Shows the low 16 bits, so a negative value appears in two's complement: -1 is FFFF.
std::string Hex4(int64_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const uint32_t v = static_cast<uint32_t>(value);
  return {kDigits[(v >> 12) & 0xF], kDigits[(v >> 8) & 0xF], kDigits[(v >> 4) & 0xF], kDigits[v & 0xF]};
}

std::string Hex8(int64_t value) { return Hex4(static_cast<uint32_t>(value) >> 16) + Hex4(value); }

// Findings are collected, not printed, because the rows know neither the object nor the source
// line; RelocateSections adds those.
void Note(TNotes& notes, TLinkSeverity severity, int number, std::string detail = {}) {
  notes.push_back({severity, number, std::move(detail)});
}

// Error 126 with the assembler's detail when v lies outside lo..hi; v is then masked.
bool CheckRange(TNotes& notes, int64_t& v, int64_t lo, int64_t hi) {
  if (lo <= v && v <= hi) return true;
  // Written before the mask, so the message shows the value as it was.
  Note(notes, lsError, 126, Hex4(v) + " not between " + Hex4(lo) + " and " + Hex4(hi));
  v &= RangeMask(hi);
  return false;
}

// Warning 202 (and the mask) when v lies outside lo..hi.
void CheckRangeWarning(TNotes& notes, int64_t& v, int64_t lo, int64_t hi) {
  if (lo <= v && v <= hi) return;
  Note(notes, lsWarning, 202);
  v &= RangeMask(hi);
}

// Message 302 (and the mask) when v lies outside lo..hi.
void CheckRangeMessage(TNotes& notes, int64_t& v, int64_t lo, int64_t hi) {
  if (lo <= v && v <= hi) return;
  Note(notes, lsMessage, 302);
  v &= RangeMask(hi);
}

// A program word's range per core: below Low or above High gets message 303 and the mask.
struct TWordWidth {
  // LongDetail selects eight hexadecimal digits for the message in place of four.
  int64_t Low, High, Mask;
  bool LongDetail;
};

// The lower limits let negative values through in two's complement. On the 14-bit core -1 becomes
// 0x3FFF without a message, while 0x4000 gets message 303 and becomes 0.
TWordWidth WidthOf(TCoreFamily core) {
  switch (core) {
    case cfCore12: return {-2047, 0xFFF, 0xFFF, false};
    case cfCore14: return {-8191, 0x3FFF, 0x3FFF, false};
    case cfMemory8: return {-127, 0xFF, 0xFF, false};
    default: return {-32767, 0xFFFF, 0xFFFF, true};
  }
}

// Reading and writing one program word at the patch location.
class WordAt {
 public:
  // Borrows the bytes of the section; available counts what is left from the patch location on.
  WordAt(TCoreFamily core, uint8_t* bytes, size_t available) : core_(core), bytes_(bytes), available_(available) {}
  size_t WordBytes() const { return core_ == cfMemory8 ? 1 : 2; }
  // Get and Set do not check bounds themselves, so this must be asked before word k is touched.
  bool Fits(int words) const { return available_ >= WordBytes() * static_cast<size_t>(words); }
  // k counts words, not bytes. cfMemory16 stores the high byte first, the other two-byte cores the
  // low byte first, and Set must mirror this.
  uint16_t Get(int k = 0) const {
    const uint8_t* b = bytes_ + WordBytes() * k;
    if (core_ == cfMemory8) return b[0];
    if (core_ == cfMemory16) return static_cast<uint16_t>((b[0] << 8) | b[1]);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
  }
  void Set(uint16_t w, int k = 0) {
    uint8_t* b = bytes_ + WordBytes() * k;
    if (core_ == cfMemory8) {
      b[0] = static_cast<uint8_t>(w);
    } else if (core_ == cfMemory16) {
      b[0] = static_cast<uint8_t>(w >> 8);
      b[1] = static_cast<uint8_t>(w);
    } else {
      b[0] = static_cast<uint8_t>(w);
      b[1] = static_cast<uint8_t>(w >> 8);
    }
  }

 private:
  TCoreFamily core_;
  uint8_t* bytes_;
  size_t available_;
};

// W + field, with message 303 when the result is beyond the core's word, as EmitWord does.
uint16_t EmitValue(TCoreFamily core, int64_t value, TNotes& notes) {
  const TWordWidth w = WidthOf(core);
  if (value < w.Low || value > w.High) Note(notes, lsMessage, 303, w.LongDetail ? Hex8(value) : Hex4(value));
  return static_cast<uint16_t>(value & w.Mask);
}

// Lets a caller leave with "return Bad(...)". It stands for a malformed object, whereas a value
// that does not fit becomes a note and the patch goes on.
bool Bad(std::string& reason, std::string text) {
  reason = std::move(text);
  return false;
}

bool IsWordCore(TCoreFamily core) { return core == cfCore12 || core == cfCore14 || core == cfCore16Basic || core == cfCore16; }

// ---------------------------------------------------------------------------------------
// Rows. Each gets the value, the target and the word; it returns the field to add to the
// word (already masked) and reports its checks.

struct TRowContext {
  // Holds references only, so it must not outlive the ApplyRelocation call that builds it.
  const TRelocTarget& t;
  const TPatch& p;
  TNotes& notes;
};

// Types 1 and 2: CALL and GOTO (and the branch of LCALL/LGOTO, B, BC...).
int64_t BranchField(TRowContext& c, bool isCall) {
  int64_t v = c.p.Value;
  const int64_t place = c.p.Place;
  switch (c.t.Core) {
    case cfCore12:
      CheckRange(c.notes, v, 0, c.t.MaxRom);
      // The field cannot hold the page bits, so a target in another page gets a message. From
      // 0x010, a GOTO to 0x210 differs in bit 0x200 and its field is 0x010.
      if ((v & 0x600) != (place & 0x600)) Note(c.notes, lsMessage, 306);
      if (isCall) {
        // The CALL field has 8 bits, one less than GOTO, so bit 8 of the target must be clear. A
        // CALL to 0x123 gets error 120 and the field 0x23.
        if (v & 0x100) Note(c.notes, lsError, 120, "must be in low half of page");
        return v & 0xFF;
      }
      return v & 0x1FF;
    case cfCore14:
      CheckRange(c.notes, v, 0, c.t.MaxRom);
      // The same test with pages of 0x800 words: from 0x0100, a target of 0x0900 gets message 306
      // and the field 0x100.
      if ((v & 0x1800) != (place & 0x1800)) Note(c.notes, lsMessage, 306);
      return v & 0x7FF;
    case cfCore16Basic:
    case cfCore16:
      // Here a different page is an error. It is tested on the full value, before the next line
      // cuts off the bits it needs.
      if ((v & 0xE000) != (place & 0xE000)) Note(c.notes, lsError, 126, Hex4(v));
      v &= 0x1FFF;
      CheckRange(c.notes, v, 0, c.t.MaxRom);
      return v & 0x1FFF;
    case cfCore16Enhanced:
      CheckRange(c.notes, v, 0, c.t.MaxRom);
      // Program addresses count bytes on this core and the field counts words, so an odd target
      // cannot be expressed. Only the low 8 bits go here; rkLongTargetHigh supplies the rest in
      // another word.
      if (v % 2 != 0) Note(c.notes, lsWarning, 226);
      return (v / 2) & 0xFF;
    default: return v & 0xFF;
  }
}

// Types 19 and 20: BRA/RCALL and the conditional branches of the enhanced core.
int64_t RelativeField(TRowContext& c, int64_t lo, int64_t hi, int64_t mask) {
  const int64_t v = c.p.Value;
  if (v % 2 != 0) Note(c.notes, lsWarning, 226);
  // The offset counts words from the one after the branch, hence the -1. From 0x100 to 0x0F0 it is
  // 0x78 - 0x80 - 1 = -9, stored as 0xF7 in 8 bits; a branch to itself gives -1.
  int64_t offset = v / 2 - static_cast<int64_t>(c.p.Place) / 2 - 1;
  CheckRange(c.notes, offset, lo, hi);
  return offset & mask;
}

// The register field of the 12-, 14- and 16-bit cores: the bank-0 mask, then 8 bits.
int64_t RegisterField(const TRelocTarget& t, int64_t v) {
  if (t.Core == cfCore16Enhanced) return v & 0xFF;
  // Unlike the range checks above, this masks without leaving a note.
  if (v < 0 || v > t.MaxRam) v &= RangeMask(t.MaxRam);
  return v & 0xFF;
}

}  // namespace

TRelocTarget RelocTargetOf(const TLinkDevice& d) {
  TRelocTarget t;
  t.Core = d.Core;
  t.MaxRom = d.MaxRom;
  t.MaxRam = d.MaxRam;
  t.RamBanks = d.RamBanks;
  t.Pages = ProgramPages(d.Core, d.MaxRom);
  t.Extended = d.Extended;
  t.AccessSplit = d.AccessSplit;
  // The split is the last address of the low part of access memory, and the upper part begins one
  // above it in the last bank: 0x5F gives 0xF60.
  t.AccessSfrStart = d.Core == cfCore16Enhanced ? d.AccessSplit + 0xF01 : 0;
  return t;
}

// Number 7 lies inside the span but is no valid type, so ApplyRelocation refuses it like a number
// outside 1 to 33.
bool IsRelocationType(uint16_t type) { return type >= 1 && type <= 33 && type != 7; }

// An unlisted number gives an empty text. The views refer to literals and stay valid.
std::string_view RelocNoteText(int number) {
  switch (number) {
    case 120: return "Call or jump not allowed at this address";
    case 126: return "Argument out of range";
    case 172: return "PCL, TOSL, TOSH, or TOSU cannot be a destination of MOVFF or MOVSF";
    case 202: return "Argument out of range.  Least significant bits used.";
    case 226: return "Destination address must be word aligned";
    case 302: return "Register in operand not in bank 0.  Ensure that bank bits are correct.";
    case 303: return "Program word too large.  Truncated to core size.";
    case 306: return "Crossing page boundary -- ensure page bits are set.";
    case 311: return "Operand of HIGH operator was larger than H'FFFF'.";
    default: return "";
  }
}

// Handles the types in order: single bytes, data words, whole selection words, then fields inside
// a word. False means a malformed object, with the cause in badReason. A value that does not fit
// still returns true: the masked value is written and the finding goes to notes, errors included.
bool ApplyRelocation(const TRelocTarget& t, const TPatch& p, std::vector<TRelocNote>& notes,
                     std::string& badReason) {
  if (!IsRelocationType(p.Type)) return Bad(badReason, "relocation type " + std::to_string(p.Type) + " is unknown");
  // RelocateSections leaves Bytes unset when the address lies beyond the contents, and this is
  // where that is reported.
  if (p.Bytes == nullptr || p.Available == 0) return Bad(badReason, "relocation past the end of its section");
  const int64_t v = p.Value;
  TRowContext c{t, p, notes};

  // The byte types: the addressed byte gets one byte of the value.
  int byteShift = -1;
  // The shift picks the byte: for 0x1234 the high type stores 0x12 and the low type 0x34. It stays
  // -1 for types that are not byte types.
  switch (p.Type) {
    case rkHighByte:
      // As the HIGH operator: the value as 32 bits unsigned, so a negative one counts too.
      if (static_cast<uint32_t>(v) >= 0x10000) Note(notes, lsMessage, 311);
      byteShift = 8;
      break;
    case rkLowByte: byteShift = 0; break;
    case rkUpperByte: byteShift = 16; break;
    case rkSectionSizeLow: case rkSectionEndLow: byteShift = 0; break;
    case rkSectionSizeHigh: case rkSectionEndHigh: byteShift = 8; break;
    case rkSectionSizeUpper: case rkSectionEndUpper: byteShift = 16; break;
    default: break;
  }
  if (byteShift >= 0) {
    if (p.Bytes[0] != 0) return Bad(badReason, "relocated byte is not empty");
    p.Bytes[0] = static_cast<uint8_t>((v >> byteShift) & 0xFF);
    // A byte of a word on the 12- and 14-bit cores may take the word past the core width.
    if (p.Code && (t.Core == cfCore12 || t.Core == cfCore14) && p.OddAddress) {
      // An odd address is the high byte of a word, so the word starts one byte earlier, and that
      // byte exists because the address is at least 1. On the 14-bit core a high byte of 0x7F over
      // a zero low byte gives 0x7F00, which gets message 303 and becomes 0x3F00.
      WordAt word(t.Core, p.Bytes - 1, 2);
      word.Set(EmitValue(t.Core, word.Get(), notes));
    }
    return true;
  }

  // Data words in a data section (IDATA): two bytes, low first.
  if (!p.Code) {
    // Apart from the byte types handled above, a data section takes this type alone.
    if (p.Type != rkDataWord) return Bad(badReason, "relocation type " + std::to_string(p.Type) + " in a data section");
    if (p.Available < 2) return Bad(badReason, "relocation past the end of its section");
    if (p.Bytes[0] != 0 || p.Bytes[1] != 0) return Bad(badReason, "relocated field is not empty");
    p.Bytes[0] = static_cast<uint8_t>(v & 0xFF);
    p.Bytes[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    return true;
  }

  WordAt word(t.Core, p.Bytes, p.Available);
  if (!word.Fits(1)) return Bad(badReason, "relocation past the end of its section");
  const uint16_t w = word.Get();

  // Whole-word types: the selection words of the final address over the placeholders.
  auto selection = [&](const TSelectionWords& words, int placeholders, uint16_t empty) {
    // All tests come before the first Set, so a refused selection leaves the section unchanged.
    if (!word.Fits(placeholders)) return Bad(badReason, "relocation past the end of its section");
    for (int k = 0; k < placeholders; ++k)
      if (word.Get(k) != (k == 0 ? empty : 0)) return Bad(badReason, "selection placeholder is not empty");
    // The object reserved its words when it was assembled; a device that needs another number
    // cannot be served, because nothing can be inserted or removed here.
    if (words.Count != placeholders) return Bad(badReason, "selection placeholder count does not match the device");
    for (int k = 0; k < placeholders; ++k) word.Set(words.Word[k], k);
    return true;
  };
  switch (p.Type) {
    case rkBankSelect: {
      // On the enhanced core the first placeholder is 0x0100 instead of zero; any further ones are
      // zero.
      const uint16_t empty = t.Core == cfCore16Enhanced ? 0x0100 : 0;
      return selection(BankSelectWords(t.Core, static_cast<int32_t>(v), t.RamBanks),
                       BankSelectPlaceholders(t.Core, t.RamBanks), empty);
    }
    case rkIndirectBank:
      return selection(IndirectBankWords(t.Core, static_cast<int32_t>(v), t.RamBanks),
                       IndirectBankPlaceholders(t.Core, t.RamBanks), 0);
    case rkPageSelect: {
      // CheckRange masks its argument, so a copy is used and the page is chosen from the masked
      // address.
      int64_t target = v;
      CheckRange(notes, target, 0, t.MaxRom);
      return selection(PageSelectWords(t.Core, static_cast<int32_t>(target), t.Pages),
                       PageSelectPlaceholders(t.Core, t.Pages), 0);
    }
    case rkPageSelect16: {
      if (t.Core == cfCore16Enhanced) {
        // PAGESELW on the enhanced core: the two placeholders stay as NOPs.
        if (!word.Fits(2) || word.Get(0) != 0 || word.Get(1) != 0)
          return Bad(badReason, "selection placeholder is not empty");
        return true;
      }
      int64_t target = v;
      CheckRange(notes, target, 0, t.MaxRom);
      return selection(PageSelectViaWWords(t.Core, static_cast<int32_t>(target), t.Pages), 2, 0);
    }
    default: break;
  }

  // Field types: the field must be empty; the word gets W + field.
  int64_t field = 0;
  // The bits of the word that belong to this type. They must be zero beforehand, because the field
  // is added and old bits would carry into their neighbours.
  int64_t fieldMask = 0;
  switch (p.Type) {
    case rkCall:
      field = BranchField(c, true);
      // The widths follow BranchField: on the 12-bit core a CALL owns 8 bits and a GOTO 9.
      fieldMask = t.Core == cfCore12 ? 0xFF : t.Core == cfCore14 ? 0x7FF : IsWordCore(t.Core) ? 0x1FFF : 0xFF;
      break;
    case rkGoto:
      field = BranchField(c, false);
      fieldMask = t.Core == cfCore12 ? 0x1FF : t.Core == cfCore14 ? 0x7FF : IsWordCore(t.Core) ? 0x1FFF : 0xFF;
      break;
    case rkLongTargetHigh:
      // The part of the word address above the 8 bits that BranchField keeps: for 0x1234 the word
      // address is 0x91A, so this word gets 0x009 and the other 0x1A.
      field = ((v / 2) >> 8) & 0xFFF;
      fieldMask = 0xFFF;
      break;
    case rkPeripheral: {
      int64_t port = v;
      CheckRangeMessage(notes, port, 0, 31);
      // The port goes into bits 8 to 12, so port 0x12 becomes 0x1200 and the low byte stays free
      // for another operand.
      field = (port & 0x1F) << 8;
      fieldMask = 0x1F00;
      break;
    }
    case rkDataWord:
      // An empty word takes the whole value. Anything else is an instruction already in place,
      // which takes the low byte only.
      if (w == 0) {
        word.Set(EmitValue(t.Core, v, notes));
        return true;
      }
      {
        // A DT word: RETLW with the value's low byte.
        int64_t k = v;
        // Both signed and unsigned bytes pass: -1 becomes 0xFF without a warning, while 300 gets
        // warning 202 and becomes 44.
        CheckRangeWarning(notes, k, -128, 255);
        field = k & 0xFF;
        fieldMask = 0xFF;
      }
      break;
    case rkRegister:
      field = RegisterField(t, v);
      fieldMask = t.Core == cfCore12 ? 0x1F : t.Core == cfCore14 ? 0x7F : 0xFF;
      break;
    case rkAccessBit:
      if ((w & 0x100) != 0) return Bad(badReason, "relocated field is not empty");
      // The bit is set for an address outside access memory and stays clear otherwise. A single
      // bit cannot exceed the word, so the common ending is skipped.
      if (!IsAccessAddress(static_cast<int32_t>(v), t.Extended, t.AccessSplit, t.AccessSfrStart)) word.Set(w | 0x100);
      return true;
    case rkTris14: {
      int64_t port = v;
      // Values above the limit are masked with 7, so port 8 gets error 126 and the field 0.
      CheckRange(notes, port, 5, 7);
      field = port & 7;
      fieldMask = 0x7;
      break;
    }
    case rkTris12: {
      int64_t port = v;
      // The mask for a limit of 9 is 15, so port 12 is reported as an error but keeps its value in
      // the field.
      CheckRange(notes, port, 5, 9);
      field = port & 0xF;
      fieldMask = 0xF;
      break;
    }
    case rkMovlr: {
      int64_t k = v;
      CheckRangeWarning(notes, k, 0, 15);
      // The value goes into the upper half of the low byte, so 3 becomes 0x30; rkMovlb uses the
      // lower half.
      field = (k & 0xF) << 4;
      fieldMask = 0xF0;
      break;
    }
    case rkMovlb: {
      int64_t k = v;
      CheckRangeWarning(notes, k, 0, 15);
      field = k & 0xF;
      fieldMask = 0xF;
      break;
    }
    case rkMoveSource: {
      int64_t f = v;
      CheckRangeMessage(notes, f, 0, 4095);
      field = f & 0xFFF;
      fieldMask = 0xFFF;
      break;
    }
    case rkMoveDestination: {
      int64_t f = v;
      CheckRangeMessage(notes, f, 0, 4095);
      // Tested after the mask, so 0x1FFD, masked to 0xFFD (4093), is caught too. The field is
      // filled in despite the error.
      if (f == 4089 || f == 4093 || f == 4094 || f == 4095) Note(notes, lsError, 172);
      field = f & 0xFFF;
      fieldMask = 0xFFF;
      break;
    }
    case rkLfsrHigh:
    case rkSectionEndLfsrHigh: {
      int64_t k = v;
      // The whole address is checked here although only its top 4 bits are used. The low-byte
      // types below check nothing, so a bad address is not reported twice. 0x3A5 is split into 0x3
      // and 0xA5.
      CheckRange(notes, k, 0, 4095);
      field = (k >> 8) & 0xF;
      fieldMask = 0xF;
      break;
    }
    case rkLfsrLow:
    case rkSectionEndLfsrLow:
      field = v & 0xFF;
      fieldMask = 0xFF;
      break;
    case rkRelativeBranch:
      // The limits count words; the conditional branches below have 8 bits and reach from -128 to
      // 127.
      field = RelativeField(c, -1024, 1023, 0x7FF);
      fieldMask = 0x7FF;
      break;
    case rkConditionalBranch:
      field = RelativeField(c, -128, 127, 0xFF);
      fieldMask = 0xFF;
      break;
    default: return Bad(badReason, "relocation type " + std::to_string(p.Type) + " is unknown");
  }
  // Only the bits of this type are tested, so several relocations can patch one word as long as
  // their fields differ, such as a register in the low byte and the access bit above it.
  if ((w & fieldMask) != 0) return Bad(badReason, "relocated field is not empty");
  // Added in 64 bits so that EmitValue sees the full sum before it cuts it to the core width.
  word.Set(EmitValue(t.Core, static_cast<int64_t>(w) + field, notes));
  return true;
}

namespace {

// These comparisons rely on the low, high and upper types having consecutive numbers.
bool IsSizeType(uint16_t type) { return type >= rkSectionSizeLow && type <= rkSectionSizeUpper; }
bool IsEndType(uint16_t type) {
  return (type >= rkSectionEndLow && type <= rkSectionEndUpper) || type == rkSectionEndLfsrHigh ||
         type == rkSectionEndLfsrLow;
}

}  // namespace

// Works on the final addresses, so it must run after placement. Each relocation is turned into a
// TPatch and applied to the section contents in place; an error does not stop the loop, so later
// problems are reported too.
bool RelocateSections(TLink& link) {
  const int errorsBefore = link.Errors;
  const TRelocTarget target = RelocTargetOf(link.Device);
  std::vector<TRelocNote> notes;
  // One flag per object, so an object with many PAGESELW instructions gets a single warning.
  std::vector<bool> pageselwWarned(link.Objects.size(), false);
  for (int32_t si = 0; si < static_cast<int32_t>(link.Sections.size()); ++si) {
    TInputSection& section = link.Sections[si];
    // A negative Object means the section belongs to no input file, so there is no symbol table to
    // look its relocations up in.
    if (section.Object < 0 || section.Relocations.empty()) continue;
    const std::string& objectPath = link.Objects[section.Object].Path;
    for (const TLinkRelocation& r : section.Relocations) {
      const TRelocSymbol symbol = RelocationSymbol(link, section.Object, r.Symbol);
      if (!symbol.Known) continue;  // unresolved: reported by resolution
      // The type decides which property of the symbol is meant, its size, its end or its start,
      // and the offset is added to that.
      int64_t v = IsSizeType(r.Type) ? symbol.Size : IsEndType(r.Type) ? symbol.End : symbol.Start;
      v += r.Offset;
      TPatch patch;
      patch.Type = r.Type;
      patch.Value = v;
      patch.Code = section.IsCode();
      patch.OddAddress = (r.Address & 1) != 0;
      // r.Address counts bytes, while code addresses may count words. With 2 bytes per unit and a
      // section at 0x200, byte 6 lies at 0x203. The page and branch tests compare this with the
      // target, so both must use the same unit.
      patch.Place = section.Final + (patch.Code ? r.Address / static_cast<uint32_t>(link.CodeBytesPerUnit) : r.Address);
      if (r.Address < section.Contents.size()) {
        patch.Bytes = section.Contents.data() + r.Address;
        patch.Available = section.Contents.size() - r.Address;
      }
      // This is a warning only; the selection is still applied below.
      if (r.Type == rkBankSelect && symbol.InCode) {
        const TInputObject& object = link.Objects[section.Object];
        const std::string& name = link.Symbols[object.SymbolIndex[r.Symbol]].Name;
        const TSourcePosition at = SourcePositionOf(link, si, r.Address);
        LinkSourceDiagnostic(link, lsWarning, 0, at.Path, at.Line, "BANKSEL operand " + name + " is a program label");
      }
      if (r.Type == rkPageSelect16 && target.Core == cfCore16Enhanced && !pageselwWarned[section.Object]) {
        pageselwWarned[section.Object] = true;
        LinkWarning(link, objectPath + ": PAGESELW does nothing on the enhanced core; its two words are left as NOP");
      }
      // The buffer is shared by all relocations, so old findings must be cleared first.
      notes.clear();
      std::string bad;
      if (!ApplyRelocation(target, patch, notes, bad)) {
        char where[48];
        std::snprintf(where, sizeof where, "+0x%04X", r.Address);
        LinkError(link, objectPath + ": not a valid object file: " + bad + " (" + section.Name + where + ")");
        continue;
      }
      if (notes.empty()) continue;
      // The source line is looked up after the empty test, so a relocation without findings does
      // not pay for it.
      const TSourcePosition at = SourcePositionOf(link, si, r.Address);
      char where[48];
      // The closing bracket belongs to the location appended below, which reads like "[main.o
      // NAME+0x0012]".
      std::snprintf(where, sizeof where, "+0x%04X]", r.Address);
      for (const TRelocNote& n : notes) {
        std::string text(RelocNoteText(n.Number));
        if (!n.Detail.empty()) text += " (" + n.Detail + ")";
        text += " [" + objectPath + " " + section.Name + where;
        LinkSourceDiagnostic(link, n.Severity, n.Number, at.Path, at.Line, std::move(text));
      }
    }
  }
  return link.Errors == errorsBefore;
}

}  // namespace korax
