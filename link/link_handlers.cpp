// The 50 ms command tick, the status-frame receive event, link set-up and
// link errors.
#include "link/link_handlers.h"

#include <cmath>

#include "link/byte_packing.h"
#include "link/command_frame.h"
#include "link/frames.h"
#include "link/link_watch.h"
#include "machine/machine_rules.h"
#include "util/event_log.h"
#include "util/number_text.h"
#include "util/time_of_day.h"

namespace {
// The frame counters run for as long as the panel does: after about three
// years of 50 ms ticks they wrap around instead of overflowing.
void CountUp(int32_t& counter) {
  counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1u);
}
}  // namespace

void LinkHandlers::SetupUDP() {
  m_link.Connect(s.RemoteIP, m_options.link.RemotePort);
  const bool listening = m_link.Listen(m_options.link.LocalPort);
  v.diagnose.TbxConnected = listening ? "true" : "false";
  // Whoever sends status frames must learn the port the system picked.
  if (listening && m_options.link.LocalPort == 0)
    event_log::Writef("status frames on port %u (LocalPort=0: any free port)",
                      static_cast<unsigned>(m_link.LocalPort()));
  if (!listening) {
    const std::string why = m_link.ListenError();
    event_log::Writef("cannot bind local port %u: %s; no status frames can arrive",
                      m_options.link.LocalPort, why.empty() ? "unknown reason" : why.c_str());
  }
}

void LinkHandlers::UdpSendError(const std::string& msg) {
  v.diagnose.TbxUdpSendError = "error" + msg;
}

void LinkHandlers::UdpRcvError(const std::string& msg) {
  v.diagnose.TbxUdpRcvError = "Error: " + msg;
  // Once until a frame is read again: a socket that keeps failing fails at
  // every wake-up.
  if (m_receiveFailing) return;
  m_receiveFailing = true;
  event_log::Writef("cannot read status frames: %s", msg.c_str());
}

std::string LinkHandlers::BuildCommandFrame() {
  const AxisCommand axis = ConvertAxisCommand(s);
  const CommandFrame f = MakeCommandFrame(s, axis, SpindelControl());
  if (axis.edit2) v.diagnose.Edit2 = FStr(*axis.edit2);
  return EncodeCommandFrame(f);
}

void LinkHandlers::TimerSendMessageTimer() {
  m_link.ReceivePending();  // the frame carries the newest status
  v.main.TbxTime.text = MyTime();
  const std::string frame = BuildCommandFrame();
  v.diagnose.TbxMsgOut = BytesView(frame, 20);
  m_link.SendMessage(frame);
  OneShotsSent(s);
  CountUp(s.Ticks);
  v.diagnose.TbxMsgOutCnt = FStr(s.Ticks);
  v.diagnose.TbxMsgOutLen = FStr(static_cast<int32_t>(frame.size()));
  logErrorCode();
  const LinkChange change = LinkTick(s);
  if (s.LinkLost) FoutBericht(255);
  if (change != LinkChange::None) linkLost(change == LinkChange::Lost);
  // After the frame is out: a save's disk wait delays no frame. Not before
  // the records are read: the first frame goes out ahead of them.
  if (!m_restStarted) return;
  CountShopRecords();
  SaveShopRecords(false);
}

void LinkHandlers::linkLost(bool framesSeen) {
  m_linkLostAtMs = MonotonicMs();
  if (framesSeen)
    event_log::Writef("link lost: no status frame from %s for 1 s", s.RemoteIP.c_str());
  else
    event_log::Writef("link lost: no status frame from %s yet", s.RemoteIP.c_str());
  s.PositionsStale = true;
  PaintValueBoxes();
}

void LinkHandlers::logErrorCode() {
  if (m_errorChangesUnlogged == 0) return;
  const int64_t now = MonotonicMs();
  if (!m_errorWindowOpen || now - m_errorWindowMs >= kErrorWindowMs) {
    m_errorWindowOpen = true;
    m_errorWindowMs = now;
    m_errorLinesInWindow = 0;
  }
  if (m_errorLinesInWindow >= kErrorLinesPerWindow) return;  // the tick tries again
  ++m_errorLinesInWindow;
  const std::string text = ErrorText(m_reportedErrorCode);
  if (m_errorChangesUnlogged > 1)
    event_log::Writef("controller error %u: %s (after %d changes not logged)", m_reportedErrorCode,
                      text.c_str(), m_errorChangesUnlogged - 1);
  else
    event_log::Writef("controller error %u: %s", m_reportedErrorCode, text.c_str());
  m_errorChangesUnlogged = 0;
}

void LinkHandlers::linkBack() {
  m_receiveFailing = false;
  const bool lossShown = s.LinkLost;
  const LinkChange change = LinkFrameAccepted(s);
  if (change == LinkChange::FirstFrame) {
    event_log::Writef("link up: first status frame from %s", s.RemoteIP.c_str());
  } else if (lossShown) {
    const double seconds = static_cast<double>(MonotonicMs() - m_linkLostAtMs) / 1000.0;
    event_log::Writef("link restored: status frames from %s again after %.1f s lost",
                      s.RemoteIP.c_str(), seconds);
  }
  if (s.PositionsStale) {
    s.PositionsStale = false;
    PaintValueBoxes();
  }
}

namespace {
// Steps reported in fake mode, back into micrometres. A factor of 0 (or a
// value that is not a number) cannot convert: the raw steps are shown.
int32_t FromSteps(int32_t steps, double factor) {
  if (factor == 0.0 || !std::isfinite(factor)) return steps;
  return RoundToInt32(steps / factor);
}
}  // namespace

void LinkHandlers::applyStatusFrame(const StatusFrame& f, std::string_view m) {
  auto& mv = v.main;
  auto& dv = v.diagnose;
  const bool fake = s.FakeMode == 1;
  s.Xval = f.x;
  s.Yval = fake ? FromSteps(f.y, s.YStepsPerMicron) : f.y;
  s.Zval = f.z;
  s.Dval = fake ? FromSteps(f.d, s.DStepsPerMicron) : f.d;
  s.Rval = RoundToInt32(f.r / RStepsPerMilliDegree);
  s.Sval = fake ? FromSteps(f.s, s.SStepsPerMicron) : f.s;
  mv.TbxXval.text = FormatS33(s.Xval / status::kPositionScale);
  mv.TbxYval.text = FormatS33(s.Yval / status::kPositionScale);
  mv.TbxZval.text = FormatS33(s.Zval / status::kPositionScale);
  mv.TbxDval.text = FormatS33(s.Dval / status::kPositionScale);
  mv.TbxRval.text = FormatS33(s.Rval / status::kPositionScale);
  mv.TbxSval.text = FormatS33(s.Sval / status::kPositionScale);
  FoutBericht(f.error);
  ObserveAlarm(f.error);
  if (f.error != m_reportedErrorCode) {
    m_reportedErrorCode = f.error;
    ++m_errorChangesUnlogged;
    logErrorCode();
  }
  const bool spindle = f.spindle == 1;
  if (spindle == s.SpindelGemeld) s.SpindelIsAan = spindle;
  s.SpindelGemeld = spindle;
  s.VoedingIsAan = f.feed == 1;
  if (s.StartAntwoorden > 0) --s.StartAntwoorden;

  dv.TbxMsgIn = BytesView(m.substr(32), 10);
  dv.TbxSnelX = FormatS31(f.snelX / status::kSpeedScale);
  dv.TbxSnelZ = FormatS31(f.snelZ / status::kSpeedScale);
  dv.TbxPwmX = FStr(f.pwmX);
  dv.TbxPwmZ = FStr(f.pwmZ);
  dv.TbxPwmP = FStr(f.pwmP);
  dv.TbxHandwiel = FormatN80(f.handwiel);
  dv.TbxIX = FormatS33(f.iX / status::kCurrentScale);
  dv.TbxIZ = FormatS33(f.iZ / status::kCurrentScale);
  dv.TbxIP = FormatS33(f.iP / status::kCurrentScale);
  dv.TbxVoedingButtons = FStr(f.voedingButtons);
  dv.TbxEncoderX = FormatS33(f.encoderX / status::kEncoderScale);
  dv.TbxEncoderZ = FormatS33(f.encoderZ / status::kEncoderScale);
  dv.Edit2 = FStr(f.diag);

  ShowModes();
  if (!s.AbsRelGekozen && s.VoedingIsAan) {
    mv.ButtRelative.bg = clScrollBar;
    mv.ButtAbsolute.bg = clLime;
  }
}

bool LinkHandlers::UdpRcvReceive(const std::string& head, const std::string& sourceIp, bool read,
                                 std::size_t size) {
  CountUp(s.InCount);
  v.diagnose.TbxMsgInCnt = FStr(s.InCount);
  // A socket that failed to read (UdpRcvError said why) tells nothing.
  if (!read || sourceIp != s.RemoteIP) return false;
  if (size == 0) return true;
  s.InMessage = head;
  v.diagnose.TbxMsgInLen = FStr(static_cast<int32_t>(size));
  // A frame cut short carries no trustworthy fields, nor is it a sign of
  // life: only a whole frame holds the link up.
  const auto frame = DecodeStatusFrame(s.InMessage);
  if (!frame) return true;
  linkBack();
  applyStatusFrame(*frame, s.InMessage);
  EvalSpindelState();
  return true;
}
