// Process-level services: the program folder, the quit request, ending the process, the
// processors it may use, and starting the detached script thread.
#pragma once
#include <cstddef>
#include <string>

namespace platform {

// Folder of the running executable, with a trailing '/'.
std::string programFolder();

// Asks the main loop to end (a quit message). Safe from any thread, with or without a window.
void postQuit();
// Test seam: true once postQuit ran since the last call; clears the flag.
bool takeQuitRequest();

// SIGINT and SIGTERM end the run through the normal shut-down instead of the process at once:
// from then on they only set what stopSignalReceived() answers, which the main loop reads
// every turn. Called once, early.
void catchStopSignals();
// The signal that asked the run to end (SIGINT or SIGTERM), 0 while none came.
int stopSignalReceived();
// Its name ("SIGINT", "SIGTERM").
const char* stopSignalName(int signal);

// Ends the process at once with the given status, flushing stdout and stderr first and
// without running static destructors (another thread may still be drawing).
[[noreturn]] void exitProcess(int status);

// Driver workaround, called once at start-up before any window exists: Mesa's software
// rasteriser (llvmpipe) allocates and frees large vertex buffers on every draw of a big
// mesh; glibc serves those with fresh mmap/munmap pairs, page faults and all, which costs
// more than the drawing. Raising the mmap and trim thresholds keeps such blocks in the heap
// for reuse. Harmless with hardware drivers.
void tuneAllocatorForGlDrivers();

// The processors this process may run on (its affinity, as `taskset` sets it), at least 1:
// what a pool of worker threads should be sized by, not the machine's count.
int usableProcessors();

// Starts a detached thread with the given stack size; false when it cannot be started.
bool startThread(void (*entry)(void*), void* argument, std::size_t stackBytes);

}  // namespace platform
