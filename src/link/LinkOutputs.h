// The link's outputs: the program image, the hex file through the shared writer, the
// debug file (.COD) with every object's line numbers and symbols, the map.
#pragma once

#include <string>
#include <vector>

#include "formats/CodWriter.h"
#include "formats/CodeImage.h"
#include "link/LinkState.h"

namespace korax {

// Every placed code byte at its image address (2 x word address on word cores). False
// after an error (an address the hex format cannot hold, code that overlaps).
bool BuildImage(TLink& link, TCodeImage& image);

// The debug file's records: source names of every object, the line table in address order,
// the symbols with their final values.
TCodInputs CodInputsOf(const TLink& link);

// The names of the outputs: hex (one or two for INHX8S), .COD, .MAP; empty when not wanted.
struct TLinkOutputNames {
  std::vector<std::string> Hex;
  std::string HexBase;  // the hex file's name as the writer takes it
  std::string Cod;
  std::string Map;
};
TLinkOutputNames LinkOutputNames(const TLink& link);

// Writes every output, each complete or not at all; on any failure none remains. Names
// that equal an input or one another are refused before anything is written. False
// after an error (reported).
bool WriteLinkOutputs(TLink& link, const TCodeImage& image);

// After a failed link: removes stale outputs of these names so that none is taken for new.
void RemoveStaleOutputs(const TLink& link);

}  // namespace korax
