// Tests of the car file's reader: good and bad files written to a folder of their own, the
// exact messages with file, line and key, and the sample file in examples/.
#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "drive/car_file.h"
#include "sim/state.h"

using namespace rollvex;

namespace {

namespace fs = std::filesystem;

const char* const key_list =
    "wheelbase, cg_to_front_axle, cg_to_rear_axle, mass, inertia, body_length, body_width, "
    "wheel_length, wheel_width, front_load_share, cornering_front, cornering_rear, lateral_limit, "
    "traction_per_unit, rolling_resistance, drag, slipping_grip";

// A car type unlike the defaults in every field, so that a field the file does not name is seen
// to keep what the caller passed.
CarType marked_type() {
    CarType t;
    t.wheelbase = 2.25f;
    t.cg_to_front_axle = 1.25f;
    t.cg_to_rear_axle = 1.125f;
    t.mass = 999.0f;
    t.inertia = 888.0f;
    t.body_length = 4.5f;
    t.body_width = 1.75f;
    t.wheel_length = 0.625f;
    t.wheel_width = 0.375f;
    t.lateral_limit = 1.75f;
    t.traction_per_unit = 90.0f;
    t.slipping_grip = 0.25f;
    t.front_load_share = 0.625;
    t.cornering_front = 4.5;
    t.cornering_rear = 6.25;
    t.rolling_resistance = 20.5;
    t.drag = 3.5;
    return t;
}

// The fields of CarType, listed here rather than taken from the reader's own key table, so that
// a key missing from it or bound to the wrong field shows.
struct Field {
    const char* name;
    float CarType::*single;
    double CarType::*wide;
};
const Field fields[] = {
    {"wheelbase", &CarType::wheelbase, nullptr},
    {"cg_to_front_axle", &CarType::cg_to_front_axle, nullptr},
    {"cg_to_rear_axle", &CarType::cg_to_rear_axle, nullptr},
    {"mass", &CarType::mass, nullptr},
    {"inertia", &CarType::inertia, nullptr},
    {"body_length", &CarType::body_length, nullptr},
    {"body_width", &CarType::body_width, nullptr},
    {"wheel_length", &CarType::wheel_length, nullptr},
    {"wheel_width", &CarType::wheel_width, nullptr},
    {"lateral_limit", &CarType::lateral_limit, nullptr},
    {"traction_per_unit", &CarType::traction_per_unit, nullptr},
    {"slipping_grip", &CarType::slipping_grip, nullptr},
    {"front_load_share", nullptr, &CarType::front_load_share},
    {"cornering_front", nullptr, &CarType::cornering_front},
    {"cornering_rear", nullptr, &CarType::cornering_rear},
    {"rolling_resistance", nullptr, &CarType::rolling_resistance},
    {"drag", nullptr, &CarType::drag},
};

template <typename T> std::uint64_t bits_of(T v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof v);
    return bits;
}

// Field by field, bit for bit (a value and its sign).
void expect_same_type(const CarType& want, const CarType& got, const std::string& where) {
    static_assert(sizeof(CarType) == 12 * sizeof(float) + 5 * sizeof(double),
                  "a CarType field this test does not list");
    for (const Field& f : fields) {
        std::uint64_t a = f.single ? bits_of(want.*(f.single)) : bits_of(want.*(f.wide));
        std::uint64_t b = f.single ? bits_of(got.*(f.single)) : bits_of(got.*(f.wide));
        double shown = f.single ? double{got.*(f.single)} : got.*(f.wide);
        EXPECT_EQ(a, b) << where << ": " << f.name << " is " << shown;
    }
}

// A folder of its own under the system's temporary folder, removed afterwards.
class CarFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        for (int attempt = 0; attempt < 100 && folder_.empty(); ++attempt) {
            fs::path candidate =
                fs::temp_directory_path() / ("rollvex-car-file-" + std::to_string(random()));
            std::error_code error;
            if (fs::create_directory(candidate, error)) {
                folder_ = candidate;
            }
        }
        ASSERT_FALSE(folder_.empty()) << "no temporary folder";
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(folder_, error);
    }

    std::string write(const std::string& name, const std::string& text) {
        fs::path path = folder_ / name;
        std::ofstream out(path, std::ios::binary);
        out << text;
        out.close();
        EXPECT_TRUE(out.good()) << "cannot write " << path;
        return path.string();
    }

    fs::path folder_;
};

struct GoodCase {
    const char* label;
    const char* text;
    void (*change)(CarType&); // what the file changes in marked_type()
};

const GoodCase good_cases[] = {
    {"empty file", "", [](CarType&) {}},
    {"comments and blank lines only", "# a car\n\n   # nothing set\n", [](CarType&) {}},
    {"every key, in another order",
     "wheel_width = 0.25\nwheel_length = 0.5\nbody_width = 2.0\nbody_length = 5.0\n"
     "inertia = 2500.0\nmass = 1200.0\ncg_to_rear_axle = 1.5\ncg_to_front_axle = 1.25\n"
     "wheelbase = 2.75\n",
     [](CarType& t) {
         t = CarType{2.75f, 1.25f, 1.5f, 1200.0f, 2500.0f, 5.0f, 2.0f, 0.5f, 0.25f};
         // The tyre and drive keys, which the file leaves out, keep the caller's values.
         const CarType marked = marked_type();
         t.lateral_limit = marked.lateral_limit;
         t.traction_per_unit = marked.traction_per_unit;
         t.slipping_grip = marked.slipping_grip;
         t.front_load_share = marked.front_load_share;
         t.cornering_front = marked.cornering_front;
         t.cornering_rear = marked.cornering_rear;
         t.rolling_resistance = marked.rolling_resistance;
         t.drag = marked.drag;
     }},
    // The tyre and drive keys: a double field keeps the file's double as it is, an integer
    // there is converted as a double; the resistances and the slipping grip may be zero, and a
    // -0 is stored as +0 (a -0 resistance would flip the sign of a zero force).
    {"the tyre and drive keys at their precision",
     "front_load_share = 0.1\ncornering_front = 7\ncornering_rear = 1e-300\n"
     "lateral_limit = 0.1\ntraction_per_unit = 250\nrolling_resistance = 0\ndrag = -0.0\n"
     "slipping_grip = -0.0\n",
     [](CarType& t) {
         t.front_load_share = 0.1;
         t.cornering_front = 7.0;
         t.cornering_rear = 1e-300;
         t.lateral_limit = static_cast<float>(0.1);
         t.traction_per_unit = 250.0f;
         t.rolling_resistance = 0.0;
         t.drag = 0.0;
         t.slipping_grip = 0.0f;
     }},
    // Where zero is allowed, a value below half the smallest float is zero as a float.
    {"a float that may be zero, below the smallest float", "slipping_grip = 1e-50\n",
     [](CarType& t) { t.slipping_grip = 0.0f; }},
    {"one key: the others keep the caller's values", "mass = 1200.5 # kg\n",
     [](CarType& t) { t.mass = 1200.5f; }},
    {"integers, signs, underscores, hex and exponents",
     "mass = +1_500\ninertia = 0x5DC\nwheelbase = 3e0\nbody_length = 4.5E+0\n",
     [](CarType& t) {
         t.mass = 1500.0f;
         t.inertia = 1500.0f;
         t.wheelbase = 3.0f;
         t.body_length = 4.5f;
     }},
    {"quoted keys, tabs and CRLF line ends", "\"mass\" = 1234\r\n\t'wheel_width'\t=\t0.5\r\n",
     [](CarType& t) {
         t.mass = 1234.0f;
         t.wheel_width = 0.5f;
     }},
    {"a byte-order mark", "\xEF\xBB\xBFmass = 1600\n", [](CarType& t) { t.mass = 1600.0f; }},
    // Outside ASCII in comments only; quotes in a comment start no string.
    {"comments outside ASCII",
     "# Ma\xC3\x9F\xC3\xA9\ninertia = 1300 # kg\xC2\xB7m\xC2\xB2, ''' not a string\n"
     "mass = 1234 # \xC3\xBC \" \xC3\xBC\n",
     [](CarType& t) {
         t.inertia = 1300.0f;
         t.mass = 1234.0f;
     }},
    // Single precision as the cast makes it: 0.1 to the nearest float; 16777217 (2^24 + 1)
    // halfway between two floats, to the even one; 2^60 + 2^36 + 1 straight from the integer
    // rounds up to 2^60 + 2^37, where going through a double first would round twice and give
    // 2^60.
    {"rounding to single precision",
     "body_width = 0.1\nmass = 16777217\ninertia = 16777217.0\nwheelbase = 1152921573326323713\n",
     [](CarType& t) {
         t.body_width = static_cast<float>(0.1);
         t.mass = 16777216.0f;
         t.inertia = 16777216.0f;
         t.wheelbase = 1152921642045800448.0f;
     }},
    // Every value that rounds to a finite float: FLT_MAX as printed, and up to just below the
    // midpoint between FLT_MAX and 2^128 (3.4028235677973366e38); the smallest positive float
    // from just above half of it.
    {"the float range's ends: largest and smallest positive",
     "mass = 3.4028235e38\ninertia = 3.402823466385289e38\nwheelbase = 3.4028235677973e38\n"
     "wheel_width = 1.401298464324817e-45\nbody_width = 7.1e-46\n",
     [](CarType& t) {
         t.mass = FLT_MAX;
         t.inertia = FLT_MAX;
         t.wheelbase = FLT_MAX;
         t.wheel_width = FLT_TRUE_MIN;
         t.body_width = FLT_TRUE_MIN;
     }},
    // The digits straight to single precision: 1 + 2^-24 + 1e-25 lies just above the midpoint
    // between 1 and the next float, so it rounds up; through a double it would land on the
    // midpoint itself and round to even, to 1. Underscores and signs in floats; a float after
    // a byte-order mark, whose columns start after it.
    {"floats read from their own digits",
     "\xEF\xBB\xBFmass = 1.0000000596046447753906251\ninertia = +1_2.5_0e+0_1\n",
     [](CarType& t) {
         t.mass = 1.00000011920928955078125f;
         t.inertia = 125.0f;
     }},
};

TEST_F(CarFileTest, GoodFilesSetTheKeysTheyNameAndNothingElse) {
    int n = 0;
    for (const GoodCase& c : good_cases) {
        std::string path = write("good" + std::to_string(n++) + ".toml", c.text);
        CarType got = marked_type();
        CarType want = marked_type();
        c.change(want);
        std::string message;
        EXPECT_TRUE(load_car_file(path, got, message)) << c.label << ": " << message;
        expect_same_type(want, got, c.label);
    }
}

struct BadCase {
    const char* text;
    const char* message; // after "PATH:"
};

const BadCase bad_cases[] = {
    // Keys the format does not have, tables among them.
    {"mass = 1\nmasss = 2\n", "2: unknown key 'masss'"},
    {"mass = 1\n\n[car]\nmass = 2\n", "3: unknown key 'car'"},
    {"car.mass = 1500\n", "1: unknown key 'car'"},
    {"Mass = 1500\n", "1: unknown key 'Mass'"},
    {"\"ma\\u00DFe\" = 1\n", "1: unknown key 'ma\\xc3\\x9fe'"},
    // Values that are not numbers.
    {"mass = \"1500\"\n", "1: mass: not a number (a string)"},
    {"\n\ninertia = true\n", "3: inertia: not a number (a boolean)"},
    {"wheelbase = [2.0]\n", "1: wheelbase: not a number (an array)"},
    {"body_width = { w = 1 }\n", "1: body_width: not a number (a table)"},
    {"wheel_length = 2018-01-01\n", "1: wheel_length: not a number (a date)"},
    {"wheel_width = 07:00:00\n", "1: wheel_width: not a number (a time)"},
    {"mass = 2018-01-01T07:00:00Z\n", "1: mass: not a number (a date-time)"},
    // Not finite, not positive.
    {"mass = inf\n", "1: mass: inf is not finite"},
    {"mass = -inf\n", "1: mass: -inf is not finite"},
    {"inertia = nan\n", "1: inertia: nan is not finite"},
    {"mass = 0\n", "1: mass: 0 is not positive"},
    {"inertia = -1500\n", "1: inertia: -1500 is not positive"},
    {"wheelbase = 0.0\n", "1: wheelbase: 0 is not positive"},
    {"cg_to_front_axle = -0.0\n", "1: cg_to_front_axle: -0 is not positive"},
    {"cg_to_rear_axle = -1.5\n", "1: cg_to_rear_axle: -1.5 is not positive"},
    {"body_width = 0\n", "1: body_width: 0 is not positive"},
    {"wheel_width = -0.3\n", "1: wheel_width: -0.3 is not positive"},
    {"cornering_front = 0\n", "1: cornering_front: 0 is not positive"},
    {"cornering_rear = -5.2\n", "1: cornering_rear: -5.2 is not positive"},
    {"lateral_limit = 0.0\n", "1: lateral_limit: 0 is not positive"},
    {"traction_per_unit = -100\n", "1: traction_per_unit: -100 is not positive"},
    {"rolling_resistance = -1\n", "1: rolling_resistance: -1 is negative"},
    {"drag = -1e-300\n", "1: drag: -1e-300 is negative"},
    {"slipping_grip = -0.5\n", "1: slipping_grip: -0.5 is negative"},
    {"front_load_share = 1\n", "1: front_load_share: 1 is not between 0 and 1 (both excluded)"},
    {"front_load_share = 0.0\n", "1: front_load_share: 0 is not between 0 and 1 (both excluded)"},
    {"front_load_share = 1.5\n", "1: front_load_share: 1.5 is not between 0 and 1 (both excluded)"},
    {"front_load_share = nan\n", "1: front_load_share: nan is not finite"},
    // Beyond single precision: above FLT_MAX, and positive but below half the smallest float.
    {"mass = 1e39\n", "1: mass: 1e+39 does not fit a float (the largest is 3.4028235e+38)"},
    {"mass = 3.40282356779734e38\n",
     "1: mass: 3.40282356779734e+38 does not fit a float (the largest is 3.4028235e+38)"},
    {"body_length = 1e-50\n", "1: body_length: 1e-50 is zero as a float (at least 1e-45)"},
    {"body_length = 7e-46\n", "1: body_length: 7e-46 is zero as a float (at least 1e-45)"},
    // Outside ASCII anywhere but in a comment: in a value, a key or a string (a '#' in a string
    // starts no comment).
    {"mass = 1500 \xC3\xA9\n", "1:13: a character outside ASCII (only comments may have them)"},
    {"\xC2\xA7 = 1\n", "1:1: a character outside ASCII (only comments may have them)"},
    {"mass = 1\ns = \"\"\"\\\n\xC2\xA7\"\"\"\n",
     "3:1: a character outside ASCII (only comments may have them)"},
    {"s = \"a\\\"#\xC3\xA9\"\n", "1:10: a character outside ASCII (only comments may have them)"},
    {"s = '''\n# \xC3\xA9'''\n", "2:3: a character outside ASCII (only comments may have them)"},
    // The first fault in the file is reported, whatever the keys' sort order.
    {"wheelbase = -2\nmass = \"heavy\"\nzzz = 1\n", "1: wheelbase: -2 is not positive"},
    {"mass = 1200\nzzz = 1\naaa = 2\n", "2: unknown key 'zzz'"},
};

TEST_F(CarFileTest, BadValuesAndKeysNameTheFileLineAndKeyAndChangeNothing) {
    int n = 0;
    for (const BadCase& c : bad_cases) {
        std::string path = write("bad" + std::to_string(n++) + ".toml", c.text);
        CarType got = marked_type();
        std::string message;
        EXPECT_FALSE(load_car_file(path, got, message)) << c.text;
        std::string want = path + ":" + c.message;
        if (want.find("unknown key") != std::string::npos) {
            want += std::string(" (the keys, at the top level: ") + key_list + ")";
        }
        EXPECT_EQ(want, message) << c.text;
        expect_same_type(marked_type(), got, c.text);
    }
}

// The parser's own words are its own; the place and the kind of fault are ours.
TEST_F(CarFileTest, SyntaxErrorsNameTheFileLineAndColumn) {
    struct Case {
        const char* text;
        const char* place; // LINE:COLUMN
    };
    const Case cases[] = {
        {"mass = = 3\n", "1:8"},
        {"mass = 1500\nmass = 1600\n", "2:8"},
        {"mass = 1500\n\ninertia 1500\n", "3:9"},
        {"mass = 15 00\n", "1:11"},
        {"mass = 1500\n[car\n", "2:5"},
        {"mass = 1 # \xFF\n", "1:11"}, // not UTF-8, in a comment
        {"[/car]\nmass = 1\n", "1:2"},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string path = write("syntax" + std::to_string(n++) + ".toml", c.text);
        CarType got = marked_type();
        std::string message;
        EXPECT_FALSE(load_car_file(path, got, message)) << c.text;
        std::string prefix = path + ":" + c.place + ": TOML syntax error: ";
        EXPECT_EQ(prefix, message.substr(0, prefix.size())) << c.text;
        EXPECT_GT(message.size(), prefix.size()) << "no description: " << c.text;
        expect_same_type(marked_type(), got, c.text);
    }
}

// The parser reads dotted keys and nested arrays and tables by recursion: at the bounds the file
// reaches it (and is refused for what it holds), beyond them it is refused unparsed, however
// long. Dots, brackets and braces in strings and comments are not counted.
TEST_F(CarFileTest, KeysOfManyPartsAndDeepNestingAreRefusedBeforeParsing) {
    auto repeat = [](const std::string& s, std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) {
            out += s;
        }
        return out;
    };
    const std::size_t parts = car_file_max_key_parts;
    const std::size_t depth = car_file_max_nesting;
    const std::string many_parts = "a" + repeat(".a", parts) + " = 1\n";
    struct Case {
        std::string text;
        std::string message; // after "PATH:"
    };
    const Case cases[] = {
        {"a" + repeat(".a", parts - 1) + " = 1\n", "1: unknown key 'a'"},
        {many_parts, "1:" + std::to_string(2 * parts) + ": a key of more than " +
                         std::to_string(parts) +
                         " dotted parts (a car file's keys are single "
                         "words)"},
        // The fault's size: 35,000 parts, a stack overflow for the parser.
        {"mass = 1\n" + repeat("a.", 35000) + "a = 1\n",
         "2:" + std::to_string(2 * parts) + ": a key of more than " + std::to_string(parts) +
             " dotted parts (a car file's keys are single words)"},
        {"[" + repeat("b.", parts - 1) + "b]\n", "1: unknown key 'b'"},
        {"x = 1\n[" + repeat("b.", parts) + "b]\n",
         "2:" + std::to_string(2 * parts + 1) + ": a key of more than " + std::to_string(parts) +
             " dotted parts (a car file's keys are single words)"},
        {"wheelbase = " + repeat("[", depth) + repeat("]", depth) + "\n",
         "1: wheelbase: not a number (an array)"},
        {"wheelbase = " + repeat("[", depth + 1) + repeat("]", depth + 1) + "\n",
         "1:" + std::to_string(13 + depth) + ": arrays and tables nested more than " +
             std::to_string(depth) + " deep"},
        {"t = " + repeat("{a = ", depth + 1) + "1" + repeat("}", depth + 1) + "\n",
         "1:" + std::to_string(5 + 5 * depth) + ": arrays and tables nested more than " +
             std::to_string(depth) + " deep"},
        // Across lines, arrays still nest; the closing brackets bring the depth back.
        {"v = [\n" + repeat("[\n", depth - 1) + repeat("]\n", depth) + "w = [[[1]]]\n",
         "1: unknown key 'v'"},
        {"s = '" + repeat(".[{", 200) + "' # " + repeat(".[{", 200) + "\n", "1: unknown key 's'"},
        {"s = \"\"\"\n" + repeat("a.", 200) + "\n\"\"\"\n", "1: unknown key 's'"},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string path = write("bounds" + std::to_string(n++) + ".toml", c.text);
        CarType got = marked_type();
        std::string message;
        EXPECT_FALSE(load_car_file(path, got, message)) << c.message;
        std::string want = path + ":" + c.message;
        if (want.find("unknown key") != std::string::npos) {
            want += std::string(" (the keys, at the top level: ") + key_list + ")";
        }
        EXPECT_EQ(want, message);
        expect_same_type(marked_type(), got, c.message);
    }
}

TEST_F(CarFileTest, FilesThatCannotBeReadAreNamedWithTheReason) {
    CarType got = marked_type();
    std::string message;

    EXPECT_FALSE(load_car_file("", got, message));
    EXPECT_EQ("the car file's name is empty", message);

    std::string missing = (folder_ / "missing.toml").string();
    EXPECT_FALSE(load_car_file(missing, got, message));
    EXPECT_EQ("cannot open " + missing + ": " + std::strerror(ENOENT), message);

    // A folder cannot be read as a file (POSIX opens it and fails the read, Windows fails the
    // open).
    std::string folder = folder_.string();
    EXPECT_FALSE(load_car_file(folder, got, message));
    EXPECT_TRUE(message.rfind("cannot open " + folder + ": ", 0) == 0 ||
                message.rfind("cannot read " + folder + ": ", 0) == 0)
        << message;
    expect_same_type(marked_type(), got, "unreadable files");
}

TEST_F(CarFileTest, SizeLimitAdmitsExactlyTheLargestFile) {
    // A comment line of the limit's size less its "#" and newline, then a key: the whole file
    // is the limit, or one byte more.
    std::string tail = "\nmass = 1200\n";
    std::string fill(car_file_max_bytes - tail.size() - 1, 'x');
    std::string at_limit = write("at_limit.toml", "#" + fill + tail);
    CarType got = marked_type();
    std::string message;
    EXPECT_TRUE(load_car_file(at_limit, got, message)) << message;
    EXPECT_EQ(1200.0f, got.mass);

    std::string over = write("over.toml", "#x" + fill + tail);
    got = marked_type();
    EXPECT_FALSE(load_car_file(over, got, message));
    EXPECT_EQ("cannot read " + over + ": larger than " + std::to_string(car_file_max_bytes) +
                  " bytes, not a car file",
              message);
    expect_same_type(marked_type(), got, "over the limit");
}

// The sample file names every key with the built-in value: loaded over an all-zero type it gives
// exactly the default car.
TEST(CarFileExample, GivesExactlyTheDefaultCarType) {
    CarType got; // all zero
    std::string message;
    ASSERT_TRUE(load_car_file(ROLLVEX_EXAMPLES_DIR "/car.toml", got, message)) << message;
    CarType want;
    load_default_car_type(want);
    expect_same_type(want, got, "examples/car.toml");
}

} // namespace
