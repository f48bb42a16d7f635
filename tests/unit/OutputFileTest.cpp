// Output files that appear only when complete, and file identities.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SourceRunner.h"
#include "TestSupport.h"
#include "base/KoraxRun.h"
#include "platform/OutputFile.h"
#include "platform/Platform.h"

namespace fs = std::filesystem;

namespace {

using korax::OutputFile;

// Checks, on real files, that an output replaces its destination only once it is finished, and
// that special nodes are written in place. Each fixture test has a temporary directory of its own;
// the helpers put a starting file there, send bytes through an OutputFile's stream and read back
// contents, names and mode bits. The writing tests open, put and then commit, publish, discard or
// destroy, and compare the directory with what it held before. The last test needs no fixture: it
// runs the whole assembler in a fresh directory for each combination and compares the node's lstat
// data from before and after.
class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = korax::test::MakeTempDir("kxo");
    // A fatal failure here keeps the test body from running; with an empty dir_, the helpers would
    // work on relative names in the current directory.
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  void Write(const char* name, const std::string& text) const {
    // The unnamed stream is destroyed at the end of the statement, so the text is flushed and the
    // file closed when Write returns.
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::string Read(const char* name) const { return korax::test::ReadFile(dir_ / name); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    // Directory order is unspecified. Sorted, a name with a leading dot comes before "out.lst",
    // which lets a test find the temporary file at index 0.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Follows links and keeps only the permission, set-id and sticky bits. A failed stat gives 0,
  // which matches none of the modes expected below.
  static mode_t Mode(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  static void Put(OutputFile& f, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), f.Stream());
  }

  fs::path dir_;
};

TEST_F(OutputFileTest, TheEarlierFileStaysUntilTheNewOneIsComplete) {
  Write("out.lst", "old");
  OutputFile f;
  ASSERT_TRUE(f.Open(Path("out.lst")));
  Put(f, "new text");
  // Without the flush the new text could still sit in the stdio buffer, and the next check would
  // not show that writing leaves the old file alone.
  std::fflush(f.Stream());
  EXPECT_EQ(Read("out.lst"), "old");
  // The temporary file sits beside the destination, hidden.
  ASSERT_EQ(Names().size(), 2u);
  // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
  // temporary name is left open.
  EXPECT_EQ(Names()[0].rfind(".out.lst.", 0), 0u);
  EXPECT_TRUE(f.Commit());
  EXPECT_EQ(Read("out.lst"), "new text");
  EXPECT_EQ(Names(), std::vector<std::string>{"out.lst"});
}

TEST_F(OutputFileTest, ADiscardedOrAbandonedFileLeavesNothing) {
  Write("out.lst", "old");
  {
    // The inner blocks make the destructors run before the directory is examined: one object is
    // discarded explicitly, the next two are simply dropped.
    OutputFile f;
    ASSERT_TRUE(f.Open(Path("out.lst")));
    Put(f, "half");
    f.Discard();
  }
  {
    OutputFile f;
    ASSERT_TRUE(f.Open(Path("new.lst")));
    Put(f, "half");
  }  // destroyed without Commit
  {
    korax::TextWriter w;
    ASSERT_TRUE(w.Create(Path("text.lst")));
    w.WriteLine("half");
  }
  EXPECT_EQ(Read("out.lst"), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"out.lst"});
}

TEST_F(OutputFileTest, PublishedFileStaysReadableThroughItsStream) {
  OutputFile f;
  ASSERT_TRUE(f.Open(Path("image.cod")));
  Put(f, "ABCD");
  ASSERT_TRUE(f.Publish());
  EXPECT_EQ(Read("image.cod"), "ABCD");
  // Another run puts its own file under the name: the stream still reads this file's bytes.
  Write("other.cod", "other");
  // The rename changes only which file the name leads to. The open stream keeps the published file
  // alive, though it no longer has a name.
  fs::rename(dir_ / "other.cod", dir_ / "image.cod");
  std::rewind(f.Stream());
  // One byte more than is read, all zero, so the four bytes form a terminated string.
  char buffer[5] = {};
  ASSERT_EQ(std::fread(buffer, 1, 4, f.Stream()), 4u);
  EXPECT_EQ(std::string(buffer), "ABCD");
  // Closing must not touch the name any more, since it now belongs to the other run's file.
  f.Close();
  EXPECT_EQ(Read("image.cod"), "other");
}

TEST_F(OutputFileTest, PermissionsFollowTheUmaskOrTheReplacedFile) {
  const mode_t old = ::umask(027);
  {
    OutputFile f;
    ASSERT_TRUE(f.Open(Path("fresh.hex")));
    EXPECT_TRUE(f.Commit());
  }
  Write("kept.hex", "x");
  ::chmod(Path("kept.hex").c_str(), 0604);
  {
    OutputFile f;
    ASSERT_TRUE(f.Open(Path("kept.hex")));
    EXPECT_TRUE(f.Commit());
  }
  ::umask(old);
  // A new file gets 0666 without the mask's bits: 0666 & ~027 = 0640.
  EXPECT_EQ(Mode(Path("fresh.hex")), 0640u);
  // The mask must not be applied to a replaced file's mode: 0604 & ~027 would give 0600 and lose
  // the read bit for others.
  EXPECT_EQ(Mode(Path("kept.hex")), 0604u);
}

TEST_F(OutputFileTest, ALinkReplacesTheFileItPointsTo) {
  fs::create_directory(dir_ / "real");
  Write("real/target.lst", "old");
  fs::create_symlink(dir_ / "real" / "target.lst", dir_ / "link.lst");
  OutputFile f;
  ASSERT_TRUE(f.Open(Path("link.lst")));
  Put(f, "new");
  EXPECT_TRUE(f.Commit());
  // Renaming the temporary file over link.lst itself would have turned the link into a regular
  // file and left the target old.
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.lst"));
  EXPECT_EQ(Read("real/target.lst"), "new");
}

TEST_F(OutputFileTest, DevicesAreWrittenInPlace) {
  OutputFile null;
  ASSERT_TRUE(null.Open("/dev/null"));
  EXPECT_TRUE(null.TemporaryPath().empty());
  Put(null, "gone");
  EXPECT_TRUE(null.Commit());
  // A full device fails when the data reach it.
  OutputFile full;
  ASSERT_TRUE(full.Open("/dev/full"));
  // With a usual stdio buffer of a few kilobytes, writes already fail inside Put, which ignores
  // the result; Commit has to report the earlier error.
  Put(full, std::string(100000, 'x'));
  EXPECT_FALSE(full.Commit());
  EXPECT_TRUE(fs::exists("/dev/full"));
}

TEST_F(OutputFileTest, AFailedWriteIsNeverPutInPlace) {
  Write("out.err", "old");
  OutputFile f;
  ASSERT_TRUE(f.Open(Path("out.err")));
  Put(f, "partial");
  // The stream itself has seen no error, so only this mark makes Commit refuse and remove the
  // temporary file.
  f.MarkFailed();
  EXPECT_FALSE(f.Commit());
  EXPECT_EQ(Read("out.err"), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"out.err"});
}

TEST_F(OutputFileTest, DirectoriesAndMissingDirectoriesAreRefused) {
  fs::create_directory(dir_ / "sub");
  OutputFile f;
  EXPECT_FALSE(f.Open(Path("sub")));
  EXPECT_FALSE(f.Open(Path("nodir/out.err")));
  EXPECT_FALSE(f.Open(""));
}

TEST_F(OutputFileTest, IdentitiesMatchOneFileUnderEveryName) {
  Write("a.lst", "x");
  fs::create_hard_link(dir_ / "a.lst", dir_ / "hard.lst");
  fs::create_symlink(dir_ / "a.lst", dir_ / "soft.lst");
  // "sub" has to exist, because the system resolves "sub/.." by going through it.
  fs::create_directory(dir_ / "sub");
  using korax::IdentifyFile;
  using korax::SameFile;
  const auto a = IdentifyFile(Path("a.lst"));
  EXPECT_TRUE(a.Exists);
  EXPECT_TRUE(SameFile(a, IdentifyFile(Path("hard.lst"))));
  EXPECT_TRUE(SameFile(a, IdentifyFile(Path("soft.lst"))));
  EXPECT_TRUE(SameFile(a, IdentifyFile(Path("sub/../a.lst"))));
  EXPECT_FALSE(SameFile(a, IdentifyFile(Path("b.lst"))));
  // Names of files not made yet compare by their resolved path.
  EXPECT_TRUE(SameFile(IdentifyFile(Path("new.cod")), IdentifyFile(Path("sub/../new.cod"))));
  EXPECT_FALSE(SameFile(IdentifyFile(Path("new.cod")), IdentifyFile(Path("new.COD"))));
  // Entered only now: the names above were absolute, while the next two depend on the current
  // directory.
  korax::test::ScopedCurrentDirectory here(dir_);
  EXPECT_TRUE(SameFile(IdentifyFile("new.cod"), IdentifyFile(Path("new.cod"))));
  EXPECT_TRUE(SameFile(IdentifyFile("./a.lst"), a));
}

}  // namespace

// Every writer of a run, pointed at a node that is no regular file (a FIFO; private null
// and full device nodes when the tests run as root; a symbolic link to a FIFO), by a run
// that succeeds and by one that fails (an error in the source; for the full device the
// failed write itself): the node is written in place and is still there afterwards, as it was.
TEST(OutputNodes, NoWriterRemovesADevicePipeOrLink) {
  struct Writer {
    const char* what;
    const char* node;  // the output's name
    const char* switches;
  };
  // The debug and hex files take no switch here; the node is placed under the name the run derives
  // from prog.asm.
  const Writer writers[] = {
      {"error file", "node", "/e=node"},         {"listing", "node", "/l=node"},
      {"cross-reference file", "node", "/x=node"}, {"dependency file", "node", "--deps=node"},
      {"object file", "node", "/o=node"},        {"debug file", "prog.COD", ""},
      {"hex file", "prog.HEX", ""},
  };
  enum Kind { kFifo, kNullDevice, kFullDevice, kLinkToFifo };
  std::vector<Kind> kinds = {kFifo, kLinkToFifo};
  // Making device nodes needs root's privileges, while FIFOs and links can be made by any user.
  if (::geteuid() == 0) kinds.insert(kinds.end(), {kNullDevice, kFullDevice});
  const std::string good = "\tprocessor K14201\n\tCODE\n\tnop\n\tEND\n";
  const std::string bad = "\tprocessor K14201\n\tCODE\n\tbogus 1\n\tEND\n";
  for (const Writer& w : writers) {
    for (Kind kind : kinds) {
      for (const std::string* source : {&good, &bad}) {
        SCOPED_TRACE(std::string(w.what) + ", node kind " + std::to_string(kind) + (source == &bad ? ", error" : ""));
        korax::test::TempDir dir;
        dir.Write("prog.asm", *source);
        const std::string node = dir.File(w.node);
        switch (kind) {
          case kFifo: ASSERT_EQ(::mkfifo(node.c_str(), 0600), 0); break;
          case kNullDevice: ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0600, ::makedev(1, 3)), 0); break;
          case kFullDevice: ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0600, ::makedev(1, 7)), 0); break;
          case kLinkToFifo:
            ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
            // A relative link target is read from the link's own directory, so the link leads to
            // the FIFO just made.
            ASSERT_EQ(::symlink("fifo", node.c_str()), 0);
            break;
        }
        struct stat before;
        // lstat looks at the link itself; stat would follow it and miss a link replaced by another
        // kind of node.
        ASSERT_EQ(::lstat(node.c_str(), &before), 0);
        {
          // The switches and the source are relative names, so the run must start inside dir.
          korax::test::ScopedCurrentDirectory cd(dir.Path());
          korax::test::RecordingFrontEnd ui;
          korax::RunAssembly(ui, "korax prog.asm " + std::string(w.switches), "");
        }
        struct stat after;
        ASSERT_EQ(::lstat(node.c_str(), &after), 0) << "the node is gone";
        EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
        // Type and device number would also fit a node deleted and made anew; the inode number
        // helps to tell the two apart.
        EXPECT_EQ(after.st_ino, before.st_ino);
        if (kind == kLinkToFifo) {
          struct stat target;
          ASSERT_EQ(::lstat(dir.File("fifo").c_str(), &target), 0);
          EXPECT_TRUE(S_ISFIFO(target.st_mode));
        }
      }
    }
  }
}
