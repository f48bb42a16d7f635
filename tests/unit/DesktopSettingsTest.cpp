// The desktop program's settings file: the keys, their defaults and conversions, the INI
// text it writes beside other programs' sections, the safe replacement of the file, and
// where the file lives.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

#include "TestSupport.h"
#include "desktop/IniFile.h"
#include "desktop/Settings.h"

namespace fs = std::filesystem;
using korax::desktop::ReadSettings;
using korax::desktop::TIniFile;
using korax::desktop::TSettings;
using korax::desktop::WriteSettings;

namespace {

class DesktopSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = korax::test::MakeTempDir("kxset");
    // A fatal failure in SetUp skips the test body. With an empty dir_, Path would give relative
    // names and the tests would write into the working directory.
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    // The error_code overload does not throw on a failed removal, and the result is dropped, so a
    // leftover directory fails no test.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const std::string& content) const {
    // Binary mode keeps each CR LF as given. The unnamed stream is closed at the end of the
    // statement, so the content is in the file before the next line reads it.
    std::ofstream(Path(name), std::ios::binary) << content;
  }
  std::string Read(const std::string& name) const { return korax::test::ReadFile(Path(name)); }

  fs::path dir_;
};

// Parses text directly, so the conversion cases need no file.
TSettings FromText(const std::string& text) { return korax::desktop::SettingsFromIni(TIniFile::Parse(text)); }

// Every key away from its default.
TSettings Changed() {
  // Because no field keeps its default, a key lost in writing or reading shows up as a difference.
  // When a field is added to TSettings, give it a non-default value here too.
  TSettings s;
  s.SourceFile = "/home/me/my prog.asm";
  s.Radix = 3;
  s.WarningLevel = 2;
  s.HexOutput = 1;
  s.ErrorFile = false;
  s.ListFile = false;
  s.XrefFile = true;
  s.ObjectFile = true;
  s.CaseSensitive = false;
  s.EnhancedMode = true;
  s.MacroExpansion = 2;
  s.Processor = "K16E150";
  s.TabSize = 20;
  s.ExtraOptions = "/dA=1 /q";
  s.Top = 12;
  // A negative position other than the default -1, so the sign has to survive both directions.
  s.Left = -40;
  return s;
}

TEST_F(DesktopSettingsTest, MissingFileGivesTheDefaultsAndACenteredWindow) {
  // Nothing was written to the directory, so this path does not exist. Reading it gives a full set
  // of defaults instead of an error.
  const TSettings s = ReadSettings(Path("QUIBEL.INI"));
  EXPECT_EQ(s.SourceFile, "");
  EXPECT_EQ(s.Radix, 0);
  EXPECT_EQ(s.WarningLevel, 0);
  EXPECT_EQ(s.HexOutput, 0);
  EXPECT_TRUE(s.ErrorFile);
  EXPECT_TRUE(s.ListFile);
  EXPECT_FALSE(s.XrefFile);
  EXPECT_FALSE(s.ObjectFile);
  EXPECT_TRUE(s.CaseSensitive);
  EXPECT_FALSE(s.EnhancedMode);
  EXPECT_EQ(s.MacroExpansion, 0);
  EXPECT_EQ(s.Processor, "Default");
  EXPECT_EQ(s.TabSize, 8);
  EXPECT_EQ(s.ExtraOptions, "");
  // -1 in both fields stands for the centered window.
  EXPECT_EQ(s.Top, -1);
  EXPECT_EQ(s.Left, -1);
}

TEST_F(DesktopSettingsTest, WriteGivesEveryKeyInOrder) {
  ASSERT_TRUE(WriteSettings(Path("QUIBEL.INI"), Changed()).Ok());
  // The comparison is byte for byte: it fixes the key order, the CR LF line ends, ON and OFF for
  // flags, and no blanks around the equals sign. The blank in the path needs no quotes.
  EXPECT_EQ(Read("QUIBEL.INI"),
            "[KORAXWIN]\r\n"
            "SourceFile=/home/me/my prog.asm\r\n"
            "Radix=3\r\n"
            "WarningLevel=2\r\n"
            "HexOutput=1\r\n"
            "ErrorFile=OFF\r\n"
            "ListFile=OFF\r\n"
            "XrefFile=ON\r\n"
            "ObjectFile=ON\r\n"
            "CaseSensitive=OFF\r\n"
            "EnhancedMode=ON\r\n"
            "MacroExpansion=2\r\n"
            "Processor=K16E150\r\n"
            "TabSize=20\r\n"
            "ExtraOptions=/dA=1 /q\r\n"
            "Top=12\r\n"
            "Left=-40\r\n");
}

TEST_F(DesktopSettingsTest, RoundTrip) {
  // The second round writes over the file left by the first, so it also checks that existing keys
  // take new values.
  for (const TSettings& s : {TSettings{}, Changed()}) {
    ASSERT_TRUE(WriteSettings(Path("QUIBEL.INI"), s).Ok());
    EXPECT_TRUE(ReadSettings(Path("QUIBEL.INI")) == s);
  }
  // Values that reading would change are written so that they come back as they were.
  TSettings odd;
  // Blanks at the ends and an enclosing pair of quotes, double or single, are the values at risk
  // here.
  odd.ExtraOptions = "  /q ";
  odd.SourceFile = "\"quoted\"";
  odd.Processor = "'K14302'";
  ASSERT_TRUE(WriteSettings(Path("QUIBEL.INI"), odd).Ok());
  EXPECT_TRUE(ReadSettings(Path("QUIBEL.INI")) == odd);
}

TEST_F(DesktopSettingsTest, ValuesThatDoNotConvertTakeTheirDefaults) {
  struct Case {
    const char* line;
    TSettings expected;
  };
  // Sets one field through a pointer to member, for int and bool fields alike. The result is a
  // whole TSettings, so a line that also disturbs another field fails its case.
  auto with = [](auto member, auto value) {
    TSettings s;
    s.*member = value;
    return s;
  };
  // TSettings{} as the expected value means the line fell back to the default. Radix=3 survives
  // the round trip but 4 gives 0. TabSize 0 and 21 give 8. Top=99999999999 does not fit an int and
  // gives -1, while INT_MIN and INT_MAX themselves are kept.
  const Case cases[] = {
      {"Radix=2", with(&TSettings::Radix, 2)},
      {"Radix=x", TSettings{}},
      {"Radix=", TSettings{}},
      {"Radix=4", TSettings{}},     // no such item
      {"Radix=-1", TSettings{}},
      {"Radix=1.0", TSettings{}},
      {"MacroExpansion=3", TSettings{}},
      {"TabSize=0", TSettings{}},   // the spin edit holds 1 to 20
      {"TabSize=21", TSettings{}},
      {"TabSize=+12", with(&TSettings::TabSize, 12)},
      {"TabSize= 7 ", with(&TSettings::TabSize, 7)},
      {"Top=99999999999", TSettings{}},
      {"Top=-2147483648", with(&TSettings::Top, INT_MIN)},
      {"Left=2147483647", with(&TSettings::Left, INT_MAX)},
      // A flag is on only for exactly "ON"; anything else present is off.
      {"ErrorFile=on", with(&TSettings::ErrorFile, false)},
      {"ErrorFile=On", with(&TSettings::ErrorFile, false)},
      {"ErrorFile=YES", with(&TSettings::ErrorFile, false)},
      {"ErrorFile=", with(&TSettings::ErrorFile, false)},
      {"XrefFile=ON", with(&TSettings::XrefFile, true)},
      {"XrefFile=on", TSettings{}},
      // Keys and the section name are found in any case.
      {"radix=1", with(&TSettings::Radix, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_TRUE(FromText(std::string("[KORAXWIN]\r\n") + c.line + "\r\n") == c.expected);
    // The same line again under a lower-case section name and with bare LF line ends, so every
    // case also covers both of these.
    EXPECT_TRUE(FromText(std::string("[koraxwin]\n") + c.line + "\n") == c.expected);
  }
}

TEST_F(DesktopSettingsTest, LongValuesAreCutToTheBuffer) {
  const std::string longPath(300, 'p');
  // The 300 characters are cut to 249. The 260 digits still make a number far too large for an int
  // after any such cut, so TabSize falls back to 8.
  const TSettings s = FromText("[KORAXWIN]\r\nExtraOptions=" + longPath + "\r\nTabSize=" + std::string(260, '1') +
                               "\r\n");
  EXPECT_EQ(s.ExtraOptions, std::string(249, 'p'));
  EXPECT_EQ(s.TabSize, 8);
}

TEST_F(DesktopSettingsTest, OnlyTheFirstSectionAndKeyCount) {
  // Four things are passed over: Radix=3 in another section, the second Radix, the Processor line
  // behind a semicolon, and TabSize in the repeated section. Only Radix=1 is left to take effect.
  const TSettings s = FromText(
      "[OTHER]\nRadix=3\n"
      "[KORAXWIN]\nRadix=1\nRadix=2\n; Processor=K14302\n"
      "[KORAXWIN]\nTabSize=3\n");
  EXPECT_EQ(s.Radix, 1);
  EXPECT_EQ(s.Processor, "Default");
  EXPECT_EQ(s.TabSize, 8);
}

TEST_F(DesktopSettingsTest, BinaryJunkReadsAsDefaultsAndIsKeptOnWrite) {
  std::string junk;
  // 37 is odd, so 256 steps in a row give every byte value once, and 4096 bytes hold each one 16
  // times, NUL, CR and LF included.
  for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 37 + 11) & 0xFF);
  junk.erase(std::remove(junk.begin(), junk.end(), '['), junk.end());  // no section header
  Write("QUIBEL.INI", junk);
  EXPECT_TRUE(ReadSettings(Path("QUIBEL.INI")) == TSettings{});
  // The file has no [KORAXWIN] section, so the write has to add one that reading then finds.
  ASSERT_TRUE(WriteSettings(Path("QUIBEL.INI"), Changed()).Ok());
  EXPECT_TRUE(ReadSettings(Path("QUIBEL.INI")) == Changed());
}

TEST_F(DesktopSettingsTest, OtherSectionsAndKeysSurviveAWrite) {
  Write("QUIBEL.INI",
        "[EDITOR]\r\nFont=Courier\r\n\r\n"
        "[KORAXWIN]\r\nTabSize=4\r\nLastRun=yesterday\r\n\r\n"
        "[PROGRAMMER]\r\nPort=COM1\r\n");
  TSettings s;
  s.TabSize = 6;
  ASSERT_TRUE(WriteSettings(Path("QUIBEL.INI"), s).Ok());
  // TabSize changes in its place and the unknown key LastRun stays. The missing keys follow in
  // their usual order, ahead of the blank line that separates the next section.
  EXPECT_EQ(Read("QUIBEL.INI"),
            "[EDITOR]\r\nFont=Courier\r\n\r\n"
            "[KORAXWIN]\r\nTabSize=6\r\nLastRun=yesterday\r\n"
            "SourceFile=\r\nRadix=0\r\nWarningLevel=0\r\nHexOutput=0\r\nErrorFile=ON\r\nListFile=ON\r\n"
            "XrefFile=OFF\r\nObjectFile=OFF\r\nCaseSensitive=ON\r\nEnhancedMode=OFF\r\nMacroExpansion=0\r\n"
            "Processor=Default\r\nExtraOptions=\r\nTop=-1\r\nLeft=-1\r\n\r\n"
            "[PROGRAMMER]\r\nPort=COM1\r\n");
}

TEST_F(DesktopSettingsTest, LineEndsInAValueCannotMakeNewKeys) {
  TSettings s;
  s.ExtraOptions = "/q\r\nTabSize=2";
  ASSERT_TRUE(WriteSettings(Path("QUIBEL.INI"), s).Ok());
  const TSettings back = ReadSettings(Path("QUIBEL.INI"));
  // CR and LF each become one blank, hence the two blanks. The text stays on the ExtraOptions
  // line, and TabSize keeps 8 instead of becoming 2.
  EXPECT_EQ(back.ExtraOptions, "/q  TabSize=2");
  EXPECT_EQ(back.TabSize, 8);
}

TEST_F(DesktopSettingsTest, AFailedWriteLeavesTheOldFileWhole) {
  // The file's directory part is a plain file: nothing can be written there.
  Write("plain", "x");
  const korax::desktop::TFileStatus status = WriteSettings(Path("plain/QUIBEL.INI"), Changed());
  // Error holds the errno value, so a caller can tell why the write failed.
  EXPECT_EQ(status.Error, ENOTDIR);
  EXPECT_EQ(Read("plain"), "x");

  // A settings file too large to be one is neither read nor replaced.
  const std::string big(korax::desktop::kMaxIniFileSize + 1, 'a');
  Write("QUIBEL.INI", "[KORAXWIN]\nRadix=2\n" + big);
  // Radix=2 stands at the very start, yet it is not used: the file is refused as a whole, not read
  // up to the limit.
  EXPECT_TRUE(ReadSettings(Path("QUIBEL.INI")) == TSettings{});
  EXPECT_TRUE(WriteSettings(Path("QUIBEL.INI"), Changed()).TooLarge);
  // The 19 extra bytes are the 11 of the section line and the 8 of the Radix line. An unchanged
  // size shows that nothing was replaced.
  EXPECT_EQ(fs::file_size(Path("QUIBEL.INI")), big.size() + 19);

  // A directory in the file's place.
  fs::create_directory(Path("DIR.INI"));
  EXPECT_EQ(WriteSettings(Path("DIR.INI"), Changed()).Error, EISDIR);
}

TEST_F(DesktopSettingsTest, WriteLeavesNoTemporaryFileAndKeepsPermissionsAndLinks) {
  Write("real.ini", "[KORAXWIN]\r\nRadix=1\r\n");
  ::chmod(Path("real.ini").c_str(), 0640);
  // The link's target is relative, so it resolves within the test directory.
  fs::create_symlink("real.ini", Path("QUIBEL.INI"));
  ASSERT_TRUE(WriteSettings(Path("QUIBEL.INI"), Changed()).Ok());
  // A rename onto the link's own name would replace the link with a plain file. The write has to
  // go to the file it points to.
  EXPECT_TRUE(fs::is_symlink(Path("QUIBEL.INI")));
  EXPECT_TRUE(ReadSettings(Path("real.ini")) == Changed());
  struct stat st;
  ASSERT_EQ(::stat(Path("real.ini").c_str(), &st), 0);
  // The mask leaves only the permission bits, since st_mode also holds the file type.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    (void)entry;
    ++files;
  }
  // The two entries are real.ini and the link. A third would be a temporary file left behind.
  EXPECT_EQ(files, 2);
}

TEST_F(DesktopSettingsTest, WriteMakesTheMissingDirectory) {
  // Two directory levels are missing here, so creating just the last one would not do.
  const std::string path = Path("config/korax/QUIBEL.INI");
  ASSERT_TRUE(WriteSettings(path, Changed()).Ok());
  EXPECT_TRUE(ReadSettings(path) == Changed());
}

TEST(DesktopSettingsLocation, ProgramDirectoryForAPortableCopyElseTheUsersConfiguration) {
  using korax::desktop::SettingsFileLocation;
  struct Case {
    bool portable;
    const char* xdg;
    const char* home;
    const char* expected;
  };
  // The portable flag beats both variables. Otherwise an absolute xdg is used, then .config under
  // home, and with neither the result is empty. An empty string counts as unset, and a trailing
  // slash is not doubled.
  const Case cases[] = {
      {true, "/cfg", "/home/me", "/opt/korax/bin/QUIBEL.INI"},
      {false, "/cfg", "/home/me", "/cfg/korax/QUIBEL.INI"},
      {false, "/cfg/", "/home/me", "/cfg/korax/QUIBEL.INI"},
      {false, nullptr, "/home/me", "/home/me/.config/korax/QUIBEL.INI"},
      {false, "", "/home/me/", "/home/me/.config/korax/QUIBEL.INI"},
      {false, "relative/cfg", "/home/me", "/home/me/.config/korax/QUIBEL.INI"},  // not absolute: ignored
      {false, nullptr, nullptr, ""},
      {false, nullptr, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(SettingsFileLocation("/opt/korax/bin/", c.portable, c.xdg, c.home), c.expected);
  }
  // With no known program directory the portable flag has no effect, and the home directory is
  // used.
  EXPECT_EQ(SettingsFileLocation("", true, nullptr, "/home/me"), "/home/me/.config/korax/QUIBEL.INI");
}

TEST(DesktopSettingsLocation, OnlyAnExistingFileMakesAWritableProgramDirectoryPortable) {
  using korax::desktop::HasPortableSettings;
  using korax::desktop::SettingsFileLocation;
  const fs::path dir = korax::test::MakeTempDir("kxportable");
  ASSERT_FALSE(dir.empty());
  // The program directory is passed with its trailing slash, because the file name is appended
  // directly.
  const std::string program = dir.string() + "/";
  // Writable, but without a QUIBEL.INI: the user's configuration, with XDG_CONFIG_HOME
  // set and unset.
  EXPECT_FALSE(HasPortableSettings(program));
  EXPECT_EQ(SettingsFileLocation(program, HasPortableSettings(program), "/x", "/home/me"), "/x/korax/QUIBEL.INI");
  EXPECT_EQ(SettingsFileLocation(program, HasPortableSettings(program), nullptr, "/home/me"),
            "/home/me/.config/korax/QUIBEL.INI");
  // With one: that file, whatever XDG_CONFIG_HOME says.
  std::ofstream(dir / "QUIBEL.INI") << "[KORAXWIN]\r\n";
  EXPECT_TRUE(HasPortableSettings(program));
  EXPECT_EQ(SettingsFileLocation(program, HasPortableSettings(program), "/x", "/home/me"), program + "QUIBEL.INI");
  // A directory of that name is no settings file.
  fs::remove(dir / "QUIBEL.INI");
  fs::create_directory(dir / "QUIBEL.INI");
  EXPECT_FALSE(HasPortableSettings(program));
  // This test has no fixture to clean up for it. The EXPECT checks above do not end the test, so
  // this line is reached even when one fails.
  fs::remove_all(dir);
  // A system directory is never taken, even with a file left there by an old version.
  for (const char* system : {"/usr/bin/", "/usr/local/bin/", "/bin/", "/etc/"}) EXPECT_FALSE(HasPortableSettings(system));
  EXPECT_FALSE(HasPortableSettings(""));
}

TEST(DesktopSettingsSource, TheSourceIsSavedAsAnAbsolutePath) {
  using korax::desktop::AbsoluteSourceName;
  // A relative name is joined to the working directory. A leading ./ is dropped, but ../ is kept
  // and not resolved. An empty name stays empty, so a missing source does not turn into a
  // directory.
  const struct {
    const char* typed;
    const char* expected;
  } cases[] = {
      {"prog.asm", "/home/me/proj/prog.asm"},
      {"./prog.asm", "/home/me/proj/prog.asm"},
      {"src/my prog.asm", "/home/me/proj/src/my prog.asm"},
      {"../lib/x.asm", "/home/me/proj/../lib/x.asm"},
      {"/abs/prog.asm", "/abs/prog.asm"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AbsoluteSourceName(c.typed, "/home/me/proj"), c.expected) << c.typed;
  // The root already ends in a slash, so none is added.
  EXPECT_EQ(AbsoluteSourceName("prog.asm", "/"), "/prog.asm");
}

TEST(DesktopSettingsLocation, ProgramDirectoryIsTheTestProgramsOwn) {
  const std::string dir = korax::desktop::ProgramDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  // On Linux /proc/self/exe links to the running program. equivalent compares the directories
  // themselves, not their spelling, so a path through a link also passes.
  EXPECT_TRUE(fs::equivalent(fs::path(dir), fs::canonical("/proc/self/exe").parent_path()));
}

}  // namespace
