// brexlo's command line: switches as korax reads their letters, the linker's long options,
// @list files, and what is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SourceRunner.h"
#include "link/LinkOptions.h"

namespace korax {
namespace {

// Command lines are given to ParseLinkArguments as lists of strings, and the tests check the
// returned command, the filled options and the error text. Each parse gets fresh options, because
// the results are written into the object passed in. List files are real files in a temporary
// directory, found by relative name.
TEST(LinkOptions, SwitchesAndLongOptions) {
  TLinkOptions o;
  std::string error;
  ASSERT_EQ(ParseLinkArguments({"-oprog.hex", "-aINHX8M", "-pyovk14302", "-w2", "-q", "--place=p.txt", "--map=m.map",
                                "--no-cod", "--cod-processor=k14302", "/abs/a.O", "b.O"},
                               o, error),
            TLinkCommand::Link)
      << error;
  EXPECT_EQ(o.HexFile, "prog.hex");
  EXPECT_EQ(o.HexFormat, 2);
  EXPECT_EQ(o.Device, "YOVK14302");  // the family prefix goes when the device is looked up
  EXPECT_EQ(o.WarningLevel, 2);
  EXPECT_TRUE(o.Quiet);
  EXPECT_EQ(o.PlaceFile, "p.txt");
  EXPECT_EQ(o.MapFile, "m.map");
  EXPECT_FALSE(o.WriteCod);
  EXPECT_EQ(o.CodProcessor, "K14302");
  EXPECT_EQ(o.Objects, (std::vector<std::string>{"/abs/a.O", "b.O"}));

  // An equals sign after the switch letter is not part of the value, and the format name may be in
  // lower case.
  TLinkOptions eq;
  ASSERT_EQ(ParseLinkArguments({"-o=x.HEX", "-a=s1", "a.O"}, eq, error), TLinkCommand::Link);
  EXPECT_EQ(eq.HexFile, "x.HEX");
  EXPECT_EQ(eq.HexFormat, 6);
  TLinkOptions help, version;
  // Help is returned even though an object comes before it.
  EXPECT_EQ(ParseLinkArguments({"a.O", "--help"}, help, error), TLinkCommand::Help);
  EXPECT_EQ(ParseLinkArguments({"--version"}, version, error), TLinkCommand::Version);
}

TEST(LinkOptions, ListFiles) {
  test::TempDir dir;
  // Covers a comment, spaces around a name, an empty line, a CR LF end and a nested list. The
  // nested names go in where the list is named, so b.O comes before c.O.
  dir.Write("objs.txt", "# the objects\n a.O \n\n-w1\r\n@more.txt\n");
  dir.Write("more.txt", "b.O\n");
  test::ScopedCurrentDirectory cd(dir.Path());
  TLinkOptions o;
  std::string error;
  ASSERT_EQ(ParseLinkArguments({"@objs.txt", "c.O"}, o, error), TLinkCommand::Link) << error;
  EXPECT_EQ(o.Objects, (std::vector<std::string>{"a.O", "b.O", "c.O"}));
  EXPECT_EQ(o.WarningLevel, 1);
  // A list naming itself must end at the nesting limit instead of recursing without end.
  dir.Write("self.txt", "@self.txt\n");
  TLinkOptions loop;
  EXPECT_EQ(ParseLinkArguments({"@self.txt"}, loop, error), TLinkCommand::Error);
  EXPECT_NE(error.find("nested too deeply"), std::string::npos);
}

TEST(LinkOptions, Refused) {
  // A switch without its value does not take the next argument, so -o followed by a.O is an error.
  const std::vector<std::vector<std::string>> cases = {
      {},  {"-x", "a.O"}, {"-w3", "a.O"}, {"-o", "a.O"}, {"--place", "a.O"}, {"--map=", "a.O"},
      {"--unknown", "a.O"}, {"-aHEX", "a.O"}, {"@missing.txt"}, {"-p", "a.O"}, {"-q2", "a.O"},
  };
  for (const auto& args : cases) {
    TLinkOptions o;
    std::string error;
    EXPECT_EQ(ParseLinkArguments(args, o, error), TLinkCommand::Error) << (args.empty() ? "" : args[0]);
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace korax
