// The active axis: which one the keypad and the frame's active-axis field
// serve, its value box lit, and the R target a pattern sets.
#include "core/modes.h"
#include "core/panel_core.h"
#include "util/number_text.h"

// A refused choice only dings: the active axis, its colours and the preview stay as they were.
void PanelCore::SelectAxis(t_Axis Axis) {
  if (AxisSelectionBlocked(s, Axis)) return Sound_Ding();
  Sound_Click();
  activateAxis(Axis);
}

// ActieveAs is set before PaintValueBoxes, which reads it to choose the lime box. The Abs/Rel
// choice is opened again only when the axis differs from PrevAxis, so selecting the same axis
// twice keeps a choice already made.
void PanelCore::activateAxis(t_Axis Axis) {
  s.ActieveAs = Axis;
  PaintValueBoxes();
  v.main.TbxPreview.text = FormatS33(s.InvoerGetal);
  if (Axis != s.PrevAxis) {
    HighlightAbsRel(true);
    s.PrevAxis = Axis;
  }
}

void PanelCore::PaintValueBoxes() {
  for (const AxisRow& row : kAxisTable)
    (v.main.*(row.valueBox)).fg = s.PositionsStale          ? clStale
                                  : row.axis == s.ActieveAs ? clLime
                                                            : clRed;
}

// The target is held in thousandths: an angle of 12.3456 becomes 12346. The preview is formatted
// from that rounded target, not from Hoek, so it shows what is stored.
void PanelCore::SetR_asDoelPositie(double Hoek) {
  s.DoelPositie = RoundToInt32(Hoek * 1000.0);
  v.main.TbxPreview.text = FormatS33(s.DoelPositie / 1000.0);
}

// clang-format off
const PanelCore::AxisRow PanelCore::kAxisTable[6] = {
    {AxX, &PanelState::Xval, &MainView::TbxXval},
    {AxY, &PanelState::Yval, &MainView::TbxYval},
    {AxZ, &PanelState::Zval, &MainView::TbxZval},
    {AxD, &PanelState::Dval, &MainView::TbxDval},
    {AxR, &PanelState::Rval, &MainView::TbxRval},
    {AxS, &PanelState::Sval, &MainView::TbxSval},
};
// clang-format on

const PanelCore::AxisRow* PanelCore::rowOf(t_Axis axis) {
  for (const AxisRow& row : kAxisTable)
    if (row.axis == axis) return &row;
  return nullptr;
}

// An axis without a row gives 0, which a caller can't tell from a real position of 0.
int32_t PanelCore::positionOf(t_Axis axis) const {
  const AxisRow* row = rowOf(axis);
  return row ? s.*(row->position) : 0;
}

ControlView* PanelCore::valueBoxOf(t_Axis axis) {
  const AxisRow* row = rowOf(axis);
  return row ? &(v.main.*(row->valueBox)) : nullptr;
}
