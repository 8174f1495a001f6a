// Stand-ins for the panel's network and process: a link that keeps every
// frame and set-up call, and a process that only notes waits and exits;
// and the options of a panel whose controllers are on loopback.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/ports.h"
#include "panel/panel.h"

struct FakeLink : LinkPort {
  void Connect(const std::string& ip, uint16_t port) override { connects.emplace_back(ip, port); }
  bool Listen(uint16_t port) override {
    listens.push_back(port);
    return listenOk;
  }
  void SendMessage(const std::string& frame) override { sent.push_back(frame); }
  std::string ListenError() const override { return listenOk ? "" : listenError; }

  std::vector<std::pair<std::string, uint16_t>> connects;
  std::vector<uint16_t> listens;
  std::vector<std::string> sent;
  bool listenOk = true;
  std::string listenError = "The bound address is already in use";
};

struct FakeProcess : ProcessControl {
  void BlockingWait(int ms) override { waits.push_back(ms); }
  void Terminate(int code) override { exitCode = code; }
  std::vector<int> waits;
  std::optional<int> exitCode;
};

// Controller 127.0.0.1, alternate 127.0.0.2, files in `workDir`; the ports
// are the built-in ones until the caller sets them.
inline PanelOptions LoopbackOptions(const std::string& workDir,
                                    std::vector<std::string> args = {}) {
  PanelOptions options;
  options.args = std::move(args);
  options.link.ControllerIP = "127.0.0.1";
  options.link.AlternateIP = "127.0.0.2";
  options.workDir = workDir;
  return options;
}
