/*
 * Redraws a window from the panel's current view, touching the window itself only when its
 * WindowView has changed.
 */
#include "windows/aux_window.h"

#include <QCloseEvent>

AuxWindow::AuxWindow(Panel& panel, Qt::WindowFlags baseFlags)
    : QWidget(nullptr, baseFlags), m_panel(panel), m_baseFlags(baseFlags) {
  afterEvent = [this] { redraw(); };
}

void AuxWindow::redraw() {
  const PanelView& view = m_panel.view();
  redrawControls(view);
  const WindowView& now = windowView(view);
  // An empty m_drawnWindow differs from every view, so the first redraw always reaches ShowWindow.
  if (m_drawnWindow != now) {
    ShowWindow(this, m_baseFlags, now, m_drawnWindow ? &*m_drawnWindow : nullptr);
    m_drawnWindow = now;
  }
}

void AuxWindow::closeEvent(QCloseEvent* e) {
  // Its own exit key closes it, through the view.
  if (e->spontaneous()) e->ignore();
}
