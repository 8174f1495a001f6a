// The panel's behaviour, as the windows and the program see it: one object
// of class Panel, working on one PanelState and writing the looks of the
// controls into one PanelView. No widgets here: the Qt windows call these
// handlers and draw the view.
//
// Its shape: a stack of floors, one class per folder, each built on the one
// below and declaring in its own header what it offers; a handler is found
// in its folder's header, and a call can only go down a floor. The build
// enforces it: each folder is a library that links only to the one below.
//   core/      PanelCore: state, view, ports, the active axis, the keys the
//              modes allow, the value boxes' colours, the error line
//   machine/   MachineHandlers: spindle, coolant, feed, gear strip, hole
//              circle and arc, hour meters and alarms
//   storage/   StorageHandlers: the save slots, calibration (file and boxes),
//              the records' files
//   entry/     EntryHandlers: keypad, axis letters and value boxes, save and
//              recall, the blink and double-tap clocks, the clock box
//   link/      LinkHandlers: the command tick, status frames, link errors
//   panel/     Panel (this header): start and end, the diagnose window's
//              service keys; the thin front the windows bind to
// Pure rules (frames, formats, plans, predicates) sit beside the floor that
// uses them, as free functions a test drives alone.
//
// Path of a tap: a Tappable widget (windows/widgets) -> its window
//   (app/frm_tarnex, windows/u_tandwielen ...) calls the handler (say
//   EntryHandlers::Butt5Click, entry/keypad.cpp) -> the handler asks
//   core/modes whether the key is allowed, changes PanelState and
//   PanelView; ShowModes() enables the keys the modes allow -> the window
//   redraws the controls that changed (windows/bound_control).
// Path of a status frame: link/udp_link reads the datagram -> app/main hands
//   it to app/frm_tarnex -> LinkHandlers::UdpRcvReceive decodes it
//   (link/frames), stores positions and flags in PanelState, writes the
//   texts into PanelView and calls ShowModes() -> the window redraws at
//   screen pace; mqtt/status_feed samples the state on its own timer.
// Every 50 ms LinkHandlers::TimerSendMessageTimer packs PanelState into
//   the command frame (link/command_frame, link/frames) for the LinkPort
//   (link/udp_link).
#pragma once

#include <functional>

#include "link/link_handlers.h"

class Panel final : public LinkHandlers {
 public:
  using LinkHandlers::LinkHandlers;

  // Start-up step that loads the three spindle pictures; the windows bind
  // it (pictures are a widget matter). Unset in tests.
  std::function<void()> LoadSpindlePictures;

  // --- start and end (panel/panel.cpp)
  // The whole start sequence: StartLink, then StartRest.
  void FormCreate();
  // What the first command frame needs: the command line, the link, the
  // state at start (axis X, the hand wheel, the first feed step). The
  // program sends the first frame right after it, before any window, file
  // or sound exists.
  void StartLink();
  // The rest: sound, spindle pictures, slots, calibration, hour meters.
  void StartRest();
  bool linkStarted() const { return m_linkStarted; }
  void FormDestroy();
  // SIGTERM, SIGINT or SIGHUP: the clock box's end without its waits.
  void QuitSignalReceived(int signalNumber);

  // --- diagnose window (panel/diagnose_logic.cpp; its calibration boxes
  //     are storage/'s)
  void CbxDiagnoseChange(bool checked);
  void CbxFakeModeChange(bool checked);
  void ButtHideClick();

 private:
  friend class PanelScenarios;  // tests/support: named start states

  bool m_stopOnSignal = false;
  bool m_linkStarted = false;
};
