#pragma once
// How soon a thread gets a core back when it wakes on a busy machine.

namespace platform {

// Asks the scheduler to serve the calling thread in short time slices, which it then gives the
// thread sooner after it wakes: meant for the user-interface thread, whose work comes in short
// pieces that should not wait behind the long ones of busy threads (ours or other programs').
// Harmless where the kernel does not offer it.
void preferShortTimeSlices();

} // namespace platform
