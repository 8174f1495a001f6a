#include "windows/value_text.h"

#include <QGlyphRun>
#include <QPaintEvent>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <array>
#include <optional>
#include <unordered_map>
#include <vector>

namespace {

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

// Shaping a new value for every redraw cost more than drawing it. Values
// are made of these characters only, which the text engine sets one after
// the other by their advances and the font's kerning of each pair; so
// their places follow from a table per font.
constexpr std::array<char16_t, 13> kValueChars = {u'+', u'-', u'.', u'0', u'1', u'2', u'3',
                                                  u'4', u'5', u'6', u'7', u'8', u'9'};
constexpr std::size_t kChars = kValueChars.size();

std::optional<std::size_t> ValueCharIndex(QChar c) {
  for (std::size_t i = 0; i < kChars; ++i)
    if (c.unicode() == kValueChars[i]) return i;
  return std::nullopt;
}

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

// Per font of the glyph images; null when its values must be shaped.
const ValueFont* ValueFontFor(int fontId, const QFont& font) {
  static std::unordered_map<int, std::optional<ValueFont>> fonts;
  auto it = fonts.find(fontId);
  if (it == fonts.end()) it = fonts.emplace(fontId, MeasureValueFont(font)).first;
  return it->second ? &*it->second : nullptr;
}

}  // namespace

ValueText::ValueText(QWidget* parent) : StaticText(parent) {}

bool ValueText::PlacesValuesFromTable(const QFont& font) {
  return ValueFontFor(GlyphImages::Shared().fontId(font.key()), font) != nullptr;
}

void ValueText::paintEvent(QPaintEvent* e) {
  m_fromGlyphs = layOut();
  if (!m_fromGlyphs) {
    QLabel::paintEvent(e);
    return;
  }
  QPainter p(this);
  const QRect area = e->rect();
  for (const Placed& g : m_layout.placed)
    if (!g.glyph->image.isNull() && area.intersects(g.rect())) p.drawImage(g.at, g.glyph->image);
}

void ValueText::changeEvent(QEvent* e) {
  if (e->type() == QEvent::FontChange) {
    m_fontId = -1;
    m_layoutValid = false;
  }
  StaticText::changeEvent(e);
}

void ValueText::setValueText(const QString& t) {
  if (t == text()) return;
  const unsigned generation = GlyphImages::Shared().generation();
  // Only the glyphs on screen can be compared: those of the last paint, while
  // its images are all still there.
  const bool drawnFromGlyphs = m_fromGlyphs && m_layoutValid && m_layout.text == text() &&
                               m_layout.generation == generation && layOut();
  const std::vector<Placed> before = drawnFromGlyphs ? m_layout.placed : std::vector<Placed>{};
  // QLabel repaints the whole box for a new text: not while it is set.
  const bool wasDisabled = testAttribute(Qt::WA_UpdatesDisabled);
  setAttribute(Qt::WA_UpdatesDisabled, true);
  setText(t);
  setAttribute(Qt::WA_UpdatesDisabled, wasDisabled);
  if (!drawnFromGlyphs || !layOut() || GlyphImages::Shared().generation() != generation ||
      before.size() != m_layout.placed.size()) {
    update();
    return;
  }
  QRegion changed;
  for (std::size_t i = 0; i < before.size(); ++i)
    if (!(before[i] == m_layout.placed[i]))
      changed += QRegion(before[i].rect()) + m_layout.placed[i].rect();
  update(changed);
}

bool ValueText::layOut() {
  if (!isEnabled()) return false;
  const QString t = text();
  // The colours the label's own paint would use: palette() is set to the
  // widget's current colour group.
  const QPalette& pal = palette();
  const QBrush& brush = pal.brush(foregroundRole());
  const QBrush& background = pal.brush(backgroundRole());
  if (t.isEmpty() || brush.style() != Qt::SolidPattern) return false;
  // Glyph images carry the background: only over a plain, filled one.
  if (!autoFillBackground() || background.style() != Qt::SolidPattern || !background.isOpaque())
    return false;

  GlyphImages& images = GlyphImages::Shared();
  if (m_fontId < 0) m_fontId = images.fontId(font().key());
  const QRgb colour = brush.color().rgba(), bg = background.color().rgba();
  const QRect r = contentsRect();
  Layout& l = m_layout;
  if (m_layoutValid && l.text == t && l.fontId == m_fontId && l.contents == r &&
      l.colour == colour && l.background == bg && l.generation == images.generation())
    return true;
  m_layoutValid = false;

  // As the label's plain text: one line, centred in the contents, at the top.
  const ValueFont* vf = ValueFontFor(m_fontId, font());
  std::optional<Line> line = vf ? vf->place(t) : std::nullopt;
  if (!line) line = ShapeLine(t, font());
  if (line->advance > r.width()) return false;  // clipped: the label's own way
  // More than could all be kept at once.
  if (line->glyphs.size() > GlyphImages::kMaxImages) return false;
  const QPointF origin(r.x() + (r.width() - line->advance) / 2, r.y());
  l.placed.clear();
  for (const Line::Glyph& glyph : line->glyphs) {
    // Positions in 1/64 px, cut as the text engine cuts them.
    const QPointF at = origin + glyph.position;
    const int x64 = static_cast<int>(at.x() * 64), y64 = static_cast<int>(at.y() * 64);
    const GlyphImages::Image& g =
        images.get(glyph.font, m_fontId, colour, bg, glyph.index, x64 & 63, y64 & 63);
    l.placed.push_back({&g, QPoint(x64 >> 6, y64 >> 6) + g.offset});
  }
  // Ink of neighbours in one pixel blends differently from one outline.
  for (std::size_t i = 0; i < l.placed.size(); ++i) {
    const QRect a = l.placed[i].rect();
    for (std::size_t j = i + 1; j < l.placed.size(); ++j)
      if (a.intersects(l.placed[j].rect())) return false;
  }
  l.text = t;
  l.fontId = m_fontId;
  l.contents = r;
  l.colour = colour;
  l.background = bg;
  l.generation = images.generation();
  m_layoutValid = true;
  return true;
}

GlyphImages& GlyphImages::Shared() {
  static GlyphImages images;
  return images;
}

std::size_t GlyphImages::KeyHash::operator()(const Key& k) const noexcept {
  std::size_t h = static_cast<std::size_t>(k.fontId);
  for (const std::size_t v :
       {std::size_t{k.colour}, std::size_t{k.background}, std::size_t{k.glyph},
        static_cast<std::size_t>(k.x64), static_cast<std::size_t>(k.y64)})
    h = h * 1000003u ^ v;
  return h;
}

void GlyphImages::clear() {
  m_index.clear();
  m_entries.clear();
  ++m_generation;
}

bool GlyphImages::contains(int fontId, QRgb colour, QRgb background, quint32 glyph, int x64,
                           int y64) const {
  return m_index.contains(Key{fontId, colour, background, glyph, x64, y64});
}

int GlyphImages::fontId(const QString& fontKey) {
  for (std::size_t i = 0; i < m_fonts.size(); ++i)
    if (m_fonts[i] == fontKey) return static_cast<int>(i);
  m_fonts.push_back(fontKey);
  return static_cast<int>(m_fonts.size() - 1);
}

const GlyphImages::Image& GlyphImages::get(const QRawFont& font, int fontId, QRgb colour,
                                           QRgb background, quint32 glyph, int x64, int y64) {
  const Key key{fontId, colour, background, glyph, x64, y64};
  if (const auto it = m_index.find(key); it != m_index.end()) {
    m_entries.splice(m_entries.begin(), m_entries, it->second);
    return it->second->image;
  }

  // Painted with room around the ink for antialiasing and the fraction.
  const QRect area = font.boundingRect(glyph).toAlignedRect().adjusted(-2, -2, 3, 3);
  QImage canvas(area.size(), QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  {
    QPainter p(&canvas);
    p.setPen(QColor::fromRgba(colour));
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes({glyph});
    run.setPositions({QPointF(-area.x() + x64 / 64.0, -area.y() + y64 / 64.0)});
    p.drawGlyphRun(QPointF(0, 0), run);
  }
  // Cropped to the ink.
  int left = canvas.width(), top = canvas.height(), right = -1, bottom = -1;
  for (int y = 0; y < canvas.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
    for (int x = 0; x < canvas.width(); ++x) {
      if (qAlpha(row[x]) == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  Image image;
  if (right >= 0) {
    // Blended over the background as the box's paint would blend it.
    image.image = QImage(right - left + 1, bottom - top + 1, QImage::Format_RGB32);
    image.image.fill(QColor::fromRgba(background));
    QPainter p(&image.image);
    p.drawImage(QPoint(0, 0), canvas, QRect(left, top, image.image.width(), image.image.height()));
    image.offset = area.topLeft() + QPoint(left, top);
  }
  if (m_index.size() >= kMaxImages) {
    m_index.erase(m_entries.back().key);
    m_entries.pop_back();
    ++m_generation;
  }
  m_entries.push_front({key, std::move(image)});
  m_index.emplace(key, m_entries.begin());
  return m_entries.front().image;
}
