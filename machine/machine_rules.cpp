#include "machine/machine_rules.h"

#include <QtGlobal>

uint8_t SpindleCode(t_SpindelDir dir, t_SpindelBrake brake, t_SpindelMode mode) {
  if (dir == spDirReverse) return 2;
  if (brake == spBrake) return 4;
  return mode == spModeSlow ? 1 : 3;
}

t_KoelMode NextKoelMode(t_KoelMode mode) {
  switch (mode) {
    case kmUit: return kmAuto;
    case kmAuto: return kmAan;
    case kmAan: break;
  }
  return kmUit;
}

const char* KoelModeCaption(t_KoelMode mode) {
  switch (mode) {
    //: ButtKoelMode
    case kmUit: return QT_TRANSLATE_NOOP("Panel", "Uit");
    //: ButtKoelMode
    case kmAuto: return QT_TRANSLATE_NOOP("Panel", "Auto");
    //: ButtKoelMode
    case kmAan: return QT_TRANSLATE_NOOP("Panel", "Aan");
  }
  return "Uit";
}

const char* KoelDebietCaption(t_KoelDebiet flow) {
  switch (flow) {
    //: ButtKoelDebiet
    case kdLaag: return QT_TRANSLATE_NOOP("Panel", "L");
    //: ButtKoelDebiet
    case kdMidden: return QT_TRANSLATE_NOOP("Panel", "M");
    //: ButtKoelDebiet
    case kdHoog: return QT_TRANSLATE_NOOP("Panel", "H");
  }
  return "L";
}

int32_t FeedStepRate(int index) {
  static constexpr int32_t kRates[] = {5, 10, 20, 50, 100, 200, 500};
  return (index >= 0 && index <= 6) ? kRates[index] : -1;
}

const char* VoedingModeCaption(t_VoedingMode mode) {
  switch (mode) {
    //: ButtVoedingMode
    case vmNummeriek: return QT_TRANSLATE_NOOP("Panel", "Num");
    //: ButtVoedingMode
    case vmWiel: return QT_TRANSLATE_NOOP("Panel", "Wiel");
    //: ButtVoedingMode
    case vmHandmatig: return QT_TRANSLATE_NOOP("Panel", "Hand matig");
  }
  return "Wiel";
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
