// Records one JACK output port for the capture test, in a way that cannot
// lose samples on its own side: the process callback copies each period
// into memory allocated up front; nothing waits on a disk thread.
//
//   sound_record_helper PORT OUT.wav
// Connects PORT to its input and prints "recording" once a period has been
// taken with the connection in place, so that what is played after that
// line is in the recording. A line "then SECONDS" on stdin records that much
// more audio (counted in frames, not wall time), writes OUT.wav (16-bit
// mono) and ends. Exit 0 when the recording is whole; 3 with a line on
// stderr when the recorder itself failed (no start, buffer full, the server
// went away), so that the caller may record again; 2 on bad use.
#include <jack/jack.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kMaxSeconds = 60;

struct Recorder {
  jack_port_t* port = nullptr;
  std::vector<float> samples;
  std::atomic<std::size_t> frames{0};
  std::atomic<bool> started{false};
  std::atomic<bool> full{false};
  std::atomic<bool> gone{false};
  std::atomic<unsigned> xruns{0};
};

int Process(jack_nframes_t n, void* arg) {
  auto* r = static_cast<Recorder*>(arg);
  // Nothing counts before the connection is in place.
  if (!r->started.load(std::memory_order_relaxed)) {
    if (jack_port_connected(r->port) == 0) return 0;
    r->started.store(true, std::memory_order_release);
  }
  const auto* in = static_cast<const float*>(jack_port_get_buffer(r->port, n));
  const std::size_t at = r->frames.load(std::memory_order_relaxed);
  if (at + n > r->samples.size()) {
    r->full.store(true, std::memory_order_release);
    return 0;
  }
  std::copy(in, in + n, r->samples.begin() + static_cast<std::ptrdiff_t>(at));
  r->frames.store(at + n, std::memory_order_release);
  return 0;
}

int Xrun(void* arg) {
  static_cast<Recorder*>(arg)->xruns.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

void Shutdown(void* arg) { static_cast<Recorder*>(arg)->gone.store(true); }

void Put16(std::ofstream& out, uint16_t v) {
  const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  out.write(b, 2);
}
void Put32(std::ofstream& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v & 0xFFFF));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

bool WriteWav(const std::string& path, const std::vector<float>& s, std::size_t n, int rate) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const auto bytes = static_cast<uint32_t>(n * 2);
  out.write("RIFF", 4);
  Put32(out, 36 + bytes);
  out.write("WAVEfmt ", 8);
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, static_cast<uint32_t>(rate));
  Put32(out, static_cast<uint32_t>(rate) * 2);
  Put16(out, 2);
  Put16(out, 16);
  out.write("data", 4);
  Put32(out, bytes);
  for (std::size_t i = 0; i < n; ++i) {
    // The inverse of PortAudio's int16 to float: x / 32768.
    const long v = std::lround(static_cast<double>(s[i]) * 32768.0);
    Put16(out, static_cast<uint16_t>(static_cast<int16_t>(v < -32768  ? -32768
                                                          : v > 32767 ? 32767
                                                                      : v)));
  }
  return static_cast<bool>(out);
}

int Failed(const char* why) {
  std::fprintf(stderr, "recorder failed: %s\n", why);
  return 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PORT OUT.wav\n", argv[0]);
    return 2;
  }
  alarm(120);  // never outlive a test that lost track of us
  jack_status_t status{};
  jack_client_t* client = jack_client_open("tarnex-rec", JackNoStartServer, &status);
  if (client == nullptr) return Failed("cannot open a JACK client");
  const int rate = static_cast<int>(jack_get_sample_rate(client));
  Recorder r;
  r.samples.assign(static_cast<std::size_t>(rate) * kMaxSeconds, 0.0f);
  r.port = jack_port_register(client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  if (r.port == nullptr) return Failed("cannot register a port");
  jack_set_process_callback(client, Process, &r);
  jack_set_xrun_callback(client, Xrun, &r);
  jack_on_shutdown(client, Shutdown, &r);
  // Closed before any failure: a client that just vanishes holds the
  // server's cycle up until the server gives up on it.
  const auto fail = [client](const char* why) {
    jack_client_close(client);
    return Failed(why);
  };
  if (jack_activate(client) != 0) return fail("cannot activate");
  if (jack_connect(client, argv[1], jack_port_name(r.port)) != 0) {
    jack_client_close(client);
    std::fprintf(stderr, "cannot connect %s\n", argv[1]);
    return 2;  // no such port: the player's fault, not ours
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!r.started.load(std::memory_order_acquire) || r.frames.load() == 0) {
    if (r.gone.load() || std::chrono::steady_clock::now() > deadline)
      return fail("no period recorded within 10 s");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::cout << "recording" << std::endl;

  std::string line;
  double seconds = 0;
  if (!std::getline(std::cin, line) || std::sscanf(line.c_str(), "then %lf", &seconds) != 1 ||
      !(seconds > 0) || seconds > kMaxSeconds / 2) {
    jack_client_close(client);
    return 2;
  }
  const std::size_t until =
      r.frames.load() + static_cast<std::size_t>(seconds * static_cast<double>(rate));
  while (r.frames.load(std::memory_order_acquire) < until) {
    if (r.full.load()) return fail("the buffer is full");
    if (r.gone.load()) return fail("the JACK server went away");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  jack_deactivate(client);
  const std::size_t n = r.frames.load(std::memory_order_acquire);
  jack_client_close(client);
  if (!WriteWav(argv[2], r.samples, n, rate)) return Failed("cannot write the recording");
  // Late cycles of the server's clock do not lose samples between clients
  // in synchronous mode; they are said for a look at a failure.
  std::fprintf(stderr, "recorded %zu frames, %u xruns\n", n, r.xruns.load());
  return 0;
}
