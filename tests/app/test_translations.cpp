// Every translation in the controls that show it, at their own font and
// size, offscreen: a text that is cut, wraps where the Dutch one does not,
// or runs into another control where the Dutch one does not, fails. The
// texts come from the translation files themselves, the controls from the
// comment each text carries there (core/panel_view.h), and every text
// reaches its control the way the program shows it (ShowControl, tr()).
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyleOption>
#include <QTranslator>
#include <QXmlStreamReader>
#include <map>
#include <optional>

#include "core/shown_text.h"
#include "machine/machine_rules.h"
#include "machine/shop_records.h"
#include "support/window_fixture.h"

namespace {

const char* const kLanguages[] = {"en", "de"};

struct Message {
  QString context, dutch, translation;
  QStringList controls;  // object names, "title", "LbxAlarmen"
};

std::vector<Message> ReadMessages(const QString& language) {
  QFile file(QString::fromLocal8Bit(qgetenv("TARNEX_SOURCE_DIR")) + "/translations/tarnex_" +
             language + ".ts");
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
  std::vector<Message> messages;
  QXmlStreamReader xml(&file);
  QString context;
  Message m;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const auto name = xml.name();
    if (name == QLatin1String("name")) {
      context = xml.readElementText();
    } else if (name == QLatin1String("message")) {
      m = Message{context, {}, {}, {}};
    } else if (name == QLatin1String("source")) {
      m.dutch = xml.readElementText();
    } else if (name == QLatin1String("extracomment")) {
      // lupdate joins the comments of one text's places with a rule.
      for (const QString& word : xml.readElementText().split(QRegularExpression("\\s+")))
        if (!word.isEmpty() && !word.startsWith('-')) m.controls << word;
    } else if (name == QLatin1String("translation")) {
      m.translation = xml.readElementText();
      messages.push_back(m);
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return messages;
}

// Where a widget draws a text, with which flags, and what of it shows.
struct TextArea {
  QRect rect;
  int flags = 0;
  QRect shown;
};

TextArea AreaOf(QWidget* w, const QString& text) {
  if (auto* l = qobject_cast<QLabel*>(w)) {
    const int m = l->margin();
    const QRect r = l->contentsRect().adjusted(m, m, -m, -m);
    return {r, int(l->alignment()) | (l->wordWrap() ? int(Qt::TextWordWrap) : 0), r};
  }
  if (auto* b = qobject_cast<QPushButton*>(w)) {
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = text;
    const QRect r = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
    return {r, Qt::AlignCenter | Qt::TextShowMnemonic, r};
  }
  if (auto* c = qobject_cast<QCheckBox*>(w)) {
    QStyleOptionButton opt;
    opt.initFrom(c);
    opt.text = text;
    const QRect r = c->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, c);
    return {r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, c->rect()};
  }
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    // QLineEdit keeps 2 px beside its text and 1 px above and below.
    const QRect r = e->style()
                        ->subElementRect(QStyle::SE_LineEditContents, &opt, e)
                        .marginsRemoved(e->textMargins())
                        .adjusted(2, 1, -2, -1);
    return {r, int(e->alignment()), r};
  }
  if (auto* g = qobject_cast<QGroupBox*>(w)) {
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.text = text;
    opt.textAlignment = g->alignment();
    opt.lineWidth = 1;
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect r =
        g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
    return {r, Qt::AlignLeft | int(g->alignment()) | Qt::TextShowMnemonic, g->rect()};
  }
  return {};
}

// A text as `w` would draw it: where its ink lies (in `w`) and in how many
// lines.
struct Drawn {
  QRect ink;
  QRect shown;
  int lines = 0;
  // How far the ink reaches past the top and the bottom of what shows.
  int over(bool top) const {
    return std::max(0, top ? shown.top() - ink.top() : ink.bottom() - shown.bottom());
  }
};

Drawn Draw(QWidget* w, const QString& text) {
  const TextArea area = AreaOf(w, text);
  EXPECT_TRUE(area.rect.isValid()) << w->metaObject()->className();
  // Drawn unclipped, with room all round, to see what the widget cuts off.
  constexpr int kRoom = 400;
  QImage image(area.rect.size() + QSize(2 * kRoom, 2 * kRoom), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setFont(w->font());
  p.setPen(Qt::black);
  QRect bounds;
  p.drawText(QRect(QPoint(kRoom, kRoom), area.rect.size()), area.flags | Qt::TextDontClip, text,
             &bounds);
  p.end();
  QRect ink;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 127) ink |= QRect(x, y, 1, 1);
  const QFontMetrics fm(w->font());
  return {ink.translated(area.rect.topLeft() - QPoint(kRoom, kRoom)), area.shown,
          (bounds.height() + fm.leading()) / fm.lineSpacing()};
}

// Whether `w` cuts `text`: ink beside what shows, or above or below it
// further than the font's own accents and descenders reach there (the error
// line, 40 px high for a 37 px font, cuts those of every language alike).
bool Cut(QWidget* w, const QString& text) {
  const Drawn d = Draw(w, text);
  if (d.ink.isEmpty()) return false;
  if (d.ink.left() < d.shown.left() || d.ink.right() > d.shown.right()) return true;
  const Drawn tallest = Draw(w, QStringLiteral("\u00C4\u00D6\u00DC\u00C5gjpqy"));
  return d.over(true) > tallest.over(true) || d.over(false) > tallest.over(false);
}

QString ShownBy(QWidget* w) {
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  return {};
}

// The controls a text of `w` could run into: its siblings, and for a group
// box the keys inside it.
std::vector<QWidget*> Neighbours(QWidget* w) {
  std::vector<QWidget*> around;
  if (QWidget* parent = w->parentWidget())
    for (QWidget* s : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (s != w && !s->isHidden()) around.push_back(s);
  if (qobject_cast<QGroupBox*>(w))
    for (QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (!c->isHidden()) around.push_back(c);
  return around;
}

// The names of the controls the ink of `w` showing `text` runs into.
QStringList RunsInto(QWidget* w, const QString& text) {
  const Drawn d = Draw(w, text);
  QStringList names;
  if (d.ink.isEmpty()) return names;
  QWidget* window = w->window();
  if (!window->rect().contains(QRect(w->mapTo(window, d.ink.topLeft()), d.ink.size())))
    names << "the window's edge";
  for (QWidget* n : Neighbours(w)) {
    const QRect theirs =
        n->parentWidget() == w ? n->geometry() : n->geometry().translated(-w->pos());
    if (theirs.intersects(d.ink))
      names << n->objectName() + "(" + n->metaObject()->className() + ")";
  }
  return names;
}

class TranslationTest : public UiTest {
 protected:
  void TearDown() override { silence(); }
  // Back to Dutch.
  void silence() {
    if (m_translator) QCoreApplication::removeTranslator(m_translator.get());
    m_translator.reset();
  }
  // The program's translator for `language`, from the build.
  void speak(const QString& language) {
    silence();
    m_translator = std::make_unique<QTranslator>();
    const QString qm = QString::fromLocal8Bit(qgetenv("TARNEX_BINARY_DIR")) +
                       "/translations/tarnex_" + language + ".qm";
    ASSERT_TRUE(m_translator->load(qm)) << qm.toStdString();
    ASSERT_TRUE(QCoreApplication::installTranslator(m_translator.get()));
  }
  std::vector<QWidget*> windows() const {
    return {main.get(), diagnose.get(), tandwielen.get(), &main->gatencirkel(), &main->deling()};
  }

  std::unique_ptr<QTranslator> m_translator;
};

// What each text widget of every window shows, and what its ink runs
// into, in creation order.
struct Seen {
  QString text;
  QStringList runsInto;
};
using Scene = std::vector<std::vector<Seen>>;

}  // namespace

// The texts of the view, each shown in every control its comment names,
// through the same call that draws the view.
TEST_F(TranslationTest, EveryViewTextFitsEveryControlThatShowsIt) {
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    int fitted = 0;
    const std::vector<Message> messages = ReadMessages(language);
    // Every line the alarm list can show, each code ended and still on:
    // in Dutch, and in the language.
    const auto alarmLines = [] {
      std::vector<QString> lines;
      for (int code = 1; code < 256; ++code)
        for (const std::optional<int64_t> end :
             {std::optional<int64_t>(), std::optional<int64_t>(1'700'000'360'000)})
          lines.push_back(QString::fromStdString(
              AlarmLine({static_cast<uint8_t>(code), 1'700'000'000'000, end})));
      return lines;
    };
    silence();
    const std::vector<QString> dutchLines = alarmLines();
    ASSERT_NO_FATAL_FAILURE(speak(language));
    const std::vector<QString> lines = alarmLines();
    start();
    // Shown, as when the operator opens them: hidden, they are not laid out.
    for (QWidget* window : windows()) window->show();
    for (const Message& m : messages) {
      if (m.context != kTextContext) continue;
      SCOPED_TRACE(m.dutch.toStdString() + " -> " + m.translation.toStdString());
      EXPECT_FALSE(m.controls.isEmpty()) << "the text names no control";
      // The same text for the screen, whoever asks.
      EXPECT_EQ(ShownText(m.dutch.toStdString()), m.translation);
      for (const QString& name : m.controls) {
        SCOPED_TRACE(name.toStdString());
        if (name == QLatin1String("title")) continue;  // no title bar on the panel PC
        if (name == QLatin1String("LbxAlarmen")) {
          auto* list = qobject_cast<QListWidget*>(control("LbxAlarmen"));
          ASSERT_TRUE(list);
          const QFontMetrics fm(list->font());
          const int room = list->viewport()->width() - 8;  // beside an item's text
          int showing = 0;
          for (std::size_t k = 0; k < lines.size(); ++k) {
            if (!lines[k].contains(m.translation)) continue;
            ++showing;
            if (fm.horizontalAdvance(dutchLines[k]) <= room) {
              EXPECT_LE(fm.horizontalAdvance(lines[k]), room) << lines[k].toStdString();
            }
          }
          EXPECT_GT(showing, 0) << "in no line of the alarm list";
          ++fitted;
          continue;
        }
        QWidget* w = control(name.toLatin1().constData());
        ASSERT_TRUE(w);
        // Only the text changes: as a redraw that brings this text.
        ControlView before;
        before.text = "\x01";
        ControlView now = before;
        now.text = m.dutch.toStdString();
        ShowControl(w, now, &before);
        EXPECT_EQ(ShownBy(w), m.translation);
        const Drawn tr = Draw(w, m.translation);
        EXPECT_FALSE(Cut(w, m.translation) && !Cut(w, m.dutch))
            << "cut: ink " << tr.ink.x() << "," << tr.ink.y() << " " << tr.ink.width() << "x"
            << tr.ink.height() << " where " << tr.shown.x() << "," << tr.shown.y() << " "
            << tr.shown.width() << "x" << tr.shown.height() << " shows";
        EXPECT_LE(tr.lines, Draw(w, m.dutch).lines) << "wraps where the Dutch does not";
        const QStringList hit = RunsInto(w, m.translation), dutchHit = RunsInto(w, m.dutch);
        for (const QString& n : hit)
          EXPECT_TRUE(dutchHit.contains(n)) << "runs into " << n.toStdString();
        ++fitted;
      }
    }
    EXPECT_GT(fitted, 40) << "the translation file names too few controls";
  }
}

// Every text the windows lay out themselves (labels, keys, check boxes),
// and whatever the view shows at start: translated where the file has a
// translation, never cut, and into nothing the Dutch layout keeps clear of.
TEST_F(TranslationTest, EveryWindowTextFitsAndRunsIntoNothing) {
  const auto look = [this] {
    Scene scene;
    for (QWidget* window : windows()) {
      // Shown, as when the operator opens it: hidden, its boxes are not
      // laid out yet.
      window->show();
      scene.emplace_back();
      for (QWidget* w : window->findChildren<QWidget*>()) {
        const QString text = ShownBy(w);
        if (text.isEmpty() || AreaOf(w, text).rect.isNull()) {
          scene.back().push_back({});
          continue;
        }
        scene.back().push_back({text, RunsInto(w, text)});
      }
    }
    return scene;
  };
  start();
  const Scene dutch = look();

  const std::map<QString, QString> windowContext = {{"FrmDiagnose", "TFrmDiagnose"},
                                                    {"FrmTandwielen", "TFrmTandwielen"},
                                                    {"FrmGatencirkel", "TFrmGatencirkel"},
                                                    {"FrmDeling", "TFrmDeling"}};
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    const std::vector<Message> messages = ReadMessages(language);
    ASSERT_NO_FATAL_FAILURE(speak(language));
    start();
    const Scene translated = look();
    ASSERT_EQ(translated.size(), dutch.size());
    int checked = 0;
    for (std::size_t i = 0; i < translated.size(); ++i) {
      QWidget* window = windows()[i];
      const QList<QWidget*> widgets = window->findChildren<QWidget*>();
      ASSERT_EQ(translated[i].size(), dutch[i].size());
      QStringList shown;
      for (std::size_t k = 0; k < translated[i].size(); ++k) {
        const Seen& t = translated[i][k];
        const Seen& d = dutch[i][k];
        if (t.text.isEmpty()) continue;
        QWidget* w = widgets[static_cast<qsizetype>(k)];
        SCOPED_TRACE(window->objectName().toStdString() + "/" + w->objectName().toStdString() +
                     ": " + d.text.toStdString() + " -> " + t.text.toStdString());
        shown << t.text;
        EXPECT_FALSE(Cut(w, t.text) && !Cut(w, d.text)) << "cut";
        EXPECT_LE(Draw(w, t.text).lines, Draw(w, d.text).lines) << "wraps";
        for (const QString& n : t.runsInto)
          EXPECT_TRUE(d.runsInto.contains(n)) << "runs into " << n.toStdString();
        ++checked;
      }
      // Each text a window marks for itself shows there, translated.
      const auto context = windowContext.find(window->objectName());
      if (context == windowContext.end()) continue;
      for (const Message& m : messages) {
        if (m.context != context->second) continue;
        EXPECT_TRUE(shown.contains(m.translation))
            << window->objectName().toStdString() << " does not show " << m.dutch.toStdString()
            << " as " << m.translation.toStdString();
      }
    }
    EXPECT_GT(checked, 60);
  }
}
