// Opening the run's files, with the reports their failures give: error 105 for a file a
// statement needs, a message box (and an aborted or failed run) for an output file.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/Platform.h"

namespace korax {

struct Assembly;

bool OpenDataFile(Assembly& a, DataFile& file, std::string_view name, std::string_view description,
                  size_t recordSize, bool forWriting);
bool OpenTextFile(Assembly& a, TextReader& file, std::string_view name, std::string_view description);
bool OpenTextFile(Assembly& a, TextWriter& file, std::string_view name, std::string_view description);
bool OpenOutputFile(Assembly& a, OutputFile& file, std::string_view name, std::string_view description);
// A file that could not be opened or created: message box, run aborted.
void ReportOpenFailure(Assembly& a, std::string_view name, std::string_view description);
// An output file that could not be written in full (a full disk): message box, run failed.
void ReportWriteFailure(Assembly& a, std::string_view name, std::string_view description);
void ShowErrorBox(Assembly& a, std::string_view text);
void ShowWarningBox(Assembly& a, std::string_view text);

}  // namespace korax
