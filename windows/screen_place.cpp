#include "windows/screen_place.h"

#include <algorithm>
#include <cmath>

namespace {

struct Place {
  double layoutScale = 1;
  QPoint offset;                // added to every layout place, in Qt's pixels
  std::optional<QRect> keepOn;  // in Qt's pixels
};

Place& Current() {
  static Place place;
  return place;
}

int Round(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

double QtScale(double scale) { return std::max(1.0, scale); }

// Qt scales a screen's pixels from the screen's corner, which stays where
// it is: a second monitor's windows too.
void SetScreenPlace(double scale, QPoint panel, std::optional<QRect> keepOn) {
  Place& place = Current();
  const double qt = QtScale(scale);
  place.layoutScale = scale / qt;
  const QPoint origin = keepOn ? keepOn->topLeft() : QPoint();
  const QPoint rel = panel - origin;
  place.offset = origin + QPoint(Round(rel.x() / qt), Round(rel.y() / qt)) - Px(kLayoutPanelPlace);
  place.keepOn.reset();
  // Inward, so that a window kept on it lies wholly on the monitor.
  if (keepOn)
    place.keepOn = QRect(origin, QSize(static_cast<int>(std::floor(keepOn->width() / qt)),
                                       static_cast<int>(std::floor(keepOn->height() / qt))));
}

double LayoutScale() { return Current().layoutScale; }

int Px(int length) {
  const double s = Current().layoutScale;
  return s == 1.0 ? length : Round(length * s);
}
QPoint Px(QPoint at) { return {Px(at.x()), Px(at.y())}; }
QSize Px(QSize size) { return {Px(size.width()), Px(size.height())}; }
QRect Px(const QRect& rect) {
  return {Px(rect.topLeft()), Px(rect.bottomRight() + QPoint(1, 1)) - QPoint(1, 1)};
}

QPoint PlaceOnScreen(QPoint layout, QSize size) {
  const Place& place = Current();
  QPoint at = Px(layout) + place.offset;
  if (const auto& m = place.keepOn) {
    at.setX(std::max(m->left(), std::min(at.x(), m->right() + 1 - size.width())));
    at.setY(std::max(m->top(), std::min(at.y(), m->bottom() + 1 - size.height())));
  }
  return at;
}
