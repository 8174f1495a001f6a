// Fifteen save slots: digits 1..9 store the entry, the axis letters store
// that axis's position (staged in slot 0). Slots hold ten-thousandths.
#include <cmath>

#include "entry/entry_handlers.h"
#include "util/event_log.h"
#include "util/number_text.h"

namespace {
// Converting NaN or an out-of-range double to an integer is undefined in C++, hence the tests
// before the cast. In range the fraction is dropped: 12345.6 gives 12345 and -12345.6 gives
// -12345.
int32_t TruncToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);  // toward zero
}
}  // namespace

void EntryHandlers::ButtSaveClick() {
  Sound_Click();
  // Either key cancels whichever mode is armed, so going from save to recall takes two taps. The
  // two flags are never set together.
  if (s.SaveMode || s.RecallMode) {
    s.SaveMode = s.RecallMode = false;
    HighlightDigits(false);
  } else {
    s.SaveMode = true;
    s.RecallMode = false;
    HighlightDigits(true);
  }
}

void EntryHandlers::ButtRecallClick() {
  Sound_Click();
  HighlightAbsRel(true);
  if (s.SaveMode || s.RecallMode) {
    s.SaveMode = s.RecallMode = false;
    HighlightDigits(false);
  } else {
    s.RecallMode = true;
    s.SaveMode = false;
    HighlightDigits(true);
  }
}

bool EntryHandlers::SaveRecall(int Digit) {
  // Slot 0 is only the staging place for axis positions, and 15 is the last index of SaveValue.
  if (Digit < 1 || Digit > 15) return false;
  if (s.SaveMode) {
    Sound_Click();
    // Both branches end in ten-thousandths: an entry of 12.5 and a staged position of 12500 are
    // each stored as 125000.
    if (Digit <= 9)
      s.SaveValue[Digit] = TruncToInt32(s.InvoerGetal * 10000.0);
    else
      s.SaveValue[Digit] = TruncToInt32(static_cast<double>(s.SaveValue[0]) * 10.0);
    HighlightDigits(false);
    s.SaveMode = false;
    // When the write fails, the new value still stands in memory and save mode has already ended.
    if (WriteData())
      event_log::Writef("slot %d saved: %s", Digit,
                        FormatS33(s.SaveValue[Digit] / 10000.0).c_str());
    else
      Sound_Ding();  // not on disk: it must not sound like success
    return true;
  }
  if (s.RecallMode) {
    Sound_Click();
    // Only the entry value is recalled; DoelPositie follows once Absolute or Relative is tapped.
    s.InvoerGetal = s.SaveValue[Digit] / 10000.0;
    v.main.TbxPreview.text = FormatS33(s.InvoerGetal);
    HighlightDigits(false);
    s.RecallMode = false;
    return true;
  }
  return false;
}
