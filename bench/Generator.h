// A large, valid 14-bit source for timing whole assemblies: distinct labels and constants,
// data directives, conditionals, a macro expanded once per block and a 256-pass WHILE loop
// inside a macro, with program words spread evenly so that they fit the device.
#pragma once

#include <cstdint>
#include <string>

namespace korax::bench {

struct SourceShape {
  int64_t lines = 200000;   // about this many source lines
  uint32_t seed = 1;        // constants are drawn from a generator with this seed
  int64_t maxWords = 7000;  // program words emitted at most (the device holds 8192)
};

// The source text, lines ended by CR LF.
std::string GenerateSource(const SourceShape& shape);

}  // namespace korax::bench
