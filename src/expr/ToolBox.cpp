// Placeholder bodies until this module is written.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "expr/ToolBox.h"

#include "Assembly.h"

namespace korax {

// Answers every call with a value-initialised result: zero for numbers, false for tests and an
// empty string for text. No argument is read, no run state changes and no file is opened.
// Positions, values and output strings passed by reference come back exactly as the caller set
// them.
int32_t ParseBinary(std::string_view digits) { return {}; }
int32_t ParseDecimal(std::string_view digits) { return {}; }
int32_t ParseHex(std::string_view digits) { return {}; }
int32_t ParseOctal(std::string_view digits) { return {}; }
int32_t EscapeValue(char letter) { return {}; }
std::string ByteToHex(int32_t value) { return {}; }
std::string WordToHex(int32_t value) { return {}; }
std::string LongToHex(int32_t value) { return {}; }
std::string IntToDecimal(int32_t value) { return {}; }
std::string ValueToOctal(int32_t value) { return {}; }
std::string ValueInRadix(const Assembly& a, int32_t value) { return {}; }
// Both character tests are false for every character, letters included.
bool IsLabelStart(char c) { return {}; }
bool IsLabelChar(char c) { return {}; }
bool IsValidLabel(std::string_view name, bool strict) { return {}; }
std::string UpperText(std::string_view text) { return {}; }
std::string UpperOutsideQuotes(std::string_view text, int bound) { return {}; }
std::string TrimBlanks(std::string_view text) { return {}; }
std::string TrimTrailingBlanks(std::string_view text) { return {}; }
// The position is not moved, even when it stands on a space.
void SkipSpaces(std::string_view text, int& pos) {}
std::string RepeatChar(char c, int n) { return {}; }
// The result is 0 whether or not the text contains the part looked for; FindLast does the same.
int FindFrom(std::string_view sub, std::string_view text, int start) { return {}; }
int FindLast(std::string_view sub, std::string_view text) { return {}; }
bool IsAssignmentOperator(std::string_view op) { return {}; }
int FindClosingQuote(std::string_view text, int pos) { return {}; }
int FindMatchingParen(std::string_view text, int pos) { return {}; }
// Yields an empty field and leaves pos where it was, so a loop that waits for pos to reach the end
// of the text would not finish. The two variants below behave alike.
std::string NextField(std::string_view text, int& pos, std::string_view delimiters) { return {}; }
std::string NextFieldSkippingParens(std::string_view text, int& pos, std::string_view delimiters) { return {}; }
std::string NextFieldSkippingQuotes(std::string_view text, int& pos, std::string_view delimiters) { return {}; }
// Neither output is cleared: first and rest keep any earlier content.
void SplitFirstOperand(std::string_view text, int maxFirst, int maxRest, std::string& first, std::string& rest) {}
int32_t RangeMask(int32_t hi) { return {}; }
// False comes back for every value, also one between lo and hi, and the value is not masked.
bool InRangeOrMask(int32_t& value, int32_t lo, int32_t hi) { return {}; }
void CheckRangeError(Assembly& a, int32_t& value, int32_t lo, int32_t hi) {}
void CheckRangeWarning(Assembly& a, int32_t& value, int32_t lo, int32_t hi) {}
void CheckRangeMessage(Assembly& a, int32_t& value, int32_t lo, int32_t hi) {}
bool ParseOnOff(Assembly& a, std::string_view text) { return {}; }
bool ParseRadix(Assembly& a, std::string_view text) { return {}; }
bool ParseHexFormat(Assembly& a, std::string_view text) { return {}; }
// False tells the caller that the file is not open. Nothing is reported along with it, here or in
// the two text versions.
bool OpenDataFile(Assembly& a, DataFile& file, std::string_view name, std::string_view description, size_t recordSize, bool forWriting) { return {}; }
bool OpenTextFile(Assembly& a, TextReader& file, std::string_view name, std::string_view description) { return {}; }
bool OpenTextFile(Assembly& a, TextWriter& file, std::string_view name, std::string_view description) { return {}; }
void ReportOpenFailure(Assembly& a, std::string_view name, std::string_view description) {}
void ShowErrorBox(Assembly& a, std::string_view text) {}
void ShowWarningBox(Assembly& a, std::string_view text) {}
void SplitPath(std::string_view path, std::string& dir, std::string& base, std::string& ext) {}
bool LacksExtension(std::string_view path) { return {}; }
// The name is left without a directory put before it, and the result is false.
bool SearchPath(std::string_view directoryList, std::string& name, int maxLen) { return {}; }
std::string CurrentDirectory() { return {}; }
std::string TodayStamp(const Assembly& a) { return {}; }
int32_t TimeOfDayNumber(const Assembly& a) { return {}; }
std::string NextOrgSectionName(Assembly& a) { return {}; }

}  // namespace korax
