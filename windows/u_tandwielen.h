// The gear-cutting window: a strip with previous/next tooth, the tooth and
// teeth counts (a double tap on the tooth opens the arc window) and an exit
// key. Shows the TandwielenView, forwards its keys
// and its 10 ms tick to the Panel. Shown only when the view says so.
#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "panel/panel.h"
#include "windows/bound_control.h"
#include "windows/widgets.h"

class TFrmTandwielen : public QWidget {
  Q_OBJECT
 public:
  explicit TFrmTandwielen(Panel& panel);

  static constexpr Qt::WindowFlags kBaseFlags = kTouchWindowFlags;

  // Runs after every forwarded event; the main window points it at its
  // redraw of all windows. Until then it redraws this window.
  std::function<void()> afterEvent;

  void redraw();

  // The 10 ms tick that greys the tooth keys while the feed runs. It has
  // nothing to show while the strip is hidden: it runs only while shown
  // (from startTimers() on). Its redraw is of this window alone, the only
  // one it changes.
  void startTimers();
  const QTimer& timerUpdateTandwielen() const { return m_timer; }
  void TimerUpdateTandwielenTimer();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  using Bound = BoundControl<QWidget, TandwielenView, ControlView>;
  void forward(void (Panel::*h)());

  Panel& m_panel;
  std::vector<Bound> m_bound;
  std::optional<WindowView> m_drawnWindow;
  QTimer m_timer;
  bool m_timersOn = false;
};
