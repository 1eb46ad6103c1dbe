// End-to-end tests of the rollvex-trace executable: scripts in, CSV rows or frame listings
// out, exit statuses, messages, hostile input and failing output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "display/raster/rasterize.h"
#include "display/raster/text_font.h"
#include "display/surface.h"
#include "platform/encoder_process.h"
#include "tests/split_text.h"
#include "tests/temp_dir.h"

using namespace rollvex;

namespace {

const std::string trace_exe = ROLLVEX_TRACE_EXE;
const std::string examples_dir = ROLLVEX_EXAMPLES_DIR;

ChildResult trace(const std::string& input, const std::vector<std::string>& args = {},
                  ChildStdout mode = ChildStdout::captured) {
    return run_child(trace_exe, args, input, mode);
}

// A CSV result: the header's column names and the rows, each split into its fields.
struct Csv {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;

    const std::string& field(std::size_t row, const std::string& column) const {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (columns[i] == column) {
                return rows.at(row).at(i);
            }
        }
        ADD_FAILURE() << "no column " << column;
        static const std::string none;
        return none;
    }
    float single(std::size_t row, const std::string& column) const {
        return std::strtof(field(row, column).c_str(), nullptr);
    }
};

Csv parse_csv(const std::string& text) {
    Csv csv;
    std::vector<std::string> lines = split_lines(text);
    if (lines.empty()) {
        return csv;
    }
    csv.columns = split(lines[0], ',');
    for (std::size_t i = 1; i < lines.size(); ++i) {
        csv.rows.push_back(split(lines[i], ','));
    }
    return csv;
}

std::string repeat(const std::string& text, int times) {
    std::string out;
    out.reserve(text.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// The terminal forward speed where the traction T balances 30u + 5u^2, m/s.
double terminal_speed(double traction) {
    return (-30.0 + std::sqrt(900.0 + 20.0 * traction)) / 10.0;
}

} // namespace

TEST(TraceCli, HelpAndVersionGoToStandardOutput) {
    ChildResult r = trace("", {"--help"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out.rfind("Usage: rollvex-trace", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
    // Help wins over everything else on the line, and no script is read.
    ChildResult mixed = trace("tick\n", {"--frame", "800x600", "--bogus", "-h"});
    EXPECT_EQ(mixed.exit_status, 0);
    EXPECT_EQ(mixed.out, r.out);
    ChildResult version = trace("", {"--version"});
    EXPECT_EQ(version.exit_status, 0);
    EXPECT_EQ(version.out.rfind("rollvex-trace ", 0), 0u) << version.out;
    EXPECT_EQ(version.out.find('\n'), version.out.size() - 1);
    EXPECT_EQ(version.err, "");
}

TEST(TraceCli, OneStepAtFullThrottleFromRest) {
    ChildResult r = trace("tap up 5 # throttle 100\ntick\n");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    Csv csv = parse_csv(r.out);
    ASSERT_EQ(csv.columns.size(), 26u);
    EXPECT_EQ(csv.columns[1], "time");
    ASSERT_EQ(csv.rows.size(), 1u);
    // T = 100 * 100 N from rest (no brake); a_f = T / 1500 kg in single precision. The velocity
    // is dt * a_f and the position, from the new velocity, dt * dt * a_f, each rounded to single.
    const float a_f = 10000.0f / 1500.0f;
    const float vy = 0.01f * a_f;
    const float y = 0.01f * vy;
    EXPECT_EQ(csv.field(0, "tick"), "1");
    EXPECT_EQ(csv.field(0, "time"), "0.01");
    EXPECT_EQ(csv.single(0, "vy"), vy);
    EXPECT_EQ(csv.single(0, "y"), y);
    EXPECT_EQ(csv.field(0, "x"), "0");
    EXPECT_EQ(csv.field(0, "vx"), "0");
    EXPECT_EQ(csv.field(0, "throttle"), "100");
    EXPECT_EQ(csv.field(0, "force_x"), "10000");
    // Zero slip angles make both lateral forces negative zeros; their sum force_y is +0.
    EXPECT_EQ(csv.field(0, "lateral_front"), "-0");
    EXPECT_EQ(csv.field(0, "lateral_rear"), "-0");
    EXPECT_EQ(csv.field(0, "force_y"), "0");
    EXPECT_EQ(csv.field(0, "trail_count"), "1");
}

TEST(TraceCli, TerminalSpeeds) {
    struct Case {
        const char* script;
        double traction; // N
        const char* rear_slip;
    };
    // Delete sets the rear slip switch, which halves the traction; any other key would clear
    // it again, so it comes after the throttle taps.
    const Case cases[] = {
        {"tap up 5\ntick 6000\n", 10000.0, "0"},
        {"tap up 5\nkey delete\ntick 6000\n", 5000.0, "1"},
    };
    for (const Case& c : cases) {
        ChildResult r = trace(c.script);
        ASSERT_EQ(r.exit_status, 0) << r.err;
        Csv csv = parse_csv(r.out);
        ASSERT_EQ(csv.rows.size(), 6000u);
        const std::size_t last = csv.rows.size() - 1;
        EXPECT_NEAR(csv.single(last, "vy"), terminal_speed(c.traction), 0.005) << c.script;
        EXPECT_NEAR(csv.single(last, "forward_speed"), terminal_speed(c.traction), 0.005);
        EXPECT_EQ(csv.field(last, "rear_slip"), c.rear_slip);
        EXPECT_EQ(csv.field(last, "heading"), "0");
        EXPECT_EQ(csv.field(last, "trail_count"), "199");
        EXPECT_EQ(csv.field(last, "time"), "60.00");
    }
    EXPECT_NEAR(terminal_speed(10000.0), 41.8, 0.05);
    EXPECT_NEAR(terminal_speed(5000.0), 28.8, 0.05);
}

TEST(TraceCli, EscEndsTheRun) {
    ChildResult r = trace("tap up 5\ntick 2\nkey esc\ntick 5\n");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    Csv csv = parse_csv(r.out);
    ASSERT_EQ(csv.rows.size(), 2u);
    EXPECT_EQ(csv.field(1, "tick"), "2");

    // The frame is the one at the Esc, not after the ticks behind it.
    ChildResult stopped = trace("tap up 5\ntick 30\ntap esc\ntick 500\n", {"--frame", "800x600"});
    ChildResult before = trace("tap up 5\ntick 30\n", {"--frame", "800x600"});
    ChildResult after = trace("tap up 5\ntick 530\n", {"--frame", "800x600"});
    ASSERT_EQ(stopped.exit_status, 0) << stopped.err;
    EXPECT_EQ(stopped.out, before.out);
    EXPECT_NE(stopped.out, after.out);
}

TEST(TraceCli, FirstFrameAt800x600) {
    ChildResult r = trace("tick\n", {"--frame", "800x600"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> lines = split_lines(r.out);
    // One trail dot, four body lines, four lines for each of four wheels, then the panel: two
    // gauges (ellipse and line), two bars (two lines), five dials (arc and needle), nine texts.
    EXPECT_EQ(lines.size(), 1 + 4 + 16 + 4 + 4 + 10 + 9u);
    auto has = [&](const std::string& line) {
        for (const std::string& l : lines) {
            if (l == line) {
                return true;
            }
        }
        return false;
    };
    // At rest at the view's centre (400, 300), a 3 m x 1.5 m body at 20 pixels per metre.
    for (const char* line : {"line 385 270 415 270 0x0000a0", "line 415 270 415 330 0x0000a0",
                             "line 415 330 385 330 0x0000a0", "line 385 330 385 270 0x0000a0",
                             "ellipse 398 298 402 302 0xe6e6e6", "line 550 120 550 120 0x646400",
                             "line 550 260 550 260 0x640000", "line 420 160 420 130 0x006400"}) {
        EXPECT_TRUE(has(line)) << line << " not in\n" << r.out;
    }
    // The nine readouts, formatted here from their formats and the first frame's values.
    struct Readout {
        const char* format;
        double value;
        int top;
        int bottom;
    };
    const Readout readouts[] = {
        {"scale %.1f pixels/m <PGUP,PGDN>", 20.0, 20, 210},
        {"alpha front %8.6f deg", 0.0, 40, 220},
        {"alpha rear  %8.6f deg", 0.0, 60, 230},
        {"f.lat front %8.2f N", -0.0, 80, 240},
        {"f.lat rear  %8.2f N", -0.0, 100, 250},
        {"force.x     %8.2f N", 0.0, 120, 260},
        {"force.y lat %8.2f N", 0.0, 140, 270},
        {"torque      %8.2f Nm", 0.0, 160, 280},
        {"ang.vel.    %8.2f rad/s", 0.0, 180, 290},
    };
    for (const Readout& t : readouts) {
        char text[80];
        std::snprintf(text, sizeof text, t.format, t.value);
        std::string line = "text 10 " + std::to_string(t.top) + " 410 " + std::to_string(t.bottom) +
                           " \"" + text + "\"";
        EXPECT_TRUE(has(line)) << line << " not in\n" << r.out;
    }
    EXPECT_TRUE(has("text 10 80 410 240 \"f.lat front    -0.00 N\""));
}

TEST(TraceCli, CarFile) {
    const std::string drive = "tap up 5\ntap right 3\ntick 300\n";
    // The sample file holds the built-in car: the same rows and the same frame as without it.
    const std::string sample = examples_dir + "/car.toml";
    ChildResult plain = trace(drive);
    ChildResult with_sample = trace(drive, {"--car", sample});
    ASSERT_EQ(with_sample.exit_status, 0) << with_sample.err;
    EXPECT_EQ(with_sample.err, "");
    EXPECT_EQ(with_sample.out, plain.out);
    EXPECT_EQ(trace(drive, {"--car=" + sample, "--frame", "640x480"}).out,
              trace(drive, {"--frame", "640x480"}).out);

    // Twice the mass: half the acceleration from rest in the first step (10000 N of traction).
    TempFile heavy("mass = 3000 # kg\n");
    ChildResult r = trace("tap up 5\ntick\n", {"--car", heavy.path});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(parse_csv(r.out).single(0, "vy"), 0.01f * (10000.0f / 3000.0f));
    // A longer body is drawn longer: 4 m at 20 pixels per metre is 40 pixels each way.
    TempFile longer("body_length = 4.0\n");
    ChildResult frame = trace("tick\n", {"--car", longer.path, "--frame", "800x600"});
    EXPECT_NE(frame.out.find("line 385 260 415 260 0x0000a0\n"), std::string::npos) << frame.out;

    struct Bad {
        std::string text;
        std::string message_end; // the message after "rollvex-trace: PATH:"
    };
    std::string long_key; // 35,000 parts
    for (int i = 0; i < 35000; ++i) {
        long_key += "a.";
    }
    const Bad bad[] = {
        {"mass = 0\n", "1: mass: "},
        {"# the car\nspeed = 3\n", "2: unknown key 'speed'"},
        {"inertia = \"big\"\n", "1: inertia: "},
        // Refused before the TOML parser, whose recursion such a key overflows.
        {"mass = 1\n" + long_key + "a = 1\n", "2:64: a key of more than 32 dotted parts"},
    };
    for (const Bad& b : bad) {
        TempFile file(b.text);
        ChildResult e = trace(drive, {"--car", file.path});
        EXPECT_EQ(e.exit_status, 2) << b.text;
        EXPECT_EQ(e.out, "") << b.text;
        const std::string start = "rollvex-trace: " + file.path + ":" + b.message_end;
        EXPECT_EQ(e.err.rfind(start, 0), 0u) << e.err;
        EXPECT_EQ(e.err.find('\n'), e.err.size() - 1) << e.err;
    }
    ChildResult missing = trace(drive, {"--car", "/nonexistent/car.toml"});
    EXPECT_EQ(missing.exit_status, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err.rfind("rollvex-trace: cannot open /nonexistent/car.toml", 0), 0u)
        << missing.err;
}

TEST(TraceCli, ScriptFromAFileOrStandardInput) {
    const std::string script = "tap up 3\r\ntap right\r\n# comment\r\ntick 40\r\n";
    TempFile file(script);
    ChildResult from_file = trace("", {file.path});
    ChildResult from_stdin = trace(script);
    ChildResult from_dash = trace(script, {"-"});
    std::string lf = script;
    for (std::size_t at; (at = lf.find('\r')) != std::string::npos;) {
        lf.erase(at, 1);
    }
    ChildResult from_lf = trace(lf);
    ASSERT_EQ(from_file.exit_status, 0) << from_file.err;
    EXPECT_EQ(parse_csv(from_file.out).rows.size(), 40u);
    EXPECT_EQ(from_file.out, from_stdin.out);
    EXPECT_EQ(from_file.out, from_dash.out);
    EXPECT_EQ(from_file.out, from_lf.out);
}

TEST(TraceCli, BadInputIsAnErrorWithNothingOnStandardOutput) {
    TempFile bad_file("tick\n# two\nkey foo\n");
    struct Case {
        std::string input;
        std::vector<std::string> args;
        std::string message; // all of standard error
    };
    const std::string sizes = " (expected WIDTHxHEIGHT, each a whole number from 1 to 16384)\n";
    const Case cases[] = {
        {"", {bad_file.path}, "rollvex-trace: " + bad_file.path + ":3: unknown key name 'foo'\n"},
        {"tick\nkey 0x100000000\n",
         {},
         "rollvex-trace: <stdin>:2: key code '0x100000000' does not fit 32 bits\n"},
        {"tick 2 3\n", {}, "rollvex-trace: <stdin>:1: unexpected word '3' after the count\n"},
        {"tick 1000000000000000000000000000000\n",
         {},
         "rollvex-trace: <stdin>:1: count '1000000000000000000000000000000' too large (at most "
         "10000000000)\n"},
        {"tick -3\n",
         {},
         "rollvex-trace: <stdin>:1: count '-3' is not a non-negative whole number\n"},
        {"tick\n", {"--frame", "0x600"}, "rollvex-trace: bad frame size '0x600'" + sizes},
        {"tick\n", {"--frame", "800"}, "rollvex-trace: bad frame size '800'" + sizes},
        {"tick\n", {"--frame=16385x100"}, "rollvex-trace: bad frame size '16385x100'" + sizes},
        {"tick\n", {"--frame", "-800x600"}, "rollvex-trace: bad frame size '-800x600'" + sizes},
        {"tick\n", {"--frame"}, "rollvex-trace: --frame needs a size WIDTHxHEIGHT\n"},
        {"tick\n", {"--frame="}, "rollvex-trace: --frame needs a size WIDTHxHEIGHT\n"},
        {"tick\n", {"--png"}, "rollvex-trace: --png needs a file name\n"},
        {"tick\n", {"--video=", "s"}, "rollvex-trace: --video needs a file name\n"},
        {"tick\n",
         {"--car", "--frame", "1x1"},
         "rollvex-trace: --car needs a file name, not '--frame' (a file whose name starts with "
         "'-' is written ./-NAME)\n"},
        {"tick\n", {"--png=a", "--png", "b"}, "rollvex-trace: --png given more than once\n"},
        {"tick\n", {"--help=1"}, "rollvex-trace: --help takes no value\n"},
        {"tick\n", {"--bogus"}, "rollvex-trace: unknown option '--bogus' (try --help)\n"},
        {"",
         {"/nonexistent/script.txt"},
         "rollvex-trace: cannot open /nonexistent/script.txt: No such file or directory\n"},
        {"", {"/"}, "rollvex-trace: cannot read /: Is a directory\n"},
        {"tick\n", {"a", "b"}, "rollvex-trace: more than one script named ('a' and 'b')\n"},
        {std::string("tick\nti\0ck\n", 11),
         {},
         "rollvex-trace: <stdin>:2: unknown command 'ti\\x00ck' (expected key, tap, tick or "
         "set)\n"},
    };
    for (const Case& c : cases) {
        ChildResult r = trace(c.input, c.args);
        EXPECT_EQ(r.exit_status, 2) << c.message;
        EXPECT_EQ(r.out, "") << c.message;
        EXPECT_EQ(r.err, c.message);
    }
}

TEST(TraceCli, ScriptInputEdges) {
    // An empty name, as "$UNSET" gives, is not standard input.
    ChildResult empty = trace("tick\n", {""});
    EXPECT_EQ(empty.exit_status, 2);
    EXPECT_EQ(empty.out, "");
    EXPECT_EQ(empty.err, "rollvex-trace: cannot open '': empty file name\n");

    // A byte-order mark from a Windows editor changes nothing.
    TempFile plain("tap up 5\r\ntick 3\r\n");
    TempFile marked("\xEF\xBB\xBFtap up 5\r\ntick 3\r\n");
    ChildResult a = trace("", {plain.path});
    ChildResult b = trace("", {marked.path});
    ASSERT_EQ(a.exit_status, 0) << a.err;
    ASSERT_EQ(b.exit_status, 0) << b.err;
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(parse_csv(b.out).rows.size(), 3u);

    TempFile old_mac("tap up 5\rtick 3\r");
    ChildResult cr = trace("", {old_mac.path});
    EXPECT_EQ(cr.exit_status, 2);
    EXPECT_EQ(cr.out, "");
    EXPECT_EQ(cr.err, "rollvex-trace: " + old_mac.path +
                          ":1: a line ends in CR alone (old Mac line ends): save the script with "
                          "LF or CR LF line ends\n");
}

TEST(TraceCli, EndlessInputEndsAtTheBound) {
    // `yes ''` never ends; the script's byte bound does, with the pipe's last status.
    ChildResult r =
        run_child("/bin/sh", {"-c", "yes '' | \"$0\"", trace_exe}, "", ChildStdout::captured, 60.0);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "rollvex-trace: <stdin>:268435457: script longer than 268435456 bytes "
                     "(blank lines and comments count too)\n");
}

TEST(TraceCli, HostileScriptsGetAnAnswerNeverACrash) {
    std::mt19937 random(5);
    std::string binary(1 << 20, '\0');
    for (char& c : binary) {
        c = static_cast<char>(random() % 256);
    }
    struct Case {
        const char* what;
        std::string input;
        std::string message_start; // standard error begins with this
    };
    const Case cases[] = {
        {"binary bytes", binary, "rollvex-trace: <stdin>:1: "},
        {"a 10 MB line", std::string(10 << 20, 'a'),
         "rollvex-trace: <stdin>:1: line too long (more than 4096 bytes before any comment)"},
        {"a million lines asking for too much", repeat("tick 4000000000\n", 1000000),
         "rollvex-trace: <stdin>:3: the script asks for more than 10000000000 key events"},
        {"invalid UTF-8", "tick\n\xc3\x28\xa0\xa1\n", "rollvex-trace: <stdin>:2: unknown command"},
        {"a huge count after good lines", repeat("tick 0\n", 100000) + "tick 99999999999999999999",
         "rollvex-trace: <stdin>:100001: count '99999999999999999999' too large"},
    };
    for (const Case& c : cases) {
        ChildResult r = trace(c.input);
        EXPECT_FALSE(r.timed_out) << c.what;
        EXPECT_EQ(r.signal, 0) << c.what;
        EXPECT_EQ(r.exit_status, 2) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_EQ(r.err.rfind(c.message_start, 0), 0u) << c.what << ": " << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.what << ": one line of message";
    }
}

TEST(TraceCli, LargeGoodScriptsRunCompletely) {
    // Half a million ticks between key events, a 10 MB comment, and counts summing to the limit.
    ChildResult many = trace(repeat("key up\ntick\n", 500000));
    ASSERT_EQ(many.exit_status, 0) << many.err;
    Csv csv = parse_csv(many.out);
    ASSERT_EQ(csv.rows.size(), 500000u);
    EXPECT_EQ(csv.field(499999, "tick"), "500000");
    EXPECT_EQ(csv.field(499999, "throttle"), "100");

    ChildResult comment = trace("#" + std::string(10 << 20, '#') + "\ntick\n");
    ASSERT_EQ(comment.exit_status, 0) << comment.err;
    EXPECT_EQ(parse_csv(comment.out).rows.size(), 1u);

    // Exactly the limit of events and ticks is accepted; the Esc ends the run at once.
    ChildResult limit = trace("key esc\nkey up 9999999998\ntick\n");
    EXPECT_EQ(limit.exit_status, 0) << limit.err;
    EXPECT_EQ(parse_csv(limit.out).rows.size(), 0u);
}

TEST(TraceCli, FailingOutputIsReported) {
    struct Case {
        std::vector<std::string> args;
        std::string input;
        ChildStdout mode;
        std::string message;
    };
    const std::string full = "rollvex-trace: cannot write output: No space left on device\n";
    const std::string closed = "rollvex-trace: cannot write output: Bad file descriptor\n";
    const Case cases[] = {
        {{}, "tick\n", ChildStdout::dev_full, full},
        {{}, "tick 1000000\n", ChildStdout::dev_full, full},
        {{"--frame", "800x600"}, "tick\n", ChildStdout::dev_full, full},
        {{"--help"}, "", ChildStdout::dev_full, full},
        {{}, "tick\n", ChildStdout::closed, closed},
    };
    for (const Case& c : cases) {
        ChildResult r = trace(c.input, c.args, c.mode);
        EXPECT_EQ(r.exit_status, 1) << c.input;
        EXPECT_EQ(r.err, c.message) << c.input;
    }
}

// --- Pictures and video -----------------------------------------------------------------------

namespace {

// A PNG read back with libpng: its stored form and its pixels as 0xRRGGBB.
struct Picture {
    int width = 0;
    int height = 0;
    bool rgb8 = false; // stored as 8-bit RGB without alpha or palette
    std::vector<std::uint8_t> rgb;
    std::uint32_t at(int x, int y) const {
        const std::size_t i = 3 * (static_cast<std::size_t>(y) * width + x);
        return (std::uint32_t{rgb[i]} << 16) | (std::uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
    }
};

bool read_png(const std::string& path, Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return false;
    }
    picture.rgb8 = image.format == PNG_FORMAT_RGB && (image.flags & PNG_IMAGE_FLAG_16BIT_sRGB) == 0;
    image.format = PNG_FORMAT_RGB;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb.assign(PNG_IMAGE_SIZE(image), 0);
    return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

// The trace tool run with PATH set for it, through the shell so that nothing else changes.
ChildResult trace_with_path(const std::string& path_value, const std::string& input,
                            const std::vector<std::string>& args) {
    std::vector<std::string> sh = {"-c", "PATH=\"$1\"; export PATH; shift; exec \"$@\"", "sh",
                                   path_value, trace_exe};
    sh.insert(sh.end(), args.begin(), args.end());
    return run_child("/bin/sh", sh, input, ChildStdout::captured, 120.0);
}

// ffprobe's answer for the first video stream: "codec WxH pix_fmt rate frames".
std::string probe_video(const std::string& file) {
    ChildResult r =
        run_child(find_on_path("ffprobe"),
                  {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                   "stream=codec_name,width,height,pix_fmt,r_frame_rate,nb_read_frames", "-of",
                   "default=noprint_wrappers=1:nokey=1", "file:" + file},
                  "");
    std::string out;
    for (const std::string& line : split_lines(r.out)) {
        out += (out.empty() ? "" : " ") + line;
    }
    return out;
}

const std::string drift = "tap up 5\ntap right 3\ntick 120\n";

// One line of the frame listing read back into its operation: the kind, the numbers, the colour
// and the quoted text with its \xNN escapes. False for a line of any other form.
bool parse_listed_op(const std::string& line, DrawOp& op) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    int ints = 0;
    bool colour = false;
    if (kind == "line" || kind == "ellipse") {
        op.kind = kind == "line" ? DrawKind::line : DrawKind::ellipse;
        ints = 4;
        colour = true;
    } else if (kind == "arc") {
        op.kind = DrawKind::arc;
        ints = 8;
    } else if (kind == "text") {
        op.kind = DrawKind::text;
        ints = 4;
    } else {
        return false;
    }
    for (int i = 0; i < ints; ++i) {
        in >> op.args[i];
    }
    if (colour) {
        std::string hex;
        in >> hex;
        op.colour = static_cast<Colour>(std::stoul(hex, nullptr, 16));
    }
    if (op.kind == DrawKind::text) {
        const std::size_t open = line.find('"');
        const std::size_t close = line.rfind('"');
        if (open == std::string::npos || close <= open) {
            return false;
        }
        for (std::size_t i = open + 1; i < close; ++i) {
            if (line[i] == '\\' && i + 3 < close && line[i + 1] == 'x') {
                op.text += static_cast<char>(std::stoi(line.substr(i + 2, 2), nullptr, 16));
                i += 3;
            } else {
                op.text += line[i];
            }
        }
    }
    return !in.fail();
}

} // namespace

TEST(TracePictures, PngOfTheLastTick) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    ChildResult r = trace("tick\n", {"--png", dir / "first.png"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"first.png"});
    Picture p;
    ASSERT_TRUE(read_png(dir / "first.png", p));
    EXPECT_TRUE(p.rgb8);
    ASSERT_EQ(p.width, 800);
    ASSERT_EQ(p.height, 600);
    // At rest at the centre: the body's top edge runs from (385, 270) to (415, 270) in the
    // body's dark red; the corners of the view are the white background.
    EXPECT_EQ(p.at(385, 270), 0xA00000u);
    EXPECT_EQ(p.at(400, 270), 0xA00000u);
    EXPECT_EQ(p.at(385, 300), 0xA00000u);
    EXPECT_EQ(p.at(0, 0), 0xFFFFFFu);
    EXPECT_EQ(p.at(799, 599), 0xFFFFFFu);
    EXPECT_EQ(p.at(400, 300), 0xFFFFFFu); // inside the body outline
    // The first readout's text has black pixels in its rows.
    bool black = false;
    for (int y = 20; y < 36 && !black; ++y) {
        for (int x = 10; x < 410 && !black; ++x) {
            black = p.at(x, y) == 0x000000u;
        }
    }
    EXPECT_TRUE(black);

    // Other sizes: the body at the centre of 1600x1200, away from the panel; and a view
    // smaller than the panel.
    ChildResult large = trace("tick\n", {"--frame=1600x1200", "--png", dir / "large.png"});
    ASSERT_EQ(large.exit_status, 0) << large.err;
    EXPECT_EQ(large.out, "");
    ASSERT_TRUE(read_png(dir / "large.png", p));
    EXPECT_EQ(p.width, 1600);
    EXPECT_EQ(p.height, 1200);
    EXPECT_EQ(p.at(785, 570), 0xA00000u);
    EXPECT_EQ(p.at(815, 630), 0xA00000u);
    EXPECT_EQ(p.at(1599, 1199), 0xFFFFFFu);
    ChildResult small = trace("tick\n", {"--frame", "3x2", "--png", dir / "small.png"});
    ASSERT_EQ(small.exit_status, 0) << small.err;
    ASSERT_TRUE(read_png(dir / "small.png", p));
    EXPECT_EQ(p.width, 3);
    EXPECT_EQ(p.height, 2);

    // The window shows the last tick's frame: key events after it change nothing, and a
    // script without ticks shows the start-up state.
    ASSERT_EQ(trace("tick\ntap right 3\ntap pgup 5\n", {"--png", dir / "keys.png"}).exit_status, 0);
    EXPECT_EQ(read_file(dir / "keys.png"), read_file(dir / "first.png"));
    ASSERT_EQ(trace("tap right 3\ntick\n", {"--png", dir / "steer.png"}).exit_status, 0);
    EXPECT_NE(read_file(dir / "steer.png"), read_file(dir / "first.png"));
    ASSERT_EQ(trace("", {"--png", dir / "none.png"}).exit_status, 0);
    ASSERT_TRUE(read_png(dir / "none.png", p));
    EXPECT_EQ(p.at(385, 270), 0xA00000u);
    // The same drive with and without the car file of built-in values.
    ASSERT_EQ(trace(drift, {"--png", dir / "a.png"}).exit_status, 0);
    ASSERT_EQ(
        trace(drift, {"--car", examples_dir + "/car.toml", "--png", dir / "b.png"}).exit_status, 0);
    EXPECT_EQ(read_file(dir / "a.png"), read_file(dir / "b.png"));
}

TEST(TracePictures, PngFaultsLeaveNoFile) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    write_file(dir / "kept.png", "what was there");
    TempFile bad_car("mass = -1\n");
    struct Case {
        std::string input;
        std::vector<std::string> args;
        int status;
        std::string message; // standard error begins with it
    };
    const Case cases[] = {
        {"tick\n",
         {"--png", "/nonexistent/folder/x.png"},
         1,
         "rollvex-trace: cannot write '/nonexistent/folder/x.png': No such file or directory\n"},
        {"tick\nbogus\n", {"--png", dir / "kept.png"}, 2, "rollvex-trace: <stdin>:2: unknown"},
        {"tick\n", {"--car", bad_car.path, "--png", dir / "kept.png"}, 2, "rollvex-trace: "},
        {"tick\n", {"--frame", "0x5", "--png", dir / "kept.png"}, 2, "rollvex-trace: bad frame"},
        {"tick\n", {"--png", dir.path}, 1, "rollvex-trace: cannot write '" + dir.path + "': "},
        // A name with a newline stays on the message's one line.
        {"tick\n",
         {"--png", "/nonexistent/a\nb.png"},
         1,
         "rollvex-trace: cannot write '/nonexistent/a\\x0ab.png': No such file or directory\n"},
    };
    for (const Case& c : cases) {
        ChildResult r = trace(c.input, c.args);
        EXPECT_EQ(r.exit_status, c.status) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        EXPECT_EQ(dir.names(), std::vector<std::string>{"kept.png"}) << r.err;
        EXPECT_EQ(read_file(dir / "kept.png"), "what was there");
    }
    // A file that cannot be written whole: a size limit of 8 blocks of 512 bytes, with the
    // signal for it ignored so that the write fails instead.
    ChildResult limited = run_child(
        "/bin/sh",
        {"-c", "ulimit -f 8; trap '' XFSZ; exec \"$0\" --png \"$1\"", trace_exe, dir / "kept.png"},
        drift);
    EXPECT_EQ(limited.exit_status, 1);
    EXPECT_EQ(limited.out, "");
    EXPECT_EQ(limited.err, "rollvex-trace: cannot write '" + (dir / "kept.png") +
                               "': Write Error (File too large)\n");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"kept.png"});
    EXPECT_EQ(read_file(dir / "kept.png"), "what was there");

    // A good run replaces the file.
    ASSERT_EQ(trace("tick\n", {"--png", dir / "kept.png"}).exit_status, 0);
    Picture p;
    EXPECT_TRUE(read_png(dir / "kept.png", p));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"kept.png"});
}

TEST(TracePictures, VideoHasOneFramePerTick) {
    if (find_on_path("ffmpeg").empty() || find_on_path("ffprobe").empty()) {
        GTEST_SKIP() << "no ffmpeg and ffprobe on PATH";
    }
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    ChildResult r = trace(drift, {"--video", dir / "drift.mp4"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, ""); // no progress line when standard error is not a terminal
    EXPECT_EQ(probe_video(dir / "drift.mp4"), "h264 800 600 yuv420p 125/2 120");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"drift.mp4"});

    // Another size and container; a name that looks like a protocol or an option.
    ChildResult mkv = trace("tick 7\n", {"--frame", "320x240", "--video", dir / "http:a.mkv"});
    ASSERT_EQ(mkv.exit_status, 0) << mkv.err;
    EXPECT_EQ(probe_video(dir / "http:a.mkv"), "h264 320 240 yuv420p 125/2 7");
    ChildResult dashed = trace("tick 3\n", {"--frame=64x48", "--video", dir / "-v.mp4"});
    ASSERT_EQ(dashed.exit_status, 0) << dashed.err;
    EXPECT_EQ(probe_video(dir / "-v.mp4"), "h264 64 48 yuv420p 125/2 3");

    // Esc ends the video where it ends the run.
    ChildResult esc = trace("tick 5\nkey esc\ntick 50\n", {"--video", dir / "esc.mp4"});
    ASSERT_EQ(esc.exit_status, 0) << esc.err;
    EXPECT_EQ(probe_video(dir / "esc.mp4"), "h264 800 600 yuv420p 125/2 5");
}

TEST(TracePictures, VideoFrameMatchesThePngOfTheSameTick) {
    if (find_on_path("ffmpeg").empty()) {
        GTEST_SKIP() << "no ffmpeg on PATH";
    }
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    // Both at once, and the PNG alone: the same last frame.
    ChildResult both = trace(drift, {"--video", dir / "d.mp4", "--png", dir / "both.png"});
    ASSERT_EQ(both.exit_status, 0) << both.err;
    ASSERT_EQ(trace(drift, {"--png", dir / "alone.png"}).exit_status, 0);
    EXPECT_EQ(read_file(dir / "both.png"), read_file(dir / "alone.png"));
    // The video's last frame decoded by ffmpeg, against the PNG: H.264 in 4:2:0 blurs colour
    // over 2x2 pixels and quantises, so thin coloured lines differ, the rest hardly.
    ChildResult decode = run_child(find_on_path("ffmpeg"),
                                   {"-v", "error", "-nostdin", "-i", dir / "d.mp4", "-vf",
                                    "select=eq(n\\,119)", "-frames:v", "1", dir / "last.png"},
                                   "");
    ASSERT_EQ(decode.exit_status, 0) << decode.err;
    Picture video;
    Picture png;
    ASSERT_TRUE(read_png(dir / "last.png", video));
    ASSERT_TRUE(read_png(dir / "alone.png", png));
    ASSERT_EQ(video.width, png.width);
    ASSERT_EQ(video.height, png.height);
    double total = 0.0;
    std::size_t far = 0;
    for (std::size_t i = 0; i < png.rgb.size(); ++i) {
        int d = std::abs(int{png.rgb[i]} - int{video.rgb[i]});
        total += d;
        far += d > 64 ? 1 : 0;
    }
    const double mean = total / static_cast<double>(png.rgb.size());
    EXPECT_LT(mean, 1.0); // measured 0.41
    EXPECT_LT(static_cast<double>(far) / static_cast<double>(png.rgb.size()), 0.002);
    // An earlier tick's PNG is further away: the comparison sees the frame, not just white.
    ASSERT_EQ(trace("tap up 5\ntap right 3\ntick 60\n", {"--png", dir / "early.png"}).exit_status,
              0);
    Picture early;
    ASSERT_TRUE(read_png(dir / "early.png", early));
    double early_total = 0.0;
    for (std::size_t i = 0; i < png.rgb.size(); ++i) {
        early_total += std::abs(int{early.rgb[i]} - int{video.rgb[i]});
    }
    EXPECT_GT(early_total, 2.0 * total);
}

// The hash of each encoded frame of a video's first video stream, as its container holds them:
// containers add their own random identifiers, the frames are what the encoder made.
std::vector<std::string> encoded_frames(const std::string& video) {
    const ChildResult r = run_child(find_on_path("ffmpeg"),
                                    {"-v", "error", "-nostdin", "-i", "file:" + video, "-map",
                                     "0:v:0", "-c", "copy", "-f", "framemd5", "pipe:1"},
                                    "");
    std::vector<std::string> hashes;
    for (const std::string& line : split_lines(r.out)) {
        if (!line.empty() && line[0] != '#') {
            hashes.push_back(line.substr(line.find_last_of(", ") + 1));
        }
    }
    return hashes;
}

TEST(TracePictures, VideoHoldsTheFramesFfmpegMakesOfRawFrames) {
    if (find_on_path("ffmpeg").empty()) {
        GTEST_SKIP() << "no ffmpeg on PATH";
    }
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    // Each tick's frame as its own PNG, into raw frames as the store holds them (0x00RRGGBB
    // words on this little-endian host: B, G, R, 0), the first 24 ticks of a drift at 320x240.
    const std::string start = "tap up 5\ntap right 3\n";
    const int ticks = 24;
    std::string raw;
    for (int k = 1; k <= ticks; ++k) {
        const std::string png = dir / ("tick" + std::to_string(k) + ".png");
        ASSERT_EQ(
            trace(start + "tick " + std::to_string(k) + "\n", {"--frame", "320x240", "--png", png})
                .exit_status,
            0);
        Picture p;
        ASSERT_TRUE(read_png(png, p));
        for (std::size_t i = 0; i < p.rgb.size(); i += 3) {
            raw += {static_cast<char>(p.rgb[i + 2]), static_cast<char>(p.rgb[i + 1]),
                    static_cast<char>(p.rgb[i]), '\0'};
        }
    }
    // The tool's video of those ticks against ffmpeg on the raw frames with the tool's output
    // options: H.264 in 4:2:0, and the encoder's own choice from RGB input for the others
    // (VP9 in planar RGB, the GIF palette, MPEG-4 part 2).
    const struct {
        const char* ext;
        std::vector<std::string> options;
    } cases[] = {{".mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p"}},
                 {".webm", {}},
                 {".gif", {}},
                 {".avi", {}}};
    for (const auto& c : cases) {
        const std::string tool = dir / (std::string("tool") + c.ext);
        const ChildResult r = trace(start + "tick " + std::to_string(ticks) + "\n",
                                    {"--frame", "320x240", "--video", tool});
        ASSERT_EQ(r.exit_status, 0) << c.ext << ": " << r.err;
        std::vector<std::string> args = {
            "-v",          "error",   "-nostdin",   "-f",   "rawvideo", "-pixel_format", "bgr0",
            "-video_size", "320x240", "-framerate", "62.5", "-i",       "pipe:0"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const std::string alone = dir / (std::string("alone") + c.ext);
        args.push_back("file:" + alone);
        const ChildResult a = run_child(find_on_path("ffmpeg"), args, raw);
        ASSERT_EQ(a.exit_status, 0) << c.ext << ": " << a.err;
        const std::vector<std::string> frames = encoded_frames(tool);
        EXPECT_EQ(frames.size(), static_cast<std::size_t>(ticks)) << c.ext;
        EXPECT_EQ(frames, encoded_frames(alone)) << c.ext;
    }
}

TEST(TracePictures, VideoFaultsLeaveNoFile) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    write_file(dir / "kept.mp4", "what was there");
    // Stand-ins for ffmpeg in a folder of their own: one that fails at once, one that takes a
    // few frames and then fails (50 kB of a drive of many MB, more than the pipe holds, so that
    // the tool's writes fail while it runs), one that ends early as if it succeeded.
    TempDir bin_fail;
    write_file(bin_fail / "ffmpeg", "#!/bin/sh\necho 'Unknown encoder: none' >&2\nexit 1\n", 0755);
    TempDir bin_late;
    write_file(bin_late / "ffmpeg",
               "#!/bin/sh\nhead -c 50000 >/dev/null\necho 'disk on fire' >&2\nexit 3\n", 0755);
    TempDir bin_quits;
    write_file(bin_quits / "ffmpeg", "#!/bin/sh\nexit 0\n", 0755);
    const std::string kept = dir / "kept.mp4";
    struct Case {
        std::string path_value; // PATH for the run
        std::string input;
        std::vector<std::string> args;
        int status;
        std::string message;  // standard error begins with it
        std::string contains; // and holds this
    };
    const char* real_path = std::getenv("PATH");
    const std::string system_path = real_path != nullptr ? real_path : "/usr/bin:/bin";
    TempDir other;
    const std::string folder_video = other / "clip.mp4";
    ASSERT_EQ(mkdir(folder_video.c_str(), 0755), 0);
    const Case cases[] = {
        {"",
         "tick\n",
         {"--video", kept},
         1,
         "rollvex-trace: cannot make a video: no ffmpeg program on PATH",
         ""},
        {bin_fail.path,
         "tick 10\n",
         {"--video", kept},
         1,
         "rollvex-trace: cannot write '" + kept + "': the encoder failed with exit status 1:\n",
         "Unknown encoder: none"},
        {bin_late.path,
         "tap up 5\ntap right 3\ntick 3000\n",
         {"--video", kept},
         1,
         "rollvex-trace: cannot write '" + kept + "': the encoder failed with exit status 3:\n",
         "disk on fire"},
        {bin_quits.path,
         "tick 10\n",
         {"--video", kept},
         1,
         "rollvex-trace: cannot write '" + kept + "': the encoder stopped reading frames",
         ""},
        {system_path,
         "tick\n",
         {"--video", dir / "noformat"},
         2,
         "rollvex-trace: cannot tell the video format from '",
         ""},
        {system_path,
         "tick\n",
         {"--frame", "801x600", "--video", kept},
         2,
         "rollvex-trace: a .mp4 video needs an even width and height",
         ""},
        {system_path,
         "key esc\ntick\n",
         {"--video", kept},
         2,
         "rollvex-trace: no tick ran, so the video would have no frame",
         ""},
        {system_path, "tick\nbad\n", {"--video", kept}, 2, "rollvex-trace: <stdin>:2: ", ""},
        {system_path,
         "tick\n",
         {"--video", "/nonexistent/v.mp4"},
         1,
         "rollvex-trace: cannot write '/nonexistent/v.mp4': No such file or directory",
         ""},
        // A folder under the name is refused before the encoder starts (the fake would fail).
        {bin_fail.path,
         "tick 10\n",
         {"--video", folder_video},
         1,
         "rollvex-trace: cannot write '" + folder_video + "': it is a folder",
         ""},
    };
    for (const Case& c : cases) {
        ChildResult r = trace_with_path(c.path_value, c.input, c.args);
        EXPECT_EQ(r.exit_status, c.status) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.contains), std::string::npos) << r.err;
        EXPECT_EQ(dir.names(), std::vector<std::string>{"kept.mp4"}) << r.err;
        EXPECT_EQ(read_file(kept), "what was there");
    }
    // A format ffmpeg does not know: its own message, nothing left. A file too large for the
    // size limit: ffmpeg fails at the file's end.
    if (!find_on_path("ffmpeg").empty()) {
        ChildResult limited = run_child(
            "/bin/sh",
            {"-c", "ulimit -f 8; trap '' XFSZ; exec \"$0\" --video \"$1\"", trace_exe, kept}, drift,
            ChildStdout::captured, 120.0);
        EXPECT_EQ(limited.exit_status, 1);
        EXPECT_EQ(limited.out, "");
        EXPECT_EQ(limited.err.rfind("rollvex-trace: cannot write '" + kept + "': the encoder ", 0),
                  0u)
            << limited.err;
        EXPECT_NE(limited.err.find("File too large"), std::string::npos) << limited.err;
        EXPECT_EQ(dir.names(), std::vector<std::string>{"kept.mp4"});
        EXPECT_EQ(read_file(kept), "what was there");

        ChildResult r = trace("tick\n", {"--video", dir / "v.notaformat"});
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.err.rfind("rollvex-trace: cannot write '" + (dir / "v.notaformat") +
                                  "': the encoder failed",
                              0),
                  0u)
            << r.err;
        EXPECT_EQ(dir.names(), std::vector<std::string>{"kept.mp4"});
    }
}

TEST(TracePictures, ProgressOnATerminalAndInterruption) {
    if (find_on_path("ffmpeg").empty()) {
        GTEST_SKIP() << "no ffmpeg on PATH";
    }
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    // On a terminal (a pseudo-terminal made by script(1)) the progress line is redrawn in
    // place with carriage returns, and ends with a newline.
    if (!find_on_path("script").empty()) {
        TempFile drive("tick 40\n");
        const std::string command = "'" + trace_exe + "' --frame 160x120 --video '" +
                                    (dir / "t.mp4") + "' '" + drive.path + "'";
        ChildResult r = run_child(find_on_path("script"), {"-qec", command, "/dev/null"}, "");
        EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("\rrollvex-trace: frame 40 of 40 (100%), "), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("frames/s"), std::string::npos) << r.out;
        EXPECT_EQ(probe_video(dir / "t.mp4").substr(0, 12), "h264 160 120");
    }
    // A termination request mid-run (once the staging file is there) removes the staging file
    // and says so.
    ChildResult stopped = run_child(
        "/bin/sh",
        {"-c",
         "echo 'tick 1000000' | \"$0\" --video \"$1\" & p=$!; "
         "i=0; while [ ! -e \"$1.partial-0.mp4\" ] && [ $i -lt 200 ]; do sleep 0.1; i=$((i+1)); "
         "done; sleep 0.5; kill -TERM $p; "
         "wait $p",
         trace_exe, dir / "stopped.mp4"},
        "");
    EXPECT_EQ(stopped.exit_status, 130);
    EXPECT_EQ(stopped.err, "rollvex-trace: interrupted: no file written\n");
    const std::vector<std::string> left = find_on_path("script").empty()
                                              ? std::vector<std::string>{}
                                              : std::vector<std::string>{"t.mp4"};
    EXPECT_EQ(dir.names(), left);
}

// --frame lists the frame the window showed at its last timer event, as --png draws it: the key
// events after the last tick (a turn of the wheels, the axle lines on) are in neither.
TEST(TracePictures, FrameListingIsTheFrameThePngDraws) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string ticks = "tap up 6\ntap right 2\ntick 90\n";
    const std::string script = ticks + "tap left 5\ntap f1\ntap pgup\n";
    ChildResult listed = trace(script, {"--frame", "320x240"});
    ChildResult drawn = trace(script, {"--frame", "320x240", "--png", dir / "last.png"});
    ASSERT_EQ(listed.exit_status, 0) << listed.err;
    ASSERT_EQ(drawn.exit_status, 0) << drawn.err;
    EXPECT_EQ(listed.out, trace(ticks, {"--frame", "320x240"}).out);

    DrawingSurface frame;
    clear_white(frame);
    for (const std::string& line : split_lines(listed.out)) {
        if (!line.empty()) {
            DrawOp op;
            ASSERT_TRUE(parse_listed_op(line, op)) << line;
            frame.ops.push_back(op);
        }
    }
    auto font = std::make_unique<TextFont>();
    std::string message;
    ASSERT_TRUE(load_found_text_font(*font, message)) << message;
    std::vector<std::uint32_t> pixels(320 * 240);
    rasterize(frame, PixelView{pixels.data(), 320, 240}, *font);
    Picture png;
    ASSERT_TRUE(read_png(dir / "last.png", png));
    ASSERT_EQ(png.width, 320);
    ASSERT_EQ(png.height, 240);
    int differing = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            differing += png.at(x, y) != pixels[static_cast<std::size_t>(y) * 320 + x];
        }
    }
    EXPECT_EQ(differing, 0);
}

// A stop at any moment before the rename (Ctrl+C, SIGTERM, SIGHUP) exits 130, ends the encoder
// and leaves only what stood under the name: mid-run with an encoder that never reads (the
// tool waits on a full pipe), while the encoder finishes after its input is closed, and while a
// large PNG is drawn and written after the last tick.
TEST(TracePictures, AStopBeforeTheRenameLeavesTheOldFile) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    TempDir bin_hung;
    const std::string pid_file = dir.path + "-encoder.pid";
    write_file(bin_hung / "ffmpeg", "#!/bin/sh\necho $$ > '" + pid_file + "'\nexec sleep 1000\n",
               0755);
    TempDir bin_slow_end;
    write_file(bin_slow_end / "ffmpeg",
               "#!/bin/sh\necho $$ > '" + pid_file + "'\ncat >/dev/null\nexec sleep 1000\n", 0755);
    struct Case {
        std::string bin; // first on PATH, or "" for the system's
        std::string script;
        std::string output;
        std::string signal;
    };
    const Case cases[] = {
        {bin_hung.path, "tick 1000\n", "kept.mp4", "TERM"},
        {bin_hung.path, "tick 1000\n", "kept.mp4", "HUP"},
        {bin_hung.path, "tick 1000\n", "kept.mp4", "INT"},
        {bin_slow_end.path, "tick 3\n", "kept.mp4", "TERM"},
        {"", "tick\n", "kept.png", "TERM"},
    };
    for (const Case& c : cases) {
        write_file(dir / c.output, "what was there");
        std::remove(pid_file.c_str());
        const bool png = c.output == "kept.png";
        // The signal once the staging file is there and the run has had time to reach the
        // wait (the encoder's pid file) or the picture (half a second).
        const std::string wait_for = png ? "\"$1.partial-0\"" : "'" + pid_file + "'";
        TempFile script(c.script);
        ChildResult r = run_child(
            "/bin/sh",
            {"-c",
             std::string(c.bin.empty() ? "" : "PATH=\"$3:$PATH\"; export PATH; ") +
                 "\"$0\" --frame " + (png ? "6000x6000 --png" : "160x120 --video") +
                 " \"$1\" \"$4\" & p=$!; i=0; while [ ! -e " + wait_for +
                 " ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done; sleep 0.5; kill -$2 $p; "
                 "wait $p",
             trace_exe, dir / c.output, c.signal, c.bin, script.path},
            "", ChildStdout::captured, 120.0);
        const std::string what = c.output + " " + c.script + " SIG" + c.signal;
        EXPECT_EQ(r.exit_status, 130) << what << ": " << r.err;
        EXPECT_EQ(r.err, "rollvex-trace: interrupted: no file written\n") << what;
        EXPECT_EQ(dir.names(), std::vector<std::string>{c.output}) << what;
        // Not EXPECT_EQ: a replaced file would be printed whole.
        EXPECT_TRUE(read_file(dir / c.output) == "what was there") << what << ": replaced";
        if (!png) {
            const std::string pid = read_file(pid_file);
            ASSERT_FALSE(pid.empty()) << what;
            EXPECT_NE(kill(std::atoi(pid.c_str()), 0), 0) << what << ": the encoder is left";
        }
        std::remove((dir / c.output).c_str());
    }
    std::remove(pid_file.c_str());
}

// An encoder that takes every frame and exits 0 but writes no video, or not the container's
// header, has failed: exit 1 and the old file left.
TEST(TracePictures, AnEncoderThatWritesNoVideoHasFailed) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    struct Case {
        std::string encoder; // what the stand-in does after reading its input
        std::string output;
        std::string message; // after "cannot write 'PATH': "
    };
    const Case cases[] = {
        {"", "kept.mp4", "the encoder ended without writing a video (the file is empty)"},
        {"printf 'not a video at all' > \"$f\"", "kept.mp4",
         "the encoder ended without writing a .mp4 video (not its header)"},
        {"printf 'RIFF....' > \"$f\"", "kept.mkv",
         "the encoder ended without writing a .mkv video (not its header)"},
    };
    for (const Case& c : cases) {
        TempDir bin;
        // The output is the last argument, after "file:".
        write_file(bin / "ffmpeg",
                   "#!/bin/sh\nfor a; do f=${a#file:}; done\ncat >/dev/null\n" + c.encoder +
                       "\nexit 0\n",
                   0755);
        const std::string kept = dir / c.output;
        write_file(kept, "what was there");
        ChildResult r = trace_with_path(bin.path + ":/usr/bin:/bin", "tick 5\n",
                                        {"--frame", "32x32", "--video", kept});
        EXPECT_EQ(r.exit_status, 1) << r.err;
        EXPECT_EQ(r.err, "rollvex-trace: cannot write '" + kept + "': " + c.message + "\n");
        EXPECT_EQ(dir.names(), std::vector<std::string>{c.output});
        EXPECT_EQ(read_file(kept), "what was there");
        std::remove(kept.c_str());
    }
}

// Outputs go where their names lead: into a device or a pipe in place (standard output, a
// full disk's error), through a link to its file; and two names for one file are refused
// before anything is read or written.
TEST(TracePictures, OutputsGoWhereTheirNamesLead) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    ChildResult to_stdout = trace("tick\n", {"--frame", "40x30", "--png", "/dev/stdout"});
    EXPECT_EQ(to_stdout.exit_status, 0) << to_stdout.err;
    EXPECT_EQ(to_stdout.out.substr(0, 8), "\x89PNG\r\n\x1a\n");
    ASSERT_EQ(trace("tick\n", {"--frame", "40x30", "--png", dir / "a.png"}).exit_status, 0);
    EXPECT_TRUE(to_stdout.out == read_file(dir / "a.png"));

    ChildResult full = trace("tick\n", {"--png", "/dev/full"});
    EXPECT_EQ(full.exit_status, 1);
    EXPECT_EQ(full.err.rfind("rollvex-trace: cannot write '/dev/full': ", 0), 0u) << full.err;
    EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;

    write_file(dir / "kept.png", "what was there", 0600);
    ASSERT_EQ(symlink("kept.png", (dir / "link.png").c_str()), 0);
    TempFile script("tick\n");
    ASSERT_EQ(symlink(script.path.c_str(), (dir / "script-link").c_str()), 0);
    struct Case {
        std::vector<std::string> args;
        std::string message; // after "rollvex-trace: "
    };
    const Case refused[] = {
        {{"--png", dir / "kept.png", "--video", dir.path + "/./kept.png"},
         "--png '" + (dir / "kept.png") + "' and --video '" + dir.path +
             "/./kept.png' name the same file"},
        {{"--png", dir / "link.png", script.path, "--video", dir / "kept.png"},
         "--png '" + (dir / "link.png") + "' and --video '" + (dir / "kept.png") +
             "' name the same file"},
        {{"--png", dir / "script-link", script.path},
         "the script '" + script.path + "' and --png '" + (dir / "script-link") +
             "' name the same file"},
        {{"--video", script.path + "", "--car", script.path, "-"},
         "--car '" + script.path + "' and --video '" + script.path + "' name the same file"},
    };
    for (const Case& c : refused) {
        ChildResult r = trace("tick\n", c.args);
        EXPECT_EQ(r.exit_status, 2) << r.err;
        EXPECT_EQ(r.err, "rollvex-trace: " + c.message + "\n");
        EXPECT_EQ(read_file(dir / "kept.png"), "what was there");
        EXPECT_EQ(read_file(script.path), "tick\n");
    }

    // Through the link, the file it points to is replaced, its mode kept; the link stays.
    ASSERT_EQ(trace("tick\n", {"--frame", "40x30", "--png", dir / "link.png"}).exit_status, 0);
    EXPECT_TRUE(read_file(dir / "kept.png") == read_file(dir / "a.png"));
    struct stat st;
    ASSERT_EQ(lstat((dir / "link.png").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat((dir / "kept.png").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A video for a FIFO is encoded in the temporary folder (the encoder seeks in its file) and
// copied in: the reader gets the whole video, and nothing is left in that folder.
TEST(TracePictures, AVideoIntoAFifoReachesItsReader) {
    if (find_on_path("ffmpeg").empty()) {
        GTEST_SKIP() << "no ffmpeg on PATH";
    }
    TempDir dir;
    TempDir temp;
    ASSERT_FALSE(dir.path.empty());
    const std::string fifo = dir / "live.mkv";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string got;
    std::thread reader([&] { got = read_file(fifo); });
    ChildResult r = run_child("/bin/sh",
                              {"-c", "TMPDIR=\"$1\" exec \"$0\" --frame 64x48 --video \"$2\"",
                               trace_exe, temp.path, fifo},
                              "tick 5\n", ChildStdout::captured, 120.0);
    // A run that never opened the FIFO must not leave the reader waiting for ever: an end of
    // file for it (no reader left, once it has read the video: then this open fails).
    const int release = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (release >= 0) {
        close(release);
    }
    reader.join();
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(got.substr(0, 4), "\x1a\x45\xdf\xa3"); // a whole Matroska file, from its start
    EXPECT_GT(got.size(), 200u);
    EXPECT_EQ(temp.names(), std::vector<std::string>{});
    EXPECT_EQ(dir.names(), std::vector<std::string>{"live.mkv"});
}
