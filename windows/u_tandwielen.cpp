/*
 * Builds the strip's controls and runs a repeating timer whose tick goes to the Panel and then
 * redraws this window. The timer needs both startTimers() to have been called and the window to be
 * visible; startTimers(), showEvent() and hideEvent() together keep that rule.
 */
#include "windows/u_tandwielen.h"

TFrmTandwielen::TFrmTandwielen(Panel& panel) : AuxTouchWindow(panel) {
  setObjectName(QStringLiteral("FrmTandwielen"));
  setFixedSize(Px(QSize(428, 82)));

  using T = TandwielenView;
  key("ButtVorigeTand", {5, 4, 75, 75}, 85, &T::ButtVorigeTand, &Panel::ButtVorigeTandClick);
  key("ButtVolgendeTand", {88, 4, 75, 75}, 85, &T::ButtVolgendeTand, &Panel::ButtVolgendeTandClick);
  StaticText* tooth = number("TbxTandTeMaken", {170, 4, 129, 74}, 67, &T::TbxTandTeMaken);
  // A double tap on the tooth box opens the arc of the teeth.
  connect(&tooth->taps(), &TapSignals::clicked, this,
          [this] { forward(&Panel::TbxTandTeMakenClick); });
  connect(&tooth->taps(), &TapSignals::doubleClicked, this,
          [this] { forward(&Panel::TbxTandTeMakenDblClick); });
  addLabel(QT_TR_NOOP("van"), {312, 4}, "Label1");
  number("TbxAantalTanden", {304, 35, 58, 35}, 32, &T::TbxAantalTanden);
  key("ButtExit", {369, 13, 50, 55}, 21, &T::ButtExit, &Panel::ButtExitClick);

  m_timer.setInterval(10);
  connect(&m_timer, &QTimer::timeout, this, &TFrmTandwielen::TimerUpdateTandwielenTimer);
}

void TFrmTandwielen::startTimers() {
  // Set even while hidden, so that the next showEvent() starts the timer.
  m_timersOn = true;
  if (isVisible()) m_timer.start();
}

void TFrmTandwielen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (m_timersOn) m_timer.start();
}

void TFrmTandwielen::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  // m_timersOn stays set, so showing the strip again resumes the tick.
  m_timer.stop();
}

void TFrmTandwielen::TimerUpdateTandwielenTimer() {
  // The Panel goes first, so that the redraw shows what this tick changed.
  m_panel.TimerUpdateTandwielenTimer();
  redraw();
}
