// Feed mode (Num / Wiel / Hand matig) and the seven feed-rate steps.
#include "core/modes.h"
#include "machine/machine_handlers.h"
#include "machine/machine_rules.h"
#include "util/number_text.h"

void MachineHandlers::EvalVoedingIndex(int index) {
  const int32_t rate = FeedStepRate(index);
  // A negative rate leaves the last speed in force, and the text then shows that one.
  if (rate >= 0) s.VoedingSnelheid = rate;
  v.main.TbxVoeding.text = FormatN30(s.VoedingSnelheid);
}

void MachineHandlers::ButtVoedingPlusClick() {
  Sound_Click();
  if (s.VoedingIndex < 6)
    ++s.VoedingIndex;
  else
    Sound_Ding();
  // Runs at the end stop too: a click at step 6 dings, yet evaluates that step again.
  EvalVoedingIndex(s.VoedingIndex);
}

void MachineHandlers::ButtVoedingMinClick() {
  Sound_Click();
  if (s.VoedingIndex > 0)
    --s.VoedingIndex;
  else
    Sound_Ding();
  EvalVoedingIndex(s.VoedingIndex);
}

void MachineHandlers::ButtVoedingModeClick() {
  if (s.DblClk) return ButtVoedingModeDblClick();
  if (FeedModeKeyLocked(s)) return Sound_Ding();
  Sound_Click();
  // From vmHandmatig a single click lands on vmNummeriek, as only vmNummeriek leads to vmWiel.
  s.VoedingMode = s.VoedingMode == vmNummeriek ? vmWiel : vmNummeriek;
  s.LimitAxisSelect = false;
  v.main.ButtVoedingMode.text = VoedingModeCaption(s.VoedingMode);
  ShowModes();
}

void MachineHandlers::ButtVoedingModeDblClick() {
  if (FeedModeKeyLocked(s)) return Sound_Ding();
  Sound_Click();
  s.VoedingMode = vmHandmatig;
  v.main.ButtVoedingMode.text = VoedingModeCaption(s.VoedingMode);
  s.LimitAxisSelect = true;
  // Only AxR and AxS stay selected here; another axis falls back to AxR before SelectAxis is
  // called with it.
  if (s.ActieveAs != AxR && s.ActieveAs != AxS) s.ActieveAs = AxR;
  SelectAxis(s.ActieveAs);
  ShowModes();
}
