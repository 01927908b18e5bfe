#pragma once
// The limits a reader process puts on itself before it reads the first document.
#include <cstdint>

// Resource limits: memory (the data segment: heap and private mappings), no file may grow (so none
// is written even through an inherited descriptor), no core file when a reader crashes, few open
// descriptors. Throws std::runtime_error when a limit cannot be set.
void limitResources(uint64_t memoryMiB);

// The system call filter (seccomp): from here on the process can read the descriptors it is handed,
// talk over its socket and manage its own memory, and nothing else. A refused call is named to the
// window over the socket (a Refused message) before the process ends by SIGSYS. memoryMiB is what
// the process is told of the machine's memory. Throws std::runtime_error.
void enterSandbox(int socket, uint64_t memoryMiB);
