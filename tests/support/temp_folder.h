// A fresh folder under the system's temporary directory, removed when the test ends.
#pragma once
#include <filesystem>
#include <string>

class TempFolder {
  public:
    explicit TempFolder(const std::string& tag);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder path with a trailing '/'.
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + name; }
    void write(const std::string& name, const std::string& contents) const;

  private:
    std::string path_;
};

// The whole contents of a file; empty when it cannot be read.
std::string fileContents(const std::string& path);

// Runs a command line through the shell; returns its exit status (-1 when it did not exit,
// 124 or 137 when it outlived the deadline and was killed). Standard output and error are
// captured into `output`.
int runCommand(const std::string& command, std::string& output);

// Runs `command` (one simple command: the signal goes to its process) until its output holds
// `said`, then sends it `signal` ("INT", "TERM") and waits for it to end; returns its exit
// status, with standard output and error in `output`. Nothing is timed: the signal follows
// what the command said.
int runUntilSaid(const std::string& command, const std::string& said, const std::string& signal,
                 std::string& output);
