// The encoder process on its own: the search path, and the child fed and waited for with its
// failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/encoder_process.h"
#include "tests/temp_dir.h"

using namespace rollvex;

namespace {

// PATH set for the life of the object.
struct SearchPath {
    std::string saved;
    bool had = false;
    explicit SearchPath(const char* value) {
        const char* old = std::getenv("PATH");
        had = old != nullptr;
        saved = had ? old : "";
        if (value != nullptr) {
            setenv("PATH", value, 1);
        } else {
            unsetenv("PATH");
        }
    }
    ~SearchPath() {
        if (had) {
            setenv("PATH", saved.c_str(), 1);
        } else {
            unsetenv("PATH");
        }
    }
};

} // namespace

TEST(TraceEncoder, FindsOnlyExecutableFilesOnThePath) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string a = dir / "a";
    const std::string b = dir / "b";
    ASSERT_EQ(mkdir(a.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(b.c_str(), 0755), 0);
    const std::string plain = dir / "a/tool";     // not executable
    const std::string folder = dir / "a/tool2";   // a folder
    const std::string program = dir / "b/tool";   // the one to find
    const std::string program2 = dir / "b/tool2"; // found after the folder of the same name
    write_file(plain, "", 0644);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    write_file(program, "#!/bin/sh\n", 0755);
    write_file(program2, "#!/bin/sh\n", 0755);
    {
        SearchPath path((a + ":" + b).c_str());
        EXPECT_EQ(find_on_path("tool"), program);
        EXPECT_EQ(find_on_path("tool2"), program2);
        EXPECT_EQ(find_on_path("none"), "");
        EXPECT_EQ(find_on_path(""), "");
    }
    {
        SearchPath path(a.c_str());
        EXPECT_EQ(find_on_path("tool"), "");
    }
    {
        // Empty entries are no folder: the current one is not searched by accident.
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(b.c_str()), 0);
        SearchPath empty("");
        EXPECT_EQ(find_on_path("tool"), "");
        SearchPath colons("::");
        EXPECT_EQ(find_on_path("tool"), "");
        ASSERT_EQ(chdir(here), 0);
    }
    {
        SearchPath unset(nullptr);
        EXPECT_EQ(find_on_path("sh"), "");
    }
}

TEST(TraceEncoder, FeedsTheChildAndReportsItsFailures) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string out = dir / "out";
    std::string message;

    // All bytes arrive, over many pipe buffers.
    EncoderProcess good;
    ASSERT_TRUE(start_encoder(good, "/bin/sh", {"sh", "-c", "exec cat > \"$0\"", out}, message))
        << message;
    std::string data(5 << 20, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<char>(i * 7 + i / 251);
    }
    EXPECT_EQ(write_encoder(good, data.data(), data.size()), EncoderWrite::done);
    EXPECT_TRUE(finish_encoder(good, message)) << message;
    EXPECT_EQ(read_file(out), data);
    EXPECT_EQ(good.pid, -1);

    struct Case {
        const char* script;
        std::string message;
    };
    const Case cases[] = {
        {"echo 'no such codec' >&2; exit 3",
         "the encoder failed with exit status 3:\nno such codec"},
        {"exit 1", "the encoder failed with exit status 1"},
        {"kill -9 $$", "the encoder was ended by signal 9"},
        {"cat >/dev/null; echo 'error at the end' >&2; exit 0",
         "the encoder reported an error:\nerror at the end"},
    };
    for (const Case& c : cases) {
        EncoderProcess e;
        ASSERT_TRUE(start_encoder(e, "/bin/sh", {"sh", "-c", c.script}, message)) << message;
        // Writing to a child that has ended fails instead of ending this process.
        write_encoder(e, data.data(), data.size());
        EXPECT_FALSE(finish_encoder(e, message)) << c.script;
        EXPECT_EQ(message, c.message) << c.script;
    }

    // Only the last lines of a long complaint are kept, whole lines only.
    EncoderProcess chatty;
    ASSERT_TRUE(start_encoder(
        chatty, "/bin/sh",
        {"sh", "-c",
         "i=0; while [ $i -lt 500 ]; do echo \"line $i\" >&2; i=$((i+1)); done; exit 2"},
        message));
    EXPECT_FALSE(finish_encoder(chatty, message));
    EXPECT_EQ(message.rfind("the encoder failed with exit status 2:\nline ", 0), 0u) << message;
    EXPECT_EQ(message.substr(message.size() - 9), "\nline 499");
    EXPECT_LT(message.size(), 2100u);

    // A program that is not there.
    EncoderProcess missing;
    EXPECT_FALSE(start_encoder(missing, dir.path + "/nothing", {"nothing"}, message));
    EXPECT_EQ(message, "cannot start " + dir.path + "/nothing: No such file or directory");

    // Stopping a child that never ends by itself.
    EncoderProcess endless;
    ASSERT_TRUE(start_encoder(endless, "/bin/sh", {"sh", "-c", "exec sleep 100"}, message));
    const auto start = std::chrono::steady_clock::now();
    stop_encoder(endless);
    EXPECT_EQ(endless.pid, -1);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
              50.0);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// An encoder that never reads: the write gives up after the stall limit instead of waiting for
// ever, and stopping it ends what it started too, one that ignores SIGTERM by SIGKILL.
TEST(TraceEncoder, AHungEncoderIsGivenUpOnAndEndedWithItsChildren) {
    std::string message;
    EncoderProcess hung;
    hung.stall_limit_s = 0.5;
    ASSERT_TRUE(start_encoder(hung, "/bin/sh",
                              {"sh", "-c", "trap '' TERM; sleep 100 & sleep 100; wait"}, message))
        << message;
    const long group = hung.pid;
    const std::string frame(8 << 20, 'x'); // more than any pipe holds
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(write_encoder(hung, frame.data(), frame.size()), EncoderWrite::stalled);
    const double waited = seconds_since(start);
    EXPECT_GE(waited, 0.5);
    EXPECT_LT(waited, 10.0);

    start = std::chrono::steady_clock::now();
    stop_encoder(hung);
    EXPECT_EQ(hung.pid, -1);
    EXPECT_GE(seconds_since(start), stop_grace_s - 0.1); // SIGTERM was ignored
    EXPECT_LT(seconds_since(start), stop_grace_s + 10.0);
    // Nothing of its process group is left (its sleeps included), but perhaps a moment late.
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        gone = kill(-static_cast<pid_t>(group), 0) != 0 && errno == ESRCH;
        if (!gone) {
            usleep(20000);
        }
    }
    EXPECT_TRUE(gone);
}
