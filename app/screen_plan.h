// How large the panel is drawn and where it stands, from [Screen] and the
// monitor it opens on. Plain arithmetic: the program hands the scale to Qt
// before the application exists, and the place to the windows after.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "link/settings.h"

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
  int right() const { return x + width; }
  int bottom() const { return y + height; }
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// The panel as laid out: its size, and its place at scale 1.
inline constexpr ScreenRect kDesignPanel{60, 0, 960, 737};

struct ScreenPlan {
  double scale = 1;
  int left = kDesignPanel.x, top = kDesignPanel.y;  // screen pixels
  // Windows pushed back onto the monitor where they would stand off it.
  // Only with [Screen] set: otherwise every window stands where it always did.
  std::optional<ScreenRect> keepOn;
  std::vector<std::string> report;  // the start-up report's lines
};

// `monitor`: the monitor the panel opens on (the one holding its design
// place), in screen pixels; nullopt where the display cannot tell.
ScreenPlan PlanScreen(const ScreenSettings& settings, const std::optional<ScreenRect>& monitor);

// The scale as Qt's QT_SCALE_FACTOR takes it, without trailing zeros.
std::string ScaleText(double scale);
