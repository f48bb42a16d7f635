// The language server: answers the messages of an editor from in-process runs of the
// assembler on the editor's unsaved texts. Transport-free: a message goes in as its JSON
// text, every message the server sends comes out through the sink, so tests drive it
// directly and the program feeds it from its input.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/KoraxRun.h"

namespace korax::lsp {

// Texts longer than this are refused whole (a message is dropped, a document is not run).
inline constexpr size_t kMaxMessageBytes = size_t{64} << 20;
inline constexpr int kDefaultTimeBudgetMs = 5000;  // an endless WHILE or macro recursion stops here
inline constexpr int kDefaultDebounceMs = 60;
inline constexpr size_t kMaxWorkspaceSymbols = 1000;

class Server {
 public:
  using Sink = std::function<void(const std::string& message)>;
  explicit Server(Sink sink);
  ~Server();

  // One message's JSON text. Malformed text gets the parse error response.
  void HandleText(std::string_view text);
  void Handle(const nlohmann::json& message);

  // Runs the documents changed since their last run; the cancel check, asked after every
  // statement, stops a run that a newer change has made useless (it stays pending).
  bool HasPendingRuns() const { return !dirty_.empty(); }
  void RunPending();
  void SetCancelCheck(std::function<bool()> check) { cancel_ = std::move(check); }

  int DebounceMs() const { return debounceMs_; }
  bool ExitRequested() const { return exit_; }
  int ExitCode() const { return shutdown_ ? 0 : 1; }

 private:
  struct Document {
    std::string uri, path, text;
    int64_t version = 0;
  };
  struct Diag {
    int line = 0;  // 0-based
    int kind = 1;  // LSP severity
    int number = 0;
    std::string text;
  };
  struct Run {
    std::string main;
    TRunResults results;
    std::set<std::string> published;  // files given diagnostics by this main's last run
    bool stopped = false;             // stopped by the time budget
    std::map<std::string, size_t> byUpperName;  // symbol index by upper-cased name
  };

  void Request(const nlohmann::json& id, const std::string& method, const nlohmann::json& params);
  void Notification(const std::string& method, const nlohmann::json& params);
  void Reply(const nlohmann::json& id, const nlohmann::json& result);
  void ReplyError(const nlohmann::json& id, int code, const std::string& text);
  void Send(const nlohmann::json& message);

  void Initialize(const nlohmann::json& params);
  void DidOpen(const nlohmann::json& params);
  void DidChange(const nlohmann::json& params);
  void DidClose(const nlohmann::json& params);

  // The run answering for a file: of the main that included it last, or its own.
  const Run* RunFor(const std::string& path);
  void RunMain(const std::string& main);
  void Publish(Run& run, std::map<std::string, std::vector<Diag>>& diagnostics);
  std::vector<std::string> FlagsFor(const std::string& main) const;

  // The lines of a file: the open document's text, else the file on disk.
  const std::vector<std::string>& Lines(const std::string& path);
  std::string LineText(const std::string& path, int line);

  nlohmann::json Definition(const nlohmann::json& params);
  nlohmann::json References(const nlohmann::json& params);
  nlohmann::json Hover(const nlohmann::json& params);
  nlohmann::json Completion(const nlohmann::json& params);
  nlohmann::json DocumentSymbols(const nlohmann::json& params);
  nlohmann::json WorkspaceSymbols(const nlohmann::json& params);
  nlohmann::json DocumentLinks(const nlohmann::json& params);

  const TRunSymbol* FindSymbol(const Run& run, std::string_view name) const;
  // Where a symbol is defined: its first definition in the cross-reference data, else
  // (a section, say) the first line of the run's files that has the name as its label.
  bool DefinitionSite(const Run& run, const TRunSymbol& symbol, std::string& file, int& line);

  Sink sink_;
  std::function<bool()> cancel_;
  bool initialized_ = false, shutdown_ = false, exit_ = false;
  std::vector<std::string> initFlags_;
  bool haveInitFlags_ = false;
  int timeBudgetMs_ = kDefaultTimeBudgetMs;
  int debounceMs_ = kDefaultDebounceMs;
  std::map<std::string, Document> documents_;       // by path
  std::set<std::string> dirty_;                      // paths changed since their last run
  std::map<std::string, Run> runs_;                  // by main path
  std::map<std::string, std::string> includers_;    // include path -> main that read it last
  std::map<std::string, std::vector<std::string>> lineCache_;  // files on disk, per run
};

// file:// URIs and paths.
std::string PathFromUri(std::string_view uri);
std::string UriFromPath(std::string_view path);

}  // namespace korax::lsp
