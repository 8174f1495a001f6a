// Touches on the real widgets, as the window system delivers a touch
// screen's: each touch runs its control's handler once, when the finger
// lifts on it; a slide off, a second finger or a grey key do nothing; the
// double tap is the mouse's. Kept in its own executable: QtTest touch
// events upset later mouse double clicks.
#include <QPointingDevice>
#include <QPushButton>
#include <QStyleHints>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/window_fixture.h"

namespace {

// Counts the mouse events that reach a widget.
class MouseEvents : public QObject {
 public:
  explicit MouseEvents(QWidget* w) { w->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick: ++count; break;
      default: break;
    }
    return false;
  }
};

// A finger's change: down, moved or up, `offset` from the control's centre.
enum class Op { Down, Move, Up };
struct Change {
  Op op;
  int finger;
  const char* control;
  QPoint offset = {};
};

}  // namespace

class TouchTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    m_interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    start();
  }
  void TearDown() override {
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(m_interval);
  }

  // One touch event of each window with these changes; every other finger
  // on that window goes along unchanged, as the window system sends. The
  // window is the control's own where it has one, as on X.
  void touch(std::vector<Change> changes) {
    std::vector<QWindow*> windows;
    std::map<int, QEventPoint::State> changed;
    for (const Change& c : changes) {
      QWidget* w = control(c.control);
      ASSERT_TRUE(w);
      QWidget* host = w;
      while (!host->windowHandle()) host = host->parentWidget();
      QWindow* window = host->windowHandle();
      if (std::find(windows.begin(), windows.end(), window) == windows.end())
        windows.push_back(window);
      m_at[c.finger] = {window, w->mapTo(host, w->rect().center() + c.offset)};
      changed[c.finger] = c.op == Op::Down   ? QEventPoint::State::Pressed
                          : c.op == Op::Move ? QEventPoint::State::Updated
                                             : QEventPoint::State::Released;
    }
    for (QWindow* window : windows) {
      QList<QEventPoint> points;
      for (const auto& [finger, where] : m_at) {
        if (where.window != window) continue;
        const auto found = changed.find(finger);
        const auto state = found == changed.end() ? QEventPoint::State::Stationary : found->second;
        points.append(QEventPoint(finger, state, where.pos, window->mapToGlobal(where.pos)));
      }
      qt_handleTouchEventv2(window, m_device.get(), points);
    }
    for (const auto& [finger, state] : changed)
      if (state == QEventPoint::State::Released) m_at.erase(finger);
  }

  void tap(const char* name, QPoint offset = {}) {
    touch({{Op::Down, 0, name, offset}});
    touch({{Op::Up, 0, name, offset}});
  }
  // The second tap within the double-tap interval, however slow the machine.
  void doubleTap(const char* name, QPoint secondOffset = {}) {
    tap(name);
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(60000);
    tap(name, secondOffset);
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(m_interval);
  }
  // The next tap on a control is a first tap, however soon it comes.
  static void outlastDoubleTap() {
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
    QTest::qWait(5);
  }

  // Num mode (the keypad on), N typed, and a double tap on the X box.
  void openHoleCircle(const char* holes) {
    statusFrame();
    tap("ButtVoedingMode");
    for (const char* c = holes; *c; ++c) tap(std::string("Butt").append(1, *c).c_str());
    doubleTap("TbxXval");
    ASSERT_TRUE(main->gatencirkel().isVisible());
    sound.Clear();
  }

  // QtTest hands the device over without ever deleting it.
  const std::unique_ptr<QPointingDevice> m_device{QTest::createTouchDevice()};

 private:
  struct At {
    QWindow* window;
    QPoint pos;
  };
  std::map<int, At> m_at;  // the fingers on the screen
  int m_interval = 0;
};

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

// Each kind of control of the main window: a key, a picture key, a value
// box, the feed-rate box, the error line. No mouse event reaches any of
// them: Qt makes none of a touch the windows take.
TEST_F(TouchTest, EachKindOfControlActsOnceAndGetsNoMouseEvents) {
  struct Row {
    const char* name;
    std::function<bool(const PanelState&)> effect;
  };
  const Row rows[] = {
      {"ButtKoelMode", [](const PanelState& s) { return s.KoelMode == kmAuto; }},
      {"ButtVoedingPlus", [](const PanelState& s) { return s.VoedingIndex == 1; }},
      {"TbxZval", [](const PanelState& s) { return s.ActieveAs == AxZ; }},
      {"TbxVoeding", [](const PanelState& s) { return s.ActieveAs == AxX; }},
      {"TbxError", [](const PanelState& s) { return s.ClearErrors == 1; }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    MouseEvents mouse(control(r.name));
    tap(r.name);
    EXPECT_TRUE(r.effect(panel->state()));
    EXPECT_EQ(sound.Take(), Sounds{"click"});
    EXPECT_EQ(mouse.count, 0);
  }
}

// A key acts when the finger lifts on it, wherever it went meanwhile; a
// finger lifted off the key it came down on does nothing (a button's rule).
TEST_F(TouchTest, TheFingerActsWhereItLifts) {
  struct Row {
    const char* name;
    std::vector<Change> path;  // after the finger came down on the coolant key's centre
    bool acts;
  };
  const char* key = "ButtKoelMode";  // 72 x 72
  const Row rows[] = {
      {"lifted where it came down", {{Op::Up, 0, key}}, true},
      {"slid within the key",
       {{Op::Move, 0, key, {20, -25}}, {Op::Move, 0, key, {-30, 30}}, {Op::Up, 0, key, {-30, 30}}},
       true},
      {"lifted just inside the edge",
       {{Op::Move, 0, key, {35, 0}}, {Op::Up, 0, key, {35, 0}}},
       true},
      {"lifted just outside the edge",
       {{Op::Move, 0, key, {37, 0}}, {Op::Up, 0, key, {37, 0}}},
       false},
      {"slid off onto the panel beside it",
       {{Op::Move, 0, key, {-30, 5}}, {Op::Move, 0, key, {-43, 5}}, {Op::Up, 0, key, {-43, 5}}},
       false},
      {"slid onto the flow key below",
       {{Op::Move, 0, key, {0, 60}}, {Op::Move, 0, key, {0, 96}}, {Op::Up, 0, key, {0, 96}}},
       false},
      {"slid off and back",
       {{Op::Move, 0, key, {0, -90}}, {Op::Move, 0, key}, {Op::Up, 0, key}},
       true},
  };
  t_KoelMode mode = panel->state().KoelMode;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    outlastDoubleTap();
    touch({{Op::Down, 0, key}});
    EXPECT_EQ(panel->state().KoelMode, mode) << "nothing before the lift";
    for (const Change& c : r.path) touch({c});
    if (r.acts) mode = static_cast<t_KoelMode>((mode + 1) % 3);
    EXPECT_EQ(panel->state().KoelMode, mode);
    EXPECT_EQ(panel->state().KoelDebiet, kdLaag);
    EXPECT_EQ(sound.Take(), r.acts ? Sounds{"click"} : Sounds{});
  }
}

// A press held for a while, the finger trembling on the key: one action,
// at the lift, and none before it.
TEST_F(TouchTest, AHeldPressActsOnceWhenLifted) {
  touch({{Op::Down, 0, "ButtVoedingPlus"}});
  for (int i = 0; i < 20; ++i) {
    QTest::qWait(50);
    touch({{Op::Move, 0, "ButtVoedingPlus", {i % 3, -(i % 2)}}});
  }
  EXPECT_EQ(panel->state().VoedingIndex, 0);
  EXPECT_TRUE(sound.events.empty());
  touch({{Op::Up, 0, "ButtVoedingPlus", {1, 0}}});
  EXPECT_EQ(panel->state().VoedingIndex, 1);
  EXPECT_EQ(sound.Take(), Sounds{"click"});
}

// While two fingers are on the screen nothing acts, whichever lifts first,
// wherever the second lands; once all are up the next tap acts again.
TEST_F(TouchTest, ASecondFingerMakesTheTouchNoTap) {
  struct Row {
    const char* name;
    std::vector<std::vector<Change>> events;
  };
  const char *mode = "ButtKoelMode", *flow = "ButtKoelDebiet", *error = "TbxError";
  const Row rows[] = {
      {"the second on another key, lifted first",
       {{{Op::Down, 0, mode}}, {{Op::Down, 1, flow}}, {{Op::Up, 1, flow}}, {{Op::Up, 0, mode}}}},
      {"the second on another key, lifted last",
       {{{Op::Down, 0, mode}}, {{Op::Down, 1, flow}}, {{Op::Up, 0, mode}}, {{Op::Up, 1, flow}}}},
      {"a palm: both in one event, on two keys",
       {{{Op::Down, 0, mode}, {Op::Down, 1, flow}}, {{Op::Up, 0, mode}, {Op::Up, 1, flow}}}},
      {"the second beside the key, on the panel",
       {{{Op::Down, 0, mode}},
        {{Op::Down, 1, mode, {-43, 0}}},
        {{Op::Up, 1, mode, {-43, 0}}},
        {{Op::Up, 0, mode}}}},
      {"the first on the panel, the second tapping a key",
       {{{Op::Down, 0, mode, {-43, 0}}},
        {{Op::Down, 1, flow}},
        {{Op::Up, 1, flow}},
        {{Op::Up, 0, mode, {-43, 0}}}}},
      {"three fingers, the error line among them",
       {{{Op::Down, 0, error}},
        {{Op::Down, 1, mode}, {Op::Down, 2, flow}},
        {{Op::Up, 0, error}},
        {{Op::Up, 1, mode}, {Op::Up, 2, flow}}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    outlastDoubleTap();
    for (const auto& event : r.events) touch(event);
    EXPECT_EQ(panel->state().KoelMode, kmUit);
    EXPECT_EQ(panel->state().KoelDebiet, kdLaag);
    EXPECT_EQ(panel->state().ClearErrors, 0);
    EXPECT_EQ(sound.Take(), Sounds{});
  }
  tap(mode);
  EXPECT_EQ(panel->state().KoelMode, kmAuto);
  EXPECT_EQ(sound.Take(), Sounds{"click"});
}

// The double tap is the mouse's: the interval of the style hints between
// the two touch-downs, and the same 40 px between them. An axis letter
// chooses on the first tap and zeroes on the second.
TEST_F(TouchTest, DoubleTapTakesTheMousesIntervalAndDistance) {
  struct Row {
    const char* name;
    int intervalMs;
    int waitMs;  // between the two taps
    QPoint second;
    bool zeroes;
  };
  const Row rows[] = {
      {"quick, on the same spot", 60000, 0, {0, 0}, true},
      {"quick, a glove's width apart", 60000, 0, {0, 38}, true},
      {"quick, but further apart", 60000, 0, {0, 45}, false},
      {"slower than the interval", 1, 20, {0, 0}, false},
  };
  const char* letters[] = {"ButtX", "ButtY", "ButtZ", "ButtD"};
  const t_Axis axes[] = {AxX, AxY, AxZ, AxD};
  int i = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const char* letter = letters[i];
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(r.intervalMs);
    tap(letter, {0, -19});
    QTest::qWait(r.waitMs);
    tap(letter, QPoint(0, -19) + r.second);
    EXPECT_EQ(panel->state().AsTeNullen, r.zeroes ? axes[i] : AxNone);
    EXPECT_EQ(sound.Take(), r.zeroes ? Sounds{"click"} : Sounds{});
    main->TimerSendMessageTimer();  // the zero request goes out once
    ++i;
  }
}

// A value box's double tap opens its window; the clock's ends the program,
// its single tap does nothing.
TEST_F(TouchTest, DoubleTapsOpenTheHoleCircleAndEndTheProgram) {
  openHoleCircle("4");
  EXPECT_EQ(text("TbxAantalGaten"), "004");

  tap("TbxTime");
  EXPECT_FALSE(process.exitCode);
  outlastDoubleTap();
  doubleTap("TbxTime");
  EXPECT_EQ(process.waits, std::vector<int>{1000});
  EXPECT_EQ(process.exitCode, 0);
}

// Every tap of a quick series on different keys counts, once.
TEST_F(TouchTest, AQuickSeriesCountsEveryTapOnce) {
  tap("ButtVoedingMode");  // Num: the keypad on
  sound.Clear();
  const char* keys[] = {"Butt1", "Butt2", "ButtPunt", "Butt3", "Butt4", "Butt5", "ButtPlusMin"};
  for (const char* key : keys) tap(key);
  EXPECT_DOUBLE_EQ(panel->state().InvoerGetal, -12.345);
  EXPECT_EQ(sound.Take(), Sounds(std::size(keys), "click"));
  EXPECT_EQ(text("TbxPreview"), "-012.345");
}

TEST_F(TouchTest, AGreyKeyTakesNoTouch) {
  ASSERT_FALSE(control("Butt5")->isEnabled());  // hand-wheel mode at start
  tap("Butt5");
  EXPECT_EQ(panel->state().InvoerGetal, 0.0);
  EXPECT_TRUE(sound.events.empty());
}

// The pattern windows' keys are buttons: they show pressed while the
// finger is on them, and act as the main window's keys do.
TEST_F(TouchTest, PatternKeysActOnTheLiftAndShowPressedMeanwhile) {
  openHoleCircle("4");
  auto* next = qobject_cast<QPushButton*>(control("ButtVolgendGat"));
  ASSERT_TRUE(next);
  touch({{Op::Down, 0, "ButtVolgendGat"}});
  EXPECT_TRUE(next->isDown());
  touch({{Op::Move, 0, "ButtVolgendGat", {0, -60}}});
  EXPECT_FALSE(next->isDown()) << "slid off";
  touch({{Op::Up, 0, "ButtVolgendGat", {0, -60}}});
  EXPECT_EQ(text("TbxGatNummer"), "001");
  EXPECT_EQ(sound.Take(), Sounds{});

  tap("ButtVolgendGat");
  EXPECT_FALSE(next->isDown());
  EXPECT_EQ(text("TbxGatNummer"), "002");
  EXPECT_EQ(sound.Take(), Sounds{"click"});
  for (const char* key : {"ButtClr", "Butt2", "Butt0", "TbxDiameter"}) tap(key);
  EXPECT_EQ(text("TbxDiameter"), "+020.000");
  sound.Clear();
  tap("ButtGatStap");
  EXPECT_TRUE(panel->state().ZetVoedingAan);
  EXPECT_EQ(sound.Take(), Sounds{"click"});

  // A palm over the hole circle and the panel beside it.
  touch({{Op::Down, 0, "ButtGatExit"}});
  touch({{Op::Down, 1, "ButtKoelMode"}});
  touch({{Op::Up, 0, "ButtGatExit"}});
  touch({{Op::Up, 1, "ButtKoelMode"}});
  EXPECT_TRUE(main->gatencirkel().isVisible());
  EXPECT_EQ(panel->state().KoelMode, kmUit);

  tap("ButtGatExit");
  EXPECT_FALSE(main->gatencirkel().isVisible());
}

// A window hidden under a finger takes its lift with it; the next tap
// elsewhere still counts.
TEST_F(TouchTest, AFingerLostWithItsWindowSpoilsNoLaterTap) {
  openHoleCircle("4");
  touch({{Op::Down, 7, "ButtVorigGat"}});
  main->gatencirkel().hide();
  tap("ButtKoelMode");
  EXPECT_EQ(panel->state().KoelMode, kmAuto);
  EXPECT_EQ(sound.Take(), Sounds{"click"});
}

// On X the value boxes are X windows of their own, and so are their
// siblings: a touch comes to the control's window, not the panel's.
TEST_F(TouchTest, ControlsWithWindowsOfTheirOwnTakeTouchAlike) {
  control("TbxZval")->setAttribute(Qt::WA_NativeWindow);
  for (const char* name : {"TbxZval", "TbxError", "GroupBox2"})
    ASSERT_TRUE(control(name)->windowHandle()) << name;

  tap("TbxZval");
  EXPECT_EQ(panel->state().ActieveAs, AxZ);
  touch({{Op::Down, 0, "TbxError"}});
  touch({{Op::Move, 0, "TbxError", {0, 30}}});
  touch({{Op::Up, 0, "TbxError", {0, 30}}});
  EXPECT_EQ(panel->state().ClearErrors, 0) << "slid off";
  touch({{Op::Down, 0, "TbxError"}, {Op::Down, 1, "TbxYval"}});
  touch({{Op::Up, 0, "TbxError"}, {Op::Up, 1, "TbxYval"}});
  EXPECT_EQ(panel->state().ClearErrors, 0) << "a palm";
  EXPECT_EQ(panel->state().ActieveAs, AxZ) << "a palm";
  tap("ButtKoelMode");
  EXPECT_EQ(panel->state().KoelMode, kmAuto);
  EXPECT_EQ(sound.Take(), (Sounds{"click", "click"}));
}
