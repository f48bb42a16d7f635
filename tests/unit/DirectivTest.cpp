// The directive table: byte order for the binary search, lookup by name, aliases, and the
// label and operand checks of the dispatch.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "Assembly.h"
#include "TestSupport.h"
#include "directives/Directiv.h"
#include "primitives/ToolBox.h"

namespace korax {
namespace {

// LookupDirective depends on this order, so a row inserted in the wrong place could make other
// names unfindable. In byte order '#' comes before '.', then the letters, then '_', which is why
// the "__" names stand last.
TEST(DirectivTable, RowsAreSortedInByteOrder) {
  const auto table = DirectiveTable();
  ASSERT_FALSE(table.empty());
  // Starts at 1 because each row is compared with the one before it. The strict comparison also
  // rules out two rows with the same name.
  for (size_t i = 1; i < table.size(); ++i) {
    SCOPED_TRACE(std::string(table[i].Name));
    // std::string_view compares bytes as unsigned characters.
    EXPECT_LT(table[i - 1].Name, table[i].Name);
  }
  for (const TDirectiveInfo& row : table) {
    SCOPED_TRACE(std::string(row.Name));
    EXPECT_LE(row.Name.size(), 10u);
    // Names must be stored in upper case, since lookup accepts any case and a lower-case row would
    // also upset the order.
    EXPECT_EQ(row.Name, UpperText(row.Name));
    EXPECT_LE(row.OperandForm, 2);
    // A null handler is how DirectiveRow marks a row that does not exist, so no real row may have
    // one.
    EXPECT_NE(row.Handler, nullptr);
  }
}

// Row numbers are 1-based: table[0] is row 1, which leaves 0 free to mean "not found". The i + 1
// below is that conversion.
TEST(DirectivTable, EveryRowIsFoundByItsNameInAnyCase) {
  const auto table = DirectiveTable();
  for (size_t i = 0; i < table.size(); ++i) {
    std::string lower(table[i].Name);
    // Changes A to Z alone, so '#', '.' and '_' reach the lookup untouched.
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    SCOPED_TRACE(lower);
    EXPECT_EQ(LookupDirective(table[i].Name), static_cast<int>(i + 1));
    EXPECT_EQ(LookupDirective(lower), static_cast<int>(i + 1));
    EXPECT_EQ(&DirectiveRow(static_cast<int>(i + 1)), &table[i]);
  }
  // Near misses for a binary search: a prefix ("I"), names with one character too many ("IFF",
  // "ENDIFX"), a trailing space, and a byte above the ASCII range.
  for (const char* absent : {"", "I", "IFF", "#", ".", "ENDIFX", "#END", "FI", "WHILE ", "\xFF"})
    EXPECT_EQ(LookupDirective(absent), 0) << absent;
  // Row numbers outside the table are allowed and give a row without a handler, so the result of a
  // failed lookup can be passed on directly.
  EXPECT_EQ(DirectiveRow(0).Handler, nullptr);
  EXPECT_EQ(DirectiveRow(10000).Handler, nullptr);
}

TEST(DirectivTable, RowsReadAsTheDirectiveListSays) {
  struct Row {
    const char* name;
    uint8_t operandForm;
    bool labelAllowed;
  };
  // Operand form 0 means required, 1 none and 2 optional. The loop also expects each of these rows
  // to emit no code, so a directive that places code or data does not belong in this list.
  const Row rows[] = {
      {"#INCLUDE", 0, false}, {"INCLUDE", 0, false}, {"END", 1, false},    {"IF", 0, false},
      {".IF", 0, false},      {"#IF", 0, false},     {"ELSE", 1, false},   {"#ELSE", 1, false},
      {".ELSE", 1, false},    {"ENDIF", 1, false},   {".FI", 1, false},    {"IFDEF", 0, false},
      {"#IFNDEF", 0, false},  {"WHILE", 0, false},   {".ENDW", 1, false},  {"PROCESSOR", 0, false},
      {"MACRO", 2, true},     {"ENDM", 1, false},    {"#DEFINE", 0, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const int row = LookupDirective(r.name);
    ASSERT_GT(row, 0);
    EXPECT_EQ(DirectiveRow(row).OperandForm, r.operandForm);
    EXPECT_EQ(DirectiveRow(row).LabelAllowed, r.labelAllowed);
    EXPECT_FALSE(EmitsCode(row));
  }
}

// The columns of every row: the directives that take no operand or an optional one, those
// that take the statement's label, and those that place code or data (or open a section).
// Every other row requires its operand, refuses a label and emits nothing.
TEST(DirectivTable, EveryRowHasItsOperandLabelAndCodeColumns) {
  const std::set<std::string_view> none = {"#ELSE", "#ENDIF", ".ELSE", ".ENDIF", ".ENDW", ".FI",
                                           "ELSE",  "END",    "ENDC",  "ENDIF",  "ENDM",  "ENDW",
                                           "EXITM", "EXPAND", "NOEXPAND", "NOLIST", "PAGE"};
  const std::set<std::string_view> optional = {
      "ACCESS_OVR", "CBLOCK", "CODE",  "CODE_PACK", "IDATA",     "IDATA_ACS", "LIST",     "MACRO",
      "ORG",        "SPAC",   "SPACE", "UDATA",     "UDATA_ACS", "UDATA_OVR", "UDATA_SHR"};
  const std::set<std::string_view> label = {
      ".SET", "ACCESS_OVR", "CODE",  "CODE_PACK", "DA",  "DATA",  "DB",        "DE",
      "DT",   "DW",         "EQU",   "FILL",      "IDATA", "IDATA_ACS", "MACRO", "ORG",
      "RES",  "SET",        "UDATA", "UDATA_ACS", "UDATA_OVR", "UDATA_SHR"};
  // Taking a label and emitting code are independent: EQU and SET take a label but emit nothing,
  // and BANKSEL emits code but refuses a label.
  const std::set<std::string_view> code = {
      "ACCESS_OVR", "BANKISEL", "BANKSEL", "BCDIRECT", "CODE",     "CODE_PACK", "DA",
      "DATA",       "DB",       "DE",      "DT",       "DW",       "FILL",      "IDATA",
      "IDATA_ACS",  "ORG",      "PAGESEL", "PAGESELW", "RES",      "UDATA",     "UDATA_ACS",
      "UDATA_OVR",  "UDATA_SHR", "__CONFIG", "__FUSES", "__IDLOCS"};
  const auto table = DirectiveTable();
  for (size_t i = 0; i < table.size(); ++i) {
    const TDirectiveInfo& row = table[i];
    SCOPED_TRACE(std::string(row.Name));
    // A name in neither set falls through to 0, operand required. A new directive therefore needs
    // an entry above unless it requires its operand, refuses a label and emits nothing.
    const uint8_t form = none.count(row.Name) ? 1 : optional.count(row.Name) ? 2 : 0;
    EXPECT_EQ(row.OperandForm, form);
    EXPECT_EQ(row.LabelAllowed, label.count(row.Name) == 1);
    EXPECT_EQ(row.EmitsCode, code.count(row.Name) == 1);
    EXPECT_EQ(EmitsCode(static_cast<int>(i + 1)), row.EmitsCode);
  }
  // The directives of the statement language are all there.
  for (const char* name : {"#DEFINE", "#UNDEFINE", "#INCLUDE", ".SET", "CBLOCK", "CONSTANT", "DA",
                           "DT", "END", "ENDC", "EQU", "ERRORLEVEL", "FILL", "LIST", "LOCAL",
                           "MESSG", "PROCESSOR", "RADIX", "STITLE", "SUBTITL", "TITLE", "VARIABLE",
                           "__BADRAM", "__BADROM", "__MAXRAM", "__MAXROM"})
    EXPECT_GT(LookupDirective(name), 0) << name;
}

TEST(DirectivTable, AliasesShareTheirHandler) {
  const std::vector<std::vector<const char*>> groups = {
      {"#ELSE", ".ELSE", "ELSE"},     {"#ENDIF", ".ENDIF", ".FI", "ENDIF"},
      {"#IF", ".IF", "IF"},           {"#IFDEF", "IFDEF"},
      {"#IFNDEF", "IFNDEF"},          {"#INCLUDE", "INCLUDE"},
      {".ENDW", "ENDW"},              {".WHILE", "WHILE"},
      {".LOCAL", "LOCAL"},            {".SET", "SET"},
      {"DATA", "DW"},                 {"SPAC", "SPACE"},
      {"STITLE", "SUBTITL", "SUBTITLE"}, {"__CONFIG", "__FUSES"},
  };
  // The first name of each group supplies the handler that the others are compared with.
  for (const auto& group : groups) {
    const TDirectiveHandler first = DirectiveRow(LookupDirective(group[0])).Handler;
    for (const char* name : group) EXPECT_EQ(DirectiveRow(LookupDirective(name)).Handler, first) << name;
  }
  // Without this check a table that gave every row the same handler would pass the loop above.
  EXPECT_NE(DirectiveRow(LookupDirective("IF")).Handler, DirectiveRow(LookupDirective("IFDEF")).Handler);
}

TEST(DirectivDispatch, LabelsAreRefusedButTheHandlerStillRuns) {
  test::RecordingFrontEnd ui;
  Assembly a(&ui);
  test::StartPass2(a);
  // The operand is valid, so the label is the sole complaint. The depth of 1 checked below proves
  // that the IF was still carried out after error 121.
  DispatchDirective(a, LookupDirective("IF"), "lbl", "1");
  EXPECT_EQ(ui.Numbers(), std::vector<int>{121});
  EXPECT_EQ(ui.diagnostics[0].text, "Illegal label (lbl)");
  EXPECT_EQ(a.conds.IfDepth, 1);
}

// Unlike a refused label, a missing operand ends the dispatch: error 128 is reported and IfDepth
// stays 0.
TEST(DirectivDispatch, AMissingRequiredOperandStopsTheHandler) {
  test::RecordingFrontEnd ui;
  Assembly a(&ui);
  test::StartPass2(a);
  DispatchDirective(a, LookupDirective("IF"), "", "");
  EXPECT_EQ(ui.Numbers(), std::vector<int>{128});
  EXPECT_EQ(a.conds.IfDepth, 0);
  // An optional or absent operand is fine.
  ui.diagnostics.clear();
  // No IF is open, so ENDIF's own handler reports 125. Seeing that number instead of 128 shows
  // that dispatch let the empty operand through.
  DispatchDirective(a, LookupDirective("ENDIF"), "", "");
  EXPECT_EQ(ui.Numbers(), std::vector<int>{125});
  // Row 0 is what LookupDirective returns for an unknown name. The list still holds just the
  // earlier 125, so not even the label is reported.
  DispatchDirective(a, 0, "lbl", "");  // no such row: nothing happens
  EXPECT_EQ(ui.Numbers(), std::vector<int>{125});
}

}  // namespace
}  // namespace korax
