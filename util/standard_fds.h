// Standard descriptors for programs that may be started with some closed.
#pragma once

// Opens /dev/null on any of descriptors 0, 1 and 2 that is closed, so that
// a socket or event descriptor opened later cannot take that number and
// then be read as input or written with diagnostics. Call first in main().
void OpenMissingStandardFds();
