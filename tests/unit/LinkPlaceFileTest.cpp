// The placement file: its statements on a 14-bit link, every error with its line, and the
// reading of the file itself.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "../link/PlaceFixture.h"
#include "link/Memory.h"
#include "link/PlaceFile.h"

namespace korax {
namespace {

using test::AddObject;
using test::AddSection;
using test::DiagnosticTexts;
using test::UseDevice;

// K14302 (gpr0..gpr3, shared 0x70-0x7F) with a.O: .code (relocatable), .org_0 (absolute at
// 0), .udata; b.O: isr, tables.
void Fixture(TLink& link) {
  // The device has to be set first, because the default regions are computed from it. Sections
  // come last and are what the place statements are matched against.
  UseDevice(link, "K14302");
  BuildDefaultMemory(link);
  int32_t a = AddObject(link, "obj/a.O");
  int32_t b = AddObject(link, "b.O");
  AddSection(link, a, ".code", kSecCode, 4);
  AddSection(link, a, ".org_0", kSecCode, 2, 0x0000);
  AddSection(link, a, ".udata", kSecUninitData, 4);
  AddSection(link, b, "isr", kSecCode, 4);
  AddSection(link, b, "tables", kSecCode, 4);
}

TEST(LinkPlaceFile, TheStatements) {
  TLink link;
  Fixture(link);
  // The text also tries spaces around the dash of a range, a comment after a statement, a
  // wildcard, and a.O as a short name for obj/a.O.
  ASSERT_TRUE(ApplyPlacementText(link, "p.place",
                                 "# the example\n"
                                 "region  rom     code   0x0005-0x07FF\n"
                                 "region  gpr0    data   0x020-0x06F   # bank 0\n"
                                 "region  gpr1    data   0x0A0 - 0x0EF\n"
                                 "region  common  shared 0x070-0x07F\n"
                                 "reserve data 0xA0-0xA3\n"
                                 "\n"
                                 "place   isr     at 0x0004\n"
                                 "place   tables  in rom\n"
                                 "place   b.O:tab* in rom\n"
                                 "place   a.O:.udata in gpr1\n"))
      << DiagnosticTexts(link, lsError);
  // The code and data regions replaced the defaults of their kind; order: the defaults
  // kept, then the file's in file order.
  ASSERT_EQ(link.Regions.size(), 4u);
  // The six defaults of K14302 (program, gpr0 to gpr3 and shared) are all gone, since the file
  // declares regions of each of their kinds. That leaves the four from the file.
  EXPECT_EQ(link.Regions[0].Name, "rom");
  EXPECT_EQ(link.Regions[0].First, 0x0005u);
  EXPECT_EQ(link.Regions[0].Last, 0x07FFu);
  EXPECT_EQ(link.Regions[2].Name, "gpr1");
  EXPECT_EQ(link.Regions[2].First, 0xA0u);
  EXPECT_EQ(link.Regions[2].Last, 0xEFu);
  EXPECT_EQ(link.Regions[3].Kind, rkShared);
  EXPECT_TRUE(link.Regions[3].FromFile);
  ASSERT_EQ(link.Reserves.size(), 1u);
  EXPECT_FALSE(link.Reserves[0].Code);
  EXPECT_EQ(link.Reserves[0].First, 0xA0u);
  ASSERT_EQ(link.PlaceRules.size(), 4u);
  EXPECT_TRUE(link.PlaceRules[0].At);
  EXPECT_EQ(link.PlaceRules[0].Address, 4u);
  EXPECT_EQ(link.PlaceRules[0].Line, 8);
  EXPECT_EQ(link.PlaceRules[1].Region, "rom");
}

// Prefixes work as in C: 017 is octal, 1 * 8 + 7 = 15, and 08 is refused because 8 is no octal
// digit. 0xFFFFFFFF is the largest value accepted and one more is refused. The expected value is a
// long long so that -1 can mark a refusal beside the full 32-bit range.
TEST(LinkPlaceFile, Numbers) {
  struct {
    const char* text;
    long long value;  // -1: refused
  } const cases[] = {{"0x1F", 0x1F},  {"0X1f", 0x1F},       {"31", 31},  {"017", 15}, {"0", 0},
                     {"0xFFFFFFFF", 0xFFFFFFFF}, {"0x100000000", -1}, {"08", -1}, {"0x", -1},
                     {"1F", -1},      {"", -1},            {"-1", -1}, {"12a", -1}};
  for (const auto& c : cases) {
    auto v = ParsePlaceNumber(c.text);
    if (c.value < 0) EXPECT_FALSE(v.has_value()) << c.text;
    else EXPECT_EQ(v.value_or(12345), static_cast<uint32_t>(c.value)) << c.text;
  }
}

// Each row is applied to a new fixture and its first diagnostic is compared as a whole, line
// number included. With banks of 0x80 registers, 0x60-0x90 starts in bank 0 and ends in bank 1.
// Region d at 0x60-0x7F replaces the default data regions but not the shared one, so it still
// collides at 0x70.
TEST(LinkPlaceFile, Errors) {
  struct {
    const char* what;
    const char* text;
    const char* expected;  // the whole first error as "file:line: text"
  } const cases[] = {
      {"unknown keyword", "# ok\nsection x in y\n",
       "p.place:2: unknown keyword 'section' (region, reserve or place expected)"},
      {"no range", "region rom code\n",
       "p.place:1: region needs a name, a kind (code, data, shared or access) and FIRST-LAST"},
      {"unknown kind", "region rom flash 0-0x10\n",
       "p.place:1: unknown region kind 'flash' (code, data, shared or access expected)"},
      {"range without a dash", "region rom code 0x10\n",
       "p.place:1: bad range '0x10' (FIRST-LAST expected, FIRST not above LAST)"},
      {"range backwards", "region rom code 0x20-0x10\n",
       "p.place:1: bad range '0x20-0x10' (FIRST-LAST expected, FIRST not above LAST)"},
      {"range with a bad number", "reserve code 0x20-0x1G\n",
       "p.place:1: bad range '0x20-0x1G' (FIRST-LAST expected, FIRST not above LAST)"},
      {"range past program memory", "region rom code 0-0x800\n",
       "p.place:1: bad range 0x0000-0x0800: program memory ends at 0x07FF"},
      {"range past data memory", "reserve data 0x1F0-0x200\n",
       "p.place:1: bad range 0x01F0-0x0200: data memory ends at 0x01FF"},
      {"region crossing a bank", "\n\nregion big data 0x60-0x90\n",
       "p.place:3: region big 0x0060-0x0090 crosses a bank boundary (banks of 0x0080 registers)"},
      {"regions overlapping", "region a code 0-0xFF\nregion b code 0x80-0x1FF\n",
       "p.place:2: region b 0x0080-0x01FF overlaps region a 0x0000-0x00FF"},
      {"a region over a default region of another kind", "region d data 0x60-0x7F\n",
       "p.place:1: region d 0x0060-0x007F overlaps the default region shared 0x0070-0x007F"},
      {"a region declared twice", "region a code 0-0xFF\nregion a code 0x100-0x1FF\n",
       "p.place:2: region a is already declared on line 1"},
      {"unknown reserve kind", "reserve shared 0x70-0x7F\n",
       "p.place:1: unknown reserve kind 'shared' (code or data expected)"},
      {"place without in or at", "place isr 4\n", "p.place:1: place needs a section and 'in REGION' or 'at ADDRESS'"},
      {"place of a section no object has", "place nosuch in program\n",
       "p.place:1: place nosuch: no object has such a section"},
      {"place of another object's section", "place b.O:.code in program\n",
       "p.place:1: place b.O:.code: no object has such a section"},
      {"place in an unknown region", "place isr in rom\n", "p.place:1: place isr in rom: no such region"},
      {"place in a region of another kind", "place isr in gpr0\n",
       "p.place:1: place isr in gpr0: b.O(isr) needs a code region, gpr0 is a data region"},
      {"place at on an absolute section", "place .org_0 at 0x10\n",
       "p.place:1: place .org_0 at 0x0010: obj/a.O(.org_0) is absolute at 0x0000"},
      {"place at outside every region", "place isr at 0x900\n",
       "p.place:1: place isr at 0x0900: the address is in no code region (b.O(isr))"},
      {"place of data at a code address", "place .udata at 0x7F0\n",
       "p.place:1: place .udata at 0x07F0: the address is in no data region (obj/a.O(.udata))"},
      {"bad address", "place isr at four\n", "p.place:1: bad address 'four'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TLink link;
    Fixture(link);
    EXPECT_FALSE(ApplyPlacementText(link, "p.place", c.text));
    // front() on an empty list is undefined, so a row without a diagnostic has to stop here.
    ASSERT_FALSE(link.Diagnostics.empty());
    const TLinkDiagnostic& d = link.Diagnostics.front();
    EXPECT_EQ(d.Severity, lsError);
    EXPECT_EQ(d.Number, 0);
    EXPECT_EQ(d.Path + ":" + std::to_string(d.Line) + ": " + d.Text, c.expected);
  }
}

TEST(LinkPlaceFile, StatementLimits) {
  struct {
    const char* what;
    // A plain function pointer is enough, as the lambdas capture nothing.
    std::string (*line)(int i);
    int count;
    const char* expected;
  } const cases[] = {
      {"regions", [](int i) { return "region r" + std::to_string(i) + " code " + std::to_string(i) + "-" + std::to_string(i) + "\n"; },
       300, "p.place:257: too many regions (at most 256)"},
      {"reserves", [](int i) { return "reserve code " + std::to_string(i) + "-" + std::to_string(i) + "\n"; }, 300,
       "p.place:257: too many reserve statements (at most 256)"},
      {"place statements", [](int) { return std::string("place isr in program\n"); }, 1100,
       "p.place:1025: too many place statements (at most 1024)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text;
    for (int i = 0; i < c.count; ++i) text += c.line(i);
    TLink link;
    Fixture(link);
    EXPECT_FALSE(ApplyPlacementText(link, "p.place", text));
    ASSERT_FALSE(link.Diagnostics.empty());
    const TLinkDiagnostic& d = link.Diagnostics.front();
    EXPECT_EQ(d.Path + ":" + std::to_string(d.Line) + ": " + d.Text, c.expected);
  }
}

// Region c does not touch b, the line before it, but lies inside big, so comparing neighbours in
// file order would miss it. Region d starts at 0x100, right after big's last address 0x0FF, and is
// no overlap. Both errors are expected, so checking must go on after the first.
TEST(LinkPlaceFile, OverlapsAreReportedAtTheLaterLine) {
  TLink link;
  Fixture(link);
  EXPECT_FALSE(ApplyPlacementText(link, "p.place",
                                  "region big code 0x000-0x0FF\n"
                                  "region b code 0x010-0x01F\n"
                                  "region c code 0x080-0x08F\n"
                                  "region d code 0x100-0x1FF\n"));
  EXPECT_EQ(DiagnosticTexts(link, lsError),
            "p.place:2: region b 0x0010-0x001F overlaps region big 0x0000-0x00FF\n"
            "p.place:3: region c 0x0080-0x008F overlaps region big 0x0000-0x00FF\n");
}

// The last row places isr at 4, outside the declared 5-0x7FF but inside the default program region
// 0-0x7FF, and that is enough. An absolute section may be placed where it already is, so .org_0 at
// 0 passes while another address is an error.
TEST(LinkPlaceFile, AcceptedForms) {
  struct {
    const char* what;
    const char* text;
  } const cases[] = {
      {"comments and blank lines only", "# nothing\n\n   \t# more\n"},
      {"CR LF line ends", "region rom code 0x10-0x7FF\r\nplace isr in rom\r\n"},
      {"no final line end", "place isr at 4"},
      {"at an absolute section's own address", "place .org_0 at 0"},
      {"a pattern with a path", "place obj/a.O:.code in program\nplace a.O:.c* in program\n"},
      {"at an address the default model has although a region replaced it", "region rom code 5-0x7FF\nplace isr at 4\n"},
  };
  for (const auto& c : cases) {
    TLink link;
    Fixture(link);
    EXPECT_TRUE(ApplyPlacementText(link, "p.place", c.text)) << c.what << "\n" << DiagnosticTexts(link, lsError);
  }
}

// Arbitrary bytes, and statements cut or spliced at random, give messages, never a crash.
TEST(LinkPlaceFile, JunkIsRefusedCleanly) {
  // The pieces are mostly valid words, so that random text gets past the keyword and reaches the
  // later checks. The NUL is built with a length because the literal "\0" would convert to an
  // empty string.
  const std::string pieces[] = {"region", "reserve", "place", " ", "\t", "\n", "#", "-", "0x", "FFFFFFFF", "0",
                                "code",   "data",    "shared", "access", "in", "at", "isr", "*", ":", "a.O",
                                std::string(1, '\0'), "\r", "999999999999", "0x7FF"};
  // A fixed seed gives the same 300 texts in every run, so a failure can be repeated.
  uint32_t seed = 12345;
  // A linear congruential generator; unsigned overflow wraps and is well defined. Its low bits
  // repeat after few steps, which is why the bytes and pieces below are taken from higher bits.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int run = 0; run < 300; ++run) {
    std::string text;
    const int n = static_cast<int>(next() % 40);
    for (int i = 0; i < n; ++i) {
      // About one step in five adds a raw byte, the others a piece from the table.
      if (next() % 5 == 0) text += static_cast<char>(next() >> 16);
      else text += pieces[(next() >> 8) % std::size(pieces)];
    }
    TLink link;
    Fixture(link);
    const bool ok = ApplyPlacementText(link, "p.place", text);
    // The text may happen to be valid, so the test does not demand a refusal, only that the result
    // agrees with the error count.
    EXPECT_EQ(ok, link.Errors == 0) << text;
    // Holds for refused texts too: a backwards range must not be left in the region list.
    for (const TRegion& r : link.Regions) EXPECT_LE(r.First, r.Last);
  }
}

// No object in the fixture has a section called .cinit, yet a rule may name it once some object
// has initialised data.
TEST(LinkPlaceFile, CinitCanBePlacedWhenIdataExists) {
  TLink link;
  Fixture(link);
  EXPECT_FALSE(ApplyPlacementText(link, "p.place", "place .cinit in program\n"));
  // A second link is needed because the first keeps its error.
  TLink withData;
  Fixture(withData);
  // Added before the text is applied, since the rule is checked against the sections present at
  // that time.
  AddSection(withData, 0, ".idata", kSecInitData, 2);
  EXPECT_TRUE(ApplyPlacementText(withData, "p.place", "place .cinit in program\n"))
      << DiagnosticTexts(withData, lsError);
}

TEST(LinkPlaceFile, ReadingTheFile) {
  // mkdtemp writes the chosen name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char dir[] = "/tmp/kxp-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::filesystem::path base(dir);
  {
    // The unnamed streams are destroyed at the end of their statements, which closes the files
    // before they are read.
    std::ofstream(base / "good.place") << "region rom code 0x10-0x7FF\n";
    std::ofstream(base / "bad.place") << "region rom code 0x10-0x7FF\nbogus\n";
  }
  // The last row passes the directory itself, which exists but cannot be read as a file; it must
  // give the same message as a missing file.
  struct {
    std::string path;
    bool ok;
    std::string error;
  } const cases[] = {
      {(base / "good.place").string(), true, ""},
      {(base / "bad.place").string(), false, (base / "bad.place").string() + ":2: unknown keyword 'bogus'"},
      {(base / "missing.place").string(), false, "cannot read placement file " + (base / "missing.place").string()},
      {base.string(), false, "cannot read placement file " + base.string()},
  };
  for (const auto& c : cases) {
    TLink link;
    Fixture(link);
    EXPECT_EQ(ReadPlacementFile(link, c.path), c.ok) << c.path;
    const std::string errors = DiagnosticTexts(link, lsError);
    // A good file must leave no error at all, while for the others the expected text only has to
    // occur among the errors.
    if (c.ok) EXPECT_EQ(errors, "");
    else EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
  }
  // Reached even when a row fails, because the checks in the loop do not end the test.
  std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace korax
