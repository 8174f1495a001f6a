// The error line: "Ok" steady lime, every other text flashes with the
// blink phase (amber on black, then black on black).
#include "machine/machine_rules.h"
#include "panel/panel.h"

void Panel::FoutBericht(uint8_t code) {
  m_shownErrorCode = code;
  // The next status frame's "Ok" would wipe a refusal's message before it
  // could be read; a controller error or the lost link does wipe it.
  if (code == 0 && s.Melding != mdGeen) return ToonFout(MeldingText(s.Melding));
  s.Melding = mdGeen;
  s.MeldingTicks = 0;
  ToonFout(ErrorText(code));
}

void Panel::PanelBericht(t_Melding melding) {
  s.Melding = melding;
  s.MeldingTicks = kMeldingTicks;
  ToonFout(MeldingText(melding));
}

void Panel::ToonFout(const std::string& text) {
  v.main.TbxError.text = text;
  if (text == "Ok")
    v.main.TbxError.fg = clLime;
  else
    v.main.TbxError.fg = s.Blink ? clAmber : clBlack;
}

void Panel::TbxErrorClick() {
  Sound_Click();
  s.ClearErrors = 1;
}
