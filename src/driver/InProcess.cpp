// A run inside another program (the language server): the documents it is given stand for
// their files, no output is made, and what pass 2 found is handed back as results.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <map>

#include "Assembly.h"
#include "base/KoraxRun.h"
#include "driver/AsmInit.h"
#include "driver/Korax.h"
#include "primitives/Diagnostics.h"
#include "primitives/SourceFiles.h"
#include "symbols/Defines.h"
#include "target/Core12_14.h"
#include "target/Core16.h"
#include "target/CoreOps.h"
#include "target/Devices.h"

namespace korax {

namespace {

// Passes every call on to the program's front end and keeps the words of pass 2 by the
// source line they were made on.
class CollectingFrontEnd : public FrontEnd {
 public:
  // The run is built with a pointer to this object, so the collector has to exist first and learns
  // of the run later, through Attach. Until then a_ is null and words are passed on without being
  // kept.
  explicit CollectingFrontEnd(FrontEnd& ui) : ui_(ui) {}
  void Attach(Assembly& a) { a_ = &a; }

  void ShowErrorBox(std::string_view text) override { ui_.ShowErrorBox(text); }
  void ShowWarningBox(std::string_view text) override { ui_.ShowWarningBox(text); }
  void SetOperation(std::string_view text) override { ui_.SetOperation(text); }
  void SetCurrentFile(std::string_view name) override { ui_.SetCurrentFile(name); }
  void SetProgress(int percent) override { ui_.SetProgress(percent); }
  void SetBarColour(uint32_t colour) override { ui_.SetBarColour(colour); }
  void ShowStatistics(int32_t e, int32_t w, int32_t ws, int32_t m, int32_t ms, int32_t l) override {
    ui_.ShowStatistics(e, w, ws, m, ms, l);
  }
  void Finish() override { ui_.Finish(); }
  bool PumpMessages() override { return ui_.PumpMessages(); }
  uint32_t PumpInterval() const override { return ui_.PumpInterval(); }
  void Diagnostic(std::string_view path, int line, std::string_view kind, int number,
                  std::string_view text) override {
    ui_.Diagnostic(path, line, kind, number, text);
  }
  void SetQuietMode(bool quiet) override { ui_.SetQuietMode(quiet); }
  // The call goes to the real front end first. The word is then filed under the file and line of
  // the listing cursor and, inside an expansion, a second time under the line now current in the
  // innermost open source file.
  void WordEmitted(uint16_t word, const TOperand& operand, const TOperand& second) override {
    ui_.WordEmitted(word, operand, second);
    if (!a_) return;
    Add(last_, a_->cursor.ListFileNumber, a_->cursor.ListLineNumber, word);
    // A macro expansion's words belong to its body lines and to the line that called it.
    if (a_->expansion.MacroDepth > 0)
      if (const TSourceFile* f = a_->source.SourceFiles[a_->source.IncludeDepth]) Add(lastCall_, f->FileNumber, f->CurrentLine, word);
  }
  // One run of consecutive words from one line. A line that is left and met again gets another
  // entry, so file and line are no unique key. FileNumber is the run's own number until
  // CollectResults turns it into an index.
  struct Line {
    uint32_t FileNumber, Line;
    int32_t Address;
    std::vector<uint16_t> Words;
  };
  std::vector<Line>& Lines() { return lines_; }

 private:
  // Adds the word to the entry of that line when it is the one `entry` names, else to a
  // new entry.
  void Add(size_t& entry, uint32_t fileNumber, uint32_t line, uint16_t word) {
    if (entry >= lines_.size() || lines_[entry].FileNumber != fileNumber || lines_[entry].Line != line) {
      // The address as the listing shows it: words on the word-addressed cores.
      const int32_t lc = a_->target.LocationCounter;
      // With 0 or 2 addresses per word the counter is taken as it stands; otherwise it is halved,
      // so 32 becomes 16. Only the word that opens an entry sets the address.
      const int32_t address = a_->target.AddressesPerWord == 0 || a_->target.AddressesPerWord == 2 ? lc : lc / 2;
      lines_.push_back({fileNumber, line, address, {}});
      entry = lines_.size() - 1;
    }
    lines_[entry].Words.push_back(word);
  }

  FrontEnd& ui_;
  Assembly* a_ = nullptr;
  std::vector<Line> lines_;
  // SIZE_MAX lies beyond any index, so the first Add through each of these opens a new entry.
  size_t last_ = SIZE_MAX, lastCall_ = SIZE_MAX;
};

// Must run while the Assembly is alive, since it walks its files, symbols and sections. Files go
// first because symbols, lines and includes all refer to them by index. The collector's words are
// moved out, so it can be read only once.
void CollectResults(Assembly& a, CollectingFrontEnd& collector, TRunResults& results) {
  // Files by the name they were opened under; the index of each file number.
  std::map<std::string_view, uint32_t> files;
  std::vector<uint32_t> byNumber;
  for (const TSourceFile* f = a.source.FirstFile.get(); f; f = f->Next) {
    // A file opened repeatedly has several numbers but one index: numbers 1, 2 and 3 for a, x and
    // x give 0, 1 and 1.
    auto [it, added] = files.emplace(f->OpenName, static_cast<uint32_t>(results.Files.size()));
    if (added) results.Files.emplace_back(f->OpenName);
    if (byNumber.size() <= f->FileNumber) byNumber.resize(f->FileNumber + 1, 0);
    byNumber[f->FileNumber] = it->second;
  }
  // A number no source file carries falls back to index 0, the first file listed.
  auto fileIndex = [&byNumber](uint32_t number) { return number < byNumber.size() ? byNumber[number] : 0; };
  ForEachSymbol(a, [&](TSymbol& s) {
    // Macro-local names, qualified by their expansion, are no names of the source.
    if (s.Name.size() >= 2 && s.Name[0] == '_' && s.Name[1] >= '0' && s.Name[1] <= '9') return;
    TRunSymbol out;
    out.Name = s.Name;
    out.Kind = s.Kind;
    out.Value = s.Value;
    // SectionId counts from 1. Zero or a number past the last section leaves Section empty.
    if (s.SectionId >= 1 && static_cast<size_t>(s.SectionId) <= a.obj.Sections.size())
      out.Section = a.obj.Sections[static_cast<size_t>(s.SectionId) - 1].Name;
    if (s.Kind == skDefine || s.Kind == skDefineWithParams)
      if (const TTextDefine* d = FindDefine(a, s.Name)) {
        // Parameters a and b with the body a+b give "(a, b) a+b"; without parameters the text is
        // the body alone.
        for (size_t i = 0; i < d->Params.size(); ++i) out.Text += (i ? ", " : "(") + d->Params[i];
        if (!d->Params.empty()) out.Text += ") ";
        out.Text += d->Body;
      }
    for (const TSymbolRef* r = s.References; r; r = r->Next)
      out.References.push_back({fileIndex(r->FileNumber), r->Line, r->Mark == kDefinitionMark});
    results.Symbols.push_back(std::move(out));
  });
  // Sections are no symbols of the table; their names join the list, in name order.
  const size_t tableSize = results.Symbols.size();  // these are in name order already
  for (const TSection& section : a.obj.Sections) {
    // Computed anew for each section, because the push_back below may reallocate and invalidate
    // iterators. The search stops at tableSize since the names appended after it are not in order,
    // which lower_bound needs.
    const auto end = results.Symbols.begin() + static_cast<std::ptrdiff_t>(tableSize);
    const auto at = std::lower_bound(results.Symbols.begin(), end, section.Name,
                                     [](const TRunSymbol& s, const std::string& n) { return s.Name < n; });
    if (at != end && at->Name == section.Name) continue;
    TRunSymbol out;
    out.Name = section.Name;
    out.Kind = skSection;
    out.Value = static_cast<int32_t>(section.Address);
    results.Symbols.push_back(std::move(out));
  }
  // Puts the appended sections in their places among the symbols.
  std::sort(results.Symbols.begin(), results.Symbols.end(),
            [](const TRunSymbol& x, const TRunSymbol& y) { return x.Name < y.Name; });
  for (CollectingFrontEnd::Line& line : collector.Lines())
    results.Lines.push_back({fileIndex(line.FileNumber), line.Line, line.Address, std::move(line.Words)});
  for (TRunInclude& include : results.Includes) {
    // Up to here both fields hold file numbers. They are overwritten in place, so this conversion
    // may be done only once.
    include.File = fileIndex(include.File);
    include.Included = fileIndex(include.Included);
  }
  results.Processor = a.device.Selected ? a.device.DeviceName : std::string();
  results.Core = a.target.CurrentCore;
}

// The encoder decides first, being the more exact. OperandForm is consulted only for encoders not
// named here, and then tells just whether operands are absent, optional or required.
std::string_view OperandSyntax(const TOpcodeInfo& row) {
  if (row.Encoder == EncodeNone) return "";
  if (row.Encoder == EncodeLiteral) return "k";
  if (row.Encoder == EncodeFile) return "f";
  if (row.Encoder == EncodeFileDest || row.Encoder == EncodeFileSetDest) return "f,d";
  if (row.Encoder == EncodeBit) return "f,b";
  if (row.OperandForm == kOperandsNone) return "";
  return row.OperandForm == kOperandsOptional ? "[operands]" : "operands";
}

}  // namespace

// Follows the path of Assemble but stops after pass 2, leaving out BuildFiles. The closing checks
// that BuildFiles would make are therefore repeated here.
TRunOutcome RunInProcess(FrontEnd& ui, const TRunRequest& request, TRunResults& results) {
  results = TRunResults{};
  TRunOutcome outcome;
  try {
    CollectingFrontEnd collector(ui);
    // Declared after the collector so that it is destroyed before it; the run holds a pointer to
    // the collector all its life.
    auto a = std::make_unique<Assembly>(&collector);
    collector.Attach(*a);
    a->results = &results;
    a->options.NoOutputs = request.NoOutputs;
    // Only the address is kept, so the request has to outlive the run, as it does within this
    // call.
    a->options.Documents = &request.Documents;
    ParseCommandLine(*a, request.CommandLine, request.SourceName);
    RunPass1(*a);
    RunPass2(*a);
    // Comes after pass 2, when FirstPass is false and the error is counted. An aborted run may not
    // have reached its processor line, so it is not blamed for lacking one.
    if (!a->Aborted && a->target.CurrentCore == cfNone) ReportError(*a, TError::e131NoProcessor);
    if (a->Aborted) a->diag.Failed = 1;
    CollectResults(*a, collector, results);
    // An abort gives -(errors + 1), so 0 errors become -1 and 3 become -4; an aborted run can
    // never look like a clean one.
    outcome = FinishedOutcome(*a, a->Aborted ? -(a->diag.ErrorCount + 1) : a->diag.ErrorCount);
  } catch (const std::exception& e) {
    outcome = ExceptionOutcome(ui, e);
  }
  // Set on both paths. After an exception the results keep whatever was gathered before it.
  results.Outcome = outcome;
  return outcome;
}

// Opcodes come first, then the pseudo-instructions, which only the 12 and 14 cores add here. A
// core without a case gives an empty list.
std::vector<TInstructionName> InstructionNames(TCoreFamily core) {
  std::vector<TInstructionName> names;
  auto opcodes = [&](std::span<const TOpcodeInfo> t) {
    for (const TOpcodeInfo& row : t) names.push_back({row.Name, OperandSyntax(row), false});
  };
  auto pseudos = [&](std::span<const TPseudoInfo> t) {
    for (const TPseudoInfo& row : t) names.push_back({row.Name, row.HasOperand ? "operand" : "", true});
  };
  switch (core) {
    case cfCore12: opcodes(Core12Table()); pseudos(Core12PseudoTable()); break;
    case cfCore14: opcodes(Core14Table()); pseudos(Core14PseudoTable()); break;
    case cfCore16Basic: opcodes(Core16BasicTable()); break;
    case cfCore16: opcodes(Core16Table()); break;
    case cfCore16Enhanced: opcodes(Core16EnhancedTable()); break;
    default: break;
  }
  return names;
}

std::vector<std::string_view> DirectiveNames() {
  std::vector<std::string_view> names;
  for (const TDirectiveInfo& row : DirectiveTable()) names.push_back(row.Name);
  return names;
}

// For an unknown name the result is false and facts stays as the caller left it.
bool DeviceFacts(std::string_view name, TDeviceFacts& facts) {
  const TProcessorInfo* row = FindProcessor(name);
  if (!row) return false;
  facts.Name = std::string(row->Name);
  facts.Core = row->Core;
  facts.MaxRom = row->MaxRom;
  facts.MaxRam = row->MaxRam;
  facts.EepromLast = row->EepromLast;
  facts.RamBanks = row->RamBanks;
  facts.HasExtended = row->HasExtended;
  return true;
}

// Takes every row, also those that ListedProcessorNames leaves out because Listed is unset.
std::vector<std::string_view> AllProcessorNames() {
  std::vector<std::string_view> names;
  for (const TProcessorInfo& row : ProcessorTable()) names.push_back(row.Name);
  return names;
}

}  // namespace korax
