// What the windows draw and when: status frames and ticks redraw at screen
// pace, a burst shows its last frame, a discarded datagram draws nothing;
// the value boxes' glyph images give the plain label's pixels.
#include <QImage>

#include "link/frames.h"
#include "support/process_state.h"
#include "support/window_fixture.h"
#include "windows/value_text.h"

namespace {

std::string Frame(int32_t x) {
  StatusFrame f;
  f.x = x;
  return EncodeStatusFrame(f);
}

}  // namespace

TEST_F(UiTest, ValueBoxesPaintFromGlyphImagesAndPlainWhenDisabled) {
  start();
  auto* x = qobject_cast<ValueText*>(control("TbxXval"));
  ASSERT_TRUE(x);
  x->grab();
  EXPECT_TRUE(x->lastPaintFromGlyphs());
  const QImage enabled = x->grab().toImage();
  x->setEnabled(false);
  const QImage disabled = x->grab().toImage();
  EXPECT_FALSE(x->lastPaintFromGlyphs());
  EXPECT_NE(enabled, disabled);  // the style's disabled look, not the glyphs'
  for (const char* name : {"TbxYval", "TbxZval", "TbxDval", "TbxRval", "TbxSval", "TbxVoeding"})
    EXPECT_TRUE(qobject_cast<ValueText*>(control(name))) << name;
}

TEST_F(UiTest, BurstOfStatusFramesRedrawsOnceShowingTheLast) {
  start();
  main->setFrameInterval(500);
  main->redrawAll();
  const int before = main->redrawCount();
  for (int32_t x = 1; x <= 1000; ++x) main->UdpRcvReceive(Frame(x), "127.0.0.1", true);
  // The state is the newest at once; the boxes follow within the interval.
  EXPECT_EQ(panel->state().Xval, 1000);
  EXPECT_EQ(text("TbxXval"), "+000.000");
  EXPECT_TRUE(main->redrawPending());
  ASSERT_TRUE(QTest::qWaitFor([&] { return main->redrawCount() > before; }, 5000));
  EXPECT_EQ(main->redrawCount(), before + 1);
  EXPECT_EQ(text("TbxXval"), "+001.000");
  EXPECT_FALSE(main->redrawPending());
}

TEST_F(UiTest, RedrawOnlyWhenAnAcceptedEventChangedTheView) {
  start();
  main->setFrameInterval(0);  // any redraw asked for would come at once
  main->redrawAll();
  int count = main->redrawCount();

  main->requestRedraw();  // nothing changed since the last redraw
  EXPECT_EQ(main->redrawCount(), count);

  const int32_t inBefore = panel->state().InCount;
  main->UdpRcvReceive(Frame(5000), "127.0.0.9", true);  // a stranger's
  EXPECT_EQ(panel->state().InCount, inBefore + 1);      // counted, then discarded
  EXPECT_EQ(main->redrawCount(), count);
  EXPECT_FALSE(main->redrawPending());

  main->UdpRcvReceive(Frame(5000), "127.0.0.1", true);
  EXPECT_EQ(main->redrawCount(), ++count);
  EXPECT_EQ(text("TbxXval"), "+005.000");
}

TEST_F(UiTest, StartingTheTimersSendsTheFirstCommandFrameAtOnce) {
  start();
  ASSERT_TRUE(link.sent.empty());  // building the windows sends nothing
  const int32_t ticks = panel->state().Ticks;
  main->startTimers();
  // The controller need not wait an interval to hear from the panel.
  ASSERT_EQ(link.sent.size(), 1u);
  EXPECT_EQ(link.sent[0].size(), 29u);
  EXPECT_EQ(static_cast<unsigned char>(link.sent[0][0]), 0xAA);
  EXPECT_EQ(panel->state().Ticks, ticks + 1);
  EXPECT_TRUE(main->timerSendMessage().isActive());
  EXPECT_EQ(main->timerSendMessage().interval(), 50);
}

TEST_F(UiTest, TicksWhileTheServiceWindowIsHiddenDrawNothingUntilItOpens) {
  const ScopedTimeSource clock([] { return TimeOfDay{10, 30}; });
  start();
  main->setFrameInterval(0);
  main->TimerSendMessageTimer();  // the first tick reports the silent link
  const int count = main->redrawCount();
  for (int i = 0; i < 5; ++i) main->TimerSendMessageTimer();
  // Only the hidden window's frame counter changed.
  EXPECT_EQ(main->redrawCount(), count);
  const QString sent = QString::fromStdString(panel->view().diagnose.TbxMsgOutCnt);

  doubleTap("TbxPreview");
  ASSERT_TRUE(diagnose->isVisible());
  EXPECT_EQ(text("TbxMsgOutCnt"), sent);
  const int shown = main->redrawCount();
  main->TimerSendMessageTimer();  // open, it follows every tick
  EXPECT_EQ(main->redrawCount(), shown + 1);
  EXPECT_EQ(text("TbxMsgOutCnt"), QString::fromStdString(panel->view().diagnose.TbxMsgOutCnt));
}

TEST_F(UiTest, NoRedrawStartsJustBeforeTheCommandFrameWhichRedrawsOnceItIsOut) {
  start();
  main->startTimers();
  main->setFrameInterval(0);
  main->setTickRoom(1000);  // the tick is always "due soon"
  main->redrawAll();
  const int count = main->redrawCount();
  const std::size_t sent = link.sent.size();

  main->UdpRcvReceive(Frame(7000), "127.0.0.1", true);
  EXPECT_EQ(panel->state().Xval, 7000);
  EXPECT_EQ(main->redrawCount(), count);
  EXPECT_EQ(text("TbxXval"), "+000.000");

  main->TimerSendMessageTimer();
  EXPECT_EQ(link.sent.size(), sent + 1);
  EXPECT_EQ(main->redrawCount(), count + 1);
  EXPECT_EQ(text("TbxXval"), "+007.000");

  main->setTickRoom(0);  // far from the tick, a frame is drawn at once
  main->UdpRcvReceive(Frame(8000), "127.0.0.1", true);
  EXPECT_EQ(main->redrawCount(), count + 2);
  EXPECT_EQ(text("TbxXval"), "+008.000");
}
