// The reserved-word sets behind the strict label check: every row of every table is found,
// extended-only mnemonics only in extended mode, and a new core replaces the old words.
#include "source/ReservedWords.h"

#include <gtest/gtest.h>

#include "Assembly.h"
#include "directives/Directiv.h"
#include "expr/ToolBox.h"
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
    a.ExtendedMode = 1;
    for (const TOpcodeInfo& row : c.opcodes) EXPECT_TRUE(IsReservedWord(a, row.Name)) << row.Name;
    for (const TPseudoInfo& row : c.pseudos) EXPECT_TRUE(IsReservedWord(a, row.Name)) << row.Name;
    for (int row = 1; !DirectiveRow(row).Name.empty(); ++row)
      EXPECT_TRUE(IsReservedWord(a, DirectiveRow(row).Name)) << DirectiveRow(row).Name;
  }
}

TEST(ReservedWords, ExtendedOnlyMnemonicsAndChangingCores) {
  Assembly a;
  InstallInstructionTables(a, cfCore16Enhanced);
  for (uint8_t mode : {uint8_t{0}, uint8_t{2}}) {
    a.ExtendedMode = mode;
    EXPECT_FALSE(IsReservedWord(a, "ADDFSR")) << int(mode);
    EXPECT_FALSE(IsReservedWord(a, "CALLW")) << int(mode);
    EXPECT_TRUE(IsReservedWord(a, "MOVFF"));
  }
  a.ExtendedMode = 1;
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
