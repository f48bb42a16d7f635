// korax-lsp: the language server. One thread reads the framed messages of standard input
// into a queue; the main thread handles them and runs the assembler when the documents
// have been still for the debounce time. A change that arrives while a run is going
// cancels that run through the front end's PumpMessages.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "base/KoraxRun.h"
#include "lsp/Server.h"
#include "lsp/Transport.h"

namespace {

struct Inbox {
  std::mutex lock;
  std::condition_variable ready;
  std::deque<std::string> messages;
  bool ended = false;
  std::atomic<uint64_t> changes{0};  // document notifications received so far
};

bool IsDocumentChange(const std::string& body) {
  return body.find("textDocument/didChange") != std::string::npos ||
         body.find("textDocument/didOpen") != std::string::npos ||
         body.find("textDocument/didClose") != std::string::npos;
}

void ReadInput(Inbox& inbox) {
  korax::lsp::MessageReader reader(stdin);
  std::string body, note;
  for (;;) {
    const auto status = reader.Next(body, note);
    if (status == korax::lsp::MessageReader::Status::End) break;
    if (status == korax::lsp::MessageReader::Status::Dropped) {
      std::fprintf(stderr, "korax-lsp: %s\n", note.c_str());
      continue;
    }
    const bool change = IsDocumentChange(body);
    {
      std::lock_guard<std::mutex> hold(inbox.lock);
      inbox.messages.push_back(std::move(body));
    }
    if (change) inbox.changes.fetch_add(1);
    inbox.ready.notify_one();
    body.clear();
  }
  std::lock_guard<std::mutex> hold(inbox.lock);
  inbox.ended = true;
  inbox.ready.notify_one();
}

// Ends the program at once: the reading thread may be blocked in a read of the input.
int Leave(int code) {
  std::fflush(stdout);
  std::_Exit(code);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("korax-lsp %s\n", korax::VersionText().c_str());
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf("Usage: korax-lsp [--stdio]\n"
                  "The KORAX language server: speaks the Language Server Protocol on standard\n"
                  "input and output. Switches come from korax_flags.txt beside the sources or\n"
                  "from the client's initializationOptions.flags.\n");
      return 0;
    }
    if (std::strcmp(argv[i], "--stdio") != 0) {
      std::fprintf(stderr, "korax-lsp: unknown option %s (try --help)\n", argv[i]);
      return 2;
    }
  }

  Inbox inbox;
  korax::lsp::Server server([](const std::string& message) { korax::lsp::WriteMessage(stdout, message); });
  uint64_t seenChanges = 0;
  server.SetCancelCheck([&] { return inbox.changes.load() != seenChanges; });
  std::thread reader(ReadInput, std::ref(inbox));
  reader.detach();  // it may be blocked in a read when the server exits

  auto lastChange = std::chrono::steady_clock::now();
  for (;;) {
    std::string message;
    bool got = false, ended = false;
    {
      std::unique_lock<std::mutex> hold(inbox.lock);
      if (server.HasPendingRuns()) {
        inbox.ready.wait_until(hold, lastChange + std::chrono::milliseconds(server.DebounceMs()),
                               [&] { return !inbox.messages.empty() || inbox.ended; });
      } else {
        inbox.ready.wait(hold, [&] { return !inbox.messages.empty() || inbox.ended; });
      }
      if (!inbox.messages.empty()) {
        message = std::move(inbox.messages.front());
        inbox.messages.pop_front();
        got = true;
      } else {
        ended = inbox.ended;
      }
    }
    if (got) {
      if (IsDocumentChange(message)) {
        ++seenChanges;
        lastChange = std::chrono::steady_clock::now();
      }
      server.HandleText(message);
      if (server.ExitRequested()) return Leave(server.ExitCode());
      continue;
    }
    if (server.HasPendingRuns() &&
        std::chrono::steady_clock::now() >= lastChange + std::chrono::milliseconds(server.DebounceMs())) {
      server.RunPending();
      continue;
    }
    if (ended) {
      if (server.HasPendingRuns()) continue;  // the last change is still answered
      return Leave(0);  // the end of input ends the server
    }
  }
}
