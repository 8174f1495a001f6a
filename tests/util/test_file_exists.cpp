/*
 * Asks FileExists about real files in a fresh temporary folder. The answer must be true just for a
 * file that opens for both reading and writing, and the asking must not create, truncate or keep
 * open anything. The fixture writes a file first and sets its mode second, and the read-only case
 * is asked from an unprivileged process.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <string>

#include "support/proc_probe.h"
#include "support/unprivileged.h"
#include "util/file_lookup.h"

namespace {

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

class FileExistsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
  std::string path(const char* name) const { return m_dir.filePath(name).toStdString(); }
  void write(const std::string& p, const std::string& text, mode_t mode) const {
    { std::ofstream(p, std::ios::binary) << text; }
    // Set only after the stream has closed, so that a 0444 file can still be filled first; chmod
    // also gives the exact mode, whatever the umask.
    ASSERT_EQ(chmod(p.c_str(), mode), 0);
  }
  QTemporaryDir m_dir;
};

TEST_F(FileExistsTest, TrueOnlyForAFileThatCanBeReadAndWritten) {
  const std::string file = path("Data.txt");
  write(file, "1\n", 0644);
  EXPECT_TRUE(FileExists(file));
  EXPECT_EQ(FileText(file), "1\n");  // not truncated

  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists(path("missing.txt")));
  EXPECT_FALSE(FileExists(path("no-such-folder/Data.txt")));
  EXPECT_FALSE(FileExists(m_dir.path().toStdString()));
  // Asking must not create the file.
  struct stat st {};
  EXPECT_NE(stat(path("missing.txt").c_str(), &st), 0);
}

TEST_F(FileExistsTest, FalseForAReadOnlyFile) {
  // Asked by a process that file modes bind (root may write anything).
  ASSERT_EQ(chmod(m_dir.path().toLocal8Bit().constData(), 0755), 0);
  const std::string readOnly = path("YDS-calibratie.txt");
  const std::string writable = path("Data.txt");
  write(readOnly, " 1.00000000000000E+000\n", 0444);
  write(writable, "1\n", 0666);
  // Both lambdas return 0 for the right answer; the writable twin shows that the refusal comes
  // from the mode, not from the folder.
  EXPECT_EQ(RunUnprivileged([&] { return FileExists(readOnly) ? 1 : 0; }), 0);
  EXPECT_EQ(RunUnprivileged([&] { return FileExists(writable) ? 0 : 1; }), 0);
}

TEST_F(FileExistsTest, LeavesNoFileOpen) {
  const std::string file = path("Data.txt");
  write(file, "1\n", 0644);
  const int before = OpenDescriptors();
  ASSERT_GT(before, 0);
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(FileExists(file));
  // A refused folder takes the failing path, which must not leak a descriptor either.
  EXPECT_FALSE(FileExists(m_dir.path().toStdString()));
  EXPECT_EQ(OpenDescriptors(), before);
}
