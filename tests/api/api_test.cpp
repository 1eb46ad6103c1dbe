// The public API: car files and keys, scripts whose CSV goes on across runs, snapshots that
// restore a drive bit for bit, and the frame in the caller's pixel store.
#include "api/rollvex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/split_text.h"
#include "tests/state_bytes.h"

using namespace rollvex;

namespace {

std::vector<Command> script(const char* text) {
    std::vector<Command> commands;
    ScriptError error;
    EXPECT_TRUE(read_script(text, commands, error)) << text << ": " << error.message;
    return commands;
}

} // namespace

TEST(Api, CarFileKeysAndTicks) {
    CarType type = default_car_type();
    std::string message;
    ASSERT_TRUE(load_car_type(ROLLVEX_EXAMPLES_DIR "/car.toml", type, message)) << message;
    Drive drive = start_drive(type);
    EXPECT_EQ(std::memcmp(&drive.state.car_type, &type, sizeof type), 0);
    EXPECT_FALSE(load_car_type(ROLLVEX_EXAMPLES_DIR "/no-such-car.toml", type, message));

    EXPECT_FALSE(send_key(drive, key::up));
    EXPECT_EQ(drive.state.car.throttle, 10.0f);
    tick_drive(drive);
    tick_drive(drive);
    EXPECT_EQ(drive.ticks, 2u);
    EXPECT_EQ(drive.state.trail.count, 2u);
    EXPECT_GT(drive.state.report.forward_speed, 0.0f);
    EXPECT_FALSE(drive.quit);
    EXPECT_TRUE(send_key(drive, key::escape));
    EXPECT_TRUE(drive.quit);
}

// A drive run in pieces writes the CSV of the drive run at once: one header, the tick column
// counting on, and csv_row gives the last row.
TEST(Api, ScriptRowsGoOnAcrossRuns) {
    Drive whole = start_drive();
    std::string all;
    const ScriptResult r =
        run_script(whole, script("tap up 4\ntick 30\ntap right\ntick 20\n"), &all);
    EXPECT_EQ(r.ticks, 50u);
    EXPECT_EQ(whole.ticks, 50u);

    Drive pieces = start_drive();
    std::string joined;
    run_script(pieces, script("tap up 4\ntick 30\n"), &joined);
    run_script(pieces, script("tap right\ntick 20\n"), &joined);
    EXPECT_EQ(joined, all);
    const std::vector<std::string> lines = split(all, '\n');
    ASSERT_EQ(lines.size(), 52u); // header, 50 rows, and nothing after the last newline
    EXPECT_EQ(lines.front() + "\n", csv_header_line());
    EXPECT_EQ(lines[50] + "\n", csv_row(pieces));
    EXPECT_EQ(lines[50].substr(0, 8), "50,0.50,");

    // Esc ends a run at its event and the drive remembers it.
    Drive stopped = start_drive();
    const ScriptResult s = run_script(stopped, script("tick 3\ntap esc\ntick 5\n"));
    EXPECT_TRUE(s.quit);
    EXPECT_TRUE(stopped.quit);
    EXPECT_EQ(stopped.ticks, 3u);
}

// A snapshot restored into another drive goes on as the uninterrupted drive: the same CSV rows
// and the same bytes of every value, the full trail included.
TEST(Api, ADriveRestoredFromASnapshotGoesOnAsTheUninterruptedOne) {
    Drive drive = start_drive();
    run_script(drive, script("tap up 7\ntap left 2\ntick 260\nkey insert\n"));
    ASSERT_EQ(drive.state.trail.count, trail_capacity);
    const Drive snapshot = drive;
    EXPECT_EQ(state_bytes(snapshot.state), state_bytes(drive.state));

    const std::vector<Command> rest = script("tick 40\ntap shift\ntap right 3\ntick 150\n");
    std::string uninterrupted;
    run_script(drive, rest, &uninterrupted);

    Drive other = start_drive();
    run_script(other, script("tap down 3\ntick 17\n")); // something else entirely first
    other = snapshot;
    std::string resumed;
    run_script(other, rest, &resumed);
    EXPECT_EQ(resumed, uninterrupted);
    EXPECT_EQ(other.ticks, drive.ticks);
    EXPECT_EQ(state_bytes(other.state), state_bytes(drive.state));
    ASSERT_NE(state_bytes(other.state), state_bytes(snapshot.state));
}

// The frame in the caller's store: white, with the car's body outline at the centre (800 x 600,
// 20 pixels per metre: the body's top edge at y 270 from x 385 to 415, dark blue 0x0000a0 as
// BBGGRR is 0xa00000 as RRGGBB). A store without pixels is refused.
TEST(Api, TheFrameIsDrawnIntoTheCallersStore) {
    const Drive drive = start_drive();
    const TextFont no_glyphs; // the readouts then mark nothing; the shapes are drawn all the same
    std::vector<std::uint32_t> pixels(800 * 600, 0x123456);
    ASSERT_TRUE(render_drive(drive, PixelView{pixels.data(), 800, 600}, no_glyphs));
    EXPECT_EQ(pixels[0], 0xFFFFFFu);
    EXPECT_EQ(pixels[270 * 800 + 400], 0xA00000u);
    EXPECT_EQ(pixels[599 * 800 + 799], 0xFFFFFFu);

    EXPECT_FALSE(render_drive(drive, PixelView{pixels.data(), 0, 600}, no_glyphs));
    EXPECT_FALSE(render_drive(drive, PixelView{nullptr, 800, 600}, no_glyphs));

    DrawingSurface frame;
    draw_drive(drive, frame, 800, 600);
    ASSERT_FALSE(frame.ops.empty());
    EXPECT_EQ(frame.ops.front().kind, DrawKind::clear);
}

// Rows handed over as values are the CSV's rows; the shown drive is the state after the last
// tick, before the key events that follow it.
TEST(Api, RowsAsValuesAndTheShownDrive) {
    const std::vector<Command> commands = script("tap up 3\ntick 7\nset steer 0.2\ntick 4\ntap f1");
    Drive drive = start_drive();
    std::string rows;
    run_script(drive, commands, &rows);
    Drive again = start_drive();
    std::string from_values = csv_header_line();
    Drive shown;
    run_script(
        again, commands,
        [](void* context, const Drive& d) { *static_cast<std::string*>(context) += csv_row(d); },
        &from_values, &shown);
    EXPECT_EQ(from_values, rows);
    EXPECT_EQ(state_bytes(again.state), state_bytes(drive.state));
    EXPECT_EQ(shown.ticks, 11u);
    EXPECT_FALSE(shown.state.show_axle_lines); // F1 came after the last tick
    EXPECT_TRUE(again.state.show_axle_lines);
}

TEST(Api, ControlsAndCarValuesAreCheckedAsScriptsAndCarFilesCheckThem) {
    Drive drive = start_drive();
    EXPECT_TRUE(set_drive_control(drive, Control::steer, -steer_reach));
    EXPECT_TRUE(set_drive_control(drive, Control::brake, 42.5f));
    const std::string before = state_bytes(drive.state);
    EXPECT_FALSE(set_drive_control(drive, Control::steer, std::nextafter(steer_reach, 1.0f)));
    EXPECT_FALSE(set_drive_control(drive, Control::throttle, -1.0f));
    EXPECT_FALSE(set_drive_control(drive, Control::rear_slip, 0.5f));
    EXPECT_FALSE(set_drive_control(drive, Control::brake, std::nanf("")));
    EXPECT_EQ(state_bytes(drive.state), before);
    EXPECT_EQ(drive.state.car.steer_angle, -steer_reach);
    EXPECT_EQ(drive.state.car.brake, 42.5f);

    CarType type = default_car_type();
    std::string message;
    EXPECT_TRUE(set_car_value(type, "mass", 0.1, message));
    EXPECT_EQ(type.mass, 0.1f);
    EXPECT_TRUE(set_car_value(type, "inertia", std::int64_t{900}, message));
    EXPECT_EQ(type.inertia, 900.0f);
    EXPECT_FALSE(set_car_value(type, "mass", -2.5, message));
    EXPECT_EQ(message, "mass: -2.5 is not positive");
    EXPECT_FALSE(set_car_value(type, "tyre", 1.0, message));
    EXPECT_EQ(message.rfind("unknown key 'tyre'", 0), 0u) << message;
    EXPECT_EQ(type.mass, 0.1f);
}
