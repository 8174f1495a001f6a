/*
 * Works out from the [Screen] settings and the monitor's rectangle how large the panel is drawn,
 * where its top left corner stands and what the report says about it. PlanScreen settles the scale
 * first, since centring and clamping both need the scaled size, then picks a place, and last
 * pushes it back onto the monitor. Without a monitor, fit and centring are reported as not used
 * and nothing is clamped.
 */
#include "app/screen_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::string ScaleText(double scale) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", scale);
  return text;
}

namespace {

std::string RectText(const ScreenRect& r) {
  return std::to_string(r.width) + " x " + std::to_string(r.height) + " at " + std::to_string(r.x) +
         ", " + std::to_string(r.y);
}

// The panel's size on the screen as Qt makes it: each side scaled and rounded.
int Scaled(int design, double scale) { return static_cast<int>(std::lround(design * scale)); }

// `at` moved as little as needed to keep [at, at + size) within [low, high).
int Keep(int at, int size, int low, int high) { return std::max(low, std::min(at, high - size)); }

}  // namespace

ScreenPlan PlanScreen(const ScreenSettings& settings, const std::optional<ScreenRect>& monitor) {
  ScreenPlan plan;
  // Leaves keepOn empty and the report without a line, even the closing summary.
  if (!settings.any()) return plan;
  plan.scale = settings.Scale;
  if (settings.Fit && !monitor) {
    plan.report.push_back("Screen/Scale=fit not used: the display does not tell its size; 1 kept");
  } else if (settings.Fit) {
    // In thousandths, down: the rounded sides then never pass the monitor's.
    const double fit = std::min(static_cast<double>(monitor->width) / kDesignPanel.width,
                                static_cast<double>(monitor->height) / kDesignPanel.height);
    // A monitor of 1280 x 800 gives 800 / 737 = 1.0855, so 1.085 and a panel of 1042 x 800; 1.09
    // would make it 803 high. Raising to kMinScale can still make the panel too large, hence the
    // size check below.
    plan.scale = std::clamp(std::floor(fit * 1000) / 1000, kMinScale, kMaxScale);
  }
  const int width = Scaled(kDesignPanel.width, plan.scale);
  const int height = Scaled(kDesignPanel.height, plan.scale);
  if (settings.Centre && monitor) {
    plan.left = monitor->x + (monitor->width - width) / 2;
    plan.top = monitor->y + (monitor->height - height) / 2;
  } else {
    if (settings.Centre)
      plan.report.push_back("Screen/Centre not used: the display does not tell its size");
    plan.left = settings.Left.value_or(kDesignPanel.x);
    plan.top = settings.Top.value_or(kDesignPanel.y);
  }
  if (monitor) {
    plan.keepOn = monitor;
    // The low edge wins in Keep: 60 with width 960 on a monitor 800 wide from 0 gives -160, then
    // 0.
    const int left = Keep(plan.left, width, monitor->x, monitor->right());
    const int top = Keep(plan.top, height, monitor->y, monitor->bottom());
    // Asked for, not only the default place clamped: say where it went.
    if ((left != plan.left && settings.Left) || (top != plan.top && settings.Top))
      plan.report.push_back("Screen/Left and Top moved to " + std::to_string(left) + ", " +
                            std::to_string(top) + ": the panel would stand off the screen");
    plan.left = left;
    plan.top = top;
  }
  if (monitor && (width > monitor->width || height > monitor->height))
    plan.report.push_back("Screen/Scale=" + ScaleText(plan.scale) + ": the panel (" +
                          std::to_string(width) + " x " + std::to_string(height) +
                          ") is larger than its monitor; its top left corner is shown");
  std::string line = "screen: scale " + ScaleText(plan.scale) + (settings.Fit ? " (fit)" : "") +
                     ", panel " + RectText({plan.left, plan.top, width, height});
  if (monitor) line += " on a monitor of " + RectText(*monitor);
  plan.report.push_back(line);
  return plan;
}
