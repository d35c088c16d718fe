// libFuzzer target: the protected-file reader on arbitrary file content.
// Content that does not start with the header comes back unchanged, and
// whatever the bytes, writing them in the protected form and reading that
// back gives them again.

#include "config/protected_store.hpp"
#include "lumox/build_settings.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace {

namespace fs = std::filesystem;

void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "protected_reader_fuzzer: %s\n", what);
    std::abort();
}

// A folder of its own for the files of one fuzzing process, removed at exit.
const fs::path& folder() {
    struct Folder {
        fs::path path;
        Folder() {
            std::string name = (fs::temp_directory_path() / "lumox-fuzz-XXXXXX").string();
            require(::mkdtemp(name.data()) != nullptr, "cannot create a temporary folder");
            path = name;
        }
        ~Folder() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    };
    static const Folder instance;
    return instance.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    static const lumox::ProtectedStore store(std::string(lumox::build_settings::scramblerKeyText), "fuzz");

    const fs::path file = folder() / "input.dat";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        require(static_cast<bool>(out), "cannot write the input file");
    }
    const std::string read = store.readProtectedData(file);
    if (!content.starts_with(lumox::protectedFileHeader)) require(read == content, "plain content changed");

    const fs::path protectedFile = folder() / "protected.dat";
    store.writeProtectedData(content, protectedFile);
    require(store.readProtectedData(protectedFile) == content, "a protected round trip changed the bytes");
    return 0;
}
