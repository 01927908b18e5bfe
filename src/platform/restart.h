#pragma once

namespace platform {
// Starts the program's own executable again as a detached process (no shell involved).
// Returns false when the new process could not be started.
bool startNewInstance();
} // namespace platform
