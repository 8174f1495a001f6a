// What the panel needs from the outside world, as small interfaces so that
// tests can stand in for sound, network, files' folder and the process.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/u_panel.h"

// Click and ding. Implementations return at once.
class SoundSink {
 public:
  virtual ~SoundSink() = default;
  // Load and release the audio output; silent doubles need neither.
  virtual void InitAudio() {}
  virtual void UnloadAudio() {}
  virtual void Sound_Click() = 0;
  virtual void Sound_Ding() = 0;
};

// Where the link goes: the controller and its alternate, and the ports.
struct LinkSettings {
  // Built-in defaults: the controller and its alternate on the machine LAN.
  std::string ControllerIP = "192.168.10.20";
  std::string AlternateIP = "192.168.10.21";
  uint16_t RemotePort = DefaultRemotePort;
  uint16_t LocalPort = DefaultLocalPort;
};

// The two UDP endpoints. Received datagrams and errors come back into the
// panel's handlers (UdpRcvReceive, UdpSendError, UdpRcvError).
class LinkPort {
 public:
  virtual ~LinkPort() = default;
  // (Re)opens the sending endpoint towards ip:port.
  virtual void Connect(const std::string& ip, uint16_t port) = 0;
  // (Re)binds the receiving endpoint on every IPv4 interface; false when
  // the port cannot be bound.
  virtual bool Listen(uint16_t port) = 0;
  // The system's reason why the last Listen() failed.
  virtual std::string ListenError() const { return {}; }
  virtual void SendMessage(const std::string& frame) = 0;
  // The port the receiving endpoint is bound to (the one the system picked
  // for Listen(0)); 0 while it is not bound.
  virtual uint16_t LocalPort() const { return 0; }
  // Hands whatever has arrived to the handlers now, before a command frame
  // is built from the state.
  virtual void ReceivePending() {}
};

// Process-level actions of the clock box's quit.
class ProcessControl {
 public:
  virtual ~ProcessControl() = default;
  virtual void BlockingWait(int milliseconds) = 0;
  virtual void Terminate(int exitCode) = 0;
};

// Writes the hour-meter and alarm-history files, each whole or not at all.
// The program's writer has a thread of its own, so that a disk that makes
// a write wait holds up no command frame; `done` then comes later, on the
// panel's thread, with "" or why the file was not written.
class RecordWriter {
 public:
  virtual ~RecordWriter() = default;
  virtual void Write(std::string path, std::string contents,
                     std::function<void(const std::string& error)> done) = 0;
  // Returns once every write handed over has been tried; their `done` may
  // still be on its way.
  virtual void Finish() = 0;
};
