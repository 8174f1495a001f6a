// The version a program prints for --version: the project version and,
// from a git checkout, its description ("1.0 (v1.0-3-gabc1234)").
#pragma once

#include <string>

#include "util/version.h"

inline std::string VersionText() {
  std::string text = TARNEX_VERSION;
  const std::string describe = TARNEX_GIT_DESCRIBE;
  if (!describe.empty()) text += " (" + describe + ")";
  return text;
}
