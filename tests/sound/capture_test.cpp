// End to end, headless: a JACK server with its dummy driver stands in for
// the sound card, the helper plays through PanelSound into it, and a
// recorder of our own takes what comes out. The recording must hold exactly the
// decoded samples: the whole click, or the part of it played before the
// next request, then the next sound, then silence.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <thread>

#include "child_process.h"
#include "sound/mp3_decoder.h"
#include "sound/panel_sound.h"
#include "sound_files.h"

namespace fs = std::filesystem;
using Ms = ChildProcess::Ms;

extern char** environ;

namespace {

// About -40 dBFS: where a sound is taken to start.
constexpr int kLoud = 328;
// JACK carries floats; the recorder turns them back into 16 bits.
constexpr int kTolerance = 2;

uint32_t Le32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t Le16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

// A 16-bit mono PCM WAV file as the recorder writes it; nullopt otherwise.
std::optional<Pcm> ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string b{std::istreambuf_iterator<char>(in), {}};
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return {};
  Pcm pcm;
  bool format = false;
  for (size_t at = 12; at + 8 <= b.size();) {
    const std::string id = b.substr(at, 4);
    const size_t size = Le32(b, at + 4);
    const size_t body = at + 8;
    if (body + size > b.size()) return {};
    if (id == "fmt " && size >= 16) {
      if (Le16(b, body) != 1 || Le16(b, body + 2) != 1 || Le16(b, body + 14) != 16) return {};
      pcm.rate = static_cast<int>(Le32(b, body + 4));
      format = true;
    } else if (id == "data" && format) {
      for (size_t i = 0; i + 1 < size; i += 2)
        pcm.samples.push_back(static_cast<int16_t>(Le16(b, body + i)));
      return pcm;
    }
    at = body + size + (size & 1);
  }
  return {};
}

size_t FirstLoud(const std::vector<int16_t>& s, size_t from = 0) {
  for (size_t i = from; i < s.size(); ++i)
    if (std::abs(int{s[i]}) > kLoud) return i;
  return s.size();
}

// How many of `sound`'s samples appear in `rec` from `at` on.
size_t Matching(const std::vector<int16_t>& rec, size_t at, const std::vector<int16_t>& sound) {
  size_t n = 0;
  while (n < sound.size() && at + n < rec.size() &&
         std::abs(int{rec[at + n]} - int{sound[n]}) <= kTolerance)
    ++n;
  return n;
}

bool SilentBetween(const std::vector<int16_t>& s, size_t from, size_t to) {
  for (size_t i = from; i < to && i < s.size(); ++i)
    if (std::abs(int{s[i]}) > kTolerance) return false;
  return true;
}

bool NoJackdRunning() {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return false;
  bool none = true;
  while (dirent* e = readdir(proc)) {
    std::ifstream comm(std::string("/proc/") + e->d_name + "/comm");
    std::string name;
    if (std::getline(comm, name) && name == "jackd") none = false;
  }
  closedir(proc);
  return none;
}

enum class After { kNothing, kDing, kSilence };

struct CaptureCase {
  const char* what;
  const char* second;  // nullptr: the click alone
  After after;
};

std::string CaseName(const CaptureCase& c) {
  std::string name;
  for (const char* p = c.what; *p != '\0'; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  return name;
}

// clang-format off
const CaptureCase kCaptureCases[] = {
  {"click alone",           nullptr,          After::kNothing},
  {"ding cuts the click",   "ding.mp3",       After::kDing},
  {"missing file cuts it",  "missing.mp3",    After::kSilence},
};
// clang-format on

// A JACK server with the dummy driver for the whole suite.
class JackDummy : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    s_skip.clear();
    s_error.clear();
    s_env.clear();
    for (const char* tool : {"jackd", "jack_wait"}) {
      s_tools[tool] = FindProgram(tool);
      if (s_tools[tool].empty()) {
        s_skip = std::string(tool) + " is not installed (Debian package jackd2)";
        return;
      }
    }
    char dir[] = "/tmp/tarnex-capture-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
      s_error = "cannot make a temporary folder";
      return;
    }
    s_dir = dir;
    s_server = "tarnex-test-" + std::to_string(getpid());
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string var = *e;
      if (var.rfind("JACK_", 0) != 0 && var.rfind("ALSA_", 0) != 0) s_env.push_back(var);
    }
    s_env.push_back("JACK_NO_AUDIO_RESERVATION=1");
    s_env.push_back("JACK_NO_START_SERVER=1");
    s_env.push_back("JACK_DEFAULT_SERVER=" + s_server);
    // Hides any real card, so that PortAudio's default output is JACK's.
    s_env.push_back(std::string("ALSA_CONFIG_PATH=") + TARNEX_NO_DEVICES);

    s_jackd = new ChildProcess;
    // Synchronous (-S) with a long client timeout: on a busy machine the
    // server waits for late clients instead of dropping their buffers.
    if (!s_jackd->Start({s_tools["jackd"], "-n", s_server, "-r", "-S", "-t", "5000", "-d", "dummy",
                         "-r", std::to_string(sound_files::kRate), "-p", "256"},
                        s_env, s_dir + "/jackd.log", false)) {
      s_error = "cannot start jackd";
      return;
    }
    if (RunBounded({s_tools["jack_wait"], "-w", "-s", s_server, "-t", "10"}, s_env, Ms(15000)) != 0)
      s_error = "jackd did not come up; see " + s_dir + "/jackd.log";
    if (!s_error.empty()) s_keep = true;
  }

  static void TearDownTestSuite() {
    if (s_jackd != nullptr) {
      s_jackd->Stop(Ms(5000));
      delete s_jackd;
      s_jackd = nullptr;
    }
    // jackd leaves shared memory behind; what is shared by all servers goes
    // only when no other jackd runs.
    const bool alone = NoJackdRunning();
    const std::string uid = std::to_string(getuid());
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/dev/shm", ec)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("jack", 0) != 0) continue;
      const bool ours = !s_server.empty() && name.find(s_server) != std::string::npos;
      const bool shared = name == "jack-shm-registry" || name.rfind("jack-" + uid + "-", 0) == 0 ||
                          name == "jack_db-" + uid;
      if (ours || (alone && shared)) fs::remove_all(entry.path(), ec);
    }
    // Logs and recordings stay for a look when something failed.
    if (!s_keep && !s_dir.empty()) fs::remove_all(s_dir, ec);
  }

 protected:
  void SetUp() override {
    if (!s_skip.empty()) GTEST_SKIP() << s_skip;
    ASSERT_TRUE(s_error.empty()) << s_error;
  }
  void TearDown() override {
    if (HasFailure()) s_keep = true;
  }

  static inline std::map<std::string, std::string> s_tools;
  static inline std::string s_skip;
  static inline std::string s_error;
  static inline std::string s_dir;
  static inline std::string s_server;
  static inline std::vector<std::string> s_env;
  static inline ChildProcess* s_jackd = nullptr;
  static inline bool s_keep = false;
};

class Capture : public JackDummy, public ::testing::WithParamInterface<CaptureCase> {
 protected:
  static constexpr int kAttempts = 3;

  // Runs the helper with the click and `second` and returns the recording
  // of PortAudio's output. Only a failure of the recorder itself (it says
  // so with exit code 3) is recorded again, up to kAttempts times in all;
  // what the panel plays is never a reason to try again.
  std::optional<Pcm> Record(const char* second, const std::string& name) {
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
      std::string recorderFailure;
      std::optional<Pcm> rec = RecordOnce(second, name, &recorderFailure);
      if (recorderFailure.empty()) return rec;
      std::cout << "the recorder failed (" << recorderFailure << ")"
                << (attempt < kAttempts ? "; recording again" : "") << "\n";
    }
    ADD_FAILURE() << "the recorder failed " << kAttempts << " times; see " << s_dir;
    return {};
  }

  std::optional<Pcm> RecordOnce(const char* second, const std::string& name,
                                std::string* recorderFailure) {
    const std::string wav = s_dir + "/" + name + ".wav";
    const std::string log = s_dir + "/" + name + ".log";
    const std::string recLog = s_dir + "/" + name + ".recorder.log";
    std::vector<std::string> args = {TARNEX_PLAY_HELPER, sound_files::kAssets, "click.mp3"};
    if (second != nullptr) args.emplace_back(second);

    ChildProcess player;
    if (!player.Start(args, s_env, log, true)) {
      ADD_FAILURE() << "cannot start the helper";
      return {};
    }
    std::string line;
    if (!player.ReadLine(&line, Ms(10000)) || line.rfind("ready ", 0) != 0) {
      ADD_FAILURE() << "helper not ready: '" << line << "'; see " << log;
      return {};
    }
    m_rate = std::atoi(line.c_str() + 6);

    ChildProcess recorder;
    if (!recorder.Start({TARNEX_RECORD_HELPER, "PortAudio:out_0", wav}, s_env, recLog, true)) {
      ADD_FAILURE() << "cannot start the recorder";
      return {};
    }
    int code = -1;
    // Whatever is played from here on is in the recording.
    if (!recorder.ReadLine(&line, Ms(15000)) || line != "recording") {
      if (recorder.Wait(Ms(5000), &code) && code == 3) {
        *recorderFailure = LastLine(recLog);
        // Ended as the panel ends it, not killed: JACK would hold the
        // next player back until it gives up on this one.
        player.CloseInput();
        player.Wait(Ms(5000));
        return {};
      }
      ADD_FAILURE() << "the recorder did not start (" << code << "); see " << recLog;
      return {};
    }
    player.WriteLine("go");
    if (!player.ReadLine(&line, Ms(10000)) || line != "played") {
      ADD_FAILURE() << "helper did not play: '" << line << "'";
      return {};
    }
    // The ding and the silence after it, in the server's frames.
    recorder.WriteLine("then 1.5");
    if (!recorder.Wait(Ms(30000), &code) || (code != 0 && code != 3)) {
      ADD_FAILURE() << "the recorder did not finish cleanly (" << code << "); see " << recLog;
      return {};
    }
    player.CloseInput();
    int playerCode = -1;
    if (!player.Wait(Ms(5000), &playerCode) || playerCode != 0)
      ADD_FAILURE() << "helper did not end cleanly (" << playerCode << "); see " << log;
    if (code == 3) {
      *recorderFailure = LastLine(recLog);
      return {};
    }
    std::optional<Pcm> rec = ReadWav(wav);
    if (!rec) ADD_FAILURE() << "unreadable recording " << wav;
    return rec;
  }

  static std::string LastLine(const std::string& path) {
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line))
      if (!line.empty()) last = line;
    return last.empty() ? "no reason given" : last;
  }

  int m_rate = 0;
};

// This process plays into the server itself, to look at the stream.
class StreamOnJack : public JackDummy {
 protected:
  void SetUp() override {
    JackDummy::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const std::string& var : s_env) {
      const size_t eq = var.find('=');
      const std::string name = var.substr(0, eq);
      if (name.rfind("JACK_", 0) == 0 || name.rfind("ALSA_", 0) == 0)
        setenv(name.c_str(), var.c_str() + eq + 1, 1);
    }
  }

  template <typename Done>
  static bool WaitFor(Done done, Ms limit = Ms(10000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(Ms(2));
    }
    return true;
  }
};

}  // namespace

TEST_P(Capture, RecordingHoldsExactlyWhatWasPlayed) {
  const CaptureCase& c = GetParam();
  const std::optional<Pcm> rec = Record(c.second, CaseName(c));
  ASSERT_TRUE(rec.has_value());
  ASSERT_EQ(rec->rate, m_rate);
  const std::vector<int16_t>& s = rec->samples;
  const Pcm click = DecodeMp3(sound_files::kAssets + "/click.mp3", m_rate);
  const Pcm ding = DecodeMp3(sound_files::kAssets + "/ding.mp3", m_rate);
  ASSERT_FALSE(click.samples.empty());
  ASSERT_FALSE(ding.samples.empty());

  // Line the recording up with the click by their first loud samples.
  const size_t loud = FirstLoud(s);
  ASSERT_LT(loud, s.size()) << "the recording is silent";
  ASSERT_GE(loud, FirstLoud(click.samples));
  const size_t start = loud - FirstLoud(click.samples);
  EXPECT_TRUE(SilentBetween(s, 0, start)) << "sound before the click";
  const size_t clickPlayed = Matching(s, start, click.samples);
  const auto ms = [&](size_t frames) { return static_cast<double>(frames) * 1000.0 / m_rate; };

  if (c.after == After::kNothing) {
    EXPECT_EQ(clickPlayed, click.samples.size()) << "the click is not whole";
    EXPECT_TRUE(SilentBetween(s, start + click.samples.size(), s.size()))
        << "sound after the click";
    const size_t lastLoud = [&] {
      size_t last = start;
      for (size_t i = start; i < s.size(); ++i)
        if (std::abs(int{s[i]}) > kLoud) last = i;
      return last;
    }();
    EXPECT_NEAR(ms(lastLoud - loud + 1), sound_files::kClickSeconds * 1000, 2.0);
    return;
  }

  // The second sound was asked for once 20 ms of the click had been played,
  // so at least that much is in the recording, and less than the whole.
  const size_t minCut = static_cast<size_t>(m_rate) * 20 / 1000;
  ASSERT_GE(clickPlayed, minCut) << "the click was cut too early";
  ASSERT_LT(minCut, click.samples.size());
  size_t end = 0;
  if (c.after == After::kDing) {
    // The ding begins where the click was cut; near-zero samples may match
    // both, so search the stretch where the click still matched.
    std::optional<size_t> dingAt;
    for (size_t at = start + minCut; at <= start + clickPlayed && !dingAt; ++at)
      if (Matching(s, at, ding.samples) == ding.samples.size()) dingAt = at;
    ASSERT_TRUE(dingAt.has_value()) << "the whole ding does not follow the click";
    const size_t cut = *dingAt - start;
    EXPECT_LT(cut, click.samples.size()) << "the click was not cut off";
    std::cout << "click cut off by the ding after " << ms(cut) << " ms\n";
    end = *dingAt + ding.samples.size();
  } else {
    // Silence from the cut on, while the click would still have been loud.
    EXPECT_LT(FirstLoud(click.samples, clickPlayed), click.samples.size())
        << "the click was not cut off";
    std::cout << "click cut off by silence after " << ms(clickPlayed) << " ms\n";
    end = start + clickPlayed;
  }
  EXPECT_TRUE(SilentBetween(s, end, s.size())) << "sound after the end";
}

INSTANTIATE_TEST_SUITE_P(Jack, Capture, ::testing::ValuesIn(kCaptureCases),
                         [](const ::testing::TestParamInfo<CaptureCase>& param) {
                           return CaseName(param.param);
                         });

// A stream that renders only silence stops itself, and the next sound
// starts it again: the newest of several taps is the one played.
TEST_F(StreamOnJack, StopsAfterASecondOfSilenceAndTheNextSoundStartsIt) {
  PanelSound sound(sound_files::kAssets);
  sound.InitAudio();
  sound.WaitUntilReady();
  AudioOutput* out = sound.Output();
  ASSERT_NE(out, nullptr) << "no output on the JACK server";
  const Pcm click = DecodeMp3(sound_files::kAssets + "/click.mp3", out->Rate());
  const Pcm ding = DecodeMp3(sound_files::kAssets + "/ding.mp3", out->Rate());
  ASSERT_FALSE(click.samples.empty());
  ASSERT_FALSE(ding.samples.empty());

  // Silent from the start. No restart is under way while PortAudio is
  // asked whether the stream runs.
  const auto stopped = [&] { return out->Idle() && !out->Active(); };
  // A second of silence, with room for a busy machine.
  const Ms stopLimit(5000);
  ASSERT_TRUE(WaitFor(stopped, stopLimit)) << "never stopped";
  EXPECT_EQ(out->Restarts(), 0u);

  // After the taps: the stream was started `restarts` times in all, played
  // `pcm` whole and stopped again.
  const auto played = [&](std::size_t restarts, const Pcm& pcm, const char* what) {
    ASSERT_TRUE(WaitFor([&] {
      return out->Restarts() == restarts && out->PlayedFrames() == pcm.samples.size();
    })) << "the "
        << what << " was not played; restarts: " << out->Restarts();
    ASSERT_TRUE(WaitFor(stopped, stopLimit)) << "not stopped again";
  };
  sound.Sound_Click();
  ASSERT_NO_FATAL_FAILURE(played(1, click, "click"));
  sound.Sound_Click();
  sound.Sound_Ding();
  sound.Sound_Ding();
  ASSERT_NO_FATAL_FAILURE(played(2, ding, "ding"));
  EXPECT_EQ(out->Restarts(), 2u);
  sound.UnloadAudio();
}
