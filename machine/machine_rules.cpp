#include "machine/machine_rules.h"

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
    case kmUit: return "Uit";
    case kmAuto: return "Auto";
    case kmAan: return "Aan";
  }
  return "Uit";
}

const char* KoelDebietCaption(t_KoelDebiet flow) {
  switch (flow) {
    case kdLaag: return "L";
    case kdMidden: return "M";
    case kdHoog: return "H";
  }
  return "L";
}

int32_t FeedStepRate(int index) {
  static constexpr int32_t kRates[] = {5, 10, 20, 50, 100, 200, 500};
  return (index >= 0 && index <= 6) ? kRates[index] : -1;
}

const char* VoedingModeCaption(t_VoedingMode mode) {
  switch (mode) {
    case vmNummeriek: return "Num";
    case vmWiel: return "Wiel";
    case vmHandmatig: return "Hand matig";
  }
  return "Wiel";
}

std::string ErrorText(uint8_t code) {
  switch (code) {
    case 0: return "Ok";
    case 5: return "Nood STOP is ingedrukt";
    case 10: return "Schakel Drive Power in";
    case 20: return "Aantal tanden opgeven";
    case 50: return "Fout in X-liniaal";
    case 55: return "Fout in Z-liniaal";
    case 60: return "Geen communicatie met Linialen";
    case 71: return "Overstroom X";
    case 72: return "Overstroom Z";
    case 73: return "Overstroom KoelPomp";
    case 200: return "Fake Mode";
    case 255: return "Geen Communicatie met Machine";
    default: return "Onbekende fout";
  }
}

std::string MeldingText(t_Melding melding) {
  switch (melding) {
    case mdGeen: break;
    case mdAantalGaten: return "Aantal gaten opgeven";
    case mdDiameter: return "Diameter opgeven";
    case mdGatBuitenBereik: return "Gat buiten bereik";
    case mdBoogBuitenBereik: return "Boog buiten bereik";
  }
  return "";
}
