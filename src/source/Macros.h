// Macros: recording, expansion with arguments, EXITM and LOCAL labels.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/NewTypes.h"

namespace korax {

struct Assembly;


struct TMacroLine {
  std::string Text;
  uint32_t LineNumber = 0;
};

struct TMacro {
  std::string Name;
  uint32_t FileNumber = 0;        // defining file
  int32_t FileSymbolIndex = 0;    // its object-file symbol index
  std::vector<std::string> Params;
  std::vector<std::string> Args;  // bound by the latest call; empty between calls
  std::vector<TMacroLine> Body;
};

struct TMacroFrame {
  TMacro* Macro = nullptr;
  size_t NextLine = 0;  // index of the next body line to deliver
};

struct MacroState {
  // Hashed: every label in column 1 is asked whether it names a macro.
  std::unordered_map<std::string, std::unique_ptr<TMacro>, TNameHash, std::equal_to<>> Table;
  std::array<TMacroFrame, kMaxMacroDepth + 1> MacroStack{};  // entries 1..16
  bool DefiningMacro = false;
  TMacro* MacroBeingDefined = nullptr;
  bool MacroEndSeen = false;
};

// No macro being defined or expanded, as each pass starts.
void ResetMacrosForPass(Assembly& a);

void HandleMacro(Assembly& a, std::string_view label, std::string_view operands);
void RecordMacroLine(Assembly& a, std::string_view line);
void HandleEndm(Assembly& a, std::string_view label, std::string_view operands);
void HandleExitm(Assembly& a, std::string_view label, std::string_view operands);
void HandleLocal(Assembly& a, std::string_view label, std::string_view operands);
TMacro* FindMacro(Assembly& a, std::string_view name);
void ExpandMacro(Assembly& a, std::string_view name, std::string_view operands);
bool NextMacroLine(Assembly& a, std::string& line);
void EndExpansion(Assembly& a);
// The argument bound to a parameter of the innermost expansion; false when word is none.
bool FindParameter(Assembly& a, std::string_view word, std::string& argument);
bool IsCurrentParameter(Assembly& a, std::string_view word);
void DiscardMacros(Assembly& a);

}  // namespace korax
