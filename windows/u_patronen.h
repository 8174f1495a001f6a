// The two pattern windows: the hole circle (four boxes that take the entry,
// the hole k of N and the step key) and the gear strip's companion with the
// arc and start angle of its teeth. Each shows its view of the panel and
// forwards its taps to the Panel; shown only when the view says so.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "panel/panel.h"
#include "windows/bound_control.h"
#include "windows/widgets.h"

class FieldBox;

class TFrmGatencirkel : public QWidget {
  Q_OBJECT
 public:
  explicit TFrmGatencirkel(Panel& panel);
  static constexpr Qt::WindowFlags kBaseFlags = kTouchWindowFlags;

  // Runs after every forwarded tap; the main window points it at its
  // redraw of all windows. Until then it redraws this window.
  std::function<void()> afterEvent;
  void redraw();

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  using Bound = BoundControl<QWidget, GatencirkelView, ControlView>;
  void forward(void (Panel::*h)());

  Panel& m_panel;
  std::vector<Bound> m_bound;
  std::optional<WindowView> m_drawnWindow;
};

class TFrmDeling : public QWidget {
  Q_OBJECT
 public:
  explicit TFrmDeling(Panel& panel);
  static constexpr Qt::WindowFlags kBaseFlags = kTouchWindowFlags;

  std::function<void()> afterEvent;
  void redraw();

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  using Bound = BoundControl<QWidget, DelingView, ControlView>;
  void forward(void (Panel::*h)());

  Panel& m_panel;
  std::vector<Bound> m_bound;
  std::optional<WindowView> m_drawnWindow;
};
