// The code image kept in 512-byte blocks, which becomes the symbolic debug (.COD) file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace korax {

struct Assembly;

struct CodState {
  DataFile file;
};

void OpenCodeImage(Assembly& a, std::string_view name);
void SetCodSourceName(Assembly& a, std::string_view name);
void SetCodProcessor(Assembly& a, std::string_view name);
void CreateLineInfoFile(Assembly& a);
void RecordListingLine(Assembly& a);
void WriteDebugMessage(Assembly& a, char command, std::string_view text);
void StoreCodeWord(Assembly& a, uint16_t value);
void StoreCodeByte(Assembly& a, uint8_t value);
void FlushCodeBlocks(Assembly& a);
void WriteRangeTable(Assembly& a);
void WriteDirectory(Assembly& a);
void LinkDirectories(Assembly& a);
void ReadDirectory(Assembly& a, int32_t block);
void MarkExtendedMode(Assembly& a);
void WriteShortSymbolTable(Assembly& a);
void WriteLongSymbolTable(Assembly& a);
void CopyDebugMessages(Assembly& a);
void WriteSourceNames(Assembly& a);
void CopyLineInfo(Assembly& a);
void CloseCodeImage(Assembly& a);
void DeleteCodeImage(Assembly& a);
bool ReopenCodeImage(Assembly& a);
void LoadUsedMap(Assembly& a);

}  // namespace korax
