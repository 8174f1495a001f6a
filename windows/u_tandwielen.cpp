#include "windows/u_tandwielen.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

#include "windows/widgets.h"

TFrmTandwielen::TFrmTandwielen(Panel& panel) : QWidget(nullptr, kBaseFlags), m_panel(panel) {
  afterEvent = [this] { redraw(); };
  setObjectName(QStringLiteral("FrmTandwielen"));
  setFixedSize(428, 82);
  FillBackground(this, clPanelBlue);

  using T = TandwielenView;
  auto button = [this](const char* name, QRect rect, int fontPx, ControlView T::*view,
                       void (Panel::*h)()) {
    auto* b = new QPushButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(rect);
    b->setFont(ArialPx(fontPx, true));
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QPushButton::clicked, this, [this, h] { forward(h); });
    m_bound.push_back({b, view, std::nullopt});
  };
  auto number = [this](const char* name, QRect rect, int fontPx, ControlView T::*view) {
    auto* t = new StaticText(this);
    t->setObjectName(QString::fromLatin1(name));
    t->setGeometry(rect);
    t->setFont(ArialPx(fontPx, false));
    m_bound.push_back({t, view, std::nullopt});
  };

  button("ButtVorigeTand", {5, 4, 75, 75}, 85, &T::ButtVorigeTand, &Panel::ButtVorigeTandClick);
  button("ButtVolgendeTand", {88, 4, 75, 75}, 85, &T::ButtVolgendeTand,
         &Panel::ButtVolgendeTandClick);
  number("TbxTandTeMaken", {170, 4, 129, 74}, 67, &T::TbxTandTeMaken);
  // A double tap on the tooth box opens the arc of the teeth.
  auto& toothTaps = static_cast<StaticText*>(m_bound.back().widget)->taps();
  connect(&toothTaps, &TapSignals::clicked, this, [this] { forward(&Panel::TbxTandTeMakenClick); });
  connect(&toothTaps, &TapSignals::doubleClicked, this,
          [this] { forward(&Panel::TbxTandTeMakenDblClick); });
  auto* van = new QLabel(tr("van"), this);
  van->setObjectName(QStringLiteral("Label1"));
  van->setFont(ArialPx(21, true));
  QPalette white = van->palette();
  white.setColor(QPalette::WindowText, Qt::white);
  van->setPalette(white);
  van->move(312, 4);
  van->adjustSize();
  number("TbxAantalTanden", {304, 35, 58, 35}, 32, &T::TbxAantalTanden);
  button("ButtExit", {369, 13, 50, 55}, 21, &T::ButtExit, &Panel::ButtExitClick);

  m_timer.setInterval(10);
  connect(&m_timer, &QTimer::timeout, this, &TFrmTandwielen::TimerUpdateTandwielenTimer);
}

void TFrmTandwielen::startTimers() {
  m_timersOn = true;
  if (isVisible()) m_timer.start();
}

void TFrmTandwielen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (m_timersOn) m_timer.start();
}

void TFrmTandwielen::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  m_timer.stop();
}

void TFrmTandwielen::TimerUpdateTandwielenTimer() {
  m_panel.TimerUpdateTandwielenTimer();
  redraw();
}

void TFrmTandwielen::forward(void (Panel::*h)()) {
  (m_panel.*h)();
  afterEvent();
}

void TFrmTandwielen::redraw() {
  const TandwielenView& v = m_panel.view().tandwielen;
  RedrawBound(m_bound, v, ShowControl);
  if (m_drawnWindow != v.window) {
    ShowWindow(this, kBaseFlags, v.window, m_drawnWindow ? &*m_drawnWindow : nullptr);
    m_drawnWindow = v.window;
  }
}

void TFrmTandwielen::closeEvent(QCloseEvent* e) {
  // Only "Exit" closes the strip; the view decides when it is hidden.
  if (e->spontaneous()) e->ignore();
}
