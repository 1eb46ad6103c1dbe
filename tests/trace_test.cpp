// Tests of the trace tool's parts: script reading and its faults, the command line, the number
// and CSV formats, the frame listing, the run of a script and the buffered output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "controls/key_names.h"
#include "display/panel.h"
#include "sim/state.h"
#include "sim/state_fields.h"
#include "sim/tick.h"
#include "tests/recorded_ops.h"
#include "tests/started_state.h"
#include "tests/temp_files.h"
#include "tools/trace/car_file.h"
#include "tools/trace/csv.h"
#include "tools/trace/frame_dump.h"
#include "tools/trace/number_format.h"
#include "tools/trace/options.h"
#include "tools/trace/output.h"
#include "tools/trace/run.h"
#include "tools/trace/script.h"

namespace {

std::string describe(const std::vector<Command>& commands) {
    std::ostringstream out;
    for (const Command& c : commands) {
        const char* kind = c.kind == CommandKind::key   ? "key"
                           : c.kind == CommandKind::tap ? "tap"
                                                        : "tick";
        out << kind;
        if (c.kind != CommandKind::tick) {
            out << " 0x" << std::hex << c.key_code << std::dec;
        }
        out << " " << c.count << ";";
    }
    return out.str();
}

std::string single_text(float v) {
    char buf[number_max];
    return std::string(buf, format_single(buf, v));
}

std::string double_text(double v) {
    char buf[number_max];
    return std::string(buf, format_double(buf, v));
}

std::string printf_text(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == sep) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

} // namespace

// --- Script reading -------------------------------------------------------------------------

TEST(TraceScript, GoodLinesGiveTheirCommands) {
    struct Case {
        std::string script;
        std::string commands;
    };
    const Case cases[] = {
        {"tick", "tick 1;"},
        {"tick 5", "tick 5;"},
        {"TiCk 3", "tick 3;"},
        {"key up", "key 0x26 1;"},
        {"key UP 3", "key 0x26 3;"},
        {"tap Esc", "tap 0x1b 1;"},
        {"tap pgdn 2\ntap PgUp", "tap 0x22 2;tap 0x21 1;"},
        {"key 0x2e", "key 0x2e 1;"},
        {"key 0X2E 2", "key 0x2e 2;"},
        {"key 46", "key 0x2e 1;"},
        {"key 007", "key 0x7 1;"}, // leading zeros are decimal, not octal
        {"key 4294967295", "key 0xffffffff 1;"},
        {"key 0xFFFFFFFF", "key 0xffffffff 1;"},
        {"key 0x00000000000000041", "key 0x41 1;"},
        {"key up 0\ntick 0", ""}, // a count of 0 does nothing
        {"  tick\t2   # two ticks", "tick 2;"},
        {"tick 2#no space before the comment", "tick 2;"},
        {"# only a comment\n\n   \n\t\n", ""},
        {"", ""},
        {"tick\r\nkey up\r\n", "tick 1;key 0x26 1;"}, // CR LF line ends
        {"tick\n\n\ntick 2\n", "tick 1;tick 2;"},
        {"tick 10000000000", "tick 10000000000;"}, // the largest count
        {"tick 000000000000000000000000000000007", "tick 7;"},
        {"\vtick\f", "tick 1;"},
        {"tick # " + std::string(100000, 'x'), "tick 1;"}, // comments may be of any length
        {"tick #" + std::string("\0\xff\xfe\x01", 4), "tick 1;"},
        {"tick" + std::string(4092, ' '), "tick 1;"}, // exactly the longest command part
    };
    for (const Case& c : cases) {
        std::vector<Command> commands;
        ScriptError error;
        EXPECT_TRUE(parse_script(c.script, commands, error))
            << quote_word(c.script) << ": line " << error.line << ": " << error.message;
        EXPECT_EQ(describe(commands), c.commands) << quote_word(c.script);
    }
}

TEST(TraceScript, EveryKeyNameInAnyCase) {
    for (std::size_t i = 0; i < key_name_count; ++i) {
        const KeyName& c = key_names[i];
        std::string upper(c.name);
        for (char& ch : upper) {
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        for (const std::string& name : {std::string(c.name), upper}) {
            std::uint32_t code = 0;
            std::string message;
            EXPECT_TRUE(parse_key(name, code, message)) << name << ": " << message;
            EXPECT_EQ(code, c.code) << name;
        }
    }
}

TEST(TraceScript, BadLinesNameTheLineAndTheFault) {
    struct Case {
        std::string script;
        std::uint64_t line;
        std::string message;
    };
    const std::string total =
        "the script asks for more than 10000000000 key events and ticks in all";
    const Case cases[] = {
        {"jump", 1, "unknown command 'jump' (expected key, tap or tick)"},
        {"tick\n# fine\nkey foo\ntick", 3, "unknown key name 'foo'"},
        {"key", 1, "missing key after 'key'"},
        {"TAP   # no key", 1, "missing key after 'TAP'"},
        {"tick 1 2", 1, "unexpected word '2' after the count"},
        {"key up 1 2 3", 1, "unexpected word '2' after the count"},
        {"tick -1", 1, "count '-1' is not a non-negative whole number"},
        {"tick +1", 1, "count '+1' is not a non-negative whole number"},
        {"tick 1.5", 1, "count '1.5' is not a non-negative whole number"},
        {"tick 1e3", 1, "count '1e3' is not a non-negative whole number"},
        {"tick 0x10", 1, "count '0x10' is not a non-negative whole number"},
        {"key up two", 1, "count 'two' is not a non-negative whole number"},
        {"tick 10000000001", 1, "count '10000000001' too large (at most 10000000000)"},
        {"tick 1000000000000000000000000000000", 1,
         "count '1000000000000000000000000000000' too large (at most 10000000000)"},
        {"tick 18446744073709551617", 1,
         "count '18446744073709551617' too large (at most 10000000000)"}, // 2^64 + 1 would wrap
        {"key 4294967296", 1, "key code '4294967296' does not fit 32 bits"},
        {"key 0x100000000", 1, "key code '0x100000000' does not fit 32 bits"},
        {"key 99999999999999999999999", 1,
         "key code '99999999999999999999999' does not fit 32 bits"},
        {"key 0x", 1, "bad key code '0x' (expected decimal or 0x hex digits)"},
        {"key 0xg1", 1, "bad key code '0xg1' (expected decimal or 0x hex digits)"},
        {"key 12a", 1, "bad key code '12a' (expected decimal or 0x hex digits)"},
        {"key -1", 1, "bad key code '-1' (expected decimal or 0x hex digits)"},
        {"key escape", 1, "unknown key name 'escape'"},
        {"tick\r\nbogus\r\n", 2, "unknown command 'bogus' (expected key, tap or tick)"},
        {std::string("tick\0", 5), 1, "unknown command 'tick\\x00' (expected key, tap or tick)"},
        {"\xff\xfe\x80", 1, "unknown command '\\xff\\xfe\\x80' (expected key, tap or tick)"},
        {"key 'up'", 1, "unknown key name '\\x27up\\x27'"},
        {std::string(100, 'a'), 1,
         "unknown command '" + std::string(40, 'a') + "...' (expected key, tap or tick)"},
        {"tick\n" + std::string(4097, ' ') + "tick", 2,
         "line too long (more than 4096 bytes before any comment)"},
        {"tick 4000000000\ntick 4000000000\ntick 4000000000\n", 3, total},
        {"tap up 5000000001", 1, total}, // a tap is two events
        {"tick 10000000000\nkey up", 2, total},
        {"tick 1\ntick 1\nthen", 3, "unknown command 'then' (expected key, tap or tick)"},
    };
    for (const Case& c : cases) {
        std::vector<Command> commands;
        ScriptError error;
        EXPECT_FALSE(parse_script(c.script, commands, error)) << quote_word(c.script);
        EXPECT_EQ(error.line, c.line) << quote_word(c.script);
        EXPECT_EQ(error.message, c.message) << quote_word(c.script);
    }
}

TEST(TraceScript, PiecesSplitAnywhereReadLikeTheWhole) {
    const std::string script = "tap up 5\r\nkey delete # rear slip\n\ntick 300\nkey 0x25 2\ntick";
    std::vector<Command> whole;
    ScriptError error;
    ASSERT_TRUE(parse_script(script, whole, error));
    for (std::size_t piece = 1; piece <= 7; ++piece) {
        ScriptReader reader;
        for (std::size_t at = 0; at < script.size(); at += piece) {
            std::size_t n = std::min(piece, script.size() - at);
            ASSERT_TRUE(read_script_bytes(reader, script.data() + at, n));
        }
        ASSERT_TRUE(finish_script(reader));
        EXPECT_EQ(describe(reader.commands), describe(whole)) << "pieces of " << piece;
        EXPECT_EQ(reader.total_work, 10u + 1 + 300 + 2 + 1);
    }
}

TEST(TraceScript, StopsAtTheFirstFault) {
    ScriptReader reader;
    const std::string first = "tick\nnope\n";
    EXPECT_FALSE(read_script_bytes(reader, first.data(), first.size()));
    const std::string more = "tick\nworse\n";
    EXPECT_FALSE(read_script_bytes(reader, more.data(), more.size()));
    EXPECT_FALSE(finish_script(reader));
    EXPECT_EQ(reader.error.line, 2u);
    EXPECT_EQ(reader.error.message, "unknown command 'nope' (expected key, tap or tick)");
}

TEST(TraceScript, CommandLimitCountsCommandsNotLines) {
    ScriptReader reader;
    reader.command_limit = 3;
    const std::string ok = "tick\n# comment\n\ntick 0\nkey up\ntap up\n";
    ASSERT_TRUE(read_script_bytes(reader, ok.data(), ok.size()));
    EXPECT_EQ(reader.commands.size(), 3u);
    const std::string over = "tick\n";
    EXPECT_FALSE(read_script_bytes(reader, over.data(), over.size()));
    EXPECT_EQ(reader.error.line, 7u);
    EXPECT_EQ(reader.error.message, "more than 3 commands");
}

TEST(TraceScript, AMillionLinesAreRead) {
    std::string script;
    for (int i = 0; i < 1000000; ++i) {
        script += (i % 2 == 0) ? "key up\n" : "tick\n";
    }
    std::vector<Command> commands;
    ScriptError error;
    ASSERT_TRUE(parse_script(script, commands, error)) << error.message;
    EXPECT_EQ(commands.size(), 1000000u);
}

TEST(TraceScript, RandomBytesGiveAFaultOrCommandsNeverACrash) {
    std::mt19937 random(2018);
    for (int round = 0; round < 2000; ++round) {
        std::string script(random() % 300, '\0');
        for (char& c : script) {
            // Mostly script-like bytes, with every other byte value mixed in.
            const char alphabet[] = "tickeyapu 0123456789x#\n\r\t";
            c = (random() % 4 == 0) ? static_cast<char>(random() % 256)
                                    : alphabet[random() % (sizeof alphabet - 1)];
        }
        std::vector<Command> commands;
        ScriptError error;
        if (parse_script(script, commands, error)) {
            std::uint64_t work = 0;
            for (const Command& c : commands) {
                EXPECT_GT(c.count, 0u);
                work += c.kind == CommandKind::tap ? 2 * c.count : c.count;
            }
            EXPECT_LE(work, max_total_work);
        } else {
            EXPECT_GE(error.line, 1u);
            EXPECT_FALSE(error.message.empty());
            for (char c : error.message) {
                EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "unprintable byte in " << error.message;
            }
        }
    }
}

TEST(TraceScript, InputEdges) {
    struct Case {
        const char* what;
        std::string script;
        bool ok;
        std::string result; // the commands, or "LINE: message"
    };
    const std::string bom = "\xEF\xBB\xBF";
    const std::string cr_alone =
        "a line ends in CR alone (old Mac line ends): save the script with LF or CR LF line ends";
    const Case cases[] = {
        {"a byte-order mark", bom + "tick 2\nkey up\n", true, "tick 2;key 0x26 1;"},
        {"only a byte-order mark", bom, true, ""},
        {"a mark before a comment", bom + "# c\ntick", true, "tick 1;"},
        {"a second mark is text", bom + bom + "tick", false,
         "1: unknown command '\\xef\\xbb\\xbftick' (expected key, tap or tick)"},
        {"a mark on line 2 is text", "tick\n" + bom + "tick", false,
         "2: unknown command '\\xef\\xbb\\xbftick' (expected key, tap or tick)"},
        {"half a mark", "\xEF\xBBtick", false,
         "1: unknown command '\\xef\\xbbtick' (expected key, tap or tick)"},
        {"half a mark and the end", "\xEF\xBB", false,
         "1: unknown command '\\xef\\xbb' (expected key, tap or tick)"},
        {"CR alone between lines", "tap up 5\rtick 100\r", false, "1: " + cr_alone},
        {"CR alone after good lines", "tick\r\ntick\n# note\rtick\n", false, "3: " + cr_alone},
        {"CR alone after a mark", bom + "tick\r\r\n", false, "1: " + cr_alone},
        {"CR at the very end", "tick\r", true, "tick 1;"},
        {"CR LF after a mark", bom + "tick\r\ntick 3\r\n", true, "tick 1;tick 3;"},
    };
    for (const Case& c : cases) {
        // Whole, and byte by byte, which splits the mark and CR LF between pieces.
        for (bool bytewise : {false, true}) {
            ScriptReader reader;
            bool ok = true;
            if (bytewise) {
                for (std::size_t i = 0; i < c.script.size() && ok; ++i) {
                    ok = read_script_bytes(reader, &c.script[i], 1);
                }
            } else {
                ok = read_script_bytes(reader, c.script.data(), c.script.size());
            }
            ok = ok && finish_script(reader);
            EXPECT_EQ(ok, c.ok) << c.what;
            EXPECT_EQ(ok ? describe(reader.commands)
                         : std::to_string(reader.error.line) + ": " + reader.error.message,
                      c.result)
                << c.what << (bytewise ? " (byte by byte)" : "");
        }
    }
}

TEST(TraceScript, ByteLimitCountsEveryByte) {
    // Blank lines and comments count, so endless empty input ends at the bound.
    const std::string text = "tick\n\n\n# c\n"; // 11 bytes
    ScriptReader exact;
    exact.byte_limit = text.size();
    ASSERT_TRUE(read_script_bytes(exact, text.data(), text.size()));
    EXPECT_TRUE(finish_script(exact));

    ScriptReader over;
    over.byte_limit = text.size() - 1;
    EXPECT_FALSE(read_script_bytes(over, text.data(), text.size()));
    EXPECT_EQ(over.error.message,
              "script longer than 10 bytes (blank lines and comments count too)");
    EXPECT_EQ(over.error.line, 4u);

    ScriptReader endless;
    endless.byte_limit = 1000;
    const std::string blank(64, '\n');
    int pieces = 0;
    while (read_script_bytes(endless, blank.data(), blank.size())) {
        ++pieces;
        ASSERT_LT(pieces, 100);
    }
    EXPECT_EQ(pieces, 15); // 15 * 64 = 960 bytes fit, the 16th piece goes past 1000
    EXPECT_EQ(endless.bytes, 1000u);
    EXPECT_EQ(max_script_bytes, 268435456u);
}

TEST(TraceScript, QuotedWordsArePrintableAndCut) {
    EXPECT_EQ(quote_word("up"), "'up'");
    EXPECT_EQ(quote_word(""), "''");
    EXPECT_EQ(quote_word("a\\b'c"), "'a\\x5cb\\x27c'");
    EXPECT_EQ(quote_word(std::string("\0\x7f\x1b", 3)), "'\\x00\\x7f\\x1b'");
    EXPECT_EQ(quote_word(std::string(40, 'z')), "'" + std::string(40, 'z') + "'");
    EXPECT_EQ(quote_word(std::string(41, 'z')), "'" + std::string(40, 'z') + "...'");
}

// --- Command line ---------------------------------------------------------------------------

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
        {{"--car", ""}, true, "0 0 0 0x0 - '' - -"},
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

// --- Numbers and CSV ------------------------------------------------------------------------

TEST(TraceNumbers, SignedZerosNanAndInfinity) {
    EXPECT_EQ(single_text(0.0f), "0");
    EXPECT_EQ(single_text(-0.0f), "-0");
    EXPECT_EQ(double_text(0.0), "0");
    EXPECT_EQ(double_text(-0.0), "-0");
    EXPECT_EQ(single_text(std::numeric_limits<float>::infinity()), "inf");
    EXPECT_EQ(single_text(-std::numeric_limits<float>::infinity()), "-inf");
    EXPECT_EQ(double_text(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(single_text(std::numeric_limits<float>::quiet_NaN()), "nan");
    EXPECT_EQ(single_text(-std::numeric_limits<float>::quiet_NaN()), "-nan");
    EXPECT_EQ(double_text(std::numeric_limits<double>::quiet_NaN()), "nan");
}

TEST(TraceNumbers, KnownTexts) {
    // Nine significant digits of the exact binary values, worked out by hand.
    EXPECT_EQ(single_text(0.1f), "0.100000001"); // 0.100000001490116...
    EXPECT_EQ(single_text(20.0f), "20");
    EXPECT_EQ(single_text(-1.5f), "-1.5");
    EXPECT_EQ(single_text(100000000.0f), "100000000");
    EXPECT_EQ(single_text(1e9f), "1e+09");                   // exponent 9: %g switches to e style
    EXPECT_EQ(single_text(0.0001f), "9.99999975e-05");       // 0.0000999999974737...
    EXPECT_EQ(single_text(0.00048828125f), "0.00048828125"); // 2^-11, exponent -4: fixed style
    EXPECT_EQ(single_text(16777216.0f), "16777216");
    EXPECT_EQ(single_text(3.40282347e38f), "3.40282347e+38");
    EXPECT_EQ(single_text(1.17549435e-38f), "1.17549435e-38");
    EXPECT_EQ(single_text(1.40129846e-45f), "1.40129846e-45"); // the least subnormal
    EXPECT_EQ(double_text(0.1), "0.10000000000000001");
    EXPECT_EQ(double_text(2.2250738585072014e-308), "2.2250738585072014e-308");
}

TEST(TraceNumbers, SameTextAsPrintf) {
    std::mt19937 random(42);
    auto check_single = [](float v) {
        ASSERT_EQ(single_text(v), printf_text("%.9g", v)) << std::hexfloat << v;
    };
    // Random bit patterns cover every magnitude; the decimal grid covers round numbers and
    // values whose ninth digit is followed by a five, where the rounding is decided.
    for (int i = 0; i < 300000; ++i) {
        std::uint32_t bits = static_cast<std::uint32_t>(random());
        float v;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isnan(v)) {
            continue; // the sign printf shows for a NaN differs between C libraries
        }
        check_single(v);
    }
    for (int i = -20000; i <= 20000; ++i) {
        check_single(static_cast<float>(i));
        check_single(static_cast<float>(i) * 0.001f);
        check_single(static_cast<float>(i) / 1024.0f);
        check_single(static_cast<float>(i) * 65536.0f);
    }
    for (float p = 1e-30f; p < 1e30f; p *= 10.0f) {
        for (float v : {p, std::nextafter(p, 0.0f), std::nextafter(p, 1e31f)}) {
            check_single(v);
            check_single(-v);
        }
    }
    for (int i = 0; i < 100000; ++i) {
        std::uint64_t bits = (static_cast<std::uint64_t>(random()) << 32) | random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isnan(v)) {
            continue; // the sign printf shows for a NaN differs between C libraries
        }
        ASSERT_EQ(double_text(v), printf_text("%.17g", v)) << std::hexfloat << v;
    }
}

TEST(TraceCsv, HeaderHasTheColumnsInOrder) {
    EXPECT_EQ(csv_header(),
              "tick,time,x,y,vx,vy,heading,angular_velocity,steer_angle,throttle,brake,front_slip,"
              "rear_slip,scale,forward_speed,lateral_speed,yaw_angle,sideslip,slip_front,"
              "slip_rear,lateral_front,lateral_rear,force_x,force_y,torque,trail_count\n");
}

TEST(TraceCsv, TimeIsTheExactDecimalOfHundredths) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0.00"},
        {1, "0.01"},
        {2, "0.02"},
        {3, "0.03"},
        {10, "0.10"},
        {99, "0.99"},
        {100, "1.00"},
        {101, "1.01"},
        {6000, "60.00"},
        {12345, "123.45"},
        {10000000000, "100000000.00"}, // the largest script's last tick
        {18446744073709551615u, "184467440737095516.15"},
    };
    for (const auto& c : cases) {
        char text[32];
        char* end = format_tick_time(text, c.first);
        EXPECT_EQ(std::string(text, end), c.second) << c.first;
    }
    // Against tick * 0.01 in double precision, which is what the column stands for: the
    // decimal reads back to the nearest double of tick / 100 for every tick of a long run.
    for (std::uint64_t tick = 0; tick < 2000000; tick += 7) {
        char text[32];
        *format_tick_time(text, tick) = '\0';
        ASSERT_EQ(std::strtod(text, nullptr), static_cast<double>(tick) / 100.0) << tick;
    }
}

TEST(TraceCsv, FirstRowAtRest) {
    // One tick at rest: nothing moves, every force is zero, the two lateral forces are negative
    // zeros (zero slip angles times -5), force_x a positive one, and the trail holds one point.
    auto state = started_state();
    std::vector<Command> commands;
    ScriptError error;
    ASSERT_TRUE(parse_script("tick", commands, error));
    run_commands(*state, commands, nullptr);
    char row[csv_row_max];
    std::size_t n = format_csv_row(row, 1, *state);
    EXPECT_EQ(std::string(row, n), "1,0.01,0,0,0,0,0,0,0,0,0,0,0,20,0,0,0,0,0,0,-0,-0,0,0,0,1\n");
}

TEST(TraceCsv, EveryFieldInItsColumnAndReadBackExactly) {
    auto state = started_state();
    // A distinct value in every field, with the awkward ones where the width is largest.
    state->car.position = {-1.17549435e-38f, 1.0f / 3.0f};
    state->car.velocity = {-3.40282347e38f, 2.5f};
    state->car.heading = -123456.789f;
    state->car.angular_velocity = 0.1f;
    state->car.steer_angle = -0.0f;
    state->car.throttle = 70.0f;
    state->car.brake = 100.0f;
    state->front_slip = true;
    state->rear_slip = false;
    state->scale = -3.0f;
    StepReport& r = state->report;
    r.forward_speed = 7.25f;
    r.lateral_speed = -1e-7f;
    r.yaw_angle = -2.2250738585072014e-308;
    r.sideslip = 1.0 / 3.0;
    r.slip_front = 6.283185307179586;
    r.slip_rear = -1e300;
    r.lateral_front = -14700.0f;
    r.lateral_rear = -0.0f;
    r.force_x = 9997.97754f;
    r.force_y = 1.5e-45f;
    r.torque = -29400.000000000004;
    state->trail.count = 199;
    char row[csv_row_max];
    std::size_t n = format_csv_row(row, 18446744073709551615u, *state);
    ASSERT_LE(n, csv_row_max);
    std::string text(row, n);
    ASSERT_EQ(text.back(), '\n');
    text.pop_back();
    std::vector<std::string> f = split(text, ',');
    ASSERT_EQ(f.size(), 26u) << text;
    EXPECT_EQ(f[1], "184467440737095516.15");
    f.erase(f.begin() + 1); // the fields below are numbered as before the time column
    auto single = [](const std::string& s) { return std::strtof(s.c_str(), nullptr); };
    auto same_single = [&](const std::string& s, float v) {
        float back = single(s);
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << s;
    };
    auto same_double = [&](const std::string& s, double v) {
        double back = std::strtod(s.c_str(), nullptr);
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << s;
    };
    EXPECT_EQ(f[0], "18446744073709551615");
    same_single(f[1], state->car.position.x);
    same_single(f[2], state->car.position.y);
    same_single(f[3], state->car.velocity.x);
    same_single(f[4], state->car.velocity.y);
    same_single(f[5], state->car.heading);
    same_single(f[6], state->car.angular_velocity);
    EXPECT_EQ(f[7], "-0");
    EXPECT_EQ(f[8], "70");
    EXPECT_EQ(f[9], "100");
    EXPECT_EQ(f[10], "1");
    EXPECT_EQ(f[11], "0");
    EXPECT_EQ(f[12], "-3");
    same_single(f[13], r.forward_speed);
    same_single(f[14], r.lateral_speed);
    same_double(f[15], r.yaw_angle);
    same_double(f[16], r.sideslip);
    same_double(f[17], r.slip_front);
    same_double(f[18], r.slip_rear);
    same_single(f[19], r.lateral_front);
    EXPECT_EQ(f[20], "-0");
    same_single(f[21], r.force_x);
    same_single(f[22], r.force_y);
    same_double(f[23], r.torque);
    EXPECT_EQ(f[24], "199");
}

TEST(TraceCsv, LongestRowFitsTheRoom) {
    // Every value at its widest: negative normal minima (15 and 24 characters) and a 20-digit
    // tick; the count stays within a 20-digit field too.
    auto state = started_state();
    const float fw = -1.17549435e-38f;
    const double dw = -2.2250738585072014e-308;
    for (std::size_t i = 0; i < state_field_count; ++i) {
        const StateField& f = state_fields[i];
        if (f.kind == FieldKind::single) {
            *f.single(*state) = fw;
        } else if (f.kind == FieldKind::double_precision) {
            *f.double_precision(*state) = dw;
        }
    }
    state->trail.count = trail_capacity;
    char row[csv_row_max];
    std::size_t n = format_csv_row(row, std::numeric_limits<std::uint64_t>::max(), *state);
    EXPECT_EQ(n, 20 + 1 + 22 + 16 * 16 + 5 * 25 + 2 * 2 + 3 + 1u); // the time: 21 and a comma
    EXPECT_LE(n, csv_row_max);
}

// --- Runs and output ------------------------------------------------------------------------

TEST(TraceRun, EscEndsTheRunAtItsEvent) {
    struct Case {
        const char* script;
        std::uint64_t ticks;
        bool quit;
        float throttle;
    };
    const Case cases[] = {
        {"key up\ntick\nkey esc\ntick 5\nkey up", 1, true, 10.0f},
        {"tap up\ntap esc 3\ntap up", 0, true, 20.0f},
        {"key esc 0\ntick 2", 2, false, 0.0f},
        {"tap up 2\ntick 3\nkey up", 3, false, 50.0f},
    };
    for (const Case& c : cases) {
        auto state = started_state();
        std::vector<Command> commands;
        ScriptError error;
        ASSERT_TRUE(parse_script(c.script, commands, error)) << c.script;
        RunResult result = run_commands(*state, commands, nullptr);
        EXPECT_EQ(result.ticks, c.ticks) << c.script;
        EXPECT_EQ(result.quit, c.quit) << c.script;
        EXPECT_EQ(state->car.throttle, c.throttle) << c.script;
        EXPECT_EQ(state->trail.count, c.ticks) << c.script;
    }
}

TEST(TraceRun, RowsAfterEveryTick) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    OutputBuffer out;
    open_output(out, file);
    auto state = started_state();
    std::vector<Command> commands;
    ScriptError error;
    ASSERT_TRUE(parse_script("tick 2\ntap up 5\ntick 3", commands, error));
    RunResult result = run_commands(*state, commands, &out);
    ASSERT_TRUE(finish_output(out));
    EXPECT_EQ(result.ticks, 5u);
    std::vector<std::string> lines = split(contents(file), '\n');
    std::fclose(file);
    ASSERT_EQ(lines.size(), 7u); // header, five rows and the empty rest after the last newline
    EXPECT_EQ(lines[0] + "\n", csv_header());
    for (std::size_t i = 1; i <= 5; ++i) {
        std::vector<std::string> f = split(lines[i], ',');
        ASSERT_EQ(f.size(), 26u);
        EXPECT_EQ(f[0], std::to_string(i));
        EXPECT_EQ(f[1], "0.0" + std::to_string(i)); // time
        EXPECT_EQ(f[9], i <= 2 ? "0" : "100");      // throttle
        EXPECT_EQ(f[25], std::to_string(i));        // trail count
    }
    EXPECT_EQ(lines[6], "");
}

// What after_tick sees: the ticks in order, and the frame as it stands after each.
struct SeenFrames {
    std::vector<std::uint64_t> ticks;
    std::vector<std::string> last; // the last frame's operations
    std::uint64_t stop_at = 0;     // after_tick fails at this tick (0: never)
};

bool see_frame(void* context, const DrawingSurface& frame, std::uint64_t tick) {
    SeenFrames& seen = *static_cast<SeenFrames*>(context);
    seen.ticks.push_back(tick);
    seen.last = describe_all(frame.ops);
    return tick != seen.stop_at;
}

TEST(TraceRun, TicksWithFramesRunAsTheTimerEvent) {
    std::vector<Command> commands;
    ScriptError error;
    ASSERT_TRUE(parse_script("tap up 5\ntick 2\ntap right 3\ntick 3\ntap left\n", commands, error));
    EXPECT_EQ(script_ticks(commands), 5u);

    auto state = started_state();
    TickFrames frames;
    frames.width = 640;
    frames.height = 480;
    SeenFrames seen;
    frames.after_tick = see_frame;
    frames.context = &seen;
    RunResult result = run_commands(*state, commands, nullptr, frames);
    EXPECT_EQ(result.ticks, 5u);
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(seen.ticks, (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));

    // The same drive by plain ticks, then a clear and the frame drawn after the fifth tick:
    // the key events after it (tap left) are not in the picture.
    auto plain = started_state();
    ASSERT_TRUE(parse_script("tap up 5\ntick 2\ntap right 3\ntick 3\n", commands, error));
    run_commands(*plain, commands, nullptr);
    DrawingSurface expected;
    clear_white(expected);
    draw_frame(*plain, expected, 640, 480);
    EXPECT_EQ(describe_all(frames.frame.ops), describe_all(expected.ops));
    EXPECT_EQ(seen.last, describe_all(expected.ops));
    ASSERT_FALSE(frames.frame.ops.empty());
    EXPECT_EQ(frames.frame.ops.front().kind, DrawKind::clear);
    EXPECT_NE(state->car.steer_angle, plain->car.steer_angle); // the tap left did run

    // A receiver that fails stops the run at that tick.
    auto stopped = started_state();
    SeenFrames failing;
    failing.stop_at = 2;
    frames.context = &failing;
    ASSERT_TRUE(parse_script("tick 10\n", commands, error));
    result = run_commands(*stopped, commands, nullptr, frames);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.ticks, 2u);
    EXPECT_EQ(stopped->trail.count, 2u);
}

TEST(TraceRun, AFrameOnlyAtTheEndIsTheFrameOfEveryTickRun) {
    // Key events after the last tick, a run to its end and a run ended by Esc.
    for (const char* script : {"tap up 5\ntick 2\ntap right 3\ntick 3\ntap left\n",
                               "tick 4\ntap up\ntick 2\ntap left\nkey esc\ntick 9\n"}) {
        std::vector<Command> commands;
        ScriptError error;
        ASSERT_TRUE(parse_script(script, commands, error));
        auto every = started_state();
        auto last = started_state();
        TickFrames all;
        TickFrames end;
        all.width = end.width = 640;
        all.height = end.height = 480;
        end.every_tick = false;
        const RunResult a = run_commands(*every, commands, nullptr, all);
        const RunResult b = run_commands(*last, commands, nullptr, end);
        EXPECT_EQ(a.ticks, b.ticks) << script;
        EXPECT_EQ(a.quit, b.quit) << script;
        EXPECT_EQ(describe_all(end.frame.ops), describe_all(all.frame.ops)) << script;
        EXPECT_EQ(last->car.steer_angle, every->car.steer_angle) << script;
    }
}

TEST(TraceRun, FrameOfTheEndState) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    OutputBuffer out;
    open_output(out, file);
    auto state = started_state();
    tick(*state);
    write_frame(*state, 800, 600, out);
    ASSERT_TRUE(finish_output(out));
    std::string text = contents(file);
    std::fclose(file);
    // At rest at the origin the car is at the centre of an 800 x 600 view; the body is
    // 3 m x 1.5 m at 20 pixels per metre: 30 pixels either side vertically, 15 horizontally.
    for (const char* line : {"line 385 270 415 270 0x0000a0\n", "line 415 270 415 330 0x0000a0\n",
                             "line 415 330 385 330 0x0000a0\n", "line 385 330 385 270 0x0000a0\n",
                             "text 10 20 410 210 \"scale 20.0 pixels/m <PGUP,PGDN>\"\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
    }
}

TEST(TraceOutput, TextLongerThanTheBufferArrivesWhole) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    OutputBuffer out;
    open_output(out, file);
    std::string big;
    for (std::size_t i = 0; big.size() < 2 * output_buffer_bytes + 123; ++i) {
        big += std::to_string(i) + "\n";
    }
    output_text(out, "head\n");
    output_text(out, big);
    char* room = output_room(out, 4);
    ASSERT_NE(room, nullptr);
    std::memcpy(room, "end\n", 4);
    output_commit(out, 4);
    ASSERT_TRUE(finish_output(out));
    EXPECT_EQ(contents(file), "head\n" + big + "end\n");
    std::fclose(file);
}

TEST(TraceOutput, AFullDeviceIsAFailureWithItsReason) {
#ifdef _WIN32
    GTEST_SKIP() << "no /dev/full on this system";
#endif
    std::FILE* file = std::fopen("/dev/full", "wb");
    if (file == nullptr) {
        GTEST_SKIP() << "no /dev/full on this system";
    }
    OutputBuffer out;
    open_output(out, file);
    auto state = started_state();
    std::vector<Command> commands;
    ScriptError error;
    ASSERT_TRUE(parse_script("tick 100000000", commands, error));
    RunResult result = run_commands(*state, commands, &out);
    // The run stops at the first failed write instead of ticking on for nothing.
    EXPECT_LT(result.ticks, 100000u);
    EXPECT_FALSE(finish_output(out));
    EXPECT_EQ(out.error, ENOSPC);
    std::fclose(file);
}
