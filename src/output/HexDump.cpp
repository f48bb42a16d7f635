// The run's hex file, from its code image.
#include "output/HexDump.h"

#include "Assembly.h"
#include "primitives/OpenFiles.h"

namespace korax {

std::vector<std::string> HexFileNames(const Assembly& a) {
  return HexFileNamesFor(static_cast<THexFormat>(a.hex.HexFormat), a.options.HexFileName);
}

bool WriteHexFile(Assembly& a) {
  const THexFormat format = static_cast<THexFormat>(a.hex.HexFormat);
  if (HexExtension(format).empty()) return true;  // no hex file
  // A debug file that could not be written in full makes no hex file either.
  if (a.cod.WriteFailed) return false;
  const TCodInputs& in = a.cod.Inputs;
  const THexHeader header{in.SourceName, in.Date, in.Time, in.Version};
  const THexWriteResult result = WriteHexFiles(a.cod.Image, format, a.options.HexFileName, header);
  if (result.Ok) return true;
  if (result.OpenFailed)
    ReportOpenFailure(a, result.FailedName, "hex file");
  else
    ReportWriteFailure(a, result.FailedName, "hex file");
  return false;
}

}  // namespace korax
