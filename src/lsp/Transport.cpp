// The framing of the language server protocol.
#include "lsp/Transport.h"

#include <cctype>
#include <cstdlib>

#include "lsp/Server.h"

namespace korax::lsp {

namespace {
constexpr size_t kMaxHeaderLine = 4096;  // a longer header line is junk, not a header
constexpr size_t kSkipChunk = 1 << 16;
}  // namespace

// Returns false only when the input ends before any byte of the line is kept, so a last line
// without a newline is still delivered.
bool MessageReader::ReadLine(std::string& line) {
  line.clear();
  int c;
  while ((c = std::fgetc(in_)) != EOF) {
    if (c == '\n') break;
    // Bytes past the cap are read but not stored, so the rest of a long line cannot pass for a new
    // header.
    if (line.size() < kMaxHeaderLine) line += static_cast<char>(c);
  }
  if (c == EOF && line.empty()) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

MessageReader::Status MessageReader::Next(std::string& body, std::string& note) {
  for (;;) {
    std::string line;
    long long length = -1;
    bool any = false;
    // One header block, up to its empty line.
    for (;;) {
      if (!ReadLine(line)) return Status::End;
      if (line.empty()) {
        // An empty line ends the block only once a non-empty line, even one without a colon, has
        // been seen.
        if (any) break;
        continue;  // blank lines between messages
      }
      any = true;
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string name = line.substr(0, colon);
      for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (name != "content-length") continue;
      const std::string value = line.substr(colon + 1);
      char* end = nullptr;
      const long long n = std::strtoll(value.c_str(), &end, 10);
      bool digits = end && end != value.c_str();
      while (digits && *end) digits = *end == ' ' || *end == '\t', ++end;
      // Trailing blanks are allowed: "12 " gives 12, "12x" gives -1. A later Content-Length
      // replaces an earlier one, even with -1.
      length = digits && n >= 0 ? n : -1;
    }
    // Only the headers are consumed here; body bytes that follow are read as header lines by the
    // next call.
    if (length < 0) {
      note = "a header block without a valid Content-Length was skipped";
      return Status::Dropped;
    }
    if (static_cast<unsigned long long>(length) > kMaxMessageBytes) {
      // Read and thrown away, so that the next message is found.
      std::string chunk(kSkipChunk, '\0');
      unsigned long long left = static_cast<unsigned long long>(length);
      while (left > 0) {
        // Never asks for more than is left, which would eat into the next message's header.
        const size_t n = std::fread(chunk.data(), 1, left < kSkipChunk ? left : kSkipChunk, in_);
        if (n == 0) return Status::End;
        left -= n;
      }
      note = "a message of " + std::to_string(length) + " bytes was too large and was skipped";
      return Status::Dropped;
    }
    body.resize(static_cast<size_t>(length));
    const size_t got = std::fread(body.data(), 1, body.size(), in_);
    // A short read means the stream ended or failed; the partial body must not be used.
    if (got < body.size()) return Status::End;
    return Status::Message;
  }
}

void WriteMessage(std::FILE* out, const std::string& body) {
  // The length counts bytes, not characters: "é" in UTF-8 adds 2.
  std::fprintf(out, "Content-Length: %zu\r\n\r\n", body.size());
  std::fwrite(body.data(), 1, body.size(), out);
  std::fflush(out);
}

}  // namespace korax::lsp
