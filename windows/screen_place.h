// Where the layout's window places land on the screen, and how large. The
// layout places every window for the panel at its own place, in its own
// pixels; the program may scale the panel and put it elsewhere. The other
// windows keep their place beside the panel, and stay on the monitor where
// one is given.
//
// A scale of 1 or more is Qt's (QT_SCALE_FACTOR): the layout stays in its
// own pixels and Qt draws everything at the scale. Qt draws no widget at
// fewer pixels than it lays it out in, so a smaller panel is laid out
// smaller: every length of the layout goes through Px().
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

// The layout's place of the panel.
inline constexpr QPoint kLayoutPanelPlace{60, 0};

// Qt's share of `scale`, for QT_SCALE_FACTOR: the scale from 1 up, else 1.
double QtScale(double scale);

// Set once by the program before the windows are built: the panel's
// `scale`, its top-left corner and the monitor to keep the windows on, in
// screen pixels.
void SetScreenPlace(double scale, QPoint panel, std::optional<QRect> keepOn);

// The layout's share of the scale: under 1, else 1.
double LayoutScale();
// A length, point, size or rectangle of the layout in Qt's pixels. A
// rectangle's edges are rounded each: neighbours stay neighbours.
int Px(int length);
QPoint Px(QPoint at);
QSize Px(QSize size);
QRect Px(const QRect& rect);
// Where Qt puts a window of `size` that the layout puts at `layout`.
QPoint PlaceOnScreen(QPoint layout, QSize size);
