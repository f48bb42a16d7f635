// The hex file writer: INHX32, INHX8M, INHX8S (two files), INHX16, S-records and the
// ASCII dump, each made from a code image alone.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/CodeImage.h"

namespace korax {

// Hex format codes, as the /a switch and the LIST option R select them.
enum THexFormat : uint8_t {
  hfNone = 0,
  hfInhx32 = 1,
  hfInhx8m = 2,
  hfInhx8sLow = 3,
  hfInhx8sHigh = 4,
  hfInhx16 = 5,
  hfS1 = 6,
  hfAscii = 9,
};

// The texts of the S0 record and of the ASCII dump's page header.
struct THexHeader {
  std::string SourceName;  // the main source as the debug file stores it
  std::string Date;        // e.g. 21Dec98
  uint16_t Time = 0;       // hours * 100 + minutes
  std::string Version;     // 19 characters
};

// Whether the format can express a byte at this address (error 133 where it cannot).
bool HexFormatReaches(THexFormat format, uint32_t byteAddress);

// The extension the format gives a name without one (".HEX", ".HXL", ".ASC"); empty for none.
std::string_view HexExtension(THexFormat format);

// The files a hex file named `name` becomes: the name with the format's extension when it
// has none; for INHX8S a name ending in HXL also gives its HXH twin (the high bytes).
// Empty without a format or a name.
std::vector<std::string> HexFileNamesFor(THexFormat format, std::string_view name);

// Every line of one hex file in order, without line ends.
void ForEachHexLine(const TCodeImage& image, THexFormat format, const THexHeader& header,
                    const std::function<void(std::string_view)>& line);
// The whole file, each line ended by CR LF.
std::string HexFileText(const TCodeImage& image, THexFormat format, const THexHeader& header);

struct THexWriteResult {
  bool Ok = true;
  bool OpenFailed = false;  // the file could not be created (else a write failed)
  std::string FailedName;   // the file that could not be written
};

// Writes the files of HexFileNamesFor(format, name), each complete or not at all (an earlier
// file of a name stays when its write fails). INHX8S writes the low bytes to the first name
// and, when there is a second, the high bytes to it.
THexWriteResult WriteHexFiles(const TCodeImage& image, THexFormat format, std::string_view name,
                              const THexHeader& header);

}  // namespace korax
