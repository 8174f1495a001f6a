// Pure rules of the machine functions: spindle code, coolant steps, feed
// steps, error texts.
#pragma once

#include <cstdint>
#include <string>

#include "core/error_line.h"
#include "core/u_panel.h"

// 2 reverse, 4 brake, 1 speed I, 3 speed II: first that holds.
uint8_t SpindleCode(t_SpindelDir dir, t_SpindelBrake brake, t_SpindelMode mode);

t_KoelMode NextKoelMode(t_KoelMode mode);
const char* KoelModeCaption(t_KoelMode mode);
const char* KoelDebietCaption(t_KoelDebiet flow);

// Feed rate in mm/min of a step 0..6; -1 for any other step.
int32_t FeedStepRate(int index);
const char* VoedingModeCaption(t_VoedingMode mode);
