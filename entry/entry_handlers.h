// The operator's entry: the keypad, the axis letters and value boxes, the
// save and recall slots, the blink and double-tap clocks, the clock box.
// Above storage/ (a slot is saved at once) and machine/ (a value box opens
// a pattern); below link/.
#pragma once

#include <string>

#include "storage/storage_handlers.h"

class EntryHandlers : public StorageHandlers {
 public:
  using StorageHandlers::StorageHandlers;

  // --- numeric entry (entry/keypad.cpp)
  void AddToInvoer(const std::string& Cijfer);
  void Butt0Click();
  void Butt1Click();
  void Butt2Click();
  void Butt3Click();
  void Butt4Click();
  void Butt5Click();
  void Butt6Click();
  void Butt7Click();
  void Butt8Click();
  void Butt9Click();
  void ButtPuntClick();
  void ButtPlusMinClick();
  void ButtClrClick();

  // --- axis letters, value boxes, targets (entry/axis_selection.cpp)
  void TbxXvalClick();
  void TbxYvalClick();
  void TbxZvalClick();
  void TbxDvalClick();
  void TbxRvalClick();
  void TbxSvalClick();
  void TbxRvalDblClick();
  void ButtXClick();
  void ButtYClick();
  void ButtZClick();
  void ButtDClick();
  void ButtRClick();
  void ButtSClick();
  void ButtXDblClick();
  void ButtYDblClick();
  void ButtZDblClick();
  void ButtDDblClick();
  void ButtRDblClick();
  void ButtSDblClick();
  void ButtAbsoluteClick();
  void ButtRelativeClick();
  void TbxPreViewClick();
  void TbxPreViewDblClick();

  // --- save and recall (entry/save_recall.cpp)
  bool SaveRecall(int Digit);
  void ButtSaveClick();
  void ButtRecallClick();

  // --- blink clock, double tap, pointer, clock box (entry/timers.cpp)
  void TimerBlinkTimer();
  void TimerDblClickTimer();
  void ButtDblClkClick();
  void HideCursors(bool Hide);
  bool pointerHidden() const { return m_hideCursors; }
  void TbxTimeClick();
  void TbxTimeDblClick();

 protected:
  ~EntryHandlers() = default;

 private:
  void digitClick(int digit);
  void valueBoxClick(t_Axis axis);
  void letterClick(t_Axis axis);
  void zeroAxis(t_Axis axis);

  bool m_hideCursors = false;
};
