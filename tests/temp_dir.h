// Temporary files and folders for the tests of the trace tool, removed with the objects that
// made them. POSIX only, as those tests are.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/temp_files.h"

using namespace rollvex;

// $TMPDIR, or /tmp when it is unset or empty.
inline std::string temp_folder() {
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

// The names in a folder, sorted, without "." and "..".
inline std::vector<std::string> folder_names(const std::string& path) {
    std::vector<std::string> out;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") {
                out.push_back(n);
            }
        }
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Removes a file, or a folder with everything in it (links are removed, not followed).
inline void remove_tree(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        for (const std::string& name : folder_names(path)) {
            remove_tree(path + "/" + name);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

// A folder of its own for the files of one test, removed with what it holds; path is empty
// when it could not be made.
struct TempDir {
    std::string path;
    TempDir() : path(temp_folder() + "/rollvex-trace-test-XXXXXX") {
        if (mkdtemp(&path[0]) == nullptr) {
            path.clear();
        }
    }
    ~TempDir() {
        if (!path.empty()) {
            remove_tree(path);
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    // The names in the folder, sorted: shows a staging file left behind.
    std::vector<std::string> names() const { return folder_names(path); }
};

// A temporary file holding `text`, removed with the object.
struct TempFile {
    std::string path;
    explicit TempFile(const std::string& text)
        : path(temp_folder() + "/rollvex-trace-test-XXXXXX") {
        int fd = mkstemp(&path[0]);
        if (fd >= 0) {
            std::size_t done = 0;
            while (done < text.size()) {
                ssize_t w = write(fd, text.data() + done, text.size() - done);
                if (w <= 0) {
                    break;
                }
                done += static_cast<std::size_t>(w);
            }
            close(fd);
        }
    }
    ~TempFile() { std::remove(path.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
};

// A file holding `text` with the permission bits `mode` (0755 for a program).
inline void write_file(const std::string& path, const std::string& text, mode_t mode) {
    write_file(path, text);
    chmod(path.c_str(), mode);
}
