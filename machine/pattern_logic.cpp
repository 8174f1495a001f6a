// Patterns: holes on a circle in X and Y, stepped one axis per tap, and
// the gear strip's teeth spread over an arc of R. Every move starts from a
// tap; the windows only show what these handlers leave in the view.
#include <QtGlobal>

#include "core/modes.h"
#include "machine/machine_handlers.h"
#include "machine/pattern_plan.h"
#include "util/number_text.h"

namespace {

pattern::HoleCircle CircleOf(const PanelState& s) {
  return {s.AantalGaten, s.GatDiameter, s.GatMiddenX, s.GatMiddenY, s.GatStartHoek};
}

pattern::Divisions DivisionsOf(const PanelState& s) {
  return {s.AantalTanden, s.DelingBoog, s.DelingStart};
}

t_Melding MeldingFor(pattern::Refusal refusal) {
  switch (refusal) {
    case pattern::Refusal::kNone: break;
    case pattern::Refusal::kTooFewSteps: return mdAantalGaten;
    case pattern::Refusal::kNoDiameter: return mdDiameter;
    case pattern::Refusal::kArcOutOfRange: return mdBoogBuitenBereik;
    case pattern::Refusal::kHoleOutOfTravel: return mdGatBuitenBereik;
  }
  return mdGeen;
}

// The entry as a field value, in thousandths.
int32_t EntryThousandths(const PanelState& s) { return RoundToInt32(s.InvoerGetal * 1000.0); }

}  // namespace

// --- hole circle

void MachineHandlers::TbxXvalDblClick() { openHoleCircle(AxX); }
void MachineHandlers::TbxYvalDblClick() { openHoleCircle(AxY); }

void MachineHandlers::openHoleCircle(t_Axis axis) {
  switch (HoleCircleOpening(s)) {
    case CircleOpening::Refused:
    case CircleOpening::NotNumeric: return Sound_Ding();
    case CircleOpening::TooFewHoles:
      Sound_Ding();
      PanelBericht(mdAantalGaten);
      return;
    case CircleOpening::Opens: break;
  }
  Sound_Click();
  s.AantalGaten = RoundToInt32(s.DoelPositie / 1000.0);
  s.GatNummer = 1;
  s.GatAs = AxX;
  // Only the centre has a default: a diameter left from another job would
  // drill the wrong circle.
  s.GatDiameter = 0;
  s.GatMiddenX = s.Xval;
  s.GatMiddenY = s.Yval;
  s.GatStartHoek = 0;
  // The typed count is no position: the axis holds where it is until the
  // first step.
  if (s.ActieveAs != axis) activateAxis(axis);
  s.DoelPositie = positionOf(axis);
  s.PatroonMode = pmGatencirkel;
  auto& w = v.gatencirkel.window;
  w.visible = true;
  w.style = WindowStyle::SystemStayOnTop;
  v.main.window.style = WindowStyle::Normal;
  showHoleCircle();
  ShowModes();
}

void MachineHandlers::showHoleCircle() {
  auto& g = v.gatencirkel;
  g.TbxDiameter.text = FormatS33(s.GatDiameter / 1000.0);
  g.TbxMiddenX.text = FormatS33(s.GatMiddenX / 1000.0);
  g.TbxMiddenY.text = FormatS33(s.GatMiddenY / 1000.0);
  g.TbxStartHoek.text = FormatS33(s.GatStartHoek / 1000.0);
  g.TbxGatNummer.text = FormatN30(s.GatNummer);
  g.TbxAantalGaten.text = FormatN30(s.AantalGaten);
  g.ButtGatStap.text = s.GatAs == AxY ? /*: ButtGatStap */ QT_TRANSLATE_NOOP("Panel", "Stap Y")
                                      : /*: ButtGatStap */ QT_TRANSLATE_NOOP("Panel", "Stap X");
}

void MachineHandlers::holeField(int32_t PanelState::*field) {
  if (!HoleFieldsEnabled(s)) return Sound_Ding();
  const int32_t value = EntryThousandths(s);
  const int32_t before = s.*field;
  s.*field = value;
  pattern::Refusal refusal = pattern::Check(CircleOf(s));
  // A circle without its diameter yet is still being filled in; only the
  // diameter field itself must get one.
  if (refusal == pattern::Refusal::kNoDiameter && field != &PanelState::GatDiameter)
    refusal = pattern::Refusal::kNone;
  if (refusal != pattern::Refusal::kNone) {
    s.*field = before;
    Sound_Ding();
    PanelBericht(MeldingFor(refusal));
    return;
  }
  Sound_Click();
  // Another circle: its first hole, X first.
  s.GatNummer = 1;
  s.GatAs = AxX;
  showHoleCircle();
}

void MachineHandlers::TbxDiameterClick() { holeField(&PanelState::GatDiameter); }
void MachineHandlers::TbxMiddenXClick() { holeField(&PanelState::GatMiddenX); }
void MachineHandlers::TbxMiddenYClick() { holeField(&PanelState::GatMiddenY); }
void MachineHandlers::TbxStartHoekClick() { holeField(&PanelState::GatStartHoek); }

void MachineHandlers::ButtGatStapClick() {
  if (!HoleStepKeysEnabled(s)) return Sound_Ding();
  const pattern::HoleCircle circle = CircleOf(s);
  const pattern::Refusal refusal = pattern::Check(circle);
  if (refusal != pattern::Refusal::kNone) {
    Sound_Ding();
    PanelBericht(MeldingFor(refusal));
    return;
  }
  Sound_Click();
  const pattern::Hole hole = pattern::HolePosition(circle, s.GatNummer);
  const t_Axis axis = s.GatAs;
  activateAxis(axis);
  s.DoelPositie = axis == AxX ? hole.x : hole.y;
  v.main.TbxPreview.text = FormatS33(s.DoelPositie / 1000.0);
  s.ZetVoedingAan = true;
  if (axis == AxX) {
    s.GatAs = AxY;
  } else {
    s.GatAs = AxX;
    s.GatNummer = s.GatNummer % s.AantalGaten + 1;
  }
  showHoleCircle();
  ShowModes();
}

void MachineHandlers::ButtVolgendGatClick() {
  if (!HoleStepKeysEnabled(s)) return Sound_Ding();
  Sound_Click();
  s.GatNummer = s.GatNummer % s.AantalGaten + 1;
  s.GatAs = AxX;
  showHoleCircle();
}

void MachineHandlers::ButtVorigGatClick() {
  if (!HoleStepKeysEnabled(s)) return Sound_Ding();
  Sound_Click();
  s.GatNummer = s.GatNummer > 1 ? s.GatNummer - 1 : s.AantalGaten;
  s.GatAs = AxX;
  showHoleCircle();
}

void MachineHandlers::ButtGatExitClick() {
  Sound_Click();
  v.gatencirkel.window.visible = false;
  v.main.window.style = WindowStyle::SystemStayOnTop;
  // As the strip's exit does: the target in force shows again.
  v.main.TbxPreview.text = FormatS33(s.DoelPositie / 1000.0);
  s.PatroonMode = pmGeen;
  ShowModes();
}

// --- the gear strip's arc

void MachineHandlers::TbxTandTeMakenClick() {
  if (s.DblClk) TbxTandTeMakenDblClick();
}

void MachineHandlers::TbxTandTeMakenDblClick() {
  if (!DivisionArcOpens(s)) return Sound_Ding();
  Sound_Click();
  s.PatroonMode = pmDeling;
  auto& w = v.deling.window;
  w.visible = true;
  w.style = WindowStyle::SystemStayOnTop;
  showArc();
  ShowModes();
}

void MachineHandlers::showArc() {
  v.deling.TbxBoog.text = FormatS33(s.DelingBoog / 1000.0);
  v.deling.TbxBoogStart.text = FormatS33(s.DelingStart / 1000.0);
}

void MachineHandlers::showDivisionTarget() {
  const int32_t target = pattern::DivisionTarget(DivisionsOf(s), s.TandTeMaken);
  s.Hoek = target / 1000.0;
  s.DoelPositie = target;
  v.main.TbxPreview.text = FormatS33(target / 1000.0);
}

void MachineHandlers::TbxBoogClick() {
  if (!ArcFieldsEnabled(s)) return Sound_Ding();
  pattern::Divisions d = DivisionsOf(s);
  d.arc = EntryThousandths(s);
  if (const pattern::Refusal refusal = pattern::Check(d); refusal != pattern::Refusal::kNone) {
    Sound_Ding();
    PanelBericht(MeldingFor(refusal));
    return;
  }
  Sound_Click();
  s.DelingBoog = d.arc;
  showArc();
  SetAantalTanden(s.AantalTanden);  // back to tooth 1, on the new arc
}

void MachineHandlers::TbxBoogStartClick() {
  if (!ArcFieldsEnabled(s)) return Sound_Ding();
  Sound_Click();
  s.DelingStart = EntryThousandths(s);
  showArc();
  SetAantalTanden(s.AantalTanden);
}

void MachineHandlers::ButtBoogKlaarClick() {
  Sound_Click();
  v.deling.window.visible = false;
  s.PatroonMode = pmGeen;
  ShowModes();
}
