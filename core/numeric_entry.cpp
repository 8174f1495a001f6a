/*
 * Applies one key at a time to an EntryState, refusing keys that would overfill the text, and
 * turns the result into a signed number.
 */
#include "core/numeric_entry.h"

#include "util/number_text.h"

KeyOutcome ApplyEntryKey(EntryState& e, std::string_view Cijfer) {
  if (Cijfer == "C") {
    e = EntryState{};
    return KeyOutcome::Accepted;
  }
  if (Cijfer == "-") {
    e.InvoerPol = -e.InvoerPol;
    return KeyOutcome::Accepted;
  }
  if (Cijfer == ".") {
    if (e.PuntGezien) return KeyOutcome::Refused;
    // The point is appended like a digit and passes the same checks.
    e.PuntGezien = true;
  }
  // "123" takes a point but no fourth digit; "1.234" has NDecimals 4 and is full.
  const bool fourthIntegerDigit = e.Invoer.size() == 3 && !e.PuntGezien;
  if (fourthIntegerDigit || e.Invoer.size() == 7 || e.NDecimals > 3) return KeyOutcome::Refused;
  e.Invoer += Cijfer;
  if (e.PuntGezien) ++e.NDecimals;
  return KeyOutcome::Accepted;
}

double EntryValue(const EntryState& e) { return FRealVal(e.Invoer) * e.InvoerPol; }
