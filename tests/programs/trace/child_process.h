// Runs a program as a child process with given standard input and collects what it writes,
// its exit status and whether it had to be stopped. POSIX only: for tests of executables.
#pragma once

#include <string>
#include <vector>

enum class ChildStdout {
    captured, // a pipe read into ChildResult::out
    closed,   // no standard output at all
    dev_full, // /dev/full: every write fails for lack of space
};

struct ChildResult {
    std::string out;
    std::string err;
    int exit_status = -1; // the exit code, or -1 when it ended by a signal
    int signal = 0;       // the signal that ended it, 0 if none
    bool timed_out = false;
};

// Runs `program` with `args`, writes `input` to its standard input and closes it, and waits
// at most timeout_seconds for it to end (then kills it and sets timed_out).
ChildResult run_child(const std::string& program, const std::vector<std::string>& args,
                      const std::string& input, ChildStdout stdout_mode = ChildStdout::captured,
                      double timeout_seconds = 60.0);
