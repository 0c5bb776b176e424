/*
 * Drives the host file system through the device calls (file_open, file_save, file_delete,
 * disk_free and others) on a real directory, then looks at that directory directly to see what the
 * calls left there. A refused call throws, and failure_of turns that into the number the tests
 * compare. Names follow the DOS rules on the way in, while the files keep their host spelling, so
 * many cases set a name in one case and use it in another. Channels stay open until closed, and a
 * file still held by one changes what later calls on it answer.
 */
#include "devices/host/host_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "devices/devices.h"
#include "support/device_failure.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using test::failure_of;

// Gives each test a fresh disk and device set. The disk is declared before dev, so it is built
// first and destroyed last, and the pointer in dev.files stays good for as long as dev exists.
class HostFilesTest : public ::testing::Test {
 protected:
  HostFilesTest() { dev.files = &disk; }

  // Borrows channel 3, so a test must not have that channel open when it calls this. Lines are
  // joined with nothing between them, which is enough here because the files read this way hold
  // one line at most.
  std::string read_all(std::string_view name) {
    file_open(dev, 3, name, FileMode::Input);
    std::string text;
    while (!file_at_end(dev, 3)) text += file_read_line(dev, 3);
    file_close(dev, 3);
    return text;
  }

  // Lists hidden files, directories and leftovers as well, since it reads the host directory and
  // not the device's own list. The sort is needed because a directory comes in no fixed order; it
  // goes by byte, so capitals come before small letters.
  std::vector<std::string> host_files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(disk.dir()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  test::FaultyFileSystem disk;
  Devices dev;
};

TEST_F(HostFilesTest, BadNamesAreRefusedAndNothingIsCreated) {
  // The process number keeps test runs side by side from seeing each other's file.
  const std::string outside = "quorvin-outside-" + std::to_string(getpid());
  // The names break the rules in different ways: a path, a base longer than 8 characters
  // (TOOLONGNAME has 11), an extension longer than 3, a second dot, no name at all, a space,
  // wildcards, a colon without a letter and a byte above 127.
  for (std::string name :
       {std::string("../") + outside, "..\\" + outside, "/tmp/" + outside,
        std::string("TOOLONGNAME.TXT"), std::string("A.TXTX"), std::string("A.B.C"),
        std::string(".."), std::string(""), std::string("WITH SPACE"), std::string("STAR*.TXT"),
        std::string("Q?.TXT"), std::string(":NAME"), std::string("\x81.TXT")}) {
    EXPECT_EQ(failure_of([&] { file_open(dev, 2, name, FileMode::Output); }), 64) << name;
    EXPECT_EQ(failure_of([&] { file_delete(dev, name); }), 64) << name;
  }
  EXPECT_TRUE(host_files().empty());
  // This is where "../" would have led from the disk's directory, so a name that climbed out would
  // show here.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(disk.dir()).parent_path() / outside));
}

TEST_F(HostFilesTest, NamesMatchWithoutRegardToCaseAndNewFilesKeepTheirSpelling) {
  disk.put("Mixed.Txt", "old");
  EXPECT_EQ(read_all("MIXED.TXT"), "old");
  // Output replaces the contents but not the directory entry, so the file is still Mixed.Txt and
  // no second file named mixed.TXT appears.
  file_open(dev, 2, "mixed.TXT", FileMode::Output);
  file_write(dev, 2, "new");
  file_close(dev, 2);
  file_open(dev, 2, "NewFile.DAT", FileMode::Append);
  file_close(dev, 2);
  EXPECT_EQ(host_files(), (std::vector<std::string>{"Mixed.Txt", "NewFile.DAT"}));
  // Closing an output channel adds the end mark 0x1A, so three bytes written make a file of four.
  EXPECT_EQ(disk.get("Mixed.Txt"), "new\x1a");
  // "NAME." is NAME without an extension.
  disk.put("PLAIN", "plain");
  EXPECT_EQ(read_all("plain."), "plain");
}

TEST_F(HostFilesTest, AnExactSpellingWinsOverOtherCases) {
  disk.put("a.txt", "lower");
  disk.put("A.TXT", "upper");
  EXPECT_EQ(read_all("a.txt"), "lower");
  EXPECT_EQ(read_all("A.TXT"), "upper");
  // Neither file has this exact spelling. 'A' is 65 and 'a' is 97, so A.TXT sorts ahead of a.txt
  // and is taken.
  EXPECT_EQ(read_all("a.TXT"), "upper");  // the first in name order
}

TEST_F(HostFilesTest, DriveLettersReachTheirDirectories) {
  // The mapped directory lies inside the disk's own, which is why "drive-A" turns up in the
  // listing below.
  std::string drive_a = disk.add_drive('A');
  file_open(dev, 1, "A:ONE.TXT", FileMode::Output);
  file_open(dev, 2, "b:TWO.TXT", FileMode::Output);
  file_open(dev, 3, "THREE.TXT", FileMode::Output);
  file_close_all(dev);
  EXPECT_TRUE(std::filesystem::exists(drive_a + "/ONE.TXT"));
  EXPECT_EQ(host_files(), (std::vector<std::string>{"THREE.TXT", "TWO.TXT", "drive-A"}));
  // An open that failed would throw out of read_all, so the empty text also shows that the file
  // was found under the letter B.
  EXPECT_EQ(read_all("B:THREE.TXT"), "");  // every other letter is the current directory
}

TEST_F(HostFilesTest, OnlyRegularFilesWithDosNamesCanBeReached) {
  disk.put("longfilename.text", "x");
  disk.put(".hidden", "x");
  disk.put("ok.txt", "x");
  std::filesystem::create_directory(disk.dir() + "/SUBDIR");
  // An ordinary open of a FIFO for reading waits until a writer comes, and none does here.
  ASSERT_EQ(mkfifo((disk.dir() + "/PIPE").c_str(), 0600), 0);
  EXPECT_EQ(disk.list(0), std::vector<std::string>{"ok.txt"});
  EXPECT_EQ(failure_of([&] { file_open(dev, 3, "SUBDIR", FileMode::Input); }), 53);
  EXPECT_EQ(failure_of([&] { file_open(dev, 3, "SUBDIR", FileMode::Output); }), 53);
  // The directory is empty, so a plain host remove could have deleted it; the check at the end
  // shows that it is still there.
  EXPECT_EQ(failure_of([&] { file_delete(dev, "SUBDIR"); }), 53);
  EXPECT_EQ(failure_of([&] { file_open(dev, 3, "PIPE", FileMode::Input); }), 53);  // no hang
  EXPECT_TRUE(std::filesystem::is_directory(disk.dir() + "/SUBDIR"));
}

TEST_F(HostFilesTest, FreeSpaceIsTheHostsInSectors) {
  struct statvfs vfs {};
  ASSERT_EQ(statvfs(disk.dir().c_str(), &vfs), 0);
  // Blocks open to ordinary users times their size, in units of 512 bytes: 1000 blocks of 4096
  // bytes give 8000 sectors. The margin of 8192 sectors is 4 MiB.
  int64_t expected = static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize) / 512;
  int64_t reported = disk_free(dev, 0);
  // Other programs write meanwhile; a few megabytes either way is the same disk.
  EXPECT_NEAR(static_cast<double>(reported), static_cast<double>(expected), 8192.0);
  EXPECT_NEAR(static_cast<double>(disk_free(dev, 2)), static_cast<double>(reported), 8192.0);
}

// A drive letter mapped elsewhere (--drive A=DIR) has the free space of its
// own directory: here /proc, which has none, beside a disk that has some.
TEST(HostFiles, TheFreeSpaceOfAMappedDriveIsItsDirectorys) {
  test::TempDir dir;
  // Drive numbers start at 0 for the current directory, then 1 for A and 2 for B. Only A is
  // mapped, so 0 and 2 both measure the temporary directory.
  HostFileSystem fs(dir.path(), {{'A', "/proc"}});
  Devices dev;
  dev.files = &fs;
  if (disk_free(dev, 0) == 0) GTEST_SKIP() << "the temporary directory's disk is full";
  EXPECT_EQ(disk_free(dev, 1), 0);
  EXPECT_GT(disk_free(dev, 2), 0);
}

TEST_F(HostFilesTest, AFileThatMayNotBeWrittenOpensForRecordsButRefusesWrites) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  // The file is exactly one record of 128 bytes, so record 1 comes back whole.
  disk.put("LOCKED.DAT", std::string(128, 'L'));
  ASSERT_EQ(chmod((disk.dir() + "/LOCKED.DAT").c_str(), 0444), 0);
  // Random access opens even without write permission; the refusal comes only when a record is
  // put.
  file_open(dev, 3, "LOCKED.DAT", FileMode::Random);
  EXPECT_EQ(record_get(dev, 3, 1), std::string(128, 'L'));
  EXPECT_EQ(failure_of([&] { record_put(dev, 3, 1, "x"); }), 70);
  // Closed before the next opens, since a file still held by a channel can be refused with 55,
  // which would hide the 70 expected here.
  file_close(dev, 3);
  EXPECT_EQ(failure_of([&] { file_open(dev, 2, "LOCKED.DAT", FileMode::Append); }), 70);
  EXPECT_EQ(failure_of([&] { file_open(dev, 2, "LOCKED.DAT", FileMode::Output); }), 70);
}

TEST_F(HostFilesTest, ASaveWritesTheWholeFileInPlaceOfTheOld) {
  // The length is given because a string built from the literal alone would stop at the NUL after
  // one byte. Unlike a channel's close, a save adds no end mark.
  file_save(dev, "NEW.DAT", std::string("a\0b\x1a", 4));
  EXPECT_EQ(disk.get("NEW.DAT"), std::string("a\0b\x1a", 4));
  disk.put("Mixed.Def", "old contents");
  ASSERT_EQ(chmod((disk.dir() + "/Mixed.Def").c_str(), 0640), 0);
  file_save(dev, "MIXED.DEF", "new");
  EXPECT_EQ(disk.get("Mixed.Def"), "new");
  struct stat st {};
  ASSERT_EQ(stat((disk.dir() + "/Mixed.Def").c_str(), &st), 0);
  // The mask drops the file type bits. The new contents must not cost the file the permissions its
  // user gave it.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // A link stays a link; the file it names gets the bytes.
  disk.put("target.txt", "before");
  // The target is relative, so it is looked up from the link's own directory.
  std::filesystem::create_symlink("target.txt", disk.dir() + "/LINKED.DEF");
  file_save(dev, "LINKED.DEF", "after");
  EXPECT_TRUE(std::filesystem::is_symlink(disk.dir() + "/LINKED.DEF"));
  EXPECT_EQ(disk.get("target.txt"), "after");
  EXPECT_EQ(host_files(),
            (std::vector<std::string>{"LINKED.DEF", "Mixed.Def", "NEW.DAT", "target.txt"}));
}

// A defaults file linked to a device or a pipe (quorvin.def -> /dev/null) is
// rebuilt as a file of its own: the save leaves what the link names alone.
TEST_F(HostFilesTest, ASaveThroughALinkToAPipeReplacesTheLinkNotThePipe) {
  const std::string pipe = disk.dir() + "/sub/PIPE";
  std::filesystem::create_directory(disk.dir() + "/sub");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::filesystem::create_symlink(pipe, disk.dir() + "/QUORVIN.DEF");
  file_save(dev, "QUORVIN.DEF", "saved");
  struct stat st {};
  ASSERT_EQ(lstat(pipe.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_FALSE(std::filesystem::is_symlink(disk.dir() + "/QUORVIN.DEF"));
  EXPECT_EQ(disk.get("QUORVIN.DEF"), "saved");
  // The one entry is the pipe itself.
  auto in_sub = std::filesystem::directory_iterator(disk.dir() + "/sub");
  EXPECT_EQ(std::distance(begin(in_sub), end(in_sub)), 1);  // no temporary file left there
}

TEST_F(HostFilesTest, ASaveThatFailsLeavesTheOldFileAndNoLeftovers) {
  disk.put("KEEP.DEF", "the user's");
  // The text is 12 bytes long, so the save breaks off partway, after the old file could already
  // have been harmed.
  disk.fail_after_bytes(3, 61);
  EXPECT_EQ(failure_of([&] { file_save(dev, "KEEP.DEF", "far too long"); }), 61);
  disk.clear_faults();
  EXPECT_EQ(disk.get("KEEP.DEF"), "the user's");
  // A directory in the way: the failure says which file and why.
  std::filesystem::create_directory(disk.dir() + "/quorvin.def");
  // Caught by hand because the detail text is checked as well as the number.
  try {
    file_save(dev, "quorvin.def", "x");
    ADD_FAILURE() << "saved over a directory";
  } catch (const DeviceError& e) {
    EXPECT_EQ(e.number, 53);
    EXPECT_NE(e.detail.find("quorvin.def: Is a directory"), std::string::npos) << e.detail;
  }
  // A file a channel holds is not pulled away from it.
  file_open(dev, 3, "KEEP.DEF", FileMode::Input);
  EXPECT_EQ(failure_of([&] { file_save(dev, "KEEP.DEF", "x"); }), 55);
  file_close(dev, 3);
  EXPECT_EQ(host_files(), (std::vector<std::string>{"KEEP.DEF", "quorvin.def"}));
}

TEST_F(HostFilesTest, AFileKeptAsideTakesItsNameWithOldAdded) {
  disk.put("Quorvin.Key", "first");
  file_keep_old(dev, "QUORVIN.KEY");
  disk.put("Quorvin.Key", "second");
  // The second call replaces the first .old file. That name has two dots, which the device calls
  // refuse, so the test looks at it through the disk.
  file_keep_old(dev, "QUORVIN.KEY");
  EXPECT_EQ(disk.get("Quorvin.Key.old"), "second");
  EXPECT_FALSE(disk.exists("Quorvin.Key"));
  EXPECT_EQ(failure_of([&] { file_keep_old(dev, "QUORVIN.KEY"); }), 53);
}

// Replacing a file would pull it away from the channel reading it.
TEST_F(HostFilesTest, AFileThatAReaderHoldsIsNotOpenedForOutput) {
  for (FileMode held : {FileMode::Input, FileMode::Random}) {
    disk.put("HELD.TXT", "kept\r\n");
    file_open(dev, 3, "HELD.TXT", held);
    EXPECT_EQ(failure_of([&] { file_open(dev, 2, "HELD.TXT", FileMode::Output); }), 55);
    // The refused open must leave channel 2 free.
    EXPECT_FALSE(file_is_open(dev, 2));
    file_close(dev, 3);
    // Opening for output empties a file, so intact contents show that the refusal came first.
    EXPECT_EQ(disk.get("HELD.TXT"), "kept\r\n");
  }
}

}  // namespace
}  // namespace qv
