// Touches on the real widgets: Qt turns an unhandled touch into mouse
// events, and each touch must run its key's handler exactly once. Kept in
// its own executable: QtTest touch events upset later mouse double clicks.
#include <QPointingDevice>
#include <memory>

#include "support/window_fixture.h"

TEST_F(UiTest, TouchTapRunsTheKeysHandlerOnce) {
  struct Row {
    const char* name;
    std::function<bool(const PanelState&)> effect;
  };
  const Row rows[] = {
      {"ButtVoedingMode", [](const PanelState& s) { return s.VoedingMode == vmNummeriek; }},
      {"ButtVoedingPlus", [](const PanelState& s) { return s.VoedingIndex == 1; }},
      {"TbxRval", [](const PanelState& s) { return s.ActieveAs == AxR; }},
  };
  start();
  // QtTest hands the device over without ever deleting it.
  const std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
  QPointingDevice* finger = device.get();
  QWindow* window = main->windowHandle();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    QWidget* w = control(r.name);
    ASSERT_TRUE(w);
    const QPoint at = inWindow(w, w->rect().center());
    QTest::touchEvent(window, finger).press(0, at, window);
    QTest::touchEvent(window, finger).release(0, at, window);
    EXPECT_TRUE(r.effect(panel->state()));
    EXPECT_EQ(sound.Take(), Sounds{"click"});
  }
}
