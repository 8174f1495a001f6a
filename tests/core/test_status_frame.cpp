/*
 * Feeds status frames and raw datagrams to a panel and checks the decoded numbers in its state and
 * the text in its views. A datagram from a foreign address is counted but is no sign of life; one
 * from the controller is, even when it is too short for its fields to be used.
 */
#include "panel_fixture.h"

TEST_F(PanelTest, StatusFrameFieldsReachTheDisplays) {
  Panel& p = start();
  StatusFrame f;
  f.x = -1000;
  f.y = 1001;
  // 150 steps make a degree: 13500 * 20 / 3 = 90000 millidegrees, shown as +090.000.
  f.r = 13500;
  f.z = 1234567;
  f.snelX = -100;
  f.snelZ = 15;
  f.pwmX = -42;
  // The hand wheel loses its minus sign on screen: -1234 reads 1234.
  f.handwiel = -1234;
  f.iX = 1500;
  f.voedingButtons = 7;
  f.encoderX = -2500;
  f.diag = 321;
  receive(f);
  EXPECT_EQ(p.s.Xval, -1000);
  EXPECT_EQ(p.v.main.TbxXval.text, "-001.000");
  EXPECT_EQ(p.v.main.TbxYval.text, "+001.001");
  EXPECT_EQ(p.s.Rval, 90000);
  EXPECT_EQ(p.v.main.TbxRval.text, "+090.000");
  EXPECT_EQ(p.v.main.TbxZval.text, "+1234.567");
  const DiagnoseView& d = p.v.diagnose;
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
  p.s.YStepsPerMicron = 2.0;
  StatusFrame f;
  f.y = 1001;
  receive(f);
  EXPECT_EQ(p.v.main.TbxYval.text, "+001.001");  // real mode: micrometres as sent
  p.s.FakeMode = 1;
  receive(f);
  EXPECT_EQ(p.s.Yval, 500);  // 500.5 to the even neighbour
  EXPECT_EQ(p.v.main.TbxYval.text, "+000.500");
}

TEST_F(PanelTest, FakeModeWithAZeroFactorShowsTheRawSteps) {
  Panel& p = start();
  p.s.FakeMode = 1;
  p.TbxCalDChange("abc");  // unreadable text makes the factor 0
  ASSERT_EQ(p.s.DStepsPerMicron, 0.0);
  StatusFrame f;
  f.d = 4200;
  receive(f);
  // No division by 0: the 4200 steps go through unscaled.
  EXPECT_EQ(p.s.Dval, 4200);
  EXPECT_EQ(p.v.main.TbxDval.text, "+004.200");
}

TEST_F(PanelTest, FrameFromAnotherAddressChangesNothing) {
  Panel& p = start();
  StatusFrame f;
  f.x = 5000;
  f.feed = 1;
  receive(f, "127.0.0.9");
  EXPECT_EQ(p.s.Xval, 0);
  EXPECT_FALSE(p.s.VoedingIsAan);
  EXPECT_EQ(p.v.main.TbxXval.text, "+000.000");
  EXPECT_EQ(p.s.CommunicationTimeout, 0);
  EXPECT_EQ(p.v.diagnose.TbxMsgInCnt, "      1");  // still counted
  // From the controller's address even an empty datagram restarts the timeout, so here the sender
  // alone makes the difference.
  p.UdpRcvReceive("", "127.0.0.9");
  EXPECT_EQ(p.s.CommunicationTimeout, 0);
}

TEST_F(PanelTest, ShortEmptyAndOversizedDatagrams) {
  Panel& p = start();
  StatusFrame f;
  f.x = 7000;
  f.error = 5;
  const std::string whole = EncodeStatusFrame(f);

  // Cut short: nothing is read from it, but the controller is alive.
  p.UdpRcvReceive(whole.substr(0, 90), "127.0.0.1");
  EXPECT_EQ(p.s.Xval, 0);
  EXPECT_EQ(p.v.main.TbxError.text, "Design");
  EXPECT_EQ(p.s.CommunicationTimeout, 20);
  EXPECT_EQ(p.v.diagnose.TbxMsgInLen, "     90");

  // Cleared before each call, so that the 20 can only come from that call.
  p.s.CommunicationTimeout = 0;
  p.UdpRcvReceive("", "127.0.0.1");
  EXPECT_EQ(p.s.CommunicationTimeout, 20);
  p.s.CommunicationTimeout = 0;
  p.UdpRcvReceive("", "", false);  // nothing could be read
  EXPECT_EQ(p.s.CommunicationTimeout, 20);

  // 91 + 109 = 200 bytes: the frame is read from the front and the tail ignored. The count of 4
  // includes the cut, the empty and the unreadable datagram.
  p.UdpRcvReceive(whole + std::string(109, '\x7f'), "127.0.0.1");
  EXPECT_EQ(p.s.Xval, 7000);
  EXPECT_EQ(p.v.main.TbxError.text, "Nood STOP is ingedrukt");
  EXPECT_EQ(p.v.diagnose.TbxMsgInLen, "    200");
  EXPECT_EQ(p.v.diagnose.TbxMsgInCnt, "      4");
}

TEST_F(PanelTest, HugeStepCountsDoNotWrapTheDisplay) {
  Panel& p = start();
  StatusFrame f;
  // INT32_MAX * 20 / 3 is about 14.3 billion, past 32 bits; Rval stops at the limit on the same
  // side instead of changing sign.
  f.r = INT32_MAX;  // far beyond what fits in millidegrees
  receive(f);
  EXPECT_EQ(p.s.Rval, INT32_MAX);
  f.r = INT32_MIN;
  receive(f);
  EXPECT_EQ(p.s.Rval, INT32_MIN);
}
