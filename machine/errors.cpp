// The error line: "Ok" steady lime, every other text flashes with the
// blink phase (amber on black, then black on black).
#include "machine/machine_rules.h"
#include "panel/panel.h"

void Panel::FoutBericht(uint8_t code) {
  m_shownErrorCode = code;
  ToonFout(ErrorText(code));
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
