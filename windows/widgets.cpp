/*
 * Shows view data on Qt widgets and reports presses on them as first or second taps. A mouse press
 * through tap and a lifted finger through touchTap ask the same TapTracker of the control, and
 * emitTap turns its answer into a signal. In the other direction ShowControl and ShowWindow write
 * the differences between two views to the widget, so the caller has to pass the view shown last,
 * or null.
 */
#include "windows/widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOption>
#include <QWindow>
#include <cmath>

#include "core/shown_text.h"
#include "windows/screen_place.h"
#include "windows/value_text.h"

QFont ArialPx(int pixels, bool bold) {
  QFont f(QStringLiteral("Arial"));
  // Qt refuses a pixel size of zero or less, so the result is raised to at least 1.
  f.setPixelSize(std::max(1, Px(pixels)));
  f.setBold(bold);
  return f;
}

QColor ToQColor(const Color& c) {
  switch (c.kind) {
    case Color::Default: return QApplication::palette().color(QPalette::Button);
    case Color::ScrollBar: return QColor::fromRgb(kScrollBarGrey);
    case Color::Rgb: break;
  }
  return QColor(c.r, c.g, c.b);
}

void FillBackground(QWidget* w, const Color& colour) {
  w->setAutoFillBackground(true);
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, ToQColor(colour));
  w->setPalette(pal);
}

// A press is a second tap only while a first one is armed, near it and within Qt's double-click
// interval. One that comes too late or too far off becomes a new first tap with its own time and
// place, so it can still pair with the next.
TapTracker::Tap TapTracker::press(unsigned long timestampMs, QPoint pos) {
  const auto interval =
      static_cast<unsigned long>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
  const QPoint d = pos - m_pos;
  const int distance = Px(kDistance);
  // Squares are compared, and the limit itself counts: with a distance of 40, an offset of 24
  // across and 32 down gives 576 + 1024 = 1600, which is near.
  const bool near = d.x() * d.x() + d.y() * d.y() <= distance * distance;
  // The times are unsigned, so their order is checked before the subtraction, which would wrap for
  // an earlier timestamp.
  if (m_armed && timestampMs >= m_time && timestampMs - m_time <= interval && near) {
    m_armed = false;  // a third tap starts afresh
    return Tap::Second;
  }
  m_armed = true;
  m_time = timestampMs;
  m_pos = pos;
  return Tap::First;
}

// Only the primary button (or a finger, which Qt reports as it) taps.
void TapSignals::tap(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  e->accept();
  emitTap(m_tracker.press(e->timestamp(), e->position().toPoint()));
}

void TapSignals::touchTap(unsigned long downTimestampMs, QPoint downPos) {
  emitTap(m_tracker.press(downTimestampMs, downPos));
}

void TapSignals::emitTap(TapTracker::Tap tap) {
  if (tap == TapTracker::Tap::First)
    emit clicked();
  else
    emit doubleClicked();
}

TapLabel::TapLabel(QWidget* parent) : TappableWidget(parent) {
  setAutoFillBackground(true);
  // Keeps text that looks like markup from being read as rich text.
  setTextFormat(Qt::PlainText);
  setFocusPolicy(Qt::NoFocus);
}

void TapLabel::setMark(Mark mark) {
  if (mark == m_mark) return;
  m_mark = mark;
  update();
}

void TapLabel::paintEvent(QPaintEvent* e) {
  QLabel::paintEvent(e);
  if (m_mark == Mark::None) return;
  QPainter p(this);
  p.setClipRegion(e->region());
  for (const QRect& r : markRegion()) p.fillRect(r, markColour());
}

QRegion TapLabel::markRegion() const {
  if (m_mark == Mark::None) return {};
  const int w = width(), h = height(), k = std::max(1, Px(kMarkWidth));
  const int dash = std::max(1, Px(kDash)), gap = std::max(1, Px(kGap));
  // The ring between the edge and a rectangle k smaller on each side. In a widget no wider or no
  // higher than 2 * k the inner rectangle is empty and the ring is the whole widget.
  const QRegion band = QRegion(rect()) - QRegion(rect().adjusted(k, k, -k, -k));
  if (m_mark == Mark::Frame) return band;
  // Dashes from each corner along both edges, so that the corners are
  // always drawn and the pattern reads the same on every edge.
  QRegion dashes;
  // The top edge runs right from the top left, the bottom edge left from the bottom right. With
  // width 100, dash 12 and gap 8, the top dashes start at 0, 20, 40, 60, 80 and the bottom ones at
  // 88, 68, 48, 28, 8.
  for (int x = 0; x < w; x += dash + gap) {
    dashes += QRect(x, 0, dash, k);
    dashes += QRect(w - x - dash, h - k, dash, k);
  }
  // The left edge runs up from the bottom left and the right edge down from the top right, so each
  // corner starts the dashes of one edge.
  for (int y = 0; y < h; y += dash + gap) {
    dashes += QRect(0, h - y - dash, k, dash);
    dashes += QRect(w - k, y, k, dash);
  }
  // Cuts a last dash that runs past the widget: at width 90 the top dash from 80 to 91 ends at 89.
  return dashes & band;
}

QColor TapLabel::markColour() const {
  // White or black, whichever stands out more from the face in lightness
  // (WCAG's contrast): white on the value boxes' black, black on the keys.
  const auto linear = [](int c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  const QColor face = palette().color(backgroundRole());
  const double lightness =
      0.2126 * linear(face.red()) + 0.7152 * linear(face.green()) + 0.0722 * linear(face.blue());
  // White's contrast on the face against black's. A black face gives 21 against 1 and takes white;
  // pure red, with lightness 0.2126, gives about 4.0 against 5.3 and takes black. A tie goes to
  // black.
  return (1.05 / (lightness + 0.05) > (lightness + 0.05) / 0.05) ? QColor(Qt::white)
                                                                 : QColor(Qt::black);
}

TouchLabel::TouchLabel(QWidget* parent, Placement placement, bool wordWrap) : TapLabel(parent) {
  setAlignment(Qt::AlignHCenter |
               (placement == Placement::Centre ? Qt::AlignVCenter : Qt::AlignTop));
  setWordWrap(wordWrap);
}

StaticText::StaticText(QWidget* parent) : TapLabel(parent) {
  setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

FieldBox::FieldBox(QWidget* parent, const QString& caption) : StaticText(parent) {
  setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  setContentsMargins(0, 0, 0, Px(8));
  // The caption is a child label, so setting the box's own text changes the value alone.
  // resizeEvent finds it again by its object name and gives it the box's width.
  auto* label = new QLabel(caption, this);
  label->setObjectName(QStringLiteral("caption"));
  label->setFont(ArialPx(21, true));
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  QPalette white = label->palette();
  white.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(white);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  label->setGeometry(Px(QRect(0, 4, 0, 26)));
}

void FieldBox::resizeEvent(QResizeEvent* e) {
  StaticText::resizeEvent(e);
  if (auto* label = findChild<QLabel*>(QStringLiteral("caption"), Qt::FindDirectChildrenOnly))
    label->setGeometry(0, Px(4), width(), Px(26));
}

ImageKey::ImageKey(QWidget* parent) : TappableWidget(parent) { setFocusPolicy(Qt::NoFocus); }

void ImageKey::setPicture(const QPixmap& picture) {
  m_picture = picture;
  update();
}

void ImageKey::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (isEnabled()) {
    p.drawPixmap(0, 0, m_picture);
  } else {
    QStyleOption opt;
    opt.initFrom(this);
    p.drawPixmap(0, 0, style()->generatedIconPixmap(QIcon::Disabled, m_picture, &opt));
  }
}

ErrorLine::ErrorLine(QWidget* parent) : TappableWidget(parent) {
  setReadOnly(true);
  setFrame(false);
  setAlignment(Qt::AlignCenter);
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(true);
}

void ShowCursor(QWidget* w, bool hidden) {
  w->setCursor(hidden ? Qt::BlankCursor : Qt::ArrowCursor);
}

namespace {

void SetText(QWidget* w, const QString& text) {
  // ValueText is tried first, so its text goes through setValueText whatever else it also is. A
  // widget of none of these kinds is left as it is.
  if (auto* value = qobject_cast<ValueText*>(w))
    value->setValueText(text);
  else if (auto* label = qobject_cast<QLabel*>(w))
    label->setText(text);
  else if (auto* line = qobject_cast<QLineEdit*>(w))
    line->setText(text);
  else if (auto* button = qobject_cast<QAbstractButton*>(w))
    button->setText(text);
  else if (auto* group = qobject_cast<QGroupBox*>(w))
    group->setTitle(text);
}

void SetColours(QWidget* w, const Color& bg, const Color& fg) {
  QPalette::ColorRole bgRole = QPalette::Window;
  QPalette::ColorRole fgRole = QPalette::WindowText;
  if (qobject_cast<QLineEdit*>(w)) {
    bgRole = QPalette::Base;
    fgRole = QPalette::Text;
  } else if (qobject_cast<QAbstractButton*>(w)) {
    bgRole = QPalette::Button;
    fgRole = QPalette::ButtonText;
  }
  QPalette pal = w->palette();
  const QColor back = ToQColor(bg);
  pal.setColor(bgRole, back);
  if (bgRole != QPalette::Window) pal.setColor(QPalette::Window, back);
  const QColor front = ToQColor(fg);
  // The disabled text colour is taken from the application's palette instead. The background above
  // is set without a group, which covers all three, so a disabled control keeps the view's
  // background.
  pal.setColor(QPalette::Active, fgRole, front);
  pal.setColor(QPalette::Inactive, fgRole, front);
  pal.setColor(QPalette::Disabled, fgRole,
               QApplication::palette().color(QPalette::Disabled, fgRole));
  w->setPalette(pal);
}

}  // namespace

void ShowControl(QWidget* w, const ControlView& now, const ControlView* before) {
  if (!before || before->text != now.text)
    SetText(w,
            qobject_cast<ValueText*>(w) ? QString::fromStdString(now.text) : ShownText(now.text));
  if (!before || before->bg != now.bg || before->fg != now.fg) SetColours(w, now.bg, now.fg);
  if (!before || before->enabled != now.enabled) w->setEnabled(now.enabled);
  if (!before || before->cursorHidden != now.cursorHidden) ShowCursor(w, now.cursorHidden);
}

void ShowWindow(QWidget* w, Qt::WindowFlags baseFlags, const WindowView& now,
                const WindowView* before) {
  if (!before || before->caption != now.caption) w->setWindowTitle(ShownText(now.caption));

  const Qt::WindowFlags wanted =
      baseFlags | (now.style == WindowStyle::Normal ? Qt::WindowFlags{} : Qt::WindowStaysOnTopHint);
  // Compared with the flags the widget has rather than with `before`, so unchanged flags leave the
  // window alone even on a first call.
  if (w->windowFlags() != wanted) {
    if (QWindow* handle = w->windowHandle()) {
      // QWidget::setWindowFlags would hide a shown window (and flicker);
      // the native window takes the new hint in place.
      w->overrideWindowFlags(wanted);
      handle->setFlags(wanted);
    } else {
      w->setWindowFlags(wanted);
    }
  }

  // The place is worked out from the size the widget has now, so it has to be sized before this
  // call; a new size alone does not place it again.
  if (!before || before->left != now.left || before->top != now.top)
    w->move(PlaceOnScreen({now.left, now.top}, w->size()));
  if (!before || before->cursorHidden != now.cursorHidden) ShowCursor(w, now.cursorHidden);

  // A window mapped anew lies above the others, also without a window manager.
  if (now.visible && !w->isVisible()) {
    // Comes last, so that the window appears with its title, flags and place already set.
    w->show();
  } else if (!now.visible && w->isVisible()) {
    w->hide();
  }
}
