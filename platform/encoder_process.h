// A video encoder run as a child process that reads raw frames on its standard input: found on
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
    long pid = -1;               // the child, -1 when none is running
    int input = -1;              // the write end of its standard input
    std::FILE* errors = nullptr; // a temporary file that receives its standard error
};

// The full path of the first executable file named `name` in the folders of PATH, or "" when
// there is none (or PATH is unset or empty).
std::string find_on_path(const std::string& name);

// Starts program (a full path) with the arguments (argv[0] first), its standard input a pipe
// from us, its standard output discarded and its standard error kept for the message. False
// with the reason when it could not be started.
bool start_encoder(EncoderProcess& encoder, const std::string& program,
                   const std::vector<std::string>& args, std::string& message);

// Writes all the bytes to the encoder's input. False when it stopped reading (it ended or
// failed); the reason comes from finish_encoder.
bool write_encoder(EncoderProcess& encoder, const void* data, std::size_t size);

// Closes the encoder's input and waits for it to end. False when it failed (a non-zero exit
// status, a signal, or anything at all written to its standard error, which the encoder is
// told to keep for errors), with its own last lines of standard error in the message.
bool finish_encoder(EncoderProcess& encoder, std::string& message);

// Ends a running encoder at once (a fault of our own) and waits for it.
void stop_encoder(EncoderProcess& encoder);

// True when standard error is a terminal, where a progress line may be redrawn in place.
bool stderr_is_terminal();

} // namespace rollvex
