// Figures from the arrival times of command frames.
#pragma once

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace bench {

struct Cadence {
  double p50 = NAN, p99 = NAN, max = NAN;  // ms between command frames
};
Cadence CadenceOf(const std::vector<Ns>& t);

// Largest gap, including the stretch from `from` to the first frame and
// from the last frame to `to` (a program that stops sending counts).
double MaxGapMs(const std::vector<Ns>& t, Ns from, Ns to);
// Gaps longer than `ms`, counted the same way; and where they lie.
int GapsOver(const std::vector<Ns>& t, Ns from, Ns to, double ms);
std::vector<std::pair<Ns, Ns>> GapSpans(const std::vector<Ns>& t, Ns from, Ns to, double ms);
// The middle value (the upper one of an even count).
double Median(std::vector<double> v);
// The value at fraction `q` (0..1) of the sorted values, nearest rank; NaN
// for none.
double Percentile(std::vector<double> v, double q);
// Least-squares slope of y over x.
double Slope(const std::vector<double>& x, const std::vector<double>& y);

// Named figures in the order they were taken.
struct Figures {
  std::vector<std::pair<std::string, double>> rows;
  void add(const std::string& name, double value) { rows.emplace_back(name, value); }
};

}  // namespace bench
