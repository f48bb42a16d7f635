// The reserved words behind the statement dispatcher and the strict label check: every row
// of every table is found with its row, in any case, extended-only mnemonics only in
// extended mode, and a new core replaces the old words.
#include "primitives/ReservedWords.h"

#include <gtest/gtest.h>

#include "Assembly.h"
#include "directives/Directiv.h"
#include "primitives/ToolBox.h"
#include "source/Reader.h"
#include "target/Core12_14.h"
#include "target/Core16.h"
#include "target/CoreOps.h"

namespace korax {
namespace {

TEST(ReservedWords, EveryRowOfEveryCoreAndEveryDirective) {
  const struct {
    TCoreFamily core;
    std::span<const TOpcodeInfo> opcodes;
    std::span<const TPseudoInfo> pseudos;
  } cores[] = {
      {cfCore12, Core12Table(), Core12PseudoTable()},
      {cfCore14, Core14Table(), Core14PseudoTable()},
      {cfCore16Basic, Core16BasicTable(), {}},
      {cfCore16, Core16Table(), {}},
      {cfCore16Enhanced, Core16EnhancedTable(), {}},
  };
  for (const auto& c : cores) {
    Assembly a;
    InstallInstructionTables(a, c.core);
    a.target.ExtendedMode = 1;
    for (const TOpcodeInfo& row : c.opcodes) EXPECT_TRUE(IsReservedWord(a, row.Name)) << row.Name;
    for (const TPseudoInfo& row : c.pseudos) EXPECT_TRUE(IsReservedWord(a, row.Name)) << row.Name;
    for (int row = 1; !DirectiveRow(row).Name.empty(); ++row)
      EXPECT_TRUE(IsReservedWord(a, DirectiveRow(row).Name)) << DirectiveRow(row).Name;

    // Each word gives its own row of each table, whatever the case it is written in.
    auto lower = [](std::string_view w) {
      std::string s(w);
      for (char& ch : s) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
      return s;
    };
    for (size_t i = 0; i < c.opcodes.size(); ++i) {
      const TReservedWord* w = FindReservedWord(a, lower(c.opcodes[i].Name));
      ASSERT_NE(w, nullptr) << c.opcodes[i].Name;
      EXPECT_EQ(w->Opcode, i + 1) << c.opcodes[i].Name;
      EXPECT_EQ(w->ExtendedOnly, c.opcodes[i].ExtendedOnly) << c.opcodes[i].Name;
      EXPECT_EQ(w->OpcodeForm, c.opcodes[i].OperandForm) << c.opcodes[i].Name;
    }
    for (size_t i = 0; i < c.pseudos.size(); ++i) {
      const TReservedWord* w = FindReservedWord(a, lower(c.pseudos[i].Name));
      ASSERT_NE(w, nullptr) << c.pseudos[i].Name;
      EXPECT_EQ(w->Pseudo, i + 1) << c.pseudos[i].Name;
    }
    for (int row = 1; !DirectiveRow(row).Name.empty(); ++row) {
      const TReservedWord* w = FindReservedWord(a, lower(DirectiveRow(row).Name));
      ASSERT_NE(w, nullptr) << DirectiveRow(row).Name;
      EXPECT_EQ(w->Directive, row) << DirectiveRow(row).Name;
    }
  }
}

TEST(ReservedWords, TheDispatcherClassifiesByTheRowsOfOneLookup) {
  struct Case {
    TCoreFamily core;
    uint8_t extendedMode;
    std::string_view statement;
    uint8_t kind;           // TStatementKind
    std::string_view row;   // the name of the row found; empty for none
  };
  const Case cases[] = {
      {cfCore14, 0, " movlw 1", stInstruction, "MOVLW"},
      {cfCore14, 0, " CLRC", stPseudo, "CLRC"},
      {cfCore14, 0, " Org 0", stDirective, "ORG"},
      {cfCore14, 0, " #define X 1", stDirective, "#DEFINE"},
      {cfCore16Enhanced, 0, " PAGESEL 0", stDirective, "PAGESEL"},
      {cfCore16Enhanced, 1, " addfsr 0, 1", stInstruction, "ADDFSR"},
      {cfCore16Enhanced, 2, "X addfsr 0, 1", stNone, ""},  // not a mnemonic: error 122
      {cfCore12, 0, " MOVFF 1, 2", stNone, ""},
  };
  for (const Case& c : cases) {
    Assembly a;
    InstallInstructionTables(a, c.core);
    a.target.CurrentCore = c.core;
    a.target.ExtendedMode = c.extendedMode;
    const TStatement st = ParseStatement(a, c.statement);
    EXPECT_EQ(st.Kind, c.kind) << c.statement;
    std::string_view found;
    if (st.Kind == stInstruction) found = OpcodeRow(a, st.Index).Name;
    if (st.Kind == stPseudo) found = PseudoRow(a, st.Index).Name;
    if (st.Kind == stDirective) found = DirectiveRow(st.Index).Name;
    EXPECT_EQ(found, c.row) << c.statement;
  }
}

TEST(ReservedWords, ExtendedOnlyMnemonicsAndChangingCores) {
  Assembly a;
  InstallInstructionTables(a, cfCore16Enhanced);
  for (uint8_t mode : {uint8_t{0}, uint8_t{2}}) {
    a.target.ExtendedMode = mode;
    EXPECT_FALSE(IsReservedWord(a, "ADDFSR")) << int(mode);
    EXPECT_FALSE(IsReservedWord(a, "CALLW")) << int(mode);
    EXPECT_TRUE(IsReservedWord(a, "MOVFF"));
  }
  a.target.ExtendedMode = 1;
  EXPECT_TRUE(IsReservedWord(a, "ADDFSR"));
  EXPECT_TRUE(IsValidLabel(a, "addfsr", false));
  EXPECT_FALSE(IsValidLabel(a, "addfsr", true));

  // The 14-bit core has MOVLW but no MOVFF; directives stay reserved.
  InstallInstructionTables(a, cfCore14);
  EXPECT_FALSE(IsReservedWord(a, "MOVFF"));
  EXPECT_TRUE(IsReservedWord(a, "MOVLW"));
  EXPECT_TRUE(IsReservedWord(a, "ENDW"));
  // Only whole upper-case words match.
  EXPECT_FALSE(IsReservedWord(a, "movlw"));
  EXPECT_FALSE(IsReservedWord(a, "MOVL"));
  EXPECT_FALSE(IsReservedWord(a, ""));
}

}  // namespace
}  // namespace korax
