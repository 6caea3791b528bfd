// The program's start-up: creates the windows and runs the message loop.
#pragma once

#include "platform/Controls.h"
#include "platform/Services.h"

namespace tavrel {

// Runs the client over a backend; returns the process's exit code.
int RunApplication(Toolkit& toolkit, Services& services);

}  // namespace tavrel
