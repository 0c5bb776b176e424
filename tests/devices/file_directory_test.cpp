/*
 * Exercises renaming, deleting and the free-space query through the device calls, on a disk that
 * can be told to lack a drive or to report a chosen size. The fixture lays down the same two files
 * for each test, and refusals are checked by the error number that failure_of hands back.
 */
#include <gtest/gtest.h>

#include <string>

#include "devices/devices.h"
#include "support/device_failure.h"
#include "support/faulty_file_system.h"

namespace qv {
namespace {

using test::failure_of;

class FileDirectoryTest : public ::testing::Test {
 protected:
  FileDirectoryTest() {
    dev.files = &disk;
    disk.put("OLD.TXT", "old");
    disk.put("THERE.TXT", "there");
  }
  // The listing is compared as well as the contents, so a stray extra file or a changed spelling
  // shows up too.
  void expect_unchanged() {
    EXPECT_EQ(disk.get("OLD.TXT"), "old");
    EXPECT_EQ(disk.get("THERE.TXT"), "there");
    EXPECT_EQ(disk.list(0), (std::vector<std::string>{"OLD.TXT", "THERE.TXT"}));
  }
  test::FaultyFileSystem disk;
  Devices dev;
};

TEST_F(FileDirectoryTest, RenameFailsWith53Or58AndChangesNothing) {
  struct Case {
    const char* from;
    const char* to;
    int number;
  };
  // A target that differs from the source only in case counts as existing, hence 58 for old.txt.
  // The last row shows the order of the checks: a missing source gives 53 even when the target
  // exists.
  const Case cases[] = {
      {"MISSING.TXT", "NEW.TXT", 53}, {"OLD.TXT", "THERE.TXT", 58},
      {"OLD.TXT", "there.txt", 58},   {"OLD.TXT", "old.txt", 58},
      {"OLD.TXT", "BAD NAME", 64},    {"MISSING.TXT", "THERE.TXT", 53},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failure_of([&] { file_rename(dev, c.from, c.to); }), c.number)
        << c.from << " " << c.to;
    expect_unchanged();
  }
}

TEST_F(FileDirectoryTest, RenameMovesTheFileUnderTheNewSpelling) {
  file_rename(dev, "old.txt", "New.Txt");
  EXPECT_EQ(disk.list(0), (std::vector<std::string>{"New.Txt", "THERE.TXT"}));
  EXPECT_EQ(disk.get("New.Txt"), "old");
}

TEST_F(FileDirectoryTest, DeleteFindsTheFileWithoutRegardToCase) {
  file_delete(dev, "old.TXT");
  EXPECT_FALSE(disk.exists("OLD.TXT"));
  EXPECT_EQ(failure_of([&] { file_delete(dev, "OLD.TXT"); }), 53);
  // A delete takes a single name, so a wildcard is a bad name and THERE.TXT survives.
  EXPECT_EQ(failure_of([&] { file_delete(dev, "*.TXT"); }), 64);
  EXPECT_TRUE(disk.exists("THERE.TXT"));
}

TEST_F(FileDirectoryTest, AFileHeldByAChannelIsNeitherDeletedNorRenamed) {
  file_open(dev, 2, "there.txt", FileMode::Append);
  EXPECT_EQ(failure_of([&] { file_delete(dev, "THERE.TXT"); }), 55);
  EXPECT_EQ(failure_of([&] { file_rename(dev, "THERE.TXT", "GONE.TXT"); }), 55);
  file_close(dev, 2);
  file_rename(dev, "THERE.TXT", "GONE.TXT");
  EXPECT_TRUE(disk.exists("GONE.TXT"));
}

TEST_F(FileDirectoryTest, FreeSpaceInSectorsAtFullWidth) {
  disk.set_free_bytes(3'000'000'000'000);
  // A sector is 512 bytes: 3,000,000,000,000 / 512 = 5,859,375,000, which does not fit in 32 bits.
  EXPECT_EQ(disk_free(dev, 0), 5'859'375'000);
  disk.set_free_bytes(1023);
  // 1023 bytes hold one whole sector; the remaining 511 are not counted.
  EXPECT_EQ(disk_free(dev, 1), 1);
  EXPECT_EQ(failure_of([&] { disk_free(dev, 27); }), 5);
  EXPECT_EQ(failure_of([&] { disk_free(dev, -1); }), 5);
  disk.add_missing_drive('C');
  EXPECT_EQ(failure_of([&] { disk_free(dev, 3); }), 71);
}

// A rename onto itself ends in an error whether or not the file exists; the number tells a drive
// that answered (53 or 58) from one that is missing (71).
TEST_F(FileDirectoryTest, TheDriveProbeRenamesNothing) {
  // The free-space report renames "1" to itself only to make the drive be read.
  EXPECT_EQ(failure_of([&] { file_rename(dev, "B:1", "B:1"); }), 53);
  disk.put("1", "one");
  EXPECT_EQ(failure_of([&] { file_rename(dev, "B:1", "B:1"); }), 58);
  EXPECT_EQ(disk.get("1"), "one");
  disk.add_missing_drive('A');
  EXPECT_EQ(failure_of([&] { file_rename(dev, "A:1", "A:1"); }), 71);
}

}  // namespace
}  // namespace qv
