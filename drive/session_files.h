// The session written as it happens: a trace script of the key events and ticks (--record) and
// the per-tick CSV rows (--csv), each staged beside its name and renamed over it at the end.
// Portable: standard C I/O through the trace tool's staged files and output buffer.
#pragma once

#include <cstdint>
#include <string>

#include "controls/direct_controls.h"
#include "drive/output.h"
#include "drive/staged_file.h"
#include "sim/state.h"

namespace rollvex {

struct SessionFiles {
    StagedFile script; // open while a script is being written
    StagedFile csv;    // open while CSV rows are being written
    OutputBuffer csv_out;
    bool csv_streamed = false;       // --csv -: the rows on standard output, flushed per tick
    std::uint64_t ticks = 0;         // ticks run so far: the CSV's tick column
    std::uint64_t pending_ticks = 0; // ticks not yet written as one "tick N" line
};

// Opens the staging files of the names that are not empty, and writes the CSV header. A CSV
// name of "-" is standard output, each row written and flushed as its tick ends. False
// with a message naming the file when one cannot be made; nothing is left behind then.
bool open_session_files(SessionFiles& files, const std::string& script_path,
                        const std::string& csv_path, std::string& message);

// A key event, as it reached the key handler.
void record_key(SessionFiles& files, std::uint32_t key_code);

// A control set by a replayed script, as it reached the state.
void record_control(SessionFiles& files, Control control, float value);

// A tick that ran, with the state after it.
void record_tick(SessionFiles& files, const AppState& state);

// Writes what is pending (the last ticks' line, the CSV rows held) into the files' streams,
// so that they can be synced before the rename.
void write_pending(SessionFiles& files);

// Writes what is pending and renames both files to their names. False with a message when a
// write, the close or the rename failed (that file's staging copy is removed).
bool commit_session_files(SessionFiles& files, std::string& message);

// Removes the staging files; nothing is written under the names asked for.
void abandon_session_files(SessionFiles& files);

} // namespace rollvex
