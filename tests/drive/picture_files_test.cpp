// The picture files on their own: PNG files read back exactly, and staging names for another
// program's file.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "drive/png_file.h"
#include "drive/staged_file.h"
#include "tests/temp_dir.h"

using namespace rollvex;

namespace {

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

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

// What stands under the name decides how it is written: a link's target is replaced and the
// link kept, a replaced file keeps its mode, a device and a FIFO are written in place (their
// write errors reported, the FIFO's reader getting the bytes), and a name too long for the
// suffix still gets a staging file beside it.
TEST(TraceStaged, WritesWhatStandsUnderTheNameAsItNeeds) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    std::string message;
    auto write_whole = [&](const std::string& path, const std::string& text) {
        StagedFile s;
        if (!open_staged(s, path, message)) {
            return false;
        }
        std::fwrite(text.data(), 1, text.size(), s.file);
        return commit_staged(s, message);
    };

    write_file(dir / "target.png", "old", 0600);
    ASSERT_EQ(symlink("target.png", (dir / "link.png").c_str()), 0);
    ASSERT_TRUE(write_whole(dir / "link.png", "new")) << message;
    struct stat st;
    ASSERT_EQ(lstat((dir / "link.png").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_file(dir / "target.png"), "new");
    ASSERT_EQ(stat((dir / "target.png").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"link.png", "target.png"}));

    ASSERT_TRUE(write_whole("/dev/null", "rows")) << message;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    if (exists("/dev/full")) {
        // Failing at the flush of commit, and in a write before it.
        EXPECT_FALSE(write_whole("/dev/full", "x"));
        EXPECT_EQ(message, "cannot write '/dev/full': No space left on device");
        EXPECT_FALSE(write_whole("/dev/full", std::string(100000, 'x')));
        EXPECT_EQ(message, "cannot write '/dev/full': write error");
    }

    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string got;
    std::thread reader([&] { got = read_file(fifo); });
    EXPECT_TRUE(write_whole(fifo, "streamed")) << message;
    reader.join();
    EXPECT_EQ(got, "streamed");
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // 250 bytes: NAME.partial-0 would be longer than a file name may be.
    const std::string long_name = dir / std::string(250, 'n');
    StagedFile s;
    ASSERT_TRUE(open_staged(s, long_name, message)) << message;
    EXPECT_EQ(s.staging_path, dir / ".rollvex-0.partial");
    ASSERT_TRUE(commit_staged(s, message)) << message;
    EXPECT_TRUE(exists(long_name));

    // Another program's file for a device is made elsewhere and copied in.
    StagedFile video;
    ASSERT_TRUE(reserve_staged(video, "/dev/null", ".mp4", message)) << message;
    EXPECT_TRUE(video.direct);
    EXPECT_EQ(video.staging_path.rfind("/dev/", 0), std::string::npos) << video.staging_path;
    write_file(video.staging_path, "frames", 0644);
    const std::string staging = video.staging_path;
    EXPECT_TRUE(rename_staged(video, message)) << message;
    EXPECT_FALSE(exists(staging));
}

TEST(TraceStaged, SameFileSeesThroughSpellingsAndLinks) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    write_file(dir / "x", "", 0644);
    ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("x", (dir / "link").c_str()), 0);
    ASSERT_EQ(symlink("absent", (dir / "dangling").c_str()), 0);
    ASSERT_EQ(link((dir / "x").c_str(), (dir / "hard").c_str()), 0);
    struct Case {
        std::string a, b;
        bool same;
    };
    const Case cases[] = {
        {dir / "x", dir / "x", true},
        {dir / "x", dir.path + "/./x", true},
        {dir / "x", dir.path + "//sub/../x", true},
        {dir / "x", dir / "link", true},
        {dir / "x", dir / "hard", true},
        {dir / "absent", dir.path + "/sub/../absent", true}, // neither there yet
        {dir / "absent", dir / "dangling", true},            // a link to a file not yet there
        {dir / "x", dir / "y", false},
        {dir / "absent", dir / "other", false},
        {dir / "x", dir / "sub", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(same_file(c.a, c.b), c.same) << c.a << " " << c.b;
        EXPECT_EQ(same_file(c.b, c.a), c.same) << c.b << " " << c.a;
    }
}
