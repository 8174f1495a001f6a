// The machine's handlers: spindle, coolant, feed, the gear strip, the hole
// circle and the arc divisions, the hour meters and the alarms. One floor
// above core/; below storage/, entry/ and link/, which call these.
#pragma once

#include <cstdint>
#include <memory>

#include "core/panel_core.h"

struct ShopRecords;  // machine/shop_records.h

// The hour meters and alarm history of a new panel.
std::shared_ptr<ShopRecords> NewShopRecords();

class MachineHandlers : public PanelCore {
 public:
  using PanelCore::PanelCore;

  // --- spindle (machine/spindle.cpp)
  void ButtSpindelDirClick();
  void ButtSpindelSpeed1Click();
  void ButtSpindelSpeed2Click();
  void ButtSpindelBrakeClick();
  void EvalSpindelState();
  uint8_t SpindelControl() const;
  void SpindleBlinkSteps();

  // --- coolant (machine/coolant.cpp)
  void ButtKoelModeClick();
  void ButtKoelDebietClick();

  // --- feed (machine/feed.cpp)
  void EvalVoedingIndex(int index);
  void ButtVoedingPlusClick();
  void ButtVoedingMinClick();
  void ButtVoedingModeClick();
  void ButtVoedingModeDblClick();

  // --- gear strip (machine/gear_strip.cpp)
  void SetAantalTanden(int32_t Aantal);
  void Display();
  void ButtVorigeTandClick();
  void ButtVolgendeTandClick();
  void ButtExitClick();

  // --- pattern windows: a hole circle on X/Y, divisions over an arc of R
  //     (machine/pattern_logic.cpp)
  void TbxXvalDblClick();
  void TbxYvalDblClick();
  void TbxDiameterClick();
  void TbxMiddenXClick();
  void TbxMiddenYClick();
  void TbxStartHoekClick();
  void ButtVorigGatClick();
  void ButtVolgendGatClick();
  void ButtGatStapClick();
  void ButtGatExitClick();
  void TbxTandTeMakenClick();
  void TbxTandTeMakenDblClick();
  void TbxBoogClick();
  void TbxBoogStartClick();
  void ButtBoogKlaarClick();

  // --- hour meters and alarm history (machine/shop_records.cpp)
  const ShopRecords& records() const { return *m_records; }
  void CountShopRecords();          // every command tick; also lists changed alarms
  void ObserveAlarm(uint8_t code);  // the controller's code of every accepted status frame

 protected:
  ~MachineHandlers() = default;

  void showHourMeters();
  void showAlarms();
  // shared_ptr: its deleter comes from machine/shop_records.cpp, where the
  // type is whole.
  std::shared_ptr<ShopRecords> m_records = NewShopRecords();

 private:
  void openHoleCircle(t_Axis axis);
  // A field of the hole circle takes the entry, unless that spoils the circle.
  void holeField(int32_t PanelState::*field);
  void showHoleCircle();
  void showArc();
  // The tooth's target on an arc other than the plain full circle from 0.
  void showDivisionTarget();
};
