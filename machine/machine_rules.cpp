/*
 * Maps the panel's modes and steps to the codes, captions and rates that go with them, without
 * keeping any state. The captions are source words only marked for translation, so they still need
 * a lookup before they appear in another language.
 */
#include "machine/machine_rules.h"

#include <QtGlobal>

// Reverse outranks the brake: with both set the code is 2, and the mode counts only when neither
// is.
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
  // Reached from kmAan, which closes the cycle, and from a value outside the enum.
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
  // The bound 6 is the last index of kRates and must move with the table: step 3 gives 50, step 7
  // gives -1.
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
