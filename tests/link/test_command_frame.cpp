/*
 * Pins down the bytes of the command frame and the panel state behind them. Most tests drive a
 * Panel through its handlers or PanelScenarios, call tick() to send one frame, then check the raw
 * bytes in link.sent, the decoded frame that tick() returns, or the texts on the view. Status
 * frames go in through receive() where the link timeout or the input counter matters. Limits that
 * are awkward to reach by hand are tested on a bare PanelState with ConvertAxisCommand.
 */
#include <array>

#include "link/command_frame.h"
#include "link/frame_causes.h"
#include "support/hex_bytes.h"
#include "support/panel_fixture.h"
#include "util/number_text.h"
#include "util/time_of_day.h"

using testhex::Bytes;
using testhex::Hex;

TEST_F(PanelTest, GoldenCommandFrames) {
  struct Case {
    const char* what;
    t_Axis axis;
    int32_t target;
    int32_t feed;
    double yFactor;
    const char* head;  // bytes 0..6
    // X and Z go out unconverted and leave this box at its initial text, "Edit2".
    const char* edit2;
  };
  // clang-format off
  const Case cases[] = {
      //                                   start target       feed
      {"X unconverted", AxX,  12500,   5, 1.0, "aa d4 30 00 00 05 00", "Edit2"},
      {"Y limited",     AxY,  -1000, 500, 1.0, "aa 18 fc ff ff 41 03", "   8333"},
      {"Y factor 2",    AxY,   1001,  20, 2.0, "aa d2 07 00 00 9b 02", "    667"},
      {"R steps",       AxR,  90000, 100, 1.0, "aa bc 34 00 00 fa 00", "    250"},
      {"Z unconverted", AxZ,     -1, 500, 1.0, "aa ff ff ff ff f4 01", "Edit2"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // A fresh panel for each row, or Edit2 could still hold the text of the row before.
    Panel& p = restart();
    PanelScenarios::AxisTarget(p, c.axis, c.target);
    PanelScenarios::FeedRate(p, c.feed);
    PanelScenarios::StepFactor(p, AxY, c.yFactor);
    tick();
    const std::string& frame = link.sent.back();
    ASSERT_EQ(frame.size(), 29u);
    EXPECT_EQ(Hex(frame.substr(0, 7)), Hex(Bytes(c.head))) << c.what;
    EXPECT_EQ(p.view().diagnose.Edit2, c.edit2) << c.what;
    // Bytes 7 to 15 are left to StateBytesOfTheFrame; the 13 from 16 to the end must be zero.
    EXPECT_EQ(frame.substr(16), std::string(13, '\0')) << c.what;
  }
}

TEST_F(PanelTest, StateBytesOfTheFrame) {
  Panel& p = start();
  p.ButtKoelModeClick();
  p.ButtKoelDebietClick();
  p.ButtKoelDebietClick();
  p.ButtSpindelSpeed2Click();
  PanelScenarios::FakeModeOn(p);
  tick();
  // clang-format off
  //  axis spin koelM koelD zero mode fake clr start
  EXPECT_EQ(link.sent.back().substr(7, 9), Bytes("01 03 01 02 00 01 01 00 00"));
  // clang-format on
  EXPECT_EQ(p.view().diagnose.TbxMsgOut.substr(0, 5), " 170:");
  // The box lists only the first 20 of the 29 bytes, at five characters a byte.
  EXPECT_EQ(p.view().diagnose.TbxMsgOut.size(), 20u * 5);
}

// 500 mm/min at 8 steps per micron is 66666.67 steps/s. Cut to 16 bits, 66667 would go out as
// 1131, a crawl instead of full speed, so the feed stops at 65535 while edit2 keeps the real
// figure.
TEST(CommandFrame, FeedBeyondSixteenBitsIsHeldAtTheTop) {
  PanelState s;
  s.ActieveAs = AxD;
  s.VoedingSnelheid = 500;
  s.DStepsPerMicron = 8.0;  // 66667 steps/s
  const AxisCommand c = ConvertAxisCommand(s);
  EXPECT_EQ(c.feed, 65535);
  EXPECT_EQ(c.edit2, 66667);
  s.DStepsPerMicron = -8.0;  // a reversed axis is just as fast
  EXPECT_EQ(ConvertAxisCommand(s).feed, 65535);
  EXPECT_EQ(ConvertAxisCommand(s).edit2, 66667);
}

// Y, D and S as an operator sets them up: the factor typed into the
// diagnose box, rate 5 mm/min, entry 12.5 confirmed with Abs. The target
// carries the factor's sign; the feed is the speed's magnitude rounded
// halves to even (the factors give exact halves of a step per second).
TEST_F(PanelTest, FeedOfYDSIsAMagnitudeRoundedHalvesToEven) {
  struct Case {
    t_Axis axis;
    const char* factor;
    int32_t target;
    uint16_t feed;
  };
  // clang-format off
  const Case cases[] = {
      //       factor    target  feed     steps/s
      {AxY,  "-2",     -25000,  167},  // -166.67: a reversed axis
      {AxY,  "0.042",     525,    4},  //  3.5
      {AxY,  "0.054",     675,    4},  //  4.5
      {AxY, "-0.054",    -675,    4},  // -4.5
      {AxD,  "0.066",     825,    6},  //  5.5
      {AxD,  "0.27",     3375,   22},  // 22.5
      {AxD, "-0.27",    -3375,   22},  // -22.5
      {AxS,  "0.138",    1725,   12},  // 11.5
      {AxS,  "0.198",    2475,   16},  // 16.5
      {AxS, "-0.198",   -2475,   16},  // -16.5
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("axis ") + "?XYZDRS"[c.axis] + " factor " + c.factor);
    Panel& p = restart();
    numericMode();
    // The expected feeds rest on this rate: 5 mm/min is 83.33 microns/s, so factor 0.054 gives
    // 4.5, which rounds to the even 4.
    ASSERT_EQ(p.state().VoedingSnelheid, 5);
    switch (c.axis) {
      case AxY:
        p.TbxCalYChange(c.factor);
        p.TbxYvalClick();
        break;
      case AxD:
        p.TbxCalDChange(c.factor);
        p.TbxDvalClick();
        break;
      default:
        p.TbxCalSChange(c.factor);
        p.TbxSvalClick();
        break;
    }
    type("12.5");
    p.ButtAbsoluteClick();
    const CommandFrame f = tick();
    EXPECT_EQ(f.axis, c.axis);
    EXPECT_EQ(f.target, c.target);
    EXPECT_EQ(f.feed, c.feed);
    // No row reaches a feed limit, so the box and the frame agree here.
    EXPECT_EQ(p.view().diagnose.Edit2, FStr(c.feed));
  }
}

// The product is about 1e12, far beyond 32 bits; a wrapped value could even point the axis the
// other way.
TEST(CommandFrame, HugeTargetSaturatesInsteadOfWrapping) {
  PanelState s;
  s.ActieveAs = AxS;
  s.DoelPositie = 999999;
  s.SStepsPerMicron = 1e6;
  EXPECT_EQ(ConvertAxisCommand(s).target, INT32_MAX);
}

// All three requests are raised before one tick, and sending must clear them: the second tick has
// no new click behind it, so anything still set would repeat the action.
TEST_F(PanelTest, OneShotRequestsTravelInExactlyOneFrame) {
  Panel& p = start();
  p.ButtRDblClick();
  p.TbxErrorClick();
  PanelScenarios::FeedStartRequested(p);
  const CommandFrame first = tick();
  EXPECT_EQ(first.asTeNullen, AxR);
  EXPECT_EQ(first.clearErrors, 1);
  EXPECT_EQ(first.zetVoedingAan, 1);
  const CommandFrame second = tick();
  EXPECT_EQ(second.asTeNullen, 0);
  EXPECT_EQ(second.clearErrors, 0);
  EXPECT_EQ(second.zetVoedingAan, 0);
}

TEST_F(PanelTest, LinkLossOnThe21stTickAfterTheLastFrame) {
  Panel& p = start();
  tick();
  EXPECT_EQ(p.view().main.TbxError.text, "Geen Communicatie met Machine");  // none yet
  receive(StatusFrame{});
  EXPECT_EQ(p.view().main.TbxError.text, "Ok");
  // A whole frame sets the timeout to 20, so twenty silent ticks pass before the message may
  // appear.
  for (int t = 1; t <= 20; ++t) {
    tick();
    ASSERT_EQ(p.view().main.TbxError.text, "Ok") << t;
  }
  tick();
  EXPECT_EQ(p.view().main.TbxError.text, "Geen Communicatie met Machine");
  receive(StatusFrame{});
  EXPECT_EQ(p.view().main.TbxError.text, "Ok");
  EXPECT_EQ(p.view().main.TbxError.fg, clLime);
}

TEST_F(PanelTest, FramesEveryTickNeverShowLinkLoss) {
  Panel& p = start();
  for (int t = 0; t < 200; ++t) {
    receive(StatusFrame{});
    tick();
    // The tick may take one off the 20 that the frame has just restored, no more.
    ASSERT_GE(p.state().CommunicationTimeout, 19);
    ASSERT_EQ(p.view().main.TbxError.text, "Ok");
  }
}

TEST_F(PanelTest, FrameCountersWrapInsteadOfOverflowing) {
  Panel& p = start();
  PanelScenarios::CountersAtTheirTop(p);
  tick();
  receive(StatusFrame{});
  // One step past INT32_MAX. Signed overflow is undefined in C++, so a plain increment would not
  // guarantee this result.
  EXPECT_EQ(p.state().Ticks, INT32_MIN);
  EXPECT_EQ(p.view().diagnose.TbxMsgOutCnt, "-2147483648");
  EXPECT_EQ(p.state().InCount, INT32_MIN);
}

TEST_F(PanelTest, ClockBoxShowsTheTimeOfDay) {
  // A fixed time keeps the result independent of the real clock; its single digits show that both
  // parts are padded with a zero.
  const ScopedTimeSource clock([] { return TimeOfDay{7, 3}; });
  Panel& p = start();
  tick();
  EXPECT_EQ(p.view().main.TbxTime.text, "07:03");
}

// The table of what may change each field names every byte of the frame
// once: a field left out would go unchecked by the safety monkey.
TEST(CommandFrame, TheCauseTableCoversEveryByteOnce) {
  std::array<int, kCommandFrameSize> owners{};
  for (const frame_causes::Field& f : frame_causes::kFields)
    for (std::size_t i = f.offset; i < f.offset + f.width && i < kCommandFrameSize; ++i)
      ++owners[i];
  for (std::size_t i = 0; i < kCommandFrameSize; ++i) EXPECT_EQ(owners[i], 1) << "byte " << i;
  // The loop above clips a field at the end of the frame, so one running a byte too far would
  // still leave every owner at 1. The sum of the widths exposes it.
  std::size_t bytes = 0;
  for (const frame_causes::Field& f : frame_causes::kFields) bytes += f.width;
  EXPECT_EQ(bytes, kCommandFrameSize);
}
