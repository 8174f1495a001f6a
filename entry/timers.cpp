// Blink clock, software double tap, pointer hiding and the clock box.
#include "entry/entry_handlers.h"
#include "util/event_log.h"

// ZeroAll is a countdown that zeroes one axis per tick, S at 9 down to X at 4, because AsTeNullen
// can hold just one request at a time. The other values only use up a tick, with the diagnosis
// window kept hidden.
void EntryHandlers::TimerBlinkTimer() {
  if (s.ZeroAll > 0) {
    v.diagnose.window.visible = false;
    switch (s.ZeroAll) {
      case 9: ButtSDblClick(); break;
      case 8: ButtRDblClick(); break;
      case 7: ButtDDblClick(); break;
      case 6: ButtZDblClick(); break;
      case 5: ButtYDblClick(); break;
      case 4: ButtXDblClick(); break;
      default: break;
    }
    --s.ZeroAll;
  }
  s.Blink = !s.Blink;
  // The first test keeps the counter from going below 0; a message set with 3 ticks disappears on
  // the third.
  if (s.MeldingTicks > 0 && --s.MeldingTicks == 0) s.Melding = mdGeen;
  SpindleBlinkSteps();
}

// Arms the double tap for 30 ticks of TimerDblClickTimer; tapping again while it runs starts the
// count afresh.
void EntryHandlers::ButtDblClkClick() { s.TimeDblClk = 30; }

// DblClk changes only on a tick: it goes up on the first tick after the button and comes down on
// the one after the count reaches 0. Using it does not clear it, so a second letter tapped in that
// time is also taken as a zero request.
void EntryHandlers::TimerDblClickTimer() {
  if (s.TimeDblClk > 0) {
    s.DblClk = true;
    --s.TimeDblClk;
    v.main.ButtDblClk.bg = clRed;
  } else {
    s.DblClk = false;
    v.main.ButtDblClk.bg = clGreen;
  }
}

// The flag is set control by control, so a control added to one of these windows has to join its
// list.
void EntryHandlers::HideCursors(bool Hide) {
  m_hideCursors = Hide;
  auto& m = v.main;
  m.window.cursorHidden = Hide;
  // clang-format off
  for (ControlView* c :
       {&m.ButtX, &m.ButtY, &m.ButtZ, &m.ButtD, &m.ButtR, &m.ButtS, &m.TbxXval, &m.TbxYval,
        &m.TbxZval, &m.TbxDval, &m.TbxRval, &m.TbxSval, &m.TbxTime, &m.ButtRecall, &m.ButtSave,
        &m.GroupBox2, &m.ButtKoelMode, &m.ButtKoelDebiet, &m.GroupBox4, &m.TbxVoeding,
        &m.ButtVoedingPlus, &m.ButtVoedingMin, &m.ButtVoedingMode, &m.GroupBox3,
        &m.ButtSpindelDir, &m.ButtSpindelSpeed1, &m.ButtSpindelSpeed2, &m.ButtSpindelBrake,
        &m.TbxPreview, &m.Butt0, &m.Butt1, &m.Butt2, &m.Butt3, &m.Butt4, &m.Butt5, &m.Butt6,
        &m.Butt7, &m.Butt8, &m.Butt9, &m.ButtPunt, &m.ButtClr, &m.ButtPlusMin, &m.ButtAbsolute,
        &m.ButtRelative})
    // clang-format on
    c->cursorHidden = Hide;
  auto& t = v.tandwielen;
  t.window.cursorHidden = Hide;
  for (ControlView* c :
       {&t.ButtVorigeTand, &t.ButtVolgendeTand, &t.TbxTandTeMaken, &t.TbxAantalTanden})
    c->cursorHidden = Hide;
  auto& g = v.gatencirkel;
  auto& d = v.deling;
  g.window.cursorHidden = d.window.cursorHidden = Hide;
  for (ControlView* c :
       {&g.TbxDiameter, &g.TbxMiddenX, &g.TbxMiddenY, &g.TbxStartHoek, &g.ButtVorigGat,
        &g.ButtVolgendGat, &g.TbxGatNummer, &g.TbxAantalGaten, &g.ButtGatStap, &g.ButtGatExit,
        &d.TbxBoog, &d.TbxBoogStart, &d.ButtBoogKlaar})
    c->cursorHidden = Hide;
  // The error line keeps its pointer hidden even when Hide is false.
  m.TbxError.cursorHidden = true;
}

void EntryHandlers::TbxTimeClick() {
  if (s.DblClk) TbxTimeDblClick();
}

void EntryHandlers::TbxTimeDblClick() {
  event_log::Write("clock double tap: quitting (exit 0; the kiosk stays down)");
  Sound_Click();
  // Sound_Click returns at once, so this second gives the click time to sound before the process
  // ends. Nothing else runs on this thread meanwhile.
  m_process.BlockingWait(1000);
  m_process.Terminate(0);
}
