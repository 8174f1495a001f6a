// The windows beside the main panel, driven alike: a tap runs its Panel
// handler and then afterEvent; a redraw draws the window's controls from
// its part of the PanelView, then titles, places and shows or hides the
// window as that part's WindowView says. Only the view hides such a
// window: a close from the window manager is refused.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "panel/panel.h"
#include "windows/bound_control.h"
#include "windows/widgets.h"

class AuxWindow : public QWidget {
  Q_OBJECT
 public:
  // Runs after every forwarded event; the main window points it at its
  // redraw of all windows. Until then it redraws this window.
  std::function<void()> afterEvent;

  // The controls before the window, so that it opens already drawn.
  void redraw();

 protected:
  // `baseFlags` are the window's flags without the stay-on-top hint.
  AuxWindow(Panel& panel, Qt::WindowFlags baseFlags);

  // `Floor`: Panel, or the floor under it that declares the handler.
  template <typename Floor, typename... Params, typename... Args>
  void forward(void (Floor::*h)(Params...), Args&&... args) {
    static_assert(std::is_base_of_v<Floor, Panel>);
    (m_panel.*h)(std::forward<Args>(args)...);
    afterEvent();
  }

  virtual void redrawControls(const PanelView& view) = 0;
  virtual const WindowView& windowView(const PanelView& view) const = 0;

  void closeEvent(QCloseEvent* e) override;

  Panel& m_panel;

 private:
  const Qt::WindowFlags m_baseFlags;
  std::optional<WindowView> m_drawnWindow;
};

// A touch window on the panel's blue whose controls each show one
// ControlView of its part `kPart` of the PanelView.
template <class View, View PanelView::*kPart>
class AuxTouchWindow : public AuxWindow {
 public:
  static constexpr Qt::WindowFlags kBaseFlags = kTouchWindowFlags;

 protected:
  explicit AuxTouchWindow(Panel& panel) : AuxWindow(panel, kBaseFlags) {
    FillBackground(this, clPanelBlue);
  }

  // The helpers below take their texts marked (QT_TR_NOOP) by the window
  // and translate them in its own context, as its tr() would.
  QString ownTr(const char* text) const { return metaObject()->tr(text, nullptr); }

  QPushButton* key(const char* name, QRect rect, int fontPx, ControlView View::*view,
                   void (Panel::*h)()) {
    auto* b = new QPushButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(Px(rect));
    b->setFont(ArialPx(fontPx, true));
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QPushButton::clicked, this, [this, h] { forward(h); });
    m_bound.push_back({b, view, std::nullopt});
    return b;
  }

  // Taken on its first tap: the second touch of a quick pair is no second entry.
  FieldBox* field(const char* name, const char* caption, QRect rect, ControlView View::*view,
                  void (Panel::*h)()) {
    auto* f = new FieldBox(this, ownTr(caption));
    f->setObjectName(QString::fromLatin1(name));
    f->setGeometry(Px(rect));
    f->setFont(ArialPx(24, false));
    connect(&f->taps(), &TapSignals::clicked, this, [this, h] { forward(h); });
    m_bound.push_back({f, view, std::nullopt});
    return f;
  }

  StaticText* number(const char* name, QRect rect, int fontPx, ControlView View::*view) {
    auto* t = new StaticText(this);
    t->setObjectName(QString::fromLatin1(name));
    t->setGeometry(Px(rect));
    t->setFont(ArialPx(fontPx, false));
    m_bound.push_back({t, view, std::nullopt});
    return t;
  }

  // White text on the blue, as wide as it needs.
  QLabel* addLabel(const char* text, QPoint at, const char* name) {
    auto* l = new QLabel(ownTr(text), this);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(ArialPx(21, true));
    QPalette white = l->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(white);
    l->move(Px(at));
    l->adjustSize();
    return l;
  }

  void redrawControls(const PanelView& view) override {
    RedrawBound(m_bound, view.*kPart, ShowControl);
  }
  const WindowView& windowView(const PanelView& view) const override {
    return (view.*kPart).window;
  }

 private:
  std::vector<BoundControl<QWidget, View, ControlView>> m_bound;
};
