// Active axis, absolute and relative targets, zeroing, and the two windows
// that open from the value boxes.
#include "core/modes.h"
#include "entry/entry_handlers.h"
#include "util/number_text.h"

// A blocked tap only dings and leaves the active axis as it was.
void EntryHandlers::valueBoxClick(t_Axis axis) {
  if (ValueBoxTapBlocked(s, axis)) return Sound_Ding();
  SelectAxis(axis);
}

// While the double tap is armed, the box goes to its double-tap action and skips valueBoxClick, so
// that path must select X itself if it needs it.
void EntryHandlers::TbxXvalClick() {
  if (s.DblClk) return TbxXvalDblClick();
  valueBoxClick(AxX);
}

void EntryHandlers::TbxYvalClick() {
  if (s.DblClk) return TbxYvalDblClick();
  valueBoxClick(AxY);
}

// Z and D, like S below, have no double-tap action: an armed tap still just selects the axis.
void EntryHandlers::TbxZvalClick() { valueBoxClick(AxZ); }
void EntryHandlers::TbxDvalClick() { valueBoxClick(AxD); }

void EntryHandlers::TbxRvalClick() {
  if (s.DblClk) return TbxRvalDblClick();
  valueBoxClick(AxR);
}

void EntryHandlers::TbxSvalClick() { valueBoxClick(AxS); }

// Zeroing is only a request here: the position itself is left alone and the axis waits in
// AsTeNullen. That field holds a single axis, so a second request made before the first has gone
// out replaces it.
void EntryHandlers::zeroAxis(t_Axis axis) {
  if (!ZeroingAllowed(s)) return Sound_Ding();
  if (ZeroingSelectsAxis(s))
    SelectAxis(axis);
  else
    Sound_Click();
  s.AsTeNullen = axis;
}

void EntryHandlers::ButtXDblClick() { zeroAxis(AxX); }
void EntryHandlers::ButtYDblClick() { zeroAxis(AxY); }
void EntryHandlers::ButtZDblClick() { zeroAxis(AxZ); }
void EntryHandlers::ButtDDblClick() { zeroAxis(AxD); }
void EntryHandlers::ButtRDblClick() { zeroAxis(AxR); }
void EntryHandlers::ButtSDblClick() { zeroAxis(AxS); }

// One letter key, three uses: zero the axis while the double tap is armed, otherwise save or
// recall that axis's slot. With neither SaveMode nor RecallMode set, SaveRecall returns false and
// the tap changes nothing but staging slot 0.
void EntryHandlers::letterClick(t_Axis axis) {
  if (s.DblClk) return zeroAxis(axis);
  // The letter is a slot key: stage its position for a save into 10..15.
  s.SaveValue[0] = positionOf(axis);
  // The axis ordinals run from X = 1 to S = 6, so X lands on slot 10 and S on slot 15, clear of
  // the digit slots 1..9.
  SaveRecall(9 + static_cast<int>(axis));
}

void EntryHandlers::ButtXClick() { letterClick(AxX); }
void EntryHandlers::ButtYClick() { letterClick(AxY); }
void EntryHandlers::ButtZClick() { letterClick(AxZ); }
void EntryHandlers::ButtDClick() { letterClick(AxD); }
void EntryHandlers::ButtRClick() { letterClick(AxR); }
void EntryHandlers::ButtSClick() { letterClick(AxS); }

void EntryHandlers::ButtAbsoluteClick() {
  Sound_Click();
  s.AbsRelGekozen = true;
  // Targets are whole thousandths of the entered unit: 12.5 becomes 12500. The preview is then
  // drawn from the rounded target, so it shows what was really stored.
  s.DoelPositie = RoundToInt32(s.InvoerGetal * 1000.0);
  v.main.TbxPreview.text = FormatS33(s.DoelPositie / 1000.0);
  v.main.ButtRelative.bg = clScrollBar;
  v.main.ButtAbsolute.bg = clLime;
}

void EntryHandlers::ButtRelativeClick() {
  Sound_Click();
  s.AbsRelGekozen = true;
  // Without an active axis there is no position to add to, and the earlier target stays.
  if (s.ActieveAs != AxNone) {
    // Summed in 64 bits, because a position and an entry that each fit 32 bits can overflow them
    // together.
    const int64_t target =
        static_cast<int64_t>(positionOf(s.ActieveAs)) + RoundHalfEven(s.InvoerGetal * 1000.0);
    s.DoelPositie = RoundToInt32(static_cast<double>(target));
  }
  v.main.TbxPreview.text = FormatS33(s.DoelPositie / 1000.0);
  v.main.ButtRelative.bg = clLime;
  v.main.ButtAbsolute.bg = clScrollBar;
}

void EntryHandlers::TbxPreViewClick() {
  if (s.DblClk) TbxPreViewDblClick();
}

void EntryHandlers::TbxPreViewDblClick() {
  Sound_Click();
  v.diagnose.window.left = 100;
  v.diagnose.window.top = 100;
  v.diagnose.window.visible = true;
  v.diagnose.window.style = WindowStyle::StayOnTop;
  // The main window drops to Normal so that it does not compete with the diagnosis window for the
  // top.
  v.main.window.style = WindowStyle::Normal;
}

void EntryHandlers::TbxRvalDblClick() {
  // Everything that can refuse the strip is decided here, before any state or window changes. Only
  // too few teeth also gets a message; the other refusals just ding.
  switch (GearStripOpening(s)) {
    case StripOpening::Refused:
    case StripOpening::NotNumeric: return Sound_Ding();
    case StripOpening::TooFewTeeth:
      Sound_Ding();
      FoutBericht(20);
      return;
    case StripOpening::Opens: break;
  }
  Sound_Click();
  v.tandwielen.window.left = 150;
  v.tandwielen.window.top = 662;
  v.tandwielen.window.visible = true;
  v.tandwielen.window.style = WindowStyle::SystemStayOnTop;
  // The tooth angles are R targets: make sure they go out for R, also when
  // the window was opened by the armed double tap, which skips selecting R.
  if (s.ActieveAs != AxR) activateAxis(AxR);
  s.DelingBoog = 360000;  // the plain strip: a whole gear from 0
  s.DelingStart = 0;
  // The tooth count is read from the target, which is in thousandths: 24 typed on the keypad is
  // 24000 here and gives 24 teeth.
  SetAantalTanden(RoundToInt32(s.DoelPositie / 1000.0));
  s.TandwielMode = true;
  s.VoedingIndex = 6;
  EvalVoedingIndex(6);
  v.main.window.style = WindowStyle::Normal;
  ShowModes();
}
