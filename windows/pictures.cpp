/*
 * Draws the key pictures with QPainter and fits images to the screen's pixels. TurningArrow and
 * Triangle do the drawing, in proportion to the given size; the functions after them only choose
 * sizes, colours and directions. ScreenPixmap stands apart and turns a finished image into a
 * pixmap at the screen's scale.
 */
#include "windows/pictures.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>
#include <algorithm>

#include "windows/screen_place.h"

QPixmap ScreenPixmap(const QImage& image) {
  const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
  // At a device ratio of 1.5 and a layout scale of 1, an 80 x 60 image becomes 120 x 90 pixels;
  // the ratio set on the pixmap keeps it at 80 x 60 in Qt's pixels.
  const qreal scale = dpr * LayoutScale();
  if (scale == 1.0 || image.isNull()) return QPixmap::fromImage(image);
  QPixmap scaled = QPixmap::fromImage(image.scaled(
      (QSizeF(image.size()) * scale).toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  scaled.setDevicePixelRatio(dpr);
  return scaled;
}

QImage TurningArrow(QSize size, QColor arrow, QColor background, bool clockwise) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(background);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);

  const double w = size.width(), h = size.height();
  const double thick = std::min(w, h) * 0.13;
  // Leaves 1.5 thicknesses outside the arc's middle line, as the head reaches 1.2 outward. At 80 x
  // 60, thick is 7.8 and radius 18.3.
  const double radius = std::min(w, h) / 2.0 - thick * 1.5;
  const QPointF centre(w / 2.0, h / 2.0 + thick * 0.3);
  const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);

  // Tail at the upper right, round the bottom, head at the upper left.
  const double tail = 50.0, head = 112.0;
  QPainterPath arc;
  arc.arcMoveTo(circle, tail);
  // Qt counts angles counter-clockwise from three o'clock, so a negative sweep runs clockwise:
  // from 50 by 298 degrees to -248, which is 112.
  arc.arcTo(circle, tail, -(360.0 - (head - tail)));
  p.setPen(QPen(arrow, thick, Qt::SolidLine, Qt::FlatCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(arc);

  // Head: a triangle along the clockwise tangent at the end of the arc.
  const double a = qDegreesToRadians(head);
  const QPointF end(centre.x() + radius * std::cos(a), centre.y() - radius * std::sin(a));
  // Screen y grows downward: at 112 degrees this is about (0.93, -0.37), right and slightly up.
  const QPointF along(std::sin(a), std::cos(a));    // clockwise direction on screen
  const QPointF across(std::cos(a), -std::sin(a));  // outward from the centre
  const QPointF base = end - along * 1.0;           // overlap the arc: no seam
  const QPolygonF tip{base + across * (thick * 1.2), end + along * (thick * 1.7),
                      base - across * (thick * 1.2)};
  p.setPen(Qt::NoPen);
  p.setBrush(arrow);
  p.drawPolygon(tip);
  p.end();

  return clockwise ? img : img.mirrored(true, false);
}

QImage Triangle(QSize size, QColor fill, QColor background, bool up) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(background);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const double w = size.width(), h = size.height();
  // Swapping the two heights turns the triangle over: at height 59, up puts the apex at 8.85 and
  // the base at 50.15.
  const double apexY = up ? h * 0.15 : h * 0.85;
  const double baseY = up ? h * 0.85 : h * 0.15;
  const QPolygonF tri{QPointF(w / 2.0, apexY), QPointF(w * 0.15, baseY), QPointF(w * 0.85, baseY)};
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawPolygon(tri);
  return img;
}

QImage EmbeddedSpindleArrow() {
  return TurningArrow(QSize(79, 59), Qt::white, QColor(0x80, 0x80, 0x80), true);
}

QImage EmbeddedFeedUp() {
  return Triangle(QSize(86, 59), Qt::black, QColor(0xC0, 0xC0, 0xC0), true);
}

QImage EmbeddedFeedDown() {
  return Triangle(QSize(86, 59), Qt::black, QColor(0xC0, 0xC0, 0xC0), false);
}

QImage SpindleArrowPicture(SpindleArrow which) {
  const QSize size(80, 60);
  const QColor grey(0x80, 0x80, 0x80);
  switch (which) {
    case SpindleArrow::Normal: return TurningArrow(size, Qt::white, grey, true);
    case SpindleArrow::ReverseBlack: return TurningArrow(size, Qt::black, grey, false);
    case SpindleArrow::ReverseRed: break;
  }
  // ReverseRed breaks out of the switch to get here.
  return TurningArrow(size, QColor(0xFF, 0, 0), grey, false);
}
