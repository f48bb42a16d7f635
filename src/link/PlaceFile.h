// The placement file (--place): region, reserve and place statements.
//
//   region  NAME  code|data|shared|access  FIRST-LAST   replaces the default regions of that kind
//   reserve code|data  FIRST-LAST                        keeps the range free
//   place   SECTION  in NAME | at ADDRESS                SECTION: name, name*, or file.O:name
//
// One statement per line, '#' starts a comment, numbers as in C (0x1F, 017, 31).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "link/LinkState.h"

namespace korax {

// Reads the file and applies its statements to link (regions replace the default ones of
// their kind, reserves and place rules are added). False after an error, reported as
// "file:line: error: ...".
bool ReadPlacementFile(TLink& link, std::string_view path);
// The same on text already read; path names the file in the messages.
bool ApplyPlacementText(TLink& link, std::string_view path, std::string_view text);

// Whether a place statement's SECTION pattern names input section `section`.
bool PlacePatternMatches(const TLink& link, std::string_view pattern, int32_t section);
// A number in C syntax (hexadecimal 0x.., octal 0.., decimal) up to 0xFFFFFFFF.
std::optional<uint32_t> ParsePlaceNumber(std::string_view text);

}  // namespace korax
