// A property a fuzz target checks on every input. A broken one is reported
// through the sanitizers' report channel (which survives libFuzzer's
// -close_fd_mask=2) and ends the run, so that the input is kept.
#pragma once

#include <sanitizer/common_interface_defs.h>

#include <cstdlib>

#define FUZZ_CHECK(condition)                                                           \
  do {                                                                                  \
    if (!(condition)) {                                                                 \
      __sanitizer_report_error_summary("property broken: " #condition " at " __FILE__); \
      std::abort();                                                                     \
    }                                                                                   \
  } while (false)
