/*
 * Keeps two ways of asking a run to end: a signal handler that only stores a number in a lock-free
 * atomic, and postQuit, which sets a flag and also queues an SDL event if SDL's event subsystem is
 * up. Reading the signal leaves it set, whereas taking the quit flag clears it. The rest stands
 * alone: system calls for the executable's path and the processor set, and a detached thread whose
 * entry and argument travel in a heap block.
 */
#include "platform/process.h"

#include <SDL.h>
#include <limits.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

namespace platform {
namespace {
std::atomic<bool> quitRequested{false};
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

void noteStopSignal(int signal) {
    int none = 0;
    // Only the first signal is kept: a SIGTERM after a SIGINT finds the value no longer 0 and
    // changes nothing.
    stopSignal.compare_exchange_strong(none, signal);
}

struct ThreadStart {
    void (*entry)(void*);
    void* argument;
};

void* runThread(void* raw) {
    ThreadStart start = *static_cast<ThreadStart*>(raw);
    // Freed before the entry runs, so the block does not depend on the entry returning.
    delete static_cast<ThreadStart*>(raw);
    start.entry(start.argument);
    return nullptr;
}
}  // namespace

std::string programFolder() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) return "./";
    // readlink writes no terminating zero, so the string takes its end from the returned length.
    std::string full(path, static_cast<std::size_t>(length));
    std::size_t slash = full.rfind('/');
    return slash == std::string::npos ? "./" : full.substr(0, slash + 1);
}

void postQuit() {
    quitRequested = true;
    if (SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_Event event{};
        event.type = SDL_QUIT;
        SDL_PushEvent(&event);
    }
}

bool takeQuitRequest() {
    return quitRequested.exchange(false);
}

void catchStopSignals() {
    // Installed before SDL starts, which then leaves them alone (it takes only signals whose
    // handler is still the default).
    struct sigaction action {};
    action.sa_handler = &noteStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int stopSignalReceived() {
    return stopSignal.load();
}

const char* stopSignalName(int signal) {
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
}

void exitProcess(int status) {
    // _exit does not flush stdio, so text still buffered would be lost.
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}

void tuneAllocatorForGlDrivers() {
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
}

int usableProcessors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // Process id 0 means the calling thread; started under "taskset -c 0,1" the count is 2.
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        int count = CPU_COUNT(&allowed);
        if (count > 0) return count;
    }
    // No affinity to read (a larger set than cpu_set_t holds, a kernel without it).
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

bool startThread(void (*entry)(void*), void* argument, std::size_t stackBytes) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    // pthread_attr_setstacksize refuses a smaller size, which would leave the thread with the
    // default stack.
    if (stackBytes < static_cast<std::size_t>(PTHREAD_STACK_MIN)) stackBytes = PTHREAD_STACK_MIN;
    pthread_attr_setstacksize(&attributes, stackBytes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    auto* start = new ThreadStart{entry, argument};
    pthread_t thread;
    bool started = pthread_create(&thread, &attributes, runThread, start) == 0;
    pthread_attr_destroy(&attributes);
    // Once started, runThread owns the block; without a thread it must be freed here.
    if (!started) delete start;
    return started;
}

}  // namespace platform
