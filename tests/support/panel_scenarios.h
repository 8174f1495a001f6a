// Named states a test or benchmark starts from. Tests reach most states
// through the handlers; these are the ones no short session reaches (a
// counter about to wrap, a factor no box accepts, a target without typing
// it) or that stand for the controller or another window. This is the only
// test code that writes the panel's state or view.
#pragma once

#include <cstdint>

#include "panel/panel.h"

class PanelScenarios {
 public:
  // `axis` active with `target` (thousandths) as its target, neither typed
  // nor confirmed: no sound, no preview.
  static void AxisTarget(Panel& p, t_Axis axis, int32_t target) {
    p.s.ActieveAs = axis;
    p.s.DoelPositie = target;
  }
  // Any feed rate in mm/min, also one the seven feed steps do not offer.
  static void FeedRate(Panel& p, int32_t mmPerMin) { p.s.VoedingSnelheid = mmPerMin; }
  // Steps per micrometre of Y, D or S, also 0, which no box or file sets.
  static void StepFactor(Panel& p, t_Axis axis, double factor) {
    (axis == AxY   ? p.s.YStepsPerMicron
     : axis == AxD ? p.s.DStepsPerMicron
                   : p.s.SStepsPerMicron) = factor;
  }
  // Fake mode on without its tick box (no click, no log line).
  static void FakeModeOn(Panel& p) { p.s.FakeMode = 1; }
  // A feed start asked for, as a tooth key of the gear strip does.
  static void FeedStartRequested(Panel& p) { p.s.ZetVoedingAan = true; }
  // Both frame counters one step before they wrap.
  static void CountersAtTheirTop(Panel& p) { p.s.Ticks = p.s.InCount = INT32_MAX; }
  // The link's patience spent: the next tick without a frame shows the loss.
  static void LinkPatienceSpent(Panel& p) { p.s.CommunicationTimeout = 0; }
  // Reverse chosen while the spindle stood still.
  static void SpindleReverseChosen(Panel& p) { p.s.SpindelDir = spDirReverse; }
  // The feed running or stopped as the controller last said, without a
  // status frame.
  static void FeedRunning(Panel& p, bool running) { p.s.VoedingIsAan = running; }
  // The diagnose window open, however it was opened.
  static void DiagnoseWindowShown(Panel& p) { p.v.diagnose.window.visible = true; }
  // The fake-mode box unticked in the view only, as if by another writer.
  static void FakeModeBoxUntickedInView(Panel& p) { p.v.diagnose.CbxFakeMode = false; }
};
