// Outputs named twice, outputs that are inputs.
#include "drive/output_names.h"

#include "drive/script.h"
#include "drive/staged_file.h"

namespace rollvex {

namespace {

bool is_file(const NamedFile& f) {
    return !f.path.empty() && f.path != "-";
}

} // namespace

bool outputs_are_distinct(const std::vector<NamedFile>& outputs,
                          const std::vector<NamedFile>& inputs, std::string& message) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (!is_file(outputs[i])) {
            continue;
        }
        for (std::size_t j = 0; j < i + inputs.size(); ++j) {
            const NamedFile& other = j < i ? outputs[j] : inputs[j - i];
            if (is_file(other) && same_file(outputs[i].path, other.path)) {
                message = other.option + " " + quote_name(other.path) + " and " +
                          outputs[i].option + " " + quote_name(outputs[i].path) +
                          " name the same file";
                return false;
            }
        }
    }
    return true;
}

} // namespace rollvex
