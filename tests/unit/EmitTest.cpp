// EmitWord: word widths per core, message 303, the object-code column and the emitted-word log.
#include <gtest/gtest.h>

#include "Assembly.h"
#include "TestSupport.h"
#include "target/Emit.h"

namespace korax {
namespace {

struct EmitCase {
  TCoreFamily core;
  int32_t value;
  uint16_t stored;
  bool message303;
  const char* detail;  // the value before masking, as message 303 shows it
  const char* listed;
};

class EmitWordTest : public ::testing::TestWithParam<EmitCase> {};

TEST_P(EmitWordTest, FitsWordToCore) {
  const EmitCase& c = GetParam();
  test::RecordingFrontEnd ui;
  Assembly a(&ui);
  a.FirstPass = false;
  a.target.CurrentCore = c.core;
  a.target.AddressesPerWord = c.core == cfMemory8 || c.core == cfMemory16 ? 0 : (c.core == cfCore16Enhanced ? 2 : 1);
  a.device.MaxRomAddress = 0xFFFF;

  EmitWord(a, c.value);

  ASSERT_EQ(ui.words.size(), 1u);
  EXPECT_EQ(ui.words[0], c.stored);
  EXPECT_EQ(a.cursor.ListObjectField, c.listed);
  if (c.message303) {
    ASSERT_EQ(ui.Numbers(), std::vector<int>{303});
    EXPECT_NE(ui.diagnostics[0].text.find("Program word too large.  Truncated to core size."),
              std::string::npos);
    EXPECT_NE(ui.diagnostics[0].text.find(std::string("(") + c.detail + ")"), std::string::npos)
        << ui.diagnostics[0].text;
  } else {
    EXPECT_TRUE(ui.Numbers().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cores, EmitWordTest,
    ::testing::Values(
        // 12-bit core: -2047 .. 0xFFF
        EmitCase{cfCore12, 0xFFF, 0xFFF, false, "", "0FFF "},
        EmitCase{cfCore12, 0x1000, 0x000, true, "1000", "0000 "},
        EmitCase{cfCore12, -2048, 0x800, true, "F800", "0800 "},
        EmitCase{cfCore12, -2047, 0x801, false, "", "0801 "},
        // 14-bit core: -8191 .. 0x3FFF
        EmitCase{cfCore14, 0x2805, 0x2805, false, "", "2805 "},
        EmitCase{cfCore14, -8191, 0x2001, false, "", "2001 "},
        EmitCase{cfCore14, -8192, 0x2000, true, "E000", "2000 "},
        EmitCase{cfCore14, 0x4000, 0x0000, true, "4000", "0000 "},
        // 16-bit cores: -32767 .. 0xFFFF, eight digits in the message
        EmitCase{cfCore16, 0xFFFF, 0xFFFF, false, "", "FFFF "},
        EmitCase{cfCore16, 0x10000, 0x0000, true, "00010000", "0000 "},
        EmitCase{cfCore16Basic, -32768, 0x8000, true, "FFFF8000", "8000 "},
        EmitCase{cfCore16Enhanced, -32767, 0x8001, false, "", "8001 "},
        EmitCase{cfMemory16, 0x12345, 0x2345, true, "00012345", "2345 "},
        // 8-bit memory device: -127 .. 0xFF, listed as one byte
        EmitCase{cfMemory8, 0x41, 0x41, false, "", "41 "},
        EmitCase{cfMemory8, -127, 0x81, false, "", "81 "},
        EmitCase{cfMemory8, 0x100, 0x00, true, "0100", "00 "},
        EmitCase{cfMemory8, -128, 0x80, true, "FF80", "80 "},
        // no processor: the value is left as it is
        EmitCase{cfNone, 0x7FFF, 0x7FFF, false, "", "7FFF "}));

TEST(EmitWord, ListsEveryWordAndAdvancesByTwoBytes) {
  Assembly a;
  a.FirstPass = false;
  a.target.CurrentCore = cfCore14;
  a.device.MaxRomAddress = 0x1FFF;
  a.cursor.ListObjectField = "0003   ";
  a.target.LocationCounter = 6;
  EmitWord(a, 0x2805);
  EmitWord(a, 0x3FFF);
  EXPECT_EQ(a.cursor.ListObjectField, "0003   2805 3FFF ");
  EXPECT_EQ(a.target.LocationCounter, 10);
}

TEST(EmitWord, ObjectFieldIsCutAtTextLimit) {
  Assembly a;
  a.FirstPass = false;
  a.target.CurrentCore = cfCore14;
  a.device.MaxRomAddress = 0x1FFF;
  for (int i = 0; i < 60; ++i) EmitWord(a, 0x1234);  // 60 x "1234 " = 300 characters
  ASSERT_EQ(a.cursor.ListObjectField.size(), 255u);
  EXPECT_EQ(a.cursor.ListObjectField.substr(250), "1234 ");
  EXPECT_EQ(a.target.LocationCounter, 120);  // every word is still emitted
}

TEST(EmitWord, EightBitMemoryAdvancesByOneByte) {
  Assembly a;
  a.FirstPass = false;
  a.target.CurrentCore = cfMemory8;
  a.target.AddressesPerWord = 0;
  a.device.MaxRomAddress = 0xFF;
  EmitWord(a, 0x12);
  EXPECT_EQ(a.target.LocationCounter, 1);
}

TEST(EmitWord, ShowsWordsOnlyInSecondPass) {
  test::RecordingFrontEnd ui;
  Assembly a(&ui);
  a.target.CurrentCore = cfCore14;
  a.device.MaxRomAddress = 0x1FFF;
  a.FirstPass = true;
  EmitWord(a, 0x0123);
  EXPECT_TRUE(ui.words.empty());
  EXPECT_EQ(a.target.LocationCounter, 2);  // pass 1 still moves the location counter
  a.FirstPass = false;
  EmitWord(a, 0x0456);
  EXPECT_EQ(ui.words, std::vector<uint16_t>{0x0456});
}

TEST(EmitWord, ObjectModeOutsideCodeSectionEmitsNothing) {
  test::RecordingFrontEnd ui;
  Assembly a(&ui);
  a.FirstPass = false;
  a.target.CurrentCore = cfCore14;
  a.options.ObjectMode = true;
  a.obj.CurrentSectionFlags = sfInitData;
  a.target.LocationCounter = 0x20;
  EmitWord(a, 0x2805);
  EXPECT_EQ(ui.Numbers(), std::vector<int>{152});
  EXPECT_EQ(a.target.LocationCounter, 0x20);
  EXPECT_TRUE(a.cursor.ListObjectField.empty());
  EXPECT_TRUE(ui.words.empty());
}

// A relocatable operand of the given kind, as object mode makes them.
TOperand Relocated(TRelocationKind kind) {
  TOperand op;
  op.Relocatable = true;
  op.Kind = kind;
  op.Symbol = 3;
  return op;
}

// In object mode the listing shows '?' for the digits the linker fills in, by the kind of
// each relocatable operand of the word and the core.
TEST(EmitWord, ListsQuestionMarksForRelocatedDigits) {
  struct MaskCase {
    TCoreFamily core;
    TOperand operand;
    TOperand second;
    bool dataInCode;
    const char* listed;
  } const cases[] = {
      {cfCore14, Relocated(rkCall), {}, false, "1??? "},
      {cfCore14, Relocated(rkGoto), {}, false, "1??? "},
      {cfCore16, Relocated(rkCall), {}, false, "1??? "},
      {cfCore12, Relocated(rkGoto), {}, false, "02?? "},
      {cfCore16Enhanced, Relocated(rkCall), {}, false, "12?? "},
      {cfMemory16, Relocated(rkGoto), {}, false, "1234 "},
      {cfCore14, Relocated(rkHighByte), {}, false, "12?? "},
      {cfCore14, Relocated(rkLowByte), {}, false, "12?? "},
      {cfCore14, Relocated(rkRegister), {}, false, "12?? "},
      {cfCore16Enhanced, Relocated(rkUpperByte), {}, false, "12?? "},
      {cfCore16, Relocated(rkPeripheral), {}, false, "1?34 "},
      {cfCore14, Relocated(rkBankSelect), {}, false, "???? "},
      {cfCore16Enhanced, Relocated(rkBankSelect), {}, false, "123? "},
      {cfCore14, Relocated(rkDataWord), {}, false, "???? "},
      {cfCore14, Relocated(rkIndirectBank), {}, false, "???? "},
      {cfCore16, Relocated(rkPageSelect16), {}, false, "???? "},
      {cfCore12, Relocated(rkPageSelect), {}, false, "???? "},
      {cfCore14, Relocated(rkTris14), {}, false, "123? "},
      {cfCore12, Relocated(rkTris12), {}, false, "023? "},
      {cfCore16Enhanced, Relocated(rkMovlb), {}, false, "123? "},
      {cfCore16, Relocated(rkMovlr), {}, false, "12?4 "},
      {cfCore16Enhanced, Relocated(rkLongTargetHigh), {}, false, "1??? "},
      {cfCore16Enhanced, Relocated(rkMoveSource), {}, false, "1??? "},
      {cfCore16Enhanced, Relocated(rkMoveDestination), {}, false, "1??? "},
      {cfCore16Enhanced, Relocated(rkRelativeBranch), {}, false, "1??? "},
      {cfCore16Enhanced, Relocated(rkLfsrHigh), {}, false, "12?? "},
      {cfCore16Enhanced, Relocated(rkLfsrLow), {}, false, "12?? "},
      {cfCore16Enhanced, Relocated(rkConditionalBranch), {}, false, "12?? "},
      {cfCore16Enhanced, Relocated(rkAccessBit), {}, false, "12?? "},
      {cfCore14, Relocated(rkSectionSizeLow), {}, false, "1234 "},
      {cfCore16Enhanced, Relocated(rkSectionEndLfsrHigh), {}, false, "1234 "},
      {cfCore14, Relocated(rkNone), {}, false, "1234 "},
      {cfCore14, TOperand{.Kind = rkCall}, {}, false, "1234 "},  // absolute: every digit
      // MOVFP and MOVPF: the register and the peripheral field of one word.
      {cfCore16, Relocated(rkRegister), Relocated(rkPeripheral), false, "1??? "},
      {cfCore16, {}, Relocated(rkPeripheral), false, "1?34 "},
      // A pair of data bytes in a code section: each byte's relocation fills its own half;
      // the enhanced core keeps the first byte in the low half.
      {cfCore14, Relocated(rkLowByte), {}, true, "12?? "},
      {cfCore14, {}, Relocated(rkLowByte), true, "??34 "},
      {cfCore14, Relocated(rkHighByte), Relocated(rkLowByte), true, "???? "},
      {cfCore16Enhanced, Relocated(rkLowByte), {}, true, "??34 "},
      {cfCore16Enhanced, {}, Relocated(rkUpperByte), true, "12?? "},
      {cfCore14, Relocated(rkSectionSizeLow), {}, true, "12?? "},
      {cfCore16Enhanced, {}, Relocated(rkSectionEndHigh), true, "12?? "},
      {cfMemory16, Relocated(rkLowByte), Relocated(rkSectionEndUpper), true, "???? "},
      {cfCore14, Relocated(rkDataWord), {}, true, "???? "},
      // The 8-bit memory device lists one byte.
      {cfMemory8, Relocated(rkLowByte), {}, false, "?? "},
      {cfMemory8, {}, {}, false, "34 "},
  };
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "core " << int(c.core) << ", kinds " << c.operand.Kind << "/"
                                    << c.second.Kind << ", listed " << c.listed);
    test::RecordingFrontEnd ui;
    Assembly a(&ui);
    a.FirstPass = false;
    a.target.CurrentCore = c.core;
    a.options.ObjectMode = true;
    a.obj.CurrentSectionFlags = sfCode;
    a.obj.DataInCodeSection = c.dataInCode;
    // 0x1234, or as much of it as the core's word holds
    const int32_t value = c.core == cfMemory8 ? 0x34 : (c.core == cfCore12 ? 0x234 : 0x1234);
    EmitWord(a, value, c.operand, c.second);
    EXPECT_EQ(a.cursor.ListObjectField, c.listed);
    EXPECT_TRUE(ui.Numbers().empty());
  }
}

TEST(EmitWord, RelocatedDigitsAreListedOnlyInObjectMode) {
  Assembly a;
  a.FirstPass = false;
  a.target.CurrentCore = cfCore14;
  a.device.MaxRomAddress = 0x1FFF;
  EmitWord(a, 0x2805, Relocated(rkGoto));
  EXPECT_EQ(a.cursor.ListObjectField, "2805 ");
}

// FILL's further words: stored and shown to the front end like any word, but neither listed
// nor reported when cut.
TEST(EmitWord, UnlistedWordIsStoredSilently) {
  test::RecordingFrontEnd ui;
  Assembly a(&ui);
  a.FirstPass = false;
  a.target.CurrentCore = cfCore14;
  a.device.MaxRomAddress = 0x1FFF;
  a.cursor.ListObjectField = "0003   ";
  a.target.LocationCounter = 6;
  const TOperand value{.Value = 0x4005, .Kind = rkDataWord};
  EmitWord(a, 0x4005, value, {}, TWordListing::Unlisted);
  EXPECT_EQ(a.cursor.ListObjectField, "0003   ");
  EXPECT_TRUE(ui.Numbers().empty());
  EXPECT_EQ(a.target.LocationCounter, 8);
  ASSERT_EQ(ui.emitted.size(), 1u);
  EXPECT_EQ(ui.emitted[0].word, 0x0005);
  EXPECT_EQ(ui.emitted[0].operand.Kind, rkDataWord);
}

}  // namespace
}  // namespace korax
