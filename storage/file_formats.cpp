#include "storage/file_formats.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "util/number_text.h"

namespace {

// The text split at '\n'. A final piece without '\n' is a line too; the
// empty piece after a final '\n' is not.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      lines.push_back(text);
      break;
    }
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The number a line starts with, after leading blanks: it ends at the first
// blank, so a hand-written remark behind it does not cost the value.
std::string_view FirstField(std::string_view line) {
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  std::size_t end = 0;
  while (end < line.size() && !IsBlank(line[end]) && line[end] != '\r') ++end;
  return line.substr(0, end);
}

std::optional<int32_t> ParseSlot(std::string_view line) {
  line = FirstField(line);
  // from_chars takes a '-' itself but no '+'; either way one sign only.
  const bool plus = !line.empty() && line.front() == '+';
  if (plus) line.remove_prefix(1);
  const std::size_t firstDigit = !plus && !line.empty() && line.front() == '-' ? 1 : 0;
  if (line.size() <= firstDigit || line[firstDigit] < '0' || line[firstDigit] > '9')
    return std::nullopt;
  int32_t value = 0;
  const auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
  if (ec != std::errc() || ptr != line.data() + line.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string FormatDataFile(const std::array<int32_t, 15>& values) {
  std::string text;
  for (const int32_t slot : values) {
    text += std::to_string(slot);
    text += '\n';
  }
  return text;
}

DataParse ParseDataFile(std::string_view text) {
  DataParse result;
  const std::vector<std::string_view> lines = Lines(text);
  for (std::size_t i = 0; i < result.values.size() && i < lines.size(); ++i) {
    if (const auto value = ParseSlot(lines[i]))
      result.values[i] = *value;
    else
      ++result.badLines;
  }
  return result;
}

std::string FormatCalValue(double value) {
  // A value the format cannot hold is written as 0 rather than as text
  // that would not read back as a number.
  if (!std::isfinite(value) || value == 0.0) value = 0.0;
  // to_chars ignores the locale: the point is always '.'. The result looks
  // like "-1.23450000000000e-05"; only the exponent needs rewriting.
  char buf[64];
  const auto [end, ec] =
      std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
  if (ec != std::errc()) return " 0.00000000000000E+000";
  const std::string_view digits(buf, static_cast<std::size_t>(end - buf));
  const std::size_t e = digits.find('e');
  const std::string_view mantissa = digits.substr(0, e);
  const char exponentSign = digits[e + 1];
  std::string_view exponentDigits = digits.substr(e + 2);

  std::string text;
  text += value < 0.0 ? '-' : ' ';
  text += mantissa;
  text += 'E';
  text += exponentSign;
  text.append(3 - std::min<std::size_t>(3, exponentDigits.size()), '0');
  text += exponentDigits;
  return text;
}

std::string FormatCalFile(double y, double d, double s) {
  return FormatCalValue(y) + '\n' + FormatCalValue(d) + '\n' + FormatCalValue(s) + '\n';
}

std::array<std::optional<double>, 3> ParseCalFile(std::string_view text) {
  std::array<std::optional<double>, 3> factors;
  const std::vector<std::string_view> lines = Lines(text);
  for (std::size_t i = 0; i < factors.size() && i < lines.size(); ++i)
    factors[i] = TryParseDecimal(FirstField(lines[i]));
  return factors;
}
