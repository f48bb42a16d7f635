// The command string that a program's arguments make.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "base/KoraxRun.h"

namespace fs = std::filesystem;

namespace {

TEST(Arguments, SwitchesBlanksAndAbsolutePaths) {
  const fs::path dir = korax::test::MakeTempDir("kxarg");
  ASSERT_FALSE(dir.empty());
  std::ofstream(dir / "prog.asm") << "\tend\n";
  const std::string source = (dir / "prog.asm").string();
  const std::string withoutExtension = (dir / "prog").string();
  const std::string longPath = "/" + std::string(5000, 'x') + ".asm";
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  const Case cases[] = {
      {{}, "korax-gui"},
      {{"prog.asm"}, "korax-gui prog.asm"},
      // A switch keeps the '-' it was typed with, so that messages show it so.
      {{"-q", "-l-", "prog.asm"}, "korax-gui -q -l- prog.asm"},
      {{"/q"}, "korax-gui /q"},
      {{"-"}, "korax-gui -"},  // a lone dash is no switch
      {{source}, "korax-gui \"" + source + "\""},
      {{withoutExtension}, "korax-gui \"" + withoutExtension + "\""},
      {{"my prog.asm"}, "korax-gui \"my prog.asm\""},
      {{"-e=my errors.err"}, "korax-gui -e=\"my errors.err\""},
      {{"-lmy list.lst"}, "korax-gui -l\"my list.lst\""},
      {{"-dNAME=a b"}, "korax-gui -dNAME=\"a b\""},
      {{"/e=my errors.err"}, "korax-gui /e=\"my errors.err\""},
      // The include directory as a separate argument joins its switch.
      {{"-i", "inc", "p.asm"}, "korax-gui -iinc p.asm"},
      {{"-I", "/my incs"}, "korax-gui -I\"/my incs\""},
      {{"/i", "inc"}, "korax-gui /iinc"},
      {{"--include-dir", "inc"}, "korax-gui --include-dir=inc"},
      {{"-i"}, "korax-gui -i"},
      // An absolute path too long for the system is still a source, not a switch.
      {{longPath}, "korax-gui \"" + longPath + "\""},
      {{"--deps=out.d"}, "korax-gui --deps=out.d"},
      {{"--include-dir=my incs"}, "korax-gui --include-dir=\"my incs\""},
  };
  for (const Case& c : cases) EXPECT_EQ(korax::CommandLineFromArguments("korax-gui", c.args), c.expected);
  fs::remove_all(dir);
}

}  // namespace
