// Taps and double taps delivered through the window system to the real
// widgets: the right Panel handler runs, once, in the right order, and the
// screen follows.
#include <QMouseEvent>
#include <QStyleHints>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "storage/file_formats.h"
#include "storage/safe_files.h"
#include "support/log_capture.h"
#include "support/window_fixture.h"

namespace {

// Notes what a tap key reported, with the key's text as it stands after
// the handler ran and the windows were redrawn (the window's own
// connection comes first). Its connections end with it.
struct TapLog {
  explicit TapLog(QWidget* w) {
    QObject* ctx = &context;
    auto note = [this, w](const char* what) {
      return [this, w, what] {
        const auto* l = qobject_cast<QLabel*>(w);
        entries.push_back(std::string(what) + (l ? ":" + l->text().toStdString() : ""));
      };
    };
    if (auto* t = dynamic_cast<Tappable*>(w)) {
      QObject::connect(&t->taps(), &TapSignals::clicked, ctx, note("click"));
      QObject::connect(&t->taps(), &TapSignals::doubleClicked, ctx, note("dbl"));
    }
  }
  QObject context;
  std::vector<std::string> entries;
};

}  // namespace

TEST_F(UiTest, DoubleTapOnFeedModeGoesThroughNumToHandMatig) {
  start();
  TapLog log(control("ButtVoedingMode"));
  doubleTap("ButtVoedingMode");
  EXPECT_EQ(log.entries, (std::vector<std::string>{"click:Num", "dbl:Hand matig"}));
  EXPECT_EQ(panel->state().VoedingMode, vmHandmatig);
}

TEST_F(UiTest, SingleTapsSelectAxesAndTheFeedBoxActsAsTheXBox) {
  struct Step {
    const char* tapped;
    t_Axis axis;
    const char* limeBox;
  };
  const Step steps[] = {
      {"TbxRval", AxR, "TbxRval"}, {"TbxVoeding", AxX, "TbxXval"}, {"TbxSval", AxS, "TbxSval"},
      {"TbxYval", AxY, "TbxYval"}, {"TbxVoeding", AxX, "TbxXval"},
  };
  start();
  statusFrame();  // live positions: the active one in lime
  for (const Step& s : steps) {
    SCOPED_TRACE(s.tapped);
    TapLog log(control(s.tapped));
    tap(s.tapped);
    EXPECT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(panel->state().ActieveAs, s.axis);
    EXPECT_EQ(foreground(control(s.limeBox)), 0xFF00FF00u);
    EXPECT_EQ(sound.Take(), Sounds{"click"});
  }
}

TEST_F(UiTest, DisabledKeyIgnoresTapsUntilEnabled) {
  start();
  ASSERT_FALSE(control("Butt5")->isEnabled());  // hand-wheel mode at start
  tap("Butt5");
  EXPECT_TRUE(sound.events.empty());
  EXPECT_EQ(panel->state().InvoerGetal, 0.0);
  EXPECT_EQ(text("TbxPreview"), "+000.000");

  tap("ButtVoedingMode");  // Num: the keypad comes on
  ASSERT_TRUE(control("Butt5")->isEnabled());
  sound.Clear();
  tap("Butt5");
  EXPECT_EQ(sound.events, Sounds{"click"});
  EXPECT_EQ(panel->state().InvoerGetal, 5.0);
  EXPECT_EQ(text("TbxPreview"), QString::fromStdString(panel->view().main.TbxPreview.text));
  EXPECT_NE(text("TbxPreview"), "+000.000");
}

// The second touch of a quick pair is the double tap's alone: a key without
// a double-tap action ignores it (one digit, one click), "Save" tapped twice
// quickly stays armed instead of arming and cancelling, and the coolant flow
// steps once.
TEST_F(UiTest, QuickDoubleTapOnAKeyWithoutDoubleTapActionIsOneTap) {
  start();
  tap("ButtVoedingMode");  // Num
  sound.events.clear();
  doubleTap("Butt1");
  EXPECT_EQ(panel->state().InvoerGetal, 1.0);
  EXPECT_EQ(sound.events, Sounds{"click"});
  doubleTap("ButtSave");
  EXPECT_TRUE(panel->state().SaveMode);
  doubleTap("ButtKoelDebiet");
  EXPECT_EQ(panel->state().KoelDebiet, kdMidden);
}

TEST_F(UiTest, DoubleTapOnAxisLetterSelectsThenAsksToZero) {
  start();
  statusFrame();  // live positions: the active one in lime
  TapLog log(control("ButtY"));
  doubleTap("ButtY");
  EXPECT_EQ(log.entries, (std::vector<std::string>{"click:Y", "dbl:Y"}));
  EXPECT_EQ(panel->state().AsTeNullen, AxY);
  EXPECT_EQ(panel->state().ActieveAs, AxY);
  EXPECT_EQ(foreground(control("TbxYval")), 0xFF00FF00u);
}

TEST_F(UiTest, ClockBoxEndsTheProgramOnlyOnADoubleTap) {
  start();
  tap("TbxTime");
  EXPECT_TRUE(process.waits.empty());
  EXPECT_FALSE(process.exitCode);
  doubleTap("TbxTime");
  EXPECT_EQ(process.waits, std::vector<int>{1000});
  EXPECT_EQ(process.exitCode, 0);
  EXPECT_EQ(sound.events, Sounds{"click"});
}

TEST_F(UiTest, ArmedDoubleTapKeyTurnsRedAndMakesASingleTapADoubleOne) {
  start();
  tap("ButtDblClk");
  EXPECT_TRUE(sound.events.empty());                          // the key itself is silent
  EXPECT_EQ(background(control("ButtDblClk")), 0xFF008000u);  // armed from the next tick
  main->TimerDblClickTimer();                                 // drawn within a display interval
  EXPECT_TRUE(QTest::qWaitFor([&] { return background(control("ButtDblClk")) == 0xFFFF0000u; }));
  TapLog log(control("ButtVoedingMode"));
  tap("ButtVoedingMode");
  EXPECT_EQ(log.entries, (std::vector<std::string>{"click:Hand matig"}));
}

TEST_F(UiTest, SpindleKeyShowsTheLoadedPicturesByDirectionAndBlink) {
  start();
  auto* key = qobject_cast<ImageKey*>(control("ButtSpindelDir"));
  ASSERT_TRUE(key);
  auto picture = [this](const char* file) {
    return QImage(dir.filePath(file)).convertToFormat(QImage::Format_RGB32);
  };
  auto shown = [key] { return key->picture().toImage().convertToFormat(QImage::Format_RGB32); };

  tap("ButtSpindelDir");  // reverse, blink phase off
  EXPECT_EQ(shown(), picture("sp_black.bmp"));
  main->TimerBlinkTimer();  // blink phase on, drawn within a display interval
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == picture("sp_red.bmp"); }));
  tap("ButtSpindelDir");  // back to normal
  EXPECT_EQ(shown(), picture("sp_normal.bmp"));
}

// Without the picture files the start goes on, stderr names each missing
// file, and the key still tells the directions apart: an arrow one way,
// the same arrow mirrored, and a red one for the blink.
TEST_F(UiTest, MissingPicturesAreDrawnSoTheDirectionStillShows) {
  ASSERT_TRUE(
      WriteFileAtomically(dir.filePath(CalFileName).toStdString(), FormatCalFile(2.5, 1.0, 1.0))
          .empty());
  LogCapture log;
  start({}, {"sp_normal.bmp", "sp_black.bmp", "sp_red.bmp"});
  for (const char* file : kSpindlePictureFiles)
    EXPECT_EQ(log.matching(std::string(file) + " missing (arrow drawn instead)").size(), 1u)
        << file;
  EXPECT_EQ(panel->state().YStepsPerMicron,
            2.5);  // the calibration after the pictures still loaded

  auto image = [this](SpindlePicture which) {
    return main->spindlePicture(which).toImage().convertToFormat(QImage::Format_RGB32);
  };
  const QImage normal = image(SpindlePicture::Normal);
  const QImage black = image(SpindlePicture::Black);
  const QImage red = image(SpindlePicture::Red);
  // Where the arrow is: pixels well away from the grey background (the
  // anti-aliased rim depends on the arrow's colour).
  auto arrow = [](const QImage& img) {
    std::vector<bool> mask;
    const QColor bg = img.pixelColor(0, 0);
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor c = img.pixelColor(x, y);
        mask.push_back(std::max({std::abs(c.red() - bg.red()), std::abs(c.green() - bg.green()),
                                 std::abs(c.blue() - bg.blue())}) > 60);
      }
    return mask;
  };
  auto differing = [](const std::vector<bool>& a, const std::vector<bool>& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n;
  };
  for (const QImage* img : {&normal, &black, &red}) {
    EXPECT_EQ(img->size(), QSize(80, 60));
    const auto mask = arrow(*img);
    EXPECT_GT(std::count(mask.begin(), mask.end(), true), 300);  // an arrow, not a plain field
  }
  const auto normalArrow = arrow(normal), blackArrow = arrow(black);
  EXPECT_GT(differing(normalArrow, blackArrow), 200);  // the other way round...
  EXPECT_LT(differing(arrow(normal.mirrored(true, false)), blackArrow), 20);  // ...mirrored
  EXPECT_LT(differing(blackArrow, arrow(red)), 20);
  auto reddest = [](const QImage& img) {
    int best = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor c = img.pixelColor(x, y);
        best = std::max(best, c.red() - std::max(c.green(), c.blue()));
      }
    return best;
  };
  EXPECT_GT(reddest(red), 200);
  EXPECT_LT(reddest(black), 50);

  auto* key = qobject_cast<ImageKey*>(control("ButtSpindelDir"));
  ASSERT_TRUE(key);
  tap("ButtSpindelDir");  // reverse, blink phase off
  EXPECT_EQ(key->picture().toImage().convertToFormat(QImage::Format_RGB32), black);
}

// The second touch of a gloved double tap lands further away than Qt's few
// pixels; each key judges by time and distance itself. Events are sent to
// a lone key with chosen times and places.
TEST(TapKey, TellsFirstAndSecondTapsByTimeAndDistance) {
  const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
  struct Event {
    QEvent::Type type;
    QPoint pos;
    int atMs;
  };
  struct Case {
    const char* what;
    std::vector<Event> events;
    std::vector<std::string> expected;
  };
  const auto P = QEvent::MouseButtonPress;
  const auto D = QEvent::MouseButtonDblClick;
  const Case cases[] = {
      {"Qt's double click", {{P, {50, 50}, 0}, {D, {50, 50}, 100}}, {"click", "dbl"}},
      {"glove, 30 px apart", {{P, {50, 50}, 0}, {P, {80, 50}, 100}}, {"click", "dbl"}},
      {"glove, 39 px down", {{P, {50, 10}, 0}, {P, {50, 49}, 100}}, {"click", "dbl"}},
      {"too far apart", {{P, {10, 50}, 0}, {P, {55, 50}, 100}}, {"click", "click"}},
      {"too slow", {{P, {50, 50}, 0}, {P, {50, 50}, interval + 1}}, {"click", "click"}},
      {"third tap starts afresh",
       {{P, {50, 50}, 0}, {D, {50, 50}, 100}, {P, {50, 50}, 200}},
       {"click", "dbl", "click"}},
      {"double click without a first press here", {{D, {50, 50}, 0}}, {"click"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TouchLabel key(nullptr, TouchLabel::Placement::Centre);
    key.resize(120, 120);
    std::vector<std::string> got;
    QObject::connect(&key.taps(), &TapSignals::clicked, [&] { got.emplace_back("click"); });
    QObject::connect(&key.taps(), &TapSignals::doubleClicked, [&] { got.emplace_back("dbl"); });
    const unsigned long t0 = 100000;
    for (const Event& e : c.events) {
      QMouseEvent ev(e.type, QPointF(e.pos), key.mapToGlobal(QPointF(e.pos)), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
      ev.setTimestamp(t0 + static_cast<unsigned long>(e.atMs));
      QCoreApplication::sendEvent(&key, &ev);
      QMouseEvent up(QEvent::MouseButtonRelease, QPointF(e.pos), key.mapToGlobal(QPointF(e.pos)),
                     Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
      up.setTimestamp(t0 + static_cast<unsigned long>(e.atMs) + 1);
      QCoreApplication::sendEvent(&key, &up);
    }
    EXPECT_EQ(got, c.expected);
  }
}
