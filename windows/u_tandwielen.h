// The gear-cutting window: a strip with previous/next tooth, the tooth and
// teeth counts (a double tap on the tooth opens the arc window) and an exit
// key. Shows the TandwielenView, forwards its keys
// and its 10 ms tick to the Panel. Shown only when the view says so.
#pragma once

#include <QTimer>

#include "windows/aux_window.h"

class TFrmTandwielen : public AuxTouchWindow<TandwielenView, &PanelView::tandwielen> {
  Q_OBJECT
 public:
  explicit TFrmTandwielen(Panel& panel);

  // The 10 ms tick that greys the tooth keys while the feed runs. It has
  // nothing to show while the strip is hidden: it runs only while shown
  // (from startTimers() on). Its redraw is of this window alone, the only
  // one it changes.
  void startTimers();
  const QTimer& timerUpdateTandwielen() const { return m_timer; }
  void TimerUpdateTandwielenTimer();

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  QTimer m_timer;
  bool m_timersOn = false;
};
