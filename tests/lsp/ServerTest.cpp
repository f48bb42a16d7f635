// The language server driven through its message handler: a table of JSON-RPC exchanges
// on the example of tests/lsp/example (a main source with an include file and an error),
// each checked against the messages the server sends back. And the program itself over
// pipes, for the framing and the end of input.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lsp/Server.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// A copy of the example in a directory of its own, so that nothing the server might write
// could go unnoticed: the files' names, sizes and times are compared at the end.
class ExampleDirectory {
 public:
  // The process number keeps test programs running side by side apart, and the counter does the
  // same for several directories within one program.
  ExampleDirectory() {
    dir_ = fs::temp_directory_path() / ("korax-lsp-test-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(counter_++));
    // An earlier process with the same number may have left its directory behind; copy_file would
    // fail on files that already exist.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const char* name : {"main.asm", "ports.inc"})
      fs::copy_file(fs::path(KORAX_LSP_EXAMPLE_DIR) / name, dir_ / name);
    // The snapshot comes last, so that the copies made here belong to the state Untouched compares
    // against.
    before_ = Snapshot();
  }
  ~ExampleDirectory() { fs::remove_all(dir_); }
  std::string Path() const { return dir_.string(); }
  std::string Uri(const std::string& name) const { return korax::lsp::UriFromPath((dir_ / name).string()); }
  std::string Text(const std::string& name) const {
    std::ifstream in(dir_ / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // For changes made by the test itself: the new snapshot makes them part of the expected state.
  // The temporary stream is closed at the end of its statement, so the size and time read next are
  // final.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
    before_ = Snapshot();
  }
  // Call this after the last message; a file added, removed, resized or rewritten since the last
  // snapshot makes the two lists differ.
  bool Untouched() const { return Snapshot() == before_; }

 private:
  using Entry = std::tuple<std::string, uintmax_t, fs::file_time_type>;
  // Only the top level is listed. A subdirectory counts with size 0 and its own time, so a file
  // created inside it shows through that time, not by name.
  std::vector<Entry> Snapshot() const {
    std::vector<Entry> entries;
    for (const auto& e : fs::directory_iterator(dir_))
      entries.emplace_back(e.path().filename().string(), e.is_regular_file() ? e.file_size() : 0, e.last_write_time());
    // directory_iterator gives no fixed order, so without sorting two equal directories could
    // compare as different.
    std::sort(entries.begin(), entries.end());
    return entries;
  }
  // Shared by all the directories of the process and raised by each constructor, so the first one
  // ends in -0 and the next in -1.
  inline static int counter_ = 0;
  fs::path dir_;
  std::vector<Entry> before_;
};

// Whether actual holds expected: objects hold every member of expected, arrays hold an
// element matching each element of expected, other values are equal.
bool Holds(const json& actual, const json& expected) {
  if (expected.is_object()) {
    if (!actual.is_object()) return false;
    // Members found only in actual are ignored, so an expectation names just what it cares about:
    // {"id":18} accepts any answer with that id, whether it carries a result or an error.
    for (auto it = expected.begin(); it != expected.end(); ++it)
      if (!actual.contains(it.key()) || !Holds(actual[it.key()], it.value())) return false;
    return true;
  }
  if (expected.is_array()) {
    if (!actual.is_array()) return false;
    // An empty array has to be a case of its own, as the loop below would accept anything for it.
    // So "diagnostics":[] means no diagnostics at all, not just any list.
    if (expected.empty()) return actual.empty();
    // Order and surplus elements do not matter, and one element of actual may serve several of
    // expected: [1,1] is held by [2,1].
    for (const json& e : expected) {
      bool found = false;
      for (const json& a : actual) found = found || Holds(a, e);
      if (!found) return false;
    }
    return true;
  }
  // Null is compared like any other value: "result":null needs a member that is present and null,
  // since a missing key has already failed at contains above.
  return actual == expected;
}

// The search resumes behind the inserted text, so a replacement that contains the pattern is not
// replaced again. The pattern must not be empty, or the loop would not end. Text without a match
// comes back unchanged.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Runs a server inside the test process and collects what it sends, parsed, in order of arrival.
// The callback holds this, so a Session must stay where it was built, and the directory must
// outlive it.
struct Session {
  explicit Session(ExampleDirectory& d)
      : dir(d), server([this](const std::string& m) { sent.push_back(json::parse(m)); }) {}
  ExampleDirectory& dir;
  // Declared before server, so that it exists while the server is constructed and destroyed and
  // the callback always has a list to append to.
  std::vector<json> sent;
  korax::lsp::Server server;

  // Fills in the placeholders for this session's directory, whose path differs from test to test.
  // The _TEXT forms become complete JSON strings, quotes and escapes included, and so stand
  // without quotes in the templates; the other two become bare URIs and stand inside quotes.
  std::string Expand(const std::string& text) const {
    // The _TEXT names must go first: $MAIN is the beginning of $MAIN_TEXT, and replacing it first
    // would leave a URI followed by _TEXT.
    std::string t = Replace(text, "$MAIN_TEXT", json(dir.Text("main.asm")).dump());
    t = Replace(t, "$PORTS_TEXT", json(dir.Text("ports.inc")).dump());
    t = Replace(t, "$MAIN", dir.Uri("main.asm"));
    return Replace(t, "$PORTS", dir.Uri("ports.inc"));
  }
  // RunPending follows every message, so that work the server has put off is done before the next
  // message and the tests can read sent without waiting.
  void Send(const std::string& text) {
    server.HandleText(Expand(text));
    server.RunPending();
  }
};

// Carries no initializationOptions; exchanges that need a time budget or assembler flags send an
// initialize of their own and leave prelude false.
constexpr const char* kInitialize =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})";
// The text sent equals the file on disk, so diagnostics and positions are those of the unchanged
// example until an exchange edits it.
constexpr const char* kOpenMain =
    R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"$MAIN","languageId":"asm","version":1,"text":$MAIN_TEXT}}})";

struct Exchange {
  const char* name;
  bool prelude;  // initialize and open main.asm first
  // Sent in this order, after the prelude if there is one, and each goes through Expand. An empty
  // list checks the answers to the prelude alone.
  std::vector<const char*> send;
  const char* expect;  // a JSON array: each element matches one message sent back
  const char* absent = nullptr;  // a JSON array: no message sent back matches any element
};

// Positions are 0-based, as the protocol counts; the example's line 16 is "MOVWF MISSING".
const Exchange kExchanges[] = {
    {"InitializeAnswersCapabilities", false, {kInitialize},
     R"([{"id":1,"result":{"capabilities":{"definitionProvider":true,"hoverProvider":true,
         "referencesProvider":true,"documentSymbolProvider":true,"documentLinkProvider":{}},
         "serverInfo":{"name":"korax-lsp"}}}])"},
    {"OpenPublishesTheErrorOnItsWord", true, {},
     R"([{"method":"textDocument/publishDiagnostics","params":{"uri":"$MAIN","diagnostics":[
         {"code":113,"severity":1,"source":"korax","message":"Symbol not previously defined (MISSING\u0029",
          "range":{"start":{"line":16,"character":16},"end":{"line":16,"character":23}}}]}}])"},
    {"ChangeThatFixesTheErrorClearsTheList", true,
     {R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"$MAIN","version":2},
         "contentChanges":[{"range":{"start":{"line":16,"character":16},"end":{"line":16,"character":23}},"text":"COUNT"}]}})"},
     R"([{"method":"textDocument/publishDiagnostics","params":{"uri":"$MAIN","diagnostics":[]}}])"},
    {"WholeTextChangeWithAWarningInTheInclude", true,
     {R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"$PORTS","version":1,"text":$PORTS_TEXT}}})",
      R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"$PORTS","version":2},
         "contentChanges":[{"text":"PORTB EQU 6\nCOUNT EQU 0x20\nblink MOVLW NOWHERE\n RETURN\n"}]}})"},
     // The include, edited and unsaved, is checked through main.asm, which included it.
     R"([{"method":"textDocument/publishDiagnostics","params":{"uri":"$PORTS","diagnostics":[
         {"code":113,"range":{"start":{"line":2,"character":12},"end":{"line":2,"character":19}}}]}}])"},
    {"AnIncludeCheckedAloneIsClearedWhenItsMainSourceIncludesIt", false,
     {kInitialize,
      R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"$PORTS","version":1,"text":$PORTS_TEXT}}})",
      kOpenMain},
     // Alone it has no device (error 131 on each instruction); through main.asm, nothing.
     R"([{"method":"textDocument/publishDiagnostics","params":{"uri":"$PORTS","diagnostics":[{"code":131}]}},
         {"method":"textDocument/publishDiagnostics","params":{"uri":"$PORTS","diagnostics":[]}}])"},
    {"DefinitionInTheIncludeFile", true,
     {R"({"jsonrpc":"2.0","id":2,"method":"textDocument/definition","params":{"textDocument":{"uri":"$MAIN"},"position":{"line":13,"character":18}}})"},
     R"([{"id":2,"result":[{"uri":"$PORTS","range":{"start":{"line":2,"character":0},"end":{"line":2,"character":5}}}]}])"},
    {"DefinitionOfAMacroParameterInItsBody", true,
     {R"({"jsonrpc":"2.0","id":2,"method":"textDocument/definition","params":{"textDocument":{"uri":"$MAIN"},"position":{"line":8,"character":17}}})"},
     R"([{"id":2,"result":{"uri":"$MAIN","range":{"start":{"line":7,"character":16},"end":{"line":7,"character":19}}}}])"},
    {"DefinitionOfAMacro", true,
     {R"({"jsonrpc":"2.0","id":2,"method":"textDocument/definition","params":{"textDocument":{"uri":"$MAIN"},"position":{"line":14,"character":10}}})"},
     R"([{"id":2,"result":[{"uri":"$MAIN","range":{"start":{"line":7,"character":0},"end":{"line":7,"character":5}}}]}])"},
    {"ReferencesAcrossFiles", true,
     {R"({"jsonrpc":"2.0","id":3,"method":"textDocument/references","params":{"textDocument":{"uri":"$MAIN"},"position":{"line":13,"character":18},"context":{"includeDeclaration":true}}})"},
     R"([{"id":3,"result":[{"uri":"$PORTS","range":{"start":{"line":2,"character":0}}},
                          {"uri":"$MAIN","range":{"start":{"line":13,"character":16},"end":{"line":13,"character":21}}}]}])"},
    {"HoverShowsAConstantsValue", true,
     {R"({"jsonrpc":"2.0","id":4,"method":"textDocument/hover","params":{"textDocument":{"uri":"$MAIN"},"position":{"line":12,"character":18}}})"},
     R"([{"id":4,"result":{"contents":{"kind":"markdown","value":"**LIMIT**: constant\n\nvalue 0x2A (42)\n\n```\n0003 302A\n```"}}}])"},
    {"HoverShowsALabelsAddress", true,
     {R"({"jsonrpc":"2.0","id":4,"method":"textDocument/hover","params":{"textDocument":{"uri":"$MAIN"},"position":{"line":15,"character":17}}})"},
     R"([{"id":4,"result":{"contents":{"value":"**blink**: label\n\nvalue 0x0 (0), address in absolute code\n\n```\n0007 2000\n```"}}}])"},
    {"HoverOnAMnemonicShowsItsSyntaxAndWords", true,
     {R"({"jsonrpc":"2.0","id":4,"method":"textDocument/hover","params":{"textDocument":{"uri":"$MAIN"},"position":{"line":13,"character":9}}})"},
     R"([{"id":4,"result":{"contents":{"value":"`MOVWF f`: instruction of the 14-bit core\n\nMoves W to a register.\n\n```\n0004 00A0\n```"}}}])"},
    {"HoverOnAMacroCallShowsItsExpansionsWords", true,
     {R"({"jsonrpc":"2.0","id":4,"method":"textDocument/hover","params":{"textDocument":{"uri":"$MAIN"},"position":{"line":14,"character":2}}})",
      R"({"jsonrpc":"2.0","id":5,"method":"textDocument/hover","params":{"textDocument":{"uri":"$MAIN"},"position":{"line":9,"character":2}}})"},
     // BSF PORTB,3 is 0x1586 at 5, BCF PORTB,3 is 0x1186 at 6.
     R"([{"id":4,"result":{"contents":{"value":"```\n0005 1586 1186\n```"}}},
         {"id":5,"result":{"contents":{"value":"```\n0006 1186\n```"}}}])"},
    {"HoverOnTheDevice", true,
     {R"({"jsonrpc":"2.0","id":4,"method":"textDocument/hover","params":{"textDocument":{"uri":"$MAIN"},"position":{"line":2,"character":20}}})"},
     R"([{"id":4,"result":{"contents":{"value":"**K14302**: 14-bit core\n\nprogram memory to 0x7FF, registers to 0x7F in 4 bank(s\u0029"}}}])"},
    {"CompletionOffersMnemonicsDirectivesAndSymbols", true,
     {R"({"jsonrpc":"2.0","id":5,"method":"textDocument/completion","params":{"textDocument":{"uri":"$MAIN"},"position":{"line":13,"character":8}}})"},
     R"([{"id":5,"result":{"items":[{"label":"MOVLW","kind":14},{"label":"EQU","kind":14,"detail":"directive"},
         {"label":"LIMIT","kind":21},{"label":"blink","kind":3},{"label":"pulse","kind":15}]}}])"},
    {"CompletionOfDevicesAfterProcessor", true,
     {R"({"jsonrpc":"2.0","id":5,"method":"textDocument/completion","params":{"textDocument":{"uri":"$MAIN"},"position":{"line":2,"character":18}}})"},
     R"([{"id":5,"result":{"items":[{"label":"K14302","kind":12}]}}])",
     R"([{"id":5,"result":{"items":[{"label":"MOVLW"}]}}])"},
    {"CompletionOfIncludeFiles", true,
     {R"({"jsonrpc":"2.0","id":5,"method":"textDocument/completion","params":{"textDocument":{"uri":"$MAIN"},"position":{"line":3,"character":17}}})"},
     R"([{"id":5,"result":{"items":[{"label":"ports.inc","kind":17}]}}])"},
    {"DocumentSymbolsAndLinks", true,
     {R"({"jsonrpc":"2.0","id":6,"method":"textDocument/documentSymbol","params":{"textDocument":{"uri":"$MAIN"}}})",
      R"({"jsonrpc":"2.0","id":7,"method":"textDocument/documentLink","params":{"textDocument":{"uri":"$MAIN"}}})",
      R"({"jsonrpc":"2.0","id":8,"method":"workspace/symbol","params":{"query":"bli"}})"},
     R"([{"id":6,"result":[{"name":"LIMIT","kind":14},{"name":"pulse","kind":6},{"name":"start","kind":12}]},
         {"id":7,"result":[{"target":"$PORTS","range":{"start":{"line":3,"character":17},"end":{"line":3,"character":26}}}]},
         {"id":8,"result":[{"name":"blink","location":{"uri":"$PORTS"}}]}])",
     R"([{"id":6,"result":[{"name":"blink"}]}])"},
    {"SectionsDefinesAndCblockNamesInObjectMode", false,
     {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"initializationOptions":{"flags":["/o"]}}})",
      R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"$MAIN","version":1,
         "text":" PROCESSOR K14302\n#define SUM(x, y) x + y\n CBLOCK 0x20\n alpha, beta\n ENDC\n UDATA\ncounter RES 2\nmycode CODE 0x100\nmain MOVLW SUM(1, 2)\n MOVWF counter\n MOVWF beta\n GOTO main\n END\n"}}})",
      R"({"jsonrpc":"2.0","id":2,"method":"textDocument/definition","params":{"textDocument":{"uri":"$MAIN"},"position":{"line":7,"character":2}}})",
      R"({"jsonrpc":"2.0","id":3,"method":"textDocument/hover","params":{"textDocument":{"uri":"$MAIN"},"position":{"line":8,"character":12}}})",
      R"({"jsonrpc":"2.0","id":4,"method":"textDocument/hover","params":{"textDocument":{"uri":"$MAIN"},"position":{"line":9,"character":9}}})",
      R"({"jsonrpc":"2.0","id":5,"method":"textDocument/definition","params":{"textDocument":{"uri":"$MAIN"},"position":{"line":10,"character":8}}})",
      R"({"jsonrpc":"2.0","id":6,"method":"textDocument/documentSymbol","params":{"textDocument":{"uri":"$MAIN"}}})"},
     // MOVLW 3 is 0x3003; the code section starts at 0x100. CBLOCK 0x20 makes beta 0x21.
     R"([{"id":2,"result":[{"range":{"start":{"line":7,"character":0},"end":{"line":7,"character":6}}}]},
         {"id":3,"result":{"contents":{"value":"**SUM**: #define with parameters\n\n```\n#define SUM(x, y) x + y\n```\n\n```\n0100 3003\n```"}}},
         {"id":4,"result":{"contents":{"value":"**counter**: label\n\nvalue 0x0 (0), in section .udata\n\n```\n0101 0080\n```"}}},
         {"id":5,"result":[{"range":{"start":{"line":3,"character":8},"end":{"line":3,"character":12}}}]},
         {"id":6,"result":[{"name":"mycode","kind":3},{"name":"main","kind":12},{"name":"SUM","kind":14},
                           {"name":"CBLOCK 0x20","kind":23,"children":[{"name":"alpha"},{"name":"beta"}]}]}])"},
    {"ShutdownThenExit", true,
     {R"({"jsonrpc":"2.0","id":9,"method":"shutdown"})",
      R"({"jsonrpc":"2.0","id":10,"method":"textDocument/hover","params":{"textDocument":{"uri":"$MAIN"},"position":{"line":0,"character":0}}})",
      R"({"jsonrpc":"2.0","method":"exit"})"},
     R"([{"id":9,"result":null},{"id":10,"error":{"code":-32600}}])"},

    // Bad input: each gets the protocol's error or is ignored, and the server goes on.
    {"MalformedJson", true, {R"({"jsonrpc":"2.0","id":11,"method":)", "\x01\xFF\xFE junk"},
     R"([{"id":null,"error":{"code":-32700}}])"},
    {"RequestBeforeInitialize", false,
     {R"({"jsonrpc":"2.0","id":12,"method":"textDocument/hover","params":{}})", kInitialize},
     R"([{"id":12,"error":{"code":-32002}},{"id":1,"result":{}}])"},
    {"UnknownMethods", true,
     {R"({"jsonrpc":"2.0","id":13,"method":"textDocument/frobnicate","params":{}})",
      R"({"jsonrpc":"2.0","method":"$/unknownNotification","params":{}})",
      R"({"jsonrpc":"2.0","id":14,"method":"textDocument/definition","params":{"textDocument":7}})",
      R"([1,2,3])"},
     R"([{"id":13,"error":{"code":-32601}},{"id":14,"error":{"code":-32602}},{"id":null,"error":{"code":-32600}}])"},
    {"PositionsPastTheEnd", true,
     {R"({"jsonrpc":"2.0","id":15,"method":"textDocument/hover","params":{"textDocument":{"uri":"$MAIN"},"position":{"line":9999,"character":9999}}})",
      R"({"jsonrpc":"2.0","id":16,"method":"textDocument/definition","params":{"textDocument":{"uri":"$MAIN"},"position":{"line":16,"character":9999}}})",
      R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"$MAIN","version":2},
         "contentChanges":[{"range":{"start":{"line":9999,"character":5},"end":{"line":99999,"character":0}},"text":" NOP\n"}]}})",
      R"({"jsonrpc":"2.0","id":17,"method":"textDocument/completion","params":{"textDocument":{"uri":"$MAIN"},"position":{"line":-3,"character":-1}}})"},
     R"([{"id":15,"result":null},{"id":16,"result":null},{"id":17,"result":{"items":[{"label":"NOP"}]}}])"},
    {"BinaryJunkAndNoEnd", true,
     {R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"$MAIN","version":2},
         "contentChanges":[{"text":"\u0000\u0001\u00ff\u001b[2J\t\t\u0007 PROCESSOR K14302\n NOP"}]}})"},
     R"([{"method":"textDocument/publishDiagnostics","params":{"uri":"$MAIN","diagnostics":[{"code":129}]}}])"},
    {"EndlessLoopStopsAtTheTimeBudget", false,
     {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"initializationOptions":{"timeBudgetMs":300}}})",
      R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"$MAIN","version":1,
         "text":" PROCESSOR K14302\nA SET 0\n WHILE A < 255\nB SET 0\n WHILE B < 255\nC SET 0\n WHILE C < 255\nD SET 0\n WHILE D < 255\nD SET D + 1\n ENDW\nC SET C + 1\n ENDW\nB SET B + 1\n ENDW\nA SET A + 1\n ENDW\n END\n"}}})",
      R"({"jsonrpc":"2.0","id":18,"method":"textDocument/hover","params":{"textDocument":{"uri":"$MAIN"},"position":{"line":1,"character":0}}})"},
     // Four nested loops of 255 rounds: billions of statements, stopped after 300 ms.
     R"([{"method":"textDocument/publishDiagnostics","params":{"uri":"$MAIN","diagnostics":[{"severity":2}]}},{"id":18}])"},
    {"EndlessMacroRecursion", false,
     {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"initializationOptions":{"timeBudgetMs":300}}})",
      R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"$MAIN","version":1,
         "text":" PROCESSOR K14302\nm MACRO\n m\n ENDM\n m\n END\n"}}})"},
     R"([{"method":"textDocument/publishDiagnostics","params":{"uri":"$MAIN"}}])"},
};

// Holds no state: each row gets a fresh directory and Session in the test body, so no row sees the
// documents or options of another.
class ServerExchange : public ::testing::TestWithParam<Exchange> {};

// Plays one row from start to end, then looks through everything the server has sent. Matching is
// partial, by Holds, and the directory is compared last, when the server has handled every
// message.
TEST_P(ServerExchange, AnswersAsExpected) {
  const Exchange& x = GetParam();
  ExampleDirectory dir;
  Session s(dir);
  if (x.prelude) {
    s.Send(kInitialize);
    s.Send(kOpenMain);
  }
  for (const char* message : x.send) s.Send(message);
  // Expanded by the same session as the messages, so that a URI in the expectation names this
  // row's own directory.
  const json expected = json::parse(s.Expand(x.expect));
  // Each expected element is looked for among all messages, those of the prelude included, without
  // regard to order. The include that is first checked alone thus needs one list with code 131 and
  // one empty list somewhere in sent.
  for (const json& e : expected) {
    bool found = false;
    for (const json& m : s.sent) found = found || Holds(m, e);
    // EXPECT rather than ASSERT lets the loop go on, so one run reports every missing message
    // together with all that were sent.
    EXPECT_TRUE(found) << "expected " << e.dump() << "\namong:\n" << json(s.sent).dump(1);
  }
  if (x.absent) {
    // The reverse check: no message at all may match. After PROCESSOR, for example, a completion
    // list with K14302 in it passes and one that also offers MOVLW fails.
    for (const json& e : json::parse(s.Expand(x.absent)))
      for (const json& m : s.sent) EXPECT_FALSE(Holds(m, e)) << "unexpected " << m.dump();
  }
  EXPECT_TRUE(dir.Untouched()) << "the server changed the directory's files";
}

// Without the name function the rows would be numbered, and inserting one would rename those after
// it; this way a row can be run alone by its name.
INSTANTIATE_TEST_SUITE_P(Table, ServerExchange, ::testing::ValuesIn(kExchanges),
                         [](const auto& info) { return std::string(info.param.name); });

// The flags file has to be in place before the source is opened, since the source is assembled
// with its switches.
TEST(Server, SwitchesComeFromTheFlagsFile) {
  ExampleDirectory dir;
  // /c- makes symbols case-insensitive: "missing" then names MISSING, undefined as before,
  // and the defined "count" is COUNT.
  dir.Write("korax_flags.txt", "# switches of the example\n/c-\n");
  Session s(dir);
  s.Send(kInitialize);
  // Only the text in the message is changed; main.asm on disk keeps its COUNT, so the result also
  // shows that the open document is used and not the file.
  std::string text = dir.Text("main.asm");
  // The pattern must match the example's spacing exactly, because Replace returns the text as it
  // is when nothing matches.
  text = Replace(text, "MOVWF   COUNT", "MOVWF   count");
  // The edited source is joined in as a ready JSON string by dump(), which escapes its line breaks
  // and quotes; $MAIN is still filled in by Send.
  s.Send(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"$MAIN","version":1,"text":)" +
         json(text).dump() + "}}}");
  // Overwritten by each list published for main.asm, so the last one decides. Without the switch,
  // count would be a second undefined symbol and the list would hold two entries instead of one.
  bool sawOnlyMissing = false;
  for (const json& m : s.sent)
    if (m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == dir.Uri("main.asm"))
      sawOnlyMissing = m["params"]["diagnostics"].size() == 1 && m["params"]["diagnostics"][0]["code"] == 113 &&
                       m["params"]["diagnostics"][0]["range"]["start"]["line"] == 16;
  EXPECT_TRUE(sawOnlyMissing) << json(s.sent).dump(1);
  EXPECT_TRUE(dir.Untouched());
}

TEST(Server, IncludeDirectoriesOfTheFlagsFileAreRelativeToIt) {
  ExampleDirectory dir;
  fs::create_directories(dir.Path() + "/lib");
  // With the include gone from beside main.asm, the plain name in the source can be resolved only
  // through the directory given in the flags file.
  fs::rename(dir.Path() + "/ports.inc", dir.Path() + "/lib/ports.inc");
  // Write comes after the directory and the rename because it takes the new snapshot; in the other
  // order Untouched would report the test's own changes.
  dir.Write("korax_flags.txt", "/ilib\n");
  Session s(dir);
  s.Send(kInitialize);
  s.Send(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"$MAIN","version":1,"text":$MAIN_TEXT}}})");
  // Only the error of the example: the include file is found through lib/.
  ASSERT_FALSE(s.sent.empty());
  // The last message has to be the list for main.asm, which the next check confirms by its URI.
  // The reference stays valid because nothing more is sent.
  const json& last = s.sent.back();
  EXPECT_EQ(last["params"]["uri"], dir.Uri("main.asm"));
  // ASSERT stops the test here if the list is empty; the next line indexes its first element,
  // which a const json does not check.
  ASSERT_EQ(last["params"]["diagnostics"].size(), 1u) << last.dump(1);
  EXPECT_EQ(last["params"]["diagnostics"][0]["code"], 113);
  EXPECT_TRUE(dir.Untouched());
}

// The program over pipes: framing faults are skipped, the server answers what follows,
// and the end of input ends it with status 0.
TEST(Program, SurvivesBadFramingAndEndsAtEndOfInput) {
  // The whole input is prepared in one file, so the program meets the faults back to back and then
  // a real end of input. Correct requests placed between the faults show by their answers that
  // reading went on.
  ExampleDirectory dir;
  // Content-Length counts the bytes of the body alone, and the empty line after it ends the
  // header.
  auto frame = [](const std::string& body) { return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body; };
  std::string input;
  // Two broken headers before the first request: one without a length, one whose length is not a
  // number. The answer to initialize must still come.
  input += "garbage without any header\r\n\r\n";
  input += "Content-Length: banana\r\n\r\n";
  input += frame(kInitialize);
  input += frame(R"({"jsonrpc":"2.0","id":2,"method":"nonsense"})");
  // The body has 7 bytes but 5 are announced: {"a": is taken as the message and 1} is left over in
  // the stream.
  input += "Content-Length: 5\r\n\r\n{\"a\":1}";  // wrong length: the rest is junk until the next header
  // Ends the leftover 1} like a header block, so that the Content-Length of the shutdown request
  // starts on a line of its own.
  input += "\r\n\r\n";
  input += frame(R"({"jsonrpc":"2.0","id":3,"method":"shutdown"})");
  // Nothing follows this header, and no exit message was sent either, so the program has to end by
  // itself when the input runs out.
  input += "Content-Length: 99999999999\r\n\r\n";  // larger than any message: skipped, then the input ends
  std::ofstream(dir.Path() + "/input.bin", std::ios::binary) << input;
  const std::string out = dir.Path() + "/output.bin";
  // The program runs inside the example directory, so a file it wrote under a relative name would
  // show in the listing at the end. Its standard error is dropped and only the protocol output is
  // kept.
  const std::string command = std::string("cd ") + dir.Path() + " && " + KORAX_LSP_PROGRAM + " < input.bin > output.bin 2>/dev/null";
  const int status = std::system(command.c_str());
  // The exit status has a meaning only if the process ended normally and not by a signal, hence
  // the ASSERT before it is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream in(out, std::ios::binary);
  const std::string output((std::istreambuf_iterator<char>(in)), {});
  // These are searches in the raw text, so they rely on compact JSON with the members in
  // alphabetical order (id, jsonrpc, result), the way nlohmann::json writes objects by default.
  EXPECT_NE(output.find(R"("id":1,"jsonrpc":"2.0","result")"), std::string::npos) << output;
  // The answer to the method nonsense: an unknown request gets an error and does not end the
  // program.
  EXPECT_NE(output.find(R"("code":-32601)"), std::string::npos) << output;
  // This answer can come only if the reader found its way back after the message with the wrong
  // length.
  EXPECT_NE(output.find(R"("id":3,"jsonrpc":"2.0","result":null)"), std::string::npos) << output;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // Untouched cannot be used here, since the test adds input.bin and output.bin itself after the
  // snapshot. The full list of names shows that nothing else was created.
  EXPECT_EQ(names, (std::vector<std::string>{"input.bin", "main.asm", "output.bin", "ports.inc"}));
}

}  // namespace

namespace {

// A newer change cancels the run in progress: the first text loops for far longer than
// its time budget of a minute, so a run that was not cancelled would end only by that
// budget and say so; the change that follows 300 ms later must be answered (the hover
// asked after it runs the new text first).
TEST(Program, ANewerChangeCancelsTheRunInProgress) {
  ExampleDirectory dir;
  auto frame = [](const std::string& body) { return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body; };
  const std::string uri = dir.Uri("main.asm");
  // The innermost body would run 255 * 255 * 255 * 255 times, about 4.2 billion, so the run is
  // certainly still going when the second batch arrives.
  const std::string endless =
      " PROCESSOR K14302\nA SET 0\n WHILE A < 255\nB SET 0\n WHILE B < 255\nC SET 0\n WHILE C < 255\n"
      "D SET 0\n WHILE D < 255\nD SET D + 1\n ENDW\nC SET C + 1\n ENDW\nB SET B + 1\n ENDW\nA SET A + 1\n ENDW\n END\n";
  // The budget of 60000 ms is far above the 300 ms wait, so the budget cannot be what ends the
  // first run when the change arrives. A debounceMs of 0 keeps a delay before that run from using
  // up the wait.
  std::string first = frame(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"initializationOptions":{"timeBudgetMs":60000,"debounceMs":0}}})");
  // The nested braces build the JSON: a list made only of name and value pairs becomes an object,
  // other lists become arrays. dump() escapes the line breaks of the source.
  first += frame(json{{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"},
                      {"params", {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", endless}}}}}}.dump());
  // Everything for the second step goes out in one piece: the change, a hover that needs the new
  // text, then shutdown and exit. The extra pair of braces around the text makes contentChanges an
  // array with one object, a change of the whole text.
  const std::string second =
      frame(json{{"jsonrpc", "2.0"}, {"method", "textDocument/didChange"},
                 {"params", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                             {"contentChanges", {{{"text", " PROCESSOR K14302\n MOVLW NOWHERE\n END\n"}}}}}}}.dump()) +
      frame(json{{"jsonrpc", "2.0"}, {"id", 2}, {"method", "textDocument/hover"},
                 {"params", {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 1}, {"character", 2}}}}}}.dump()) +
      frame(R"({"jsonrpc":"2.0","id":3,"method":"shutdown"})") + frame(R"({"jsonrpc":"2.0","method":"exit"})");
  const std::string out = dir.Path() + "/output.bin";
  // Opened for writing, the pipe is the program's standard input; its output goes to a file, since
  // popen gives one direction only.
  std::FILE* server = ::popen((std::string(KORAX_LSP_PROGRAM) + " > " + out).c_str(), "w");
  ASSERT_NE(server, nullptr);
  std::fwrite(first.data(), 1, first.size(), server);
  // Without this flush the first batch could stay in the stdio buffer during the wait and reach
  // the program together with the change, leaving no run in progress to cancel.
  std::fflush(server);
  ::usleep(300000);
  std::fwrite(second.data(), 1, second.size(), server);
  std::fflush(server);
  // pclose closes the pipe and waits for the program to end, so the output file is complete when
  // it is read below.
  const int status = ::pclose(server);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream in(out, std::ios::binary);
  const std::string output((std::istreambuf_iterator<char>(in)), {});
  // This message would show that the first run went on until its budget was used up instead of
  // being cancelled.
  EXPECT_EQ(output.find("the assembly was stopped after"), std::string::npos) << output;
  // NOWHERE occurs only in the second text, so this diagnostic proves that the changed source was
  // assembled after the first run was given up.
  EXPECT_NE(output.find("Symbol not previously defined (NOWHERE)"), std::string::npos) << output;
}

}  // namespace
