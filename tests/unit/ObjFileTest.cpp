// Object mode end to end: sources assembled with /o, the object file read back through
// the dump and compared with tables worked out by hand from the file layout.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "SourceRunner.h"
#include "TestSupport.h"
#include "base/KoraxRun.h"
#include "primitives/ObjFile.h"

namespace fs = std::filesystem;

namespace {

using korax::test::RecordingFrontEnd;
using korax::test::ScopedCurrentDirectory;
using korax::test::TempDir;

constexpr const char* kEpoch = "946684800";  // 2000-01-01 00:00:00 UTC

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

struct ObjectRun {
  korax::TRunOutcome outcome;
  std::vector<int> numbers;
  std::vector<std::string> details;  // "113 LABEL", one per diagnostic
  std::vector<std::string> boxes;
  bool objectMade = false;
  std::vector<std::string> dump;  // the dump's lines, the temporary directory as <DIR>
  std::vector<std::string> files;  // names in the directory afterwards, sorted
  std::string listing;             // prog.LST
  size_t directoryLength = 0;      // of the temporary directory with its '/'

  // The dump's lines that start with prefix.
  std::vector<std::string> Lines(std::string_view prefix) const {
    std::vector<std::string> out;
    for (const std::string& l : dump)
      if (std::string_view(l).starts_with(prefix)) out.push_back(l);
    return out;
  }
  std::string Describe() const {
    std::ostringstream s;
    s << "diagnostics:";
    for (const std::string& d : details) s << " [" << d << "]";
    for (const std::string& b : boxes) s << "\nbox: " << b;
    s << "\ndump:\n";
    for (const std::string& l : dump) s << l << "\n";
    return s.str();
  }
};

using Files = std::vector<std::pair<std::string, std::string>>;  // name, contents

// Assembles prog.asm (and further files) with "/o" and the switches in a fresh directory.
ObjectRun Assemble(const std::string& source, const std::string& switches = "", const Files& more = {}) {
  TempDir dir;
  dir.Write("prog.asm", source);
  for (const auto& [name, text] : more) dir.Write(name, text);
  ObjectRun run;
  {
    ScopedCurrentDirectory cd(dir.Path());
    ScopedEnv epoch("SOURCE_DATE_EPOCH", kEpoch);
    RecordingFrontEnd ui;
    run.outcome = korax::RunAssembly(ui, "korax prog.asm /o " + switches, "");
    for (const auto& d : ui.diagnostics) {
      run.numbers.push_back(d.number);
      run.details.push_back(std::to_string(d.number) + " " + d.text);
    }
    run.boxes = ui.errorBoxes;
  }
  run.directoryLength = dir.Path().string().size() + 1;
  run.listing = korax::test::ReadFile(dir.Path() / "prog.LST");
  for (const auto& e : fs::directory_iterator(dir.Path())) run.files.push_back(e.path().filename().string());
  std::sort(run.files.begin(), run.files.end());
  const fs::path object = dir.Path() / "prog.O";
  run.objectMade = fs::exists(object);
  if (run.objectMade) {
    std::string text, error;
    EXPECT_TRUE(korax::DumpObjectFile(object.string(), text, error)) << error;
    const std::string prefix = dir.Path().string() + "/";
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      for (size_t at; (at = line.find(prefix)) != std::string::npos;) line.replace(at, prefix.size(), "<DIR>/");
      run.dump.push_back(line);
    }
  }
  return run;
}

// The buffer of a part keeps every byte in order across its first block and each growth,
// and starts again empty after clear().
TEST(ObjectFile, PartBufferKeepsBytesInOrderAcrossGrowth) {
  korax::TPartBuffer buffer;
  EXPECT_TRUE(buffer.empty());
  std::string expected;
  // Entries of 1, 2, 10 and 12 bytes (a content byte, a word, a line number, a relocation),
  // 30 000 bytes each, well past the first block and several doublings.
  for (size_t entry : {1u, 2u, 10u, 12u}) {
    for (size_t i = 0; i < 30000 / entry; ++i) {
      char bytes[12];
      for (size_t k = 0; k < entry; ++k) bytes[k] = static_cast<char>('a' + (expected.size() + k) % 26);
      buffer.append(bytes, entry);
      expected.append(bytes, entry);
    }
  }
  ASSERT_EQ(buffer.size(), 120000u);
  EXPECT_EQ(std::string(buffer.data(), buffer.size()), expected);
  buffer.clear();
  EXPECT_TRUE(buffer.empty());
  buffer.append("xyz", 3);
  EXPECT_EQ(std::string(buffer.data(), buffer.size()), "xyz");
}

TEST(ObjectFile, CodeSectionWithAGotoToItsOwnLabel) {
  const ObjectRun run = Assemble(
      "\tprocessor K14201\n"
      "\tCODE\n"
      "start\tnop\n"
      "\tgoto start\n"
      "\tEND\n");
  ASSERT_TRUE(run.objectMade) << run.Describe();
  EXPECT_TRUE(run.numbers.empty()) << run.Describe();
  // 36 header bytes, one 40-byte section header, 4 content bytes, one 12-byte relocation
  // and two 16-byte line numbers: the symbol table starts at 124 (0x7C).
  const std::vector<std::string> expected = {
      "header magic=0x1234 sections=1 time=946684800 symtab=0x0000007C symbols=6 opthdr=16 flags=0x0000",
      "optional magic=0x5678 version=1 processor=0x4201 program-width=14 data-width=8",
      "section 1 name=.code address=0x000000 virtual=0x000000 size=4 contents=0x0000004C "
      "relocations=0x00000050 nrelocs=1 lines=0x0000005C nlines=2 flags=0x0020 code",
      "contents 1 +0x0000 00 00 00 28",
      "relocation 1 offset=0x0002 symbol=4 start addend=0 kind=2 goto",
      "line 1 file=0 line=3 address=0x000000 flags=0 function=0",
      "line 1 file=0 line=4 address=0x000001 flags=0 function=0",
      "symbol 0 name=.file value=0x00000000 section=-2 type=0 class=103 file aux=1",
      "aux 1 file=\"<DIR>/prog.asm\" (string 4) line=0",
      "symbol 2 name=.code value=0x00000000 section=1 type=0 class=109 section aux=1",
      "aux 3 size=4 nrelocs=1 nlines=2",
      "symbol 4 name=start value=0x00000000 section=1 type=0 class=6 label aux=0",
      "symbol 5 name=.eof value=0x00000000 section=-2 type=0 class=107 end of file aux=0",
  };
  ASSERT_GE(run.dump.size(), expected.size()) << run.Describe();
  EXPECT_EQ(std::vector<std::string>(run.dump.begin(), run.dump.begin() + static_cast<long>(expected.size())),
            expected);
  EXPECT_EQ(run.Lines("string "), std::vector<std::string>{"string 4 \"<DIR>/prog.asm\""});
  // No hex file in object mode, and no part file left behind.
  EXPECT_EQ(run.files, (std::vector<std::string>{"prog.ERR", "prog.LST", "prog.O", "prog.asm"}));
  // The listing shows '?' for the address field the linker fills.
  EXPECT_NE(run.listing.find("0001   2???"), std::string::npos) << run.listing;
}

// One row per relocation rule: the source (after its processor line), the relocation
// entries and the section contents the dump must show.
struct RelocationCase {
  const char* name;
  const char* device;
  const char* source;
  std::vector<std::string> relocations;
  std::vector<std::string> contents;
};

void PrintTo(const RelocationCase& c, std::ostream* os) { *os << c.name; }

class Relocations : public ::testing::TestWithParam<RelocationCase> {};

TEST_P(Relocations, AreRecordedWithTheirKindsAndAddends) {
  const RelocationCase& c = GetParam();
  const ObjectRun run = Assemble(std::string("\tprocessor ") + c.device + "\n" + c.source + "\tEND\n");
  ASSERT_TRUE(run.objectMade) << run.Describe();
  EXPECT_TRUE(run.numbers.empty()) << run.Describe();
  EXPECT_EQ(run.Lines("relocation "), c.relocations) << run.Describe();
  EXPECT_EQ(run.Lines("contents "), c.contents) << run.Describe();
}

// Symbol entries 0 and 1 are the main file's .file entry and its auxiliary entry; a
// section's symbol and its auxiliary entry follow when the section is first met.
INSTANTIATE_TEST_SUITE_P(
    ObjectFile, Relocations,
    ::testing::Values(
        RelocationCase{"CallOfAnExternal", "K14201", "\tEXTERN ext\n\tCODE\n\tcall ext\n",
                       {"relocation 1 offset=0x0000 symbol=2 ext addend=0 kind=1 call"},
                       {"contents 1 +0x0000 00 20"}},
        RelocationCase{"LabelPlusConstantAndByteOperators", "K14201",
                       "\tCODE\n\tmovlw tab + 3\n\tmovlw 2 + tab\n\tmovlw tab - 1\n\tmovlw LOW tab\n"
                       "\tmovlw HIGH tab\ntab\tretlw 0\n",
                       {"relocation 1 offset=0x0000 symbol=4 tab addend=3 kind=4 low",
                        "relocation 1 offset=0x0002 symbol=4 tab addend=2 kind=4 low",
                        "relocation 1 offset=0x0004 symbol=4 tab addend=-1 kind=4 low",
                        "relocation 1 offset=0x0006 symbol=4 tab addend=0 kind=4 low",
                        "relocation 1 offset=0x0008 symbol=4 tab addend=0 kind=3 high"},
                       {"contents 1 +0x0000 00 30 00 30 00 30 00 30 00 30 00 34"}},
        // A lone external or label is relocated; a lone number or constant is not.
        RelocationCase{"LoneExternalLabelAndNumber", "K14201",
                       "\tEXTERN ext\n\tCODE\nlab\tmovlw ext\n\tmovlw lab\n\tmovlw 7\nk\tequ 9\n\tmovlw k\n",
                       {"relocation 1 offset=0x0000 symbol=2 ext addend=0 kind=4 low",
                        "relocation 1 offset=0x0002 symbol=5 lab addend=0 kind=4 low"},
                       {"contents 1 +0x0000 00 30 00 30 07 30 09 30"}},
        RelocationCase{"LabelDifferenceIsAConstant", "K14201",
                       "\tCODE\na1\tnop\na2\tnop\n\tmovlw a2 - a1\n", {},
                       {"contents 1 +0x0000 00 00 00 00 01 30"}},
        RelocationCase{"EnhancedGotoOfAnExternalHasTwoEntries", "K16E106", "\tEXTERN ext\n\tCODE\n\tgoto ext\n",
                       {"relocation 1 offset=0x0000 symbol=2 ext addend=0 kind=2 goto",
                        "relocation 1 offset=0x0002 symbol=2 ext addend=0 kind=14 target high"},
                       {"contents 1 +0x0000 00 EF 00 F0"}},
        // Four banks: two placeholder words, filled from one relocation.
        RelocationCase{"BankselOfAnExternal", "K14501", "\tEXTERN ext\n\tCODE\n\tbanksel ext\n",
                       {"relocation 1 offset=0x0000 symbol=2 ext addend=0 kind=6 banksel"},
                       {"contents 1 +0x0000 00 00 00 00"}},
        // 8 K words are four pages: two page words for one relocation, then the CALL.
        RelocationCase{"LcallOfAnExternal", "K14501", "\tEXTERN ext\n\tCODE\n\tlcall ext\n",
                       {"relocation 1 offset=0x0000 symbol=2 ext addend=0 kind=24 pagesel",
                        "relocation 1 offset=0x0004 symbol=2 ext addend=0 kind=1 call"},
                       {"contents 1 +0x0000 00 00 00 00 00 20"}},
        // $ is a label of its own, named after the section and the address.
        RelocationCase{"LocationCounterIsSectionRelative", "K14201", "\tCODE\n\tnop\n\tgoto $\n",
                       {"relocation 1 offset=0x0002 symbol=4 _.code_0001 addend=0 kind=2 goto"},
                       {"contents 1 +0x0000 00 00 00 28"}},
        // The first byte of a data word is its high byte: its relocation goes to byte 1.
        RelocationCase{"DataBytesInACodeSection", "K14201", "\tCODE\ntab\tdb LOW tab, HIGH tab\n",
                       {"relocation 1 offset=0x0001 symbol=4 tab addend=0 kind=4 low",
                        "relocation 1 offset=0x0000 symbol=4 tab addend=0 kind=3 high"},
                       {"contents 1 +0x0000 00 00"}},
        // Every byte's relocation lies at that byte's own address, whatever its kind. The
        // NOP takes bytes 0 and 1; the first byte of each pair is the word's high byte,
        // stored second: SCNSZ_LOW at 3, LOW at 2, and the padded SCNEND_HIGH at 5.
        RelocationCase{"DataByteKindsInACodeSection", "K14201",
                       "\tEXTERN ext1\nmysec\tCODE\n\tnop\n\tdb SCNSZ_LOW mysec, LOW ext1\n\tdb SCNEND_HIGH mysec\n",
                       {"relocation 1 offset=0x0003 symbol=5 .mysec addend=0 kind=25 scnsz_low",
                        "relocation 1 offset=0x0002 symbol=2 ext1 addend=0 kind=4 low",
                        "relocation 1 offset=0x0005 symbol=5 .mysec addend=0 kind=29 scnend_high"},
                       {"contents 1 +0x0000 00 00 00 00 00 00"}},
        // The enhanced core stores the first byte of a pair first: bytes 2, 3 and 4.
        RelocationCase{"DataByteKindsInAnEnhancedCodeSection", "K16E106",
                       "\tEXTERN ext1\nmysec\tCODE\n\tnop\n\tdb UPPER ext1, SCNSZ_LOW mysec\n\tdb SCNEND_HIGH mysec\n",
                       {"relocation 1 offset=0x0002 symbol=2 ext1 addend=0 kind=21 upper",
                        "relocation 1 offset=0x0003 symbol=5 .mysec addend=0 kind=25 scnsz_low",
                        "relocation 1 offset=0x0004 symbol=5 .mysec addend=0 kind=29 scnend_high"},
                       {"contents 1 +0x0000 00 00 00 00 00 00"}},
        // The 16-bit memory device stores the high byte, the first of a pair, first.
        RelocationCase{"DataBytesOnTheSixteenBitMemoryDevice", "MEMDEV16",
                       "\tEXTERN ext1\nmysec\tCODE\n\tdb HIGH ext1, LOW ext1, SCNEND_LOW mysec\n",
                       {"relocation 1 offset=0x0000 symbol=2 ext1 addend=0 kind=3 high",
                        "relocation 1 offset=0x0001 symbol=2 ext1 addend=0 kind=4 low",
                        "relocation 1 offset=0x0002 symbol=5 .mysec addend=0 kind=28 scnend_low"},
                       {"contents 1 +0x0000 00 00 00 00"}},
        // A section name is a relocatable operand: MOVLW k is 0x3000 + k, the literal's
        // kind is 4. vars is symbol 2 (after .file and its auxiliary entry), .code symbol 4.
        RelocationCase{"SectionNameAsAnOperand", "K14201", "vars\tUDATA\n\tRES 2\n\tCODE\n\tMOVLW vars + 1\n",
                       {"relocation 2 offset=0x0000 symbol=2 vars addend=1 kind=4 low"},
                       {"contents 2 +0x0000 00 30"}},
        RelocationCase{"SectionSizeOperator", "K14201", "mysec\tCODE\n\tmovlw SCNSZ_LOW mysec\n",
                       {"relocation 1 offset=0x0000 symbol=4 .mysec addend=0 kind=25 scnsz_low"},
                       {"contents 1 +0x0000 00 30"}},
        // A LOCAL label of a macro belongs to its section: the difference is a constant.
        RelocationCase{"LocalLabelDifference", "K14201",
                       "m\tmacro\n\tlocal here\nhere\tnop\n\tmovlw here - start\n\tendm\n\tCODE\nstart\tnop\n\tm\n",
                       {},
                       {"contents 1 +0x0000 00 00 00 00 01 30"}},
        // The label of $ keeps its address when the section name is long.
        RelocationCase{"LocationCounterInALongSection", "K14201",
                       "a_section_name_of_28_chars_x\tCODE\n\tgoto $\n\tgoto $\n",
                       {"relocation 1 offset=0x0000 symbol=4 _a_section_name_of_28_chars_0000 addend=0 kind=2 goto",
                        "relocation 1 offset=0x0002 symbol=5 _a_section_name_of_28_chars_0001 addend=0 kind=2 goto"},
                       {"contents 1 +0x0000 00 28 00 28"}},
        // Initialised data is relocated by address within the section.
        RelocationCase{"DataWordInAnIdataSection", "K14201", "\tIDATA\n\tdb 7\nptr\tdw ptr\n",
                       {"relocation 1 offset=0x0001 symbol=4 ptr addend=0 kind=8 data word"},
                       {"contents 1 +0x0000 07 00 00"}}),
    [](const ::testing::TestParamInfo<RelocationCase>& info) { return std::string(info.param.name); });

// One row per section rule: the section headers and the symbols the dump must show.
struct SectionCase {
  const char* name;
  const char* source;
  std::vector<std::string> sections;
  std::vector<std::string> symbols;  // lines that must appear among the symbol entries
  std::vector<std::string> contents;
};

void PrintTo(const SectionCase& c, std::ostream* os) { *os << c.name; }

class Sections : public ::testing::TestWithParam<SectionCase> {};

TEST_P(Sections, HaveTheirHeadersAndSymbols) {
  const SectionCase& c = GetParam();
  const ObjectRun run = Assemble(std::string("\tprocessor K14201\n") + c.source + "\tEND\n");
  ASSERT_TRUE(run.objectMade) << run.Describe();
  EXPECT_TRUE(run.numbers.empty()) << run.Describe();
  EXPECT_EQ(run.Lines("section "), c.sections) << run.Describe();
  const std::vector<std::string> symbols = run.Lines("symbol ");
  for (const std::string& line : c.symbols)
    EXPECT_NE(std::find(symbols.begin(), symbols.end(), line), symbols.end()) << line << "\n" << run.Describe();
  EXPECT_EQ(run.Lines("contents "), c.contents) << run.Describe();
}

INSTANTIATE_TEST_SUITE_P(
    ObjectFile, Sections,
    ::testing::Values(
        // Uninitialised data: the size in registers, no contents.
        SectionCase{"UdataWithRes", "\tUDATA\nbuf\tres 3\ncnt\tres 1\n",
                    {"section 1 name=.udata address=0x000000 virtual=0x000000 size=4 contents=0x00000000 "
                     "relocations=0x00000000 nrelocs=0 lines=0x00000000 nlines=0 flags=0x0080 udata"},
                    {"symbol 2 name=.udata value=0x00000000 section=1 type=0 class=109 section aux=1",
                     "symbol 4 name=buf value=0x00000000 section=1 type=0 class=3 static aux=0",
                     "symbol 5 name=cnt value=0x00000003 section=1 type=0 class=3 static aux=0"},
                    {}},
        SectionCase{"AbsoluteUdata", "\tUDATA 0x20\nvar\tres 2\n",
                    {"section 1 name=.udata address=0x000020 virtual=0x000020 size=2 contents=0x00000000 "
                     "relocations=0x00000000 nrelocs=0 lines=0x00000000 nlines=0 flags=0x1080 udata absolute"},
                    {"symbol 2 name=.udata value=0x00000020 section=1 type=0 class=109 section aux=1",
                     "symbol 4 name=var value=0x00000020 section=1 type=0 class=3 static aux=0"},
                    {}},
        // Two overlays of one name at one address share one record with the larger size.
        SectionCase{"OverlaysShareARecord", "ovr\tUDATA_OVR 0x40\na1\tres 2\novr\tUDATA_OVR 0x40\nb1\tres 5\n",
                    {"section 1 name=ovr address=0x000040 virtual=0x000040 size=5 contents=0x00000000 "
                     "relocations=0x00000000 nrelocs=0 lines=0x00000000 nlines=0 flags=0x5080 udata absolute overlay"},
                    {"symbol 4 name=a1 value=0x00000040 section=1 type=0 class=3 static aux=0",
                     "symbol 5 name=b1 value=0x00000040 section=1 type=0 class=3 static aux=0"},
                    {}},
        // Initialised data: one address per byte; a data word is two bytes, low first.
        SectionCase{"IdataBytesAndWords", "\tIDATA\ntab\tdb 1, 2, 3\nw\tdw 0x1234\n",
                    {"section 1 name=.idata address=0x000000 virtual=0x000000 size=5 contents=0x0000004C "
                     "relocations=0x00000000 nrelocs=0 lines=0x00000000 nlines=0 flags=0x0040 idata"},
                    {"symbol 4 name=tab value=0x00000000 section=1 type=0 class=3 static aux=0",
                     "symbol 5 name=w value=0x00000003 section=1 type=0 class=3 static aux=0"},
                    {"contents 1 +0x0000 01 02 03 34 12"}},
        // The configuration word gets a section of its own at its address; the code after
        // it needs a section directive of its own.
        SectionCase{"ConfigurationSection", "\t__CONFIG 0x3FF1\n\tCODE\n\tnop\n",
                    {"section 1 name=.config address=0x002007 virtual=0x002007 size=2 contents=0x00000074 "
                     "relocations=0x00000000 nrelocs=0 lines=0x00000078 nlines=1 flags=0x1020 code absolute",
                     "section 2 name=.code address=0x000000 virtual=0x000000 size=2 contents=0x00000076 "
                     "relocations=0x00000000 nrelocs=0 lines=0x00000088 nlines=1 flags=0x0020 code"},
                    {"symbol 2 name=.config value=0x00002007 section=1 type=0 class=109 section aux=1"},
                    {"contents 1 +0x0000 F1 3F", "contents 2 +0x0000 00 00"}},
        SectionCase{"OrgOpensANumberedSection", "\tORG 0x10\nstart\tnop\n",
                    {"section 1 name=.org_0 address=0x000010 virtual=0x000010 size=2 contents=0x0000004C "
                     "relocations=0x00000000 nrelocs=0 lines=0x0000004E nlines=1 flags=0x1020 code absolute"},
                    {"symbol 4 name=start value=0x00000010 section=1 type=0 class=6 label aux=0"},
                    {"contents 1 +0x0000 00 00"}},
        // Reserved program memory holds erased words.
        SectionCase{"ResInACodeSection", "\tCODE\n\tres 2\n",
                    {"section 1 name=.code address=0x000000 virtual=0x000000 size=4 contents=0x0000004C "
                     "relocations=0x00000000 nrelocs=0 lines=0x00000050 nlines=2 flags=0x0020 code"},
                    {},
                    {"contents 1 +0x0000 FF 3F FF 3F"}},
        // Pass 1 meets GLOBAL before the label; pass 2 makes it global.
        SectionCase{"GlobalBeforeTheLabel", "\tGLOBAL start\n\tCODE\nstart\tnop\n",
                    {"section 1 name=.code address=0x000000 virtual=0x000000 size=2 contents=0x0000004C "
                     "relocations=0x00000000 nrelocs=0 lines=0x0000004E nlines=1 flags=0x0020 code"},
                    {"symbol 4 name=start value=0x00000000 section=1 type=0 class=2 external aux=0"},
                    {"contents 1 +0x0000 00 00"}},
        SectionCase{"ExternAndGlobal", "\tEXTERN ext\n\tCODE\nstart\tnop\n\tGLOBAL start\n",
                    {"section 1 name=.code address=0x000000 virtual=0x000000 size=2 contents=0x0000004C "
                     "relocations=0x00000000 nrelocs=0 lines=0x0000004E nlines=1 flags=0x0020 code"},
                    {"symbol 2 name=ext value=0x00000000 section=0 type=0 class=2 external aux=0",
                     "symbol 5 name=start value=0x00000000 section=1 type=0 class=2 external aux=0"},
                    {"contents 1 +0x0000 00 00"}}),
    [](const ::testing::TestParamInfo<SectionCase>& info) { return std::string(info.param.name); });

// A name of 8 characters or more lives in the string table, once for the section header
// and once for the section's symbol; a shorter one is in place.
TEST(ObjectFile, LongSectionNamesGoToTheStringTable) {
  const ObjectRun run = Assemble("\tprocessor K14201\ncode7ch\tCODE\n\tnop\ncode8chr\tCODE\n\tnop\n\tEND\n");
  ASSERT_TRUE(run.objectMade) << run.Describe();
  // The main file's name comes first: "<dir>/prog.asm" and its zero byte from offset 4.
  const size_t first = 4 + run.directoryLength + std::string("prog.asm").size() + 1;
  const std::string header = "code8chr (string " + std::to_string(first) + ")";
  const std::string symbol = "code8chr (string " + std::to_string(first + 9) + ")";
  const std::vector<std::string> sections = run.Lines("section ");
  ASSERT_EQ(sections.size(), 2u) << run.Describe();
  EXPECT_TRUE(sections[0].starts_with("section 1 name=code7ch address=")) << sections[0];
  EXPECT_TRUE(sections[1].starts_with("section 2 name=" + header + " address=")) << sections[1];
  EXPECT_EQ(run.Lines("symbol 4 "),
            std::vector<std::string>{"symbol 4 name=" + symbol +
                                     " value=0x00000000 section=2 type=0 class=109 section aux=1"});
  EXPECT_EQ(run.Lines("string "),
            (std::vector<std::string>{"string 4 \"<DIR>/prog.asm\"",
                                      "string " + std::to_string(first) + " \"code8chr\"",
                                      "string " + std::to_string(first + 9) + " \"code8chr\""}));
}

// The debugging entries: .file with the including line, .list and .nolist with their
// lines, and an .eof at the end of each file, the main file's last.
TEST(ObjectFile, FileAndListingEntries) {
  const ObjectRun run = Assemble("\tprocessor K14201\n\tNOLIST\n\tLIST\n\tCODE\n\tinclude \"part.inc\"\n\tEND\n", "",
                                 {{"part.inc", "\tnop\n"}});
  ASSERT_TRUE(run.objectMade) << run.Describe();
  const size_t second = 4 + run.directoryLength + std::string("prog.asm").size() + 1;
  EXPECT_EQ(std::vector<std::string>(run.dump.begin() + 4, run.dump.end() - 3),
            (std::vector<std::string>{
                "line 1 file=6 line=1 address=0x000000 flags=0 function=0",
                "symbol 0 name=.file value=0x00000000 section=-2 type=0 class=103 file aux=1",
                "aux 1 file=\"<DIR>/prog.asm\" (string 4) line=0",
                "symbol 2 name=.nolist value=0x00000002 section=-2 type=0 class=108 listing aux=0",
                "symbol 3 name=.list value=0x00000003 section=-2 type=0 class=108 listing aux=0",
                "symbol 4 name=.code value=0x00000000 section=1 type=0 class=109 section aux=1",
                "aux 5 size=2 nrelocs=0 nlines=1",
                "symbol 6 name=.file value=0x00000000 section=-2 type=0 class=103 file aux=1",
                "aux 7 file=\"<DIR>/part.inc\" (string " + std::to_string(second) + ") line=5",
                "symbol 8 name=.eof value=0x00000000 section=-2 type=0 class=107 end of file aux=0",
                "symbol 9 name=.eof value=0x00000000 section=-2 type=0 class=107 end of file aux=0"}))
      << run.Describe();
}

// The symbol entries wait in a buffer that goes out to the symbol part in large pieces.
// 4 000 labels make 4 004 entries of 18 bytes, past the first write-out (65 536 bytes,
// 3 641 entries): GLOBAL makes a label external wherever its entry waits then, in the part
// (l0 in pass 1, l3000 in pass 2, where it is met before its label) or still in the buffer
// (l3999), and the section's auxiliary entry, long written out, gets its final counts.
TEST(ObjectFile, GlobalReachesEntriesWrittenOutAndStillBuffered) {
  std::string source = "\tprocessor K16E550\n\tCODE\n";
  for (int i = 0; i < 4000; ++i) {
    if (i == 3000) source += "\tGLOBAL l3000\n";
    source += "l" + std::to_string(i) + "\tnop\n";
  }
  source += "\tGLOBAL l0, l3999\n\tEND\n";
  const ObjectRun run = Assemble(source);
  ASSERT_TRUE(run.objectMade) << run.Describe();
  EXPECT_TRUE(run.numbers.empty()) << run.Describe();
  struct Entry {
    const char* prefix;
    const char* line;
  };
  const Entry entries[] = {
      {"aux 3 ", "aux 3 size=8000 nrelocs=0 nlines=4000"},
      {"symbol 4 ", "symbol 4 name=l0 value=0x00000000 section=1 type=0 class=2 external aux=0"},
      {"symbol 5 ", "symbol 5 name=l1 value=0x00000002 section=1 type=0 class=6 label aux=0"},
      {"symbol 3644 ", "symbol 3644 name=l3640 value=0x00001C70 section=1 type=0 class=6 label aux=0"},
      {"symbol 3004 ", "symbol 3004 name=l3000 value=0x00001770 section=1 type=0 class=2 external aux=0"},
      {"symbol 4002 ", "symbol 4002 name=l3998 value=0x00001F3C section=1 type=0 class=6 label aux=0"},
      {"symbol 4003 ", "symbol 4003 name=l3999 value=0x00001F3E section=1 type=0 class=2 external aux=0"},
      {"symbol 4004 ", "symbol 4004 name=.eof value=0x00000000 section=-2 type=0 class=107 end of file aux=0"},
  };
  for (const Entry& e : entries) EXPECT_EQ(run.Lines(e.prefix), std::vector<std::string>{e.line});
}

// One row per refused source: the diagnostics, and no object file.
struct FailureCase {
  const char* name;
  const char* device;
  const char* source;
  std::vector<std::string> diagnostics;  // "number text"
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class Failures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Failures, ReportAndLeaveNoObjectFile) {
  const FailureCase& c = GetParam();
  const ObjectRun run = Assemble(std::string("\tprocessor ") + c.device + "\n" + c.source + "\tEND\n");
  EXPECT_EQ(run.details, c.diagnostics) << run.Describe();
  EXPECT_TRUE(run.outcome.Failed);
  EXPECT_FALSE(run.objectMade);
}

INSTANTIATE_TEST_SUITE_P(
    ObjectFile, Failures,
    ::testing::Values(
        FailureCase{"TwoUnnamedCodeSections", "K14201", "\tCODE\n\tnop\n\tCODE\n\tnop\n",
                    {"154 Each object file section must be contiguous (section .code)"}},
        FailureCase{"ConfigurationWordTwice", "K14201", "\t__CONFIG 1\n\t__CONFIG 2\n",
                    {"154 Each object file section must be contiguous (section .config)"}},
        FailureCase{"OverlayAtAnotherAddress", "K14201", "ovr\tUDATA_OVR 0x40\n\tres 1\novr\tUDATA_OVR 0x50\n",
                    {"155 All overlayed sections of the same name must have the same starting address"}},
        FailureCase{"LabelAndCodeOutsideEverySection", "K14201", "lab\tnop\n",
                    {"150 Labels must be defined in a code or data section when making an object file",
                     "152 Executable code and data must be defined in an appropriate section"}},
        FailureCase{"CodeAfterTheConfigurationSection", "K14201", "\tCODE\n\t__CONFIG 1\n\tnop\n",
                    {"152 Executable code and data must be defined in an appropriate section"}},
        FailureCase{"CodeInADataSection", "K14201", "\tUDATA\n\tnop\n",
                    {"152 Executable code and data must be defined in an appropriate section"}},
        FailureCase{"LocationOutsideEverySection", "K14201", "x\tequ $\n",
                    {"150 Labels must be defined in a code or data section when making an object file"}},
        // A lone label where no relocation can go.
        FailureCase{"LabelAsACount", "K14201", "\tCODE\nlab\tnop\n\tres lab\n",
                    {"151 Operand contains unresolvable labels or is too complex"}},
        FailureCase{"ExternalAsAConstant", "K14201", "\tEXTERN ext\nx\tequ ext\n",
                    {"151 Operand contains unresolvable labels or is too complex"}},
        FailureCase{"ProductOfALabel", "K14201", "\tCODE\nlab\tmovlw lab * 2\n",
                    {"151 Operand contains unresolvable labels or is too complex"}},
        FailureCase{"PageOfALabel", "K14201", "\tCODE\nlab\tmovlw PAGE lab\n",
                    {"151 Operand contains unresolvable labels or is too complex"}},
        FailureCase{"NumberMinusALabel", "K14201", "\tCODE\nlab\tmovlw 3 - lab\n",
                    {"151 Operand contains unresolvable labels or is too complex"}},
        FailureCase{"SumOfTwoLabels", "K14201", "\tCODE\nlab\tnop\nnext\tmovlw lab + next\n",
                    {"151 Operand contains unresolvable labels or is too complex"}},
        FailureCase{"LabelsOfTwoSections", "K14201",
                    "one\tCODE\nlab\tnop\ntwo\tCODE\nnext\tmovlw next - lab\n",
                    {"151 Operand contains unresolvable labels or is too complex"}},
        FailureCase{"RelocatableSectionAddress", "K14201", "\tCODE\nlab\tnop\nsec2\tCODE lab\n",
                    {"151 Operand contains unresolvable labels or is too complex"}},
        FailureCase{"ResOfAnOddByteCount", "K16E106", "\tCODE\n\tres 3\n",
                    {"158 Cannot use RES directive with odd number of bytes"}},
        FailureCase{"FillOfAnOddByteCount", "K16E106", "\tCODE\n\tfill 0, 3\n",
                    {"159 Cannot use FILL directive with odd number of bytes"}},
        FailureCase{"PackedCodeOnTheFourteenBitCore", "K14201", "\tCODE_PACK\n\tnop\n",
                    {"160 CODE_PACK directive not available for this part; substituting CODE"}},
        FailureCase{"IdataOnTheTwelveBitCore", "K12101", "\tIDATA\n", {"123 Illegal directive (IDATA)"}},
        // The section holds the configuration words in address order.
        FailureCase{"EnhancedConfigurationPairsOutOfOrder", "K16E106",
                    "\t__CONFIG 0x300002, 1\n\t__CONFIG 0x300000, 2\n",
                    {"163 __CONFIG directives must be contiguous"}},
        // Pass 1 opens s2 (late is not defined yet), pass 2 s1.
        FailureCase{"SectionsOfAnotherOrderInPass2", "K14201",
                    "\tIF late == 1\ns1\tCODE\n\tELSE\ns2\tCODE\n\tENDIF\n\tnop\nlate\tequ 1\n",
                    {"154 Each object file section must be contiguous (section s1)"}},
        FailureCase{"FillOfAnInstructionOutsideACodeSection", "K14201", "\tUDATA\n\tfill (nop), 3\n",
                    {"152 Executable code and data must be defined in an appropriate section"}},
        FailureCase{"ResOfMoreThanProgramMemory", "K14201", "\tCODE\n\tres 0x7FFFFFFF\n",
                    {"126 Argument out of range (2147483647)"}},
        FailureCase{"GlobalOfAnUndefinedName", "K14201", "\tGLOBAL nowhere\n",
                    {"113 Symbol not previously defined (nowhere)"}},
        FailureCase{"GlobalOfAConstant", "K14201", "k\tequ 5\n\tGLOBAL k\n",
                    {"156 Operand must be an address label (k)"}},
        // An external cannot be redefined as anything else, a global label neither.
        FailureCase{"GlobalOfAnExternal", "K14201", "\tEXTERN ext\n\tGLOBAL ext\n",
                    {"115 Duplicate label (\"ext\" or redefining symbol that cannot be redefined)"}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(ObjectFile, SwitchFormsNameTheFile) {
  struct Case {
    const char* switches;
    const char* file;  // made in the directory, or empty
  } cases[] = {{"/o+", "prog.O"}, {"/o=out.o", "out.o"}, {"/oout2.o", "out2.o"}, {"/o-", ""},
               {"/ounused.o /o-", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.switches);
    TempDir dir;
    // Without an object file there are no sections.
    dir.Write("prog.asm", *c.file ? "\tprocessor K14201\n\tCODE\n\tnop\n\tEND\n" : "\tprocessor K14201\n\tnop\n\tEND\n");
    ScopedCurrentDirectory cd(dir.Path());
    RecordingFrontEnd ui;
    // "/o" first, so that the switch under test decides.
    const korax::TRunOutcome outcome = korax::RunAssembly(ui, std::string("korax prog.asm /o ") + c.switches, "");
    EXPECT_TRUE(outcome.Successful());
    std::vector<std::string> objects;
    for (const auto& e : fs::directory_iterator(dir.Path())) {
      const std::string name = e.path().filename().string();
      if (name.ends_with(".O") || name.ends_with(".o")) objects.push_back(name);
    }
    EXPECT_EQ(objects, *c.file ? std::vector<std::string>{c.file} : std::vector<std::string>{});
    // No hex file is made with an object file, and without one it is.
    EXPECT_EQ(fs::exists(dir.Path() / "prog.HEX"), *c.file == '\0');
  }
}

TEST(ObjectFile, TimeStampIsTheStartInSecondsSince1970) {
  // The time zone does not move it.
  ScopedEnv zone("TZ", "EST5EDT");
  const ObjectRun run = Assemble("\tprocessor K14201\n\tCODE\n\tnop\n\tEND\n");
  ASSERT_FALSE(run.dump.empty());
  EXPECT_TRUE(run.dump[0].find(" time=946684800 ") != std::string::npos) << run.dump[0];
}

TEST(ObjectFile, ExtendedModeOnTheGenericEnhancedRowNamesAnExtendedDevice) {
  const ObjectRun run = Assemble("\tCODE\n\tnop\n\tEND\n", "/pKX16E /y+");
  ASSERT_TRUE(run.objectMade) << run.Describe();
  EXPECT_EQ(run.dump[0].substr(run.dump[0].find(" flags=")), " flags=0xC000");
  EXPECT_EQ(run.dump[1], "optional magic=0x5678 version=1 processor=0x8550 program-width=8 data-width=8");
}

// On the 8-bit memory device a word is one byte: one line number and one content byte.
TEST(ObjectFile, MemoryDeviceWordsAreOneByteEach) {
  const ObjectRun run = Assemble("\tprocessor MEMDEV8\n\tCODE\n\tdb 1, 2\n\tEND\n");
  ASSERT_TRUE(run.objectMade) << run.Describe();
  EXPECT_EQ(run.Lines("section "),
            std::vector<std::string>{"section 1 name=.code address=0x000000 virtual=0x000000 size=2 contents=0x0000004C "
                                     "relocations=0x00000000 nrelocs=0 lines=0x0000004E nlines=2 flags=0x0020 code"});
  EXPECT_EQ(run.Lines("contents "), std::vector<std::string>{"contents 1 +0x0000 01 02"});
  EXPECT_EQ(run.Lines("line "), (std::vector<std::string>{"line 1 file=0 line=3 address=0x000000 flags=0 function=0",
                                                          "line 1 file=0 line=3 address=0x000001 flags=0 function=0"}));
}

// The contents are buffered on their way into the object file. One byte of initialised data
// ahead of a code section puts every word of the code across a buffer's end at an odd
// offset: the bytes still come out whole and in order, the low byte of each word first.
// The line numbers, one entry of 16 bytes a word, cross their own buffer's end eight times:
// every word keeps its entry, each at the word's byte address.
TEST(ObjectFile, CodeBytesCrossingTheContentsBufferStayInOrder) {
  const ObjectRun run = Assemble("\tprocessor K16E550\n\tIDATA\n\tdb 1\n\tCODE\n\tfill 0x0E12, 0x10000\n\tEND\n");
  ASSERT_TRUE(run.objectMade) << run.Describe();
  EXPECT_EQ(run.Lines("contents 1 "), std::vector<std::string>{"contents 1 +0x0000 01"});
  const std::vector<std::string> code = run.Lines("contents 2 ");
  ASSERT_EQ(code.size(), 0x10000u / 16);
  std::string pairs;
  for (int i = 0; i < 8; ++i) pairs += " 12 0E";
  for (size_t i = 0; i < code.size(); ++i) {
    char offset[32];
    std::snprintf(offset, sizeof offset, "+0x%04zX", i * 16);
    ASSERT_EQ(code[i], "contents 2 " + std::string(offset) + pairs);
  }
  const std::vector<std::string> lines = run.Lines("line 2 ");
  ASSERT_EQ(lines.size(), 0x10000u / 2);
  for (size_t i = 0; i < lines.size(); ++i) {
    char expected[80];
    std::snprintf(expected, sizeof expected, "line 2 file=0 line=5 address=0x%06zX flags=0 function=0", i * 2);
    ASSERT_EQ(lines[i], expected);
  }
}

// On the memory devices the location counter is the address itself, in every kind of
// section: a section's address is its first label's value, its first line number's address
// and its header's address, and each register of a data section or byte of an initialised
// one is one address.
TEST(ObjectFile, MemoryDeviceSectionAddressIsTheCounter) {
  struct Case {
    const char* device;
    std::vector<std::string> sections;  // each header up to its size
    std::vector<std::string> symbols;
    std::vector<std::string> relocations;
    std::vector<std::string> lines;
  };
  // db 1, 2, 3 is three one-byte words on the 8-bit device, the words 0x0102 and 0x0300 on
  // the 16-bit one; dw is a byte on the 8-bit device (byte mode), a word on the other.
  const Case cases[] = {
      {"MEMDEV8",
       {"section 1 name=prog address=0x000010 virtual=0x000010 size=4",
        "section 2 name=.udata address=0x000020 virtual=0x000020 size=3",
        "section 3 name=.idata address=0x000000 virtual=0x000000 size=3",
        "section 4 name=.org_0 address=0x000040 virtual=0x000040 size=1"},
       {"symbol 4 name=start value=0x00000010 section=1 type=0 class=6 label aux=0",
        "symbol 5 name=next value=0x00000013 section=1 type=0 class=6 label aux=0",
        "symbol 8 name=v value=0x00000020 section=2 type=0 class=3 static aux=0",
        "symbol 9 name=w value=0x00000022 section=2 type=0 class=3 static aux=0",
        "symbol 12 name=i1 value=0x00000000 section=3 type=0 class=3 static aux=0",
        "symbol 13 name=i2 value=0x00000002 section=3 type=0 class=3 static aux=0",
        "symbol 16 name=at value=0x00000040 section=4 type=0 class=6 label aux=0"},
       {"relocation 1 offset=0x0003 symbol=4 start addend=0 kind=4 low"},
       {"line 1 file=0 line=3 address=0x000010 flags=0 function=0",
        "line 1 file=0 line=3 address=0x000011 flags=0 function=0",
        "line 1 file=0 line=3 address=0x000012 flags=0 function=0",
        "line 1 file=0 line=4 address=0x000013 flags=0 function=0",
        "line 4 file=0 line=12 address=0x000040 flags=0 function=0"}},
      {"MEMDEV16",
       {"section 1 name=prog address=0x000010 virtual=0x000010 size=6",
        "section 2 name=.udata address=0x000020 virtual=0x000020 size=3",
        "section 3 name=.idata address=0x000000 virtual=0x000000 size=3",
        "section 4 name=.org_0 address=0x000040 virtual=0x000040 size=2"},
       {"symbol 4 name=start value=0x00000010 section=1 type=0 class=6 label aux=0",
        "symbol 5 name=next value=0x00000014 section=1 type=0 class=6 label aux=0",
        "symbol 8 name=v value=0x00000020 section=2 type=0 class=3 static aux=0",
        "symbol 9 name=w value=0x00000022 section=2 type=0 class=3 static aux=0",
        "symbol 12 name=i1 value=0x00000000 section=3 type=0 class=3 static aux=0",
        "symbol 13 name=i2 value=0x00000002 section=3 type=0 class=3 static aux=0",
        "symbol 16 name=at value=0x00000040 section=4 type=0 class=6 label aux=0"},
       {"relocation 1 offset=0x0004 symbol=4 start addend=0 kind=8 data word"},
       {"line 1 file=0 line=3 address=0x000010 flags=0 function=0",
        "line 1 file=0 line=3 address=0x000012 flags=0 function=0",
        "line 1 file=0 line=4 address=0x000014 flags=0 function=0",
        "line 4 file=0 line=12 address=0x000040 flags=0 function=0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    const ObjectRun run = Assemble(std::string("\tprocessor ") + c.device +
                                   "\nprog\tCODE 0x10\nstart\tdb 1, 2, 3\nnext\tdw start\n"
                                   "\tUDATA 0x20\nv\tres 2\nw\tres 1\n"
                                   "\tIDATA\ni1\tdb 5, 6\ni2\tdb 7\n"
                                   "\tORG 0x40\nat\tdw 9\n\tEND\n");
    ASSERT_TRUE(run.objectMade) << run.Describe();
    EXPECT_TRUE(run.numbers.empty()) << run.Describe();
    std::vector<std::string> sections = run.Lines("section ");
    for (std::string& line : sections) line = line.substr(0, line.find(" contents="));
    EXPECT_EQ(sections, c.sections) << run.Describe();
    const std::vector<std::string> symbols = run.Lines("symbol ");
    for (const std::string& line : c.symbols)
      EXPECT_NE(std::find(symbols.begin(), symbols.end(), line), symbols.end()) << line << "\n" << run.Describe();
    EXPECT_EQ(run.Lines("relocation "), c.relocations) << run.Describe();
    EXPECT_EQ(run.Lines("line "), c.lines) << run.Describe();
  }
}

// 65 536 line numbers do not fit the section header's 16-bit count.
TEST(ObjectFile, SectionWithTooManyLineNumbersFailsTheRun) {
  const ObjectRun run = Assemble("\tprocessor K16E550\n\tCODE\n\tfill (nop), 0x20000\n\tEND\n");
  EXPECT_TRUE(run.numbers.empty()) << run.Describe();
  EXPECT_EQ(run.boxes, std::vector<std::string>{"Section \".code\" has more than 65535 relocations or line numbers."});
  EXPECT_TRUE(run.outcome.Failed);
  EXPECT_FALSE(run.objectMade);
}

// A symbol's section number is signed 16 bits: 32 767 sections are the most an object
// file holds. One more fails the run without an object file, before any number wraps.
TEST(ObjectFile, MoreSectionsThanTheSymbolsCanNumberFailTheRun) {
  auto source = [](int sections) {
    std::string text = "\tprocessor K14201\n";
    for (int i = 0; i < sections; ++i) text += "s" + std::to_string(i) + "\tCODE\n\tnop\n";
    return text + "\tEND\n";
  };
  const ObjectRun most = Assemble(source(32767));
  ASSERT_TRUE(most.objectMade) << most.Describe();
  EXPECT_TRUE(most.dump[0].starts_with("header magic=0x1234 sections=32767 "));
  EXPECT_EQ(most.Lines("section 32767 name=s32766 ").size(), 1u);
  // .file and its auxiliary entry, then each section's entry and its auxiliary entry.
  EXPECT_EQ(most.Lines("symbol 65534 name=s32766 value=0x00000000 section=32767 ").size(), 1u);

  const ObjectRun over = Assemble(source(32768));
  EXPECT_EQ(over.boxes, std::vector<std::string>{"The object file would hold 32768 sections, more than 32767."});
  EXPECT_TRUE(over.outcome.Failed);
  EXPECT_FALSE(over.objectMade);
}

// Bad input: an object file that cannot be created stops the run with its message; one
// left by an earlier run does not survive a failed run.
TEST(ObjectFile, UnwritableObjectFileStopsTheRun) {
  const ObjectRun run = Assemble("\tprocessor K14201\n\tCODE\n\tnop\n\tEND\n", "/o/nonexistent-korax-dir/x.O");
  EXPECT_EQ(run.boxes, std::vector<std::string>{"Couldn't open object file \"/nonexistent-korax-dir/x.O\"."});
  EXPECT_TRUE(run.outcome.Failed);
}

// A run cancelled halfway leaves neither an object file nor a part file.
TEST(ObjectFile, CancelledRunLeavesNothingBehind) {
  class CancellingFrontEnd final : public korax::SilentFrontEnd {
   public:
    // Cancels in pass 2, after the third statement.
    bool PumpMessages() override { return ++statements_ == 10; }

   private:
    int statements_ = 0;
  };
  TempDir dir;
  dir.Write("prog.asm", "\tprocessor K14201\n\tCODE\n\tnop\n\tnop\n\tnop\n\tEND\n");
  dir.Write("prog.O", "from an earlier run");
  {
    ScopedCurrentDirectory cd(dir.Path());
    CancellingFrontEnd ui;
    const korax::TRunOutcome outcome = korax::RunAssembly(ui, "korax prog.asm /o", "");
    EXPECT_TRUE(outcome.UserAbort);
  }
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(dir.Path())) files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"prog.ERR", "prog.LST", "prog.asm"}));
}

TEST(ObjectFile, FailedRunRemovesAnEarlierObjectFile) {
  const ObjectRun run =
      Assemble("\tprocessor K14201\n\tCODE\n\tgoto nowhere\n\tEND\n", "", {{"prog.O", "from an earlier run"}});
  EXPECT_EQ(run.numbers, std::vector<int>{113});
  EXPECT_FALSE(run.objectMade);
  EXPECT_EQ(run.files, (std::vector<std::string>{"prog.ERR", "prog.LST", "prog.asm"}));
}

// Object mode makes no hex file and no debug file: one of the run's names left by an
// earlier run goes, after a successful run as after a failed one, unless it is an input of
// the run.
TEST(ObjectFile, RunRemovesAStaleHexOrDebugFile) {
  for (const std::string stale : {"prog.HEX", "prog.COD"}) {
    SCOPED_TRACE(stale);
    const struct {
      const char* name;
      std::string body;  // after the processor line and CODE
      std::vector<int> numbers;
      std::vector<std::string> files;
    } cases[] = {
        {"successful", "\tnop\n", {}, {"prog.ERR", "prog.LST", "prog.O", "prog.asm"}},
        {"failed", "\tgoto nowhere\n", {113}, {"prog.ERR", "prog.LST", "prog.asm"}},
        // An include file of that name is refused, never read, and stays.
        {"include file", "\tinclude \"" + stale + "\"\n", {105}, {"prog.ERR", stale, "prog.LST", "prog.asm"}},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const ObjectRun run =
          Assemble("\tprocessor K14201\n\tCODE\n" + c.body + "\tEND\n", "", {{stale, ":00000001FF\n"}});
      EXPECT_EQ(run.numbers, c.numbers) << run.Describe();
      std::vector<std::string> files = c.files;
      std::sort(files.begin(), files.end());
      EXPECT_EQ(run.files, files);
    }
  }
}

TEST(ObjectFile, SuccessfulRunReplacesAnEarlierObjectFile) {
  const ObjectRun run = Assemble("\tprocessor K14201\n\tCODE\n\tnop\n\tEND\n", "", {{"prog.O", "stale"}});
  ASSERT_TRUE(run.objectMade);
  EXPECT_TRUE(run.dump[0].starts_with("header magic=0x1234 sections=1 ")) << run.Describe();
}

// The object file of prog.asm in dir assembled with /o, the parts' memory bound set to
// `bound` bytes; empty when the run made none.
std::string ObjectBytesWithPartBound(const TempDir& dir, size_t bound) {
  {
    ScopedCurrentDirectory cd(dir.Path());
    ScopedEnv epoch("SOURCE_DATE_EPOCH", kEpoch);
    RecordingFrontEnd ui;
    korax::Assembly a(&ui);
    a.obj.PartMemoryBound = bound;
    EXPECT_EQ(korax::Assemble(a, "korax prog.asm /o", ""), 0);
    EXPECT_TRUE(ui.diagnostics.empty());
    EXPECT_TRUE(ui.errorBoxes.empty());
  }
  return korax::test::ReadFile(dir.Path() / "prog.O");
}

// Four parts pass their first block. Kept in memory or spilled to a temporary file (at
// once, or after a block they kept), the parts make the same object file, and GLOBAL and
// the section sizes reach the entries wherever they are: in a block, in the file, in the
// buffer.
TEST(ObjectFile, PartsSpilledPastTheMemoryBoundMakeTheSameFile) {
  // Two code sections of 6 000 labels of 9 characters (the string table), each a GOTO to
  // itself (a relocation and a line number); the first and the last label made global.
  // The symbol table (216 126 bytes) fills two blocks, the string table and the line
  // numbers one each, the relocations one; the contents none.
  constexpr int kLabels = 6000;
  std::string source = "\tprocessor K14501\n";
  for (int half = 0; half < 2; ++half) {
    source += half == 0 ? "one\tCODE\n" : "two\tCODE\n";
    for (int i = half * kLabels; i < (half + 1) * kLabels; ++i) {
      char line[40];
      std::snprintf(line, sizeof line, "lbl_%05d\tgoto lbl_%05d\n", i, i);
      source += line;
    }
  }
  source += "\tGLOBAL lbl_00000, lbl_11999\n\tEND\n";

  TempDir dir;  // one for every run: the object file names the source with its directory
  dir.Write("prog.asm", source);
  const std::string kept = ObjectBytesWithPartBound(dir, korax::kPartMemoryBound);
  ASSERT_FALSE(kept.empty());
  // 0: every part spills at its first block. 70 000: the symbol table keeps its first block
  // and spills with its second, every other part spills at its first. 200 000: the string
  // table, the line numbers and the relocations stay in memory, the symbol table spills
  // with its second block.
  for (size_t bound : {size_t{0}, size_t{70000}, size_t{200000}}) {
    SCOPED_TRACE(bound);
    const std::string spilled = ObjectBytesWithPartBound(dir, bound);
    ASSERT_EQ(spilled.size(), kept.size());
    EXPECT_TRUE(spilled == kept);
  }

  std::string text, error;
  ASSERT_TRUE(korax::DumpObjectBytes(std::span(reinterpret_cast<const uint8_t*>(kept.data()), kept.size()), text,
                                     error))
      << error;
  // In the dump's order. Symbols: .file and its entry, then each section's entry and its
  // entry, then its labels (a long name shows its string-table offset, which depends on the
  // directory's name).
  const struct {
    const char* start;
    const char* end;
  } expected[] = {
      {"header magic=0x1234 sections=2 ", " symbols=12007 opthdr=16 flags=0x0000"},
      {"relocation 1 offset=0x2EDE symbol=6003 lbl_05999 addend=0 kind=2 goto", ""},
      {"relocation 2 offset=0x0000 symbol=6006 lbl_06000 addend=0 kind=2 goto", ""},
      {"line 2 file=0 line=12003 address=0x00176F flags=0 function=0", ""},
      {"aux 3 size=12000 nrelocs=6000 nlines=6000", ""},
      {"symbol 4 name=lbl_00000 (string ", ") value=0x00000000 section=1 type=0 class=2 external aux=0"},
      {"aux 6005 size=12000 nrelocs=6000 nlines=6000", ""},
      {"symbol 12005 name=lbl_11999 (string ", ") value=0x0000176F section=2 type=0 class=2 external aux=0"},
  };
  std::istringstream lines(text);
  std::vector<std::string> found;
  for (std::string line; std::getline(lines, line);)
    for (const auto& e : expected)
      if (line.starts_with(e.start) && line.ends_with(e.end)) found.push_back(e.start);
  std::vector<std::string> starts;
  for (const auto& e : expected) starts.push_back(e.start);
  EXPECT_EQ(found, starts);
}

// The dump refuses what is not a whole object file, without reading past its end.
TEST(ObjectDump, RefusesDamagedFiles) {
  TempDir dir;
  const struct {
    const char* name;
    std::string bytes;
    const char* problem;
  } cases[] = {
      {"empty.O", "", "too short for the file header at byte 0"},
      {"magic.O", std::string(36, '\0'), "not an object file (magic 0x0000) at byte 0"},
      // A header whose symbol table lies far beyond the end of the file.
      {"symtab.O",
       std::string("\x34\x12\0\0\0\0\0\0\xFF\xFF\0\0\x01\0\0\0\x10\0\0\0", 20) + std::string("\x78\x56", 2) +
           std::string(14, '\0'),
       "symbol table beyond the end of the file at byte 8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write(c.name, c.bytes);
    std::string text, error;
    EXPECT_FALSE(korax::DumpObjectFile(dir.File(c.name), text, error));
    EXPECT_EQ(error, "Object file \"" + dir.File(c.name) + "\" is damaged: " + c.problem + ".");
  }
  std::string text, error;
  EXPECT_FALSE(korax::DumpObjectFile(dir.File("missing.O"), text, error));
  EXPECT_EQ(error, "Couldn't open object file \"" + dir.File("missing.O") + "\".");
  // A directory, or a pipe without a writer, is refused before anything is read.
  std::filesystem::create_directory(dir.Path() / "d.O");
  EXPECT_FALSE(korax::DumpObjectFile(dir.File("d.O"), text, error));
  EXPECT_EQ(error, "Object file \"" + dir.File("d.O") + "\" is a directory.");
  ASSERT_EQ(::mkfifo(dir.File("fifo.O").c_str(), 0600), 0);
  EXPECT_FALSE(korax::DumpObjectFile(dir.File("fifo.O"), text, error));
  EXPECT_EQ(error, "Object file \"" + dir.File("fifo.O") + "\" is not a regular file.");
}

// Every cut and every byte overwritten of a real object file is read without reading past
// its end (the sanitizer build checks that): the dump either prints it or refuses it.
TEST(ObjectDump, SurvivesCutAndOverwrittenFiles) {
  TempDir dir;
  dir.Write("prog.asm", "\tprocessor K16E106\n\tEXTERN ext\nlong_section_name\tCODE\n\tgoto ext\n\tEND\n");
  {
    ScopedCurrentDirectory cd(dir.Path());
    RecordingFrontEnd ui;
    ASSERT_TRUE(korax::RunAssembly(ui, "korax prog.asm /o", "").Successful());
  }
  const std::string original = korax::test::ReadFile(dir.Path() / "prog.O");
  ASSERT_GT(original.size(), 100u);
  std::string text, error;
  auto dump = [&](const std::string& bytes) {
    dir.Write("damaged.O", bytes);
    const bool ok = korax::DumpObjectFile(dir.File("damaged.O"), text, error);
    EXPECT_TRUE(ok || !error.empty());
  };
  for (size_t n = 0; n < original.size(); ++n) dump(original.substr(0, n));
  for (size_t i = 0; i < original.size(); ++i) {
    std::string bytes = original;
    bytes[i] = '\xFF';
    dump(bytes);
  }
}

}  // namespace
