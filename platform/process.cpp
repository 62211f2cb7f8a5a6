/*
 * Wraps the system calls behind locating the program, starting a thread and ending the run. A new
 * thread gets its entry and argument through a heap block that runThread frees. A quit request is
 * kept as a flag and, once SDL events are initialised, also queued as an SDL event.
 */
#include "platform/process.h"

#include <SDL.h>
#include <limits.h>
#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace platform {
namespace {
std::atomic<bool> quitRequested{false};

struct ThreadStart {
    void (*entry)(void*);
    void* argument;
};

void* runThread(void* raw) {
    // Copied and freed before the entry runs, so the block is released even if the entry never
    // returns.
    ThreadStart start = *static_cast<ThreadStart*>(raw);
    delete static_cast<ThreadStart*>(raw);
    start.entry(start.argument);
    return nullptr;
}
}  // namespace

std::string programFolder() {
    char path[4096];
    // readlink writes no terminating zero, so the string is built from the returned length.
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) return "./";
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
    // Reading and clearing are one atomic step, so a request posted in between is not lost.
    return quitRequested.exchange(false);
}

void exitProcess(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}

void tuneAllocatorForGlDrivers() {
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
}

bool startThread(void (*entry)(void*), void* argument, std::size_t stackBytes) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    // pthread_attr_setstacksize rejects a size below this minimum and would leave the default size
    // in place.
    if (stackBytes < static_cast<std::size_t>(PTHREAD_STACK_MIN)) stackBytes = PTHREAD_STACK_MIN;
    pthread_attr_setstacksize(&attributes, stackBytes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    auto* start = new ThreadStart{entry, argument};
    pthread_t thread;
    bool started = pthread_create(&thread, &attributes, runThread, start) == 0;
    pthread_attr_destroy(&attributes);
    // No thread took over the block, so it is still owned here.
    if (!started) delete start;
    return started;
}

}  // namespace platform
