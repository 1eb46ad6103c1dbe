// The trace tool's picture parts on their own: PNG files read back exactly, staging names for
// another program's file, the search path, and the encoder process with its failures.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/trace/temp_dir.h"
#include "tools/trace/encoder_process.h"
#include "tools/trace/png_file.h"
#include "tools/trace/staged_file.h"

namespace {

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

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

TEST(TracePng, PixelsReadBackExactly) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    std::mt19937 random(8);
    const int sizes[][2] = {{1, 1}, {37, 23}, {1, 300}, {300, 1}, {256, 256}};
    for (const auto& size : sizes) {
        const int w = size[0];
        const int h = size[1];
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
        for (std::uint32_t& p : pixels) {
            // The store's top byte is unused: set it to show that it never reaches the file.
            p = static_cast<std::uint32_t>(random());
        }
        const std::string path = dir / ("p" + std::to_string(w) + "x" + std::to_string(h));
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::string message;
        ASSERT_TRUE(write_png(f, PixelView{pixels.data(), w, h}, message)) << message;
        std::fclose(f);

        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0) << image.message;
        EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_RGB));
        ASSERT_EQ(image.width, static_cast<png_uint_32>(w));
        ASSERT_EQ(image.height, static_cast<png_uint_32>(h));
        std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
        ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const std::uint32_t back = (std::uint32_t{rgb[3 * i]} << 16) |
                                       (std::uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
            ASSERT_EQ(back, pixels[i] & 0xFFFFFFu) << w << "x" << h << " pixel " << i;
        }
    }
}

TEST(TracePng, FailedWritesAreReported) {
    std::vector<std::uint32_t> pixels(64 * 64, 0x123456);
    std::string message;
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr) {
        GTEST_SKIP() << "no /dev/full";
    }
    // stdio's buffer may hold a small file until the close, so the file is made large enough
    // to need writes of its own: random pixels do not compress.
    std::mt19937 random(3);
    std::vector<std::uint32_t> noise(512 * 512);
    for (std::uint32_t& p : noise) {
        p = static_cast<std::uint32_t>(random());
    }
    EXPECT_FALSE(write_png(full, PixelView{noise.data(), 512, 512}, message));
    EXPECT_EQ(message, "Write Error (No space left on device)");
    std::fclose(full);
    EXPECT_FALSE(write_png(stdout, PixelView{nullptr, 0, 0}, message));
    EXPECT_EQ(message, "no pixels to write");
}

TEST(TraceStaged, ReservedNamesKeepTheExtensionAndRenameIntoPlace) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string target = dir / "clip.mp4";
    write_file(target, "old", 0644);

    StagedFile a;
    StagedFile b;
    std::string message;
    ASSERT_TRUE(reserve_staged(a, target, ".mp4", message)) << message;
    ASSERT_TRUE(reserve_staged(b, target, ".mp4", message)) << message;
    EXPECT_EQ(a.staging_path, target + ".partial-0.mp4");
    EXPECT_EQ(b.staging_path, target + ".partial-1.mp4");
    EXPECT_EQ(a.file, nullptr);
    EXPECT_TRUE(exists(a.staging_path));
    EXPECT_EQ(read_file(a.staging_path), "");
    EXPECT_EQ(read_file(target), "old");

    // Another program writes the reserved name; the rename puts it in place.
    write_file(a.staging_path, "new", 0644);
    ASSERT_TRUE(rename_staged(a, message)) << message;
    EXPECT_EQ(read_file(target), "new");
    EXPECT_FALSE(exists(target + ".partial-0.mp4"));
    // The other one is given up: its file goes, the name keeps what it has.
    abandon_staged(b);
    EXPECT_FALSE(exists(target + ".partial-1.mp4"));
    EXPECT_EQ(read_file(target), "new");

    StagedFile c;
    EXPECT_FALSE(reserve_staged(c, dir.path + "/missing/clip.mp4", ".mp4", message));
    EXPECT_EQ(message,
              "cannot write '" + dir.path + "/missing/clip.mp4': No such file or directory");
    EXPECT_FALSE(rename_staged(c, message));
}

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
    EXPECT_TRUE(write_encoder(good, data.data(), data.size()));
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
