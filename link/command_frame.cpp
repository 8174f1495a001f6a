#include "link/command_frame.h"

#include <cmath>

#include "util/number_text.h"

namespace {
// Feed in steps per second from mm/min (degrees/min for R), evaluated left
// to right as the controller's firmware expects. A speed is a magnitude: a
// negative factor (a reversed axis) turns the target round, not the feed.
int64_t FeedSteps(int32_t mmPerMin, double factor) {
  return RoundHalfEven(std::fabs(mmPerMin / 60.0 * factor * 1000.0));
}

// A feed beyond the 16-bit field would wrap to a small, wrong speed: hold
// it at the largest value the field carries.
uint16_t FeedField(int64_t steps) {
  if (steps < 0) return 0;
  if (steps > 65535) return 65535;
  return static_cast<uint16_t>(steps);
}

int32_t Saturate32(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}
}  // namespace

AxisCommand ConvertAxisCommand(const PanelState& s) {
  AxisCommand c;
  double factor = 0.0;
  switch (s.ActieveAs) {
    case AxX:
    case AxZ:
      c.target = s.DoelPositie;
      c.feed = FeedField(s.VoedingSnelheid);
      return c;
    case AxY: factor = s.YStepsPerMicron; break;
    case AxD: factor = s.DStepsPerMicron; break;
    case AxR: factor = RStepsPerMilliDegree; break;
    case AxS: factor = s.SStepsPerMicron; break;
    case AxNone: return c;
  }
  c.target = RoundToInt32(s.DoelPositie * factor);
  const int64_t feed = FeedSteps(s.VoedingSnelheid, factor);
  c.edit2 = Saturate32(feed);
  c.feed = FeedField(s.ActieveAs == AxY ? FeedSteps(IMax(0, s.VoedingSnelheid, 50), factor) : feed);
  return c;
}

CommandFrame MakeCommandFrame(const PanelState& s, const AxisCommand& axis, uint8_t spindleCode) {
  CommandFrame f;
  f.target = axis.target;
  f.feed = axis.feed;
  f.axis = s.ActieveAs;
  f.spindle = spindleCode;
  f.koelMode = s.KoelMode;
  f.koelDebiet = s.KoelDebiet;
  f.asTeNullen = s.AsTeNullen;
  f.voedingMode = s.VoedingMode;
  f.fakeMode = s.FakeMode;
  f.clearErrors = s.ClearErrors;
  f.zetVoedingAan = s.ZetVoedingAan ? 1 : 0;
  return f;
}

void OneShotsSent(PanelState& s) {
  if (s.ZetVoedingAan) s.StartAntwoorden = 2;
  s.ZetVoedingAan = false;
  s.ClearErrors = 0;
  s.AsTeNullen = AxNone;
}
