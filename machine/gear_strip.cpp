// Gear cutting: R as a dividing head, stepped tooth by tooth.
#include "core/modes.h"
#include "machine/machine_handlers.h"
#include "util/number_text.h"

void MachineHandlers::SetAantalTanden(int32_t Aantal) {
  s.AantalTanden = Aantal;
  s.TandTeMaken = 1;
  Display();
}

void MachineHandlers::Display() {
  v.tandwielen.TbxAantalTanden.text = FormatN30(s.AantalTanden);
  v.tandwielen.TbxTandTeMaken.text = FormatN30(s.TandTeMaken);
  if (s.AantalTanden <= 0) return;  // only reached after a successful opening
  // Division first, then the multiplication, in extended precision: the
  // angles must match the machine's own dividing tables.
  if (s.DelingBoog != 360000 || s.DelingStart != 0) return showDivisionTarget();
  const long double step = 360.0L / static_cast<long double>(s.AantalTanden);
  s.Hoek = static_cast<double>(step * static_cast<long double>(s.TandTeMaken - 1));
  SetR_asDoelPositie(s.Hoek);
}

void MachineHandlers::ButtVolgendeTandClick() {
  if (!GearStepKeysEnabled(s)) return Sound_Ding();
  Sound_Click();
  ++s.TandTeMaken;
  if (s.TandTeMaken > s.AantalTanden) s.TandTeMaken = 1;
  Display();
  s.ZetVoedingAan = true;
  ShowModes();
}

void MachineHandlers::ButtVorigeTandClick() {
  if (!GearStepKeysEnabled(s)) return Sound_Ding();
  Sound_Click();
  --s.TandTeMaken;
  if (s.TandTeMaken < 1) s.TandTeMaken = s.AantalTanden;
  Display();
  s.ZetVoedingAan = true;
  ShowModes();
}

void MachineHandlers::ButtExitClick() {
  Sound_Click();
  v.tandwielen.window.visible = false;
  v.deling.window.visible = false;  // its arc belongs to this strip
  s.PatroonMode = pmGeen;
  v.main.window.style = WindowStyle::SystemStayOnTop;
  Display();
  s.TandwielMode = false;
  ShowModes();
}
