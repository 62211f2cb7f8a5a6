// A full disk for the tests, for root too: while a FileSizeLimit is alive no file grows past
// `bytes`, and writes fail with EFBIG as on a full disk (SIGXFSZ is ignored meanwhile, so that
// the write fails instead of ending the process).
#pragma once
#include <sys/resource.h>

#include <csignal>

class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() { end(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Whether the limit took effect.
    bool active() const { return active_; }
    // Lifts the limit before the end of the scope; safe to call twice.
    void end() {
        if (ended_) return;
        ended_ = true;
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

  private:
    rlimit saved_{};
    void (*oldHandler_)(int) = SIG_DFL;
    bool active_ = false;
    bool ended_ = false;
};
