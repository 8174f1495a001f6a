// Status datagrams into the panel through the handlers the program binds:
// arbitrary bytes from the controller's address and from others, datagrams
// that could not be read, interleaved with command ticks, fake mode, Alt IP,
// calibration text and keypad entry.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <string>

#include "fuzz_support.h"
#include "link/command_frame.h"
#include "link/frames.h"
#include "panel/panel.h"
#include "support/panel_doubles.h"
#include "support/recording_sound.h"

namespace {

// What a datagram from a stranger must leave alone.
struct Shown {
  std::array<int32_t, 6> positions;
  std::array<std::string, 5> texts;
  int32_t timeout;
  bool feedOn;
  bool operator==(const Shown&) const = default;
};

Shown Snapshot(const Panel& p) {
  return {{p.state().Xval, p.state().Yval, p.state().Zval, p.state().Dval, p.state().Rval,
           p.state().Sval},
          {p.state().InMessage, p.view().main.TbxXval.text, p.view().main.TbxSval.text,
           p.view().main.TbxError.text, p.view().diagnose.TbxMsgIn},
          p.state().CommunicationTimeout,
          p.state().VoedingIsAan};
}

using Handler = void (Panel::*)();
// clang-format off
const Handler kKeys[] = {
    &Panel::Butt0Click,           &Panel::Butt1Click,           &Panel::Butt5Click,
    &Panel::Butt9Click,           &Panel::ButtPuntClick,        &Panel::ButtPlusMinClick,
    &Panel::ButtClrClick,         &Panel::ButtAbsoluteClick,    &Panel::ButtRelativeClick,
    &Panel::TbxXvalClick,         &Panel::TbxYvalClick,         &Panel::TbxDvalClick,
    &Panel::TbxRvalClick,         &Panel::TbxSvalClick,         &Panel::TbxRvalDblClick,
    &Panel::ButtVoedingModeClick, &Panel::ButtVoedingPlusClick, &Panel::ButtVoedingMinClick,
    &Panel::ButtSpindelDirClick,  &Panel::ButtVolgendeTandClick, &Panel::ButtExitClick,
    &Panel::TimerDblClickTimer,   &Panel::TimerBlinkTimer,      &Panel::ButtDblClkClick,
};
// clang-format on

void Receive(Panel& panel, FuzzedDataProvider& in) {
  // Mostly whole frames, so that the fields are reached often.
  const std::string datagram = in.ConsumeBool()
                                   ? in.ConsumeBytesAsString(kStatusFrameSize)
                                   : in.ConsumeRandomLengthString(2 * kStatusFrameSize);
  const Shown before = Snapshot(panel);
  const uint8_t patience = panel.state().CommunicationTimeout;
  panel.UdpRcvReceive(datagram, panel.state().RemoteIP);
  if (datagram.size() >= kStatusFrameSize) {
    // Only a whole frame is a sign of life.
    FUZZ_CHECK(panel.state().CommunicationTimeout == 20);
    FUZZ_CHECK(panel.state().Link == LinkState::Up);
  } else {
    // A frame cut short carries no fields and holds no link up.
    FUZZ_CHECK(panel.state().CommunicationTimeout == patience);
    FUZZ_CHECK(Snapshot(panel).positions == before.positions);
    FUZZ_CHECK(panel.view().main.TbxError.text == before.texts[3]);
  }
}

void ReceiveFromStranger(Panel& panel, FuzzedDataProvider& in) {
  const std::string from =
      in.ConsumeBool() ? std::string("127.0.0.9") : in.ConsumeRandomLengthString(16);
  const std::string datagram = in.ConsumeRandomLengthString(2 * kStatusFrameSize);
  if (from == panel.state().RemoteIP) return;
  const Shown before = Snapshot(panel);
  const int32_t count = panel.state().InCount;
  panel.UdpRcvReceive(datagram, from);
  FUZZ_CHECK(Snapshot(panel) == before);
  FUZZ_CHECK(panel.state().InCount != count);
}

void Tick(Panel& panel, const FakeLink& link) {
  const std::size_t sent = link.sent.size();
  panel.TimerSendMessageTimer();
  FUZZ_CHECK(link.sent.size() == sent + 1);
  FUZZ_CHECK(link.sent.back().size() == 29);
  FUZZ_CHECK(DecodeCommandFrame(link.sent.back()).has_value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  RecordingSound sound;
  FakeLink link;
  FakeProcess process;
  Panel panel(sound, link, process, LoopbackOptions("/nonexistent"));
  panel.FormCreate();
  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange(0, 8)) {
      case 0:
      case 1: Receive(panel, in); break;
      case 2: ReceiveFromStranger(panel, in); break;
      case 3: {  // nothing could be read: no sign of life either
        const uint8_t patience = panel.state().CommunicationTimeout;
        panel.UdpRcvReceive({}, {}, false);
        FUZZ_CHECK(panel.state().CommunicationTimeout == patience);
        break;
      }
      case 4: Tick(panel, link); break;
      case 5: panel.CbxFakeModeChange(in.ConsumeBool()); break;
      case 6: panel.CbxDiagnoseChange(in.ConsumeBool()); break;
      case 7: {
        const int box = in.ConsumeIntegralInRange(0, 2);
        const std::string text = in.ConsumeRandomLengthString(24);
        if (box == 0) panel.TbxCalYChange(text);
        if (box == 1) panel.TbxCalDChange(text);
        if (box == 2) panel.TbxCalSChange(text);
        break;
      }
      case 8: {
        const Handler key = kKeys[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kKeys) - 1)];
        (panel.*key)();
        break;
      }
    }
  }
  return 0;
}
