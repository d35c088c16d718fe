#include "platform/system/files.hpp"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace lumox {
namespace {

[[noreturn]] void throwErrno(const char* what, const fs::path& path) {
    throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

constexpr std::string_view temporaryMarker = ".tmp-";
constexpr std::size_t temporaryDigits = 16;

std::string temporaryNameBeside(const fs::path& target) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".tmp-%016llx", static_cast<unsigned long long>(random()));
    std::string name = ".";
    name += target.filename().string();
    name += suffix;
    return (target.parent_path() / name).string();
}

// Whether `name` is a temporary name of writeFileAtomically.
bool isAtomicWriterTemporaryName(std::string_view name) {
    if (name.size() < 2 + temporaryMarker.size() + temporaryDigits || name.front() != '.') return false;
    const std::string_view digits = name.substr(name.size() - temporaryDigits);
    for (const char c : digits)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return name.substr(name.size() - temporaryDigits - temporaryMarker.size(), temporaryMarker.size()) == temporaryMarker;
}

}  // namespace

void writeFileAtomically(const fs::path& target, std::string_view bytes, mode_t mode) {
    const std::string temporary = temporaryNameBeside(target);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) throwErrno("cannot create temporary file", temporary);
    // open() applies the umask; set the exact bits asked for.
    ::fchmod(fd, mode);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int saved = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            errno = saved;
            throwErrno("cannot write temporary file", temporary);
        }
        written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        const int saved = errno;
        ::unlink(temporary.c_str());
        errno = saved;
        throwErrno("cannot close temporary file", temporary);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int saved = errno;
        ::unlink(temporary.c_str());
        errno = saved;
        throwErrno("cannot replace file", target);
    }
}

std::optional<std::string> readWholeFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string content;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}

void removeLeftoverTemporaryFiles(const fs::path& folder, std::string_view onlyFor) {
    // Appended, not "." + std::string: GCC 12 warns falsely on that (-Wrestrict, GCC bug 105329).
    std::string prefix(1, '.');
    prefix.append(onlyFor).append(temporaryMarker);
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (!isAtomicWriterTemporaryName(name)) continue;
        if (!onlyFor.empty() && !(name.starts_with(prefix) && name.size() == prefix.size() + temporaryDigits)) continue;
        std::error_code ignored;
        if (entry->is_regular_file(ignored) && !entry->is_symlink(ignored)) fs::remove(entry->path(), ignored);
    }
}

void tightenPermissions(const fs::path& path, mode_t mode) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    const mode_t current = info.st_mode & 07777;
    const mode_t tightened = current & (mode | ~mode_t{077});
    if (tightened != current) ::chmod(path.c_str(), tightened);
}

void createPrivateFolders(const fs::path& folder) {
    fs::path prefix;
    for (const fs::path& piece : folder.lexically_normal()) {
        prefix /= piece;
        if (piece.empty() || piece == "." || piece == "..") continue;
        struct stat info {};
        if (::stat(prefix.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) {
                errno = ENOTDIR;
                throwErrno("cannot create folder", prefix);
            }
            continue;
        }
        // The umask can only take bits away from 0700, so the new folder is
        // never open to others; the chmod gives back what a umask such as
        // 0200 took from the owner.
        if (::mkdir(prefix.c_str(), 0700) != 0) {
            if (errno == EEXIST && ::stat(prefix.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
            throwErrno("cannot create folder", prefix);
        }
        if (::chmod(prefix.c_str(), 0700) != 0) throwErrno("cannot set permissions", prefix);
    }
}

void setPermissions(const fs::path& path, mode_t mode) {
    if (::chmod(path.c_str(), mode) != 0) throwErrno("cannot set permissions", path);
}

bool fileExists(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

std::optional<mode_t> permissionsOf(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return info.st_mode & 07777;
}

}  // namespace lumox
