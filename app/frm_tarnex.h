// The main panel window: lays out every control, forwards taps, double taps,
// timer ticks and link events to the Panel's handlers, and redraws all three
// windows from the PanelView. It holds no panel rules.
//
// A tap redraws at once. Status frames and timer ticks redraw at most once
// per display interval: at once when the last redraw is that old, else once
// when it is, showing the newest state; the panel state itself changes at
// once, so the next command frame always carries it.
#pragma once

#include <QElapsedTimer>
#include <QPixmap>
#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "link/udp_link.h"
#include "panel/panel.h"
#include "windows/bound_control.h"
#include "windows/widgets.h"

class QGroupBox;
class TFrmDiagnose;
class TFrmTandwielen;
class TFrmGatencirkel;
class TFrmDeling;
class ImageKey;

class TFrmTarnex : public QWidget {
  Q_OBJECT
 public:
  // The two other windows must exist first: the start sequence uses them.
  // Creates the two pattern windows, binds the picture loading, runs
  // panel.FormCreate() unless the program started the link already, and
  // draws the view.
  TFrmTarnex(Panel& panel, TFrmTandwielen& tandwielen, TFrmDiagnose& diagnose);
  ~TFrmTarnex() override;

  // Where a group box's client area starts inside the box: the children's
  // positions are relative to it. Each box is 4 px wider and 18 px taller
  // than its client area: 2 px borders, the caption band above.
  static constexpr QPoint kGroupClientOrigin{2, 16};
  static constexpr Qt::WindowFlags kBaseFlags = kTouchWindowFlags;

  // Draws all windows from the view (only what changed).
  void redrawAll();

  // How the active axis, the Abs/Rel choice, the slot keys and stale
  // positions stand out ([Panel] Cue): by colour alone, as by default, or
  // with frames as well (core/cue.h).
  void setCue(Cue cue);

  // The hole circle and the gear strip's arc window, hidden until opened.
  TFrmGatencirkel& gatencirkel() { return *m_gatencirkel; }
  TFrmDeling& deling() { return *m_deling; }

  static constexpr int kFrameIntervalMs = 20;
  // A redraw and the paint it leads to take a few ms, more on a busy
  // machine: none starts this close to a due command frame, which then
  // goes out first and redraws right after.
  static constexpr int kTickRoomMs = 12;
  // A redraw within the display interval; none when the view is as drawn.
  void requestRedraw();
  void setFrameInterval(int ms) { m_frameInterval = ms; }
  void setTickRoom(int ms) { m_tickRoom = ms; }
  bool redrawPending() const { return m_frameTimer.isActive(); }
  int redrawCount() const { return m_redraws; }

  // The UDP link's events, from the link bindLink binds (the program's) or
  // from a test. A discarded datagram draws nothing.
  void bindLink(UdpLink& link);
  void UdpRcvReceive(const std::string& datagram, const std::string& source, bool read) {
    UdpRcvReceive(datagram, source, read, datagram.size());
  }
  // `head`: the first bytes of a datagram of `size` bytes.
  void UdpRcvReceive(const std::string& head, const std::string& source, bool read,
                     std::size_t size);
  void UdpSendError(const std::string& msg);
  void UdpRcvError(const std::string& msg);

  // The three timers of the panel; started by the program before the
  // window is shown, with one command frame at once. Each tick runs the
  // handler below. The double-tap timer runs only while the double-tap key
  // counts down: idle, its tick changes nothing.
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
  enum class Kind { TouchTop, TouchCentre, TouchWrap, Static, Value, Image, Error };
  using Bound = BoundControl<QWidget, MainView, ControlView>;
  struct GroupChild {
    QWidget* widget;
    QPoint designPos;  // in the group box's client area, before the shift
  };
  // A control whose colour tells a state, and so may carry a mark.
  struct CuedControl {
    TapLabel* widget;
    ControlView MainView::*view;
    CueRole role;
  };

  void build();
  QWidget* addControl(QWidget* parent, const char* name, Kind kind, QRect rect, int fontPx,
                      bool bold, ControlView MainView::*view, Handler click, Handler dblClick);
  QGroupBox* addGroup(const char* name, QRect rect, ControlView MainView::*view);
  void bindTaps(QWidget* w, Handler click, Handler dblClick);
  void run(Handler h);
  void loadSpindlePictures();
  void keepDblClickTimer();
  void redraw();
  void showMarks();

  Panel& m_panel;
  TFrmTandwielen& m_tandwielen;
  TFrmDiagnose& m_diagnose;
  std::unique_ptr<TFrmGatencirkel> m_gatencirkel;
  std::unique_ptr<TFrmDeling> m_deling;

  std::vector<Bound> m_bound;
  std::vector<GroupChild> m_groupChildren;
  std::vector<CuedControl> m_cued;
  Cue m_cue = Cue::Colour;
  std::optional<int> m_drawnShift;
  std::optional<WindowView> m_drawnWindow;
  std::optional<SpindlePicture> m_drawnPicture;
  ImageKey* m_spindleDir = nullptr;

  QPixmap m_embeddedSpindle, m_spNormal, m_spBlack, m_spRed;

  QTimer m_timerSendMessage, m_timerBlink, m_timerDblClick;
  bool m_timersStarted = false;

  // Whether everything a redraw would show is on screen already.
  bool onScreen() const;
  // Whether the command frame falls due before a redraw would be done.
  bool tickDueSoon() const;
  void redrawInTime(bool frameJustSent);
  void frameTimerTimeout();

  QTimer m_frameTimer;
  QElapsedTimer m_sinceRedraw;
  int m_frameInterval = kFrameIntervalMs;
  int m_tickRoom = kTickRoomMs;
  int m_redraws = 0;
  bool m_inTick = false;  // no redraw halfway through the command tick
  std::optional<PanelView> m_drawnView;
};
