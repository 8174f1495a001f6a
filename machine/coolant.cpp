// Coolant mode cycles; the flow sweeps L, M, H, M, L, ...
#include "machine/machine_handlers.h"
#include "machine/machine_rules.h"

void MachineHandlers::ButtKoelModeClick() {
  Sound_Click();
  s.KoelMode = NextKoelMode(s.KoelMode);
  v.main.ButtKoelMode.text = KoelModeCaption(s.KoelMode);
}

void MachineHandlers::ButtKoelDebietClick() {
  Sound_Click();
  switch (s.KoelDebiet) {
    case kdLaag:
      s.KoelDebiet = kdMidden;
      s.PrevKoelDebiet = kdLaag;
      break;
    case kdMidden:
      // At kdMidden the previous value gives the direction: coming from kdLaag goes up to kdHoog,
      // anything else goes down to kdLaag. From kdLaag four clicks give kdMidden, kdHoog,
      // kdMidden, kdLaag.
      s.KoelDebiet = s.PrevKoelDebiet == kdLaag ? kdHoog : kdLaag;
      s.PrevKoelDebiet = s.KoelDebiet;
      break;
    case kdHoog:
      s.KoelDebiet = kdMidden;
      s.PrevKoelDebiet = kdHoog;
      break;
  }
  v.main.ButtKoelDebiet.text = KoelDebietCaption(s.KoelDebiet);
}
