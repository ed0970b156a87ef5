// DOS names resolved on the host, the wildcard search and the same-file test,
// on a real directory tree in a temporary directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos_files.h"

namespace torvik {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Gives each test a fresh directory tree of its own, which is deleted afterwards. Expected paths
// are built from root_, the host spelling, while the names under test mostly go in through
// DosRoot(), so a passing comparison proves both the change of separators and the finding of the
// real spelling on disk.
class DosFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/torvik-dosfiles-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so the pattern has to be a writable
    // array and root_ can be filled only after the call.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    // Deleting entries needs write and search rights on their directory, so the owner's rights on
    // the root are put back before remove_all.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root_);
  }

  // Makes the parent directories too, and writes the relative name as the content. The temporary
  // stream closes at the end of its statement, so the file is complete when Touch returns. A
  // backslash in the name is an ordinary character here, not a separator.
  void Touch(const std::string& relative) {
    fs::path path = fs::path(root_) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << relative;
  }
  // The root spelled the DOS way, with backslashes.
  std::string DosRoot() const {
    std::string dos = root_;
    for (char& c : dos) {
      if (c == '/') c = '\\';
    }
    return dos;
  }

  std::string root_;
};

// The result carries the spelling found on disk, not the caller's. A drive prefix of either case
// is dropped, slashes serve as well as backslashes, doubled separators become one and a trailing
// one is kept.
TEST_F(DosFilesTest, HostPathFindsEachComponentIgnoringCase) {
  Touch("Screens/Intro.scr");
  EXPECT_EQ(HostPath(DosRoot() + "\\SCREENS\\INTRO.SCR"), root_ + "/Screens/Intro.scr");
  EXPECT_EQ(HostPath("C:" + DosRoot() + "\\screens\\intro.SCR"), root_ + "/Screens/Intro.scr");
  EXPECT_EQ(HostPath("c:" + root_ + "/SCREENS/intro.scr"), root_ + "/Screens/Intro.scr");
  EXPECT_EQ(HostPath(DosRoot() + "\\\\SCREENS\\\\INTRO.SCR"), root_ + "/Screens/Intro.scr");
  EXPECT_EQ(HostPath(DosRoot() + "\\SCREENS\\"), root_ + "/Screens/");
  // Dot steps are copied, not folded away, and the lookup goes on behind them: the second SCREENS
  // is also found as Screens.
  EXPECT_EQ(HostPath(DosRoot() + "\\SCREENS\\.\\..\\SCREENS\\INTRO.SCR"), root_ + "/Screens/./../Screens/Intro.scr");
}

TEST_F(DosFilesTest, HostPathKeepsTheSpellingOfWhatDoesNotExist) {
  Touch("Screens/Intro.scr");
  EXPECT_EQ(HostPath(DosRoot() + "\\SCREENS\\NEW.SCR"), root_ + "/Screens/NEW.SCR");
  // Once NOPE is not found, the rest is kept as typed, although an Intro.scr exists under Screens.
  EXPECT_EQ(HostPath(DosRoot() + "\\NOPE\\INTRO.SCR"), root_ + "/NOPE/INTRO.SCR");
  // A bare drive gives the root, the same as a drive with a backslash, while an empty name stays
  // empty.
  EXPECT_EQ(HostPath("C:"), "/");
  EXPECT_EQ(HostPath("C:\\"), "/");
  EXPECT_EQ(HostPath(""), "");
}

// Both spellings exist side by side, so this needs a case-sensitive file system. User.Bbs equals
// neither, and 'U' (0x55) sorts before 'u' (0x75), so USER.BBS is taken.
TEST_F(DosFilesTest, HostPathPrefersTheExactSpellingThenTheFirstInByteOrder) {
  Touch("user.bbs");
  Touch("USER.BBS");
  EXPECT_EQ(HostPath(DosRoot() + "\\user.bbs"), root_ + "/user.bbs");
  EXPECT_EQ(HostPath(DosRoot() + "\\USER.BBS"), root_ + "/USER.BBS");
  EXPECT_EQ(HostPath(DosRoot() + "\\User.Bbs"), root_ + "/USER.BBS");
}

TEST_F(DosFilesTest, HostPathReadsATrailingDotAsNoExtension) {
  Touch("Demo");
  Touch("Both");
  Touch("Both.");
  EXPECT_EQ(HostPath(DosRoot() + "\\DEMO."), root_ + "/Demo");
  EXPECT_EQ(HostPath(DosRoot() + "\\demo.."), root_ + "/Demo");
  EXPECT_EQ(HostPath(DosRoot() + "\\BOTH."), root_ + "/Both.");  // a name spelled with its dot comes first
  // With no match even without the dot, the name keeps its dot as typed.
  EXPECT_EQ(HostPath(DosRoot() + "\\NONE."), root_ + "/NONE.");
}

TEST_F(DosFilesTest, HostPathResolvesRelativeNamesInTheCurrentDirectory) {
  Touch("Max/User.bbs");
  fs::path before = fs::current_path();
  // The current directory belongs to the whole process, so both results are stored and the old
  // directory is restored before anything is checked or the tree is deleted.
  fs::current_path(root_);
  std::string relative = HostPath("MAX\\USER.BBS");
  std::string missing = HostPath("MAX\\LASTUSER.BBS");
  fs::current_path(before);
  EXPECT_EQ(relative, "Max/User.bbs");
  EXPECT_EQ(missing, "Max/LASTUSER.BBS");
}

// Adds a fixed set of files to the tree, each there for one rule of the search: mixed case, no
// extension, two dots, a leading dot, a read-only file, a directory with a matching name, and
// links with and without a target. The base SetUp must run first, as it sets root_.
class FindFilesTest : public DosFilesTest {
 protected:
  void SetUp() override {
    DosFilesTest::SetUp();
    for (const char* name : {"A.TXT", "b.txt", "C.SCR", "readme", "long.name.txt", "longername.txt", ".hidden.txt",
                             "sub.txt/inner.txt", "ro.txt", "be.txt"}) {
      Touch(name);
    }
    fs::permissions(fs::path(root_) / "ro.txt", fs::perms::owner_read | fs::perms::group_read);
    fs::create_symlink(fs::path(root_) / "A.TXT", fs::path(root_) / "link.txt");
    // The target does not exist, so this link is left out of every expected list, while link.txt
    // is found like a file.
    fs::create_symlink(fs::path(root_) / "gone", fs::path(root_) / "dangling.txt");
  }
  Names Find(const std::string& pattern) { return FindFiles(root_ + "/", pattern); }
};

// Names and patterns are split at the first dot: long.name.txt has the extension name.txt, so
// "*.TXT" misses it and "*.NAME.TXT" finds it. "*" alone has no extension and finds only readme.
// The directory sub.txt and the dot file are not listed even for "*.*".
TEST_F(FindFilesTest, MatchesNameAndExtensionApartIgnoringCase) {
  struct Case {
    std::string pattern;
    Names found;
  };
  for (const Case& c : std::vector<Case>{
           {"*.TXT", {"A.TXT", "b.txt", "be.txt", "link.txt", "longername.txt", "ro.txt"}},
           {"*.*",
            {"A.TXT", "C.SCR", "b.txt", "be.txt", "link.txt", "long.name.txt", "longername.txt", "readme", "ro.txt"}},
           {"*", {"readme"}},
           {"README.", {"readme"}},
           {"?.txt", {"A.TXT", "b.txt"}},
           {"B?.TXT", {"b.txt", "be.txt"}},  // "?" also matches past the end of a name
           {"?E.TXT", {"be.txt"}},
           {"*.T?", {}},
           {"*.T*", {"A.TXT", "b.txt", "be.txt", "link.txt", "longername.txt", "ro.txt"}},
           // What follows a "*" in its part is ignored, as DOS's search ignores it.
           {"L*R*E.TXT", {"link.txt", "longername.txt"}},
           {"B*Q.TXT", {"b.txt", "be.txt"}},
           {"*X.SCR", {"C.SCR"}},
           {"C.S*Q", {"C.SCR"}},
           {"*.NAME.TXT", {"long.name.txt"}},
           {"c.scr", {"C.SCR"}},
           {"inner.txt", {}},
           {"nothing.*", {}},
       }) {
    // The order counts as well: results come in byte order, capitals first, so C.SCR stands before
    // b.txt.
    EXPECT_EQ(Find(c.pattern), c.found) << c.pattern;
  }
}

// The directory is resolved as HostPath does it, and the results are bare names as spelled on
// disk. A missing directory gives an empty list, not an error.
TEST_F(FindFilesTest, TakesTheDirectoryInDosForm) {
  Touch("Screens/Intro.SCR");
  Touch("Screens/Deny.scr");
  EXPECT_EQ(FindFiles(DosRoot() + "\\SCREENS\\", "*.SCR"), (Names{"Deny.scr", "Intro.SCR"}));
  EXPECT_EQ(FindFiles("C:" + DosRoot() + "\\screens\\", "intro.scr"), (Names{"Intro.SCR"}));
  EXPECT_EQ(FindFiles(DosRoot() + "\\MISSING\\", "*.*"), Names{});
}

TEST_F(FindFilesTest, SearchesTheCurrentDirectoryForAnEmptyOne) {
  fs::path before = fs::current_path();
  fs::current_path(root_);
  Names found = FindFiles("", "?.TXT");
  fs::current_path(before);
  EXPECT_EQ(found, (Names{"A.TXT", "b.txt"}));
}

// Only the directory is read as a DOS path. The name is one component whose backslash or colon
// belongs to it, as a host file may be called a\b.txt. Case is still ignored, and a name that is
// not found is kept as given.
TEST_F(DosFilesTest, HostPathInDirectoryTakesTheNameAsItStands) {
  Touch("Screens/a\\b.txt");
  Touch("Screens/c:d.txt");
  Touch("Screens/Intro.scr");
  std::string dir = DosRoot() + "\\SCREENS\\";
  EXPECT_EQ(HostPathInDirectory(dir, "a\\b.txt"), root_ + "/Screens/a\\b.txt");
  EXPECT_EQ(HostPathInDirectory(dir, "c:d.txt"), root_ + "/Screens/c:d.txt");
  EXPECT_EQ(HostPathInDirectory(dir, "A\\B.TXT"), root_ + "/Screens/a\\b.txt");
  EXPECT_EQ(HostPathInDirectory(dir, "INTRO.SCR"), root_ + "/Screens/Intro.scr");
  EXPECT_EQ(HostPathInDirectory(dir, "x\\NEW.SCR"), root_ + "/Screens/x\\NEW.SCR");
  EXPECT_EQ(HostPathInDirectory(DosRoot() + "\\NOPE\\", "Intro.scr"), root_ + "/NOPE/Intro.scr");
}

// An empty directory adds no prefix, not even "./".
TEST_F(DosFilesTest, HostPathInDirectoryOfTheCurrentDirectoryIsTheName) {
  Touch("a\\b.txt");
  fs::path before = fs::current_path();
  fs::current_path(root_);
  std::string found = HostPathInDirectory("", "A\\B.TXT");
  fs::current_path(before);
  EXPECT_EQ(found, "a\\b.txt");
}

TEST_F(DosFilesTest, SameFileSeesThroughLinksAndDotSteps) {
  Touch("Screens/Intro.scr");
  Touch("Screens/Other.scr");
  fs::create_hard_link(fs::path(root_) / "Screens/Intro.scr", fs::path(root_) / "hard.scr");
  fs::create_symlink(fs::path(root_) / "Screens/Intro.scr", fs::path(root_) / "soft.scr");
  std::string intro = root_ + "/Screens/Intro.scr";
  EXPECT_TRUE(SameFile(intro, root_ + "/Screens/./Intro.scr"));
  EXPECT_TRUE(SameFile(intro, root_ + "/hard.scr"));
  EXPECT_TRUE(SameFile(intro, root_ + "/soft.scr"));
  EXPECT_FALSE(SameFile(intro, root_ + "/Screens/Other.scr"));
  // Intro.txt does not exist, so it cannot be the same file as one that does.
  EXPECT_FALSE(SameFile(intro, root_ + "/Screens/Intro.txt"));
  // Neither side exists here, so there is no file to compare and the equal paths decide.
  EXPECT_TRUE(SameFile(root_ + "/Screens/NEW.SCR", root_ + "/Screens/NEW.SCR"));
}

}  // namespace
}  // namespace torvik
