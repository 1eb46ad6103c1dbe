// The QOI frames the trace tool pipes to its encoder: streams of frames of every kind of
// content and edge sizes, decoded by ffmpeg's own reader back to exactly the pixels written.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "drive/qoi_image.h"
#include "platform/encoder_process.h"
#include "tests/programs/trace/child_process.h"

using namespace rollvex;

namespace {

constexpr std::uint8_t guard_byte = 0xA5;
const std::string end_marker("\0\0\0\0\0\0\0\1", 8);

using Pixels = std::vector<std::uint32_t>;

// Colours that make zero bytes: black (a literal 0, 0, 0), 25, 0, 0 (table slot 0, so a
// reference byte 0) and pairs 8 apart in red and blue (a luma difference whose second byte is
// 0): the stretches of zero bytes an end marker inside an image would need.
const std::uint32_t zero_rich[] = {0x000000, 0x190000, 0x080008, 0x000000, 0x100010, 0x000100};

// A picture's pixels of one kind of content. The top byte of each word is noise: the encoder
// must ignore it, as the store's consumers do.
Pixels content(const std::string& kind, int width, int height, std::mt19937& rng) {
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    Pixels px(n);
    std::uniform_int_distribution<std::uint32_t> word;
    std::uint32_t colour = 0;
    std::size_t stripe = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t noise = word(rng) & 0xFF000000u;
        if (kind == "noise") {
            colour = word(rng);
        } else if (kind == "flat") {
            colour = 0xFFFFFF; // white after the black before the first pixel
        } else if (kind == "black") {
            colour = 0; // one run of the colour before the first pixel
        } else if (kind == "stripes") {
            // Runs of 1, 61, 62, 63, 124 and 125 pixels (either side of a run byte's 62) in
            // three colours, so that each comes back from the colour table.
            static const std::size_t lengths[] = {1, 61, 62, 63, 124, 125};
            static const std::uint32_t colours[] = {0x123456, 0xFEDCBA, 0x00FF00};
            std::size_t at = i % (1 + 61 + 62 + 63 + 124 + 125);
            std::size_t k = 0;
            while (at >= lengths[k]) {
                at -= lengths[k++];
            }
            colour = colours[(k + stripe) % 3];
            stripe += at == 0 && k == 0 ? 1 : 0;
        } else if (kind == "steps") {
            // Differences of -2..1 and of up to 40 a channel, wrapping past 0 and 255.
            const bool small = word(rng) % 3 != 0;
            std::uint32_t next = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const int c = static_cast<int>((colour >> shift) & 0xFF);
                const int d = small ? static_cast<int>(word(rng) % 4) - 2
                                    : static_cast<int>(word(rng) % 81) - 40;
                next |= static_cast<std::uint32_t>((c + d) & 0xFF) << shift;
            }
            colour = next;
        } else if (kind == "zeros") {
            colour = zero_rich[word(rng) % (sizeof zero_rich / sizeof zero_rich[0])];
        } else if (kind == "alternate") {
            colour = i % 2 == 0 ? 0x336699 : 0x996633; // table references after the first two
        }
        px[i] = noise | (colour & 0x00FFFFFFu);
    }
    return px;
}

const char* const kinds[] = {"noise", "flat", "black", "stripes", "steps", "zeros", "alternate"};

// The image of the pixels, checked on its own: within the bound (guard bytes after it intact)
// and with the end marker only at its end.
std::string encoded(const Pixels& px, int width, int height) {
    const std::size_t bound = qoi_image_bound(width, height);
    std::vector<std::uint8_t> out(bound + 64, guard_byte);
    Pixels copy = px;
    const std::size_t size = encode_qoi_image(PixelView{copy.data(), width, height}, out.data());
    EXPECT_LE(size, bound);
    for (std::size_t i = bound; i < out.size(); ++i) {
        EXPECT_EQ(out[i], guard_byte) << "write past the bound at " << i;
    }
    const std::string image(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_EQ(image.find(end_marker), size - end_marker.size()) << width << "x" << height;
    EXPECT_EQ(copy, px); // the store is only read
    return image;
}

// The pixels as ffmpeg's rgb24 gives them: R, G, B bytes.
std::string rgb_bytes(const Pixels& px) {
    std::string out;
    out.reserve(px.size() * 3);
    for (const std::uint32_t p : px) {
        out += static_cast<char>((p >> 16) & 0xFF);
        out += static_cast<char>((p >> 8) & 0xFF);
        out += static_cast<char>(p & 0xFF);
    }
    return out;
}

TEST(QoiImage, FfmpegDecodesEveryFrameOfAStreamToThePixelsWritten) {
    const std::string ffmpeg = find_on_path("ffmpeg");
    if (ffmpeg.empty()) {
        GTEST_SKIP() << "no ffmpeg on PATH";
    }
    // Edge sizes (a pixel, a row, a column, the largest side), run lengths across rows and the
    // trace tool's default frame.
    const struct {
        int width, height;
    } sizes[] = {{1, 1},  {2, 1},   {1, 2},     {5, 3},     {62, 1},
                 {63, 2}, {64, 48}, {16384, 1}, {1, 16384}, {800, 600}};
    std::mt19937 rng(20270102);
    for (const auto& s : sizes) {
        std::string stream;
        std::string expected;
        for (const char* kind : kinds) {
            const Pixels px = content(kind, s.width, s.height, rng);
            stream += encoded(px, s.width, s.height);
            expected += rgb_bytes(px);
        }
        const ChildResult r = run_child(ffmpeg,
                                        {"-v", "error", "-nostdin", "-f", "qoi_pipe", "-i",
                                         "pipe:0", "-f", "rawvideo", "-pix_fmt", "rgb24", "pipe:1"},
                                        stream);
        const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
        ASSERT_EQ(r.exit_status, 0) << size << ": " << r.err;
        EXPECT_EQ(r.err, "") << size;
        ASSERT_EQ(r.out.size(), expected.size()) << size << ": frames lost or split";
        std::size_t first = 0;
        while (first < expected.size() && r.out[first] == expected[first]) {
            ++first;
        }
        const std::size_t frame = expected.size() / (sizeof kinds / sizeof kinds[0]);
        EXPECT_EQ(first, expected.size()) << size << ": the " << kinds[first / frame]
                                          << " frame differs at pixel " << first % frame / 3;
    }
}

TEST(QoiImage, FlatColourTakesARunByteFor62Pixels) {
    // An 800x600 frame of one colour: the header, the first pixel as a difference from black,
    // 479,999 pixels in run bytes of 62, the end marker. Frames of the trace tool are mostly
    // flat, which is what makes them small.
    const int width = 800;
    const int height = 600;
    Pixels px(static_cast<std::size_t>(width) * height, 0x00FEFEFE); // -2 a channel from black
    std::vector<std::uint8_t> out(qoi_image_bound(width, height));
    const std::size_t runs = (px.size() - 1 + 61) / 62;
    EXPECT_EQ(encode_qoi_image(PixelView{px.data(), width, height}, out.data()), 14 + 1 + runs + 8);
    EXPECT_EQ(out[14], 0x40); // the difference -2, -2, -2
    EXPECT_EQ(out[15], 0xFD); // a run of 62
}

TEST(QoiImage, EmptyViewsWriteNothing) {
    std::uint32_t pixel = 0;
    const PixelView views[] = {{nullptr, 4, 4}, {&pixel, 0, 1}, {&pixel, 1, 0}, {&pixel, -1, 1}};
    for (const PixelView& v : views) {
        std::vector<std::uint8_t> out(32, guard_byte);
        EXPECT_EQ(encode_qoi_image(v, out.data()), 0u);
        EXPECT_EQ(out, std::vector<std::uint8_t>(32, guard_byte));
    }
    EXPECT_EQ(qoi_image_bound(0, 5), 0u);
    EXPECT_EQ(qoi_image_bound(5, -1), 0u);
    EXPECT_EQ(qoi_image_bound(16384, 16384), 14u + 4u * 16384 * 16384 + 8);
}

} // namespace
