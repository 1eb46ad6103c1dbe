// The files a run names, checked before anything is opened: two outputs that are one file, or
// an output that is one of the run's inputs, would lose one of them (the script recorded over
// the CSV, a PNG over the script it was drawn from).
#pragma once

#include <string>
#include <vector>

namespace rollvex {

struct NamedFile {
    std::string option; // as the user wrote it: "--record"
    std::string path;   // "" for one not asked for, "-" for a standard stream
};

// False, with "OPTION 'PATH' and OPTION 'PATH' name the same file", when an output is the same
// file as another output or as an input (same_file in drive/staged_file.h).
bool outputs_are_distinct(const std::vector<NamedFile>& outputs,
                          const std::vector<NamedFile>& inputs, std::string& message);

} // namespace rollvex
