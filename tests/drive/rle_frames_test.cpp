// The run-length coded frames the trace tool pipes to its encoder: streams of frames of every
// kind of content and change, at edge sizes, decoded by ffmpeg's own reader back to exactly the
// pixels written.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "drive/rle_frames.h"
#include "platform/encoder_process.h"
#include "tests/programs/trace/child_process.h"

using namespace rollvex;

namespace {

constexpr std::uint8_t guard_byte = 0xA5;

using Pixels = std::vector<std::uint32_t>;

// The next frame of one kind from the one before. The top byte of each word is noise: the coder
// must ignore it, as the store's consumers do.
void next_frame(const std::string& kind, Pixels& px, int width, std::mt19937& rng) {
    std::uniform_int_distribution<std::uint32_t> word;
    const std::size_t n = px.size();
    const auto noise = [&] { return word(rng) & 0xFF000000u; };
    if (kind == "noise") {
        for (std::uint32_t& p : px) {
            p = word(rng);
        }
    } else if (kind == "flat") {
        for (std::uint32_t& p : px) {
            p = noise() | 0xFFFFFF;
        }
    } else if (kind == "unchanged") {
        for (std::uint32_t& p : px) {
            p = noise() | (p & 0xFFFFFF); // only the ignored byte changes
        }
    } else if (kind == "sprinkled") {
        // A few pixels changed here and there, some next to each other, some far apart.
        for (std::size_t k = 0; k < 1 + n / 50; ++k) {
            const std::size_t at = word(rng) % n;
            const std::size_t len = 1 + word(rng) % 3;
            for (std::size_t i = at; i < at + len && i < n; ++i) {
                px[i] = word(rng) % 2 == 0 ? word(rng) : px[i] ^ 0x010000;
            }
        }
    } else if (kind == "stripes") {
        // Runs of 1, 2, 127, 128, 129 and 300 pixels (either side of a run code's 128 and a skip
        // byte's 254) in three colours, started afresh at each row.
        static const int lengths[] = {1, 2, 127, 128, 129, 300};
        static const std::uint32_t colours[] = {0x123456, 0xFEDCBA, 0x00FF00};
        for (std::size_t i = 0; i < n; ++i) {
            int at = static_cast<int>(i % static_cast<std::size_t>(width)) % 687;
            int k = 0;
            while (at >= lengths[k]) {
                at -= lengths[k++];
            }
            px[i] = noise() | colours[k % 3];
        }
    } else if (kind == "ends") {
        // The first and last pixel of every other row, and the last row.
        for (std::size_t y = 0; y < n / static_cast<std::size_t>(width); y += 2) {
            px[y * width] ^= 0x808080;
            px[y * width + width - 1] ^= 0x0000FF;
        }
        px[n - 1] ^= 0xFF0000;
    }
}

const char* const kinds[] = {"noise",   "unchanged", "flat",  "sprinkled", "stripes",
                             "stripes", "ends",      "noise", "sprinkled", "unchanged"};

// The pixels as ffmpeg's rgb24 gives them: R, G, B bytes.
void append_rgb(std::string& out, const Pixels& px) {
    for (const std::uint32_t p : px) {
        out += static_cast<char>((p >> 16) & 0xFF);
        out += static_cast<char>((p >> 8) & 0xFF);
        out += static_cast<char>(p & 0xFF);
    }
}

TEST(RleFrames, FfmpegDecodesEveryFrameOfAStreamToThePixelsWritten) {
    const std::string ffmpeg = find_on_path("ffmpeg");
    if (ffmpeg.empty()) {
        GTEST_SKIP() << "no ffmpeg on PATH";
    }
    // Edge sizes (a pixel, a row, a column, the largest side), rows longer than a skip byte
    // reaches and the trace tool's default frame.
    const struct {
        int width, height;
    } sizes[] = {{1, 1},   {2, 1},   {1, 2},     {5, 3},     {129, 2},
                 {700, 3}, {64, 48}, {16384, 1}, {1, 16384}, {800, 600}};
    std::mt19937 rng(20270102);
    for (const auto& s : sizes) {
        const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
        const std::vector<std::uint8_t> header = avi_stream_header(s.width, s.height, 1000, 16);
        std::string stream(header.begin(), header.end());
        std::string expected;
        RleFrames coder;
        coder.width = s.width;
        coder.height = s.height;
        const std::size_t bound = rle_frame_bound(s.width, s.height);
        Pixels px(static_cast<std::size_t>(s.width) * s.height, 0);
        for (const char* kind : kinds) {
            next_frame(kind, px, s.width, rng);
            std::vector<std::uint8_t> out(bound + 64, guard_byte);
            const Pixels copy = px;
            const std::size_t bytes =
                write_rle_frame(coder, PixelView{px.data(), s.width, s.height}, out.data());
            ASSERT_GT(bytes, 0u) << size << " " << kind;
            EXPECT_LE(bytes, bound) << size << " " << kind;
            EXPECT_EQ(bytes % 2, 0u) << size << " " << kind;
            for (std::size_t i = bound; i < out.size(); ++i) {
                ASSERT_EQ(out[i], guard_byte) << size << " " << kind << ": past the bound";
            }
            EXPECT_EQ(copy, px); // the store is only read
            stream.append(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(bytes));
            append_rgb(expected, px);
        }
        const ChildResult r = run_child(ffmpeg,
                                        {"-v", "error", "-nostdin", "-f", "avi", "-i", "pipe:0",
                                         "-f", "rawvideo", "-pix_fmt", "rgb24", "pipe:1"},
                                        stream);
        ASSERT_EQ(r.exit_status, 0) << size << ": " << r.err;
        EXPECT_EQ(r.err, "") << size;
        ASSERT_EQ(r.out.size(), expected.size()) << size << ": frames lost or added";
        std::size_t first = 0;
        while (first < expected.size() && r.out[first] == expected[first]) {
            ++first;
        }
        const std::size_t frame = expected.size() / (sizeof kinds / sizeof kinds[0]);
        EXPECT_EQ(first, expected.size())
            << size << ": frame " << first / frame << " (" << kinds[first / frame]
            << ") differs at pixel " << first % frame / 3;
    }
}

TEST(RleFrames, AnUnchangedFrameIsAFewBytesAndAFlatOneAFewPerRow) {
    const int width = 800;
    const int height = 600;
    Pixels px(static_cast<std::size_t>(width) * height, 0x00FEFEFE);
    std::vector<std::uint8_t> out(rle_frame_bound(width, height));
    RleFrames coder;
    coder.width = width;
    coder.height = height;
    // The first frame: each row seven runs of at most 128 pixels (4 bytes each) between its
    // skip byte and its end code, after the chunk's 8 bytes and the frame's 14.
    EXPECT_EQ(write_rle_frame(coder, PixelView{px.data(), width, height}, out.data()),
              8u + 14 + height * (1 + 7 * 4 + 1));
    // The same colours again (the ignored top byte changed): one row that keeps all its pixels.
    for (std::uint32_t& p : px) {
        p |= 0xAB000000u;
    }
    EXPECT_EQ(write_rle_frame(coder, PixelView{px.data(), width, height}, out.data()), 8u + 14 + 2);
    // One pixel changed in the middle: its row, a skip byte for 254 pixels, a 0 code and a skip
    // byte for the other 146, a literal of one pixel and the end code.
    px[300 * width + 400] = 0x000000;
    const std::size_t bytes =
        write_rle_frame(coder, PixelView{px.data(), width, height}, out.data());
    EXPECT_EQ(bytes, 8u + 14 + (1 + 2 + 1 + 3 + 1));
}

TEST(RleFrames, AViewOfAnotherSizeWritesNothing) {
    std::uint32_t pixels[6] = {};
    RleFrames coder;
    coder.width = 3;
    coder.height = 2;
    std::vector<std::uint8_t> out(64, guard_byte);
    const PixelView views[] = {{nullptr, 3, 2}, {pixels, 2, 3}, {pixels, 3, 1}, {pixels, 0, 2}};
    for (const PixelView& v : views) {
        EXPECT_EQ(write_rle_frame(coder, v, out.data()), 0u);
    }
    EXPECT_EQ(out, std::vector<std::uint8_t>(64, guard_byte));
    EXPECT_TRUE(coder.previous.empty());
    EXPECT_EQ(rle_frame_bound(0, 5), 0u);
    EXPECT_EQ(rle_frame_bound(5, -1), 0u);
}

} // namespace
