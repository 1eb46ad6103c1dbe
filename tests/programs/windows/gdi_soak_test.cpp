// A long run of the back buffer and the GDI surface: 100,000 drawn timer events with every item
// of the picture, the buffer rebuilt every few hundred events at sizes from 0 x 0 to 3840 x 2160,
// and checks that no GDI object, no memory and no ability to draw is lost on the way.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "gdi_test_util.h"
#include "programs/windows/frame.h"
#include "sim/state.h"
#include "tests/started_state.h"

// Needs the types of <windows.h>, which the back buffer's header brings.
#include <psapi.h>

using namespace rollvex;

namespace {

constexpr long drawn_events_wanted = 100000;
constexpr int events_per_size = 250;
constexpr int warm_up_events = 1000; // drawn events before the first measurement

// Committed memory may end this far above its level after the warm-up (Wine's and the C
// library's heaps keep some freed blocks; an eighth of this is usual under Wine). A 16-byte
// block lost per frame comes to more than twice as much, a 6 kB one per resize beyond it.
constexpr double memory_margin_bytes = 2.0 * 1024 * 1024;

// More pens than any GDI lets a process hold (Windows: 10,000 by default, 65,536 at most; Wine:
// one table of 65,536 handles), so the probe always meets the limit.
constexpr std::size_t headroom_probe_cap = 200000;

// Objects Wine makes for itself with a process's first device context and keeps: 3 to 13 seen.
constexpr std::size_t first_context_objects = 32;

struct Size {
    int width;
    int height;
};

// The first buffers of the run, for the warm-up's 1,000 frames: the largest ones twice. Wine
// keeps a bitmap's pixels in memory from the host's C library, which hands a large block back
// to the system when it is first freed but then, its threshold for separate mappings raised to
// that size, keeps the next one for reuse: from the second 4K buffer on, that block is part of
// the level.
constexpr Size warm_up_sizes[] = {{3840, 2160}, {2560, 1440}, {3840, 2160}, {1920, 1080}};

// The sizes after the warm-up in turn: minimised, a single pixel, single rows and columns, odd
// halves, the panel's own extent, ordinary windows.
constexpr Size ordinary_sizes[] = {{0, 0},      {1, 1},   {640, 480},   {1, 600},
                                   {1024, 768}, {800, 1}, {441, 121},   {801, 601},
                                   {1280, 720}, {2, 3},   {1920, 1080}, {17, 13}};
// Frames this large cost ten times an ordinary one or more under Wine: every sixteenth buffer
// after the warm-up is one of them.
constexpr Size large_sizes[] = {{3840, 2160}, {2560, 1440}, {3840, 1}, {1, 2160}};
constexpr std::size_t large_every = 16;

// The sizes of the run's buffers in turn: the warm-up's, then every sixteenth one large and the
// others ordinary, each list in its order.
class SizeSchedule {
  public:
    Size next() {
        const std::size_t n = n_++;
        if (n < std::size(warm_up_sizes)) {
            return warm_up_sizes[n];
        }
        return n % large_every == 0 ? large_sizes[large_++ % std::size(large_sizes)]
                                    : ordinary_sizes[ordinary_++ % std::size(ordinary_sizes)];
    }

  private:
    std::size_t n_ = 0;
    std::size_t large_ = 0;
    std::size_t ordinary_ = 0;
};

// How many more GDI objects this process can create now: pens are made until one fails, then
// all of them are deleted. Every object kind shares the one handle limit, so a leaked pen,
// bitmap or device context each lowers this count by one.
std::size_t gdi_headroom() {
    std::vector<HPEN> pens;
    pens.reserve(headroom_probe_cap);
    while (pens.size() < headroom_probe_cap) {
        HPEN pen = CreatePen(PS_SOLID, 1, static_cast<COLORREF>(pens.size() & 0xFFFFFF));
        if (pen == nullptr) {
            break;
        }
        pens.push_back(pen);
    }
    const std::size_t n = pens.size();
    for (HPEN pen : pens) {
        DeleteObject(pen);
    }
    return n;
}

// The process's committed private memory in bytes: its commit charge, which Windows reports as
// PagefileUsage and as PrivateUsage. Wine fills only the first, from the resident anonymous
// memory of the process, so a leaked block shows once it has been written.
double committed_bytes() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<double>(counters.PagefileUsage);
}

double mib(double bytes) {
    return bytes / (1024.0 * 1024.0);
}

// The brake bar's black frame line, drawn with a pen of its own in every frame and never covered
// by the readouts (clipped at x = 410) or the gauges.
constexpr int frame_line_x = 440;
constexpr int frame_line_y = 60;

bool shows_frame_line(const BackBuffer& buffer) {
    return pixel_at(buffer, frame_line_x, frame_line_y) == colour_black;
}

bool has_frame_line(const BackBuffer& buffer) {
    return buffer.width > frame_line_x && buffer.height > frame_line_y;
}

// Draws one frame of a car at rest with every item present into the buffer and returns what is
// missing from it. The car stands 6 m south of the origin, 120 pixels below the middle (cx, cy),
// clear of the panel in any buffer of 640 x 480 or more. Its sides are at x = cx -+ 15, the
// right wheels' centres (where their slip crosses meet, over the body's side) 20 pixels ahead and
// behind, the axle lines 100 pixels to the left from the left wheels' centres, and the trail's
// dots at the car (the event's own tick) and 3 m behind it, 60 pixels down.
constexpr float probe_south = 6.0f;  // m
constexpr int probe_down = 120;      // pixels: 6 m at 20 pixels per metre
constexpr int probe_min_width = 640; // pixels
constexpr int probe_min_height = 480;

std::vector<std::string> missing_from_probe_frame(BackBuffer& buffer) {
    static AppState probe;
    init_state(probe);
    probe.car.position = Vec2{0.0f, -probe_south};
    probe.front_slip = true;
    probe.rear_slip = true;
    probe.show_axle_lines = true;
    probe.trail.count = trail_capacity - 1;
    for (std::size_t i = 0; i < probe.trail.count; ++i) {
        probe.trail.points[i] = TrailPoint{0.0f, -probe_south - 3.0f};
    }
    std::vector<std::string> missing;
    static DrawingSurface frame;
    if (!run_frame(probe, frame, buffer)) {
        missing.push_back("the whole frame (no buffer)");
        return missing;
    }
    const int cx = buffer.width / 2;
    const int cy = buffer.height / 2 + probe_down;
    const struct {
        int x;
        int y;
        COLORREF colour;
        const char* what;
    } expected[] = {
        {cx - 15, cy, body_colour, "body's left side"},
        {cx + 15, cy - 20, wheel_colour, "front slip cross"},
        {cx + 15, cy + 20, wheel_colour, "rear slip cross"},
        {cx - 15 - 50, cy - 20, axle_colour, "front axle line"},
        {cx - 15 - 50, cy + 20, axle_colour, "rear axle line"},
        {cx, cy - 2, trail_colour, "newest trail dot"},
        {cx, cy + 58, trail_colour, "older trail dots"},
        {frame_line_x, frame_line_y, colour_black, "brake bar's frame"},
    };
    for (const auto& e : expected) {
        const COLORREF seen = pixel_at(buffer, e.x, e.y);
        if (seen != e.colour) {
            missing.push_back(std::string(e.what) + " at (" + std::to_string(e.x) + ", " +
                              std::to_string(e.y) + ") is " + hex_colour(seen));
        }
    }
    return missing;
}

TEST(GdiSoak, HeadroomProbeSeesEveryLeakedObject) {
    // Wine makes a few objects of its own for a process's first device context, once.
    DeleteDC(CreateCompatibleDC(nullptr));
    const std::size_t before = gdi_headroom();
    ASSERT_LT(before, headroom_probe_cap) << "no GDI object limit: a leak could not show";
    std::vector<HGDIOBJ> kept;
    for (int i = 0; i < 50; ++i) {
        kept.push_back(CreatePen(PS_SOLID, 1, 0));
        kept.push_back(CreateCompatibleDC(nullptr));
    }
    EXPECT_EQ(gdi_headroom(), before - kept.size());
    for (HGDIOBJ object : kept) {
        GetObjectType(object) == OBJ_MEMDC ? DeleteDC(static_cast<HDC>(object))
                                           : DeleteObject(object);
    }
    EXPECT_EQ(gdi_headroom(), before);
}

TEST(GdiSoak, HundredThousandFramesAcrossResizesLoseNothing) {
    // The probe's own pens leave the allocators larger once: that is part of every level.
    const std::size_t headroom_at_start = gdi_headroom();
    static AppState state;
    static DrawingSurface frame;
    start_full_picture(state);
    BackBuffer buffer;
    const auto start = std::chrono::steady_clock::now();

    long drawn = 0;
    long skipped = 0; // events without a buffer: minimised
    int resizes = 0;
    int failed_builds = 0;
    long frames_without_line = 0;
    int probes = 0;
    std::vector<std::string> probe_failures;
    std::size_t headroom_after_warm_up = 0;
    double memory_after_warm_up = 0;

    SizeSchedule sizes;
    while (drawn < drawn_events_wanted) {
        const Size size = sizes.next();
        const bool should_build = size.width > 0 && size.height > 0;
        ++resizes;
        if (build_back_buffer(buffer, nullptr, size.width, size.height) != should_build) {
            ++failed_builds;
        }
        for (int i = 0; i < events_per_size; ++i) {
            if (!run_frame(state, frame, buffer)) {
                ++skipped;
                continue;
            }
            ++drawn;
            if (has_frame_line(buffer) && !shows_frame_line(buffer)) {
                ++frames_without_line;
            }
            if (drawn == warm_up_events) {
                // Measured without a buffer, as at the end; then it is built again at its size.
                release_back_buffer(buffer);
                memory_after_warm_up = committed_bytes();
                headroom_after_warm_up = gdi_headroom();
                build_back_buffer(buffer, nullptr, size.width, size.height);
            }
        }
        if (buffer.width >= probe_min_width && buffer.height >= probe_min_height) {
            ++probes;
            for (const std::string& m : missing_from_probe_frame(buffer)) {
                probe_failures.push_back(std::to_string(size.width) + "x" +
                                         std::to_string(size.height) + " after " +
                                         std::to_string(drawn) + " frames: " + m);
            }
        }
    }

    // After the run the same buffer can still be built and drawn into.
    ASSERT_TRUE(build_back_buffer(buffer, nullptr, 800, 600));
    const std::vector<std::string> last = missing_from_probe_frame(buffer);
    release_back_buffer(buffer);
    const double memory_at_end = committed_bytes();
    const std::size_t headroom_at_end = gdi_headroom();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("soak: %ld frames drawn, %ld events while minimised, %d resizes, %d probe "
                "frames, %.1f s\n",
                drawn, skipped, resizes, probes, seconds);
    std::printf("soak: committed memory %.2f MiB after %d frames, %.2f MiB at the end\n",
                mib(memory_after_warm_up), warm_up_events, mib(memory_at_end));
    std::printf("soak: GDI headroom %zu objects at the start, %zu after %d frames, %zu at the "
                "end\n",
                headroom_at_start, headroom_after_warm_up, warm_up_events, headroom_at_end);

    EXPECT_EQ(failed_builds, 0);
    EXPECT_EQ(frames_without_line, 0) << "frames whose pens could not be made";
    for (const std::string& f : probe_failures) {
        ADD_FAILURE() << "probe frame at " << f;
    }
    for (const std::string& m : last) {
        ADD_FAILURE() << "last frame: " << m;
    }
    EXPECT_LT(headroom_after_warm_up, headroom_probe_cap);
    // Only the few objects Wine makes for a process's first device context may go in the warm-up.
    EXPECT_GE(headroom_after_warm_up + first_context_objects, headroom_at_start)
        << "GDI objects lost during the warm-up";
    EXPECT_EQ(headroom_at_end, headroom_after_warm_up) << "GDI objects lost during the run";
    EXPECT_LE(memory_at_end, memory_after_warm_up + memory_margin_bytes)
        << "committed memory grew by " << mib(memory_at_end - memory_after_warm_up) << " MiB";
}

} // namespace
