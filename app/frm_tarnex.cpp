/*
 * Builds the main window from design coordinates, ties its controls to panel handlers and to
 * fields of the panel's view, and brings view changes to the screen. A tap runs its handler and
 * redraws directly. Timer ticks and link events change the panel first and then ask for a redraw,
 * which is done now, put off with a one-shot timer, left to the coming command tick, or dropped
 * when the screen already matches. The redraw covers the other windows too and keeps a copy of the
 * view it drew, against which the next request is compared.
 */
#include "app/frm_tarnex.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <string>
#include <utility>

#include "util/event_log.h"
#include "windows/pictures.h"
#include "windows/u_diagnose.h"
#include "windows/u_patronen.h"
#include "windows/u_tandwielen.h"
#include "windows/value_text.h"
#include "windows/widgets.h"

TFrmTarnex::TFrmTarnex(Panel& panel, TFrmTandwielen& tandwielen, TFrmDiagnose& diagnose)
    : QWidget(nullptr, kBaseFlags),
      m_panel(panel),
      m_tandwielen(tandwielen),
      m_diagnose(diagnose),
      m_gatencirkel(std::make_unique<TFrmGatencirkel>(panel)),
      m_deling(std::make_unique<TFrmDeling>(panel)) {
  // The controls must exist before the first redraw, which walks the lists filled here.
  build();
  // An event handled in another window can change what this one shows, so its callback redraws
  // them all.
  m_tandwielen.afterEvent = [this] { redrawAll(); };
  m_diagnose.afterEvent = [this] { redrawAll(); };
  m_gatencirkel->afterEvent = [this] { redrawAll(); };
  m_deling->afterEvent = [this] { redrawAll(); };
  // One start gives one late redraw; the next request that comes too early starts it again.
  m_frameTimer.setSingleShot(true);
  connect(&m_frameTimer, &QTimer::timeout, this, &TFrmTarnex::frameTimerTimeout);

  m_timerSendMessage.setInterval(50);
  m_timerSendMessage.setTimerType(Qt::PreciseTimer);  // the controller expects a steady 50 ms
  m_timerBlink.setInterval(300);
  m_timerDblClick.setInterval(50);
  connect(&m_timerSendMessage, &QTimer::timeout, this, &TFrmTarnex::TimerSendMessageTimer);
  connect(&m_timerBlink, &QTimer::timeout, this, &TFrmTarnex::TimerBlinkTimer);
  connect(&m_timerDblClick, &QTimer::timeout, this, &TFrmTarnex::TimerDblClickTimer);

  // Set ahead of the start sequence, so the callback is there when the pictures are asked for.
  m_panel.LoadSpindlePictures = [this] { loadSpindlePictures(); };
  // The program starts the link itself, before any window, and the rest
  // once the windows exist; alone (as in the tests) the window starts it all.
  if (!m_panel.linkStarted()) m_panel.FormCreate();
  redrawAll();
}

TFrmTarnex::~TFrmTarnex() {
  // The other windows and the panel may outlive this one.
  m_tandwielen.afterEvent = [w = &m_tandwielen] { w->redraw(); };
  m_diagnose.afterEvent = [w = &m_diagnose] { w->redraw(); };
  // This callback holds a pointer to this window and must not stay behind in the panel. The two
  // pattern windows are owned here and go with it, so their callbacks need no such reset.
  m_panel.LoadSpindlePictures = nullptr;
}

// Each addControl row gives name, kind, design rectangle, font height in pixels, bold, view field,
// tap handler and double-tap handler, with nullptr for no double tap. A group box must be made
// before the controls placed in it, and the cue table at the end needs the finished list of bound
// controls.
void TFrmTarnex::build() {
  setObjectName(QStringLiteral("FrmTarnex"));
  setFixedSize(Px(QSize(960, 737)));
  FillBackground(this, clPanelBlue);

  using K = Kind;
  using P = Panel;
  using M = MainView;
  QWidget* w = this;

  addControl(w, "TbxError", K::Error, {6, 4, 622, 40}, 37, true, &M::TbxError, &P::TbxErrorClick,
             nullptr);

  addControl(w, "ButtX", K::TouchTop, {6, 48, 72, 110}, 96, true, &M::ButtX, &P::ButtXClick,
             &P::ButtXDblClick);
  addControl(w, "ButtY", K::TouchTop, {5, 163, 72, 110}, 96, true, &M::ButtY, &P::ButtYClick,
             &P::ButtYDblClick);
  addControl(w, "ButtZ", K::TouchTop, {5, 278, 72, 110}, 96, true, &M::ButtZ, &P::ButtZClick,
             &P::ButtZDblClick);
  addControl(w, "ButtD", K::TouchTop, {5, 393, 72, 110}, 96, true, &M::ButtD, &P::ButtDClick,
             &P::ButtDDblClick);
  addControl(w, "ButtR", K::TouchTop, {5, 508, 72, 110}, 96, true, &M::ButtR, &P::ButtRClick,
             &P::ButtRDblClick);
  addControl(w, "ButtS", K::TouchTop, {5, 624, 73, 110}, 96, true, &M::ButtS, &P::ButtSClick,
             &P::ButtSDblClick);

  addControl(w, "TbxXval", K::Value, {78, 48, 452, 110}, 96, false, &M::TbxXval, &P::TbxXvalClick,
             &P::TbxXvalDblClick);
  addControl(w, "TbxYval", K::Value, {78, 163, 452, 110}, 96, false, &M::TbxYval, &P::TbxYvalClick,
             &P::TbxYvalDblClick);
  addControl(w, "TbxZval", K::Value, {78, 278, 452, 110}, 96, false, &M::TbxZval, &P::TbxZvalClick,
             nullptr);
  addControl(w, "TbxDval", K::Value, {78, 393, 452, 110}, 96, false, &M::TbxDval, &P::TbxDvalClick,
             nullptr);
  addControl(w, "TbxRval", K::Value, {78, 508, 452, 110}, 96, false, &M::TbxRval, &P::TbxRvalClick,
             &P::TbxRvalDblClick);
  addControl(w, "TbxSval", K::Value, {78, 624, 452, 110}, 96, false, &M::TbxSval, &P::TbxSvalClick,
             nullptr);

  addControl(w, "TbxPreview", K::Static, {634, 9, 315, 80}, 67, false, &M::TbxPreview,
             &P::TbxPreViewClick, &P::TbxPreViewDblClick);

  addControl(w, "ButtRecall", K::TouchCentre, {545, 96, 72, 72}, 21, true, &M::ButtRecall,
             &P::ButtRecallClick, nullptr);
  addControl(w, "ButtSave", K::TouchCentre, {545, 176, 72, 72}, 21, true, &M::ButtSave,
             &P::ButtSaveClick, nullptr);

  addControl(w, "Butt7", K::TouchTop, {634, 96, 72, 72}, 64, true, &M::Butt7, &P::Butt7Click,
             nullptr);
  addControl(w, "Butt8", K::TouchTop, {715, 96, 72, 72}, 64, true, &M::Butt8, &P::Butt8Click,
             nullptr);
  addControl(w, "Butt9", K::TouchTop, {796, 96, 72, 72}, 64, true, &M::Butt9, &P::Butt9Click,
             nullptr);
  addControl(w, "ButtClr", K::TouchTop, {877, 96, 72, 72}, 64, true, &M::ButtClr, &P::ButtClrClick,
             nullptr);
  addControl(w, "Butt4", K::TouchTop, {634, 176, 72, 72}, 64, true, &M::Butt4, &P::Butt4Click,
             nullptr);
  addControl(w, "Butt5", K::TouchTop, {715, 176, 72, 72}, 64, true, &M::Butt5, &P::Butt5Click,
             nullptr);
  addControl(w, "Butt6", K::TouchTop, {796, 176, 72, 72}, 64, true, &M::Butt6, &P::Butt6Click,
             nullptr);
  addControl(w, "ButtPlusMin", K::TouchCentre, {877, 176, 72, 72}, 48, true, &M::ButtPlusMin,
             &P::ButtPlusMinClick, nullptr);
  addControl(w, "Butt1", K::TouchCentre, {634, 256, 72, 72}, 64, true, &M::Butt1, &P::Butt1Click,
             nullptr);
  addControl(w, "Butt2", K::TouchTop, {715, 256, 72, 72}, 64, true, &M::Butt2, &P::Butt2Click,
             nullptr);
  addControl(w, "Butt3", K::TouchTop, {796, 256, 72, 72}, 64, true, &M::Butt3, &P::Butt3Click,
             nullptr);
  addControl(w, "ButtAbsolute", K::TouchCentre, {877, 255, 72, 72}, 35, true, &M::ButtAbsolute,
             &P::ButtAbsoluteClick, nullptr);
  addControl(w, "Butt0", K::TouchTop, {634, 336, 152, 72}, 64, true, &M::Butt0, &P::Butt0Click,
             nullptr);
  addControl(w, "ButtPunt", K::TouchTop, {796, 336, 72, 72}, 64, true, &M::ButtPunt,
             &P::ButtPuntClick, nullptr);
  addControl(w, "ButtRelative", K::TouchCentre, {877, 336, 72, 72}, 35, true, &M::ButtRelative,
             &P::ButtRelativeClick, nullptr);

  addControl(w, "ButtDblClk", K::TouchCentre, {634, 415, 100, 74}, 24, true, &M::ButtDblClk,
             &P::ButtDblClkClick, nullptr);
  addControl(w, "TbxTime", K::Static, {741, 415, 208, 72}, 64, true, &M::TbxTime, &P::TbxTimeClick,
             &P::TbxTimeDblClick);

  QGroupBox* koeling = addGroup("GroupBox2", {532, 264, 96, 209}, &M::GroupBox2);
  addControl(koeling, "ButtKoelMode", K::TouchCentre, {10, 16, 72, 72}, 21, true, &M::ButtKoelMode,
             &P::ButtKoelModeClick, nullptr);
  addControl(koeling, "ButtKoelDebiet", K::TouchCentre, {10, 112, 72, 72}, 48, true,
             &M::ButtKoelDebiet, &P::ButtKoelDebietClick, nullptr);

  QGroupBox* voeding = addGroup("GroupBox4", {532, 480, 424, 150}, &M::GroupBox4);
  // A tap on the feed-rate box acts as a tap on the X value box.
  addControl(voeding, "TbxVoeding", K::Value, {7, 14, 207, 110}, 96, false, &M::TbxVoeding,
             &P::TbxXvalClick, nullptr);
  // The cast holds because Kind::Image makes an ImageKey. Font height 0 means that no font is set,
  // as the key shows a picture.
  auto* plus = static_cast<ImageKey*>(addControl(voeding, "ButtVoedingPlus", K::Image,
                                                 {219, 1, 87, 60}, 0, false, &M::ButtVoedingPlus,
                                                 &P::ButtVoedingPlusClick, nullptr));
  plus->setPicture(ScreenPixmap(EmbeddedFeedUp()));
  auto* min = static_cast<ImageKey*>(addControl(voeding, "ButtVoedingMin", K::Image,
                                                {218, 69, 87, 60}, 0, false, &M::ButtVoedingMin,
                                                &P::ButtVoedingMinClick, nullptr));
  min->setPicture(ScreenPixmap(EmbeddedFeedDown()));
  addControl(voeding, "ButtVoedingMode", K::TouchWrap, {313, 11, 101, 109}, 37, true,
             &M::ButtVoedingMode, &P::ButtVoedingModeClick, &P::ButtVoedingModeDblClick);

  QGroupBox* spindel = addGroup("GroupBox3", {532, 627, 424, 104}, &M::GroupBox3);
  // Kept in a member because redraw changes this key's picture later; the two feed keys keep the
  // one they get here.
  m_spindleDir = static_cast<ImageKey*>(addControl(spindel, "ButtSpindelDir", K::Image,
                                                   {7, 15, 80, 60}, 0, false, &M::ButtSpindelDir,
                                                   &P::ButtSpindelDirClick, nullptr));
  m_embeddedSpindle = ScreenPixmap(EmbeddedSpindleArrow());
  m_spindleDir->setPicture(m_embeddedSpindle);
  addControl(spindel, "ButtSpindelSpeed1", K::TouchCentre, {104, 4, 90, 75}, 48, true,
             &M::ButtSpindelSpeed1, &P::ButtSpindelSpeed1Click, nullptr);
  addControl(spindel, "ButtSpindelSpeed2", K::TouchCentre, {208, 4, 90, 75}, 48, true,
             &M::ButtSpindelSpeed2, &P::ButtSpindelSpeed2Click, nullptr);
  addControl(spindel, "ButtSpindelBrake", K::TouchCentre, {315, 4, 90, 75}, 29, true,
             &M::ButtSpindelBrake, &P::ButtSpindelBrakeClick, nullptr);

  // Pairs view fields with the role that decides their mark. The digit and axis keys share the
  // Slot role.
  const std::pair<ControlView M::*, CueRole> cued[] = {
      {&M::TbxXval, CueRole::AxisValue},   {&M::TbxYval, CueRole::AxisValue},
      {&M::TbxZval, CueRole::AxisValue},   {&M::TbxDval, CueRole::AxisValue},
      {&M::TbxRval, CueRole::AxisValue},   {&M::TbxSval, CueRole::AxisValue},
      {&M::ButtAbsolute, CueRole::Choice}, {&M::ButtRelative, CueRole::Choice},
      {&M::Butt1, CueRole::Slot},          {&M::Butt2, CueRole::Slot},
      {&M::Butt3, CueRole::Slot},          {&M::Butt4, CueRole::Slot},
      {&M::Butt5, CueRole::Slot},          {&M::Butt6, CueRole::Slot},
      {&M::Butt7, CueRole::Slot},          {&M::Butt8, CueRole::Slot},
      {&M::Butt9, CueRole::Slot},          {&M::ButtX, CueRole::Slot},
      {&M::ButtY, CueRole::Slot},          {&M::ButtZ, CueRole::Slot},
      {&M::ButtD, CueRole::Slot},          {&M::ButtR, CueRole::Slot},
      {&M::ButtS, CueRole::Slot},
  };
  // Looks up the widget through its view field. The cast is not checked at run time, so a field
  // added to the table must belong to a control derived from TapLabel. A field that no control is
  // bound to adds nothing.
  for (const auto& [view, role] : cued)
    for (const Bound& b : m_bound)
      if (b.view == view) m_cued.push_back({static_cast<TapLabel*>(b.widget), view, role});
}

QWidget* TFrmTarnex::addControl(QWidget* parent, const char* name, Kind kind, QRect rect,
                                int fontPx, bool bold, ControlView MainView::*view, Handler click,
                                Handler dblClick) {
  // The switch covers the whole enum. A new kind needs a case here, because the pointer is used
  // below without a null test.
  QWidget* w = nullptr;
  switch (kind) {
    case Kind::TouchTop: w = new TouchLabel(parent, TouchLabel::Placement::Top); break;
    case Kind::TouchCentre: w = new TouchLabel(parent, TouchLabel::Placement::Centre); break;
    case Kind::TouchWrap: w = new TouchLabel(parent, TouchLabel::Placement::Centre, true); break;
    case Kind::Static: w = new StaticText(parent); break;
    case Kind::Value: w = new ValueText(parent); break;
    case Kind::Image: w = new ImageKey(parent); break;
    case Kind::Error: w = new ErrorLine(parent); break;
  }
  w->setObjectName(QString::fromLatin1(name));
  if (fontPx > 0) w->setFont(ArialPx(fontPx, bold));
  if (parent == this) {
    w->setGeometry(Px(rect));
  } else {
    // The design position counts from the box's client area, while Qt places a child from the
    // box's own corner. A key at {10, 16} therefore lands at {12, 32} before Px scales it.
    w->setGeometry(Px(rect.translated(kGroupClientOrigin)));
    // Stored without the client origin and before scaling, because redraw adds the origin and the
    // current shift itself.
    m_groupChildren.push_back({w, rect.topLeft()});
  }
  // The view field is kept as a pointer to member, so the entry can be applied to whichever view
  // the panel holds at the time of a redraw.
  m_bound.push_back({w, view, std::nullopt});
  bindTaps(w, click, dblClick);
  return w;
}

QGroupBox* TFrmTarnex::addGroup(const char* name, QRect rect, ControlView MainView::*view) {
  auto* g = new QGroupBox(this);
  g->setObjectName(QString::fromLatin1(name));
  g->setFont(ArialPx(21, true));
  g->setGeometry(Px(rect));
  // Boxes are redrawn from the view like controls, but get no tap handlers.
  m_bound.push_back({g, view, std::nullopt});
  return g;
}

void TFrmTarnex::bindTaps(QWidget* w, Handler click, Handler dblClick) {
  // The second touch of a quick pair belongs to the double tap alone: a
  // control without a double-tap action ignores it, so a brake key tapped
  // twice quickly stays on and a flow key steps once.
  auto on = [this](Handler h) { return [this, h] { run(h); }; };
  // Tappable is a second base beside QWidget, hence the cast across. For a widget without it the
  // handlers given to addControl have no effect.
  auto* tappable = dynamic_cast<Tappable*>(w);
  if (!tappable) return;
  // The lambda copies the handler pointer, so it outlasts this call. With this window as context,
  // Qt drops the connection when the window goes.
  connect(&tappable->taps(), &TapSignals::clicked, this, on(click));
  if (dblClick) connect(&tappable->taps(), &TapSignals::doubleClicked, this, on(dblClick));
}

void TFrmTarnex::run(Handler h) {
  (m_panel.*h)();
  // The handler may have begun or ended the double-tap countdown, so its timer is set right after
  // it. The redraw that follows is the direct one: a tap waits for neither the display interval
  // nor the command tick.
  keepDblClickTimer();
  redrawAll();
}

void TFrmTarnex::startTimers() {
  // The controller hears from the panel as soon as its state is loaded,
  // not one interval later; the 50 ms cadence counts from this frame.
  TimerSendMessageTimer();
  m_timerSendMessage.start();
  m_timerBlink.start();
  // Must be set before the call below, which does nothing while the flag is false. That call then
  // catches up with a countdown begun before the timers ran.
  m_timersStarted = true;
  keepDblClickTimer();
}

void TFrmTarnex::keepDblClickTimer() {
  const bool needed = m_panel.state().TimeDblClk > 0 || m_panel.state().DblClk;
  // Leaves a timer alone that is already in the wanted state; starting a running QTimer again
  // would begin its interval anew and delay the tick.
  if (!m_timersStarted || needed == m_timerDblClick.isActive()) return;
  if (needed)
    m_timerDblClick.start();
  else
    m_timerDblClick.stop();
}

void TFrmTarnex::TimerSendMessageTimer() {
  // Status frames the tick reads first are drawn with the tick's changes.
  m_inTick = true;
  // Frames read in here arrive through UdpRcvReceive, whose redraw requests are dropped while the
  // flag is set; the request at the end covers them.
  m_panel.TimerSendMessageTimer();
  m_inTick = false;
  // The command frame is out, so closeness to a tick no longer holds the redraw back. The display
  // interval still does.
  redrawInTime(true);
}
void TFrmTarnex::TimerBlinkTimer() {
  m_panel.TimerBlinkTimer();
  // Asked for even if the blink changed nothing; the comparison with the drawn view then drops it.
  requestRedraw();
}
void TFrmTarnex::TimerDblClickTimer() {
  m_panel.TimerDblClickTimer();
  // Follows the tick, so that the timer stops as soon as the countdown has ended.
  keepDblClickTimer();
  requestRedraw();
}

// Replaces the handlers the link had before; the program gives it error handlers of its own for
// the time before this window exists. The new ones hold a pointer to this window, which must live
// as long as the link delivers events.
void TFrmTarnex::bindLink(UdpLink& link) {
  link.onReceive = [this](const std::string& head, const std::string& source, bool read,
                          std::size_t size) { UdpRcvReceive(head, source, read, size); };
  link.onSendError = [this](const std::string& msg) { UdpSendError(msg); };
  link.onRcvError = [this](const std::string& msg) { UdpRcvError(msg); };
}

void TFrmTarnex::UdpRcvReceive(const std::string& head, const std::string& source, bool read,
                               std::size_t size) {
  if (m_panel.UdpRcvReceive(head, source, read, size)) requestRedraw();
}
void TFrmTarnex::UdpSendError(const std::string& msg) {
  m_panel.UdpSendError(msg);
  requestRedraw();
}
void TFrmTarnex::UdpRcvError(const std::string& msg) {
  m_panel.UdpRcvError(msg);
  requestRedraw();
}

void TFrmTarnex::requestRedraw() { redrawInTime(false); }

void TFrmTarnex::redrawInTime(bool frameJustSent) {
  // Dropping the request loses nothing: the tick ends with a request of its own, and a running
  // frame timer will draw the newest state when it fires.
  if (m_inTick || m_frameTimer.isActive()) return;
  if (onScreen()) return;
  if (!frameJustSent && tickDueSoon()) return;  // the tick redraws once its frame is out
  // Before the first redraw the clock is not valid, and the full interval is taken as passed.
  // Later, with an interval of 20 ms and the last redraw 8 ms ago, the frame timer is set to 12
  // ms.
  const qint64 since = m_sinceRedraw.isValid() ? m_sinceRedraw.elapsed() : m_frameInterval;
  if (since >= m_frameInterval)
    redrawAll();
  else
    m_frameTimer.start(static_cast<int>(m_frameInterval - since));
}

bool TFrmTarnex::tickDueSoon() const {
  // Before startTimers no command frame is due, so nothing is held back for one.
  if (!m_timerSendMessage.isActive()) return false;
  const int due = m_timerSendMessage.remainingTime();
  // An overdue timer reports 0 and counts as soon; a negative value means there is no time to go
  // by. With a room of 12, 0 to 11 ms hold a redraw back and 12 does not.
  return due >= 0 && due < m_tickRoom;
}

void TFrmTarnex::frameTimerTimeout() {
  // When the tick is close this redraw is left to it. The one-shot timer has run out by then, so
  // the tick's own request is not turned away.
  if (!tickDueSoon()) redrawAll();
}

bool TFrmTarnex::onScreen() const {
  // Nothing has been drawn yet, so there is nothing to match.
  if (!m_drawnView) return false;
  const PanelView& now = m_panel.view();
  const PanelView& drawn = *m_drawnView;
  if (drawn.main != now.main || drawn.tandwielen != now.tandwielen ||
      drawn.gatencirkel != now.gatencirkel || drawn.deling != now.deling)
    return false;
  // The service window's counters change with every tick and frame; while
  // it is hidden only its window state matters (it catches up when shown).
  if (!now.diagnose.window.visible && !m_diagnose.isVisible())
    return drawn.diagnose.window == now.diagnose.window;
  // Reached when the service window is open in the view or still on screen; then a changed counter
  // alone is a reason to redraw.
  return drawn.diagnose == now.diagnose;
}

// Loads the pictures and logs one line about them, for example "pictures: sp_normal.bmp read,
// sp_black.bmp missing (arrow drawn instead), ...". A file that fails does not stop the others.
void TFrmTarnex::loadSpindlePictures() {
  std::string report = "pictures:";
  auto load = [this, &report](const char* file, SpindleArrow drawn) {
    const std::string path = m_panel.assetPath(file);
    QImage img;
    // The colon ends the text before the first file alone, since each entry ends in "read" or a
    // bracket; later files get a comma.
    report += std::string(report.back() == ':' ? " " : ", ") + file;
    if (img.load(QString::fromStdString(path))) {
      report += " read";
      return ScreenPixmap(img);
    }
    // The start goes on, and the key still shows which way the spindle turns.
    report += QFileInfo::exists(QString::fromStdString(path)) ? " unreadable" : " missing";
    report += " (arrow drawn instead)";
    return ScreenPixmap(SpindleArrowPicture(drawn));
  };
  m_spNormal = load("sp_normal.bmp", SpindleArrow::Normal);
  m_spBlack = load("sp_black.bmp", SpindleArrow::ReverseBlack);
  m_spRed = load("sp_red.bmp", SpindleArrow::ReverseRed);
  event_log::Write(report);
}

const QPixmap& TFrmTarnex::spindlePicture(SpindlePicture which) const {
  switch (which) {
    case SpindlePicture::Normal: return m_spNormal;
    case SpindlePicture::Black: return m_spBlack;
    case SpindlePicture::Red: return m_spRed;
    case SpindlePicture::Embedded: break;
  }
  // Also the answer for a value outside the enum, so the returned reference refers to a real
  // member in that case too.
  return m_embeddedSpindle;
}

void TFrmTarnex::redrawAll() {
  // This redraw shows the newest state, so one still waiting would be a second for nothing.
  m_frameTimer.stop();
  redraw();
  // Shown after the panel, so that a window that opens lies above it.
  m_diagnose.redraw();
  m_tandwielen.redraw();
  m_gatencirkel->redraw();
  m_deling->redraw();
  // Copied after the windows have drawn, as the record of what is on screen for onScreen to
  // compare with.
  m_drawnView = m_panel.view();
  // The display interval counts from the end of a redraw, so the time spent drawing is not taken
  // from it.
  m_sinceRedraw.start();
  ++m_redraws;
}

void TFrmTarnex::setCue(Cue cue) {
  m_cue = cue;
  // Shown directly because the cue is not part of the view: a redraw request would find the view
  // unchanged and do nothing.
  showMarks();
}

void TFrmTarnex::showMarks() {
  const MainView& v = m_panel.view().main;
  // The mark follows from the cue, the role and the control's current view, so it is worked out
  // anew after a change to either the cue or the view.
  for (const CuedControl& c : m_cued) c.widget->setMark(CueMark(m_cue, c.role, v.*(c.view)));
}

// Shift, picture and window state are each compared with the value last applied. Those start
// empty, so the first call applies them whatever the view holds.
void TFrmTarnex::redraw() {
  const MainView& v = m_panel.view().main;
  RedrawBound(m_bound, v, ShowControl);
  showMarks();
  if (m_drawnShift != v.groupChildShift) {
    // Positions are worked out from the design position, not from where the widget is now, so
    // repeated shifts do not add up. A child at {10, 16} with a shift of 5 goes to {12, 37} before
    // scaling.
    for (const GroupChild& c : m_groupChildren)
      c.widget->move(Px(kGroupClientOrigin + c.designPos + QPoint(0, v.groupChildShift)));
    m_drawnShift = v.groupChildShift;
  }
  if (m_drawnPicture != v.spindleDirPicture) {
    m_spindleDir->setPicture(spindlePicture(v.spindleDirPicture));
    m_drawnPicture = v.spindleDirPicture;
  }
  // Comes last, so that a window that opens already has its contents. The earlier state is passed
  // along, or null when none has been applied.
  if (m_drawnWindow != v.window) {
    ShowWindow(this, kBaseFlags, v.window, m_drawnWindow ? &*m_drawnWindow : nullptr);
    m_drawnWindow = v.window;
  }
}
