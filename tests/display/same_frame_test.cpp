// Which frames count as the same picture (a shell skips drawing a frame equal to the last):
// a driving frame equals its copy, and a change of any one field of any one operation, or one
// operation more or fewer, makes it another.
#include <gtest/gtest.h>

#include "display/panel.h"
#include "display/surface.h"
#include "sim/tick.h"
#include "tests/started_state.h"

using namespace rollvex;

namespace {

DrawingSurface driving_frame() {
    AppState state = make_started_state();
    state.car.throttle = 100.0f;
    state.car.steer_angle = 0.3f;
    for (int i = 0; i < 50; ++i) {
        tick(state);
    }
    DrawingSurface frame;
    draw_frame(state, frame, 800, 600);
    return frame;
}

TEST(SameFrame, AnyOneChangeMakesAnotherPicture) {
    const DrawingSurface frame = driving_frame();
    ASSERT_GT(frame.ops.size(), 20u);
    EXPECT_TRUE(same_frame(frame, frame));
    EXPECT_TRUE(same_frame(frame, DrawingSurface(frame)));

    std::size_t text_index = frame.ops.size();
    for (std::size_t i = 0; i < frame.ops.size(); ++i) {
        if (frame.ops[i].kind == DrawKind::text) {
            text_index = i;
        }
    }
    ASSERT_LT(text_index, frame.ops.size());
    struct Change {
        const char* what;
        void (*apply)(DrawOp&);
    };
    const Change changes[] = {
        {"kind",
         [](DrawOp& op) {
             op.kind = op.kind == DrawKind::line ? DrawKind::ellipse : DrawKind::line;
         }},
        {"first argument", [](DrawOp& op) { ++op.args[0]; }},
        {"last argument", [](DrawOp& op) { ++op.args[7]; }},
        {"colour", [](DrawOp& op) { op.colour ^= 1; }},
        {"text", [](DrawOp& op) { op.text += "0"; }},
    };
    for (const std::size_t at : {std::size_t{0}, frame.ops.size() / 2, text_index}) {
        for (const Change& c : changes) {
            DrawingSurface other = frame;
            c.apply(other.ops[at]);
            EXPECT_FALSE(same_frame(frame, other)) << c.what << " of operation " << at;
        }
    }
    DrawingSurface shorter = frame;
    shorter.ops.pop_back();
    EXPECT_FALSE(same_frame(frame, shorter));
    EXPECT_FALSE(same_frame(shorter, frame));
}

} // namespace
