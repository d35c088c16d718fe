#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// A fresh folder under the system's temporary folder for the files a
// benchmark program writes; it is removed with its content when the program
// exits.
inline const std::filesystem::path& benchFolder() {
    struct Folder {
        std::filesystem::path path;
        Folder() {
            std::string name = (std::filesystem::temp_directory_path() / "lumox-bench-XXXXXX").string();
            if (::mkdtemp(name.data()) == nullptr) {
                throw std::filesystem::filesystem_error("cannot create benchmark folder", name,
                                                        std::error_code(errno, std::generic_category()));
            }
            path = name;
        }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}
