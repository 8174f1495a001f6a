// Active axis, absolute and relative targets, zeroing, and the two windows
// that open from the value boxes.
#include "panel/modes.h"
#include "panel/panel.h"
#include "util/number_text.h"

void Panel::SelectAxis(t_Axis Axis) {
  if (AxisSelectionBlocked(s, Axis)) return Sound_Ding();
  Sound_Click();
  activateAxis(Axis);
}

void Panel::activateAxis(t_Axis Axis) {
  s.ActieveAs = Axis;
  PaintValueBoxes();
  v.main.TbxPreview.text = FormatS33(s.InvoerGetal);
  if (Axis != s.PrevAxis) {
    HighlightAbsRel(true);
    s.PrevAxis = Axis;
  }
}

void Panel::PaintValueBoxes() {
  for (const AxisRow& row : kAxisTable)
    (v.main.*(row.valueBox)).fg = s.PositionsStale          ? clStale
                                  : row.axis == s.ActieveAs ? clLime
                                                            : clRed;
}

void Panel::valueBoxClick(t_Axis axis) {
  if (ValueBoxTapBlocked(s, axis)) return Sound_Ding();
  SelectAxis(axis);
}

void Panel::TbxXvalClick() {
  if (s.DblClk) return TbxXvalDblClick();
  valueBoxClick(AxX);
}

void Panel::TbxYvalClick() {
  if (s.DblClk) return TbxYvalDblClick();
  valueBoxClick(AxY);
}

void Panel::TbxZvalClick() { valueBoxClick(AxZ); }
void Panel::TbxDvalClick() { valueBoxClick(AxD); }

void Panel::TbxRvalClick() {
  if (s.DblClk) return TbxRvalDblClick();
  valueBoxClick(AxR);
}

void Panel::TbxSvalClick() { valueBoxClick(AxS); }

void Panel::zeroAxis(t_Axis axis) {
  if (!ZeroingAllowed(s)) return Sound_Ding();
  if (ZeroingSelectsAxis(s))
    SelectAxis(axis);
  else
    Sound_Click();
  s.AsTeNullen = axis;
}

void Panel::ButtXDblClick() { zeroAxis(AxX); }
void Panel::ButtYDblClick() { zeroAxis(AxY); }
void Panel::ButtZDblClick() { zeroAxis(AxZ); }
void Panel::ButtDDblClick() { zeroAxis(AxD); }
void Panel::ButtRDblClick() { zeroAxis(AxR); }
void Panel::ButtSDblClick() { zeroAxis(AxS); }

void Panel::letterClick(t_Axis axis) {
  if (s.DblClk) return zeroAxis(axis);
  // The letter is a slot key: stage its position for a save into 10..15.
  s.SaveValue[0] = positionOf(axis);
  SaveRecall(9 + static_cast<int>(axis));
}

void Panel::ButtXClick() { letterClick(AxX); }
void Panel::ButtYClick() { letterClick(AxY); }
void Panel::ButtZClick() { letterClick(AxZ); }
void Panel::ButtDClick() { letterClick(AxD); }
void Panel::ButtRClick() { letterClick(AxR); }
void Panel::ButtSClick() { letterClick(AxS); }

void Panel::ButtAbsoluteClick() {
  Sound_Click();
  s.AbsRelGekozen = true;
  s.DoelPositie = RoundToInt32(s.InvoerGetal * 1000.0);
  v.main.TbxPreview.text = FormatS33(s.DoelPositie / 1000.0);
  v.main.ButtRelative.bg = clScrollBar;
  v.main.ButtAbsolute.bg = clLime;
}

void Panel::ButtRelativeClick() {
  Sound_Click();
  s.AbsRelGekozen = true;
  if (s.ActieveAs != AxNone) {
    const int64_t target =
        static_cast<int64_t>(positionOf(s.ActieveAs)) + RoundHalfEven(s.InvoerGetal * 1000.0);
    s.DoelPositie = RoundToInt32(static_cast<double>(target));
  }
  v.main.TbxPreview.text = FormatS33(s.DoelPositie / 1000.0);
  v.main.ButtRelative.bg = clLime;
  v.main.ButtAbsolute.bg = clScrollBar;
}

void Panel::SetR_asDoelPositie(double Hoek) {
  s.DoelPositie = RoundToInt32(Hoek * 1000.0);
  v.main.TbxPreview.text = FormatS33(s.DoelPositie / 1000.0);
}

void Panel::TbxPreViewClick() {
  if (s.DblClk) TbxPreViewDblClick();
}

void Panel::TbxPreViewDblClick() {
  Sound_Click();
  v.diagnose.window.left = 100;
  v.diagnose.window.top = 100;
  v.diagnose.window.visible = true;
  v.diagnose.window.style = WindowStyle::StayOnTop;
  v.main.window.style = WindowStyle::Normal;
}

void Panel::TbxRvalDblClick() {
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
  SetAantalTanden(RoundToInt32(s.DoelPositie / 1000.0));
  s.TandwielMode = true;
  s.VoedingIndex = 6;
  EvalVoedingIndex(6);
  v.main.window.style = WindowStyle::Normal;
  ShowModes();
}
