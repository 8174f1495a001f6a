#include "windows/u_patronen.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

#include "windows/widgets.h"

namespace {

QPushButton* Key(QWidget* parent, const char* name, QRect rect, int fontPx) {
  auto* b = new QPushButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(rect);
  b->setFont(ArialPx(fontPx, true));
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

FieldBox* Field(QWidget* parent, const char* name, const QString& caption, QRect rect) {
  auto* f = new FieldBox(parent, caption);
  f->setObjectName(QString::fromLatin1(name));
  f->setGeometry(rect);
  f->setFont(ArialPx(24, false));
  return f;
}

}  // namespace

TFrmGatencirkel::TFrmGatencirkel(Panel& panel) : QWidget(nullptr, kBaseFlags), m_panel(panel) {
  afterEvent = [this] { redraw(); };
  setObjectName(QStringLiteral("FrmGatencirkel"));
  setFixedSize(428, 245);
  FillBackground(this, clPanelBlue);

  using G = GatencirkelView;
  auto key = [this](const char* name, QRect rect, int fontPx, ControlView G::*view,
                    void (Panel::*h)()) {
    QPushButton* b = Key(this, name, rect, fontPx);
    connect(b, &QPushButton::clicked, this, [this, h] { forward(h); });
    m_bound.push_back({b, view, std::nullopt});
  };
  // The second touch of a quick pair is no second entry.
  auto field = [this](const char* name, const char* caption, QRect rect, ControlView G::*view,
                      void (Panel::*h)()) {
    FieldBox* f = Field(this, name, tr(caption), rect);
    connect(&f->taps(), &TapSignals::clicked, this, [this, h] { forward(h); });
    m_bound.push_back({f, view, std::nullopt});
  };
  auto number = [this](const char* name, QRect rect, int fontPx, ControlView G::*view) {
    auto* t = new StaticText(this);
    t->setObjectName(QString::fromLatin1(name));
    t->setGeometry(rect);
    t->setFont(ArialPx(fontPx, false));
    m_bound.push_back({t, view, std::nullopt});
  };

  field("TbxDiameter", QT_TR_NOOP("Diameter"), {3, 5, 103, 75}, &G::TbxDiameter,
        &Panel::TbxDiameterClick);
  field("TbxMiddenX", QT_TR_NOOP("Midden X"), {109, 5, 103, 75}, &G::TbxMiddenX,
        &Panel::TbxMiddenXClick);
  field("TbxMiddenY", QT_TR_NOOP("Midden Y"), {215, 5, 103, 75}, &G::TbxMiddenY,
        &Panel::TbxMiddenYClick);
  field("TbxStartHoek", QT_TR_NOOP("Hoek 1"), {321, 5, 103, 75}, &G::TbxStartHoek,
        &Panel::TbxStartHoekClick);

  key("ButtVorigGat", {5, 85, 75, 75}, 85, &G::ButtVorigGat, &Panel::ButtVorigGatClick);
  key("ButtVolgendGat", {88, 85, 75, 75}, 85, &G::ButtVolgendGat, &Panel::ButtVolgendGatClick);
  number("TbxGatNummer", {170, 85, 129, 74}, 67, &G::TbxGatNummer);
  auto* van = new QLabel(tr("van"), this);
  van->setObjectName(QStringLiteral("LabelVan"));
  van->setFont(ArialPx(21, true));
  QPalette white = van->palette();
  white.setColor(QPalette::WindowText, Qt::white);
  van->setPalette(white);
  van->move(312, 85);
  van->adjustSize();
  number("TbxAantalGaten", {304, 116, 58, 35}, 32, &G::TbxAantalGaten);

  key("ButtGatStap", {5, 165, 338, 75}, 48, &G::ButtGatStap, &Panel::ButtGatStapClick);
  key("ButtGatExit", {348, 165, 75, 75}, 21, &G::ButtGatExit, &Panel::ButtGatExitClick);
}

void TFrmGatencirkel::forward(void (Panel::*h)()) {
  (m_panel.*h)();
  afterEvent();
}

void TFrmGatencirkel::redraw() {
  const GatencirkelView& v = m_panel.view().gatencirkel;
  RedrawBound(m_bound, v, ShowControl);
  if (m_drawnWindow != v.window) {
    ShowWindow(this, kBaseFlags, v.window, m_drawnWindow ? &*m_drawnWindow : nullptr);
    m_drawnWindow = v.window;
  }
}

void TFrmGatencirkel::closeEvent(QCloseEvent* e) {
  // Only "Exit" closes it; the view decides when it is hidden.
  if (e->spontaneous()) e->ignore();
}

TFrmDeling::TFrmDeling(Panel& panel) : QWidget(nullptr, kBaseFlags), m_panel(panel) {
  afterEvent = [this] { redraw(); };
  setObjectName(QStringLiteral("FrmDeling"));
  setFixedSize(428, 85);
  FillBackground(this, clPanelBlue);

  using D = DelingView;
  auto field = [this](const char* name, const char* caption, QRect rect, ControlView D::*view,
                      void (Panel::*h)()) {
    FieldBox* f = Field(this, name, tr(caption), rect);
    connect(&f->taps(), &TapSignals::clicked, this, [this, h] { forward(h); });
    m_bound.push_back({f, view, std::nullopt});
  };
  field("TbxBoog", QT_TR_NOOP("Boog"), {3, 5, 103, 75}, &D::TbxBoog, &Panel::TbxBoogClick);
  field("TbxBoogStart", QT_TR_NOOP("Start"), {109, 5, 103, 75}, &D::TbxBoogStart,
        &Panel::TbxBoogStartClick);
  QPushButton* klaar = Key(this, "ButtBoogKlaar", {348, 5, 75, 75}, 21);
  connect(klaar, &QPushButton::clicked, this, [this] { forward(&Panel::ButtBoogKlaarClick); });
  m_bound.push_back({klaar, &D::ButtBoogKlaar, std::nullopt});
}

void TFrmDeling::forward(void (Panel::*h)()) {
  (m_panel.*h)();
  afterEvent();
}

void TFrmDeling::redraw() {
  const DelingView& v = m_panel.view().deling;
  RedrawBound(m_bound, v, ShowControl);
  if (m_drawnWindow != v.window) {
    ShowWindow(this, kBaseFlags, v.window, m_drawnWindow ? &*m_drawnWindow : nullptr);
    m_drawnWindow = v.window;
  }
}

void TFrmDeling::closeEvent(QCloseEvent* e) {
  if (e->spontaneous()) e->ignore();
}
