// One timer event through the real GDI surface: nothing without a back buffer, otherwise a
// tick and a frame whose car and panel are where the world view and the panel put them.
#include <gtest/gtest.h>

#include "gdi_test_util.h"
#include "programs/windows/frame.h"
#include "sim/state.h"

using namespace rollvex;

namespace {

struct Fixture {
    AppState state;
    BackBuffer buffer;
    DrawingSurface frame;
    Fixture() { init_state(state); }
    ~Fixture() { release_back_buffer(buffer); }
};

TEST(TimerEvent, WithoutABufferNothingAdvances) {
    Fixture f;
    EXPECT_FALSE(run_frame(f.state, f.frame, f.buffer));
    EXPECT_EQ(f.state.trail.count, 0u);
    f.state.car.throttle = 100;
    build_back_buffer(f.buffer, nullptr, 0, 0);
    EXPECT_FALSE(run_frame(f.state, f.frame, f.buffer));
    EXPECT_EQ(f.state.trail.count, 0u);
    EXPECT_EQ(f.state.car.velocity.y, 0.0f);
}

TEST(TimerEvent, FirstFrameShowsTheCarAtTheCentreAndThePanel) {
    Fixture f;
    ASSERT_TRUE(build_back_buffer(f.buffer, nullptr, 800, 600));
    ASSERT_TRUE(run_frame(f.state, f.frame, f.buffer));
    EXPECT_EQ(f.state.trail.count, 1u);
    // The default car at the origin in 800 x 600: body corners (385, 270) and (415, 330), the
    // front-left wheel's outline from x = 382 to 388 and y = 273 to 287.
    EXPECT_EQ(hex_colour(pixel_at(f.buffer, 385, 300)), hex_colour(body_colour));
    EXPECT_EQ(hex_colour(pixel_at(f.buffer, 400, 270)), hex_colour(body_colour));
    EXPECT_EQ(hex_colour(pixel_at(f.buffer, 414, 300)), hex_colour(pixel_white));
    EXPECT_EQ(hex_colour(pixel_at(f.buffer, 415, 300)), hex_colour(body_colour));
    EXPECT_EQ(hex_colour(pixel_at(f.buffer, 382, 280)), hex_colour(wheel_colour));
    EXPECT_EQ(hex_colour(pixel_at(f.buffer, 385, 287)), hex_colour(wheel_colour));
    // The throttle bar's black frame line at x = 400 from y = 120 up to 20.
    EXPECT_EQ(hex_colour(pixel_at(f.buffer, 400, 60)), hex_colour(colour_black));
    // Inside the car, between the wheels, only the light grey dot of the one trail point.
    int other = 0;
    for (int y = 290; y < 310; ++y) {
        for (int x = 390; x < 410; ++x) {
            const COLORREF c = pixel_at(f.buffer, x, y);
            other += c != pixel_white && c != trail_colour ? 1 : 0;
        }
    }
    EXPECT_EQ(other, 0);
    EXPECT_EQ(hex_colour(pixel_at(f.buffer, 400, 298)), hex_colour(trail_colour));
    // No axle lines until F1: none of their colour anywhere.
    int blue = 0;
    for (int x = 250; x < 400; ++x) {
        blue += pixel_at(f.buffer, x, 280) == axle_colour ? 1 : 0;
    }
    EXPECT_EQ(blue, 0);
}

TEST(TimerEvent, EachEventClearsTheLastFrame) {
    Fixture f;
    ASSERT_TRUE(build_back_buffer(f.buffer, nullptr, 800, 600));
    // 100 pixels down the picture, clear of the panel.
    f.state.car.position = Vec2{0.0f, -5.0f};
    ASSERT_TRUE(run_frame(f.state, f.frame, f.buffer));
    EXPECT_EQ(hex_colour(pixel_at(f.buffer, 385, 400)), hex_colour(body_colour));
    f.state.car.position = Vec2{};
    ASSERT_TRUE(run_frame(f.state, f.frame, f.buffer));
    EXPECT_EQ(hex_colour(pixel_at(f.buffer, 385, 400)), hex_colour(pixel_white));
    EXPECT_EQ(hex_colour(pixel_at(f.buffer, 385, 300)), hex_colour(body_colour));
}

TEST(TimerEvent, AxleLinesAreDarkBlueAndGoLeft) {
    Fixture f;
    ASSERT_TRUE(build_back_buffer(f.buffer, nullptr, 800, 600));
    f.state.show_axle_lines = true;
    ASSERT_TRUE(run_frame(f.state, f.frame, f.buffer));
    // From the front-left wheel's centre (385, 280), 100 pixels to the left.
    EXPECT_EQ(hex_colour(pixel_at(f.buffer, 300, 280)), hex_colour(axle_colour));
    EXPECT_EQ(hex_colour(pixel_at(f.buffer, 286, 280)), hex_colour(axle_colour));
    EXPECT_EQ(hex_colour(pixel_at(f.buffer, 285, 280)), hex_colour(pixel_white));
    EXPECT_EQ(hex_colour(pixel_at(f.buffer, 300, 320)), hex_colour(axle_colour));
}

TEST(TimerEvent, ResizedBufferCentresTheCar) {
    Fixture f;
    ASSERT_TRUE(build_back_buffer(f.buffer, nullptr, 800, 600));
    ASSERT_TRUE(run_frame(f.state, f.frame, f.buffer));
    ASSERT_TRUE(build_back_buffer(f.buffer, nullptr, 640, 480));
    ASSERT_TRUE(run_frame(f.state, f.frame, f.buffer));
    // About (320, 240): the body's left side at x = 305 from y = 210 to 270.
    EXPECT_EQ(hex_colour(pixel_at(f.buffer, 305, 240)), hex_colour(body_colour));
    EXPECT_EQ(hex_colour(pixel_at(f.buffer, 335, 240)), hex_colour(body_colour));
    EXPECT_EQ(hex_colour(pixel_at(f.buffer, 320, 210)), hex_colour(body_colour));
    EXPECT_EQ(hex_colour(pixel_at(f.buffer, 320, 270)), hex_colour(body_colour));
}

} // namespace
