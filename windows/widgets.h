// Small widgets of the panel windows and the helpers that draw a
// ControlView / WindowView onto them. The widgets hold no panel rules: they
// report taps and show what the view says.
#pragma once

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPoint>
#include <QRegion>
#include <QWidget>

#include "core/cue.h"
#include "core/panel_view.h"
#include "windows/screen_place.h"
#include "windows/touch_taps.h"

// The touch windows (all but the diagnose window): no frame, no keyboard
// focus. They take no typed input, and Qt asks the X server for the focus,
// with a round trip, on every press in a window that may take it but does
// not hold it; the next command frame would wait behind that.
inline constexpr Qt::WindowFlags kTouchWindowFlags =
    Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;

// Arial at a character height in pixels (the layouts give pixel heights).
QFont ArialPx(int pixels, bool bold);

// clDefault and clScrollBar resolve here; every other Color is its RGB.
QColor ToQColor(const Color& c);
// The neutral grey of clScrollBar: clearly apart from lime, orange, yellow.
inline constexpr QRgb kScrollBarGrey = 0xFFC8C8C8;

// Fills the widget's background with `colour` (the panel windows' blue).
void FillBackground(QWidget* w, const Color& colour);

// Tells a first tap from the second tap of a double tap on one control.
// Qt's own double-click detection allows only a few pixels between the two
// touches, too little for a gloved finger, and it may hand the second touch
// to a neighbouring control; so each control judges for itself from the
// event times and places.
class TapTracker {
 public:
  enum class Tap { First, Second };
  // Largest distance between the two touches of a double tap, in pixels.
  static constexpr int kDistance = 40;

  Tap press(unsigned long timestampMs, QPoint pos);

 private:
  bool m_armed = false;
  unsigned long m_time = 0;
  QPoint m_pos;
};

// The taps of one control as signals: clicked() for a first tap,
// doubleClicked() for the second tap of a quick double tap (never a second
// clicked() for it). Only the primary button (or a finger) taps.
class TapSignals : public QObject {
  Q_OBJECT
 public:
  // A press or double-click event of the control.
  void tap(QMouseEvent* e);
  // A finger lifted on the control (windows/touch_taps.h), judged by when
  // and where it came down.
  void touchTap(unsigned long downTimestampMs, QPoint downPos);

 signals:
  void clicked();
  void doubleClicked();

 private:
  void emitTap(TapTracker::Tap tap);

  TapTracker m_tracker;
};

// The one base of every tappable widget, beside its Qt base class: the
// window binds taps through it, whatever the widget is.
// Touch reaches it through TouchTaps, which the first one installs.
class Tappable {
 public:
  Tappable() { TouchTaps::install(); }
  virtual ~Tappable() = default;
  TapSignals& taps() { return m_taps; }

 private:
  TapSignals m_taps;
};

// A Qt widget whose presses go to its tap signals, and only there: the base
// class never sees them, so a tap places no caret and selects no text.
template <class Widget>
class TappableWidget : public Widget, public Tappable {
 public:
  using Widget::Widget;

 protected:
  void mousePressEvent(QMouseEvent* e) override { taps().tap(e); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { taps().tap(e); }
};

// Opaque text field that reacts to taps. It may carry a cue mark
// (core/cue.h): a frame just inside its edge, white on a dark face and
// black on a light one, drawn over the face; the captions and digits of
// the controls that carry one keep clear of that band.
class TapLabel : public TappableWidget<QLabel> {
  Q_OBJECT
 public:
  explicit TapLabel(QWidget* parent);

  static constexpr int kMarkWidth = 4;
  // The dashed frame: dashes and gaps along each edge, from its corners.
  static constexpr int kDash = 12, kGap = 8;
  void setMark(Mark mark);
  Mark mark() const { return m_mark; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  // Where the mark lies, empty without one; and its colour.
  QRegion markRegion() const;
  QColor markColour() const;

 private:
  Mark m_mark = Mark::None;
};

// A touch key: text centred horizontally, at the top or centred vertically.
class TouchLabel : public TapLabel {
  Q_OBJECT
 public:
  enum class Placement { Top, Centre };
  TouchLabel(QWidget* parent, Placement placement, bool wordWrap = false);
};

// Static text: centred horizontally, drawn from the top (value boxes, the
// preview, the clock, the feed rate).
class StaticText : public TapLabel {
  Q_OBJECT
 public:
  explicit StaticText(QWidget* parent);
};

// A box that takes the entry on a tap: its caption at the top in white,
// its value at the bottom. The caption passes taps on to the box.
class FieldBox : public StaticText {
  Q_OBJECT
 public:
  FieldBox(QWidget* parent, const QString& caption);

 protected:
  void resizeEvent(QResizeEvent* e) override;
};

// A picture key: draws its picture from the top-left corner, neither
// stretched nor centred; greyed by the style when disabled.
class ImageKey : public TappableWidget<QWidget> {
  Q_OBJECT
 public:
  explicit ImageKey(QWidget* parent);
  void setPicture(const QPixmap& picture);
  const QPixmap& picture() const { return m_picture; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QPixmap m_picture;
};

// The error line: a read-only, borderless line that takes no focus and
// reports taps instead of selecting text.
class ErrorLine : public TappableWidget<QLineEdit> {
  Q_OBJECT
 public:
  explicit ErrorLine(QWidget* parent);
};

// Draws `now` onto a control, touching only what differs from `before`
// (everything when `before` is null). Text goes to labels, line edits,
// buttons and group-box titles, in the panel's language (ShownText; a value
// box's digits as they are); colours to the roles that widget paints with.
// The disabled text colour stays the style's, so disabled controls get Qt's
// standard disabled look.
void ShowControl(QWidget* w, const ControlView& now, const ControlView* before);

// Places, titles (in the panel's language), styles and shows or hides a
// top-level window as `now` says, touching only what differs from `before`.
// `baseFlags` are the window's flags without the stay-on-top hint.
void ShowWindow(QWidget* w, Qt::WindowFlags baseFlags, const WindowView& now,
                const WindowView* before);

// Sets the pointer shape: none over the touch screen, or the arrow.
void ShowCursor(QWidget* w, bool hidden);
