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

  Press(control("ButtVolgendeTand"));
  EXPECT_EQ(text("TbxTandTeMaken"), "002");
  EXPECT_EQ(text("TbxPreview"), QString::fromStdString(panel->view().main.TbxPreview.text));
  EXPECT_EQ(panel->state().DoelPositie, 15000);
  Press(control("ButtVorigeTand"));
  Press(control("ButtVorigeTand"));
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
