#pragma once

// Where the job server of this user, this jobs' program and this loading environment listens,
// and whether one may be used at all. Shared by the `velunor` launcher, which loads nothing
// but the C library (so this header calls nothing else and throws nothing), and by the server.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace JobServerPlace {

// The hidden argument that makes velunor-jobs a server.
inline constexpr const char* serverArgument = "--velunor-job-server";

inline bool startsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// A variable the dynamic loader, the sanitizers, the C library or a library's constructors
// read while the program loads: a server started under one value cannot serve another.
inline bool actsAtLoad(const char* entry) {
    static const char* const prefixes[] = {
        "LD_",           "ASAN_OPTIONS=", "UBSAN_OPTIONS=",  "LSAN_OPTIONS=",
        "TSAN_OPTIONS=", "MSAN_OPTIONS=", "GLIBC_TUNABLES=", "MALLOC_",
        "OMP_",          "GOMP_",         "OPENCV_"};
    for (const char* prefix : prefixes)
        if (startsWith(entry, prefix))
            return true;
    return false;
}

// LD_PRELOAD, LD_AUDIT and LD_DEBUG ask for something in the job's own loading (a library
// in it, an audit, a trace) that a process loaded earlier cannot give: no server then.
inline bool wanted(char** environment) {
    if (getuid() != geteuid() || getgid() != getegid())
        return false;
    for (char** entry = environment; entry && *entry; ++entry) {
        if (startsWith(*entry, "LD_PRELOAD=") || startsWith(*entry, "LD_AUDIT=") ||
            startsWith(*entry, "LD_DEBUG="))
            return false;
        if (std::strcmp(*entry, "VELUNOR_JOB_SERVER=0") == 0)
            return false;
    }
    return true;
}

inline std::uint64_t fnv(std::uint64_t hash, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

inline std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb33fe63a5ed9ULL;
    return x ^ (x >> 33);
}

// The key of a server: the program's identity (a rebuilt or reinstalled one never meets an
// old server), who runs it, and the variables that act at load time, in any order.
inline bool key(const char* program, char** environment, std::uint64_t& out) {
    struct stat info {};
    if (stat(program, &info) != 0)
        return false;
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    const std::uint64_t identity[] = {std::uint64_t(info.st_dev),
                                      std::uint64_t(info.st_ino),
                                      std::uint64_t(info.st_size),
                                      std::uint64_t(info.st_mtim.tv_sec),
                                      std::uint64_t(info.st_mtim.tv_nsec),
                                      std::uint64_t(getuid()),
                                      std::uint64_t(getgid())};
    hash = fnv(hash, identity, sizeof identity);
    gid_t groups[256];
    const int count = getgroups(256, groups);
    if (count < 0)
        return false;
    hash = fnv(hash, groups, sizeof(gid_t) * std::size_t(count));
    std::uint64_t variables = 0;
    for (char** entry = environment; entry && *entry; ++entry)
        if (actsAtLoad(*entry))
            variables += mix(fnv(0xcbf29ce484222325ULL, *entry, std::strlen(*entry)));
    out = mix(fnv(hash, &variables, sizeof variables));
    return true;
}

// A folder fit to hold the socket: a real folder (not a link), the user's, mode 0700.
inline bool privateFolder(const char* path) {
    struct stat info {};
    return lstat(path, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
           (info.st_mode & 07777) == 0700;
}

// The socket folder: $XDG_RUNTIME_DIR/velunor when the runtime folder is private, else
// /tmp/velunor-<uid>; created 0700 when missing, and then checked whatever happened.
inline bool folder(char (&out)[PATH_MAX], bool create) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    int n = 0;
    if (runtime && runtime[0] == '/' && privateFolder(runtime))
        n = std::snprintf(out, sizeof out, "%s/velunor", runtime);
    else
        n = std::snprintf(out, sizeof out, "/tmp/velunor-%u", unsigned(getuid()));
    if (n <= 0 || n >= int(sizeof out))
        return false;
    if (create && mkdir(out, 0700) != 0 && errno != EEXIST)
        return false;
    return privateFolder(out);
}

// The socket's and the lock's paths for a key in a folder; false when the socket's would not
// fit an address.
inline bool paths(const char* folder, std::uint64_t key,
                  char (&socketPath)[sizeof(sockaddr_un::sun_path)], char (&lockPath)[PATH_MAX]) {
    const int s = std::snprintf(socketPath, sizeof socketPath, "%s/jobs-%016llx.sock", folder,
                                static_cast<unsigned long long>(key));
    const int l = std::snprintf(lockPath, sizeof lockPath, "%s/jobs-%016llx.lock", folder,
                                static_cast<unsigned long long>(key));
    return s > 0 && s < int(sizeof socketPath) && l > 0 && l < int(sizeof lockPath);
}

} // namespace JobServerPlace
