// Whole programs of several objects: each source assembled with /o, the objects linked,
// and the program words read back from the hex file, checked against words worked out by
// hand from the instruction encodings and the final addresses.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "SourceRunner.h"
#include "TestSupport.h"
#include "base/KoraxRun.h"
#include "base/LinkRun.h"

namespace korax {
namespace {

namespace fs = std::filesystem;

struct TSource {
  std::string Name;
  std::string Text;
};

struct TLinked {
  bool Assembled = true;
  TLinkOutcome Outcome;
  std::vector<test::RecordedDiagnostic> Diagnostics;
  std::map<uint32_t, uint16_t> Words;  // word address (byte address on the enhanced core) -> word
  std::vector<std::string> Files;      // the directory after the link
  std::string Map;
  std::string Cod;
};

// Byte-addressed image from an INHX32 file.
std::map<uint32_t, uint8_t> ReadInhx32(const std::string& text) {
  std::map<uint32_t, uint8_t> bytes;
  uint32_t high = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 11 || line[0] != ':') continue;
    auto byte = [&](size_t i) { return static_cast<uint8_t>(std::stoul(line.substr(1 + 2 * i, 2), nullptr, 16)); };
    const uint8_t count = byte(0);
    const uint32_t address = (byte(1) << 8) | byte(2);
    const uint8_t type = byte(3);
    if (type == 4) high = static_cast<uint32_t>((byte(4) << 8) | byte(5)) << 16;
    if (type != 0) continue;
    for (uint8_t k = 0; k < count; ++k) bytes[high + address + k] = byte(4 + k);
  }
  return bytes;
}

// Assembles every source with /o in a new directory, then links with `arguments`.
TLinked AssembleAndLink(const std::vector<TSource>& sources, std::vector<std::string> arguments,
                        bool wordAddressed = true) {
  TLinked out;
  test::TempDir dir;
  test::ScopedCurrentDirectory cd(dir.Path());
  for (const TSource& s : sources) {
    dir.Write(s.Name, s.Text);
    test::RecordingFrontEnd ui;
    const TRunOutcome run = RunAssembly(ui, "korax " + s.Name + " /o /q", "");
    if (!run.Successful()) {
      out.Assembled = false;
      for (const auto& d : ui.diagnostics) ADD_FAILURE() << s.Name << ":" << d.line << ": " << d.number << " " << d.text;
    }
  }
  test::RecordingFrontEnd ui;
  out.Outcome = RunLink(ui, arguments);
  out.Diagnostics = ui.diagnostics;
  for (const auto& e : fs::directory_iterator(dir.Path())) out.Files.push_back(e.path().filename().string());
  std::sort(out.Files.begin(), out.Files.end());
  for (const std::string& f : out.Files) {
    if (f.ends_with(".HEX")) {
      const auto bytes = ReadInhx32(test::ReadFile(dir.Path() / f));
      for (const auto& [address, value] : bytes) {
        if (address % 2 != 0) continue;
        auto high = bytes.find(address + 1);
        const uint16_t word = static_cast<uint16_t>(value | (high == bytes.end() ? 0 : high->second << 8));
        out.Words[wordAddressed ? address / 2 : address] = word;
      }
    }
    if (f.ends_with(".MAP")) out.Map = test::ReadFile(dir.Path() / f);
    if (f.ends_with(".COD")) out.Cod = test::ReadFile(dir.Path() / f);
  }
  return out;
}

std::string DiagnosticsText(const TLinked& l) {
  std::string text;
  for (const auto& d : l.Diagnostics)
    text += d.path + ":" + std::to_string(d.line) + ": " + d.kind + "[" + std::to_string(d.number) + "] " + d.text + "\n";
  return text;
}

std::vector<uint16_t> WordsAt(const TLinked& l, uint32_t address, int count, uint32_t step = 1) {
  std::vector<uint16_t> words;
  for (int k = 0; k < count; ++k) {
    auto it = l.Words.find(address + step * k);
    words.push_back(it == l.Words.end() ? 0xDEAD : it->second);
  }
  return words;
}

std::vector<int> Numbers(const TLinked& l) {
  std::vector<int> n;
  for (const auto& d : l.Diagnostics) n.push_back(d.number);
  return n;
}

// 14-bit core with four pages and four banks: a call into page 1 through PAGESEL and
// LCALL, a variable in bank 2 through BANKSEL, a temporary in shared RAM.
TEST(LinkProgram, FourteenBitPagesBanksAndSharedRam) {
  const TLinked l = AssembleAndLink(
      {{"main.asm",
        "\tPROCESSOR KX14\n"
        "\tEXTERN addone, total, temp\n"
        "\tORG 0\n"
        "\tPAGESEL addone\n"
        "\tCALL addone\n"
        "\tLCALL addone\n"
        "\tBANKSEL total\n"
        "\tMOVWF total\n"
        "\tMOVWF temp\n"
        "loop\tGOTO loop\n"
        "\tEND\n"},
       {"math.asm",
        "\tPROCESSOR KX14\n"
        "\tGLOBAL addone, total, temp\n"
        "vars\tUDATA 0x120\n"
        "total\tRES 1\n"
        "shr\tUDATA_SHR\n"
        "temp\tRES 1\n"
        "far\tCODE 0x0900\n"
        "addone\tADDLW 1\n"
        "\tRETURN\n"
        "\tEND\n"}},
      {"-q", "main.O", "math.O"});
  ASSERT_TRUE(l.Assembled);
  ASSERT_FALSE(l.Outcome.Failed) << DiagnosticsText(l);
  // PAGESEL 0x900: PCLATH bit 3 set, bit 4 clear; CALL keeps the low 11 bits, 306 both times.
  EXPECT_EQ(WordsAt(l, 0, 11), (std::vector<uint16_t>{0x158A, 0x120A, 0x2100, 0x158A, 0x120A, 0x2100,
                                                        0x1283, 0x1703, 0x00A0, 0x00F0, 0x280A}));
  EXPECT_EQ(WordsAt(l, 0x900, 2), (std::vector<uint16_t>{0x3E01, 0x0008}));
  EXPECT_EQ(Numbers(l), (std::vector<int>{306, 306}));
  EXPECT_EQ(l.Diagnostics[0].path.substr(l.Diagnostics[0].path.rfind('/') + 1), "main.asm");
  EXPECT_EQ(l.Diagnostics[0].line, 5);
  EXPECT_EQ(l.Files, (std::vector<std::string>{"main.COD", "main.ERR", "main.HEX", "main.LST", "main.MAP",
                                               "main.O", "main.asm", "math.ERR", "math.LST", "math.O", "math.asm"}));

  // The debug file names both sources; the second object's ADDLW (math.asm line 8) is
  // at 0x900 in its line table.
  const std::string& cod = l.Cod;
  ASSERT_GE(cod.size(), 512u);
  auto u16 = [&](size_t at) { return static_cast<uint16_t>(static_cast<uint8_t>(cod[at]) | (static_cast<uint8_t>(cod[at + 1]) << 8)); };
  std::vector<std::string> names;
  for (uint16_t b = u16(430); b != 0 && b <= u16(432); ++b)
    for (int slot = 0; slot < 8; ++slot) {
      const size_t at = 512u * b + 64u * slot;
      if (at + 64 > cod.size() || cod[at] == 0) continue;
      names.push_back(cod.substr(at + 1, static_cast<uint8_t>(cod[at])));
    }
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(names[0].ends_with("/main.asm")) << names[0];
  EXPECT_TRUE(names[1].ends_with("/math.asm")) << names[1];
  bool found = false;
  for (uint16_t b = u16(434); b != 0 && b <= u16(436); ++b)
    for (int r = 0; r < 85; ++r) {
      const size_t at = 512u * b + 6u * r;
      if (at + 6 > cod.size()) break;
      if (cod[at] == 1 && u16(at + 2) == 8 && u16(at + 4) == 0x900) found = true;
    }
  EXPECT_TRUE(found);
  EXPECT_EQ(cod.substr(512 * 0 + 454, 4), "KX14");  // the processor, after its length byte
}

// 12-bit core with four banks and four pages.
TEST(LinkProgram, TwelveBitBanksAndPages) {
  const TLinked l = AssembleAndLink(
      {{"main.asm",
        "\tPROCESSOR KX12\n"
        "\tEXTERN sub, var\n"
        "\tORG 0\n"
        "\tBANKSEL var\n"
        "\tCLRF var\n"
        "\tPAGESEL sub\n"
        "\tCALL sub\n"
        "\tEND\n"},
       {"lib.asm",
        "\tPROCESSOR KX12\n"
        "\tGLOBAL sub, var\n"
        "d\tUDATA 0x70\n"
        "var\tRES 1\n"
        "c\tCODE 0x600\n"
        "sub\tRETLW 0\n"
        "\tEND\n"}},
      {"-q", "main.O", "lib.O"});
  ASSERT_TRUE(l.Assembled);
  ASSERT_FALSE(l.Outcome.Failed) << DiagnosticsText(l);
  // BANKSEL 0x70: FSR bits 5 and 6 set; CLRF takes the register's low five bits.
  EXPECT_EQ(WordsAt(l, 0, 6), (std::vector<uint16_t>{0x5A4, 0x5C4, 0x070, 0x5A3, 0x5C3, 0x900}));
  EXPECT_EQ(WordsAt(l, 0x600, 1), (std::vector<uint16_t>{0x800}));
  EXPECT_EQ(Numbers(l), (std::vector<int>{306}));
}

// Enhanced core: access and banked operands, a relative call into another object's
// section, MOVFF, LFSR and the section operators' LFSR forms.
TEST(LinkProgram, EnhancedAccessBranchesAndSectionOperators) {
  const TLinked l = AssembleAndLink(
      {{"main.asm",
        "\tPROCESSOR K16E101\n"
        "\tEXTERN helper, buf, acc\n"
        "\tORG 0\n"
        "\tRCALL helper\n"
        "\tMOVWF acc\n"
        "\tMOVWF buf\n"
        "\tMOVFF acc, buf\n"
        "\tLFSR 0, buf\n"
        "\tSCNSTART_LFSR 1, bufs\n"
        "\tSCNEND_LFSR 2, bufs\n"
        "here\tBRA here\n"
        "\tEND\n"},
       {"lib.asm",
        "\tPROCESSOR K16E101\n"
        "\tGLOBAL helper, buf, acc\n"
        "a\tUDATA_ACS\n"
        "acc\tRES 1\n"
        "bufs\tUDATA\n"
        "buf\tRES 0x10\n"
        "c\tCODE 0x100\n"
        "helper\tRETURN\n"
        "\tEND\n"}},
      {"-q", "main.O", "lib.O"}, false);
  ASSERT_TRUE(l.Assembled);
  ASSERT_FALSE(l.Outcome.Failed) << DiagnosticsText(l);
  // RCALL 0x100 from 0: offset 0x7F words. acc lands at the access bank's first register,
  // bufs at the first banked register 0x80 (0x80..0x8F, its end 0x90).
  EXPECT_EQ(WordsAt(l, 0, 12, 2), (std::vector<uint16_t>{0xD87F, 0x6E00, 0x6F80, 0xC000, 0xF080, 0xEE00, 0xF080,
                                                          0xEE10, 0xF080, 0xEE20, 0xF090, 0xD7FF}));
  EXPECT_EQ(WordsAt(l, 0x100, 1), (std::vector<uint16_t>{0x0012}));
  EXPECT_TRUE(l.Diagnostics.empty()) << DiagnosticsText(l);
}

// Where object mode and a link differ from absolute mode on purpose.
TEST(LinkProgram, WhereObjectModeDiffersFromAbsoluteMode) {
  // Two pages: LCALL takes one page word; RES in code is erased words; DE of a label above
  // 0xFF keeps the whole value (its relocation is the data word's).
  const TLinked l14 = AssembleAndLink(
      {{"main.asm",
        "\tPROCESSOR K14401\n"
        "\tEXTERN far\n"
        "\tORG 0\n"
        "\tLCALL far\n"
        "\tRES 2\n"
        "\tDE far\n"
        "\tEND\n"},
       {"lib.asm", "\tPROCESSOR K14401\n\tGLOBAL far\nc\tCODE 0x923\nfar\tRETURN\n\tEND\n"}},
      {"-q", "main.O", "lib.O"});
  ASSERT_TRUE(l14.Assembled);
  ASSERT_FALSE(l14.Outcome.Failed) << DiagnosticsText(l14);
  EXPECT_EQ(WordsAt(l14, 0, 5), (std::vector<uint16_t>{0x158A, 0x2123, 0x3FFF, 0x3FFF, 0x0923}));

  // PAGESELW on the enhanced core: two NOPs and one warning for the object.
  const TLinked le = AssembleAndLink(
      {{"main.asm",
        "\tPROCESSOR K16E101\n\tEXTERN far\n\tORG 0\n\tPAGESELW far\n\tPAGESELW far\n\tEND\n"},
       {"lib.asm", "\tPROCESSOR K16E101\n\tGLOBAL far\nc\tCODE 0x100\nfar\tRETURN\n\tEND\n"}},
      {"-q", "main.O", "lib.O"}, false);
  ASSERT_TRUE(le.Assembled);
  ASSERT_FALSE(le.Outcome.Failed) << DiagnosticsText(le);
  EXPECT_EQ(WordsAt(le, 0, 4, 2), (std::vector<uint16_t>{0, 0, 0, 0}));
  ASSERT_EQ(le.Diagnostics.size(), 1u) << DiagnosticsText(le);
  EXPECT_EQ(le.Diagnostics[0].kind, "warning");
  EXPECT_NE(le.Diagnostics[0].text.find("PAGESELW"), std::string::npos);
}

// The example program of three objects: initialised data in a .cinit table of RETLW words
// that cinit14.asm reads through _cinit.
TEST(LinkProgram, FourteenBitInitialisedDataThroughTheCinitExample) {
  const fs::path examples = KORAX_EXAMPLES_DIR;
  const TLinked l = AssembleAndLink({{"main14.asm", test::ReadFile(examples / "link" / "main14.asm")},
                                     {"math14.asm", test::ReadFile(examples / "link" / "math14.asm")},
                                     {"cinit14.asm", test::ReadFile(examples / "cinit14.asm")}},
                                    {"-q", "main14.O", "math14.O", "cinit14.O"});
  ASSERT_TRUE(l.Assembled);
  ASSERT_FALSE(l.Outcome.Failed) << DiagnosticsText(l);
  // Reset vector: PAGESEL start (two pages: one word), GOTO start; main's code follows it.
  EXPECT_EQ(WordsAt(l, 0, 2), (std::vector<uint16_t>{0x118A, 0x2802}));
  // copy_idata starts with MOVLW LOW _cinit, MOVWF ptr_lo, MOVLW HIGH _cinit: find _cinit.
  const size_t at = l.Map.find("_cinit ");
  ASSERT_NE(at, std::string::npos);
  const uint32_t cinit = static_cast<uint32_t>(std::stoul(l.Map.substr(l.Map.find("0x", at), 8), nullptr, 16));
  const size_t copyAt = l.Map.find("copy_idata ");
  const uint32_t copy = static_cast<uint32_t>(std::stoul(l.Map.substr(l.Map.find("0x", copyAt), 8), nullptr, 16));
  EXPECT_EQ(WordsAt(l, copy, 1)[0], 0x3000 + (cinit & 0xFF));
  EXPECT_EQ(WordsAt(l, copy + 2, 1)[0], 0x3000 + (cinit >> 8));
  // The table: one entry {rom, ram 0x20, size 2}, its bytes right after it, each a RETLW.
  const uint32_t rom = cinit + 9;
  EXPECT_EQ(WordsAt(l, cinit, 11),
            (std::vector<uint16_t>{0x3401, 0x3400, static_cast<uint16_t>(0x3400 + (rom & 0xFF)),
                                   static_cast<uint16_t>(0x3400 + (rom >> 8)), 0x3400, 0x3420, 0x3400, 0x3402,
                                   0x3400, 0x3441, 0x3401}));
}

// Initialised bytes made from a label are copied as the label's final value: the table
// is filled after the data's own relocations are patched.
TEST(LinkProgram, InitialisedDataHoldsItsRelocatedBytes) {
  const TLinked l = AssembleAndLink({{"data.asm",
                                      "\tprocessor K14401\n\tEXTERN _cinit\n"
                                      "rst\tCODE 0x0123\nhere\tmovlw LOW _cinit\n\tgoto here\n"
                                      "tbl\tIDATA\n\tdb LOW here, HIGH here, 7\n\tEND\n"}},
                                    {"-q", "data.O"});
  ASSERT_TRUE(l.Assembled);
  ASSERT_FALSE(l.Outcome.Failed) << DiagnosticsText(l);
  const size_t at = l.Map.find("_cinit ");
  ASSERT_NE(at, std::string::npos);
  const uint32_t cinit = static_cast<uint32_t>(std::stoul(l.Map.substr(l.Map.find("0x", at), 8), nullptr, 16));
  // Nine RETLW words of the entry's header, then LOW 0x0123, HIGH 0x0123 and 7.
  EXPECT_EQ(WordsAt(l, cinit + 9, 3), (std::vector<uint16_t>{0x3423, 0x3401, 0x3407}));
}

}  // namespace
}  // namespace korax
