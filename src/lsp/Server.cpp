// The language server's message handling: lifecycle, documents, runs and their answers.
#include "lsp/Server.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "lsp/Text.h"

namespace korax::lsp {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// JSON-RPC and LSP error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kServerNotInitialized = -32002;

// LSP DiagnosticSeverity.
constexpr int kSeverityError = 1, kSeverityWarning = 2, kSeverityInformation = 3;

// FlagsFor looks for this name in the main source's directory and then in each parent.
constexpr std::string_view kFlagsFileName = "korax_flags.txt";

// Collects what a run reports and asks, after every statement, whether to stop.
class RunFrontEnd : public SilentFrontEnd {
 public:
  // The deadline counts from construction, so the object is to be made right before the run it
  // limits.
  RunFrontEnd(const std::function<bool()>& cancel, int budgetMs)
      : cancel_(cancel), deadline_(std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs)) {}
  // The line is kept as the run reports it, counted from one; RunMain converts it for the
  // protocol.
  struct Report {
    std::string path;
    int line;
    std::string kind;
    int number;
    std::string text;
  };
  std::vector<Report> reports;
  // Boxes carry no position, so RunMain shows them on the first line of the main source.
  std::vector<std::string> boxes, warningBoxes;
  // At most one of these is set by a stop, and RunMain treats them differently: a cancelled run is
  // thrown away, one over budget is still stored and published.
  bool cancelled = false, overBudget = false;

  void ShowErrorBox(std::string_view text) override { boxes.emplace_back(text); }
  void ShowWarningBox(std::string_view text) override { warningBoxes.emplace_back(text); }
  void Diagnostic(std::string_view path, int line, std::string_view kind, int number,
                  std::string_view text) override {
    // The views are copied because the reports are read only after the run has ended.
    reports.push_back({std::string(path), line, std::string(kind), number, std::string(text)});
  }
  // The clock and the input are asked now and then.
  uint32_t PumpInterval() const override { return 64; }
  bool PumpMessages() override {
    // Cancelling is tested before the clock, so a run that is both outdated and late counts as
    // cancelled and its results are not published.
    if (cancel_ && cancel_()) return cancelled = true;
    if (std::chrono::steady_clock::now() > deadline_) return overBudget = true;
    return false;
  }

 private:
  // Held by reference: the callback must outlive this object. RunMain passes the server's own
  // member.
  const std::function<bool()>& cancel_;
  // A steady clock, so that setting the system time during a run neither cuts the budget short nor
  // extends it.
  std::chrono::steady_clock::time_point deadline_;
};

std::string Upper(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Only the low 32 bits are shown, so -1 reads 0xFFFFFFFF.
std::string Hex(int64_t value) {
  std::ostringstream s;
  s << "0x" << std::uppercase << std::hex << static_cast<uint32_t>(value);
  return s.str();
}

std::string KindName(TSymbolKind kind) {
  switch (kind) {
    case skAddress: return "label";
    case skConstant: return "constant";
    case skVariable: return "variable";
    case skMacro: return "macro";
    case skDefine: return "#define";
    case skDefineWithParams: return "#define with parameters";
    case skExternal: return "external";
    case skGlobal: return "global";
    case skSection: return "section";
    case skLocal: return "local";
    default: return "symbol";
  }
}

// The kinds whose number Hover shows; macros, defines and sections are described without one.
bool HasValue(TSymbolKind kind) {
  return kind == skAddress || kind == skConstant || kind == skVariable || kind == skExternal ||
         kind == skGlobal || kind == skLocal;
}

// LSP CompletionItemKind and SymbolKind of a symbol.
int CompletionKind(TSymbolKind kind) {
  switch (kind) {
    case skAddress: return 3;     // Function
    case skConstant: return 21;   // Constant
    case skVariable: return 6;    // Variable
    case skMacro: return 15;      // Snippet
    case skDefine:
    case skDefineWithParams: return 21;
    case skSection: return 9;     // Module
    default: return 6;
  }
}
// The protocol numbers completion items and outline symbols separately, so the two tables must not
// be mixed: Function is 3 in the one above and 12 here.
int OutlineKind(TSymbolKind kind) {
  switch (kind) {
    case skAddress: return 12;    // Function
    case skConstant: return 14;   // Constant
    case skVariable: return 13;   // Variable
    case skMacro: return 6;       // Method
    case skDefine:
    case skDefineWithParams: return 14;
    case skSection: return 3;     // Namespace
    default: return 13;
  }
}

std::string CoreName(TCoreFamily core) {
  switch (core) {
    case cfCore12: return "12-bit core";
    case cfCore14: return "14-bit core";
    case cfCore16Basic: return "basic 16-bit core";
    case cfCore16: return "16-bit core";
    case cfCore16Enhanced: return "enhanced 16-bit core";
    default: return "no instruction core";
  }
}

// The fallback is static because a reference is returned. An index outside the table gives the
// empty path.
const std::string& FileOf(const TRunResults& results, uint32_t index) {
  static const std::string kNone;
  return index < results.Files.size() ? results.Files[index] : kNone;
}

bool FirstDefinition(const TRunResults& results, const TRunSymbol& s, std::string& file, int& line) {
  for (const TRunReference& r : s.References)
    if (r.Definition) {
      file = FileOf(results, r.File);
      line = static_cast<int>(r.Line) - 1;
      return true;
    }
  return false;
}

// An include directory of the flags file, given relative, is relative to the file's
// directory (as clangd reads compile_flags.txt), not to wherever the editor was started.
std::string AnchoredSwitch(const std::string& flag, const fs::path& dir) {
  // Index of the first character of the directory, or npos for other switches. "-Iinc" gives 2,
  // "/i=inc" gives 3, and the long form gives 14, the length of its prefix.
  size_t value = std::string::npos;
  if (flag.size() > 2 && (flag[0] == '/' || flag[0] == '-') && (flag[1] == 'i' || flag[1] == 'I'))
    value = flag[2] == '=' ? 3 : 2;
  else if (flag.rfind("--include-dir=", 0) == 0)
    value = 14;
  // Other switches, a switch with nothing after it and a directory starting with a slash are
  // returned as they are. In /proj/fw, "-I../lib" becomes "-I/proj/lib".
  if (value == std::string::npos || value >= flag.size() || flag[value] == '/') return flag;
  return flag.substr(0, value) + (dir / flag.substr(value)).lexically_normal().string();
}

json Position(int line, int character) { return json{{"line", line}, {"character", character}}; }
// The columns are UTF-16 units, as the protocol counts by default, while the text helpers work in
// bytes. Callers convert with Utf16Column first: after an "é" in UTF-8, byte 2 is column 1.
json Range(int line, int from, int to) { return json{{"start", Position(line, from)}, {"end", Position(line, to)}}; }

}  // namespace

Server::Server(Sink sink) : sink_(std::move(sink)) {}
Server::~Server() = default;

// Source text quoted in a message may not be valid UTF-8. The replace handler substitutes such
// bytes, where the default handler would throw and lose the message.
void Server::Send(const json& message) {
  sink_(message.dump(-1, ' ', false, json::error_handler_t::replace));
}

void Server::Reply(const json& id, const json& result) {
  Send(json{{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
}

void Server::ReplyError(const json& id, int code, const std::string& text) {
  Send(json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", text}}}});
}

// Parsing runs with exceptions off and marks failure by a discarded value. The id cannot be known
// then, so the error carries a null one.
void Server::HandleText(std::string_view text) {
  json message = json::parse(text.begin(), text.end(), nullptr, false);
  if (message.is_discarded()) {
    ReplyError(nullptr, kParseError, "Parse error: the message is no JSON text");
    return;
  }
  Handle(message);
}

// Whether an id is present decides between Request, which gets an answer, and Notification, which
// never does. The handlers read parameters with at() and get(), and what these throw is caught
// here.
void Server::Handle(const json& message) {
  if (!message.is_object() || !message.contains("method") || !message["method"].is_string()) {
    // A response to a request of ours, or junk: only a request with an id is answered.
    if (message.is_object() && message.contains("id") && !message.contains("result") &&
        !message.contains("error"))
      ReplyError(message["id"], kInvalidRequest, "Invalid request: no method");
    else if (!message.is_object())
      ReplyError(nullptr, kInvalidRequest, "Invalid request: not an object");
    return;
  }
  const std::string method = message["method"];
  // Absent params become an empty object, so handlers can call contains() and at() without testing
  // for null first.
  const json params = message.contains("params") ? message["params"] : json::object();
  const bool isRequest = message.contains("id");
  try {
    if (isRequest) {
      const json& id = message["id"];
      // An id of another type is not echoed; the error goes out with a null id instead.
      if (!id.is_number_integer() && !id.is_string()) {
        ReplyError(nullptr, kInvalidRequest, "Invalid request: bad id");
        return;
      }
      Request(id, method, params);
    } else {
      Notification(method, params);
    }
  } catch (const std::exception& e) {
    // Parameters of the wrong shape: the request is refused, the server goes on.
    if (isRequest) ReplyError(message["id"], kInvalidParams, std::string("Invalid params: ") + e.what());
  }
}

// The order of the tests is the protocol's life cycle: initialize is accepted once, everything
// before it is refused, and after shutdown every request is refused.
void Server::Request(const json& id, const std::string& method, const json& params) {
  if (method == "initialize") {
    if (initialized_) {
      ReplyError(id, kInvalidRequest, "initialize was already received");
      return;
    }
    Initialize(params);
    // What is promised here must match the dispatch below. Change mode 2 is incremental sync,
    // which is why DidChange has to apply ranges.
    json capabilities = {
        {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", false}}},
        {"definitionProvider", true},
        {"referencesProvider", true},
        {"hoverProvider", true},
        {"completionProvider", {{"triggerCharacters", json::array({" ", "\t", "\"", "<", "="})}}},
        {"documentSymbolProvider", true},
        {"workspaceSymbolProvider", true},
        {"documentLinkProvider", {{"resolveProvider", false}}},
    };
    Reply(id, {{"capabilities", capabilities},
               {"serverInfo", {{"name", "korax-lsp"}, {"version", VersionText()}}}});
    return;
  }
  if (!initialized_) {
    ReplyError(id, kServerNotInitialized, "The server is not initialized");
    return;
  }
  if (shutdown_) {
    ReplyError(id, kInvalidRequest, "The server is shutting down");
    return;
  }
  if (method == "shutdown") {
    shutdown_ = true;
    // The protocol wants a result even here, and nullptr becomes the JSON null it asks for.
    Reply(id, nullptr);
  } else if (method == "textDocument/definition") {
    Reply(id, Definition(params));
  } else if (method == "textDocument/references") {
    Reply(id, References(params));
  } else if (method == "textDocument/hover") {
    Reply(id, Hover(params));
  } else if (method == "textDocument/completion") {
    Reply(id, Completion(params));
  } else if (method == "textDocument/documentSymbol") {
    Reply(id, DocumentSymbols(params));
  } else if (method == "workspace/symbol") {
    Reply(id, WorkspaceSymbols(params));
  } else if (method == "textDocument/documentLink") {
    Reply(id, DocumentLinks(params));
  } else {
    ReplyError(id, kMethodNotFound, "Method not found: " + method);
  }
}

void Server::Notification(const std::string& method, const json& params) {
  // Tested before the life cycle check, so exit takes effect even before initialize and after
  // shutdown. Only the flag is set here.
  if (method == "exit") {
    exit_ = true;
    return;
  }
  if (!initialized_ || shutdown_) return;  // notifications before initialize are dropped
  if (method == "textDocument/didOpen")
    DidOpen(params);
  else if (method == "textDocument/didChange")
    DidChange(params);
  else if (method == "textDocument/didClose")
    DidClose(params);
  // initialized, $/cancelRequest, didSave, configuration changes and the rest: nothing to do.
}

void Server::Initialize(const json& params) {
  // Set before the options are read, so missing options, or options that are no object, still
  // leave an initialized server with its defaults.
  initialized_ = true;
  if (!params.is_object() || !params.contains("initializationOptions")) return;
  const json& o = params["initializationOptions"];
  if (!o.is_object()) return;
  if (o.contains("flags") && o["flags"].is_array()) {
    haveInitFlags_ = true;
    // Entries that are not strings are skipped without refusing the rest of the list.
    for (const json& f : o["flags"])
      if (f.is_string()) initFlags_.push_back(f.get<std::string>());
  }
  // Both times are forced into a range instead of being refused: a budget of 5 becomes 10 ms, and
  // a negative debounce becomes 0.
  if (o.contains("timeBudgetMs") && o["timeBudgetMs"].is_number_integer())
    timeBudgetMs_ = std::clamp(o["timeBudgetMs"].get<int>(), 10, 600000);
  if (o.contains("debounceMs") && o["debounceMs"].is_number_integer())
    debounceMs_ = std::clamp(o["debounceMs"].get<int>(), 0, 10000);
}

// ---- Documents ----

void Server::DidOpen(const json& params) {
  const json& d = params.at("textDocument");
  // The record is filled aside and stored last, so a missing uri or text throws before any shared
  // state has changed.
  Document doc;
  doc.uri = d.at("uri").get<std::string>();
  doc.path = PathFromUri(doc.uri);
  if (doc.path.empty()) return;  // not a file: nothing to assemble
  doc.text = d.at("text").get<std::string>();
  if (d.contains("version") && d["version"].is_number_integer()) doc.version = d["version"];
  // A text over the limit is kept as an empty one. The document stays registered, so later changes
  // and the close still find it.
  if (doc.text.size() > kMaxMessageBytes) doc.text.clear();
  // The cached lines may come from the file on disk, and the editor's text takes over from now on.
  lineCache_.erase(doc.path);
  dirty_.insert(doc.path);
  // The path is read as the key before the assignment moves the record's contents away. Opening
  // the same path again replaces the old record.
  documents_[doc.path] = std::move(doc);
}

void Server::DidChange(const json& params) {
  const std::string path = PathFromUri(params.at("textDocument").at("uri").get<std::string>());
  auto it = documents_.find(path);
  if (it == documents_.end()) return;
  Document& doc = it->second;
  // Changes apply in sequence, each to the text the one before it left. Replacing the "b" of "abc"
  // with "XY" gives "aXYc", and the next range counts columns in that.
  for (const json& change : params.at("contentChanges")) {
    const std::string text = change.at("text").get<std::string>();
    if (change.contains("range")) {
      const json& r = change["range"];
      const size_t from = OffsetOf(doc.text, r.at("start").at("line"), r.at("start").at("character"));
      // The difference below is unsigned, so a range whose end lies before its start would wrap to
      // a huge length. It is treated as an insertion at the start.
      const size_t to = std::max(from, OffsetOf(doc.text, r.at("end").at("line"), r.at("end").at("character")));
      doc.text.replace(from, to - from, text);
    } else {
      // A change without a range carries the whole new text.
      doc.text = text;
    }
  }
  if (doc.text.size() > kMaxMessageBytes) doc.text.clear();
  if (params["textDocument"].contains("version") && params["textDocument"]["version"].is_number_integer())
    doc.version = params["textDocument"]["version"];
  lineCache_.erase(path);
  // Nothing is assembled here. The run is made by RunPending, or by RunFor when a query arrives
  // first.
  dirty_.insert(path);
}

void Server::DidClose(const json& params) {
  const std::string path = PathFromUri(params.at("textDocument").at("uri").get<std::string>());
  // Closing a document that was never registered changes nothing.
  if (documents_.erase(path) == 0) return;
  lineCache_.erase(path);
  // Others that include it now read the file on disk again.
  if (auto inc = includers_.find(path); inc != includers_.end()) dirty_.insert(inc->second);
}

// ---- Runs ----

std::vector<std::string> Server::FlagsFor(const std::string& main) const {
  // The nearest flags file wins and is not merged with ones further up. Even an empty one takes
  // precedence over the flags from initialize, which serve only when no directory has a file.
  for (fs::path dir = fs::path(main).parent_path(); !dir.empty(); dir = dir.parent_path()) {
    std::error_code ec;
    const fs::path file = dir / kFlagsFileName;
    // The error_code overload does not throw, so a directory that cannot be examined counts as one
    // without a flags file.
    if (fs::is_regular_file(file, ec)) {
      std::vector<std::string> flags;
      std::ifstream in(file);
      std::string line;
      while (std::getline(in, line)) {
        // One switch per line, with blanks trimmed at both ends. The carriage return is in the set
        // so that files with CRLF line ends read the same.
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        const size_t last = line.find_last_not_of(" \t\r");
        flags.push_back(AnchoredSwitch(line.substr(first, last - first + 1), dir));
      }
      return flags;
    }
    // The parent of the root is the root itself, so without this test the loop would never end.
    if (dir == dir.root_path()) break;
  }
  return initFlags_;
}

// Each changed path is traced to the main source that includes it and that source is assembled. A
// file without a known includer is its own main.
void Server::RunPending() {
  while (!dirty_.empty()) {
    const std::string path = *dirty_.begin();
    dirty_.erase(dirty_.begin());
    auto inc = includers_.find(path);
    const std::string main = inc != includers_.end() ? inc->second : path;
    // The main source may be waiting as well; removing it here makes one run cover both changes.
    dirty_.erase(main);
    RunMain(main);
    // A cancelled RunMain has put its source back into the set, so going on would start the same
    // run over and over while the callback says stop.
    if (cancel_ && cancel_()) return;  // newer changes come first
  }
}

void Server::RunMain(const std::string& main) {
  TRunRequest request;
  request.CommandLine = CommandLineFromArguments("korax", FlagsFor(main));
  request.SourceName = main;
  // All open documents go along, not just the main source, so unsaved text of include files is
  // available to the run.
  for (const auto& [path, doc] : documents_) request.Documents.emplace_back(path, doc.text);

  RunFrontEnd ui(cancel_, timeBudgetMs_);
  TRunResults results;
  RunInProcess(ui, request, results);
  lineCache_.clear();  // files on disk are read again for the answers of this run
  if (ui.cancelled) {
    // Returning before runs_ is touched keeps the previous results for queries and the previous
    // diagnostics on the client.
    dirty_.insert(main);  // a newer change runs it again
    return;
  }

  // The entry of an earlier run is reused on purpose: its published set tells Publish which files
  // may need clearing.
  Run& run = runs_[main];
  run.main = main;
  run.results = std::move(results);
  run.stopped = ui.overBudget;
  // The map holds indexes into the symbol table that was just replaced, so it is rebuilt with it.
  run.byUpperName.clear();
  for (size_t i = 0; i < run.results.Symbols.size(); ++i)
    run.byUpperName.emplace(Upper(run.results.Symbols[i].Name), i);
  // Paths made normal; two names of one file become one index.
  std::vector<uint32_t> same(run.results.Files.size());
  std::map<std::string, uint32_t> byPath;
  for (size_t i = 0; i < run.results.Files.size(); ++i) {
    std::string& f = run.results.Files[i];
    f = NormalPath(f);
    // emplace returns the existing entry for a repeated path. If entries 0 and 2 are the same
    // file, the table reads 0, 1, 0 and whatever pointed to 2 now points to 0.
    same[i] = byPath.emplace(f, static_cast<uint32_t>(i)).first->second;
  }
  // An index outside the table becomes 0; with no files at all, FileOf still turns that into the
  // empty path.
  auto remap = [&same](uint32_t& index) { index = index < same.size() ? same[index] : 0; };
  for (TRunSymbol& s : run.results.Symbols)
    for (TRunReference& r : s.References) remap(r.File);
  for (TRunLineWords& l : run.results.Lines) remap(l.File);
  for (TRunInclude& i : run.results.Includes) {
    remap(i.File);
    remap(i.Included);
  }
  for (size_t i = 1; i < run.results.Files.size(); ++i) {
    const std::string& f = run.results.Files[i];
    if (f == main) continue;
    // One includer is remembered per file. When several main sources include it, the latest run
    // takes the entry, and later changes to the file run that source.
    includers_[f] = main;
    // A file checked on its own before it was seen as an include: that run is dropped.
    // Its diagnostics are cleared below unless this run has some for the same files.
    if (auto stale = runs_.find(f); stale != runs_.end()) {
      run.published.insert(stale->second.published.begin(), stale->second.published.end());
      // The path differs from main, so the entry that run refers to is not the one erased.
      runs_.erase(stale);
    }
  }
  Run& current = runs_[main];

  // The main source's list goes out after every run, empty or not: the client sees that
  // the run of its version is done.
  std::map<std::string, std::vector<Diag>> diagnostics{{main, {}}};
  for (const RunFrontEnd::Report& r : ui.reports) {
    Diag d;
    d.line = std::max(0, r.line - 1);
    d.kind = r.kind == "error" ? kSeverityError : r.kind == "warning" ? kSeverityWarning : kSeverityInformation;
    d.number = r.number;
    d.text = r.text;
    diagnostics[r.path.empty() ? main : NormalPath(r.path)].push_back(std::move(d));
  }
  // The fields are line, severity, number and text. Number 0 means none, and Publish then leaves
  // out the code.
  for (const std::string& box : ui.boxes) diagnostics[main].push_back({0, kSeverityError, 0, box});
  for (const std::string& box : ui.warningBoxes) diagnostics[main].push_back({0, kSeverityWarning, 0, box});
  if (ui.overBudget)
    diagnostics[main].push_back({0, kSeverityWarning, 0,
                                 "korax-lsp: the assembly was stopped after " + std::to_string(timeBudgetMs_) +
                                     " ms (an endless WHILE loop or macro recursion?)"});
  Publish(current, diagnostics);
}

// Each message replaces the client's whole list for its file, so files that dropped out since the
// last run need an explicit empty list. The set of paths sent is then kept for the next
// comparison.
void Server::Publish(Run& run, std::map<std::string, std::vector<Diag>>& diagnostics) {
  std::set<std::string> now;
  for (auto& [path, list] : diagnostics) {
    now.insert(path);
    json items = json::array();
    for (const Diag& d : list) {
      // The text comes from the open document if there is one, so the columns fit what the editor
      // shows. The byte columns found in it are converted before sending.
      const std::string line = LineText(path, d.line);
      auto [from, to] = DiagnosticColumns(line, d.text);
      json item = {{"range", Range(d.line, Utf16Column(line, from), Utf16Column(line, to))},
                   {"severity", d.kind},
                   {"source", "korax"},
                   {"message", d.text}};
      if (d.number != 0) item["code"] = d.number;
      items.push_back(std::move(item));
    }
    json params = {{"uri", UriFromPath(path)}, {"diagnostics", items}};
    // Only an open document has a version; it tells the client which text the diagnostics belong
    // to.
    if (auto doc = documents_.find(path); doc != documents_.end()) params["version"] = doc->second.version;
    Send(json{{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"}, {"params", params}});
  }
  // A file that had diagnostics and has none now gets the empty list.
  for (const std::string& path : run.published)
    if (!now.count(path))
      Send(json{{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"},
                {"params", {{"uri", UriFromPath(path)}, {"diagnostics", json::array()}}}});
  // Replaced only after the loop above has compared the old set with the new one.
  run.published = std::move(now);
}

// The result is null when no stored run covers the file, and every caller has to allow for that.
// The pointer is for immediate use, since a later RunMain overwrites the results behind it.
const Server::Run* Server::RunFor(const std::string& path) {
  // A query answers from the newest text: a pending run of this file is made first.
  auto inc = includers_.find(path);
  const std::string main = inc != includers_.end() ? inc->second : path;
  if (dirty_.count(path) || dirty_.count(main)) {
    dirty_.erase(path);
    dirty_.erase(main);
    // This run can be cancelled too; the lookup below then yields the results of the previous one,
    // if there are any.
    RunMain(main);
  }
  if (auto it = runs_.find(main); it != runs_.end()) return &it->second;
  // With no run stored under the expected main source, any run that read this file will do.
  for (const auto& [m, run] : runs_)
    if (std::find(run.results.Files.begin(), run.results.Files.end(), path) != run.results.Files.end()) return &run;
  return nullptr;
}

// The editor's text comes before the disk, and the result is cached until the document changes or
// a run ends. RunMain clears the cache, so the returned reference must not be used after a call to
// RunFor.
const std::vector<std::string>& Server::Lines(const std::string& path) {
  auto it = lineCache_.find(path);
  if (it != lineCache_.end()) return it->second;
  std::string text;
  if (auto doc = documents_.find(path); doc != documents_.end()) {
    text = doc->second.text;
  } else {
    // Opened as binary so that line ends reach SplitLines unchanged. A file that cannot be opened
    // reads as empty text.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    if (in) s << in.rdbuf();
    text = s.str();
  }
  return lineCache_[path] = SplitLines(text);
}

// Returns a copy, which stays usable after the cache is cleared, and an empty string for a line
// outside the file.
std::string Server::LineText(const std::string& path, int line) {
  const std::vector<std::string>& lines = Lines(path);
  return line >= 0 && static_cast<size_t>(line) < lines.size() ? lines[static_cast<size_t>(line)] : std::string();
}

// The binary search relies on the run's symbols being sorted by name. An exact match wins;
// otherwise the upper-case index is tried, so "Loop" finds a symbol stored as "LOOP".
const TRunSymbol* Server::FindSymbol(const Run& run, std::string_view name) const {
  if (name.empty()) return nullptr;
  const auto& symbols = run.results.Symbols;
  auto exact = std::lower_bound(symbols.begin(), symbols.end(), name,
                                [](const TRunSymbol& s, std::string_view n) { return s.Name < n; });
  if (exact != symbols.end() && exact->Name == name) return &*exact;
  // Without case sensitivity the table holds upper-case names.
  auto it = run.byUpperName.find(Upper(name));
  return it != run.byUpperName.end() ? &symbols[it->second] : nullptr;
}

// A symbol without a recorded definition is searched for in the text: the first line of the run's
// files that has the name in its first column counts as its place.
bool Server::DefinitionSite(const Run& run, const TRunSymbol& symbol, std::string& file, int& line) {
  if (FirstDefinition(run.results, symbol, file, line)) return true;
  for (const std::string& f : run.results.Files) {
    const std::vector<std::string>& lines = Lines(f);
    for (size_t l = 0; l < lines.size(); ++l)
      if (FindWord(lines[l], symbol.Name, 0) == 0) {
        file = f;
        line = static_cast<int>(l);
        return true;
      }
  }
  return false;
}

// ---- Answers ----

namespace {

struct Where {
  std::string path;
  int line = 0;
  size_t column = 0;  // byte offset in the line
};

// The client's column counts UTF-16 units and is turned into a byte offset, which WordAt works
// with. Negative positions are raised to 0; a missing field throws, and Handle refuses the
// request.
Where PositionOf(const json& params, const std::function<std::string(const std::string&, int)>& lineText) {
  Where w;
  w.path = PathFromUri(params.at("textDocument").at("uri").get<std::string>());
  w.line = std::max(0, params.at("position").at("line").get<int>());
  const std::string line = lineText(w.path, w.line);
  w.column = ByteColumn(line, std::max(0, params.at("position").at("character").get<int>()));
  return w;
}

}  // namespace

json Server::Definition(const json& params) {
  const Where w = PositionOf(params, [this](const std::string& p, int l) { return LineText(p, l); });
  const std::string line = LineText(w.path, w.line);
  const auto [from, to] = WordAt(line, w.column);
  const std::string word = line.substr(from, to - from);
  if (word.empty()) return nullptr;

  // A macro parameter inside the macro's body: its place in the MACRO line.
  const std::vector<std::string>& lines = Lines(w.path);
  // This part needs only the text, so it is done before any run. On the MACRO line itself the word
  // goes on to the normal symbol lookup.
  int header = -1;
  if (FindMacroHeader(lines, w.line, header) && header != w.line)
    if (size_t at = ParameterColumn(lines[static_cast<size_t>(header)], word); at != std::string::npos)
      return json{{"uri", UriFromPath(w.path)},
                  {"range", Range(header, Utf16Column(lines[static_cast<size_t>(header)], at),
                                  Utf16Column(lines[static_cast<size_t>(header)], at + word.size()))}};

  // The call may assemble and clear the line cache, so lines must not be used from here on; line
  // and word are copies and stay valid.
  const Run* run = RunFor(w.path);
  if (!run) return nullptr;
  const TRunSymbol* s = FindSymbol(*run, word);
  if (!s) return nullptr;
  // The first definition; a SET variable's later ones are not where it was made.
  std::string file;
  int l = 0;
  if (!DefinitionSite(*run, *s, file, l)) return nullptr;
  const std::string text = LineText(file, l);
  const size_t at = FindWord(text, s->Name, 0);
  // If the name is not found in the line's text, the answer is an empty range at the start of the
  // line.
  const size_t start = at == std::string::npos ? 0 : at;
  const size_t end = at == std::string::npos ? 0 : at + s->Name.size();
  return json::array({{{"uri", UriFromPath(file)}, {"range", Range(l, Utf16Column(text, start), Utf16Column(text, end))}}});
}

json Server::References(const json& params) {
  const Where w = PositionOf(params, [this](const std::string& p, int l) { return LineText(p, l); });
  const std::string line = LineText(w.path, w.line);
  const auto [from, to] = WordAt(line, w.column);
  const std::string word = line.substr(from, to - from);
  json result = json::array();
  const Run* run = RunFor(w.path);
  if (!run || word.empty()) return result;
  const TRunSymbol* s = FindSymbol(*run, word);
  if (!s) return result;
  // Definitions are part of the answer unless the client asks to leave them out.
  bool withDeclaration = true;
  if (params.contains("context") && params["context"].contains("includeDeclaration"))
    withDeclaration = params["context"]["includeDeclaration"].get<bool>();
  std::set<std::pair<uint32_t, uint32_t>> seen;
  for (const TRunReference& r : s->References) {
    if (r.Definition && !withDeclaration) continue;
    if (!seen.insert({r.File, r.Line}).second) continue;
    const int l = static_cast<int>(r.Line) - 1;
    const std::string& file = FileOf(run->results, r.File);
    const std::string text = LineText(file, l);
    for (size_t at = FindWord(text, s->Name, 0); at != std::string::npos; at = FindWord(text, s->Name, at + 1))
      result.push_back({{"uri", UriFromPath(file)},
                        {"range", Range(l, Utf16Column(text, at), Utf16Column(text, at + s->Name.size()))}});
  }
  return result;
}

// The word is tried as a symbol, then as the device of a PROCESSOR line, then as an instruction,
// then as a directive. The words assembled from the line are added to whichever fits, or shown
// alone.
json Server::Hover(const json& params) {
  const Where w = PositionOf(params, [this](const std::string& p, int l) { return LineText(p, l); });
  const std::string line = LineText(w.path, w.line);
  const auto [from, to] = WordAt(line, w.column);
  const std::string word = line.substr(from, to - from);
  const Run* run = RunFor(w.path);
  std::string text;

  // The words the line assembled to, as the listing shows them.
  std::string words;
  if (run)
    for (const TRunLineWords& l : run->results.Lines)
      if (static_cast<int>(l.Line) == w.line + 1 && FileOf(run->results, l.File) == w.path) {
        std::ostringstream s;
        s << std::uppercase << std::hex;
        // The width applies to the next output only and must be set for each number, while the
        // fill character stays. Address 0x1F with words 0x3001 and 0x85 gives "001F 3001 0085".
        s.width(4);
        s.fill('0');
        s << l.Address;
        for (uint16_t v : l.Words) {
          s << ' ';
          s.width(4);
          s << v;
        }
        words += (words.empty() ? "" : "\n") + s.str();
        // A line can own many entries, so the text is limited. The test comes after the append, so
        // the last row shown is complete.
        if (words.size() > 4096) break;
      }

  const TRunSymbol* s = run && !word.empty() ? FindSymbol(*run, word) : nullptr;
  const std::string upper = Upper(word);
  const std::vector<std::string> fields = StatementFields(line);
  if (s) {
    text = "**" + s->Name + "**: " + KindName(s->Kind);
    // The text of a define with parameters starts at its parenthesis and must follow the name
    // directly, as in "#define INC(x) x+1"; other texts need a space.
    if (!s->Text.empty()) text += "\n\n```\n#define " + s->Name + (s->Text[0] == '(' ? "" : " ") + s->Text + "\n```";
    if (HasValue(s->Kind)) {
      text += "\n\nvalue " + Hex(s->Value) + " (" + std::to_string(s->Value) + ")";
      if (s->Kind == skAddress) text += s->Section.empty() ? ", address in absolute code" : ", in section " + s->Section;
    }
  } else if (!word.empty() && fields.size() >= 2 && (Upper(fields[0]) == "PROCESSOR" || Upper(fields[1]) == "PROCESSOR") &&
             Upper(fields.back()) == upper) {
    TDeviceFacts d;
    std::string name = upper;
    // The prefix is removed before the lookup, so YOV123 is looked up as 123.
    if (name.rfind("YOV", 0) == 0) name.erase(0, 3);
    // An unknown device leaves the text empty. The EEPROM fact is the last address, so 255 is
    // shown as 256 bytes.
    if (DeviceFacts(name, d))
      text = "**" + d.Name + "**: " + CoreName(d.Core) + "\n\nprogram memory to " + Hex(d.MaxRom) +
             ", registers to " + Hex(d.MaxRam) + " in " + std::to_string(d.RamBanks) + " bank(s)" +
             (d.EepromLast > 0 ? ", data EEPROM " + std::to_string(d.EepromLast + 1) + " bytes" : std::string()) +
             (d.HasExtended ? ", extended mode" : std::string());
  } else if (!word.empty()) {
    // Without a run the core is unknown, and cfNone stands in for it.
    const TCoreFamily core = run ? run->results.Core : cfNone;
    for (const TInstructionName& i : InstructionNames(core))
      if (i.Name == upper) {
        text = "`" + std::string(i.Name) + (i.Operands.empty() ? "" : " " + std::string(i.Operands)) + "`: " +
               (i.Pseudo ? "pseudo-instruction" : "instruction") + " of the " + CoreName(core);
        if (std::string_view d = Describe(upper); !d.empty()) text += "\n\n" + std::string(d);
      }
    // Directives are tried only if no instruction of this core has the name.
    if (text.empty())
      for (std::string_view d : DirectiveNames())
        if (Upper(d) == upper) {
          text = "`" + std::string(d) + "`: directive";
          if (std::string_view about = Describe(upper); !about.empty()) text += "\n\n" + std::string(about);
        }
  }
  if (!words.empty()) text += (text.empty() ? "" : "\n\n") + std::string("```\n") + words + "\n```";
  if (text.empty()) return nullptr;
  json result = {{"contents", {{"kind", "markdown"}, {"value", text}}}};
  // With the cursor on no word, only the assembled words can be shown, and there is no range to
  // mark.
  if (to > from) result["range"] = Range(w.line, Utf16Column(line, from), Utf16Column(line, to));
  return result;
}

json Server::Completion(const json& params) {
  const Where w = PositionOf(params, [this](const std::string& p, int l) { return LineText(p, l); });
  const std::string line = LineText(w.path, w.line);
  // Only the text left of the cursor decides what is offered; it is made upper case so that
  // keywords match however they are typed.
  const std::string before = Upper(line.substr(0, std::min(w.column, line.size())));
  const Run* run = RunFor(w.path);
  json items = json::array();
  // The kinds passed below are the protocol's completion kinds: 12 is Value, 14 Keyword and 17
  // File.
  auto add = [&](std::string_view label, int kind, std::string_view detail) {
    items.push_back({{"label", std::string(label)}, {"kind", kind}, {"detail", std::string(detail)}});
  };
  const std::vector<std::string> fields = StatementFields(before);
  auto fieldIs = [&](std::string_view name) {
    // The keyword can be the first field, or the second when a label stands before it; later
    // fields are operands.
    for (size_t i = 0; i < fields.size() && i < 2; ++i)
      if (fields[i] == name) return true;
    return false;
  };
  if (fieldIs("PROCESSOR")) {
    for (std::string_view name : AllProcessorNames()) add(name, 12, "device");
  } else if (fieldIs("INCLUDE") || fieldIs("#INCLUDE")) {
    // With the error_code a directory that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(w.path).parent_path(), ec)) {
      const std::string ext = Upper(e.path().extension().string());
      if (e.is_regular_file(ec) && (ext == ".INC" || ext == ".ASM" || ext == ".H"))
        add(e.path().filename().string(), 17, "include file");
      if (items.size() > kMaxWorkspaceSymbols) break;
    }
  } else {
    const TCoreFamily core = run ? run->results.Core : cfNone;
    for (const TInstructionName& i : InstructionNames(core))
      add(i.Name, 14, i.Pseudo ? "pseudo-instruction" : "instruction " + std::string(i.Operands));
    for (std::string_view d : DirectiveNames()) add(d, 14, "directive");
    if (run)
      for (const TRunSymbol& s : run->results.Symbols) add(s.Name, CompletionKind(s.Kind), KindName(s.Kind));
  }
  // The list is not narrowed by what has been typed so far. Marking it complete lets the client
  // filter it as typing goes on.
  return json{{"isIncomplete", false}, {"items", items}};
}

json Server::DocumentSymbols(const json& params) {
  const std::string path = PathFromUri(params.at("textDocument").at("uri").get<std::string>());
  json result = json::array();
  // A copy, not a reference: RunFor below may clear the cache these lines come from, and they are
  // still needed for the CBLOCK search.
  const std::vector<std::string> lines = Lines(path);
  const Run* run = RunFor(path);
  if (run)
    for (const TRunSymbol& s : run->results.Symbols) {
      if (s.Name.rfind("__", 0) == 0) continue;  // the device's own symbol
      std::string file;
      int l = 0;
      // Sections may be located by searching the text; any other symbol needs a recorded
      // definition to appear in the outline.
      if (s.Kind == skSection ? !DefinitionSite(*run, s, file, l) : !FirstDefinition(run->results, s, file, l)) continue;
      // The run's table covers all its files, but the outline lists only what this one defines.
      if (file != path) continue;
      {
        const std::string text = l >= 0 && static_cast<size_t>(l) < lines.size() ? lines[static_cast<size_t>(l)] : "";
        const size_t at = FindWord(text, s.Name, 0);
        const json range = Range(l, 0, Utf16Column(text, text.size()));
        // The protocol requires the selection to lie within the range, so the range is the whole
        // line and the selection is the name, or the whole line when the name is not found.
        const json selection = at == std::string::npos ? range
                                                       : Range(l, Utf16Column(text, at), Utf16Column(text, at + s.Name.size()));
        result.push_back({{"name", s.Name}, {"kind", OutlineKind(s.Kind)}, {"detail", KindName(s.Kind)},
                          {"range", range}, {"selectionRange", selection}});
      }
    }
  // CBLOCK blocks, with the names they define.
  for (const CblockBlock& b : FindCblocks(lines)) {
    json children = json::array();
    for (const auto& [l, name] : b.names) {
      const std::string& text = lines[static_cast<size_t>(l)];
      const size_t at = FindWord(text, name, 0);
      const json r = Range(l, Utf16Column(text, at), Utf16Column(text, at + name.size()));
      // Kind 8 is Field; the block around it is given as 23, Struct, so that its names nest under
      // it.
      children.push_back({{"name", name}, {"kind", 8}, {"range", r}, {"selectionRange", r}});
    }
    const std::string& first = lines[static_cast<size_t>(b.first)];
    json range = {{"start", Position(b.first, 0)},
                  {"end", Position(b.last, Utf16Column(lines[static_cast<size_t>(b.last)], lines[static_cast<size_t>(b.last)].size()))}};
    // The name is rebuilt from what follows the six letters of the keyword: "  CBLOCK 0x20" gives
    // "CBLOCK 0x20". The min keeps substr from throwing when the computed start lies past the end
    // of the line.
    result.push_back({{"name", "CBLOCK " + TrimText(first.substr(std::min(first.size(), FindWord(first, "CBLOCK", 0) + 6)))},
                      {"kind", 23}, {"range", range}, {"selectionRange", Range(b.first, 0, Utf16Column(first, first.size()))},
                      {"children", children}});
  }
  return result;
}

// Searches the stored runs as they are, without making pending ones first. The query matches
// anywhere in a name regardless of case, and an empty one matches every symbol.
json Server::WorkspaceSymbols(const json& params) {
  const std::string query = Upper(params.contains("query") ? params["query"].get<std::string>() : std::string());
  json result = json::array();
  // Shared by all runs, so a symbol from an include file used by two main sources is listed once.
  // The key joins name and file, so the same name in another file is still listed.
  std::set<std::string> seen;
  for (const auto& [main, run] : runs_)
    for (const TRunSymbol& s : run.results.Symbols) {
      if (!query.empty() && Upper(s.Name).find(query) == std::string::npos) continue;
      for (const TRunReference& r : s.References) {
        if (!r.Definition) continue;
        const std::string& file = FileOf(run.results, r.File);
        if (!seen.insert(s.Name + '\n' + file).second) break;
        const int l = static_cast<int>(r.Line) - 1;
        const std::string text = LineText(file, l);
        const size_t at = FindWord(text, s.Name, 0);
        const size_t start = at == std::string::npos ? 0 : at;
        result.push_back({{"name", s.Name}, {"kind", OutlineKind(s.Kind)},
                          {"location", {{"uri", UriFromPath(file)},
                                        {"range", Range(l, Utf16Column(text, start),
                                                        Utf16Column(text, start + (at == std::string::npos ? 0 : s.Name.size())))}}}});
        // Only the first definition is listed, even if the symbol is set again later.
        break;
      }
      // The limit is tested after each symbol, and reaching it ends the search with what has been
      // found.
      if (result.size() >= kMaxWorkspaceSymbols) return result;
    }
  return result;
}

json Server::DocumentLinks(const json& params) {
  const std::string path = PathFromUri(params.at("textDocument").at("uri").get<std::string>());
  json result = json::array();
  const Run* run = RunFor(path);
  if (!run) return result;
  std::set<uint32_t> seen;
  for (const TRunInclude& i : run->results.Includes) {
    // The file is tested first, so lines of other files do not enter the set. A line that the run
    // recorded several times gives one link.
    if (FileOf(run->results, i.File) != path || !seen.insert(i.Line).second) continue;
    const int l = static_cast<int>(i.Line) - 1;
    const std::string text = LineText(path, l);
    // The link covers just the file name within the line, while its target is the path the run
    // actually read.
    auto [from, to] = IncludeNameColumns(text);
    result.push_back({{"range", Range(l, Utf16Column(text, from), Utf16Column(text, to))}, {"target", UriFromPath(FileOf(run->results, i.Included))}});
  }
  return result;
}

}  // namespace korax::lsp
