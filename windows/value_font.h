// The value boxes' table of places: where the text engine puts the glyphs
// of a value, learned once per font from its advances and the kerning of
// each pair and checked against the engine, so that a new value is placed
// without shaping it.
#pragma once

#include <QFont>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <array>
#include <cstddef>
#include <optional>
#include <vector>

// One line of text laid out: each glyph from the line's left end, and the
// line's width.
struct Line {
  struct Glyph {
    QRawFont font;
    quint32 index = 0;
    QPointF position;
    bool operator==(const Glyph&) const = default;
  };
  std::vector<Glyph> glyphs;
  qreal advance = 0;
  bool operator==(const Line&) const = default;
};

// `text` as the label lays it out: one line, left to right.
Line ShapeLine(const QString& text, const QFont& font);

// Shaping a new value for every redraw cost more than drawing it. Values
// are made of these characters only, which the text engine sets one after
// the other by their advances and the font's kerning of each pair; so
// their places follow from a table per font.
constexpr std::array<char16_t, 13> kValueChars = {u'+', u'-', u'.', u'0', u'1', u'2', u'3',
                                                  u'4', u'5', u'6', u'7', u'8', u'9'};
constexpr std::size_t kChars = kValueChars.size();

std::optional<std::size_t> ValueCharIndex(QChar c);

struct ValueFont {
  QRawFont raw;
  std::array<quint32, kChars> glyph{};
  std::array<qreal, kChars> advance{};
  std::array<std::array<qreal, kChars>, kChars> kern{};  // after the first, before the second
  qreal y = 0;                                           // the baseline

  // `text` laid out from the table; nullopt when it holds another character.
  std::optional<Line> place(const QString& text) const {
    Line line;
    std::optional<std::size_t> next = text.isEmpty() ? std::nullopt : ValueCharIndex(text[0]);
    for (qsizetype k = 0; k < text.size(); ++k) {
      const std::optional<std::size_t> c = next;
      if (!c) return std::nullopt;
      line.glyphs.push_back({raw, glyph[*c], QPointF(line.advance, y)});
      line.advance += advance[*c];
      if (k + 1 < text.size()) {
        next = ValueCharIndex(text[k + 1]);
        if (next) line.advance += kern[*c][*next];
      }
    }
    return line;
  }
};

// Per font of the glyph images; null when its values must be shaped.
const ValueFont* ValueFontFor(int fontId, const QFont& font);
