// The main panel's behaviour: every handler of the main window and of the
// auxiliary windows, working on one PanelState and writing the looks
// of the controls into one PanelView. No widgets here: the Qt windows call
// these handlers and draw the view. This folder is the bottom of the
// program: it includes only util/, and everything else builds on it.
//
// Path of a tap: a Tappable widget (windows/widgets) -> its window
//   (app/frm_tarnex, windows/u_tandwielen, windows/u_diagnose ...) calls the
//   handler (entry/, machine/, panel/*_logic.cpp: ButtXClick, Butt5Click
//   ...) -> the handler asks panel/modes whether the key is allowed, changes
//   PanelState and PanelView; ShowModes() enables the keys the modes allow
//   -> the window redraws the controls that changed (windows/bound_control).
// Path of a status frame: link/udp_link reads the datagram -> app/main hands
//   it to app/frm_tarnex -> UdpRcvReceive (link/link_handlers) decodes it
//   (link/frames), stores positions and flags in PanelState, writes the
//   texts into PanelView and calls ShowModes() -> the window redraws at
//   screen pace; mqtt/status_feed publishes what changed.
// Every 50 ms TimerSendMessageTimer (link/link_handlers) packs PanelState
//   into the command frame (link/command_frame, link/frames) for the
//   LinkPort (link/udp_link).
//
// The handlers live with their subsystem, one floor up:
//   panel/panel.cpp       FormCreate, FormDestroy, start-up
//   panel/*_logic.cpp     gear-cutting and diagnose window handlers
//   link/                 SetupUDP, TimerSendMessageTimer, UdpRcvReceive, errors
//   entry/                keypad, axis selection, save/recall, highlighting, timers
//   machine/              spindle, coolant, feed, error line, pattern windows, hour meters and
//                         alarms
//   storage/              data and calibration files, hour meters and alarm history
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "panel/panel_view.h"
#include "panel/ports.h"
#include "panel/u_panel.h"

struct StatusFrame;
struct ShopRecords;  // machine/shop_records.h

// The hour meters and alarm history of a new panel (machine/).
std::shared_ptr<ShopRecords> NewShopRecords();

struct PanelOptions {
  std::vector<std::string> args;  // command-line arguments after the program name
  LinkSettings link;              // controller addresses and ports
  std::string workDir;            // folder of Data.txt and the calibration file; "" = current
  std::string assetsDir;          // installed pictures, for what workDir lacks; "" = none
  // Hour meters and alarm history; none: written on the panel's thread.
  RecordWriter* recordWriter = nullptr;
};

class Panel {
 public:
  Panel(SoundSink& sound, LinkPort& link, ProcessControl& process, PanelOptions options);

  // Read-only from outside: only the handlers change the state and the
  // looks; windows and tests read them here.
  const PanelState& state() const { return s; }
  const PanelView& view() const { return v; }

  // Start-up step that loads the three spindle pictures; the windows bind
  // it (pictures are a widget matter). Unset in tests.
  std::function<void()> LoadSpindlePictures;

  // Milliseconds on a monotonic clock, for how long the link was lost and
  // for the hour meters; tests replace it.
  std::function<int64_t()> MonotonicMs = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  // UTC milliseconds since 1970, for the times of the alarm history; tests
  // replace it.
  std::function<int64_t()> UnixMs = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };

  // --- start and end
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
  bool pointerHidden() const { return m_hideCursors; }

  // --- link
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
  std::string BuildCommandFrame();  // steps 2-5 of a tick, for the sender

  // --- numeric entry
  void AddToInvoer(const std::string& Cijfer);
  void Butt0Click();
  void Butt1Click();
  void Butt2Click();
  void Butt3Click();
  void Butt4Click();
  void Butt5Click();
  void Butt6Click();
  void Butt7Click();
  void Butt8Click();
  void Butt9Click();
  void ButtPuntClick();
  void ButtPlusMinClick();
  void ButtClrClick();

  // --- axis selection and targets
  void SelectAxis(t_Axis Axis);
  void SetR_asDoelPositie(double Hoek);
  void TbxXvalClick();
  void TbxYvalClick();
  void TbxZvalClick();
  void TbxDvalClick();
  void TbxRvalClick();
  void TbxSvalClick();
  void TbxRvalDblClick();
  void ButtXClick();
  void ButtYClick();
  void ButtZClick();
  void ButtDClick();
  void ButtRClick();
  void ButtSClick();
  void ButtXDblClick();
  void ButtYDblClick();
  void ButtZDblClick();
  void ButtDDblClick();
  void ButtRDblClick();
  void ButtSDblClick();
  void ButtAbsoluteClick();
  void ButtRelativeClick();
  void TbxPreViewClick();
  void TbxPreViewDblClick();

  // --- save and recall
  bool SaveRecall(int Digit);
  void ButtSaveClick();
  void ButtRecallClick();

  // --- highlighting
  void HighlightAbsRel(bool Highlight);
  void HighlightDigits(bool Highlight);
  void EnableButtons(bool Yes);
  // The keys as the modes allow them (panel/modes.h): after every handler
  // that changes a mode, and after every status frame.
  void ShowModes();
  // The digit colour of the six value boxes: stale grey, else lime for the
  // active axis and red for the others. The one place that decides it.
  void PaintValueBoxes();

  // --- blink clock, double tap, pointer, clock box
  void TimerBlinkTimer();
  void TimerDblClickTimer();
  void ButtDblClkClick();
  void HideCursors(bool Hide);
  void TbxTimeClick();
  void TbxTimeDblClick();

  // --- spindle
  void ButtSpindelDirClick();
  void ButtSpindelSpeed1Click();
  void ButtSpindelSpeed2Click();
  void ButtSpindelBrakeClick();
  void EvalSpindelState();
  uint8_t SpindelControl() const;
  void SpindleBlinkSteps();

  // --- coolant
  void ButtKoelModeClick();
  void ButtKoelDebietClick();

  // --- feed
  void EvalVoedingIndex(int index);
  void ButtVoedingPlusClick();
  void ButtVoedingMinClick();
  void ButtVoedingModeClick();
  void ButtVoedingModeDblClick();

  // --- error line
  void FoutBericht(uint8_t code);
  // The code whose text the error box shows; 255 (no link) until the first.
  uint8_t shownErrorCode() const { return m_shownErrorCode; }
  void ToonFout(const std::string& text);
  void TbxErrorClick();
  // A refusal's message: shown in the error line for kMeldingTicks blink
  // ticks, unless the controller reports an error or the link is lost.
  void PanelBericht(t_Melding melding);
  static constexpr int32_t kMeldingTicks = 10;

  // --- hour meters and alarm history (machine/shop_records.h)
  const ShopRecords& records() const { return *m_records; }
  void CountShopRecords();          // every command tick; also lists changed alarms
  void ObserveAlarm(uint8_t code);  // the controller's code of every accepted status frame

  // --- files (a write returns false when the file was not written)
  void ReadData();
  bool WriteData();  // false (and a log line) when the file could not be written
  void LeesCalibratie();
  bool SchrijfCalibratie();
  void ReadShopRecords();
  // Writes what changed of the hour meters and alarm history: at most once
  // a minute each, or now when `atStop`.
  void SaveShopRecords(bool atStop);

  // --- gear-cutting window
  void SetAantalTanden(int32_t Aantal);
  void Display();
  void ButtVorigeTandClick();
  void ButtVolgendeTandClick();
  void ButtExitClick();
  void TimerUpdateTandwielenTimer();

  // --- pattern windows: a hole circle on X/Y, divisions over an arc of R
  void TbxXvalDblClick();
  void TbxYvalDblClick();
  void TbxDiameterClick();
  void TbxMiddenXClick();
  void TbxMiddenYClick();
  void TbxStartHoekClick();
  void ButtVorigGatClick();
  void ButtVolgendGatClick();
  void ButtGatStapClick();
  void ButtGatExitClick();
  void TbxTandTeMakenClick();
  void TbxTandTeMakenDblClick();
  void TbxBoogClick();
  void TbxBoogStartClick();
  void ButtBoogKlaarClick();

  // --- diagnose window
  void CbxDiagnoseChange(bool checked);
  void CbxFakeModeChange(bool checked);
  void TbxCalYChange(const std::string& text);
  void TbxCalDChange(const std::string& text);
  void TbxCalSChange(const std::string& text);
  void ButtOpslaanClick();
  void ButtHideClick();

  const PanelOptions& options() const { return m_options; }
  std::string filePath(const char* name) const;
  // A picture from the working folder, else from the installed assets.
  std::string assetPath(const char* name) const;
  std::string workFolder() const;                // absolute, for the log
  std::string fullPath(const char* name) const;  // in workFolder(), for the log

 private:
  friend class PanelScenarios;  // tests/support: named start states
  PanelState s;
  PanelView v;

  void Sound_Click() { m_sound.Sound_Click(); }
  void Sound_Ding() { m_sound.Sound_Ding(); }
  void digitClick(int digit);
  // A whole status frame; `bytes` for the raw view in the diagnose window.
  void applyStatusFrame(const StatusFrame& frame, std::string_view bytes);
  void linkLost(bool framesSeen);  // a tick that showed the link loss
  void linkBack();                 // an accepted status frame
  void logErrorCode();             // a line for an error-code change, when one may go
  void activateAxis(t_Axis axis);  // SelectAxis without its checks and sound
  void valueBoxClick(t_Axis axis);
  void letterClick(t_Axis axis);
  void zeroAxis(t_Axis axis);
  void openHoleCircle(t_Axis axis);
  // A field of the hole circle takes the entry, unless that spoils the circle.
  void holeField(int32_t PanelState::*field);
  void showHoleCircle();
  void showArc();
  // The tooth's target on an arc other than the plain full circle from 0.
  void showDivisionTarget();
  void showHourMeters();
  void showAlarms();
  // One row per axis, X to S: its position in the state, its value box.
  struct AxisRow {
    t_Axis axis;
    int32_t PanelState::*position;
    ControlView MainView::*valueBox;
  };
  static const AxisRow kAxisTable[6];
  static const AxisRow* rowOf(t_Axis axis);  // null for AxNone
  int32_t positionOf(t_Axis axis) const;
  ControlView* valueBoxOf(t_Axis axis);

  SoundSink& m_sound;
  LinkPort& m_link;
  ProcessControl& m_process;
  PanelOptions m_options;
  bool m_hideCursors = false;
  uint8_t m_shownErrorCode = 255;
  // A file that was there at start but could not be read is never
  // overwritten: it may hold what the panel could not load.
  bool m_dataUnread = false;
  bool m_calUnread = false;
  bool m_stopOnSignal = false;
  bool m_linkStarted = false;
  bool m_restStarted = false;       // files read: the tick may count and save the records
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
  // shared_ptr: its deleter comes from machine/, where the type is whole.
  std::shared_ptr<ShopRecords> m_records;
};
