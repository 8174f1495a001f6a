// The 50 ms command tick, the status-frame receive event, link set-up and
// link errors.
#include <cmath>

#include "app/panel.h"
#include "link/command_frame.h"
#include "link/frames.h"
#include "util/mystrings.h"

namespace {
// The frame counters run for as long as the panel does: after about three
// years of 50 ms ticks they wrap around instead of overflowing.
void CountUp(int32_t& counter) {
  counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1u);
}
}  // namespace

void Panel::SetupUDP() {
  m_link.Connect(s.RemoteIP, m_options.link.RemotePort);
  const bool listening = m_link.Listen(m_options.link.LocalPort);
  v.diagnose.TbxConnected = listening ? "true" : "false";
}

void Panel::UdpSendError(const std::string& msg) { v.diagnose.TbxUdpSendError = "error" + msg; }

void Panel::UdpRcvError(const std::string& msg) { v.diagnose.TbxUdpRcvError = "Error: " + msg; }

std::string Panel::BuildCommandFrame() {
  const AxisCommand axis = ConvertAxisCommand(s);
  const CommandFrame f = MakeCommandFrame(s, axis, SpindelControl());
  if (axis.edit2) v.diagnose.Edit2 = FStr(*axis.edit2);
  s.ZetVoedingAan = false;
  return EncodeCommandFrame(f);
}

void Panel::TimerSendMessageTimer() {
  v.main.TbxTime.text = MyTime();
  const std::string frame = BuildCommandFrame();
  v.diagnose.TbxMsgOut = BytesView(frame, 20);
  m_link.SendMessage(frame);
  s.ClearErrors = 0;
  s.AsTeNullen = AxNone;
  CountUp(s.Ticks);
  v.diagnose.TbxMsgOutCnt = FStr(s.Ticks);
  v.diagnose.TbxMsgOutLen = FStr(static_cast<int32_t>(frame.size()));
  if (s.CommunicationTimeout > 0)
    --s.CommunicationTimeout;
  else
    FoutBericht(255);
}

namespace {
// Steps reported in fake mode, back into micrometres. A factor of 0 (or a
// value that is not a number) cannot convert: the raw steps are shown.
int32_t FromSteps(int32_t steps, double factor) {
  if (factor == 0.0 || !std::isfinite(factor)) return steps;
  return RoundToInt32(steps / factor);
}
}  // namespace

void Panel::applyStatusFrame(std::string_view m) {
  auto& mv = v.main;
  auto& dv = v.diagnose;
  const bool fake = s.FakeMode == 1;
  int32_t raw = 0;
  uint8_t byte = 0;
  if (ReadS32(m, status::kX, raw)) s.Xval = raw;
  if (ReadS32(m, status::kY, raw)) s.Yval = fake ? FromSteps(raw, s.YStepsPerMicron) : raw;
  if (ReadS32(m, status::kZ, raw)) s.Zval = raw;
  if (ReadS32(m, status::kD, raw)) s.Dval = fake ? FromSteps(raw, s.DStepsPerMicron) : raw;
  if (ReadS32(m, status::kR, raw)) s.Rval = RoundToInt32(raw / RStepsPerMilliDegree);
  if (ReadS32(m, status::kS, raw)) s.Sval = fake ? FromSteps(raw, s.SStepsPerMicron) : raw;
  mv.TbxXval.text = FormatS33(s.Xval / 1000.0);
  mv.TbxYval.text = FormatS33(s.Yval / 1000.0);
  mv.TbxZval.text = FormatS33(s.Zval / 1000.0);
  mv.TbxDval.text = FormatS33(s.Dval / 1000.0);
  mv.TbxRval.text = FormatS33(s.Rval / 1000.0);
  mv.TbxSval.text = FormatS33(s.Sval / 1000.0);
  if (ReadU8(m, status::kError, byte)) FoutBericht(byte);
  if (ReadU8(m, status::kSpindle, byte)) s.SpindelIsAan = byte == 1;
  if (ReadU8(m, status::kFeed, byte)) s.VoedingIsAan = byte == 1;

  dv.TbxMsgIn = BytesView(m.substr(32), 10);
  if (ReadS16(m, status::kSnelX, raw)) dv.TbxSnelX = FormatS31(raw / 10.0);
  if (ReadS16(m, status::kSnelZ, raw)) dv.TbxSnelZ = FormatS31(raw / 10.0);
  if (ReadS16(m, status::kPwmX, raw)) dv.TbxPwmX = FStr(raw);
  if (ReadS16(m, status::kPwmZ, raw)) dv.TbxPwmZ = FStr(raw);
  if (ReadS16(m, status::kPwmP, raw)) dv.TbxPwmP = FStr(raw);
  if (ReadS32(m, status::kHandwiel, raw)) dv.TbxHandwiel = FormatN80(raw);
  if (ReadS16(m, status::kIX, raw)) dv.TbxIX = FormatS33(raw / 1000.0);
  if (ReadS16(m, status::kIZ, raw)) dv.TbxIZ = FormatS33(raw / 1000.0);
  if (ReadS16(m, status::kIP, raw)) dv.TbxIP = FormatS33(raw / 1000.0);
  if (ReadU8(m, status::kVoedingButtons, byte)) dv.TbxVoedingButtons = FStr(byte);
  if (ReadS32(m, status::kEncoderX, raw)) dv.TbxEncoderX = FormatS33(raw / 1000.0);
  if (ReadS32(m, status::kEncoderZ, raw)) dv.TbxEncoderZ = FormatS33(raw / 1000.0);
  if (ReadS16(m, status::kDiag, raw)) dv.Edit2 = FStr(raw);

  mv.ButtVoedingMode.enabled = !s.VoedingIsAan;
  mv.ButtVoedingMode.bg = s.VoedingIsAan ? clDefault : clYellow;
  EnableButtons(!(s.VoedingIsAan || s.VoedingMode == vmWiel || s.TandwielMode));
  if (!s.AbsRelGekozen && s.VoedingIsAan) {
    mv.ButtRelative.bg = clScrollBar;
    mv.ButtAbsolute.bg = clLime;
  }
}

void Panel::UdpRcvReceive(const std::string& datagram, const std::string& sourceIp, bool read) {
  CountUp(s.InCount);
  v.diagnose.TbxMsgInCnt = FStr(s.InCount);
  if (read && sourceIp != s.RemoteIP) return;
  if (read && !datagram.empty()) {
    s.InMessage = datagram;
    v.diagnose.TbxMsgInLen = FStr(static_cast<int32_t>(datagram.size()));
    // A frame cut short carries no trustworthy fields: only its arrival counts.
    if (datagram.size() >= kStatusFrameSize) applyStatusFrame(s.InMessage);
  }
  EvalSpindelState();
  s.CommunicationTimeout = 20;
}
