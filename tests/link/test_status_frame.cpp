#include <QByteArray>
#include <functional>

#include "support/panel_fixture.h"

TEST_F(PanelTest, StatusFrameFieldsReachTheDisplays) {
  Panel& p = start();
  StatusFrame f;
  f.x = -1000;
  f.y = 1001;
  f.r = 13500;
  f.z = 1234567;
  f.snelX = -100;
  f.snelZ = 15;
  f.pwmX = -42;
  f.handwiel = -1234;
  f.iX = 1500;
  f.voedingButtons = 7;
  f.encoderX = -2500;
  f.diag = 321;
  receive(f);
  EXPECT_EQ(p.state().Xval, -1000);
  EXPECT_EQ(p.view().main.TbxXval.text, "-001.000");
  EXPECT_EQ(p.view().main.TbxYval.text, "+001.001");
  EXPECT_EQ(p.state().Rval, 90000);
  EXPECT_EQ(p.view().main.TbxRval.text, "+090.000");
  EXPECT_EQ(p.view().main.TbxZval.text, "+1234.567");
  const DiagnoseView& d = p.view().diagnose;
  EXPECT_EQ(d.TbxSnelX, "- 010.0");
  EXPECT_EQ(d.TbxSnelZ, "+001.5");
  EXPECT_EQ(d.TbxPwmX, "    -42");
  EXPECT_EQ(d.TbxHandwiel, "    1234");
  EXPECT_EQ(d.TbxIX, "+001.500");
  EXPECT_EQ(d.TbxVoedingButtons, "      7");
  EXPECT_EQ(d.TbxEncoderX, "-002.500");
  EXPECT_EQ(d.Edit2, "    321");
  EXPECT_EQ(d.TbxMsgInLen, "     91");
  EXPECT_EQ(d.TbxMsgInCnt, "      1");
  EXPECT_EQ(d.TbxMsgIn.substr(0, 10), " 214: 255:");  // PWM X, -42, from offset 32
  EXPECT_EQ(d.TbxMsgIn.size(), 50u);
}

TEST_F(PanelTest, FakeModeDividesYDSByTheirFactors) {
  Panel& p = start();
  PanelScenarios::StepFactor(p, AxY, 2.0);
  StatusFrame f;
  f.y = 1001;
  receive(f);
  EXPECT_EQ(p.view().main.TbxYval.text, "+001.001");  // real mode: micrometres as sent
  PanelScenarios::FakeModeOn(p);
  receive(f);
  EXPECT_EQ(p.state().Yval, 500);  // 500.5 to the even neighbour
  EXPECT_EQ(p.view().main.TbxYval.text, "+000.500");
}

// Y, D and S each divide by their own factor.
TEST_F(PanelTest, FakeModeConvertsYDAndSWithTheirOwnFactors) {
  Panel& p = start();
  p.TbxCalYChange("2");
  p.TbxCalDChange("4");
  p.TbxCalSChange("-8");
  p.CbxFakeModeChange(true);
  StatusFrame f;
  f.y = f.d = f.s = 8000;
  f.x = f.z = 8000;
  receive(f);
  EXPECT_EQ(p.view().main.TbxXval.text, "+008.000");
  EXPECT_EQ(p.view().main.TbxYval.text, "+004.000");
  EXPECT_EQ(p.view().main.TbxZval.text, "+008.000");
  EXPECT_EQ(p.view().main.TbxDval.text, "+002.000");
  EXPECT_EQ(p.view().main.TbxSval.text, "-001.000");
}

TEST_F(PanelTest, FakeModeWithAZeroFactorShowsTheRawSteps) {
  Panel& p = start();
  PanelScenarios::FakeModeOn(p);
  PanelScenarios::StepFactor(p, AxD, 0.0);  // no box or file sets it: only a guard
  StatusFrame f;
  f.d = 4200;
  receive(f);
  EXPECT_EQ(p.state().Dval, 4200);
  EXPECT_EQ(p.view().main.TbxDval.text, "+004.200");
}

TEST_F(PanelTest, FrameFromAnotherAddressChangesNothing) {
  Panel& p = start();
  StatusFrame f;
  f.x = 5000;
  f.feed = 1;
  receive(f, "127.0.0.9");
  EXPECT_EQ(p.state().Xval, 0);
  EXPECT_FALSE(p.state().VoedingIsAan);
  EXPECT_EQ(p.view().main.TbxXval.text, "+000.000");
  EXPECT_EQ(p.state().CommunicationTimeout, 0);
  EXPECT_EQ(p.view().diagnose.TbxMsgInCnt, "      1");  // still counted
  p.UdpRcvReceive("", "127.0.0.9");
  EXPECT_EQ(p.state().CommunicationTimeout, 0);
}

TEST_F(PanelTest, ShortEmptyAndOversizedDatagrams) {
  Panel& p = start();
  StatusFrame f;
  f.x = 7000;
  f.error = 5;
  const std::string whole = EncodeStatusFrame(f);

  // Cut short, empty, or nothing read at all: no field is read, and none
  // of them is a sign of life; only a whole frame holds the link up.
  p.UdpRcvReceive(whole.substr(0, 90), "127.0.0.1");
  EXPECT_EQ(p.state().Xval, 0);
  EXPECT_EQ(p.view().main.TbxError.text, "Design");
  EXPECT_EQ(p.view().diagnose.TbxMsgInLen, "     90");
  p.UdpRcvReceive("", "127.0.0.1");
  p.UdpRcvReceive("", "", false);
  EXPECT_EQ(p.state().CommunicationTimeout, 0);
  EXPECT_EQ(p.state().Link, LinkState::NeverSeen);

  p.UdpRcvReceive(whole + std::string(109, '\x7f'), "127.0.0.1");
  EXPECT_EQ(p.state().Xval, 7000);
  EXPECT_EQ(p.view().main.TbxError.text, "Nood STOP is ingedrukt");
  EXPECT_EQ(p.view().diagnose.TbxMsgInLen, "    200");
  EXPECT_EQ(p.view().diagnose.TbxMsgInCnt, "      4");
}

TEST_F(PanelTest, HugeStepCountsDoNotWrapTheDisplay) {
  Panel& p = start();
  StatusFrame f;
  f.r = INT32_MAX;  // far beyond what fits in millidegrees
  receive(f);
  EXPECT_EQ(p.state().Rval, INT32_MAX);
  f.r = INT32_MIN;
  receive(f);
  EXPECT_EQ(p.state().Rval, INT32_MIN);
}

// Every field of the status frame from its own offset into its own box.
// One field at a time is non-zero (bytes chosen so that a wrong offset,
// width or byte order shows), and every other box must show zero: a field
// read from a neighbour's bytes fails as well as one read wrongly.
TEST_F(PanelTest, EveryStatusFieldFromItsOffsetIntoItsBox) {
  struct Row {
    const char* box;
    std::size_t offset;
    const char* bytes;  // hex, little-endian
    const char* shown;
    const char* zero;
    std::function<std::string(const PanelView&)> text;
  };
  using V = const PanelView&;
  // clang-format off
  const Row rows[] = {
      {"TbxXval",           1, "18fcffff", "-001.000", "+000.000", [](V v) { return v.main.TbxXval.text; }},
      {"TbxYval",           5, "e9030000", "+001.001", "+000.000", [](V v) { return v.main.TbxYval.text; }},
      {"TbxZval",           9, "87d61200", "+1234.567", "+000.000", [](V v) { return v.main.TbxZval.text; }},
      {"TbxDval",          13, "bfbdf0ff", "-1000.001", "+000.000", [](V v) { return v.main.TbxDval.text; }},
      {"TbxRval",          17, "bc340000", "+090.000", "+000.000", [](V v) { return v.main.TbxRval.text; }},
      {"TbxSval",          21, "02010000", "+000.258", "+000.000", [](V v) { return v.main.TbxSval.text; }},
      {"TbxSnelX",         28, "9cff",     "- 010.0",  "+000.0",   [](V v) { return v.diagnose.TbxSnelX; }},
      {"TbxSnelZ",         30, "d204",     "+123.4",   "+000.0",   [](V v) { return v.diagnose.TbxSnelZ; }},
      {"TbxPwmX",          32, "d6ff",     "    -42",  "      0",  [](V v) { return v.diagnose.TbxPwmX; }},
      {"TbxPwmZ",          34, "e803",     "   1000",  "      0",  [](V v) { return v.diagnose.TbxPwmZ; }},
      {"TbxPwmP",          36, "0180",     " -32767",  "      0",  [](V v) { return v.diagnose.TbxPwmP; }},
      {"TbxHandwiel",      38, "2efbffff", "    1234", "       0", [](V v) { return v.diagnose.TbxHandwiel; }},
      {"TbxIX",            64, "dc05",     "+001.500", "+000.000", [](V v) { return v.diagnose.TbxIX; }},
      {"TbxIZ",            66, "18fc",     "-001.000", "+000.000", [](V v) { return v.diagnose.TbxIZ; }},
      {"TbxIP",            68, "3930",     "+012.345", "+000.000", [](V v) { return v.diagnose.TbxIP; }},
      {"TbxVoedingButtons", 80, "07",      "      7",  "      0",  [](V v) { return v.diagnose.TbxVoedingButtons; }},
      {"TbxEncoderX",      81, "3cf6ffff", "-002.500", "+000.000", [](V v) { return v.diagnose.TbxEncoderX; }},
      {"TbxEncoderZ",      85, "40e20100", "+123.456", "+000.000", [](V v) { return v.diagnose.TbxEncoderZ; }},
      {"Edit2",            89, "4101",     "    321",  "      0",  [](V v) { return v.diagnose.Edit2; }},
  };
  // clang-format on
  Panel& p = start();
  for (const Row& set : rows) {
    std::string frame(91, '\0');
    const QByteArray bytes = QByteArray::fromHex(set.bytes);
    frame.replace(set.offset, static_cast<std::size_t>(bytes.size()), bytes.constData(),
                  static_cast<std::size_t>(bytes.size()));
    p.UdpRcvReceive(frame, "127.0.0.1");
    for (const Row& box : rows)
      EXPECT_EQ(box.text(p.view()), &box == &set ? box.shown : box.zero)
          << box.box << " with " << set.box << "'s bytes at " << set.offset;
  }
}

// The link's own error texts: "error" right before the send side's text,
// "Error: " before the receive side's; a new error replaces the last one.
TEST_F(PanelTest, LinkErrorTextsInTheDiagnoseWindow) {
  Panel& p = start();
  struct Case {
    void (Panel::*handler)(const std::string&);
    const char* msg;
    std::string DiagnoseView::*box;
    const char* shown;
  };
  // clang-format off
  const Case cases[] = {
      {&Panel::UdpSendError, "Network unreachable", &DiagnoseView::TbxUdpSendError, "errorNetwork unreachable"},
      {&Panel::UdpSendError, "",                    &DiagnoseView::TbxUdpSendError, "error"},
      {&Panel::UdpRcvError,  "Connection refused",  &DiagnoseView::TbxUdpRcvError,  "Error: Connection refused"},
      {&Panel::UdpRcvError,  "",                    &DiagnoseView::TbxUdpRcvError,  "Error: "},
  };
  // clang-format on
  for (const Case& c : cases) {
    (p.*c.handler)(c.msg);
    EXPECT_EQ(p.view().diagnose.*c.box, c.shown);
  }
  EXPECT_TRUE(sound.events.empty());
}
