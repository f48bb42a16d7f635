// Every #include in src/ points to its own layer or one below it, as src/layers.txt orders
// them, and no module reads through the run the state of a higher layer's module; each
// folder is one layer; the terminal program sees only the public front-end headers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = KORAX_SOURCE_DIR;

// Entry (module, directory or file name) to layer index, read from the layer file.
std::map<std::string, int> ReadLayers() {
  std::map<std::string, int> layers;
  std::ifstream in(kSourceDir / "layers.txt");
  std::string line;
  int index = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line.substr(line.find(':') + 1));
    for (std::string entry; words >> entry;) layers[entry] = index;
    ++index;
  }
  return layers;
}

// The layer of a path below src/ ("expr/ToolBox.cpp"): the longest matching entry; -1 none.
int LayerOf(const std::map<std::string, int>& layers, const std::string& path) {
  const std::string module = path.substr(0, path.rfind('.'));
  int layer = -1;
  size_t best = 0;
  for (const auto& [entry, index] : layers) {
    const bool matches = entry.back() == '/' ? path.compare(0, entry.size(), entry) == 0
                                             : entry == path || entry == module;
    if (matches && entry.size() > best) {
      best = entry.size();
      layer = index;
    }
  }
  return layer;
}

// The quoted includes of a file.
std::vector<std::string> Includes(const fs::path& file) {
  std::vector<std::string> names;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("#include \"", 0) != 0) continue;
    const size_t end = line.find('"', 10);
    if (end != std::string::npos) names.push_back(line.substr(10, end - 10));
  }
  return names;
}

TEST(Layers, NoFileIncludesAHigherLayer) {
  const auto layers = ReadLayers();
  ASSERT_FALSE(layers.empty());
  for (const auto& item : fs::recursive_directory_iterator(kSourceDir)) {
    const fs::path& file = item.path();
    if (file.extension() != ".h" && file.extension() != ".cpp") continue;
    const std::string path = fs::relative(file, kSourceDir).generic_string();
    if (path == "Assembly.h") continue;  // the state of a run: every module's state
    const int own = LayerOf(layers, path);
    EXPECT_GE(own, 0) << path << " has no layer in layers.txt";
    for (const std::string& name : Includes(file)) {
      if (name == "Assembly.h" || !fs::exists(kSourceDir / name)) continue;  // Qt, tests, generated
      const int target = LayerOf(layers, name);
      EXPECT_LE(target, own) << path << " includes " << name << ", a higher layer";
    }
  }
}

TEST(Layers, TheTerminalProgramSeesOnlyThePublicHeaders) {
  for (const auto& item : fs::directory_iterator(kSourceDir / "cli"))
    for (const std::string& name : Includes(item.path()))
      EXPECT_TRUE(name == "base/KoraxRun.h" || name == "base/LinkRun.h" || name == "platform/FrontEnd.h") << item.path() << " includes " << name;
}

// The file formats form a library of their own (korax_formats): not even the state of a
// run may reach into it.
TEST(Layers, TheFormatsKnowNothingOfTheAssembler) {
  for (const auto& item : fs::directory_iterator(kSourceDir / "formats"))
    for (const std::string& name : Includes(item.path()))
      EXPECT_TRUE(name.starts_with("formats/") || name.starts_with("platform/") || name == "base/NewTypes.h" ||
                  name == "base/Version.h")
          << item.path() << " includes " << name;
}

// layers.txt names folders only, and every folder of src/ that holds code has its layer.
TEST(Layers, EachFolderIsOneLayer) {
  const auto layers = ReadLayers();
  for (const auto& [entry, index] : layers) EXPECT_EQ(entry.back(), '/') << entry << " is no folder";
  for (const auto& item : fs::recursive_directory_iterator(kSourceDir)) {
    if (!item.is_regular_file()) continue;
    const std::string ext = item.path().extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    const std::string path = fs::relative(item.path(), kSourceDir).generic_string();
    if (path == "Assembly.h") continue;
    const std::string folder = path.substr(0, path.find('/') + 1);
    EXPECT_TRUE(layers.count(folder)) << path << " lies in no folder of layers.txt";
  }
}

// The members of the run (Assembly.h) that hold a module's state, by the header that
// declares their type.
std::map<std::string, std::string> StateMembers() {
  std::ifstream in(kSourceDir / "Assembly.h");
  std::stringstream text;
  text << in.rdbuf();
  const std::string assembly = text.str();
  std::map<std::string, std::string> typeHeader;
  const std::regex declared(R"(\n(?:struct|class) (\w+) \{)");
  for (const auto& item : fs::recursive_directory_iterator(kSourceDir)) {
    if (item.path().extension() != ".h") continue;
    std::ifstream header(item.path());
    std::stringstream h;
    h << header.rdbuf();
    const std::string s = "\n" + h.str();
    for (std::sregex_iterator m(s.begin(), s.end(), declared), end; m != end; ++m)
      typeHeader[(*m)[1]] = fs::relative(item.path(), kSourceDir).generic_string();
  }
  std::map<std::string, std::string> members;
  const std::regex member(R"(\n  (\w+) (\w+);)");
  for (std::sregex_iterator m(assembly.begin(), assembly.end(), member), end; m != end; ++m)
    if (auto found = typeHeader.find((*m)[1]); found != typeHeader.end()) members[(*m)[2]] = found->second;
  return members;
}

// A read of a.<member> counts as a use of the module that owns that member's state.
TEST(Layers, NoModuleReadsTheStateOfAHigherLayer) {
  const auto layers = ReadLayers();
  const auto members = StateMembers();
  ASSERT_FALSE(members.empty());
  const std::regex use(R"(\ba_?(?:\.|->)(\w+)\.)");
  for (const auto& item : fs::recursive_directory_iterator(kSourceDir)) {
    const fs::path& file = item.path();
    if (file.extension() != ".h" && file.extension() != ".cpp") continue;
    const std::string path = fs::relative(file, kSourceDir).generic_string();
    if (path == "Assembly.h") continue;
    const int own = LayerOf(layers, path);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    std::set<std::string> reported;
    for (std::sregex_iterator m(s.begin(), s.end(), use), end; m != end; ++m) {
      const auto found = members.find((*m)[1]);
      if (found == members.end() || !reported.insert(found->first).second) continue;
      EXPECT_LE(LayerOf(layers, found->second), own)
          << path << " reads a." << found->first << ", the state of " << found->second << ", a higher layer";
    }
  }
}

// The check itself: a higher include is found, the longest entry wins.
TEST(Layers, LongestEntryDecides) {
  const std::map<std::string, int> layers = {{"source/", 5}, {"source/SourceFiles", 1}, {"NewTypes.h", 0}};
  EXPECT_EQ(LayerOf(layers, "source/SourceFiles.cpp"), 1);
  EXPECT_EQ(LayerOf(layers, "source/Reader.h"), 5);
  EXPECT_EQ(LayerOf(layers, "NewTypes.h"), 0);
  EXPECT_EQ(LayerOf(layers, "other/Thing.h"), -1);
}

}  // namespace
