// The car file: the car-type parameters read from a TOML file. Portable.
//
// The file holds, at its top level and in any order, keys named as the fields of CarType, each
// a number in SI units (metres, kg, kg*m^2):
//
//     mass = 1500.0      # kg
//     wheelbase = 2      # m; integers are numbers too
//
// Tables (such as [car]) and dotted keys are not part of the format: their first part is an
// unknown key. Every value must be finite and in its key's range: most must be greater than
// zero, the drawing-only sizes too (one rule for every length, and a body or wheel of zero width
// would be drawn as a line); the resistances and the grip while slipping may be zero, and the
// front axle's load share lies strictly between 0 and 1. A float field's TOML float is read
// from its own digits to the nearest float (ties to even), not through a double (whose rounding
// could land on a midpoint between two floats the digits lie beyond); every value that rounds to
// a finite float is taken, up to just below FLT_MAX plus half its last place. A double field
// takes the TOML float as toml++ reads it. A TOML integer is converted straight from its 64-bit
// value the same way. A value that is positive but becomes zero as a float is rejected where
// zero is; a zero is stored as +0.
// Characters outside ASCII are allowed in comments only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sim/state.h"

namespace rollvex {

// The values a key accepts, besides being finite.
enum class CarKeyRange {
    positive,     // above zero: lengths, mass, inertia, stiffness, limit, traction
    non_negative, // zero too: a car without resistance coasts, an axle may lose all grip
    fraction,     // strictly between 0 and 1: a share of the weight
};

// The key of each CarType field in the file, with its unit and meaning. Exactly one of single
// and wide names the field, by its precision.
struct CarFileKey {
    const char* name;
    const char* unit;
    const char* meaning;
    CarKeyRange range;
    float CarType::*single;
    double CarType::*wide;
};

extern const CarFileKey car_file_keys[];
extern const std::size_t car_file_key_count;

// A key's field of type, widened to double.
double car_key_value(const CarFileKey& key, const CarType& type);

// Whether a finite value lies in the key's range.
bool car_key_in_range(CarKeyRange range, double value);

// Largest car file read, in bytes: far more than the keys and their comments need, and a
// bound on what a wrong path (a device, a large log) can make the tool read.
constexpr std::size_t car_file_max_bytes = 1 << 20;

// Bounds of the file's form, far beyond what a car file has (single-word keys at the top level,
// plain numbers): the parts of a dotted key, and arrays and tables (headers, inline tables)
// nested in one another. Both are read by recursion, so a file beyond them is refused unparsed.
constexpr std::size_t car_file_max_key_parts = 32;
constexpr std::size_t car_file_max_nesting = 32;

// Reads the file at path and sets the fields of type it names; the others keep their values (the
// caller passes the defaults). On any fault type is left as it was, and message says what and
// where: "PATH:LINE: KEY: ..." for a bad value, "PATH:LINE: unknown key 'KEY' ..." and
// "PATH:LINE:COLUMN: TOML syntax error: ...", "PATH:LINE:COLUMN: a character outside ASCII
// ...", "... a key of more than N dotted parts ..." or "... nested more than N deep" for the
// file's form, "cannot open PATH: ..." and "cannot read PATH: ..." for the file
// itself.
bool load_car_file(const std::string& path, CarType& type, std::string& message);

// One parameter given by its key outside a file, checked by the same rules as a file's value
// (a double as a TOML float, an int64 as a TOML integer). On a fault type is left as it was and
// message is "KEY: ..." for a bad value, "unknown key 'KEY' (the keys: ...)" for a bad key.
bool set_car_parameter(CarType& type, std::string_view key, double value, std::string& message);
bool set_car_parameter(CarType& type, std::string_view key, std::int64_t value,
                       std::string& message);

} // namespace rollvex
