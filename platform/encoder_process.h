// A video encoder run as a child process that reads frames on its standard input: found on
// the search path, started without a shell, fed, and waited for. POSIX body:
// encoder_process_posix.cpp. There is no Windows body: the Windows build has no PNG library,
// font loader or encoder, and its trace tool refuses --png and --video before any of this
// would be called.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace rollvex {

struct EncoderProcess {
    long pid = -1;               // the child, -1 when none is running; its own process group
    int input = -1;              // the write end of its standard input (non-blocking)
    std::FILE* errors = nullptr; // a temporary file that receives its standard error
    // Seconds a write waits for an encoder that takes nothing before it is given up on: far
    // beyond what encoding one frame takes, so that only an encoder that hangs reaches it.
    double stall_limit_s = 60.0;
};

// How a write to the encoder ended.
enum class EncoderWrite {
    done,    // every byte taken
    ended,   // it stopped reading (it ended or failed): finish_encoder says why
    stopped, // a stop signal arrived (platform/stop_signals.h) while it waited
    stalled, // it took nothing for stall_limit_s
};

// The full path of the first executable file named `name` in the folders of PATH, or "" when
// there is none (or PATH is unset or empty).
std::string find_on_path(const std::string& name);

// Starts program (a full path) with the arguments (argv[0] first), its standard input a pipe
// from us, its standard output discarded and its standard error kept for the message. False
// with the reason when it could not be started.
bool start_encoder(EncoderProcess& encoder, const std::string& program,
                   const std::vector<std::string>& args, std::string& message);

// Writes all the bytes to the encoder's input, waiting while its pipe is full; a stop signal
// or an encoder that takes nothing for stall_limit_s ends the wait.
EncoderWrite write_encoder(EncoderProcess& encoder, const void* data, std::size_t size);

// Closes the encoder's input and waits for it to end. False when it failed (a non-zero exit
// status, a signal, or anything at all written to its standard error, which the encoder is
// told to keep for errors), with its own last lines of standard error in the message; false
// too when a stop signal arrived meanwhile, after ending it as stop_encoder does.
bool finish_encoder(EncoderProcess& encoder, std::string& message);

// Ends a running encoder (a fault of our own, or a stop) and waits for it: SIGTERM to its
// process group, then SIGKILL to what is left of it after stop_grace_s.
void stop_encoder(EncoderProcess& encoder);
constexpr double stop_grace_s = 2.0;

// True when standard error is a terminal, where a progress line may be redrawn in place.
bool stderr_is_terminal();

} // namespace rollvex
