#include "windows/touch_taps.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPointingDevice>
#include <QTouchEvent>
#include <algorithm>

#include "windows/widgets.h"

namespace {

// The top-level widget of a window that takes touch itself, or null. On X
// a touch comes to the control's own window where it has one (the value
// boxes, and with them their siblings): its top level decides.
QWidget* TouchWindow(QWindow* window) {
  QWidget* w = QWidget::find(window->winId());
  QWidget* top = w ? w->window() : nullptr;
  if (!top || (top->windowFlags() & kTouchWindowFlags) != kTouchWindowFlags) return nullptr;
  return top;
}

// What a finger at `global` would tap: a tappable control or a button.
QWidget* ControlAt(QWidget* top, QPointF global) {
  for (QWidget* w = top->childAt(top->mapFromGlobal(global).toPoint()); w && w != top;
       w = w->parentWidget()) {
    if (dynamic_cast<Tappable*>(w) || qobject_cast<QAbstractButton*>(w)) return w;
  }
  return nullptr;
}

bool Inside(QWidget* w, QPointF global) {
  return w->rect().contains(w->mapFromGlobal(global).toPoint());
}

}  // namespace

void TouchTaps::install() {
  // A child of the application: a later application gets a filter of its own.
  static QPointer<TouchTaps> filter;
  QCoreApplication* app = QCoreApplication::instance();
  if (filter || !app) return;
  filter = new TouchTaps;
  filter->setParent(app);
  app->installEventFilter(filter);
}

bool TouchTaps::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: break;
    default: return false;
  }
  auto* e = static_cast<QTouchEvent*>(event);
  if (!watched->isWindowType() ||
      e->pointingDevice()->type() != QInputDevice::DeviceType::TouchScreen)
    return false;
  auto* window = static_cast<QWindow*>(watched);
  // Fingers count in every window; only the touch windows' own are eaten, so
  // that Qt makes no mouse events of them.
  handle(window, e);
  if (!TouchWindow(window)) return false;
  e->accept();
  return true;
}

void TouchTaps::handle(QWindow* window, QTouchEvent* e) {
  if (e->type() == QEvent::TouchCancel) {
    cancel();
    return;
  }
  // A window's first finger: any finger still noted there lifted unseen
  // (its window was hidden under it, say).
  if (e->type() == QEvent::TouchBegin) {
    for (const Finger& f : m_fingers) {
      if (f.window == window && isTapFinger(f.device, f.id)) {
        showDown(false);
        m_control = nullptr;
      }
    }
    std::erase_if(m_fingers, [window](const Finger& f) { return f.window == window; });
  }
  const qint64 device = e->pointingDevice()->systemId();
  for (const QEventPoint& p : e->points()) {
    switch (p.state()) {
      case QEventPoint::State::Pressed:
        press(window, TouchWindow(window), device, p.id(), p.globalPosition(), e->timestamp());
        break;
      case QEventPoint::State::Updated: follow(device, p.id(), p.globalPosition()); break;
      case QEventPoint::State::Released: lift(device, p.id(), p.globalPosition()); break;
      default: break;
    }
  }
}

void TouchTaps::press(QWindow* window, QWidget* top, qint64 device, int id, QPointF global,
                      unsigned long timestamp) {
  std::erase_if(m_fingers, [](const Finger& f) { return !f.window || !f.window->isVisible(); });
  if (m_fingers.empty()) {
    m_spoiled = false;
    m_control = top ? ControlAt(top, global) : nullptr;
    m_device = device;
    m_id = id;
    m_downTime = timestamp;
    if (m_control) m_downPos = m_control->mapFromGlobal(global).toPoint();
    showDown(true);
  } else {
    m_spoiled = true;
    showDown(false);
  }
  m_fingers.push_back({device, id, window});
}

void TouchTaps::follow(qint64 device, int id, QPointF global) {
  if (isTapFinger(device, id)) showDown(!m_spoiled && Inside(m_control, global));
}

void TouchTaps::lift(qint64 device, int id, QPointF global) {
  std::erase_if(m_fingers,
                [device, id](const Finger& f) { return f.device == device && f.id == id; });
  const bool spoiled = m_spoiled;
  if (m_fingers.empty()) m_spoiled = false;
  if (!isTapFinger(device, id)) return;
  showDown(false);
  QWidget* control = m_control;
  m_control = nullptr;  // the handler below may open or close windows
  if (spoiled || !control->isEnabled() || !control->isVisible() || !Inside(control, global)) return;
  if (auto* button = qobject_cast<QAbstractButton*>(control))
    button->click();
  else if (auto* tappable = dynamic_cast<Tappable*>(control))
    tappable->taps().touchTap(m_downTime, m_downPos);
}

void TouchTaps::cancel() {
  showDown(false);
  m_control = nullptr;
  m_fingers.clear();
  m_spoiled = false;
}

// A button shows itself pressed while the finger that may tap it is on it.
void TouchTaps::showDown(bool down) {
  if (auto* button = qobject_cast<QAbstractButton*>(m_control.data())) button->setDown(down);
}

bool TouchTaps::isTapFinger(qint64 device, int id) const {
  return m_control && m_device == device && m_id == id;
}
