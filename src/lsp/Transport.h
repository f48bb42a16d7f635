// The framing of the language server protocol: messages with a Content-Length header.
#pragma once

#include <cstdio>
#include <string>

namespace korax::lsp {

// Reads framed messages from a stream. Headers without a usable Content-Length, lines of
// junk between messages and bodies longer than kMaxMessageBytes are skipped (the latter
// read and dropped); the reader resynchronises on the next header block.
class MessageReader {
 public:
  explicit MessageReader(std::FILE* in) : in_(in) {}
  enum class Status { Message, Dropped, End };
  // Message: body holds one message. Dropped: a message was skipped (why in note). End:
  // the input ended.
  Status Next(std::string& body, std::string& note);

 private:
  bool ReadLine(std::string& line);  // false at the end of input
  std::FILE* in_;
};

// Writes one framed message and flushes it.
void WriteMessage(std::FILE* out, const std::string& body);

}  // namespace korax::lsp
