// The pictures of the picture keys, drawn in code: the turning arrow of the
// spindle-direction key and the up/down triangles of the feed-rate keys.
#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QSize>

// `image` as the screen shows it: on a scaled screen scaled smoothly once
// to the screen's pixels, so that no paint stretches it.
QPixmap ScreenPixmap(const QImage& image);

// A thick circular arrow, open at the top. Clockwise: the head sits at the
// upper left and points to the right; counter-clockwise is its mirror.
QImage TurningArrow(QSize size, QColor arrow, QColor background, bool clockwise);

// A solid triangle pointing up or down, centred.
QImage Triangle(QSize size, QColor fill, QColor background, bool up);

// The three pictures the layout embeds.
QImage EmbeddedSpindleArrow();  // 79 x 59, white clockwise arrow on #808080
QImage EmbeddedFeedUp();        // 86 x 59, black triangle up on #C0C0C0
QImage EmbeddedFeedDown();      // 86 x 59, black triangle down on #C0C0C0

// The three spindle-direction pictures, 80 x 60 on grey: a white clockwise
// arrow (normal), a black and a red counter-clockwise arrow (reverse, the
// two blink phases). The picture files are made from these, and they are
// drawn in place of a file that cannot be loaded, so that a missing file
// never hides the direction.
enum class SpindleArrow { Normal, ReverseBlack, ReverseRed };
QImage SpindleArrowPicture(SpindleArrow which);
