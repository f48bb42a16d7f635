// The platform layer: line ends and Ctrl-Z when reading, CR LF when writing, path lookup
// ignoring case, anonymous temporary files and the start time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace fs = std::filesystem;

namespace {

// Checks the platform layer's reading, writing, path lookup, path arithmetic, temporary files and
// start time against exact expected results. The fixture makes a temporary directory and moves the
// process into it, so the plain names in the tests and the relative paths given to the library
// mean the same files. Many tests are tables of cases run through one loop, with the case named in
// the failure message. The clock tests need no directory and set an environment variable for one
// case at a time. Both the current directory and the environment belong to the whole process, so
// each is put back afterwards.
class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char templ[] = "/tmp/kxp-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    dir_ = templ;
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    // Leave the directory before removing it: with the working directory gone, current_path() in
    // the next SetUp would throw.
    fs::current_path(old_, ec);
    fs::remove_all(dir_, ec);
  }
  static void Write(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  // Reads the raw bytes, so that CR LF written by the library stays visible in comparisons.
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::vector<std::string> Lines(const std::string& name) {
    korax::TextReader r;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
    // stand in a function that returns one.
    EXPECT_TRUE(r.Open(name));
    std::vector<std::string> lines;
    std::string line;
    while (r.ReadLine(line)) lines.push_back(line);
    return lines;
  }

  fs::path dir_, old_;
};

TEST_F(PlatformTest, EveryLineEndEndsALineAndCtrlZEndsTheFile) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // In "a\r\n\rb\nc" the CR LF pair is one end, the lone CR then ends an empty line, LF ends "b",
  // and "c" counts without an end. Ctrl-Z hands out the text before it as a last line, but adds no
  // empty line when it comes first or right after a line end. Its literals are split because a
  // following hex digit would join the \x escape. The NUL case gives its length, 7, since the
  // string would otherwise stop at the first NUL.
  const Case cases[] = {
      {"LF", "a\nbb\n", {"a", "bb"}},
      {"CR LF", "a\r\nbb\r\n", {"a", "bb"}},
      {"lone CR", "a\rbb\r", {"a", "bb"}},
      {"mixed, last line unterminated", "a\r\n\rb\nc", {"a", "", "b", "c"}},
      {"CR LF CR LF is two lines", "\r\n\r\n", {"", ""}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"Ctrl-Z ends the file", std::string("a\r\nb\x1A" "c\r\nd\r\n"), {"a", "b"}},
      {"Ctrl-Z at the start", std::string("\x1A" "a\n"), {}},
      {"Ctrl-Z after a lone CR", std::string("a\r\x1A" "b\n"), {"a"}},
      {"NUL is an ordinary byte", std::string("a\0b\r\n\0\n", 7), {std::string("a\0b", 3), std::string(1, '\0')}},
      {"empty file", "", {}},
      {"line ends on either side of 16-byte steps",
       std::string(15, 'a') + "\n" + std::string(16, 'b') + "\r\n" + std::string(31, 'c') + "\r" + std::string(33, 'd'),
       {std::string(15, 'a'), std::string(16, 'b'), std::string(31, 'c'), std::string(33, 'd')}},
      {"a last line of 16 bytes ending in CR", std::string(16, 'e') + "\r", {std::string(16, 'e')}},
  };
  for (const Case& c : cases) {
    Write("t.asm", c.bytes);
    EXPECT_EQ(Lines("t.asm"), c.lines) << c.what;
    // Reading with a search for marks ends the lines in the same places.
    korax::TextReader r;
    ASSERT_TRUE(r.Open("t.asm"));
    // The marks searched for, 'b' and 'd', occur inside several of the lines, so finding one must
    // not cut a line short. Each view is copied into a string before the next read.
    std::vector<std::string> marked;
    std::string_view line;
    size_t mark = 0;
    while (r.ReadLineMarked(korax::ByteSet<'b', 'd'>{}, line, mark)) marked.emplace_back(line);
    EXPECT_EQ(marked, c.lines) << c.what;
  }
}

TEST_F(PlatformTest, AMarkIsTheFirstOfItsBytesInTheLine) {
  const struct {
    const char* what;
    std::string bytes;
    // The expected index of the mark in each line; a line without one gives its length. "abc"
    // gives 3, and ";x" gives 0. For a line that is cut, the length is that of the part handed
    // out, so a ';' five bytes past the limit gives kMaxKeptLine.
    std::vector<size_t> marks;
  } cases[] = {
      {"none, then at the start", "abc\n;x\r\n", {3, 0}},
      {"the first of two kinds", "ab#c;d\n", {2}},
      {"a mark in the next line does not count", "abcd\n;\n", {4, 0}},
      {"past 16 bytes", std::string(20, 'a') + ";" + std::string(20, 'b') + "\n", {20}},
      {"in a last line without its end", "ab\r" + std::string(17, 'c') + "#", {2, 17}},
      {"control bytes other than CR and LF end no line and are no mark",
       std::string("a\0\x01\x0B\x0C\t#\n\x0B;\n", 11), {6, 1}},
      {"beyond the part handed out", std::string(korax::TextReader::kMaxKeptLine + 5, 'a') + ";\n",
       {korax::TextReader::kMaxKeptLine}},
  };
  for (const auto& c : cases) {
    Write("m.asm", c.bytes);
    korax::TextReader r;
    ASSERT_TRUE(r.Open("m.asm"));
    std::vector<size_t> marks;
    std::string_view line;
    size_t mark = 0;
    while (r.ReadLineMarked(korax::ByteSet<';', '#'>{}, line, mark)) marks.push_back(mark);
    EXPECT_EQ(marks, c.marks) << c.what;
  }
}

TEST_F(PlatformTest, LinesAcrossTheReadBufferAreWhole) {
  // 3000 bytes per line: each line crosses the 2048-byte buffer boundary.
  std::string a(3000, 'a'), b(3000, 'b');
  // The file has 6004 bytes: the first line covers offsets 0 to 2999 and crosses 2048, the second
  // covers 3002 to 6001 and crosses 4096.
  Write("big.asm", a + "\r\n" + b + "\r\n");
  EXPECT_EQ(Lines("big.asm"), (std::vector<std::string>{a, b}));
}

TEST_F(PlatformTest, OfALongLineOnlyItsStartIsHandedOut) {
  const size_t kept = korax::TextReader::kMaxKeptLine;
  std::string longLine(3 * kept, 'x');
  // A distinct byte at the last kept position shows that the start of the line is kept up to
  // exactly that length.
  longLine[kept - 1] = 'y';
  Write("long.asm", longLine + "\r\nnext\r\n" + std::string(2 * kept, 'z'));
  const std::vector<std::string> lines = Lines("long.asm");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], longLine.substr(0, kept));
  // The cut part must be skipped up to its line end; otherwise the remaining x's would appear here
  // as a line of their own.
  EXPECT_EQ(lines[1], "next");
  EXPECT_EQ(lines[2], std::string(kept, 'z'));
}

TEST_F(PlatformTest, AFileOpenedAgainIsNotReadAgain) {
  // The second pass and an include file met again read the text of the first opening,
  // also when the file changed on disk in between.
  Write("inc.asm", "one\r\ntwo\r\n");
  korax::TextReader r;
  ASSERT_TRUE(r.Open("inc.asm"));
  std::string_view line;
  ASSERT_TRUE(r.ReadLine(line));
  EXPECT_EQ(line, "one");
  // Close ends reading at once, although "two" has not been read, but the text is kept for the
  // next Open.
  r.Close();
  EXPECT_FALSE(r.ReadLine(line));
  Write("inc.asm", "changed\r\n");
  // The kept text belongs to this reader: the line-end test above rewrites t.asm for every case
  // and sees the new bytes through fresh readers.
  ASSERT_TRUE(r.Open("inc.asm"));
  std::vector<std::string> lines;
  while (r.ReadLine(line)) lines.emplace_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
  // Another file is read from the disk.
  Write("other.asm", "other\r\n");
  ASSERT_TRUE(r.Open("other.asm"));
  ASSERT_TRUE(r.ReadLine(line));
  EXPECT_EQ(line, "other");
}

TEST_F(PlatformTest, RewindStartsAgainAtTheFirstLine) {
  Write("t.asm", "one\r\ntwo\r\n");
  korax::TextReader r;
  ASSERT_TRUE(r.Open("t.asm"));
  std::string line;
  // Reads to the end first, so that Rewind is tried from the end-of-file state.
  while (r.ReadLine(line)) {
  }
  r.Rewind();
  ASSERT_TRUE(r.ReadLine(line));
  EXPECT_EQ(line, "one");
}

TEST_F(PlatformTest, WriterEndsLinesWithCrLf) {
  korax::TextWriter w;
  ASSERT_TRUE(w.Create("out.lst"));
  w.WriteLine("first");
  // Write leaves the line open, so the next WriteLine("") only ends "part"; the one after it makes
  // an empty line.
  w.Write("part");
  w.WriteLine("");
  w.WriteLine("");
  // The file must be closed before it is read back: a writer dropped without Close leaves no file
  // under the name.
  EXPECT_TRUE(w.Close());
  EXPECT_EQ(Read("out.lst"), "first\r\npart\r\n\r\n");
}

TEST_F(PlatformTest, WriterRefusesADirectoryAndAMissingDirectory) {
  fs::create_directory("sub");
  korax::TextWriter w;
  EXPECT_FALSE(w.Create("sub"));
  EXPECT_FALSE(w.Create("nodir/out.err"));
}

TEST_F(PlatformTest, OpeningFindsFilesWhateverTheCaseOfEachComponent) {
  fs::create_directories("Src/Inc");
  Write("Src/Inc/Defs.Inc", "x\n");
  Write("exact.asm", "e\n");
  // Two names that differ only in case, which takes a case-sensitive file system.
  Write("EXACT.ASM", "E\n");
  EXPECT_EQ(korax::ResolveExistingFile("Src/Inc/Defs.Inc"), "Src/Inc/Defs.Inc");
  // The answer carries the spelling found on disk, not the one asked for, and stays relative when
  // the question was relative.
  EXPECT_EQ(korax::ResolveExistingFile("SRC/INC/DEFS.INC"), "Src/Inc/Defs.Inc");
  EXPECT_EQ(korax::ResolveExistingFile("src\\inc\\defs.inc"), "Src/Inc/Defs.Inc");
  const std::string absolute = dir_.string() + "/SRC/inc/DEFS.inc";
  EXPECT_EQ(korax::ResolveExistingFile(absolute), dir_.string() + "/Src/Inc/Defs.Inc");
  // A name that exists as written is taken as written, not a case variant of it.
  EXPECT_EQ(Lines("exact.asm"), std::vector<std::string>{"e"});
  EXPECT_EQ(Lines("EXACT.ASM"), std::vector<std::string>{"E"});
  // Neither directories nor missing names open.
  EXPECT_EQ(korax::ResolveExistingFile("src/inc"), "");
  EXPECT_EQ(korax::ResolveExistingFile("src/missing.inc"), "");
  EXPECT_EQ(korax::ResolveExistingFile("nodir/defs.inc"), "");
  EXPECT_EQ(korax::ResolveExistingFile(""), "");
  korax::TextReader r;
  EXPECT_FALSE(r.Open("Src/Inc"));
}

// The identifier keeps what it learnt of each directory; what it tells must be what the
// lookups that ask the system every time tell.
TEST_F(PlatformTest, AFileIdentifierAgreesWithTheLookupsThatAskEveryTime) {
  fs::create_directories("Real/Inc");
  Write("Real/Inc/Defs.Inc", "x\n");
  Write("Real/Inc/other.inc", "y\n");
  fs::create_directory_symlink("Real", "linked");
  fs::create_symlink("other.inc", "Real/Inc/alias.inc");
  // Made before the files below exist; they must all be in place before the first lookup, because
  // the identifier then keeps what it finds.
  korax::FileIdentifier files;
  // Plain names in the working directory: after the first miss its entries are known.
  Write("Top.Inc", "t\n");
  Write("a-b_c.1.inc", "a\n");
  fs::create_symlink("Real/Inc/Defs.Inc", "link.inc");
  fs::create_symlink("gone.inc", "dangling.inc");
  // Covers exact and wrong case, links to files and directories, a link without a target,
  // directories, missing names and trailing dots. No answers are listed: the uncached lookup
  // supplies the expected value for each.
  const char* names[] = {"Real/Inc/Defs.Inc", "linked/Inc/Defs.Inc", "LINKED/inc/defs.INC", "real/INC/Other.inc",
                         "linked/Inc/alias.inc", "Real/Inc/missing.inc", "Real/Inc", "nodir/defs.inc", "",
                         "missing.inc", "Top.Inc", "TOP.INC", "top.inc", "A-B_C.1.INC", "link.inc", "LINK.INC",
                         "dangling.inc", "gone.inc", "Real", "real", "top.inc.", "missing.inc."};
  for (int round = 0; round < 2; ++round) {  // the second time from what was kept
    for (const char* name : names) {
      EXPECT_EQ(files.Resolve(name), korax::ResolveExistingFile(name)) << name;
      const std::string resolved = korax::ResolveExistingFile(name);
      // A name that resolves to nothing leaves nothing to identify; the agreement on that was
      // checked above.
      if (resolved.empty()) continue;
      const korax::FileIdentity kept = files.Identify(resolved), asked = korax::IdentifyFile(resolved);
      // Path and inode are compared one by one, since SameFile also holds for two different paths
      // to one file.
      EXPECT_EQ(kept.Path, asked.Path) << name;
      EXPECT_EQ(kept.Inode, asked.Inode) << name;
      EXPECT_TRUE(korax::SameFile(kept, asked)) << name;
    }
  }
  // Both links are followed: "linked" to Real, then alias.inc to other.inc beside it.
  EXPECT_EQ(files.Identify("linked/Inc/alias.inc").Path, dir_.string() + "/Real/Inc/other.inc");
  EXPECT_EQ(files.WorkingDirectory(), korax::CurrentDirectoryPath());
}

TEST_F(PlatformTest, BackslashesReadAsSlashes) {
  EXPECT_EQ(korax::NativePath("C:\\W\\a.asm"), "C:/W/a.asm");
  EXPECT_EQ(korax::NativePath("dir/x.inc"), "dir/x.inc");
  fs::create_directory("inc");
  korax::TextWriter w;
  // A backslash is an ordinary character in a Linux file name, so without conversion this would
  // make a file called "inc\made.err" in the working directory.
  ASSERT_TRUE(w.Create("inc\\made.err"));
  w.Close();
  EXPECT_TRUE(fs::exists("inc/made.err"));
}

TEST_F(PlatformTest, TemporaryFilesLeaveNothingBehind) {
  {
    korax::DataFile a, b;
    ASSERT_TRUE(a.CreateTemporary(512));
    ASSERT_TRUE(b.CreateTemporary(512));
    std::vector<char> block(512, 'x');
    ASSERT_TRUE(a.Write(block.data(), block.size()));
    ASSERT_TRUE(b.Write("y", 1));
    // The size given to CreateTemporary is the record length, so the 512 bytes written count as
    // one record.
    EXPECT_EQ(a.SizeInRecords(), 1);
    // The write left the position behind the block; reading the first byte needs a move back.
    ASSERT_TRUE(a.Seek(0));
    char c = 0;
    ASSERT_TRUE(a.Read(&c, 1));
    EXPECT_EQ(c, 'x');
    // Two temporary files are separate files.
    EXPECT_EQ(b.SizeInBytes(), 1);
  }
  EXPECT_TRUE(fs::is_empty(dir_));
}

// Sets SOURCE_DATE_EPOCH, or removes it for a null value, and restores the earlier state when the
// scope ends. The environment is shared by the process, so two of these must end in the reverse
// order of their making.
class ScopedEpoch {
 public:
  explicit ScopedEpoch(const char* value) {
    // The value is copied before the variable is changed, because setenv and unsetenv may
    // invalidate the pointer getenv returned.
    if (const char* old = std::getenv("SOURCE_DATE_EPOCH")) old_ = old;
    if (value)
      ::setenv("SOURCE_DATE_EPOCH", value, 1);
    else
      ::unsetenv("SOURCE_DATE_EPOCH");
  }
  ~ScopedEpoch() {
    if (old_)
      ::setenv("SOURCE_DATE_EPOCH", old_->c_str(), 1);
    else
      ::unsetenv("SOURCE_DATE_EPOCH");
  }

 private:
  // Empty when the variable was not set at all, which is different from being set to an empty
  // string; the destructor then removes the variable again.
  std::optional<std::string> old_;
};

TEST(PlatformClock, SourceDateEpochGivesThatInstantInUtc) {
  struct Case {
    const char* epoch;
    int year, month, day, hour, minute, second;
  };
  // 951782400 is 2000-02-29 00:00:00 UTC; 1700000000 is 2023-11-14 22:13:20 UTC.
  const Case cases[] = {
      {"0", 1970, 1, 1, 0, 0, 0},
      {"946684800", 2000, 1, 1, 0, 0, 0},
      {"951782399", 2000, 2, 28, 23, 59, 59},
      {"951782400", 2000, 2, 29, 0, 0, 0},
      {"1700000000", 2023, 11, 14, 22, 13, 20},
  };
  // The cases include the second before a leap day and its first second. From 946684800, the start
  // of 2000, to 951782400 are 5097600 seconds, or 59 days of 86400: January's 31 and 28 of
  // February, so the day reached is the 29th.
  for (const Case& c : cases) {
    ScopedEpoch env(c.epoch);
    korax::StartTime t = korax::CaptureStartTime();
    EXPECT_TRUE(t.fromEnvironment) << c.epoch;
    // Comparing the six fields as one vector prints the whole date and time when any of them is
    // wrong.
    EXPECT_EQ((std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second}),
              (std::vector<int>{c.year, c.month, c.day, c.hour, c.minute, c.second}))
        << c.epoch;
  }
}

TEST(PlatformClock, ANonNumericSourceDateEpochIsIgnored) {
  // "12ab" starts with digits, so a parser that stops at the first other character would wrongly
  // accept it; the whole value has to be digits, which also excludes a sign and the empty string.
  for (const char* bad : {"", "12ab", "-5", "soon"}) {
    ScopedEpoch env(bad);
    EXPECT_FALSE(korax::CaptureStartTime().fromEnvironment) << '"' << bad << '"';
  }
}

TEST(PlatformClock, MonthAbbreviationsAreEnglish) {
  EXPECT_EQ(korax::MonthAbbreviation(1), "Jan");
  EXPECT_EQ(korax::MonthAbbreviation(5), "May");
  EXPECT_EQ(korax::MonthAbbreviation(9), "Sep");
  EXPECT_EQ(korax::MonthAbbreviation(12), "Dec");
}

TEST_F(PlatformTest, DirectoriesEndWithASlash) {
  // current_path() gives no final slash here, and the library adds one so that a file name can be
  // appended directly.
  EXPECT_EQ(korax::CurrentDirectoryPath(), fs::current_path().string() + "/");
  std::string program = korax::ProgramDirectory();
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(program.back(), '/');
  EXPECT_TRUE(fs::is_directory(program));
}

TEST_F(PlatformTest, AbsoluteAndRelativePaths) {
  const std::string cwd = fs::current_path().string() + "/";
  struct AbsoluteCase {
    std::string name, absolute;
  };
  // Empty and "." components vanish, but ".." stays: if "b" is a link, "/a/b/.." need not be "/a".
  const AbsoluteCase absolute[] = {
      {"/a/b/c.asm", "/a/b/c.asm"},
      {"/a/./b//c.asm", "/a/b/c.asm"},
      {"/a/b/../c.asm", "/a/b/../c.asm"},  // ".." is left to the file system
      {"src\\Main.ASM", cwd + "src/Main.ASM"},
      {"./x.inc", cwd + "x.inc"},
      {"/a/b/", "/a/b/"},
      {"/", "/"},
  };
  for (const AbsoluteCase& c : absolute) EXPECT_EQ(korax::AbsolutePath(c.name), c.absolute) << c.name;

  // Against a given directory: the directory and a relative name are read as one text, in
  // which only the name's '\\' separates.
  struct InCase {
    std::string name, directory, absolute;
  };
  // The two texts are joined without a separator: "/w/src" and "x.inc" give "/w/srcx.inc". A name
  // starting with a slash or backslash ignores the directory. The result starts with '/' even for
  // "w/src/" or two empty texts. A final slash is kept, while a final "." disappears together with
  // the slash before it, so "." in "/w/" gives "/w".
  const InCase in[] = {
      {"x.inc", "/w/src/", "/w/src/x.inc"},
      {"x.inc", "/w/src", "/w/srcx.inc"},  // a directory without its '/' runs into the name
      {"./a\\.\\x.inc", "/w//./", "/w/a/x.inc"},
      {"x.inc", "/w\\src/", "/w\\src/x.inc"},
      {"\\a\\x.inc", "/w/", "/a/x.inc"},
      {"", "/w/src/", "/w/src/"},
      {"", "/w/src", "/w/src"},
      {".", "/w/", "/w"},
      {"a/.", "/w/", "/w/a"},
      {"a/.b/", "/w/", "/w/a/.b/"},
      {"..", "/", "/.."},
      {"", "", "/"},
      // Names and directories already in that form, and ones just short of it.
      {"inc/x.inc", "/w/src/", "/w/src/inc/x.inc"},
      {"/a/b/x.inc", "/w/", "/a/b/x.inc"},
      {"a/../x.inc", "/w/", "/w/a/../x.inc"},
      {"x.inc", "/", "/x.inc"},
      {"x.inc", "/w//src/", "/w/src/x.inc"},
      {"x.inc", "/w/./src/", "/w/src/x.inc"},
      {"x.inc", "w/src/", "/w/src/x.inc"},
      {"a//x.inc", "/w/", "/w/a/x.inc"},
      {"a/", "/w/", "/w/a/"},
      {"/a/./x.inc", "/w/", "/a/x.inc"},
      {"//a/x.inc", "/w/", "/a/x.inc"},
      {"/a/b/.", "/w/", "/a/b"},
      {"/a\\x.inc", "/w/", "/a/x.inc"},
  };
  for (const InCase& c : in)
    EXPECT_EQ(korax::AbsolutePathIn(c.name, c.directory), c.absolute) << c.name << " in " << c.directory;

  struct RelativeCase {
    std::string path, directory, relative;
  };
  // Shared leading components are dropped, one ".." is added for each directory component left,
  // and the rest of the path follows: from /w/fw/build, /w/fw/src/inc/a.inc shares /w/fw and gives
  // "../src/inc/a.inc". Whole components must match, so /w/fwx is not inside /w/fw. Relative
  // arguments are taken from the current directory. Unlike in AbsolutePath, ".." is folded here,
  // so /w/fw/../a.inc counts as /w/a.inc; "..x" and "..." are ordinary names.
  const RelativeCase relative[] = {
      {"/w/fw/build/a.asm", "/w/fw/build", "a.asm"},
      {"/w/fw/build/a.asm", "/w/fw/build/", "a.asm"},
      {"/w/fw/src/inc/a.inc", "/w/fw/build/", "../src/inc/a.inc"},
      {"/usr/share/korax/k.inc", "/w/fw", "../../usr/share/korax/k.inc"},
      {cwd + "sub/a.asm", "sub", "a.asm"},
      {"sub/a.asm", cwd, "sub/a.asm"},
      // Plain absolute paths on both sides.
      {"/w/fw/build", "/w/fw/build", "."},
      {"/w/fw", "/w/fw/build/", ".."},
      {"/w/a.inc", "/w/fw/build", "../../a.inc"},
      {"/w/fwx/a.inc", "/w/fw", "../fwx/a.inc"},
      {"/w/fw/a.inc", "/w/fwx", "../fw/a.inc"},
      {"/w/a.inc", "/", "w/a.inc"},
      {"/w/a.inc", "//", "w/a.inc"},
      {"/x/a.inc", "/w", "../x/a.inc"},
      // Components the plain way leaves to the general one.
      {"/w/fw/../a.inc", "/w/fw", "../a.inc"},
      {"/w/a.inc", "/w/fw/..", "a.inc"},
      {"/w/./fw/a.inc", "/w//fw", "a.inc"},
      {"/w/..x/a.inc", "/w", "..x/a.inc"},
      {"/w/a.inc", "/w/fw/...", "../../a.inc"},
  };
  for (const RelativeCase& c : relative)
    EXPECT_EQ(korax::RelativePath(c.path, c.directory), c.relative) << c.path << " from " << c.directory;
}

}  // namespace
