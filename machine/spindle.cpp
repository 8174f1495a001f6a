// Spindle keys and the automatic rules: brake released when the spindle
// runs or after 1000 blink ticks, reverse falls back when it stops.
#include "machine/machine_handlers.h"
#include "machine/machine_rules.h"

// Choosing reverse frees the brake, and either direction starts in the slow mode. Like the other
// keys it ends in EvalSpindelState, which brings the colours and the enabled keys in line with the
// new state.
void MachineHandlers::ButtSpindelDirClick() {
  Sound_Click();
  if (s.SpindelDir == spDirNormal) {
    s.SpindelDir = spDirReverse;
    s.SpindelBrake = spFree;
  } else {
    s.SpindelDir = spDirNormal;
  }
  s.SpindelMode = spModeSlow;
  EvalSpindelState();
}

void MachineHandlers::ButtSpindelSpeed1Click() {
  Sound_Click();
  s.SpindelDir = spDirNormal;
  s.SpindelMode = spModeSlow;
  s.SpindelBrake = spFree;
  EvalSpindelState();
}

void MachineHandlers::ButtSpindelSpeed2Click() {
  Sound_Click();
  s.SpindelDir = spDirNormal;
  s.SpindelMode = spModeFast;
  s.SpindelBrake = spFree;
  EvalSpindelState();
}

void MachineHandlers::ButtSpindelBrakeClick() {
  Sound_Click();
  s.SpindelDir = spDirNormal;
  if (s.SpindelBrake == spFree) {
    s.SpindelBrake = spBrake;
    // Counted down by SpindleBlinkSteps, one per call: 1000 calls bring it to 0 and the next one
    // frees the brake.
    s.BrakeTimeout = 1000;
  } else {
    s.SpindelBrake = spFree;
  }
  EvalSpindelState();
}

void MachineHandlers::EvalSpindelState() {
  // Only the change from running to standing drops reverse, so a reverse chosen at standstill
  // lasts until the spindle has run. The old value must be compared before the next line
  // overwrites it.
  if (s.PrevSpindelIsAan && !s.SpindelIsAan) s.SpindelDir = spDirNormal;
  s.PrevSpindelIsAan = s.SpindelIsAan;
  auto& m = v.main;
  if (s.SpindelDir == spDirNormal)
    m.spindleDirPicture = SpindlePicture::Normal;
  else
    m.spindleDirPicture = s.Blink ? SpindlePicture::Red : SpindlePicture::Black;
  // Comes before the colour is picked, so that a running spindle does not show the brake in red.
  if (s.SpindelIsAan) s.SpindelBrake = spFree;
  m.ButtSpindelBrake.bg = s.SpindelBrake == spBrake ? clRed : clGray;
  const bool slow = s.SpindelMode == spModeSlow;
  m.ButtSpindelSpeed1.bg = slow ? clLime : clGray;
  m.ButtSpindelSpeed2.bg = slow ? clGray : clLime;
  // Locked at the first frame that says it runs, free once two say it stands.
  const bool idle = !s.SpindelIsAan && !s.SpindelGemeld;
  m.ButtSpindelDir.enabled = m.ButtSpindelSpeed1.enabled = m.ButtSpindelSpeed2.enabled =
      m.ButtSpindelBrake.enabled = idle;
}

uint8_t MachineHandlers::SpindelControl() const {
  return SpindleCode(s.SpindelDir, s.SpindelBrake, s.SpindelMode);
}

void MachineHandlers::SpindleBlinkSteps() {
  // With the count at 0 the test below takes the release branch at once.
  if (s.SpindelIsAan) s.BrakeTimeout = 0;
  EvalSpindelState();
  if (s.BrakeTimeout > 0)
    --s.BrakeTimeout;
  else
    s.SpindelBrake = spFree;
}
