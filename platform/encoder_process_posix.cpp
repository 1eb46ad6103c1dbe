// The encoder as a POSIX child process: posix_spawn with an argument vector (no shell), a pipe
// for its input that only it holds open for reading, and its standard error in a temporary
// file so that a chatty encoder can never block on a full pipe.
#include "platform/encoder_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/stop_signals.h"

extern char** environ; // the process environment, for the child

namespace rollvex {

namespace {

// Bytes of the encoder's standard error kept for the message: its last lines.
constexpr long kept_error_bytes = 2000;

// Pipe buffer asked for, in bytes: 1 MiB, the usual unprivileged limit on Linux.
constexpr int pipe_bytes = 1 << 20;

std::string reason(int error) {
    return error != 0 ? std::strerror(error) : "unknown error";
}

bool is_executable_file(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The last lines the encoder wrote to its standard error, without the final newline.
std::string error_tail(std::FILE* errors) {
    if (errors == nullptr || std::fflush(errors) != 0 || std::fseek(errors, 0, SEEK_END) != 0) {
        return "";
    }
    long size = std::ftell(errors);
    long from = size > kept_error_bytes ? size - kept_error_bytes : 0;
    if (size <= 0 || std::fseek(errors, from, SEEK_SET) != 0) {
        return "";
    }
    std::string text(static_cast<std::size_t>(size - from), '\0');
    text.resize(std::fread(&text[0], 1, text.size(), errors));
    if (from > 0) {
        std::size_t line = text.find('\n');
        text.erase(0, line == std::string::npos ? 0 : line + 1);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

void close_input(EncoderProcess& encoder) {
    if (encoder.input >= 0) {
        close(encoder.input);
        encoder.input = -1;
    }
}

// Milliseconds between two looks at a child, a pipe or the stop flag while waiting.
constexpr int poll_ms = 20;

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Waits for the child; its wait status, or -1. With a time limit (seconds >= 0) or on a stop
// signal (watch_stop) it gives up and returns -2 with the child still there.
int wait_child(EncoderProcess& encoder, double seconds = -1.0, bool watch_stop = false) {
    int status = -1;
    const auto start = std::chrono::steady_clock::now();
    while (encoder.pid > 0) {
        const pid_t got = waitpid(static_cast<pid_t>(encoder.pid), &status, WNOHANG);
        if (got == static_cast<pid_t>(encoder.pid) || (got < 0 && errno != EINTR)) {
            encoder.pid = -1;
            return got < 0 ? -1 : status;
        }
        if ((seconds >= 0.0 && seconds_since(start) >= seconds) ||
            (watch_stop && stop_requested())) {
            return -2;
        }
        poll(nullptr, 0, poll_ms);
    }
    return status;
}

// SIGTERM to the child's process group (a shell script's own children too), SIGKILL to what is
// left after the grace time, and the child waited for.
void end_child(EncoderProcess& encoder) {
    if (encoder.pid <= 0) {
        return;
    }
    const pid_t group = static_cast<pid_t>(encoder.pid);
    kill(-group, SIGTERM);
    if (wait_child(encoder, stop_grace_s) == -2) {
        kill(-group, SIGKILL);
        wait_child(encoder);
    }
    // The group may outlive its leader (a child of a script that went first).
    kill(-group, SIGKILL);
}

void close_errors(EncoderProcess& encoder) {
    if (encoder.errors != nullptr) {
        std::fclose(encoder.errors);
        encoder.errors = nullptr;
    }
}

} // namespace

std::string find_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr || name.empty()) {
        return "";
    }
    const std::string folders = path;
    std::size_t at = 0;
    while (at <= folders.size()) {
        std::size_t end = folders.find(':', at);
        if (end == std::string::npos) {
            end = folders.size();
        }
        // An empty entry is no folder here: the current folder is never searched by accident.
        if (end > at) {
            std::string candidate = folders.substr(at, end - at);
            candidate += '/';
            candidate += name;
            if (is_executable_file(candidate)) {
                return candidate;
            }
        }
        at = end + 1;
    }
    return "";
}

bool start_encoder(EncoderProcess& encoder, const std::string& program,
                   const std::vector<std::string>& args, std::string& message) {
    // A write to an encoder that has ended must fail with EPIPE, not end this process.
    std::signal(SIGPIPE, SIG_IGN);
    encoder.errors = std::tmpfile();
    if (encoder.errors == nullptr) {
        message = "cannot make a temporary file for the encoder's messages: " + reason(errno);
        return false;
    }
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        message = "cannot make a pipe to the encoder: " + reason(errno);
        close_errors(encoder);
        return false;
    }
    // Our end must not leak into the child, or it would never see the end of its input.
    fcntl(pipe_fds[1], F_SETFD, FD_CLOEXEC);
#ifdef F_SETPIPE_SZ
    // A larger pipe (Linux) holds dozens of a drive's frames, so the tool draws ahead while the
    // encoder is busy, and a busy picture's frame (up to 4 bytes a pixel) passes in fewer
    // steps. Refused beyond the system's limit, which only costs speed.
    fcntl(pipe_fds[1], F_SETPIPE_SZ, pipe_bytes);
#endif
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fileno(encoder.errors), STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
    // A process group of its own: a stop ends the encoder and whatever it started, and a
    // terminal's Ctrl+C reaches only this program, which then ends the encoder itself.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(pipe_fds[0]);
    if (error != 0) {
        close(pipe_fds[1]);
        close_errors(encoder);
        message = "cannot start " + program + ": " + reason(error);
        return false;
    }
    encoder.pid = pid;
    encoder.input = pipe_fds[1];
    // Non-blocking, so that a write waits in poll, where a stop or a stall is seen.
    fcntl(encoder.input, F_SETFL, fcntl(encoder.input, F_GETFL) | O_NONBLOCK);
    return true;
}

EncoderWrite write_encoder(EncoderProcess& encoder, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    auto last_taken = std::chrono::steady_clock::now();
    while (size > 0) {
        if (stop_requested()) {
            return EncoderWrite::stopped;
        }
        ssize_t n = write(encoder.input, p, size);
        if (n > 0) {
            p += n;
            size -= static_cast<std::size_t>(n);
            last_taken = std::chrono::steady_clock::now();
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return EncoderWrite::ended;
        }
        if (seconds_since(last_taken) >= encoder.stall_limit_s) {
            return EncoderWrite::stalled;
        }
        pollfd room = {encoder.input, POLLOUT, 0};
        poll(&room, 1, poll_ms);
    }
    return EncoderWrite::done;
}

bool finish_encoder(EncoderProcess& encoder, std::string& message) {
    close_input(encoder);
    int status = wait_child(encoder, -1.0, true);
    if (status == -2) {
        end_child(encoder);
        close_errors(encoder);
        message = "stopped";
        return false;
    }
    const std::string said = error_tail(encoder.errors);
    close_errors(encoder);
    const bool exited_well = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (exited_well && said.empty()) {
        return true;
    }
    // An encoder that reported an error may still exit with 0 (a failed write of the file's
    // end, say): its file is not trusted either.
    if (exited_well) {
        message = "the encoder reported an error";
    } else if (status == -1) {
        message = "the encoder could not be waited for";
    } else if (WIFEXITED(status)) {
        message = "the encoder failed with exit status " + std::to_string(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
        message = "the encoder was ended by signal " + std::to_string(WTERMSIG(status));
    } else {
        message = "the encoder failed";
    }
    if (!said.empty()) {
        message += ":\n" + said;
    }
    return false;
}

void stop_encoder(EncoderProcess& encoder) {
    close_input(encoder);
    end_child(encoder);
    close_errors(encoder);
}

bool stderr_is_terminal() {
    return isatty(STDERR_FILENO) == 1;
}

} // namespace rollvex
