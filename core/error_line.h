// The texts of the error line.
#pragma once

#include <cstdint>
#include <string>

#include "core/u_panel.h"

// The operator's text for a controller error code.
std::string ErrorText(uint8_t code);
// The text of one of the panel's own messages.
std::string MeldingText(t_Melding melding);
