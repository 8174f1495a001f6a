// A finger on the touch windows (kTouchWindowFlags), taken in one place.
//
// Left to Qt, a touch becomes mouse events from its first finger, and our
// controls act on the press: a gloved finger that slides off a key has
// pressed it all the same, and a palm acts through whichever finger Qt
// follows. So touch on these windows never becomes mouse events; instead:
//   - a control acts once, when the finger lifts on it, however long it was
//     held; a finger lifted off the control it came down on does nothing,
//     as a button does;
//   - while a second finger is on the screen nothing acts, until every
//     finger is up (a palm is no tap);
//   - the double tap is judged as a mouse's (TapTracker): the same interval
//     and distance, from one touch-down to the next.
// The mouse keeps its own road (TapSignals::tap). Other windows (the
// diagnose window, with its edit boxes) keep Qt's handling.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <cstdint>
#include <vector>

class QTouchEvent;

class TouchTaps : public QObject {
  Q_OBJECT
 public:
  // Puts the filter on the application, once; every tappable control calls it.
  static void install();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Finger {
    qint64 device;
    int id;
    QPointer<QWindow> window;
  };

  void handle(QWindow* window, QTouchEvent* e);
  void press(QWindow* window, QWidget* top, qint64 device, int id, QPointF global,
             unsigned long timestamp);
  void lift(qint64 device, int id, QPointF global);
  void follow(qint64 device, int id, QPointF global);
  void cancel();
  void showDown(bool down);
  bool isTapFinger(qint64 device, int id) const;

  std::vector<Finger> m_fingers;  // on the screen now, in any window
  bool m_spoiled = false;         // a second finger came since the screen was free
  // The control under the first finger, and where and when it came down.
  QPointer<QWidget> m_control;
  qint64 m_device = 0;
  int m_id = -1;
  QPoint m_downPos;
  unsigned long m_downTime = 0;
};
