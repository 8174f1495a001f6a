#include "windows/value_font.h"

#include <QGlyphRun>
#include <QTextLayout>
#include <unordered_map>

Line ShapeLine(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setTextDirection(Qt::LeftToRight);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine textLine = layout.createLine();
  textLine.setLineWidth(0x01000000);
  layout.endLayout();
  Line line;
  line.advance = textLine.horizontalAdvance();
  for (const QGlyphRun& run : textLine.glyphRuns()) {
    const QRawFont raw = run.rawFont();
    const QList<quint32> indexes = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype i = 0; i < indexes.size(); ++i)
      line.glyphs.push_back({raw, indexes[i], positions[i]});
  }
  return line;
}

std::optional<std::size_t> ValueCharIndex(QChar c) {
  for (std::size_t i = 0; i < kChars; ++i)
    if (c.unicode() == kValueChars[i]) return i;
  return std::nullopt;
}

namespace {

// Every ordered pair of the characters once, each next to the one before (a
// de Bruijn sequence of order two), the characters taken in `order`.
QString AllPairs(const std::array<std::size_t, kChars>& order) {
  std::vector<std::size_t> seq;
  for (std::size_t i = 0; i < kChars; ++i) {
    seq.push_back(i);
    for (std::size_t j = i + 1; j < kChars; ++j) {
      seq.push_back(i);
      seq.push_back(j);
    }
  }
  seq.push_back(seq.front());  // the pair that closes the cycle
  QString text;
  for (std::size_t i : seq) text += QChar(kValueChars[order[i]]);
  return text;
}

// Reads advances and pair kerning from the layout of one text holding
// every pair, then checks that the table lays out another such text exactly
// as the text engine does. Any surprise (a ligature, a glyph from a
// fallback font, kerning that depends on more than a pair) and the font's
// values are shaped as before.
std::optional<ValueFont> MeasureValueFont(const QFont& font) {
  ValueFont vf;
  for (std::size_t i = 0; i < kChars; ++i) {
    const Line one = ShapeLine(QString(QChar(kValueChars[i])), font);
    if (one.glyphs.size() != 1) return std::nullopt;
    vf.glyph[i] = one.glyphs[0].index;
    vf.advance[i] = one.advance;
  }
  std::array<std::size_t, kChars> same{}, reversed{};
  for (std::size_t i = 0; i < kChars; ++i) {
    same[i] = i;
    reversed[i] = kChars - 1 - i;
  }
  const QString learn = AllPairs(same);
  const Line learned = ShapeLine(learn, font);
  if (learned.glyphs.size() != static_cast<std::size_t>(learn.size())) return std::nullopt;
  vf.raw = learned.glyphs[0].font;
  vf.y = learned.glyphs[0].position.y();
  for (qsizetype k = 0; k + 1 < learn.size(); ++k) {
    const std::size_t a = *ValueCharIndex(learn[k]), b = *ValueCharIndex(learn[k + 1]);
    const auto at = static_cast<std::size_t>(k);
    vf.kern[a][b] =
        learned.glyphs[at + 1].position.x() - learned.glyphs[at].position.x() - vf.advance[a];
  }
  const QString check = AllPairs(reversed);
  if (vf.place(check) != ShapeLine(check, font)) return std::nullopt;
  return vf;
}

}  // namespace

const ValueFont* ValueFontFor(int fontId, const QFont& font) {
  static std::unordered_map<int, std::optional<ValueFont>> fonts;
  auto it = fonts.find(fontId);
  if (it == fonts.end()) it = fonts.emplace(fontId, MeasureValueFont(font)).first;
  return it->second ? &*it->second : nullptr;
}
