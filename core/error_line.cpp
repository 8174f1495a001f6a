// The error line: "Ok" steady lime, every other text flashes with the
// blink phase (amber on black, then black on black).
#include "core/error_line.h"

#include <QtGlobal>

#include "core/panel_core.h"

void PanelCore::FoutBericht(uint8_t code) {
  m_shownErrorCode = code;
  // The next status frame's "Ok" would wipe a refusal's message before it
  // could be read; a controller error or the lost link does wipe it.
  if (code == 0 && s.Melding != mdGeen) return ToonFout(MeldingText(s.Melding));
  s.Melding = mdGeen;
  s.MeldingTicks = 0;
  ToonFout(ErrorText(code));
}

void PanelCore::PanelBericht(t_Melding melding) {
  s.Melding = melding;
  s.MeldingTicks = kMeldingTicks;
  ToonFout(MeldingText(melding));
}

void PanelCore::ToonFout(const std::string& text) {
  v.main.TbxError.text = text;
  if (text == "Ok")
    v.main.TbxError.fg = clLime;
  else
    v.main.TbxError.fg = s.Blink ? clAmber : clBlack;
}

void PanelCore::TbxErrorClick() {
  Sound_Click();
  s.ClearErrors = 1;
}

std::string ErrorText(uint8_t code) {
  switch (code) {
    //: TbxError
    case 0: return QT_TRANSLATE_NOOP("Panel", "Ok");
    //: TbxError LbxAlarmen
    case 5: return QT_TRANSLATE_NOOP("Panel", "Nood STOP is ingedrukt");
    //: TbxError LbxAlarmen
    case 10: return QT_TRANSLATE_NOOP("Panel", "Schakel Drive Power in");
    //: TbxError LbxAlarmen
    case 20: return QT_TRANSLATE_NOOP("Panel", "Aantal tanden opgeven");
    //: TbxError LbxAlarmen
    case 50: return QT_TRANSLATE_NOOP("Panel", "Fout in X-liniaal");
    //: TbxError LbxAlarmen
    case 55: return QT_TRANSLATE_NOOP("Panel", "Fout in Z-liniaal");
    //: TbxError LbxAlarmen
    case 60: return QT_TRANSLATE_NOOP("Panel", "Geen communicatie met Linialen");
    //: TbxError LbxAlarmen
    case 71: return QT_TRANSLATE_NOOP("Panel", "Overstroom X");
    //: TbxError LbxAlarmen
    case 72: return QT_TRANSLATE_NOOP("Panel", "Overstroom Z");
    //: TbxError LbxAlarmen
    case 73: return QT_TRANSLATE_NOOP("Panel", "Overstroom KoelPomp");
    //: TbxError LbxAlarmen
    case 200: return QT_TRANSLATE_NOOP("Panel", "Fake Mode");
    //: TbxError LbxAlarmen
    case 255: return QT_TRANSLATE_NOOP("Panel", "Geen Communicatie met Machine");
    //: TbxError LbxAlarmen
    default: return QT_TRANSLATE_NOOP("Panel", "Onbekende fout");
  }
}

std::string MeldingText(t_Melding melding) {
  switch (melding) {
    case mdGeen: break;
    //: TbxError
    case mdAantalGaten: return QT_TRANSLATE_NOOP("Panel", "Aantal gaten opgeven");
    //: TbxError
    case mdDiameter: return QT_TRANSLATE_NOOP("Panel", "Diameter opgeven");
    //: TbxError
    case mdGatBuitenBereik: return QT_TRANSLATE_NOOP("Panel", "Gat buiten bereik");
    //: TbxError
    case mdBoogBuitenBereik: return QT_TRANSLATE_NOOP("Panel", "Boog buiten bereik");
  }
  return "";
}
