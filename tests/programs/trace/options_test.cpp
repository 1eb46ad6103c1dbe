// The trace tool's command line and help text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "drive/car_file.h"
#include "drive/csv.h"
#include "drive/script.h"
#include "programs/trace/options.h"
#include "sim/state_fields.h"
#include "tests/split_text.h"

using namespace rollvex;

TEST(TraceOptions, FrameSizes) {
    struct Good {
        const char* text;
        int width;
        int height;
    };
    const Good good[] = {
        {"800x600", 800, 600},
        {"1x1", 1, 1},
        {"16384X16384", 16384, 16384},
        {"0800x0600", 800, 600},
    };
    for (const Good& g : good) {
        int w = 0;
        int h = 0;
        std::string message;
        EXPECT_TRUE(parse_frame_size(g.text, w, h, message)) << g.text << ": " << message;
        EXPECT_EQ(w, g.width) << g.text;
        EXPECT_EQ(h, g.height) << g.text;
    }
    const char* bad[] = {"",          "800",      "x600",     "800x",
                         "0x600",     "800x0",    "-800x600", "800x-600",
                         "800x600x2", "16385x10", "10x16385", "99999999999999999999x1",
                         "800 x600",  "8e2x600",  "800*600",  "+800x600"};
    for (const char* text : bad) {
        int w = 7;
        int h = 9;
        std::string message;
        EXPECT_FALSE(parse_frame_size(text, w, h, message)) << text;
        EXPECT_EQ(message, "bad frame size " + quote_word(text) +
                               " (expected WIDTHxHEIGHT, each a whole number from 1 to 16384)");
        EXPECT_EQ(w, 7);
        EXPECT_EQ(h, 9);
    }
}

TEST(TraceOptions, Arguments) {
    struct Case {
        std::vector<const char*> args; // after the program name
        bool ok;
        // The options as "help version frame WxH script car png video", each file as its quoted
        // name or - when not given; or the message.
        std::string expected;
    };
    const Case cases[] = {
        {{}, true, "0 0 0 0x0 - - - -"},
        {{"run.txt"}, true, "0 0 0 0x0 'run.txt' - - -"},
        {{"-"}, true, "0 0 0 0x0 '-' - - -"},
        {{""}, true, "0 0 0 0x0 '' - - -"},
        {{"--help"}, true, "1 0 0 0x0 - - - -"},
        {{"-h"}, true, "1 0 0 0x0 - - - -"},
        {{"--version"}, true, "0 1 0 0x0 - - - -"},
        {{"--bogus", "--help"}, true, "1 0 0 0x0 - - - -"},
        {{"--frame", "800x600"}, true, "0 0 1 800x600 - - - -"},
        {{"--frame=320x200", "s"}, true, "0 0 1 320x200 's' - - -"},
        {{"s", "--frame", "1x2"}, true, "0 0 1 1x2 's' - - -"},
        {{"--", "--frame"}, true, "0 0 0 0x0 '--frame' - - -"},
        {{"--car", "c.toml", "--png=a.png", "--video", "v.mp4", "s"},
         true,
         "0 0 0 0x0 's' 'c.toml' 'a.png' 'v.mp4'"},
        {{"--png", "./-a.png", "--car="}, false, "--car needs a file name"},
        // An empty name is no file, written either way; a file option that took the next
        // option is its fault, not the operands left over.
        {{"--car", ""}, false, "--car needs a file name"},
        {{"--png", ""}, false, "--png needs a file name"},
        {{"--png", "--frame", "10x10", "s1"},
         false,
         "--png needs a file name, not '--frame' (a file whose name starts with '-' is written "
         "./-NAME)"},
        {{"--frame"}, false, "--frame needs a size WIDTHxHEIGHT"},
        {{"--frame="}, false, "--frame needs a size WIDTHxHEIGHT"},
        {{"--png"}, false, "--png needs a file name"},
        {{"s", "--video"}, false, "--video needs a file name"},
        {{"--png", "--frame", "800x600"},
         false,
         "--png needs a file name, not '--frame' (a file whose name starts with '-' is written "
         "./-NAME)"},
        {{"--frame", "--png", "a.png"},
         false,
         "bad frame size '--png' (expected WIDTHxHEIGHT, each a whole number from 1 to 16384)"},
        {{"--frame", "800"},
         false,
         "bad frame size '800' (expected WIDTHxHEIGHT, each a whole number from 1 to 16384)"},
        {{"--frame", "1x1", "--frame", "2x2"}, false, "--frame given more than once"},
        {{"--png", "a", "--png=b"}, false, "--png given more than once"},
        {{"--fram"}, false, "unknown option '--fram' (try --help)"},
        {{"-x"}, false, "unknown option '-x' (try --help)"},
        {{"--Frame", "1x1"}, false, "unknown option '--Frame' (try --help)"},
        {{"a", "b"}, false, "more than one script named ('a' and 'b')"},
        {{"a", "--", "b"}, false, "more than one script named ('a' and 'b')"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"rollvex-trace"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        TraceOptions options;
        std::string message;
        bool ok = parse_arguments(static_cast<int>(argv.size()), argv.data(), options, message);
        std::string joined;
        for (const char* a : c.args) {
            joined += std::string(a) + " ";
        }
        EXPECT_EQ(ok, c.ok) << joined << ": " << message;
        auto file = [](bool given, const std::string& path) {
            return given ? quote_word(path) : std::string("-");
        };
        if (ok) {
            std::string got =
                std::to_string(options.help) + " " + std::to_string(options.version) + " " +
                std::to_string(options.frame) + " " + std::to_string(options.frame_width) + "x" +
                std::to_string(options.frame_height) + " " +
                file(options.script_named, options.script_path) + " " +
                file(options.car, options.car_path) + " " + file(options.png, options.png_path) +
                " " + file(options.video, options.video_path);
            EXPECT_EQ(got, c.expected) << joined;
        } else {
            EXPECT_EQ(message, c.expected) << joined;
        }
    }
}

TEST(TraceOptions, UsageStatesTheLimits) {
    const std::string usage = usage_text();
    for (const char* part : {"Usage: rollvex-trace [--car FILE] [--frame WIDTHxHEIGHT] [SCRIPT]",
                             "10000000000", "16384", "4096", "268435456", "Exit status"}) {
        EXPECT_NE(usage.find(part), std::string::npos) << part;
    }
}

TEST(TraceOptions, UsageListsEveryColumnWithItsUnitAndTime) {
    const std::string usage = usage_text();
    std::vector<std::string> lines = split(usage, '\n');
    // The entry of a name: the line that starts with two spaces and the name, then spaces.
    auto entry = [&](const std::string& name) -> std::string {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string& l = lines[i];
            if (l.rfind("  " + name + " ", 0) == 0) {
                // With its continuation lines, which are indented further.
                std::string all = l;
                for (std::size_t j = i + 1; j < lines.size() && lines[j].rfind("      ", 0) == 0;
                     ++j) {
                    all += " " + lines[j];
                }
                // Runs of spaces as one, so that a wrapped phrase is found whole.
                std::string one;
                for (char c : all) {
                    if (c != ' ' || one.empty() || one.back() != ' ') {
                        one += c;
                    }
                }
                return one;
            }
        }
        return "";
    };
    std::vector<std::string> header = split(csv_header().substr(0, csv_header().size() - 1), ',');
    ASSERT_EQ(header.size(), state_field_count + 2);
    EXPECT_NE(entry("tick"), "");
    EXPECT_NE(entry("time").find(" s "), std::string::npos) << entry("time");
    EXPECT_NE(entry("time").find("tick/100"), std::string::npos) << entry("time");
    for (std::size_t i = 0; i < state_field_count; ++i) {
        const StateField& f = state_fields[i];
        EXPECT_EQ(header[i + 2], f.name);
        const std::string e = entry(f.name);
        ASSERT_NE(e, "") << f.name << " not listed";
        EXPECT_NE(e.find(std::string(" ") + f.unit + " "), std::string::npos) << e;
        const char* tag = f.time == FieldTime::control   ? "[keys]"
                          : f.time == FieldTime::in_step ? "[step]"
                                                         : "[end]";
        EXPECT_NE(e.find(tag), std::string::npos) << e;
    }
    for (const char* legend : {"\n[end]  ", "\n[keys] ", "\n[step] "}) {
        EXPECT_NE(usage.find(legend), std::string::npos) << legend;
    }
    for (std::size_t i = 0; i < car_file_key_count; ++i) {
        const std::string e = entry(car_file_keys[i].name);
        EXPECT_NE(e.find(car_file_keys[i].unit), std::string::npos) << e;
        EXPECT_NE(e.find("(built in: "), std::string::npos) << e;
    }
    for (const std::string& l : lines) {
        EXPECT_LE(l.size(), 80u) << l;
    }
}
