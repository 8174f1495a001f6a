// Keypad handlers: digits first offer themselves as slot keys.
#include "core/modes.h"
#include "entry/entry_handlers.h"
#include "util/number_text.h"

void EntryHandlers::AddToInvoer(const std::string& Cijfer) {
  Sound_Click();
  if (ApplyEntryKey(s.Entry, Cijfer) == KeyOutcome::Refused) Sound_Ding();
  s.InvoerGetal = EntryValue(s.Entry);
  v.main.TbxPreview.text = FormatS33(s.InvoerGetal);
  // A value typed for a pattern is no target: the machine's start key must
  // not send an axis to a diameter.
  if (EntrySetsTarget(s)) s.DoelPositie = RoundToInt32(s.InvoerGetal * 1000.0);
  HighlightAbsRel(true);
}

void EntryHandlers::digitClick(int digit) {
  if (DigitPicksSlot(s))
    SaveRecall(digit);
  else
    AddToInvoer(std::string(1, static_cast<char>('0' + digit)));
}

void EntryHandlers::Butt0Click() { AddToInvoer("0"); }
void EntryHandlers::Butt1Click() { digitClick(1); }
void EntryHandlers::Butt2Click() { digitClick(2); }
void EntryHandlers::Butt3Click() { digitClick(3); }
void EntryHandlers::Butt4Click() { digitClick(4); }
void EntryHandlers::Butt5Click() { digitClick(5); }
void EntryHandlers::Butt6Click() { digitClick(6); }
void EntryHandlers::Butt7Click() { digitClick(7); }
void EntryHandlers::Butt8Click() { digitClick(8); }
void EntryHandlers::Butt9Click() { digitClick(9); }
void EntryHandlers::ButtPuntClick() { AddToInvoer("."); }
void EntryHandlers::ButtPlusMinClick() { AddToInvoer("-"); }
void EntryHandlers::ButtClrClick() { AddToInvoer("C"); }
