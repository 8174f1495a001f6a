// The calibration boxes of the diagnose window: the factors they hold, and
// the key that writes them to their file.
#include <cmath>
#include <optional>
#include <string>

#include "storage/storage_handlers.h"
#include "util/number_text.h"

namespace {
// The boxes show negative factors as "- 000.20000000" (minus, blank,
// digits), which the plain decimal grammar does not take. Read the panel's
// own display form back as the number it shows, or a negative factor
// loaded from the calibration file would be lost.
//
// A box is edited one keystroke at a time, so it passes through texts
// like "", "-" or "0" on the way to "-0.5". Such a text is no factor: the
// factor in force stays until the box holds a usable number again, so no
// target, feed or fake-mode position is ever scaled by 0.
void SetCalFactor(const std::string& text, double& factor) {
  std::string t = text;
  const std::size_t sign = t.find_first_not_of(" \t");
  if (sign != std::string::npos && t.compare(sign, 2, "- ") == 0) t.erase(sign + 1, 1);
  const std::optional<double> value = TryParseDecimal(t);
  if (value && *value != 0.0 && std::isfinite(*value)) factor = *value;
}
}  // namespace

void StorageHandlers::TbxCalYChange(const std::string& text) {
  v.diagnose.TbxCalY = text;
  SetCalFactor(text, s.YStepsPerMicron);
}

void StorageHandlers::TbxCalDChange(const std::string& text) {
  v.diagnose.TbxCalD = text;
  SetCalFactor(text, s.DStepsPerMicron);
}

void StorageHandlers::TbxCalSChange(const std::string& text) {
  v.diagnose.TbxCalS = text;
  SetCalFactor(text, s.SStepsPerMicron);
}

void StorageHandlers::ButtOpslaanClick() {
  Sound_Click();
  if (!SchrijfCalibratie()) Sound_Ding();
}
