// The link's handlers: the 50 ms command tick, the status-frame receive
// event, the link's set-up and its errors. The top of the handler floors:
// a tick counts and saves the records (machine/, storage/), a frame shows
// the error line and the keys (core/).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "entry/entry_handlers.h"

struct StatusFrame;

class LinkHandlers : public EntryHandlers {
 public:
  using EntryHandlers::EntryHandlers;

  void SetupUDP();
  void UdpSendError(const std::string& msg);
  void UdpRcvError(const std::string& msg);
  void TimerSendMessageTimer();
  // One receive event. `read` is false when nothing could be read. False
  // when the datagram was discarded (a stranger's): nothing to redraw.
  bool UdpRcvReceive(const std::string& datagram, const std::string& sourceIp, bool read = true) {
    return UdpRcvReceive(datagram, sourceIp, read, datagram.size());
  }
  // The same, when `head` is only the first bytes of a datagram of `size`.
  bool UdpRcvReceive(const std::string& head, const std::string& sourceIp, bool read,
                     std::size_t size);

 protected:
  ~LinkHandlers() = default;

  bool m_restStarted = false;  // files read (the front sets it): the tick may count and save

 private:
  std::string BuildCommandFrame();  // the frame the tick sends
  // A whole status frame; `bytes` for the raw view in the diagnose window.
  void applyStatusFrame(const StatusFrame& frame, std::string_view bytes);
  void linkLost(bool framesSeen);  // a tick that showed the link loss
  void linkBack();                 // an accepted status frame
  void logErrorCode();             // a line for an error-code change, when one may go

  bool m_receiveFailing = false;    // a read failed and was logged; no frame since
  int64_t m_linkLostAtMs = 0;       // MonotonicMs() of the tick that showed the loss
  uint8_t m_reportedErrorCode = 0;  // the controller's error code as last seen
  // Error-code lines: at most kErrorLinesPerWindow per window, so that
  // garbage from the controller's address cannot flood the log; the rest
  // is summed up in the next line.
  static constexpr int kErrorLinesPerWindow = 10;
  static constexpr int64_t kErrorWindowMs = 10000;
  bool m_errorWindowOpen = false;
  int64_t m_errorWindowMs = 0;  // MonotonicMs() at the window's start
  int m_errorLinesInWindow = 0;
  int m_errorChangesUnlogged = 0;
};
