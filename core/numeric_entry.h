// The keypad entry: at most three digits before the point and three after,
// with a sign kept apart from the text. Pure; the panel shows the result.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct EntryState {
  std::string Invoer;     // typed digits and at most one point, no sign
  int32_t InvoerPol = 1;  // +1 or -1
  bool PuntGezien = false;
  int32_t NDecimals = 0;  // the point plus every digit after it
};

enum class KeyOutcome { Accepted, Refused };

// One key: "0".."9", ".", "-" (toggle sign) or "C" (clear).
KeyOutcome ApplyEntryKey(EntryState& e, std::string_view Cijfer);

// The entry's value in display units ("" and "." count as 0).
double EntryValue(const EntryState& e);
