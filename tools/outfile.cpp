// outfile.cpp -- mazesim's output files: same-file tests, temporary files beside the target, the rename
#include "outfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "tempfiles.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <io.h>
#include <windows.h>
#endif

namespace {

#ifdef _WIN32
// What Windows offers for the POSIX calls below. Its files carry no mode
// bits to hand on, and its directories need no sync for a rename to last.
char* realpath(const char* path, char*) {
    return _fullpath(nullptr, path, 0);
}
int fchmod(int, mode_t) {
    return 0;
}
int fsync(int fd) {
    return _commit(fd);
}
constexpr int O_CLOEXEC = 0;
constexpr const char* kSeparators = "/\\";

// The volume and index that name a file on Windows (stat has no inode there).
struct FileId {
    unsigned long volume = 0;
    unsigned long long index = 0;
};
bool fileIdOf(HANDLE h, FileId* id) {
    BY_HANDLE_FILE_INFORMATION info;
    if (h == INVALID_HANDLE_VALUE || GetFileInformationByHandle(h, &info) == 0) return false;
    id->volume = info.dwVolumeSerialNumber;
    id->index = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}
bool fileId(const char* path, std::FILE* out, FileId* id) {
    if (path == nullptr) return fileIdOf(reinterpret_cast<HANDLE>(_get_osfhandle(fileno(out))), id);
    HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const bool ok = fileIdOf(h, id);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return ok;
}
bool sameId(const FileId& a, const FileId& b) {
    return a.volume == b.volume && a.index == b.index;
}
#else
constexpr const char* kSeparators = "/";

using FileId = struct stat;
bool fileId(const char* path, std::FILE* out, FileId* id) {
    return (path == nullptr ? fstat(fileno(out), id) : stat(path, id)) == 0;
}
bool sameId(const FileId& a, const FileId& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
#endif

// The directory part of path ("." when it has none) and the name after it.
void splitPath(const std::string& path, std::string* dir, std::string* name) {
    const std::size_t slash = path.find_last_of(kSeparators);
    if (slash == std::string::npos) {
        *dir = ".";
        *name = path;
    } else {
        *dir = slash == 0 ? "/" : path.substr(0, slash);
        *name = path.substr(slash + 1);
    }
}

// For a path that names no file: when it is a symbolic link, or a chain of
// them, that ends at a missing name, that name (what "echo > path" would
// create), else path itself. Returns 0, or ELOOP for links that never end.
int linkedPath(const char* path, std::string* target) {
    *target = path;
#ifndef _WIN32
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (lstat(target->c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
        const ssize_t length = readlink(target->c_str(), &link[0], link.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= link.size()) return 0;
        link.resize(static_cast<std::size_t>(length));
        if (link[0] == '/') {
            *target = link;
        } else {
            std::string dir;
            std::string name;
            splitPath(*target, &dir, &name);
            *target = dir + "/" + link;
        }
    }
    return ELOOP;
#else
    return 0;
#endif
}

// name, cut where needed so that the temporary name ".NAME.XXXXXX" fits the
// directory's longest name (never inside a UTF-8 character).
std::string shortened(const std::string& dir, const std::string& name) {
    long longest = 255;
#ifndef _WIN32
    const long got = pathconf(dir.c_str(), _PC_NAME_MAX);
    if (got > 0) longest = got;
#else
    (void)dir;
#endif
    const std::size_t room = longest > 9 ? static_cast<std::size_t>(longest) - 8 : 1;
    if (name.size() <= room) return name;
    std::size_t cut = room;
    while (cut > 1 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut);
}

// path with its directory part resolved (and a dangling link followed), for
// comparing files that do not exist yet.
std::string resolvedPath(const char* path) {
    std::string linked;
    if (linkedPath(path, &linked) != 0) linked = path;
    std::string dir;
    std::string name;
    splitPath(linked, &dir, &name);
    char* real = realpath(dir.c_str(), nullptr);
    if (real == nullptr) return linked;
    std::string resolved = real;
    std::free(real);
    return resolved + "/" + name;
}

#ifdef _WIN32
// True for a name Windows keeps for a device in every folder (NUL, CON, AUX,
// PRN, COM1-9, LPT1-9, any case; "\\.\NUL" too): written in place, as
// /dev/null is elsewhere. A name with an extension ("nul.txt") is left a file,
// as current Windows has it.
bool isDeviceName(const char* path) {
    std::string dir;
    std::string name;
    splitPath(path, &dir, &name);
    while (!name.empty() && (name.back() == ' ' || name.back() == ':')) name.pop_back();
    for (char& ch : name) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
    if (name == "NUL" || name == "CON" || name == "AUX" || name == "PRN") return true;
    return name.size() == 4 && (name.compare(0, 3, "COM") == 0 || name.compare(0, 3, "LPT") == 0) &&
           name[3] >= '1' && name[3] <= '9';
}
#endif

int errnoOr(int fallback) {
    return errno != 0 ? errno : fallback;
}

}  // namespace

bool sameFile(const char* a, const char* b, std::FILE* out) {
    FileId ia{};
    FileId ib{};
    const bool hasA = fileId(a, out, &ia);
    const bool hasB = fileId(b, out, &ib);
    if (hasA && hasB) return sameId(ia, ib);
    if (hasA || hasB) return false;
    if (a == nullptr || b == nullptr) return false;
    return resolvedPath(a) == resolvedPath(b);
}

int prepareOutput(OutputFile* output, const char* path, bool stream, std::FILE* out) {
    *output = OutputFile{};
    if (stream && std::strcmp(path, "-") == 0) {
        output->file = out;
        output->toOut = true;
        return 0;
    }
#ifdef _WIN32
    if (isDeviceName(path)) {
        output->writePath = path;
        if (stream) {
            output->file = std::fopen(path, "wb");
            if (output->file == nullptr) return errnoOr(EIO);
        }
        return 0;
    }
#endif
    struct stat st {};
    const bool exists = stat(path, &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return EISDIR;
    if (exists && !S_ISREG(st.st_mode)) {
        // A device, pipe, FIFO or socket: written in place, as it cannot be renamed over.
        output->writePath = path;
        if (stream) {
            output->file = std::fopen(path, "wb");
            if (output->file == nullptr) return errnoOr(EIO);
        } else if (access(path, W_OK) != 0) {
            return errnoOr(EACCES);
        }
        return 0;
    }
    if (exists && access(path, W_OK) != 0) return errnoOr(EACCES);

    // The rename goes onto the file a symbolic link points to, not onto the
    // link; a dangling link onto the path it names, which is created.
    std::string target = path;
    if (exists) {
        char* real = realpath(path, nullptr);
        if (real == nullptr) return errnoOr(ENOENT);
        target = real;
        std::free(real);
    } else {
        const int error = linkedPath(path, &target);
        if (error != 0) return error;
    }
    std::string dir;
    std::string name;
    splitPath(target, &dir, &name);
    std::string temporary = dir + "/." + shortened(dir, name) + ".XXXXXX";
    const int fd = makeTemporary(&temporary);
    if (fd < 0) return errnoOr(EACCES);
    output->temporary = temporary;
    output->writePath = output->temporary;
    output->target = target;
    // The new file gets the old one's permissions, or those a fresh file would get.
    mode_t mode = 0;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (fchmod(fd, mode) != 0) {
        const int error = errnoOr(EPERM);
        close(fd);
        discardOutput(output);
        return error;
    }
    if (stream) {
        output->file = fdopen(fd, "wb");
        if (output->file == nullptr) {
            const int error = errnoOr(ENOMEM);
            close(fd);
            discardOutput(output);
            return error;
        }
    } else {
        close(fd);
    }
    return 0;
}

int finishOutput(OutputFile* output) {
    int error = 0;
    if (output->file != nullptr) {
        if (std::fflush(output->file) != 0 || std::ferror(output->file)) error = errnoOr(EIO);
        if (error == 0 && !output->temporary.empty() && fsync(fileno(output->file)) != 0)
            error = errnoOr(EIO);
        if (!output->toOut && std::fclose(output->file) != 0 && error == 0) error = errnoOr(EIO);
        output->file = nullptr;
    } else if (!output->temporary.empty()) {
        const int fd = open(output->temporary.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0 || fsync(fd) != 0) error = errnoOr(EIO);
        if (fd >= 0) close(fd);
    }
    if (error != 0) discardOutput(output);
    return error;
}

int placeOutput(OutputFile* output) {
    if (output->temporary.empty()) return 0;
    const int failed = releaseTemporary(output->temporary, output->target.c_str());
    const int error = errnoOr(EIO);
    output->temporary.clear();
    if (failed != 0) {
        discardOutput(output);
        return error;
    }
    return 0;
}

void discardOutput(OutputFile* output) {
    if (output->file != nullptr && !output->toOut) std::fclose(output->file);
    output->file = nullptr;
    if (!output->temporary.empty()) {
        releaseTemporary(output->temporary, nullptr);
        output->temporary.clear();
    }
}
