// The texts shown for input/output failures and for an exception that ends a run: the
// legacy program's table of run-time error codes, and the POSIX errno values mapped onto
// the nearest code of that table.
#pragma once

#include <exception>
#include <string>

namespace korax::desktop {

// The text of a run-time error code: empty for 0, "Unrecognized error: N." for a code
// outside the table.
std::string RunTimeErrorText(int code);

// The code of the table nearest to a POSIX errno value. An errno with no counterpart is a
// disk read or a disk write error, after what the failed operation did.
int RunTimeErrorCode(int posixError, bool writing);

// The text of the error box for an exception that escaped a run: the message of a
// conversion, arithmetic, cast, pointer, memory or range error; for an input/output error
// the text of its code (its message when it carries no code); "Unknown Error" otherwise.
std::string ExceptionBoxText(std::exception_ptr error);

}  // namespace korax::desktop
