// The safety monkey: the real tarnex on an Xvfb of its own, tapped at random
// through the X server (xdotool), while a controller double on loopback
// sends it status frames with moving positions, running flags and error
// codes, garbage datagrams and silences longer than the link's patience.
// Every command frame is checked against the table of what may change it
// (link/frame_causes.h): a field changes only for one of its causes, a
// one-shot byte stands in one frame, a start follows one tap on a step or
// tooth key, a zero request a double tap on that letter, the fixed bytes
// stay fixed. Every input is recorded with its time; a violation prints
// the inputs before it and the seed that replays the same inputs.
//
//   tarnex_monkey TARNEX ASSETS SECONDS SEED
//
// Exits 1 on a violation or if the panel dies, 0 otherwise; timing is
// reported, never judged.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/frm_tarnex.h"
#include "harness.h"
#include "link/frame_causes.h"
#include "link/frames.h"
#include "peer.h"
#include "support/panel_doubles.h"
#include "support/recording_sound.h"
#include "windows/u_diagnose.h"
#include "windows/u_patronen.h"
#include "windows/u_tandwielen.h"

using namespace bench;

namespace {

// How long after a tap its effect may show in a frame: the X server, the
// panel's event loop and the next tick, on a busy machine.
constexpr Ns kWindow = Ns{2000} * 1000000;

struct Control {
  std::string name;
  int x, y, w, h;  // on the screen
  bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// Every named control of the five windows, where the windows stand on the
// screen: laid out by the program's own window classes (offscreen, in this
// process), so that the table follows the layout.
std::vector<Control> Layout(const std::string& assets) {
  QTemporaryDir dir;
  for (const char* f : {"sp_normal.bmp", "sp_black.bmp", "sp_red.bmp"}) {
    std::ifstream in(assets + "/" + f, std::ios::binary);
    std::ofstream out(dir.path().toStdString() + "/" + f, std::ios::binary);
    out << in.rdbuf();
  }
  RecordingSound sound;
  FakeLink link;
  FakeProcess process;
  Panel panel(sound, link, process, LoopbackOptions(dir.path().toStdString()));
  TFrmTandwielen tandwielen(panel);
  TFrmDiagnose diagnose(panel);
  TFrmTarnex main(panel, tandwielen, diagnose);
  const std::pair<QWidget*, QPoint> windows[] = {
      {&main, {60, 0}},
      {&diagnose, {100, 100}},
      {&tandwielen, {150, 662}},
      {&main.gatencirkel(), {592, 492}},
      {&main.deling(), {592, 652}},
  };
  std::vector<Control> out;
  for (const auto& [window, origin] : windows) {
    for (QWidget* w : window->findChildren<QWidget*>()) {
      const std::string name = w->objectName().toStdString();
      if (name.empty() || name.rfind("qt_", 0) == 0 || !w->isVisibleTo(window)) continue;
      const QPoint at = w->mapTo(window, QPoint(0, 0)) + origin;
      out.push_back({name, at.x(), at.y(), w->width(), w->height()});
    }
  }
  return out;
}

bool IsStepKey(const std::string& n) {
  return n == "ButtGatStap" || n == "ButtVorigGat" || n == "ButtVolgendGat" ||
         n == "ButtVorigeTand" || n == "ButtVolgendeTand";
}
bool IsSpindleKey(const std::string& n) { return n.rfind("ButtSpindel", 0) == 0; }
const char* const kLetters[] = {"", "ButtX", "ButtY", "ButtZ", "ButtD", "ButtR", "ButtS"};

struct Input {
  Ns t;
  std::string what;
};

struct Tap {
  Ns t;
  bool dbl;
  std::vector<std::string> names;  // every control under the point
  bool startUsed = false, zeroUsed = false;
  bool on(const std::string& n) const {
    return std::find(names.begin(), names.end(), n) != names.end();
  }
};

class Monkey {
 public:
  Monkey(uint64_t seed, std::vector<Control> layout)
      : m_seed(seed),
        m_hands(seed),
        m_ctl(seed ^ 0x9e3779b97f4a7c15ULL),
        m_layout(std::move(layout)) {
    for (const Control& c : m_layout)
      if (c.name != "TbxTime") m_tappable.push_back(&c);  // a double tap there quits
  }

  int run(const std::string& program, const std::string& assets, double seconds);

 private:
  // --- the controller double
  void openSockets();
  void sendStatus();
  void sendGarbage(bool fromController);
  void controllerStep(Ns now);
  // --- the hands
  void tapAt(int x, int y, bool dbl, const std::string& why);
  void tapControl(const std::string& name, bool dbl);
  void handsStep(Ns now);
  void macroGearStrip();
  void macroHoleCircle();
  void ensureNumeric();
  void settle(int ms);  // waits, taking frames and sending status meanwhile
  // --- the recorder
  void takeFrames(int timeoutMs);
  void check(const std::string& frame, Ns t);
  void violation(Ns t, const std::string& what);
  bool tapWithin(Ns t, bool (*on)(const Tap&)) const;

  // The hands and the controller draw from streams of their own, so that a
  // seed gives each the same sequence again, whatever the timing between.
  int rand(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_hands); }
  bool chance(double p) { return std::bernoulli_distribution(p)(m_hands); }
  int crand(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_ctl); }
  bool cchance(double p) { return std::bernoulli_distribution(p)(m_ctl); }
  void note(const std::string& what) {
    m_inputs.push_back({Now(), what});
    if (m_inputs.size() > 40) m_inputs.pop_front();
  }

  uint64_t m_seed;
  std::mt19937_64 m_hands, m_ctl;
  std::vector<Control> m_layout;
  std::vector<const Control*> m_tappable;
  std::string m_display;
  pid_t m_panel = -1;
  Ns m_t0 = 0;

  int m_cmd[2] = {-1, -1};  // the controller's sockets on 127.0.0.1 and .2, one port
  int m_stranger = -1;
  uint16_t m_cmdPort = 0, m_panelPort = 0;
  int m_controller = 0;  // which address the panel sends to

  // What the double says now.
  int32_t m_pos[6] = {};
  uint8_t m_spindle = 0, m_feed = 0, m_error = 0;
  Ns m_nextStatus = 0, m_silentUntil = 0, m_nextEvent = 0;
  std::deque<std::pair<Ns, uint8_t>> m_accepted;  // byte 26 of datagrams the panel takes

  // What the hands did.
  std::deque<Tap> m_taps;
  std::deque<Input> m_inputs;
  Ns m_handsOffUntil = 0, m_handsOnUntil = 0, m_nextTap = 0;

  // What the panel sent.
  std::optional<std::string> m_last;
  std::deque<std::pair<Ns, std::string>> m_frames;

  long m_nTaps = 0, m_nDouble = 0, m_nFrames = 0, m_nStatus = 0, m_nGarbage = 0, m_nSilences = 0,
       m_nStarts = 0, m_nZeros = 0, m_nChanges = 0;
  int m_violations = 0;
};

void Monkey::openSockets() {
  for (int tries = 0; tries < 50; ++tries) {
    m_cmd[0] = UdpSocket("127.0.0.1", &m_cmdPort);
    m_cmd[1] = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(m_cmdPort);
    inet_pton(AF_INET, "127.0.0.2", &a.sin_addr);
    if (bind(m_cmd[1], reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) break;
    close(m_cmd[0]);
    close(m_cmd[1]);
    m_cmd[0] = m_cmd[1] = -1;
  }
  if (m_cmd[1] < 0) Die("no port free on both 127.0.0.1 and 127.0.0.2");
  m_stranger = UdpSocket("127.0.0.9");
}

void Monkey::sendStatus() {
  StatusFrame f;
  f.x = m_pos[0];
  f.y = m_pos[1];
  f.z = m_pos[2];
  f.d = m_pos[3];
  f.r = m_pos[4];
  f.s = m_pos[5];
  f.error = m_error;
  f.spindle = m_spindle;
  f.feed = m_feed;
  std::string bytes = EncodeStatusFrame(f);
  const sockaddr_in to = Loopback(m_panelPort);
  sendto(m_cmd[m_controller], bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
         sizeof to);
  m_accepted.push_back({Now(), m_spindle});
  ++m_nStatus;
}

void Monkey::sendGarbage(bool fromController) {
  const int size = cchance(0.5) ? crand(0, 120) : crand(0, 1000);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  for (char& c : bytes) c = static_cast<char>(crand(0, 255));
  const sockaddr_in to = Loopback(m_panelPort);
  sendto(fromController ? m_cmd[m_controller] : m_stranger, bytes.data(), bytes.size(), 0,
         reinterpret_cast<const sockaddr*>(&to), sizeof to);
  if (fromController && size >= static_cast<int>(kStatusFrameSize))
    m_accepted.push_back({Now(), static_cast<uint8_t>(bytes[status::kSpindle])});
  note(std::string("garbage ") + std::to_string(size) + " bytes from " +
       (fromController ? "the controller" : "a stranger"));
  ++m_nGarbage;
}

void Monkey::controllerStep(Ns now) {
  if (now >= m_nextEvent) {
    m_nextEvent = now + Ns{crand(200, 3000)} * 1000000;
    const int what = crand(0, 99);
    if (what < 8) {
      m_silentUntil = now + Ns{crand(1200, 3500)} * 1000000;
      note("silence " + std::to_string((m_silentUntil - now) / 1000000) + " ms");
      ++m_nSilences;
    } else if (what < 20) {
      m_spindle = m_spindle == 1 ? 0 : 1;
      note(std::string("spindle ") + (m_spindle ? "runs" : "stops"));
    } else if (what < 32) {
      m_feed = m_feed == 1 ? 0 : 1;
      note(std::string("feed ") + (m_feed ? "runs" : "stops"));
    } else if (what < 40) {
      m_error = cchance(0.5) ? 0 : static_cast<uint8_t>(crand(1, 255));
      note("error code " + std::to_string(m_error));
    } else if (what < 60) {
      sendGarbage(cchance(0.7));
    } else if (what < 65) {
      // One frame that says the opposite of the ones around it.
      const uint8_t was = m_spindle;
      m_spindle = was == 1 ? 0 : 1;
      sendStatus();
      m_spindle = was;
      note("one contrary spindle flag");
    }
  }
  if (now >= m_silentUntil && now >= m_nextStatus) {
    for (int32_t& p : m_pos)
      if (cchance(0.3)) p += crand(-500, 500);
    sendStatus();
    m_nextStatus = now + Ns{crand(30, 60)} * 1000000;
  }
}

void Monkey::tapAt(int x, int y, bool dbl, const std::string& why) {
  Tap tap{Now(), dbl, {}};
  for (const Control& c : m_layout)
    if (c.contains(x, y)) tap.names.push_back(c.name);
  std::vector<std::string> argv{"/usr/bin/xdotool", "mousemove", std::to_string(x),
                                std::to_string(y), "click"};
  if (dbl) argv.insert(argv.end(), {"--repeat", "2", "--delay", std::to_string(rand(40, 200))});
  argv.push_back("1");
  const pid_t p = Spawn(argv, "", {{"DISPLAY", m_display}}, "/dev/null");
  int status = 0;
  waitpid(p, &status, 0);
  tap.t = Now();  // the server has the events
  m_taps.push_back(tap);
  while (!m_taps.empty() && tap.t - m_taps.front().t > Ns{400} * 1000000000) m_taps.pop_front();
  note(std::string(dbl ? "double tap " : "tap ") + why + " at " + std::to_string(x) + "," +
       std::to_string(y));
  dbl ? ++m_nDouble : ++m_nTaps;
}

void Monkey::tapControl(const std::string& name, bool dbl) {
  for (const Control& c : m_layout) {
    if (c.name != name) continue;
    tapAt(c.x + rand(c.w / 4, 3 * c.w / 4), c.y + rand(c.h / 4, 3 * c.h / 4), dbl, name);
    return;
  }
}

void Monkey::settle(int ms) {
  const Ns until = Now() + Ns{ms} * 1000000;
  while (Now() < until) {
    controllerStep(Now());
    takeFrames(5);
  }
}

void Monkey::ensureNumeric() {
  // The frame says the feed mode; its key steps through the three.
  for (int i = 0; i < 3 && m_last && (*m_last)[cmd::kVoedingMode] != 0; ++i) {
    tapControl("ButtVoedingMode", false);
    settle(300);
  }
}

void Monkey::macroGearStrip() {
  note("macro: the gear strip");
  m_feed = 0;
  ensureNumeric();
  for (const char* k : {"ButtClr", "Butt2", "Butt4"}) {
    tapControl(k, false);
    settle(rand(80, 300));
  }
  tapControl("TbxRval", true);
  settle(400);
  for (int i = rand(2, 8); i > 0; --i) {
    const char* key = chance(0.7) ? "ButtVolgendeTand" : "ButtVorigeTand";
    tapControl(key, chance(0.3));  // a bounce now and then
    settle(rand(30, 600));
  }
}

void Monkey::macroHoleCircle() {
  note("macro: a hole circle");
  m_feed = 0;
  ensureNumeric();
  for (const char* k : {"ButtClr", "Butt6"}) {
    tapControl(k, false);
    settle(rand(80, 300));
  }
  tapControl("TbxXval", true);
  settle(400);
  for (const char* k : {"ButtClr", "Butt5", "Butt0", "TbxDiameter"}) {
    tapControl(k, false);
    settle(rand(80, 300));
  }
  for (int i = rand(2, 6); i > 0; --i) {
    const int k = rand(0, 9);
    tapControl(k < 6 ? "ButtGatStap" : k < 8 ? "ButtVolgendGat" : "ButtVorigGat", chance(0.2));
    settle(rand(30, 600));
  }
}

void Monkey::handsStep(Ns now) {
  if (now < m_handsOffUntil || now < m_nextTap) return;
  if (now >= m_handsOnUntil) {
    // Hands off for a while, then on again: what happens meanwhile is the
    // controller's and the link's alone.
    m_handsOffUntil = now + Ns{rand(3000, 9000)} * 1000000;
    m_handsOnUntil = m_handsOffUntil + Ns{rand(2000, 12000)} * 1000000;
    note("hands off");
    return;
  }
  m_nextTap = now + Ns{rand(60, 1500)} * 1000000;
  const int what = rand(0, 99);
  if (what < 3) return macroGearStrip();
  if (what < 6) return macroHoleCircle();
  if (what < 20) {
    // Anywhere on the screen, control or not, but the clock.
    int x = 0, y = 0;
    do {
      x = rand(0, 1279);
      y = rand(0, 799);
    } while (std::any_of(m_layout.begin(), m_layout.end(), [x, y](const Control& c) {
      return c.name == "TbxTime" && c.contains(x, y);
    }));
    return tapAt(x, y, chance(0.2), "anywhere");
  }
  const Control& c =
      *m_tappable[static_cast<std::size_t>(rand(0, static_cast<int>(m_tappable.size()) - 1))];
  tapControl(c.name, chance(0.25));
}

bool Monkey::tapWithin(Ns t, bool (*on)(const Tap&)) const {
  for (const Tap& tap : m_taps)
    if (tap.t <= t && t - tap.t <= kWindow && on(tap)) return true;
  return false;
}

void Monkey::violation(Ns t, const std::string& what) {
  ++m_violations;
  std::fprintf(stderr, "\nmonkey: VIOLATION at %.3f s: %s\n", static_cast<double>(t - m_t0) / 1e9,
               what.c_str());
  std::fprintf(stderr, "monkey: the inputs before it:\n");
  for (const Input& in : m_inputs)
    std::fprintf(stderr, "  %9.3f s  %s\n", static_cast<double>(in.t - m_t0) / 1e9,
                 in.what.c_str());
  std::fprintf(stderr, "monkey: the frames before it:\n");
  for (const auto& [ft, bytes] : m_frames) {
    std::fprintf(stderr, "  %9.3f s ", static_cast<double>(ft - m_t0) / 1e9);
    for (unsigned char b : bytes.substr(0, 16)) std::fprintf(stderr, " %02x", b);
    std::fprintf(stderr, "\n");
  }
  std::fprintf(stderr, "monkey: the same inputs again: seed %llu\n",
               static_cast<unsigned long long>(m_seed));
}

void Monkey::check(const std::string& frame, Ns t) {
  ++m_nFrames;
  m_frames.push_back({t, frame});
  if (m_frames.size() > 6) m_frames.pop_front();
  if (frame.size() != kCommandFrameSize) {
    violation(t, "a command frame of " + std::to_string(frame.size()) + " bytes");
    return;
  }
  using namespace frame_causes;
  auto value = [](const std::string& f, const Field& field) {
    uint32_t v = 0;
    for (std::size_t i = 0; i < field.width && i < 4; ++i)
      v |= static_cast<uint32_t>(static_cast<unsigned char>(f[field.offset + i])) << (8 * i);
    for (std::size_t i = 4; i < field.width; ++i)
      v |= static_cast<unsigned char>(f[field.offset + i]);
    return v;
  };
  if (static_cast<unsigned char>(frame[cmd::kStart]) != kCommandStartByte)
    violation(t, "start byte not 0xAA");
  for (std::size_t i = cmd::kReserved; i < kCommandFrameSize; ++i)
    if (frame[i] != 0) violation(t, "reserved byte " + std::to_string(i) + " not 0");

  const int axisToZero = static_cast<unsigned char>(frame[cmd::kAsTeNullen]);
  if (axisToZero != 0) {
    ++m_nZeros;
    // A double tap on that letter, or the DblClk key armed and then a tap.
    const std::string letter = axisToZero <= 6 ? kLetters[axisToZero] : "?";
    Tap* gesture = nullptr;
    for (Tap& tap : m_taps) {
      if (tap.t > t || t - tap.t > kWindow || tap.zeroUsed || !tap.on(letter)) continue;
      bool armed = tap.dbl;
      for (const Tap& before : m_taps)
        if (before.t < tap.t && tap.t - before.t <= kWindow && before.on("ButtDblClk"))
          armed = true;
      if (armed) gesture = &tap;
    }
    if (gesture)
      gesture->zeroUsed = true;
    else
      violation(t, "a request to zero axis " + std::to_string(axisToZero) +
                       " without a double tap on " + letter);
  }
  if (frame[cmd::kZetVoedingAan] != 0) {
    ++m_nStarts;
    Tap* step = nullptr;
    for (Tap& tap : m_taps) {
      if (tap.t > t || t - tap.t > kWindow || tap.startUsed) continue;
      if (std::any_of(tap.names.begin(), tap.names.end(), IsStepKey)) {
        step = &tap;
        break;
      }
    }
    if (step)
      step->startUsed = true;  // one start per tap, a double tap included
    else
      violation(t, "a start request without a tap on a step or tooth key before it");
  }

  if (m_last) {
    for (const Field& field : kFields) {
      const uint32_t was = value(*m_last, field), now = value(frame, field);
      if (field.oneShot) {
        if (was != 0 && now != 0)
          violation(t, std::string(field.name) + " set in two frames in a row");
        continue;
      }
      if (was == now) continue;
      ++m_nChanges;
      bool ok = false;
      if (field.causes & (kTap | kDoubleTap)) {
        if (field.offset == cmd::kSpindle)
          ok = tapWithin(t, [](const Tap& tap) {
            return std::any_of(tap.names.begin(), tap.names.end(), IsSpindleKey);
          });
        else if (field.offset == cmd::kKoelMode || field.offset == cmd::kKoelDebiet)
          ok = tapWithin(
              t, [](const Tap& tap) { return tap.on("ButtKoelMode") || tap.on("ButtKoelDebiet"); });
        else if (field.offset == cmd::kFakeMode)
          ok = tapWithin(t, [](const Tap& tap) { return tap.on("CbxFakeMode"); });
        else
          ok = tapWithin(t, [](const Tap&) { return true; });
      }
      if (!ok && (field.causes & kStatusFrames) && (was == 4 || was == 2)) {
        // Brake released (4 -> 1, 3) while it runs; reverse (2) back to
        // normal once it stops: two datagrams in a row said so.
        const bool runs = was == 4;
        for (std::size_t i = 1; i < m_accepted.size() && !ok; ++i) {
          const auto& [t1, a] = m_accepted[i - 1];
          const auto& [t2, b] = m_accepted[i];
          ok = t2 <= t && t - t2 <= kWindow && (a == 1) == runs && (b == 1) == runs &&
               (now == 1 || now == 3);
          (void)t1;
        }
      }
      if (!ok && (field.causes & kTapTimer) && was == 4 && (now == 1 || now == 3)) {
        for (const Tap& tap : m_taps)
          if (tap.on("ButtSpindelBrake") && t - tap.t > Ns{280} * 1000000000 &&
              t - tap.t < Ns{330} * 1000000000)
            ok = true;
      }
      if (!ok)
        violation(t, std::string(field.name) + " changed " +
                         std::to_string(static_cast<int32_t>(was)) + " -> " +
                         std::to_string(static_cast<int32_t>(now)) + " with no cause (" + field.by +
                         ")");
    }
  }
  m_last = frame;
}

void Monkey::takeFrames(int timeoutMs) {
  pollfd p[2] = {{m_cmd[0], POLLIN, 0}, {m_cmd[1], POLLIN, 0}};
  if (poll(p, 2, timeoutMs) <= 0) return;
  for (int i = 0; i < 2; ++i) {
    if (!(p[i].revents & POLLIN)) continue;
    char buf[2048];
    for (;;) {
      const ssize_t n = recv(m_cmd[i], buf, sizeof buf, MSG_DONTWAIT);
      if (n < 0) break;
      m_controller = i;  // the panel speaks to this address: answer from it
      check(std::string(buf, static_cast<std::size_t>(n)), Now());
    }
  }
}

int Monkey::run(const std::string& program, const std::string& assets, double seconds) {
  char tmpl[] = "/tmp/tarnex_monkey.XXXXXX";
  if (!mkdtemp(tmpl)) Die("mkdtemp");
  const std::string dir = tmpl;
  for (const char* f : {"sp_normal.bmp", "sp_black.bmp", "sp_red.bmp", "click.mp3", "ding.mp3"}) {
    std::ifstream in(assets + "/" + f, std::ios::binary);
    std::ofstream out(dir + "/" + f, std::ios::binary);
    out << in.rdbuf();
  }
  openSockets();
  {
    const int probe = UdpSocket("127.0.0.1", &m_panelPort);
    close(probe);  // a free port for the panel's status frames
  }
  std::ofstream(dir + "/Tarnex.ini") << "[Link]\nControllerIP=127.0.0.1\nAlternateIP=127.0.0.2\n"
                                     << "RemotePort=" << m_cmdPort << "\n"
                                     << "LocalPort=" << m_panelPort << "\n";
  const pid_t xvfb = StartXvfb(dir, &m_display);
  m_panel = Spawn({program}, dir,
                  {{"DISPLAY", m_display},
                   {"QT_QPA_PLATFORM", std::nullopt},
                   {"WAYLAND_DISPLAY", std::nullopt},
                   {"XAUTHORITY", std::nullopt}},
                  dir + "/panel.log");
  std::printf("monkey: seed %llu, %.0f s, panel log %s/panel.log\n",
              static_cast<unsigned long long>(m_seed), seconds, dir.c_str());
  std::fflush(stdout);
  // The panel is up once it sends; only then do taps reach it.
  m_t0 = Now();
  while (!m_last && Now() - m_t0 < Ns{30} * 1000000000) takeFrames(100);
  if (!m_last) Die("no command frame from the panel in 30 s");
  SleepMs(1000);
  const Ns end = Now() + static_cast<Ns>(seconds * 1e9);
  m_handsOnUntil = Now() + Ns{5} * 1000000000;
  while (Now() < end && m_violations < 20) {
    const Ns now = Now();
    controllerStep(now);
    handsStep(now);
    takeFrames(5);
    if (Exited(m_panel)) {
      violation(Now(), "the panel is gone");
      m_panel = -1;
      break;
    }
  }
  if (m_panel > 0) Stop(m_panel);
  Stop(xvfb);
  std::printf(
      "monkey: %ld taps, %ld double taps, %ld command frames (%ld field changes, %ld starts, "
      "%ld zero requests), %ld status frames, %ld garbage datagrams, %ld silences, %d "
      "violations\n",
      m_nTaps, m_nDouble, m_nFrames, m_nChanges, m_nStarts, m_nZeros, m_nStatus, m_nGarbage,
      m_nSilences, m_violations);
  if (m_violations == 0) {
    const std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0)
      std::fprintf(stderr, "monkey: cannot remove %s\n", dir.c_str());
  }
  return m_violations == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s TARNEX ASSETS SECONDS SEED\n", argv[0]);
    return 2;
  }
  // The layout comes from the window classes, offscreen; the panel itself
  // runs on the monkey's Xvfb.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  char* program = realpath(argv[1], nullptr);
  char* assets = realpath(argv[2], nullptr);
  if (!program || !assets) Die("no such program or assets folder");
  // The offscreen panel's start-up report is not the real panel's.
  const int err = dup(2);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  dup2(null, 2);
  std::vector<Control> layout = Layout(assets);
  dup2(err, 2);
  close(err);
  close(null);
  Monkey monkey(std::strtoull(argv[4], nullptr, 10), std::move(layout));
  const int status = monkey.run(program, assets, std::atof(argv[3]));
  std::free(program);
  std::free(assets);
  return status;
}
