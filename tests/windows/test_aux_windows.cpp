// The diagnose and gear-cutting windows through their widgets: opening and
// closing from the main panel, their keys, and that redraws never come back
// as changes.
#include <QCheckBox>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

#include "support/window_fixture.h"

namespace {

void Press(QWidget* w) {
  ASSERT_TRUE(w);
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

bool OnTop(const QWidget* w) { return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

}  // namespace

TEST_F(UiTest, PreviewDoubleTapOpensDiagnoseAndTerugClosesIt) {
  start();
  doubleTap("TbxPreview");
  EXPECT_TRUE(diagnose->isVisible());
  EXPECT_EQ(diagnose->pos(), QPoint(100, 100));
  EXPECT_TRUE(OnTop(diagnose.get()));
  EXPECT_TRUE(main->isVisible()) << "a style change must not hide the panel";
  EXPECT_FALSE(OnTop(main.get()));

  sound.Clear();
  Press(control("ButtHide"));
  EXPECT_FALSE(diagnose->isVisible());
  EXPECT_TRUE(OnTop(main.get()));
  EXPECT_TRUE(main->isVisible());
  EXPECT_EQ(sound.events, Sounds{"click"});
}

TEST_F(UiTest, TypedCalibrationChangesTheFactorAtEveryKeystroke) {
  start();
  doubleTap("TbxPreview");
  auto* cal = qobject_cast<QLineEdit*>(control("TbxCalY"));
  ASSERT_TRUE(cal);
  cal->setFocus();
  cal->selectAll();
  std::vector<double> seen;
  QObject::connect(cal, &QLineEdit::textChanged,
                   [&] { seen.push_back(panel->state().YStepsPerMicron); });
  QTest::keyClicks(cal, "12.5");
  EXPECT_EQ(seen, (std::vector<double>{1, 12, 12, 12.5}));
  EXPECT_EQ(panel->view().diagnose.TbxCalY, "12.5");

  // The redraw after each key must leave the caret where the typing is.
  QTest::keyClick(cal, Qt::Key_Home);
  QTest::keyClicks(cal, "3");
  EXPECT_EQ(cal->text(), "312.5");
  EXPECT_EQ(panel->state().YStepsPerMicron, 312.5);
  EXPECT_TRUE(sound.events.size() == 1) << "only the opening click";
}

TEST_F(UiTest, CheckBoxesForwardTheTechniciansChangesButNotRedraws) {
  start();
  doubleTap("TbxPreview");
  sound.Clear();
  auto* fake = qobject_cast<QCheckBox*>(control("CbxFakeMode"));
  auto* alt = qobject_cast<QCheckBox*>(control("CbxDiagnose"));
  ASSERT_TRUE(fake && alt);

  Press(fake);
  EXPECT_TRUE(fake->isChecked());
  EXPECT_EQ(panel->state().FakeMode, 1);
  Press(alt);
  EXPECT_EQ(link.connects.back().first, "127.0.0.2");
  EXPECT_EQ(sound.Take(), (Sounds{"click", "click"}));

  // A view written elsewhere is drawn without running the handlers again.
  PanelScenarios::FakeModeBoxUntickedInView(*panel);
  main->redrawAll();
  EXPECT_FALSE(fake->isChecked());
  EXPECT_EQ(panel->state().FakeMode, 1);
  EXPECT_TRUE(sound.events.empty());

  Press(alt);
  EXPECT_EQ(link.connects.back().first, "127.0.0.1");
}

TEST_F(UiTest, OpslaanWritesTheCalibrationFile) {
  start();
  doubleTap("TbxPreview");
  Press(control("ButtOpslaan"));
  EXPECT_TRUE(QFileInfo::exists(dir.filePath(CalFileName)));
}

// The hour meters and the alarm list as the view has them; the list is
// drawn when the window opens, newest first, inside the window.
TEST_F(UiTest, DiagnoseShowsTheHourMetersAndTheAlarmsNewestFirst) {
  start();
  for (const int code : {73, 5, 0}) {
    StatusFrame f;
    f.error = static_cast<uint8_t>(code);
    statusFrame(f);
  }
  main->TimerSendMessageTimer();
  auto* list = qobject_cast<QListWidget*>(control("LbxAlarmen"));
  ASSERT_TRUE(list);
  doubleTap("TbxPreview");
  const DiagnoseView& v = panel->view().diagnose;
  ASSERT_EQ(v.LbxAlarmen.size(), 2u);
  ASSERT_EQ(list->count(), 2);
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(list->item(i)->text().toStdString(), v.LbxAlarmen[static_cast<std::size_t>(i)]);
  EXPECT_TRUE(list->item(0)->text().endsWith("5 Nood STOP is ingedrukt"));
  EXPECT_TRUE(list->item(1)->text().endsWith("73 Overstroom KoelPomp"));
  for (const char* box : {"TbxUrenAan", "TbxUrenLink", "TbxUrenSpindel", "TbxUrenVoeding"})
    EXPECT_EQ(text(box), "0:00:00") << box;
  EXPECT_TRUE(QRect(QPoint(0, 0), diagnose->size()).contains(list->geometry()));
}

TEST_F(UiTest, DiagnoseKeyboardFocusOnlyAmongCalibrationEdit2AndFakeMode) {
  start();
  std::vector<QString> focusable;
  for (QWidget* w : diagnose->findChildren<QWidget*>())
    if (w->focusPolicy() != Qt::NoFocus) focusable.push_back(w->objectName());
  std::sort(focusable.begin(), focusable.end());
  EXPECT_EQ(focusable,
            (std::vector<QString>{"CbxFakeMode", "Edit2", "TbxCalD", "TbxCalS", "TbxCalY"}));

  std::vector<QString> chain;
  QWidget* w = control("TbxCalY");
  for (int i = 0; i < 5 && w; ++i) {
    chain.push_back(w->objectName());
    do w = w->nextInFocusChain();
    while (w->focusPolicy() == Qt::NoFocus);
  }
  EXPECT_EQ(chain, (std::vector<QString>{"TbxCalY", "TbxCalD", "TbxCalS", "Edit2", "CbxFakeMode"}));
}

TEST_F(UiTest, GearWindowOpensFromTheRBoxStepsTeethAndCloses) {
  start();
  tap("ButtVoedingMode");  // Num
  tap("Butt2");
  tap("Butt4");
  doubleTap("TbxRval");
  ASSERT_TRUE(tandwielen->isVisible());
  EXPECT_EQ(tandwielen->pos(), QPoint(150, 662));
  EXPECT_TRUE(OnTop(tandwielen.get()));
  EXPECT_TRUE(main->isVisible());
  EXPECT_FALSE(OnTop(main.get()));
  EXPECT_EQ(text("TbxTandTeMaken"), "001");
  EXPECT_EQ(text("TbxAantalTanden"), "024");

  // Grey from the tap until its start has gone out and been answered.
  const auto answered = [this] {
    EXPECT_FALSE(control("ButtVorigeTand")->isEnabled());
    main->TimerSendMessageTimer();
    statusFrame();
    statusFrame();
    EXPECT_TRUE(control("ButtVorigeTand")->isEnabled());
  };
  statusFrame();
  Press(control("ButtVolgendeTand"));
  EXPECT_EQ(text("TbxTandTeMaken"), "002");
  EXPECT_EQ(text("TbxPreview"), QString::fromStdString(panel->view().main.TbxPreview.text));
  EXPECT_EQ(panel->state().DoelPositie, 15000);
  answered();
  Press(control("ButtVorigeTand"));
  answered();
  Press(control("ButtVorigeTand"));
  answered();
  EXPECT_EQ(text("TbxTandTeMaken"), "024");

  // The 10 ms tick greys the tooth keys while the feed runs.
  PanelScenarios::FeedRunning(*panel, true);
  tandwielen->TimerUpdateTandwielenTimer();
  for (const char* name : {"ButtVorigeTand", "ButtVolgendeTand", "TbxTandTeMaken"})
    EXPECT_FALSE(control(name)->isEnabled()) << name;
  EXPECT_TRUE(control("ButtExit")->isEnabled());
  Press(control("ButtVolgendeTand"));  // greyed: no effect
  EXPECT_EQ(text("TbxTandTeMaken"), "024");
  PanelScenarios::FeedRunning(*panel, false);
  tandwielen->TimerUpdateTandwielenTimer();
  EXPECT_TRUE(control("ButtVolgendeTand")->isEnabled());

  Press(control("ButtExit"));
  EXPECT_FALSE(tandwielen->isVisible());
  EXPECT_TRUE(OnTop(main.get()));
  EXPECT_TRUE(main->isVisible());
}

// ---- the pattern windows

namespace {

constexpr QRgb kPanelBlue = 0xFF0080FF, kFieldBlack = 0xFF000000, kCaptionWhite = 0xFFFFFFFF,
               kDigitRed = 0xFFFF0000;

// Every pixel of `rect` in `image` that has `colour`.
int Count(const QImage& image, QRect rect, QRgb colour) {
  int n = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x) n += image.pixel(x, y) == colour;
  return n;
}

}  // namespace

class PatternUiTest : public UiTest {
 protected:
  // A live link, Num mode, N typed, and a double tap on the X value box.
  void openHoleCircle(const char* holes) {
    start();
    statusFrame();
    tap("ButtVoedingMode");
    for (const char* c = holes; *c; ++c) tap(std::string("Butt").append(1, *c).c_str());
    doubleTap("TbxXval");
  }
  // Clears the entry, types digits and taps a pattern field with them.
  void fill(const char* digits, const char* field) {
    tap("ButtClr");
    for (const char* c = digits; *c; ++c) tap(std::string("Butt").append(1, *c).c_str());
    tap(field);
  }
  QWidget* holeCircle() { return &main->gatencirkel(); }
  QWidget* arc() { return &main->deling(); }
};

TEST_F(PatternUiTest, HoleCircleOpensFromTheXBoxAndStepsTapByTap) {
  openHoleCircle("4");
  ASSERT_TRUE(holeCircle()->isVisible());
  EXPECT_EQ(holeCircle()->pos(), QPoint(592, 492));
  EXPECT_TRUE(OnTop(holeCircle()));
  EXPECT_FALSE(OnTop(main.get()));
  EXPECT_TRUE(main->isVisible());
  EXPECT_EQ(text("TbxAantalGaten"), "004");
  EXPECT_EQ(text("TbxGatNummer"), "001");

  fill("20", "TbxDiameter");
  EXPECT_EQ(text("TbxDiameter"), "+020.000");
  sound.Clear();
  Press(control("ButtGatStap"));
  EXPECT_EQ(sound.Take(), Sounds{"click"});
  EXPECT_EQ(panel->state().ActieveAs, AxX);
  EXPECT_EQ(panel->state().DoelPositie, 10000);
  EXPECT_EQ(text("TbxPreview"), "+010.000");
  // Grey until the start has gone out and the controller answered.
  EXPECT_FALSE(control("ButtGatStap")->isEnabled());
  Press(control("ButtGatStap"));
  EXPECT_TRUE(sound.events.empty()) << "a grey key takes no tap";
  main->TimerSendMessageTimer();
  statusFrame();
  statusFrame();
  ASSERT_TRUE(control("ButtGatStap")->isEnabled());
  EXPECT_EQ(qobject_cast<QPushButton*>(control("ButtGatStap"))->text(), "Stap Y");

  Press(control("ButtGatExit"));
  EXPECT_FALSE(holeCircle()->isVisible());
  EXPECT_TRUE(OnTop(main.get()));
}

TEST_F(PatternUiTest, TheArcWindowOpensFromTheStripsToothBox) {
  start();
  tap("ButtVoedingMode");
  tap("Butt6");
  doubleTap("TbxRval");
  ASSERT_TRUE(tandwielen->isVisible());
  doubleTap("TbxTandTeMaken");
  ASSERT_TRUE(arc()->isVisible());
  EXPECT_EQ(arc()->pos(), QPoint(592, 652));
  EXPECT_TRUE(OnTop(arc()));
  fill("90", "TbxBoog");
  EXPECT_EQ(text("TbxBoog"), "+090.000");
  Press(control("ButtVolgendeTand"));
  EXPECT_EQ(text("TbxPreview"), "+018.000");  // 90 over 5 steps
  Press(control("ButtBoogKlaar"));
  EXPECT_FALSE(arc()->isVisible());
  EXPECT_TRUE(tandwielen->isVisible());
}

// The two windows lie beside the six value boxes, never over them, and
// every key and box in them is at least 75 px both ways for a glove.
TEST_F(PatternUiTest, PatternWindowsLeaveTheValueBoxesFreeAndHaveGloveSizedKeys) {
  start();  // placed at start, shown only when opened
  for (QWidget* window : {holeCircle(), arc()}) {
    SCOPED_TRACE(window->objectName().toStdString());
    const QRect onScreen(window->pos(), window->size());
    for (const char* box : {"TbxXval", "TbxYval", "TbxZval", "TbxDval", "TbxRval", "TbxSval"}) {
      QWidget* w = control(box);
      const QRect boxOnScreen(main->pos() + w->pos(), w->size());
      EXPECT_FALSE(onScreen.intersects(boxOnScreen)) << box;
    }
    EXPECT_TRUE(QRect(main->pos(), main->size()).contains(onScreen)) << "over the panel";
    for (QWidget* key : window->findChildren<QWidget*>()) {
      if (!qobject_cast<QPushButton*>(key) && !qobject_cast<FieldBox*>(key)) continue;
      EXPECT_GE(key->width(), 75) << key->objectName().toStdString();
      EXPECT_GE(key->height(), 75) << key->objectName().toStdString();
    }
  }
}

// The open strip as drawn: the panel's blue, black boxes with white
// captions over red digits, the gear strip's fonts.
TEST_F(PatternUiTest, TheOpenHoleCircleAsDrawn) {
  openHoleCircle("6");
  fill("50", "TbxDiameter");
  const QImage shot = holeCircle()->grab().toImage();
  ASSERT_EQ(shot.size(), QSize(428, 245));
  EXPECT_EQ(shot.pixel(1, 1), kPanelBlue);
  EXPECT_EQ(shot.pixel(107, 40), kPanelBlue);  // between two boxes
  for (const char* name : {"TbxDiameter", "TbxMiddenX", "TbxMiddenY", "TbxStartHoek"}) {
    SCOPED_TRACE(name);
    const QRect box = control(name)->geometry();
    EXPECT_EQ(shot.pixel(box.topLeft() + QPoint(2, 2)), kFieldBlack);
    EXPECT_GT(Count(shot, QRect(box.left(), box.top(), box.width(), 30), kCaptionWhite), 20);
    EXPECT_GT(Count(shot, QRect(box.left(), box.top() + 40, box.width(), 35), kDigitRed), 20);
    EXPECT_EQ(Count(shot, QRect(box.left(), box.top(), box.width(), 30), kDigitRed), 0);
  }
  const QRect number = control("TbxGatNummer")->geometry();
  EXPECT_GT(Count(shot, number, kDigitRed), 200);
  EXPECT_EQ(control("TbxGatNummer")->font().pixelSize(), 67);
  EXPECT_EQ(control("ButtVorigGat")->font().pixelSize(), 85);
  EXPECT_EQ(control("LabelVan")->palette().color(QPalette::WindowText).rgb(), kCaptionWhite);
  const QByteArray out = qgetenv("TARNEX_SCREENSHOT_STRIP");
  if (!out.isEmpty()) {
    EXPECT_TRUE(shot.save(QString::fromLocal8Bit(out), "PNG"));
  }
}

// The main panel with no pattern open is the panel it was: a circle opened
// and closed leaves no pixel changed once the entry is typed again.
TEST_F(PatternUiTest, TheMainPanelIsUnchangedOnceThePatternIsClosed) {
  start();
  statusFrame();
  tap("ButtVoedingMode");
  tap("Butt4");
  const QImage before = main->grab().toImage();
  doubleTap("TbxXval");
  ASSERT_TRUE(holeCircle()->isVisible());
  EXPECT_NE(main->grab().toImage(), before) << "Abs and Rel are off while it is open";
  Press(control("ButtGatExit"));
  tap("ButtClr");
  tap("Butt4");
  EXPECT_EQ(main->grab().toImage(), before);
}

// With no pattern open the panel at start is, pixel for pixel, the golden
// picture docs/panel.png, drawn before the pattern windows existed. Text
// edges may be shaded a little apart once other glyphs were drawn in the
// process.
TEST_F(PatternUiTest, TheMainPanelAtStartIsTheGoldenPicture) {
  start();
  const QImage golden(QString::fromLocal8Bit(qgetenv("TARNEX_SOURCE_DIR")) + "/docs/panel.png");
  ASSERT_FALSE(golden.isNull());
  const QImage shot = main->grab().toImage();
  ASSERT_EQ(shot.size(), golden.size());
  auto near = [](QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 40 && std::abs(qGreen(a) - qGreen(b)) <= 40 &&
           std::abs(qBlue(a) - qBlue(b)) <= 40;
  };
  int differ = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (!near(shot.pixel(x, y), golden.pixel(x, y)) && differ++ < 5)
        ADD_FAILURE() << "at " << x << "," << y;
  EXPECT_EQ(differ, 0);
}
