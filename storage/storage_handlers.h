// The panel's files: the save slots (Data.txt), the calibration factors
// with their boxes, the hour meters and the alarm history. Above machine/
// (whose records it keeps), below entry/ and link/, which save through it.
#pragma once

#include <string>

#include "machine/machine_handlers.h"

class StorageHandlers : public MachineHandlers {
 public:
  using MachineHandlers::MachineHandlers;

  // --- files (storage/panel_files.cpp); a write returns false, after a log
  //     line, when the file was not written
  void ReadData();
  bool WriteData();
  void LeesCalibratie();
  bool SchrijfCalibratie();
  void ReadShopRecords();
  // Writes what changed of the hour meters and alarm history: at most once
  // a minute each, or now when `atStop`.
  void SaveShopRecords(bool atStop);

  // --- the diagnose window's calibration boxes (storage/calibration.cpp)
  void TbxCalYChange(const std::string& text);
  void TbxCalDChange(const std::string& text);
  void TbxCalSChange(const std::string& text);
  void ButtOpslaanClick();

 protected:
  ~StorageHandlers() = default;

 private:
  // A file that was there at start but could not be read is never
  // overwritten: it may hold what the panel could not load.
  bool m_dataUnread = false;
  bool m_calUnread = false;
};
