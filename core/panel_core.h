// The floor every handler stands on: the panel's one state, its looks, the
// ports to the outside, and what the handlers of every folder share: the
// active axis, the keys the modes allow, the value boxes' colours and the
// error line. Includes only util/ and this folder. The handler folders
// build on it one floor at a time (panel/panel.h tells the order).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/panel_view.h"
#include "core/ports.h"
#include "core/u_panel.h"

struct PanelOptions {
  std::vector<std::string> args;  // command-line arguments after the program name
  LinkSettings link;              // controller addresses and ports
  std::string workDir;            // folder of Data.txt and the calibration file; "" = current
  std::string assetsDir;          // installed pictures, for what workDir lacks; "" = none
  // Hour meters and alarm history; none: written on the panel's thread.
  RecordWriter* recordWriter = nullptr;
};

class PanelCore {
 public:
  PanelCore(SoundSink& sound, LinkPort& link, ProcessControl& process, PanelOptions options);
  PanelCore(const PanelCore&) = delete;
  PanelCore& operator=(const PanelCore&) = delete;

  // Read-only from outside: only the handlers change the state and the
  // looks; windows and tests read them here.
  const PanelState& state() const { return s; }
  const PanelView& view() const { return v; }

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

  // --- the active axis (core/active_axis.cpp)
  void SelectAxis(t_Axis Axis);
  void SetR_asDoelPositie(double Hoek);
  // The digit colour of the six value boxes: stale grey, else lime for the
  // active axis and red for the others. The one place that decides it.
  void PaintValueBoxes();

  // --- highlighting and the keys the modes allow (core/highlight.cpp, core/modes.cpp)
  void HighlightAbsRel(bool Highlight);
  void HighlightDigits(bool Highlight);
  void EnableButtons(bool Yes);
  // The keys as the modes allow them (core/modes.h): after every handler
  // that changes a mode, and after every status frame.
  void ShowModes();
  // The gear strip's step keys, as ShowModes leaves them.
  void TimerUpdateTandwielenTimer();

  // --- error line (core/error_line.cpp)
  void FoutBericht(uint8_t code);
  // The code whose text the error box shows; 255 (no link) until the first.
  uint8_t shownErrorCode() const { return m_shownErrorCode; }
  void ToonFout(const std::string& text);
  void TbxErrorClick();
  // A refusal's message: shown in the error line for kMeldingTicks blink
  // ticks, unless the controller reports an error or the link is lost.
  void PanelBericht(t_Melding melding);
  static constexpr int32_t kMeldingTicks = 10;

  // --- files and pictures (core/panel_core.cpp)
  const PanelOptions& options() const { return m_options; }
  std::string filePath(const char* name) const;
  // A picture from the working folder, else from the installed assets.
  std::string assetPath(const char* name) const;
  std::string workFolder() const;                // absolute, for the log
  std::string fullPath(const char* name) const;  // in workFolder(), for the log

 protected:
  ~PanelCore() = default;

  PanelState s;
  PanelView v;

  void Sound_Click() { m_sound.Sound_Click(); }
  void Sound_Ding() { m_sound.Sound_Ding(); }
  void activateAxis(t_Axis axis);  // SelectAxis without its checks and sound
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
  uint8_t m_shownErrorCode = 255;
};
