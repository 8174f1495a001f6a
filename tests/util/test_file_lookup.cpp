// The look-up of Tarnex.ini, pictures and sounds: the working folder's own
// file wins, the installed folder fills in what it lacks, and the settings
// and assets folders never stand in for each other.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "support/log_capture.h"
#include "util/file_lookup.h"
#include "util/install_dirs.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own tree with the folders work, etc and share, which stand for the working,
// settings and assets folders. The tree is made anew for each test, so no file carries over.
class FileLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "tarnex-lookup-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place. It needs the writable buffer, and templ holds the real
    // folder name only after the call.
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    m_root = templ;
    for (const char* dir : {"work", "etc", "share"}) fs::create_directory(m_root / dir);
    lookup = {dir("work"), dir("etc"), dir("share")};
  }
  void TearDown() override { fs::remove_all(m_root); }

  std::string dir(const std::string& name) const { return (m_root / name).string(); }
  void touch(const std::string& folder, const std::string& name) const {
    std::ofstream(m_root / folder / name) << "x\n";
  }

  fs::path m_root;
  FileLookup lookup;
};

TEST_F(FileLookupTest, WorkingFolderFirstThenTheInstalledFolder) {
  struct Case {
    bool inWork, inInstalled;
    FileSource source;
  };
  // clang-format off
  const Case cases[] = {
      {true,  true,  FileSource::WorkingFolder},
      {true,  false, FileSource::WorkingFolder},
      {false, true,  FileSource::Installed},
      {false, false, FileSource::Missing},
  };
  // clang-format on
  for (const Case& c : cases) {
    for (const std::string installed : {"etc", "share"}) {
      const std::string name = installed == "etc" ? "Tarnex.ini" : "ding.mp3";
      SCOPED_TRACE(name + " work " + std::to_string(c.inWork) + " installed " +
                   std::to_string(c.inInstalled));
      // The folders outlive a single round, so both copies go first; otherwise files of the {true,
      // true} row would still be there for {false, false}.
      fs::remove(dir("work") + "/" + name);
      fs::remove(dir(installed) + "/" + name);
      if (c.inWork) touch("work", name);
      if (c.inInstalled) touch(installed, name);

      const LocatedFile got = name == "Tarnex.ini" ? lookup.Settings() : lookup.Asset(name);
      EXPECT_EQ(got.name, name);
      EXPECT_EQ(got.source, c.source);
      // A missing file keeps its working-folder path, for the messages.
      const std::string folder = c.source == FileSource::Installed ? installed : "work";
      // With ding.mp3 and the row {false, true} this is share/ding.mp3; with {false, false} it is
      // work/ding.mp3, although no such file exists.
      EXPECT_EQ(got.path, dir(folder) + "/" + name);
    }
  }
}

TEST_F(FileLookupTest, SettingsAndAssetsFoldersDoNotStandInForEachOther) {
  // Each file lies in the wrong installed folder and the working folder is empty, so a look-up
  // that tried both installed folders would find it.
  touch("share", "Tarnex.ini");
  touch("etc", "click.mp3");
  EXPECT_EQ(lookup.Settings().source, FileSource::Missing);
  EXPECT_EQ(lookup.Asset("click.mp3").source, FileSource::Missing);
}

TEST_F(FileLookupTest, AFolderOfTheFilesNameIsNotTheFile) {
  // The name is taken in the working folder, but by a folder. A bare test for existence would stop
  // here and never reach the real file in share.
  fs::create_directory(dir("work") + "/sp_red.bmp");
  touch("share", "sp_red.bmp");
  EXPECT_EQ(lookup.Asset("sp_red.bmp").path, dir("share") + "/sp_red.bmp");
}

TEST_F(FileLookupTest, WithoutInstalledFoldersOnlyTheWorkingFolderCounts) {
  touch("share", "click.mp3");
  // An empty working folder must give the plain "click.mp3" without a leading slash, and one that
  // already ends in a slash must not get a second.
  for (const std::string& work : {std::string(), dir("work") + "/"}) {
    const FileLookup bare{work, {}, {}};
    EXPECT_EQ(bare.Asset("click.mp3").source, FileSource::Missing);
    EXPECT_EQ(bare.Asset("click.mp3").path, work + "click.mp3");
  }
}

TEST_F(FileLookupTest, LogsOneLinePerFileTakenFromAnInstalledFolder) {
  touch("etc", "Tarnex.ini");
  touch("share", "sp_red.bmp");
  touch("share", "ding.mp3");
  touch("work", "ding.mp3");  // the working folder's own: not a fallback
  LogCapture log;
  LogInstalledFallbacks(lookup);
  // Three names exist in installed folders, but ding.mp3 is found in the working folder first,
  // which leaves two lines.
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.matching("Tarnex.ini from " + dir("etc") + "/Tarnex.ini").size(), 1u);
  EXPECT_EQ(log.matching("sp_red.bmp from " + dir("share") + "/sp_red.bmp").size(), 1u);
}

TEST(FileLookupInstalled, CompiledInFoldersBelowTarnexRoot) {
  const char* before = getenv("TARNEX_ROOT");
  // Copied before the variable changes, since the text behind getenv's pointer may not survive
  // setenv or unsetenv. Later the pointer only tells "was unset" from "was empty".
  const std::string saved = before ? before : "";
  unsetenv("TARNEX_ROOT");
  const FileLookup plain = FileLookup::Installed("/var/lib/tarnex");
  EXPECT_EQ(plain.workDir, "/var/lib/tarnex");
  EXPECT_EQ(plain.settingsDir, TARNEX_INSTALLED_SETTINGS_DIR);
  EXPECT_EQ(plain.assetsDir, TARNEX_INSTALLED_ASSETS_DIR);

  setenv("TARNEX_ROOT", "/tmp/unpacked/", 1);
  const FileLookup rooted = FileLookup::Installed();
  // The closing slash of the root must not show up in the joined path.
  EXPECT_EQ(rooted.settingsDir, std::string("/tmp/unpacked") + TARNEX_INSTALLED_SETTINGS_DIR);
  EXPECT_EQ(rooted.assetsDir, std::string("/tmp/unpacked") + TARNEX_INSTALLED_ASSETS_DIR);

  if (before) {
    setenv("TARNEX_ROOT", saved.c_str(), 1);
  } else {
    unsetenv("TARNEX_ROOT");
  }
}

}  // namespace
