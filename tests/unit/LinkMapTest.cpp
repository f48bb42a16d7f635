// Whole links whose map files are compared with expected ones: a 14-bit program of three
// objects (absolute reset code, a cross-object overlay, shared RAM, initialised data with
// the example copy routine, an unused external, a repeated local label), the same with a
// placement file (regions, a reserve, place at and in), and an enhanced-core one (packed
// code of odd size, access RAM, an access overlay, IDATA).
//
// The expected maps were checked by hand: every address follows from the default regions
// (program memory from 0, data by decreasing size first fit), every size from the
// instruction counts of the sources, the .cinit entry from the table layout.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Assembly.h"
#include "TestSupport.h"
#include "base/LinkRun.h"
#include "driver/Korax.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kEpoch = "946684800";  // 2000-01-01 00:00:00 UTC

std::optional<std::string> ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs in a fresh directory with a fixed SOURCE_DATE_EPOCH; restores both afterwards.
class LinkScene {
 public:
  LinkScene() {
    char templ[] = "/tmp/kxm-XXXXXX";
    if (::mkdtemp(templ) != nullptr) dir_ = templ;
    if (const char* e = std::getenv("SOURCE_DATE_EPOCH")) oldEpoch_ = e;
    ::setenv("SOURCE_DATE_EPOCH", kEpoch, 1);
    oldDir_ = fs::current_path();
    if (!dir_.empty()) fs::current_path(dir_);
  }
  ~LinkScene() {
    std::error_code ec;
    fs::current_path(oldDir_, ec);
    if (oldEpoch_) ::setenv("SOURCE_DATE_EPOCH", oldEpoch_->c_str(), 1);
    else ::unsetenv("SOURCE_DATE_EPOCH");
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  bool ok() const { return !dir_.empty(); }

  // korax /o NAME.asm; true when it assembled without errors.
  bool Assemble(const fs::path& source) {
    std::error_code ec;
    fs::copy_file(source, dir_ / source.filename(), fs::copy_options::overwrite_existing, ec);
    if (ec) return false;
    korax::test::RecordingFrontEnd frontEnd;
    korax::Assembly a(&frontEnd);
    const int32_t result = korax::Assemble(a, "korax /o /q " + source.filename().string(), "");
    return result == 0 && !a.diag.Failed;
  }

  korax::TLinkOutcome Link(const std::vector<std::string>& args, korax::test::RecordingFrontEnd& frontEnd) {
    return korax::RunLink(frontEnd, args);
  }

  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_, oldDir_;
  std::optional<std::string> oldEpoch_;
};

std::string Describe(const korax::test::RecordingFrontEnd& f) {
  std::ostringstream s;
  for (const auto& d : f.diagnostics) s << "\n  " << d.kind << " " << d.number << " line " << d.line << ": " << d.text;
  return s.str();
}

struct MapCase {
  const char* name;                  // expected map: tests/link/NAME.MAP
  const char* directory;             // of the sources, under tests/link
  std::vector<std::string> sources;  // NAME.asm in that directory
  std::vector<std::string> examples; // examples/NAME.asm
  const char* placement;             // a placement file in that directory, or ""
};

class LinkMap : public ::testing::TestWithParam<MapCase> {};

TEST_P(LinkMap, MatchesTheExpectedMapFile) {
  const MapCase& c = GetParam();
  const fs::path linkDir = fs::path(KORAX_GOLDEN_DIR).parent_path() / "link";
  LinkScene scene;
  ASSERT_TRUE(scene.ok());
  std::vector<std::string> objects;
  for (const std::string& s : c.sources) {
    ASSERT_TRUE(scene.Assemble(linkDir / c.directory / (s + ".asm"))) << s;
    objects.push_back(s + ".O");
  }
  for (const std::string& s : c.examples) {
    ASSERT_TRUE(scene.Assemble(fs::path(KORAX_EXAMPLES_DIR) / (s + ".asm"))) << s;
    objects.push_back(s + ".O");
  }
  korax::test::RecordingFrontEnd frontEnd;
  std::vector<std::string> args = {"-q"};
  if (*c.placement) args.push_back("--place=" + (linkDir / c.directory / c.placement).string());
  args.insert(args.end(), objects.begin(), objects.end());
  const korax::TLinkOutcome outcome = scene.Link(args, frontEnd);
  ASSERT_FALSE(outcome.Failed) << Describe(frontEnd);
  EXPECT_EQ(outcome.Warnings, 0) << Describe(frontEnd);
  auto expected = ReadText(linkDir / (std::string(c.name) + ".MAP"));
  ASSERT_TRUE(expected) << "no expected map for " << c.name;
  auto actual = ReadText(scene.dir() / (c.sources.front() + ".MAP"));
  ASSERT_TRUE(actual) << "no map file written";
  EXPECT_EQ(*actual, *expected);
}

INSTANTIATE_TEST_SUITE_P(Programs, LinkMap,
                         ::testing::Values(MapCase{"map14", "map14", {"main", "math"}, {"cinit14"}, ""},
                                           MapCase{"map14place", "map14", {"main", "math"}, {"cinit14"}, "place.txt"},
                                           MapCase{"map16e", "map16e", {"main"}, {"cinit16e"}, ""}),
                         [](const ::testing::TestParamInfo<MapCase>& info) { return std::string(info.param.name); });

}  // namespace
