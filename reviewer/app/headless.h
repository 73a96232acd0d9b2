#pragma once
#include "command_line.h"

namespace talora {
// Runs a headless command (any mode but the window); returns the exit status.
int runHeadless(const TalovueOptions& options);
} // namespace talora
