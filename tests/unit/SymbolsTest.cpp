// The symbol table: redefinition rules, pass-2 checks, order, name cuts, macro-local
// lookup, purges, cross-reference entries, and the name order of the walks.
#include "symbols/Symbols.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "base/NameHash.h"
#include "output/CodFile.h"
#include "output/Lister.h"
#include "source/Substitute.h"

namespace korax {
namespace {

class SymbolsTest : public ::testing::Test {
 protected:
  void SetUp() override { test::StartPass2(a); }

  std::vector<std::string> Names() {
    std::vector<std::string> names;
    ForEachSymbol(a, [&](TSymbol& s) { names.push_back(s.Name); });
    return names;
  }

  test::RecordingFrontEnd fe;
  Assembly a{&fe};
};

TEST_F(SymbolsTest, RedefinitionRulesPerKind) {
  struct Case {
    TSymbolKind firstKind;
    int32_t firstValue;
    TSymbolKind secondKind;
    int32_t secondValue;
    std::vector<int> diagnostics;
    TSymbolKind kindAfter;
    int32_t valueAfter;
  };
  const Case cases[] = {
      {skConstant, 5, skConstant, 5, {}, skConstant, 5},
      {skConstant, 5, skConstant, 6, {115}, skConstant, 5},
      {skConstant, 5, skVariable, 5, {}, skVariable, 5},
      {skVariable, 1, skVariable, 2, {}, skVariable, 2},
      {skVariable, 2, skConstant, 3, {}, skConstant, 3},
      {skAddress, 0x10, skAddress, 0x10, {}, skAddress, 0x10},
      {skAddress, 0x10, skAddress, 0x11, {116}, skAddress, 0x10},
      {skAddress, 0x10, skConstant, 0x10, {}, skAddress, 0x10},
      {skAddress, 0x10, skConstant, 0x20, {116}, skAddress, 0x10},
      {skAddress, 0x10, skLocal, 0, {}, skAddress, 0x10},
      {skExternal, 0, skAddress, 4, {115}, skExternal, 0},
      {skExternal, 0, skExternal, 0, {}, skExternal, 0},
      {skLocal, 0, skAddress, 5, {}, skAddress, 5},
      {skMacro, 1, skMacro, 1, {}, skMacro, 1},
      {skDefine, 0, skVariable, 3, {}, skVariable, 3},
      {skConstant, 0, skGlobal, 0, {156}, skConstant, 0},
      {skVariable, 4, skGlobal, 0, {156}, skVariable, 4},
      {skAddress, 8, skGlobal, 0, {}, skAddress, 8},
  };
  for (const Case& c : cases) {
    FreeSymbolTable(a);
    DefineSymbol(a, "X", c.firstKind, c.firstValue);
    fe.diagnostics.clear();
    DefineSymbol(a, "X", c.secondKind, c.secondValue);
    SCOPED_TRACE(std::to_string(c.firstKind) + " then " + std::to_string(c.secondKind));
    EXPECT_EQ(fe.Numbers(), c.diagnostics);
    TSymbol* s = FindSymbolExact(a, "X");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Kind, c.kindAfter);
    EXPECT_EQ(s->Value, c.valueAfter);
  }
}

TEST_F(SymbolsTest, DiagnosticDetails) {
  DefineSymbol(a, "X", skConstant, 5);
  DefineSymbol(a, "X", skConstant, 6);
  DefineSymbol(a, "L", skAddress, 1);
  DefineSymbol(a, "L", skAddress, 2);
  DefineSymbol(a, "none", skGlobal, 0);
  std::string name = "missing";
  EXPECT_EQ(SymbolValue(a, name), 0);
  ASSERT_EQ(fe.Numbers(), (std::vector<int>{115, 116, 113, 113}));
  EXPECT_EQ(fe.diagnostics[0].text,
            "Duplicate label (\"X\" or redefining symbol that cannot be redefined)");
  EXPECT_EQ(fe.diagnostics[1].text, "Address label duplicated or different in second pass (L)");
  EXPECT_EQ(fe.diagnostics[2].text, "Symbol not previously defined (none)");
  EXPECT_EQ(fe.diagnostics[3].text, "Symbol not previously defined (missing)");
  EXPECT_EQ(FindSymbolExact(a, "none"), nullptr);
}

TEST_F(SymbolsTest, IllegalNamesDefineNothing) {
  DefineSymbol(a, "9abc", skAddress, 0);
  DefineSymbol(a, "High", skVariable, 0);
  DefineSymbol(a, "low", skConstant, 0);
  DefineSymbol(a, "", skConstant, 0);
  EXPECT_EQ(fe.Numbers(), (std::vector<int>{121, 121, 121, 121}));
  EXPECT_EQ(a.symbols.Count, 0);
  // Substitution names are checked leniently, so LOW is one.
  fe.diagnostics.clear();
  DefineSymbol(a, "low", skDefine, 0);
  DefineSymbol(a, ".udata_shared", skSection, 0);
  EXPECT_TRUE(fe.diagnostics.empty());
  EXPECT_EQ(a.symbols.Count, 2);
}

TEST_F(SymbolsTest, NamesAreCutTo32Characters) {
  const std::string first = std::string(32, 'N') + "_FIRST__";
  const std::string second = std::string(32, 'N') + "_SECOND_";
  DefineSymbol(a, first, skAddress, 0x10);
  DefineSymbol(a, second, skAddress, 0x11);
  EXPECT_EQ(fe.Numbers(), std::vector<int>{116});
  EXPECT_EQ(Names(), std::vector<std::string>{std::string(32, 'N')});
  EXPECT_NE(FindSymbolExact(a, second), nullptr);
}

TEST_F(SymbolsTest, CaseMatters) {
  DefineSymbol(a, "Loop", skAddress, 1);
  DefineSymbol(a, "LOOP", skAddress, 2);
  EXPECT_TRUE(fe.diagnostics.empty());
  EXPECT_EQ(FindSymbolExact(a, "Loop")->Value, 1);
  EXPECT_EQ(FindSymbolExact(a, "LOOP")->Value, 2);
}

TEST_F(SymbolsTest, WalkIsInByteOrder) {
  for (const char* n : {"a", "\xC0x", "ABC", "_a", "AC", "B", "AB", "?q"}) DefineSymbol(a, n, skVariable, 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"?q", "AB", "ABC", "AC", "B", "_a", "a", "\xC0x"}));
}

// A table large enough for the radix sort of the names' first eight bytes: names that
// share those bytes are put in order by the rest of them.
TEST_F(SymbolsTest, LargeWalkOrdersNamesThatShareTheirFirstEightBytes) {
  std::vector<std::string> expected = {"A", "LONGNAM", "LONGNAME"};
  for (int i = 0; i < 70; ++i) expected.push_back("LONGNAME" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  expected.push_back("LONGNAMF");
  expected.push_back("\xC0");
  // Defined from the middle outwards, in neither order.
  std::vector<std::string> defined = {"\xC0", "LONGNAME", "LONGNAMF", "A", "LONGNAM"};
  for (int i = 0; i < 35; ++i) {
    defined.push_back(expected[3 + 35 + i]);
    defined.push_back(expected[3 + 34 - i]);
  }
  for (const std::string& n : defined) DefineSymbol(a, n, skVariable, 0);
  EXPECT_EQ(Names(), expected);
}

// A table of thousands of names of every length from 1 to 12, many sharing their first
// bytes, in a scattered order: the walk gives them in byte order, as a sort of the names
// themselves does.
TEST_F(SymbolsTest, WalkOfAThousandsOfNamesIsInByteOrder) {
  const std::string starts[] = {"L", "LOOP", "_x", "Z", "a\xC0", "LONGNAME", "LONGNAMEX"};
  std::vector<std::string> names;
  for (const std::string& start : starts)
    for (int i = 0; i < 700; ++i) names.push_back(start + std::to_string((i * 7) % 1000));
  std::vector<std::string> scattered;
  for (size_t k = 0; k < names.size(); ++k) scattered.push_back(names[(k * 2003) % names.size()]);
  for (const std::string& n : scattered) DefineSymbol(a, n, skVariable, 0);
  EXPECT_TRUE(fe.diagnostics.empty());
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end());  // std::string compares bytes as unsigned
  EXPECT_EQ(Names(), expected);
  // Names defined after a walk are merged into the order the walk left.
  fe.diagnostics.clear();
  for (const char* n : {"LOOP5000", "A", "\xFE", "LONGNAME"}) {
    DefineSymbol(a, n, skVariable, 0);
    if (std::find(expected.begin(), expected.end(), n) == expected.end()) expected.push_back(n);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_TRUE(fe.diagnostics.empty());
  EXPECT_EQ(Names(), expected);
}

TEST_F(SymbolsTest, LabelsTakeTheWordAddressOnWordAddressedCores) {
  a.target.LocationCounter = 0x20;
  DefineLabelHere(a, "w");
  a.target.AddressesPerWord = 2;
  DefineLabelHere(a, "b");
  EXPECT_EQ(FindSymbolExact(a, "w")->Value, 0x10);
  EXPECT_EQ(FindSymbolExact(a, "b")->Value, 0x20);
  EXPECT_EQ(FindSymbolExact(a, "b")->Kind, skAddress);
}

TEST_F(SymbolsTest, MacroLocalLookup) {
  SetExpansionId(a, 1, 7);
  DefineSymbol(a, "loop", skAddress, 1);
  DefineSymbol(a, "_7loop", skLocal, 2);
  DefineSymbol(a, "top", skAddress, 3);
  DefineSymbol(a, "_0top", skLocal, 4);

  std::string name = "loop";
  EXPECT_EQ(FindSymbol(a, name)->Value, 1);
  EXPECT_EQ(FindSymbol(a, name)->Name, "loop");
  name = "top";
  EXPECT_EQ(FindSymbol(a, name)->Value, 4);
  EXPECT_EQ(FindSymbol(a, name)->Name, "_0top");

  a.expansion.MacroDepth = 1;
  name = "loop";
  EXPECT_EQ(FindSymbol(a, name)->Value, 2);
  EXPECT_EQ(FindSymbol(a, name)->Name, "_7loop");
  name = "top";
  EXPECT_EQ(FindSymbol(a, name)->Value, 4);
  EXPECT_EQ(SymbolKind(a, "loop"), skLocal);
  EXPECT_EQ(SymbolKind(a, "nothing"), skUndefined);

  // A definition inside the expansion reaches the local symbol.
  DefineSymbol(a, "loop", skLocal, 9);
  EXPECT_EQ(FindSymbolExact(a, "_7loop")->Value, 9);
  EXPECT_EQ(FindSymbolExact(a, "loop")->Value, 1);

  // IFDEF looks the name up as written.
  a.expansion.MacroDepth = 0;
  DefineSymbol(a, "_0only", skLocal, 0);
  EXPECT_FALSE(IsSymbolDefined(a, "only"));
  EXPECT_TRUE(IsSymbolDefined(a, "_0only"));
  EXPECT_TRUE(fe.diagnostics.empty());
}

// Whether a name can stand for a local form follows the local forms defined and removed,
// also when many endings share the filter that turns most names away.
TEST_F(SymbolsTest, LocalLookupFollowsRemovedLocalForms) {
  DefineSymbol(a, "skip", skAddress, 1);
  a.expansion.MacroDepth = 1;
  SetExpansionId(a, 1, 5);
  for (int i = 0; i < 3000; ++i) DefineSymbol(a, "_6e" + std::to_string(i), skLocal, i);
  DefineSymbol(a, "_5skip", skLocal, 2);
  std::string name = "skip";
  EXPECT_EQ(FindSymbol(a, name)->Value, 2);
  EXPECT_EQ(FindSymbol(a, name)->Name, "_5skip");

  DeleteSymbol(a, "_5skip");
  name = "skip";
  EXPECT_EQ(FindSymbol(a, name)->Value, 1);
  EXPECT_EQ(FindSymbol(a, name)->Name, "skip");

  SetExpansionId(a, 1, 6);
  name = "e2999";
  EXPECT_EQ(FindSymbol(a, name)->Value, 2999);
  EXPECT_EQ(FindSymbol(a, name)->Name, "_6e2999");
  a.expansion.ExpansionCounter = 6;
  PurgeLocalLabels(a);  // every local form goes
  EXPECT_EQ(a.symbols.LocalForms, 0);
  DefineSymbol(a, "e2999", skConstant, 7);
  DefineSymbol(a, "_6skip", skLocal, 3);  // a local form again
  name = "e2999";
  EXPECT_EQ(FindSymbol(a, name)->Value, 7);
  EXPECT_EQ(FindSymbol(a, name)->Name, "e2999");
  name = "skip";
  EXPECT_EQ(FindSymbol(a, name)->Value, 3);
  EXPECT_EQ(FindSymbol(a, name)->Name, "_6skip");
  EXPECT_TRUE(fe.diagnostics.empty());
}

// A use inside an expansion is qualified by the number that expansion has now, also when a
// later expansion at the same depth has fewer digits than an earlier one.
TEST_F(SymbolsTest, LocalLookupFollowsTheExpansionNumberOfItsDepth) {
  DefineSymbol(a, "_123lp", skLocal, 1);
  DefineSymbol(a, "_7lp", skLocal, 2);
  DefineSymbol(a, "_45lp", skLocal, 3);
  DefineSymbol(a, "_0lp", skLocal, 4);
  DefineSymbol(a, "_9lp", skLocal, 5);
  DefineSymbol(a, "_10lp", skLocal, 6);
  DefineSymbol(a, "_100lp", skLocal, 7);
  DefineSymbol(a, "_101lp", skLocal, 8);
  DefineSymbol(a, "_8lp", skLocal, 9);
  struct Case {
    int depth;
    int32_t id;     // given to that depth
    int32_t value;  // of the symbol found for "lp"
    const char* name;
  } cases[] = {
      {1, 123, 1, "_123lp"}, {1, 7, 2, "_7lp"}, {2, 45, 3, "_45lp"},
      {1, 123, 1, "_123lp"},  // depth 2 still has 45; depth 1 asked
      {1, 99, 4, "_0lp"},     // no "_99lp": the top level's
      // The next number at a depth, carrying into one digit more or not.
      {1, 100, 7, "_100lp"}, {1, 101, 8, "_101lp"}, {2, 8, 9, "_8lp"}, {2, 9, 5, "_9lp"},
      {2, 10, 6, "_10lp"},   {1, 102, 4, "_0lp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetExpansionId(a, c.depth, c.id);
    a.expansion.MacroDepth = c.depth;
    std::string name = "lp";
    const TSymbol* s = FindSymbol(a, name);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Value, c.value);
    EXPECT_EQ(s->Name, c.name);
  }
}

TEST_F(SymbolsTest, PlacementOfUndefinedNames) {
  int32_t section = 5, object = 5;
  std::string name = "nothing";
  SymbolPlacement(a, name, section, object);
  EXPECT_EQ(section, -1);
  EXPECT_EQ(object, -1);
  DefineSymbol(a, "lab", skAddress, 0);
  name = "lab";
  SymbolPlacement(a, name, section, object);
  EXPECT_EQ(section, 0);
  EXPECT_EQ(object, 0);
}

TEST_F(SymbolsTest, DeleteSymbolFindsLocalForms) {
  DefineSymbol(a, "keep", skDefine, 0);
  DefineSymbol(a, "_0gone", skDefine, 0);
  DeleteSymbol(a, "gone");
  DeleteSymbol(a, "absent");
  EXPECT_EQ(Names(), std::vector<std::string>{"keep"});
  EXPECT_EQ(a.symbols.Count, 1);
}

TEST_F(SymbolsTest, PurgeForPass2KeepsLabelsConstantsExternalsAndSections) {
  const TSymbolKind kinds[] = {skAddress, skConstant, skDefineWithParams, skMacro, skDefine,
                           skLocal,   skVariable, skExternal,         skSection};
  for (TSymbolKind k : kinds) DefineSymbol(a, "S" + std::to_string(k), k, k);
  PurgeForPass2(a);
  EXPECT_EQ(Names(), (std::vector<std::string>{"S140", "S142", "S46", "S47"}));
  EXPECT_EQ(a.symbols.Count, 4);
  EXPECT_EQ(FindSymbolExact(a, "S47")->Value, 47);
}

TEST_F(SymbolsTest, PurgeLocalLabelsRemovesNamesOfExpansionNumbers) {
  a.expansion.ExpansionCounter = 3;
  for (const char* n : {"_0start", "_3x", "_4x", "_12y", "_x", "plain", "_"}) DefineSymbol(a, n, skAddress, 0);
  PurgeLocalLabels(a);
  // "_12y" starts with "_1", a number of the range; "_4x" does not.
  EXPECT_EQ(Names(), (std::vector<std::string>{"_", "_4x", "_x", "plain"}));
  // The local form left is still found through its ending; the one removed is not.
  EXPECT_EQ(a.symbols.LocalForms, 1);
  DefineSymbol(a, "y", skConstant, 2);
  a.expansion.MacroDepth = 1;
  SetExpansionId(a, 1, 12);
  std::string name = "y";
  EXPECT_EQ(FindSymbol(a, name)->Value, 2);
  EXPECT_EQ(FindSymbol(a, name)->Name, "y");
  SetExpansionId(a, 1, 4);
  name = "x";
  ASSERT_NE(FindSymbol(a, name), nullptr);
  EXPECT_EQ(FindSymbol(a, name)->Name, "_4x");
}

// The top level's forms ("_0" and a name) are asked for only while one exists: they come
// and go with their definitions, and one whose name goes on with a digit counts as well.
TEST_F(SymbolsTest, TopLevelFormsAreFoundWhileTheyExist) {
  DefineSymbol(a, "x", skConstant, 1);
  DefineSymbol(a, "_3x", skLocal, 3);  // another expansion's form: a local form exists
  a.expansion.MacroDepth = 1;
  SetExpansionId(a, 1, 4);
  const auto argument = [&](const char* text) {
    std::string t = text;
    QualifyLocalLabels(a, t);  // a call from the top level
    return t;
  };
  const auto found = [&](const char* name) {
    const TSymbol* s = FindSymbol(a, name);
    return s ? s->Name : std::string("(none)");
  };
  EXPECT_EQ(argument("x+1"), "x+1");
  EXPECT_EQ(found("x"), "x");
  DefineSymbol(a, "_0x", skLocal, 0);
  EXPECT_EQ(argument("x+1"), "_0x+1");
  EXPECT_EQ(found("x"), "_0x");
  DeleteSymbol(a, "_0x");
  EXPECT_EQ(argument("x+1"), "x+1");
  EXPECT_EQ(found("x"), "x");
  EXPECT_EQ(found("5y"), "(none)");
  DefineSymbol(a, "_05y", skLocal, 0);
  EXPECT_EQ(found("5y"), "_05y");
  a.expansion.ExpansionCounter = 4;
  PurgeLocalLabels(a);  // "_05y" and "_3x" go
  EXPECT_EQ(found("5y"), "(none)");
  DefineSymbol(a, "_0x", skLocal, 0);
  EXPECT_EQ(argument("x"), "_0x");
  EXPECT_TRUE(fe.diagnostics.empty());
}

TEST_F(SymbolsTest, QualifyLocalLabelsUsesTheCallingExpansion) {
  a.expansion.MacroDepth = 2;
  SetExpansionId(a, 1, 4);
  SetExpansionId(a, 2, 5);
  DefineSymbol(a, "_4cnt", skLocal, 0);
  DefineSymbol(a, "_5other", skLocal, 0);
  std::string text = "cnt+1, 'cnt', other,cnt";
  QualifyLocalLabels(a, text);
  EXPECT_EQ(text, "_4cnt+1, 'cnt', other,_4cnt");

  std::string longText = "cnt," + std::string(195, 'x');
  QualifyLocalLabels(a, longText);
  EXPECT_EQ(longText, "_4cnt," + std::string(194, 'x'));
  EXPECT_EQ(fe.Numbers(), std::vector<int>{148});

  // A long word is found through the first 32 characters of its qualified form, and the
  // whole qualified word replaces it.
  const std::string word(31, 'w');
  DefineSymbol(a, "_4" + word, skLocal, 0);  // stored as "_4" and 30 w's
  std::string argument = word + "+1";
  QualifyLocalLabels(a, argument);
  EXPECT_EQ(argument, "_4" + word + "+1");
}

TEST_F(SymbolsTest, ReferencesOneEntryPerLineFirstMarkKept) {
  a.options.XrefFileName = "T.XRF";
  a.cursor.ListFileNumber = 0;
  a.cursor.ListLineNumber = 5;
  DefineSymbol(a, "L", skAddress, 0);
  std::string name = "L";
  SymbolValue(a, name);
  a.cursor.ListLineNumber = 6;
  SymbolValue(a, name);
  SymbolValue(a, name);
  a.cursor.ListFileNumber = 1;
  a.cursor.ListLineNumber = 5;
  IsSymbolDefined(a, "L");
  a.cursor.ListFileNumber = 0;
  SymbolValue(a, name);  // line 5 of file 0 again, after other lines

  std::vector<std::string> entries;
  for (TSymbolRef* r = FindSymbolExact(a, "L")->References; r; r = r->Next)
    entries.push_back(std::to_string(r->FileNumber) + ":" + std::to_string(r->Line) + r->Mark);
  EXPECT_EQ(entries, (std::vector<std::string>{"0:5*", "0:6.", "1:5."}));

  // A symbol deleted and defined again starts a new list.
  DeleteSymbol(a, "L");
  DefineSymbol(a, "L", skVariable, 0);
  ASSERT_NE(FindSymbolExact(a, "L")->References, nullptr);
  EXPECT_EQ(FindSymbolExact(a, "L")->References->Mark, '*');
}

TEST_F(SymbolsTest, NoReferencesInPassOneOrWithoutCrossReferenceFile) {
  DefineSymbol(a, "A1", skAddress, 0);
  a.options.XrefFileName = "T.XRF";
  test::StartPass1(a);
  DefineSymbol(a, "A2", skAddress, 0);
  EXPECT_EQ(FindSymbolExact(a, "A1")->References, nullptr);
  EXPECT_EQ(FindSymbolExact(a, "A2")->References, nullptr);
}

// The listing's symbol table: names padded to 34 columns, in byte order, a substitution
// with its text, a macro with none, and no macro-local names after the purge.
TEST_F(SymbolsTest, ListedSymbolTable) {
  const std::filesystem::path dir = test::MakeTempDir("korax-sym");
  ASSERT_FALSE(dir.empty());
  a.options.SourceFileName = "/w/T.ASM";
  OpenListingFile(a, (dir / "T.LST").string());
  CreateLineInfoFile(a);
  ASSERT_FALSE(a.Aborted);

  DefineSymbol(a, "a", skVariable, -1);
  DefineSymbol(a, "_a", skConstant, 0x2A);
  DefineSymbol(a, "B", skAddress, 0x12345);
  DefineSymbol(a, "_0start", skAddress, 0);
  DefineText(a, "DEF", "", "0x10 + 1", true);
  DefineSymbol(a, "MAC", skMacro, 1);
  a.expansion.ExpansionCounter = 0;
  PurgeLocalLabels(a);
  ListSymbolTable(a);
  EXPECT_EQ(a.cursor.ListLineFlags, 2);
  CloseListingFile(a);

  std::ifstream in(dir / "T.LST", std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  std::filesystem::remove_all(dir);
  const std::string text = content.str();
  const std::string heading = "SYMBOL TABLE\r\n  LABEL" + std::string(27, ' ') + "  VALUE \r\n\r\n";
  size_t at = text.find(heading);
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_EQ(text.substr(at + heading.size()),
            "B                                 00012345\r\n"
            "DEF                               0x10 + 1\r\n"
            "MAC                               \r\n"
            "_a                                0000002A\r\n"
            "a                                 FFFFFFFF\r\n");
}

TEST_F(SymbolsTest, HundredThousandLabelsWalkInNameOrder) {
  const int n = 100000;
  // Defined in descending order, the reverse of the walk's.
  for (int i = n - 1; i >= 0; --i) {
    a.target.LocationCounter = 2 * i;
    DefineLabelHere(a, "L" + std::to_string(1000000 + i));
  }
  ASSERT_EQ(a.symbols.Count, n);
  std::vector<std::string> names = Names();
  ASSERT_EQ(names.size(), static_cast<size_t>(n));
  EXPECT_EQ(names.front(), "L1000000");
  EXPECT_EQ(names.back(), "L1099999");
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

  // Deleting every other one, then defining more, keeps the walk in order: names after
  // a walk join those sorted before it.
  for (int i = 0; i < n; i += 2) DeleteSymbol(a, "L" + std::to_string(1000000 + i));
  EXPECT_EQ(a.symbols.Count, n / 2);
  DefineSymbol(a, "M", skConstant, 3);
  DefineSymbol(a, "L1000000x", skConstant, 2);
  DefineSymbol(a, "L100000", skConstant, 1);
  DefineSymbol(a, "L0", skConstant, 0);
  names = Names();
  ASSERT_EQ(names.size(), static_cast<size_t>(n / 2 + 4));
  EXPECT_EQ(names[0], "L0");
  EXPECT_EQ(names[1], "L100000");  // a prefix comes before the names it starts
  EXPECT_EQ(names[2], "L1000000x");
  EXPECT_EQ(names[3], "L1000001");
  EXPECT_EQ(names[4], "L1000003");
  EXPECT_EQ(names[names.size() - 2], "L1099999");
  EXPECT_EQ(names.back(), "M");
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(FindSymbolExact(a, "L1000001")->Value, 1);
  EXPECT_EQ(FindSymbolExact(a, "L1000000"), nullptr);
  EXPECT_TRUE(fe.diagnostics.empty());
}

TEST_F(SymbolsTest, PurgesAndDeletionsKeepTheWalkInOrder) {
  for (int i = 0; i < 1000; ++i)
    DefineSymbol(a, "V" + std::to_string(i), i % 3 ? skVariable : skConstant, i);
  EXPECT_EQ(Names().size(), 1000u);  // a walk before the purge sorts them all
  DefineSymbol(a, "A", skConstant, 0);  // and these come after that walk
  DefineSymbol(a, "W", skVariable, 0);
  DeleteSymbol(a, "V3");
  PurgeForPass2(a);
  EXPECT_EQ(a.symbols.Count, 334);  // A, and V0, V6, ..., V996 but V3
  const std::vector<std::string> names = Names();
  ASSERT_EQ(names.size(), 334u);
  EXPECT_EQ(names[0], "A");
  EXPECT_EQ(names[1], "V0");
  EXPECT_EQ(names[2], "V102");
  EXPECT_EQ(names.back(), "V999");
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

// Every symbol of the table is in the hash index exactly once, and nothing else is.
void ExpectIndexMatchesTree(Assembly& a) {
  size_t indexed = 0;
  for (const TSymbolSlot& slot : a.symbols.Slots)
    if (slot.Record) ++indexed;
  EXPECT_EQ(indexed, static_cast<size_t>(a.symbols.Count));
  ForEachSymbol(a, [&](TSymbol& s) { EXPECT_EQ(FindSymbolExact(a, s.Name), &s) << s.Name; });
}

TEST_F(SymbolsTest, HashIndexFollowsInsertDeleteAndPurges) {
  // Enough names to double the buckets several times, with macro-local forms among them.
  for (int i = 0; i < 5000; ++i) {
    const std::string n = std::to_string(i);
    DefineSymbol(a, "V" + n, i % 3 ? skVariable : skConstant, i);
    if (i % 10 == 0) DefineSymbol(a, "_" + std::to_string(i % 7) + "loc" + n, skLocal, i);
  }
  ExpectIndexMatchesTree(a);
  EXPECT_EQ(FindSymbolExact(a, "V4999")->Value, 4999);
  EXPECT_EQ(FindSymbolExact(a, "_3loc10")->Value, 10);  // 10 % 7 == 3

  for (int i = 0; i < 5000; i += 4) DeleteSymbol(a, "V" + std::to_string(i));
  EXPECT_EQ(FindSymbolExact(a, "V0"), nullptr);
  EXPECT_EQ(FindSymbolExact(a, "V4"), nullptr);
  ExpectIndexMatchesTree(a);

  // Local forms of expansions 0..2 go; those of 3..6 stay.
  a.expansion.ExpansionCounter = 2;
  PurgeLocalLabels(a);
  EXPECT_EQ(FindSymbolExact(a, "_0loc0"), nullptr);
  EXPECT_EQ(FindSymbolExact(a, "_2loc30"), nullptr);  // 30 % 7 == 2
  ASSERT_NE(FindSymbolExact(a, "_3loc10"), nullptr);
  ExpectIndexMatchesTree(a);

  PurgeForPass2(a);  // the variables and local forms go, the constants stay
  EXPECT_EQ(FindSymbolExact(a, "V1"), nullptr);
  EXPECT_EQ(FindSymbolExact(a, "_3loc10"), nullptr);
  EXPECT_EQ(FindSymbolExact(a, "V3")->Value, 3);
  ExpectIndexMatchesTree(a);

  // A name defined again after its removal is found once, with its new value.
  DefineSymbol(a, "V1", skVariable, 77);
  EXPECT_EQ(FindSymbolExact(a, "V1")->Value, 77);
  ExpectIndexMatchesTree(a);
  EXPECT_TRUE(fe.diagnostics.empty());

  FreeSymbolTable(a);
  EXPECT_EQ(FindSymbolExact(a, "V3"), nullptr);
  DefineSymbol(a, "AFTER", skConstant, 1);
  EXPECT_EQ(FindSymbolExact(a, "AFTER")->Value, 1);
}

// Two different names of the same 32-bit hash, found by search (the hash is fixed, so the
// pair is the same on every run).
std::pair<std::string, std::string> NamesOfOneHash() {
  std::unordered_map<uint32_t, std::string> seen;
  for (int i = 0;; ++i) {
    std::string n = "H" + std::to_string(i);
    auto [it, fresh] = seen.emplace(HashName(n), n);
    if (!fresh) return {it->second, n};
  }
}

TEST_F(SymbolsTest, RecentLookupsFollowRemovalsAndNamesOfOneHash) {
  const auto [x, y] = NamesOfOneHash();
  ASSERT_NE(x, y);
  DefineSymbol(a, x, skConstant, 1);
  DefineSymbol(a, y, skConstant, 2);
  // Found in turn: each lookup finds its own name where the other was found last.
  for (int round = 0; round < 2; ++round) {
    ASSERT_NE(FindSymbolExact(a, x), nullptr);
    EXPECT_EQ(FindSymbolExact(a, x)->Value, 1);
    ASSERT_NE(FindSymbolExact(a, y), nullptr);
    EXPECT_EQ(FindSymbolExact(a, y)->Value, 2);
  }
  DeleteSymbol(a, y);
  EXPECT_EQ(FindSymbolExact(a, y), nullptr);
  EXPECT_EQ(FindSymbolExact(a, x)->Value, 1);

  // A removed symbol is not found after it was found last, also when its record is taken
  // by the next symbol defined.
  DefineSymbol(a, "V", skVariable, 3);
  EXPECT_EQ(FindSymbolExact(a, "V")->Value, 3);
  DeleteSymbol(a, "V");
  EXPECT_EQ(FindSymbolExact(a, "V"), nullptr);
  DefineSymbol(a, "W", skVariable, 4);
  EXPECT_EQ(FindSymbolExact(a, "V"), nullptr);
  EXPECT_EQ(FindSymbolExact(a, "W")->Value, 4);
  PurgeForPass2(a);  // W is a variable
  EXPECT_EQ(FindSymbolExact(a, "W"), nullptr);
  EXPECT_EQ(FindSymbolExact(a, x)->Value, 1);
  a.expansion.ExpansionCounter = 2;
  DefineSymbol(a, "_1here", skAddress, 8);
  EXPECT_EQ(FindSymbolExact(a, "_1here")->Value, 8);
  PurgeLocalLabels(a);
  EXPECT_EQ(FindSymbolExact(a, "_1here"), nullptr);
  EXPECT_TRUE(fe.diagnostics.empty());
}

TEST_F(SymbolsTest, SecondPassDefinitionsInAnyOrder) {
  // Labels defined again in the order of their first definition, out of it, and with a
  // name of the same hash as the one that would come next: each is compared with its own
  // first definition (error 116 when it moved).
  const auto [x, y] = NamesOfOneHash();
  struct Step {
    std::string name;
    int32_t value;
    std::vector<int> diagnostics;
  };
  const Step steps[] = {
      {"A", 0, {}}, {"B", 2, {}}, {x, 4, {}}, {y, 6, {}}, {"C", 8, {}},  // defined
      {"A", 0, {}}, {"B", 2, {}}, {x, 4, {}}, {y, 6, {}}, {"C", 8, {}},  // in order
      {"B", 2, {}}, {"A", 0, {}}, {"C", 8, {}}, {"B", 2, {}},            // out of order
      {x, 4, {}}, {x, 4, {}},  // y, of the same hash, comes after x
      {y, 6, {}}, {x, 6, {116}}, {y, 4, {116}}, {"C", 9, {116}}, {"A", 0, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name + " at " + std::to_string(step.value));
    fe.diagnostics.clear();
    DefineSymbol(a, step.name, skAddress, step.value);
    EXPECT_EQ(fe.Numbers(), step.diagnostics);
  }
  const std::pair<std::string, int32_t> values[] = {{"A", 0}, {"B", 2}, {x, 4}, {y, 6}, {"C", 8}};
  for (const auto& [name, value] : values) EXPECT_EQ(FindSymbolExact(a, name)->Value, value) << name;
  EXPECT_EQ(a.symbols.Count, 5);
}

TEST_F(SymbolsTest, LookupsCompareAboutOneNameWhateverTheTableSize) {
  for (int i = 0; i < 100000; ++i) DefineSymbol(a, "C" + std::to_string(i), skConstant, i);
  const uint64_t before = a.symbols.Comparisons;
  for (int i = 0; i < 100000; i += 10) ASSERT_NE(FindSymbolExact(a, "C" + std::to_string(i)), nullptr);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(FindSymbolExact(a, "D" + std::to_string(i)), nullptr);
  // 11 000 lookups; a tree would compare about 17 names for each.
  EXPECT_LE(a.symbols.Comparisons - before, 2u * 11000u);
}

}  // namespace
}  // namespace korax
