// PanelSound without an audio device. CMake runs this binary with an ALSA
// configuration that has no device and without a JACK server, so there is no device even on
// a machine with a sound card.
#include "sound/panel_sound.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "sound_files.h"
#include "support/recording_sound.h"
#include "support/unprivileged.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

TEST(PanelSoundWithoutDevice, StaysSilentAndSaysSoInOneLinePerStart) {
  const struct {
    std::string folder;
    const char* files;
  } cases[] = {
      {sound_files::kAssets, "(click.mp3 present, ding.mp3 present)"},
      {"/nonexistent", "(click.mp3 missing, ding.mp3 missing)"},
  };
  for (const auto& [folder, files] : cases) {
    SCOPED_TRACE(folder);
    testing::internal::CaptureStderr();
    {
      PanelSound sound(folder);
      sound.InitAudio();
      EXPECT_EQ(sound.Output(), nullptr);
      sound.Sound_Click();
      sound.Sound_Ding();
      sound.PlayMP3Sound("missing.mp3");
      sound.UnloadAudio();
      sound.InitAudio();  // a second start goes the same way
      sound.Sound_Click();
      EXPECT_EQ(sound.Output(), nullptr);
    }  // the destructor unloads
    const std::vector<std::string> lines = Lines(testing::internal::GetCapturedStderr());
    // ALSA's and JACK's own messages are kept out; ours are the only lines,
    // one per start, naming the sound files.
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines) {
      EXPECT_NE(line.find(" tarnex: no sound: "), std::string::npos) << line;
      EXPECT_NE(line.find(files), std::string::npos) << line;
    }
  }
}

// Installed sounds belong to root and are read-only for the kiosk user: they
// are there all the same. One the user cannot read is called unreadable.
TEST(PanelSoundWithoutDevice, ASoundThatCanBeReadButNotWrittenIsPresent) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string folder = dir.path().toStdString();
  namespace fs = std::filesystem;
  fs::copy_file(sound_files::kAssets + "/click.mp3", folder + "/click.mp3");
  fs::copy_file(sound_files::kAssets + "/ding.mp3", folder + "/ding.mp3");
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(folder + "/click.mp3",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(folder + "/ding.mp3", fs::perms::none);

  // The ALSA configuration without devices must be readable by the child's
  // user wherever the tree lies (PortAudio aborts when ALSA cannot read it).
  const char* alsaConfig = std::getenv("ALSA_CONFIG_PATH");
  ASSERT_NE(alsaConfig, nullptr);
  const std::string alsaCopy = folder + "/alsa.conf";
  fs::copy_file(alsaConfig, alsaCopy);
  fs::permissions(alsaCopy, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  // The child's stderr goes to a file opened here, whatever the child's user.
  const std::string logPath = folder + "/log.txt";
  const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(log, 0);
  const int code = RunUnprivileged([&] {
    if (::dup2(log, STDERR_FILENO) < 0) return 2;
    ::setenv("ALSA_CONFIG_PATH", alsaCopy.c_str(), 1);
    PanelSound sound(folder);
    sound.InitAudio();
    sound.UnloadAudio();
    return 0;
  });
  ::close(log);
  ASSERT_EQ(code, 0);
  std::ifstream in(logPath);
  const std::string said{std::istreambuf_iterator<char>(in), {}};
  EXPECT_NE(said.find("no sound: "), std::string::npos) << said;
  EXPECT_NE(said.find("(click.mp3 present, ding.mp3 unreadable)"), std::string::npos) << said;
}

TEST(PanelSoundWithoutDevice, PlayingBeforeInitOrAfterUnloadDoesNothing) {
  testing::internal::CaptureStderr();
  PanelSound sound(sound_files::kAssets);
  sound.Sound_Click();
  sound.UnloadAudio();
  sound.UnloadAudio();
  sound.Sound_Ding();
  EXPECT_EQ(sound.Output(), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(PanelSoundWithoutDevice, StartReturnsAtOnceAndSoundsBeforeReadyAreSkipped) {
  testing::internal::CaptureStderr();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  PanelSound sound(sound_files::kAssets, [released] { released.wait(); });
  // The audio thread is held before it probes anything: neither the start
  // nor a tap may wait for it.
  sound.InitAudio();
  sound.Sound_Click();
  sound.Sound_Ding();
  EXPECT_FALSE(sound.Ready());
  EXPECT_EQ(sound.Output(), nullptr);
  release.set_value();
  sound.WaitUntilReady();
  EXPECT_TRUE(sound.Ready());
  EXPECT_EQ(sound.Output(), nullptr);  // no device here
  sound.Sound_Click();
  sound.UnloadAudio();
  EXPECT_FALSE(sound.Ready());
  const std::vector<std::string> lines = Lines(testing::internal::GetCapturedStderr());
  ASSERT_EQ(lines.size(), 1u);  // the device is looked for once, after the release
  EXPECT_NE(lines[0].find(" tarnex: no sound: "), std::string::npos) << lines[0];
}

TEST(RecordingSound, RecordsEachRequestInOrder) {
  RecordingSound sound;
  SoundSink& sink = sound;
  sink.Sound_Click();
  sink.Sound_Ding();
  sink.Sound_Click();
  EXPECT_EQ(sound.Take(), (std::vector<std::string>{"click", "ding", "click"}));
  EXPECT_TRUE(sound.events.empty());
}
