// The project's version, which every program's --version prints after its own name. Raised
// with every change of the options, the CSV columns, the script language or the car file.
#pragma once

namespace rollvex {

constexpr const char* project_version = "2.0";

} // namespace rollvex
