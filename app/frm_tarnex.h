// The main panel window: lays out every control, forwards taps, double taps
// and timer ticks to the Panel's handlers, and after each of them redraws
// all three windows from the PanelView. It holds no panel rules.
#pragma once

#include <QPixmap>
#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <vector>

#include "app/panel.h"

class QGroupBox;
class TFrmDiagnose;
class TFrmTandwielen;
class ImageKey;

class TFrmTarnex : public QWidget {
  Q_OBJECT
 public:
  // The two other windows must exist first: the start sequence uses them.
  // Binds the picture loading, runs panel.FormCreate() and draws the view.
  TFrmTarnex(Panel& panel, TFrmTandwielen& tandwielen, TFrmDiagnose& diagnose);
  ~TFrmTarnex() override;

  // Where a group box's client area starts inside the box: the children's
  // positions are relative to it. Each box is 4 px wider and 18 px taller
  // than its client area: 2 px borders, the caption band above.
  static constexpr QPoint kGroupClientOrigin{2, 16};
  static constexpr Qt::WindowFlags kBaseFlags = Qt::Window | Qt::FramelessWindowHint;

  // Draws all three windows from the view (only what changed).
  void redrawAll();

  // The three timers of the panel; started by the program once the window
  // is shown. Each tick runs the handler below.
  void startTimers();
  const QTimer& timerSendMessage() const { return m_timerSendMessage; }
  const QTimer& timerBlink() const { return m_timerBlink; }
  const QTimer& timerDblClick() const { return m_timerDblClick; }
  void TimerSendMessageTimer();
  void TimerBlinkTimer();
  void TimerDblClickTimer();

  // The three spindle pictures as loaded at start (placeholders for files
  // that could not be read).
  const QPixmap& spindlePicture(SpindlePicture which) const;

 private:
  using Handler = void (Panel::*)();
  enum class Kind { TouchTop, TouchCentre, TouchWrap, Static, Image, Error };
  struct Bound {
    QWidget* widget;
    ControlView MainView::*view;
    std::optional<ControlView> drawn;
  };
  struct GroupChild {
    QWidget* widget;
    QPoint designPos;  // in the group box's client area, before the shift
  };

  void build();
  QWidget* addControl(QWidget* parent, const char* name, Kind kind, QRect rect, int fontPx,
                      bool bold, ControlView MainView::*view, Handler click, Handler dblClick);
  QGroupBox* addGroup(const char* name, QRect rect, ControlView MainView::*view);
  void bindTaps(QWidget* w, Handler click, Handler dblClick);
  void run(Handler h);
  void loadSpindlePictures();
  void redraw();

  Panel& m_panel;
  TFrmTandwielen& m_tandwielen;
  TFrmDiagnose& m_diagnose;

  std::vector<Bound> m_bound;
  std::vector<GroupChild> m_groupChildren;
  std::optional<int> m_drawnShift;
  std::optional<WindowView> m_drawnWindow;
  std::optional<SpindlePicture> m_drawnPicture;
  ImageKey* m_spindleDir = nullptr;

  QPixmap m_embeddedSpindle, m_spNormal, m_spBlack, m_spRed;

  QTimer m_timerSendMessage, m_timerBlink, m_timerDblClick;
};
