// The run-time error texts and the mapping of POSIX errors onto them.
#include "desktop/RunTimeErrors.h"

#include <cerrno>
#include <ios>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <typeinfo>

namespace korax::desktop {

namespace {

// Turns failures into message texts in two steps: RunTimeErrorCode maps an errno value to a code,
// and RunTimeErrorText finds the code's text in ranges of consecutive codes. ExceptionBoxText
// takes the same path for a system error with an errno value and otherwise uses the message of the
// exception types it lists. Codes and texts are tied by position alone, so a text moved within its
// array changes what a code says.
struct TErrorRange {
  int First;
  const std::string_view* Texts;
  int Count;
};

// Codes 1 to 18 in order: index 4 is code 5, "Access denied." An entry with no use, such as code
// 14, must stay to keep the later ones in place.
constexpr std::string_view kDosErrors[] = {
    "DOS Error: Invalid function number.",
    "DOS Error: File not found.",
    "DOS Error: Path not found.",
    "DOS Error: No handle available: all in use.",
    "DOS Error: Access denied.",
    "DOS Error: Invalid handle.",
    "DOS Error: Memory control blocks are invalid.",
    "DOS Error: Not enough memory.",
    "DOS Error: Invalid memory block address.",
    "DOS Error: Invalid SET command strings (environment).",
    "DOS Error: Invalid format.",
    "DOS Error: Invalid file access code.",
    "DOS Error: Invalid data.",
    "DOS Error: Reserved (no error?).",
    "DOS Error: Invalid drive specification.",
    "DOS Error: Requested removing current directory.",
    "DOS Error: Files must be on same device.",
    "DOS Error: No more files.",
};

// Codes 100 to 106. The first two are also the fallback of RunTimeErrorCode.
constexpr std::string_view kIoErrors[] = {
    "I/O Error: Disk read error.",
    "I/O Error: Disk write error.",
    "I/O Error: File not assigned.",
    "I/O Error: File not open.",
    "I/O Error: File not open for input.",
    "I/O Error: File not open for output.",
    "I/O Error: Invalid numeric format.",
};

// Codes 150 to 162; kSeekError, 156, is index 6 here.
constexpr std::string_view kCriticalErrors[] = {
    "Critical Error: Disk is write-protected.",
    "Critical Error: Unknown unit.",
    "Critical Error: Drive not ready.",
    "Critical Error: Unknown command.",
    "Critical Error: CRC error in data.",
    "Critical Error: Bad drive request structure length.",
    "Critical Error: Disk seek error.",
    "Critical Error: Unknown media type.",
    "Critical Error: Sector not found.",
    "Critical Error: Printer out of paper.",
    "Critical Error: Device write fault.",
    "Critical Error: Device read fault.",
    "Critical Error: Hardware failure.",
};

// Codes 200 to 216. RunTimeErrorCode returns none of them, so they are reached only by a code
// given straight to RunTimeErrorText.
constexpr std::string_view kFatalErrors[] = {
    "*** FATAL ERROR: Division by zero.",
    "*** FATAL ERROR: Range check error.",
    "*** FATAL ERROR: Stack overflow error.",
    "*** FATAL ERROR: Heap overflow error.",
    "*** FATAL ERROR: Invalid pointer operation.",
    "*** FATAL ERROR: Floating point overflow.",
    "*** FATAL ERROR: Floating point underflow.",
    "*** FATAL ERROR: Invalid floating point operation.",
    "*** FATAL ERROR: Overlay manager not installed.",
    "*** FATAL ERROR: Overlay file read error.",
    "*** FATAL ERROR: Object not initialized.",
    "*** FATAL ERROR: Call to abstract method.",
    "*** FATAL ERROR: Stream registration error.",
    "*** FATAL ERROR: Collection index out of range.",
    "*** FATAL ERROR: Collection overflow error.",
    "*** FATAL ERROR: Arithmetic overflow error.",
    "*** FATAL ERROR: General Protection fault.",
};

// The counts come from the arrays, so a text added at an end widens its range. The ranges must not
// overlap, since the first one that fits wins.
constexpr TErrorRange kErrorRanges[] = {
    {1, kDosErrors, static_cast<int>(std::size(kDosErrors))},
    {100, kIoErrors, static_cast<int>(std::size(kIoErrors))},
    {150, kCriticalErrors, static_cast<int>(std::size(kCriticalErrors))},
    {200, kFatalErrors, static_cast<int>(std::size(kFatalErrors))},
};

// Codes of the table: the nearest meaning each errno has there.
constexpr int kFileNotFound = 2, kPathNotFound = 3, kNoHandle = 4, kAccessDenied = 5, kInvalidHandle = 6,
              kNotEnoughMemory = 8, kInvalidFormat = 11, kInvalidAccessCode = 12, kInvalidData = 13,
              kInvalidDrive = 15, kNotSameDevice = 17, kInvalidFunction = 1, kDiskReadError = 100,
              kDiskWriteError = 101, kWriteProtected = 150, kDriveNotReady = 152, kSeekError = 156,
              kUnknownMedia = 157;

struct TErrnoRow {
  int Errno;
  int Code;
};

// Several errno values may share one code, but each needs one row only, as the search stops at the
// first match. EIO has no row because its code depends on the direction. The two medium errors are
// not defined on every platform, hence the guards.
constexpr TErrnoRow kErrnoRows[] = {
    {ENOENT, kFileNotFound},
    {ENOTDIR, kPathNotFound},
    {ENAMETOOLONG, kPathNotFound},
    {ELOOP, kPathNotFound},
    {EMFILE, kNoHandle},
    {ENFILE, kNoHandle},
    {EACCES, kAccessDenied},
    {EPERM, kAccessDenied},
    {EISDIR, kAccessDenied},
    {EEXIST, kAccessDenied},
    {ETXTBSY, kAccessDenied},
    {ENOTEMPTY, kAccessDenied},
    {EBADF, kInvalidHandle},
    {ENOMEM, kNotEnoughMemory},
    {ENOEXEC, kInvalidFormat},
    {EINVAL, kInvalidAccessCode},
    {EILSEQ, kInvalidData},
    {ENODEV, kInvalidDrive},
    {ENXIO, kInvalidDrive},
    {EXDEV, kNotSameDevice},
    {ENOSYS, kInvalidFunction},
    {ENOTSUP, kInvalidFunction},
    {ENOSPC, kDiskWriteError},
    {EDQUOT, kDiskWriteError},
    {EFBIG, kDiskWriteError},
    {EROFS, kWriteProtected},
    {EBUSY, kDriveNotReady},
#ifdef ENOMEDIUM
    {ENOMEDIUM, kDriveNotReady},
#endif
#ifdef EMEDIUMTYPE
    {EMEDIUMTYPE, kUnknownMedia},
#endif
    {ESPIPE, kSeekError},
};

std::string IoErrorText(const std::system_error& e) {
  const std::error_code code = e.code();
  // Only these categories hold errno values here. The stream category numbers its own errors from
  // 1, which would otherwise be read as EPERM.
  if (code.category() == std::generic_category() || code.category() == std::system_category()) {
    // The exception does not say whether it was reading or writing, so false is passed and EIO
    // gives code 100, the read error.
    if (code.value() > 0) return RunTimeErrorText(RunTimeErrorCode(code.value(), false));
  }
  return e.what();  // a stream error carries no code of the operating system
}

}  // namespace

std::string RunTimeErrorText(int code) {
  if (code == 0) return {};
  // Code 103 misses 1 to 18, fits 100 to 106 and takes index 3, "File not open." Codes in a gap,
  // such as 19, and negative ones fall through to the line below.
  for (const TErrorRange& r : kErrorRanges)
    if (code >= r.First && code < r.First + r.Count) return std::string(r.Texts[code - r.First]);
  return "Unrecognized error: " + std::to_string(code) + ".";
}

int RunTimeErrorCode(int posixError, bool writing) {
  if (posixError == EIO) return writing ? kDiskWriteError : kDiskReadError;
  for (const TErrnoRow& row : kErrnoRows)
    if (row.Errno == posixError) return row.Code;
  // An errno of 0 has no row either and would come out as a disk error, so call this only after a
  // failure.
  return writing ? kDiskWriteError : kDiskReadError;
}

std::string ExceptionBoxText(std::exception_ptr error) {
  try {
    // Rethrowing lets the handlers sort the error by type. None of the listed types is a base of
    // another, so their order does not matter. A null pointer throws nothing and falls through to
    // the last line.
    if (error) std::rethrow_exception(error);
  } catch (const std::system_error& e) {  // input/output errors, ios_base::failure among them
    // The handlers return a std::string, so the message is copied before the exception object can
    // go away.
    return IoErrorText(e);
  } catch (const std::bad_alloc& e) {
    return e.what();
  } catch (const std::bad_cast& e) {
    return e.what();
  } catch (const std::invalid_argument& e) {  // a conversion
    return e.what();
  } catch (const std::out_of_range& e) {
    return e.what();
  } catch (const std::range_error& e) {
    return e.what();
  } catch (const std::overflow_error& e) {
    return e.what();
  } catch (const std::underflow_error& e) {
    return e.what();
  } catch (const std::domain_error& e) {
    return e.what();
  } catch (...) {
  }
  // Also reached by a plain runtime_error or logic_error, whose own message is not shown.
  return "Unknown Error";
}

}  // namespace korax::desktop
