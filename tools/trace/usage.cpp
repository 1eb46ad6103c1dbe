// The trace tool's --help text: options, script language, limits, columns and exit statuses.
#include <string>

#include "tools/trace/options.h"
#include "tools/trace/script.h"

std::string usage_text() {
    const std::string total = std::to_string(max_total_work);
    return "Usage: rollvex-trace [--car FILE] [--frame WIDTHxHEIGHT] [SCRIPT]\n"
           "       rollvex-trace [--car FILE] [--frame WIDTHxHEIGHT] --png FILE [SCRIPT]\n"
           "       rollvex-trace [--car FILE] [--frame WIDTHxHEIGHT] --video FILE [SCRIPT]\n"
           "       rollvex-trace --help | --version\n"
           "\n"
           "Drives the car model without a window and prints what it does. The script is\n"
           "read from the file SCRIPT, or from standard input when no file (or '-') is named.\n"
           "Options take their value as --opt VALUE or --opt=VALUE; '--' ends the options.\n"
           "\n"
           "Script: one command per line; '#' starts a comment to the end of the line; blank\n"
           "lines are ignored; words are separated by spaces or tabs (a CR counts as a\n"
           "space, so CR LF files work). Commands and key names are accepted in any case.\n"
           "A UTF-8 byte-order mark at the start is skipped.\n"
           "  key K [N]   N key events of K (default 1); one event is one press or one\n"
           "              release, and the key handler treats both alike\n"
           "  tap K [N]   N taps of K, each a press and a release: 2N events\n"
           "  tick [N]    N ticks (default 1), each what one timer event does to the state\n"
           "K is a name: up down left right shift space insert delete f1 f2 f12 pgup pgdn esc,\n"
           "or a key code in decimal or 0x hex, from 0 to 0xffffffff. Esc ends the run where\n"
           "it occurs, as it ends the program; the rest of the script is not run.\n"
           "\n"
           "The whole script is checked before anything runs. Limits: a count of at most\n" +
           std::to_string(max_count) + "; at most " + total +
           " key events and ticks in all (a run of\nsome hours); at most " +
           std::to_string(max_commands) + " commands; at most " + std::to_string(max_line_bytes) +
           " bytes on a line before any\ncomment; at most " + std::to_string(max_script_bytes) +
           " bytes in all (256 MiB), blank lines and comments\nincluded. Lines end in LF or CR LF; "
           "a CR followed by anything but LF is an error.\n"
           "An empty SCRIPT name ('') is an error, not standard input.\n"
           "\n"
           "Output without --frame: a CSV header, then one row after every tick:\n"
           "  tick,x,y,vx,vy,heading,angular_velocity,steer_angle,throttle,brake,front_slip,\n"
           "  rear_slip,scale,forward_speed,lateral_speed,yaw_angle,sideslip,slip_front,\n"
           "  slip_rear,lateral_front,lateral_rear,force_x,force_y,torque,trail_count\n"
           "tick counts from 1; x,y and vx,vy are the car's position (m) and velocity (m/s).\n"
           "Single-precision values are printed as %.9g, double-precision ones (yaw_angle,\n"
           "sideslip, slip_front, slip_rear, torque) as %.17g, so every value reads back\n"
           "exactly; switches are 0 or 1; tick and trail_count are whole numbers.\n"
           "\n"
           "--frame WIDTHxHEIGHT: no rows; at the end of the run (after the last command, or\n"
           "at Esc) the frame of a view of that size, each side 1 to " +
           std::to_string(max_frame_side) +
           " pixels, is drawn\nand its operations printed in drawing order:\n"
           "  line X0 Y0 X1 Y1 0xBBGGRR\n"
           "  ellipse LEFT TOP RIGHT BOTTOM 0xBBGGRR\n"
           "  arc LEFT TOP RIGHT BOTTOM XS YS XE YE\n"
           "  text LEFT TOP RIGHT BOTTOM \"TEXT\"\n"
           "in whole pixels, colours as 0x and lowercase hex (red in the low byte). In TEXT a\n"
           "backslash, a double quote and any byte outside printable ASCII are written \\xNN.\n"
           "Only the frame's own operations are listed: the program's clearing of the\n"
           "picture to white before each frame is not one of them.\n"
           "\n"
           "Exit status: 0 after a run; 1 when the output could not be written; 2 for a bad\n"
           "option, an unreadable file or a bad script line (with a message naming the line on\n"
           "standard error and nothing on standard output).\n";
}
