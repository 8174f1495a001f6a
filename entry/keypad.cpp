// Keypad handlers: digits first offer themselves as slot keys.
#include "panel/modes.h"
#include "panel/panel.h"
#include "util/number_text.h"

void Panel::AddToInvoer(const std::string& Cijfer) {
  Sound_Click();
  if (ApplyEntryKey(s.Entry, Cijfer) == KeyOutcome::Refused) Sound_Ding();
  s.InvoerGetal = EntryValue(s.Entry);
  v.main.TbxPreview.text = FormatS33(s.InvoerGetal);
  // A value typed for a pattern is no target: the machine's start key must
  // not send an axis to a diameter.
  if (EntrySetsTarget(s)) s.DoelPositie = RoundToInt32(s.InvoerGetal * 1000.0);
  HighlightAbsRel(true);
}

void Panel::digitClick(int digit) {
  if (!SaveRecall(digit)) AddToInvoer(std::string(1, static_cast<char>('0' + digit)));
}

void Panel::Butt0Click() { AddToInvoer("0"); }
void Panel::Butt1Click() { digitClick(1); }
void Panel::Butt2Click() { digitClick(2); }
void Panel::Butt3Click() { digitClick(3); }
void Panel::Butt4Click() { digitClick(4); }
void Panel::Butt5Click() { digitClick(5); }
void Panel::Butt6Click() { digitClick(6); }
void Panel::Butt7Click() { digitClick(7); }
void Panel::Butt8Click() { digitClick(8); }
void Panel::Butt9Click() { digitClick(9); }
void Panel::ButtPuntClick() { AddToInvoer("."); }
void Panel::ButtPlusMinClick() { AddToInvoer("-"); }
void Panel::ButtClrClick() { AddToInvoer("C"); }
