// libFuzzer target over the portable code: the input is a little program of key events, ticks,
// frames at any view size and raw writes into the state, run against one fresh state, with
// every frame drawn into its list of operations and checked.
//
// Each step is one opcode byte (taken modulo 16) and its operands in the host's byte order; an
// input that ends inside an operand ends the run. Opcodes: 0-3 a known key (index byte), 4 any
// key code (u32), 5 a tick, 6 1-256 ticks (u8), 7 1-65536 ticks (u16), 8 a frame of w x h (two
// u16), 9 a frame at a listed size (index byte), 10 a run of 1-65536 zoom keys (u16, odd for
// Page Down), 11 a raw single-precision field of the state (index byte, f32), 12 a raw
// double-precision field (index byte, f64), 13 a raw trail point (index byte, two f32), 14 the
// three switches (bit byte), 15 0-255 trail points at the car (u8). While no raw write has
// happened, the state must also keep what keys and ticks alone keep (finite, throttle, brake,
// steering); after one, only the frame bounds and the structure are checked, since raw values may
// be anything, NaN included.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "controls/key_names.h"
#include "controls/keys.h"
#include "display/panel.h"
#include "display/surface.h"
#include "display/world_view.h"
#include "sim/state.h"
#include "sim/state_fields.h"
#include "sim/tick.h"
#include "tests/soundness.h"

using namespace rollvex;

namespace {

// Ticks and frames per input at most, so that one input stays well under a second.
constexpr std::uint32_t tick_budget = 4000;
constexpr std::uint32_t frame_budget = 200;

struct ViewSize {
    int width;
    int height;
};

// Sizes worth a frame: minimised, one pixel, one side empty, common, the largest a size
// message carries in its 16-bit words.
constexpr ViewSize view_sizes[] = {
    {0, 0},     {1, 1},     {0, 600},     {800, 0},       {2, 3},
    {640, 480}, {800, 600}, {3840, 2160}, {65535, 65535},
};
constexpr std::size_t view_size_count = sizeof view_sizes / sizeof view_sizes[0];

class Reader {
  public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // Reads the next sizeof value bytes into value; false, and the input used up, when fewer
    // remain.
    template <typename T> bool read(T& value) {
        if (size_ - at_ < sizeof(T)) {
            at_ = size_;
            return false;
        }
        std::memcpy(&value, data_ + at_, sizeof(T));
        at_ += sizeof(T);
        return true;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

[[noreturn]] void fail(const std::string& what, std::size_t step) {
    std::fprintf(stderr, "frame fuzzer: step %zu: %s\n", step, what.c_str());
    std::abort();
}

// The state's fields of one kind, by index modulo their number.
template <typename T>
T* field_of_kind(AppState& s, FieldKind kind, T* (*StateField::*at)(AppState&),
                 std::uint8_t index) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < state_field_count; ++i) {
        n += state_fields[i].kind == kind ? 1 : 0;
    }
    std::size_t wanted = index % n;
    for (std::size_t i = 0; i < state_field_count; ++i) {
        if (state_fields[i].kind == kind && wanted-- == 0) {
            return (state_fields[i].*at)(s);
        }
    }
    return nullptr;
}

class Run {
  public:
    Run() : state_(std::make_unique<AppState>(make_started_state())) {}

    void execute(Reader& in) {
        std::uint8_t op = 0;
        while (in.read(op)) {
            ++step_;
            if (!apply(op, in)) {
                return;
            }
            check_state();
        }
    }

  private:
    // One step; false when the input ended inside its operands.
    bool apply(std::uint8_t op, Reader& in) {
        AppState& s = *state_;
        switch (op % 16) {
        case 0:
        case 1:
        case 2:
        case 3: {
            std::uint8_t index = 0;
            if (!in.read(index)) {
                return false;
            }
            press(key_names[index % key_name_count].code);
            return true;
        }
        case 4: {
            std::uint32_t code = 0;
            if (!in.read(code)) {
                return false;
            }
            press(code);
            return true;
        }
        case 5:
            run_ticks(1);
            return true;
        case 6: {
            std::uint8_t n = 0;
            if (!in.read(n)) {
                return false;
            }
            run_ticks(1u + n);
            return true;
        }
        case 7: {
            std::uint16_t n = 0;
            if (!in.read(n)) {
                return false;
            }
            run_ticks(1u + n);
            return true;
        }
        case 8: {
            std::uint16_t w = 0;
            std::uint16_t h = 0;
            if (!in.read(w) || !in.read(h)) {
                return false;
            }
            frame(w, h);
            return true;
        }
        case 9: {
            std::uint8_t index = 0;
            if (!in.read(index)) {
                return false;
            }
            const ViewSize v = view_sizes[index % view_size_count];
            frame(v.width, v.height);
            return true;
        }
        case 10: {
            // A run of one zoom key, up to 65536 events: large, zero and negative scales.
            std::uint16_t n = 0;
            if (!in.read(n)) {
                return false;
            }
            const std::uint32_t code = (n & 1u) != 0 ? key::page_down : key::page_up;
            for (std::uint32_t i = 0; i <= n; ++i) {
                press(code);
            }
            return true;
        }
        case 11: {
            std::uint8_t index = 0;
            float value = 0.0f;
            if (!in.read(index) || !in.read(value)) {
                return false;
            }
            *field_of_kind(s, FieldKind::single, &StateField::single, index) = value;
            raw_ = true;
            return true;
        }
        case 12: {
            std::uint8_t index = 0;
            double value = 0.0;
            if (!in.read(index) || !in.read(value)) {
                return false;
            }
            *field_of_kind(s, FieldKind::double_precision, &StateField::double_precision, index) =
                value;
            raw_ = true;
            return true;
        }
        case 13: {
            std::uint8_t index = 0;
            TrailPoint p;
            if (!in.read(index) || !in.read(p.x) || !in.read(p.y)) {
                return false;
            }
            if (s.trail.count > 0) {
                s.trail.points[index % s.trail.count] = p;
                raw_ = true;
            }
            return true;
        }
        case 14: {
            // The switches directly, in combinations no single key leaves behind.
            std::uint8_t bits = 0;
            if (!in.read(bits)) {
                return false;
            }
            s.front_slip = (bits & 1u) != 0;
            s.rear_slip = (bits & 2u) != 0;
            s.show_axle_lines = (bits & 4u) != 0;
            return true;
        }
        default: {
            // A full trail at once: up to 255 appended points of the current position.
            std::uint8_t n = 0;
            if (!in.read(n)) {
                return false;
            }
            for (std::uint32_t i = 0; i < n; ++i) {
                trail_append(s.trail, TrailPoint{s.car.position.x, s.car.position.y});
            }
            return true;
        }
        }
    }

    void press(std::uint32_t code) {
        const bool quit = handle_key(*state_, code);
        if (quit != (code == key::escape)) {
            fail("code " + std::to_string(code) + " answered quit = " + std::to_string(quit),
                 step_);
        }
    }

    void run_ticks(std::uint32_t n) {
        for (std::uint32_t i = 0; i < n && ticks_ < tick_budget; ++i, ++ticks_) {
            tick(*state_);
        }
    }

    void frame(int width, int height) {
        if (frames_ >= frame_budget) {
            return;
        }
        ++frames_;
        const AppState& s = *state_;
        const std::string fault = soundness::frame_fault(s, surface_, width, height);
        if (!fault.empty()) {
            fail(fault, step_);
        }
        // The wrapped car position lies within the picture whenever it is a number at all.
        if (width > 0 && height > 0) {
            const ViewOrigin o = view_origin(s, width, height);
            // Sizes of a size message have 16 bits, so single precision holds them exactly.
            const auto w = static_cast<float>(width);
            const auto h = static_cast<float>(height);
            const bool x_out = std::isfinite(o.x) && !(o.x >= 0.0f && o.x <= w);
            const bool y_out = std::isfinite(o.y) && !(o.y >= 0.0f && o.y <= h);
            if (x_out || y_out) {
                fail("view origin (" + std::to_string(o.x) + ", " + std::to_string(o.y) +
                         ") outside a " + std::to_string(width) + " x " + std::to_string(height) +
                         " view",
                     step_);
            }
        }
    }

    void check_state() {
        const std::string fault =
            raw_ ? soundness::structure_fault(*state_) : soundness::state_fault(*state_);
        if (!fault.empty()) {
            fail(fault, step_);
        }
    }

    std::unique_ptr<AppState> state_;
    DrawingSurface surface_;
    bool raw_ = false;
    std::size_t step_ = 0;
    std::uint32_t ticks_ = 0;
    std::uint32_t frames_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    Run run;
    run.execute(in);
    return 0;
}
