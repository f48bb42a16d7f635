// The source reader and statement dispatcher: fetches lines from the innermost line source,
// prepares them, splits statements and hands them to their handlers. Also INCLUDE, END and
// the assignment statements.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace korax {

struct Assembly;

struct TSourceFile {
  uint16_t FileNumber = 0;
  std::string Name;  // upper-cased, as recorded
  std::string OpenName;  // the name as it was opened (diagnostic echo)
  TextReader File;
  uint16_t CurrentLine = 0;
  uint16_t TotalLines = 0;
  int32_t ObjectSymbolIndex = 0;
  TSourceFile* Next = nullptr;
};

struct SourceState {
  std::unique_ptr<TSourceFile> FirstFile;  // the list of all records, main file first
  TSourceFile* LastFile = nullptr;
};

// Creates the record of the main file as SourceFiles entry 0 and opens it.
TSourceFile* CreateMainSourceFile(Assembly& a, std::string_view name);
void FreeSourceFiles(Assembly& a);
TSourceFile* FindSourceFile(Assembly& a, uint16_t fileNumber);

void ReadSourceLine(Assembly& a, std::string& line, std::string& statement);
void ProcessStatement(Assembly& a, std::string& line, std::string& statement);
void AssignSymbol(Assembly& a, std::string_view name, std::string_view op, std::string_view operands);
void HandleInclude(Assembly& a, std::string_view label, std::string_view operands);
void HandleEnd(Assembly& a, std::string_view label, std::string_view operands);

}  // namespace korax
