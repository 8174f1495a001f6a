/*
 * Turns frame times into cadence and gap figures, and samples into medians, percentiles and
 * slopes. Frame times must be ascending, in nanoseconds, while gaps are reported in milliseconds.
 * Where there is no data, Median, Percentile and Slope give NAN rather than a misleading zero.
 */
#include "statistics.h"

#include <algorithm>
#include <cmath>

namespace bench {

Cadence CadenceOf(const std::vector<Ns>& t) {
  std::vector<double> gaps;
  for (size_t i = 1; i < t.size(); ++i) gaps.push_back(static_cast<double>(t[i] - t[i - 1]) / 1e6);
  Cadence c;
  if (gaps.empty()) return c;
  std::sort(gaps.begin(), gaps.end());
  // Nearest rank, no interpolation: with 11 gaps, q 0.99 gives lround(9.9) = 10, the largest.
  const auto at = [&](double q) {
    return gaps[static_cast<size_t>(std::lround(q * static_cast<double>(gaps.size() - 1)))];
  };
  c.p50 = at(0.5);
  c.p99 = at(0.99);
  c.max = gaps.back();
  return c;
}

// Largest gap, including the stretch from `from` to the first frame and

double MaxGapMs(const std::vector<Ns>& t, Ns from, Ns to) {
  Ns prev = from, worst = 0;
  for (Ns x : t) {
    worst = std::max(worst, x - prev);
    prev = x;
  }
  // With no frames at all this is the whole window.
  worst = std::max(worst, to - prev);
  return static_cast<double>(worst) / 1e6;
}

std::vector<std::pair<Ns, Ns>> GapSpans(const std::vector<Ns>& t, Ns from, Ns to, double ms) {
  const Ns limit = static_cast<Ns>(ms * 1e6);
  std::vector<std::pair<Ns, Ns>> spans;
  Ns prev = from;
  for (Ns x : t) {
    // Strictly longer than the limit: one frame at 100 ms in a 0 to 200 ms window gives two spans
    // over 60 ms.
    if (x - prev > limit) spans.emplace_back(prev, x);
    prev = x;
  }
  if (to - prev > limit) spans.emplace_back(prev, to);
  return spans;
}

int GapsOver(const std::vector<Ns>& t, Ns from, Ns to, double ms) {
  return static_cast<int>(GapSpans(t, from, to, ms).size());
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // An even count takes the upper middle value: 1, 2, 3, 4 gives 3.
  return v.empty() ? NAN : v[v.size() / 2];
}

double Slope(const std::vector<double>& x, const std::vector<double>& y) {
  const std::size_t n = std::min(x.size(), y.size());
  if (n < 2) return NAN;
  double mx = 0, my = 0;
  for (std::size_t i = 0; i < n; ++i) {
    mx += x[i];
    my += y[i];
  }
  mx /= static_cast<double>(n);
  my /= static_cast<double>(n);
  double sxy = 0, sxx = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sxy += (x[i] - mx) * (y[i] - my);
    sxx += (x[i] - mx) * (x[i] - mx);
  }
  // Equal x values leave the least-squares slope undefined.
  return sxx > 0 ? sxy / sxx : NAN;
}

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  // q must lie in 0 to 1 to stay inside the vector.
  return v[static_cast<size_t>(std::lround(q * static_cast<double>(v.size() - 1)))];
}

}  // namespace bench
