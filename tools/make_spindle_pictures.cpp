// Writes the three spindle-direction pictures (80 x 60, 24-bit BMP) into
// the folder given as the only argument:
//   sp_normal.bmp  white clockwise arrow on grey (normal direction)
//   sp_black.bmp   black counter-clockwise arrow on grey (reverse, blink off)
//   sp_red.bmp     red counter-clockwise arrow on grey (reverse, blink on)
#include <QDir>
#include <QImage>
#include <cstdio>

#include "windows/pictures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  const struct {
    const char* file;
    QImage image;
  } pictures[] = {
      {"sp_normal.bmp", SpindleArrowPicture(SpindleArrow::Normal)},
      {"sp_black.bmp", SpindleArrowPicture(SpindleArrow::ReverseBlack)},
      {"sp_red.bmp", SpindleArrowPicture(SpindleArrow::ReverseRed)},
  };
  for (const auto& p : pictures) {
    const QString path = out.filePath(QString::fromLatin1(p.file));
    // RGB888 makes Qt write 24 bits per pixel.
    if (!p.image.convertToFormat(QImage::Format_RGB888).save(path, "BMP")) {
      std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
      return 1;
    }
  }
  return 0;
}
