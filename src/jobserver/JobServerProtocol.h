#pragma once

// What the `velunor` launcher and the job server say to each other over the socket. Both ends
// are the same build of one source tree (the server's key holds the jobs' program identity),
// so the words are in the machine's own byte order.
//
// The request: a Header, then `length` bytes of fields, each an 8-byte number or a string
// (its length as an 8-byte number, then its bytes): the standard descriptors that are open
// (bits 0-2), the umask, the ignored and the blocked signals (bit n-1 for signal n), the
// number of resource limits and for each its resource, soft and hard value, then argc and the
// arguments, then the number of environment entries and the entries. The first piece of it
// carries, with SCM_RIGHTS, the working folder's descriptor and then the open ones of 0, 1, 2.
//
// Then Messages: the server answers Started (value: the job's process id) or RunItYourself,
// and at the end Exited (the status) or Killed (the signal); the launcher may send Signal.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <sys/socket.h>

namespace JobServerProtocol {

inline constexpr std::uint32_t magic = 0x56'4a'53'31; // "VJS1"
// More than any argument list and environment the kernel lets one program be started with.
inline constexpr std::uint64_t maxRequest = 64u << 20;
inline constexpr int maxLimits = 32;

struct Header {
    std::uint32_t magic;
    std::uint32_t reserved;
    std::uint64_t length;
};

enum Tag : std::uint32_t {
    Started = 'S',
    RunItYourself = 'R',
    Exited = 'X',
    Killed = 'K',
    Signal = 'G',
};

struct Message {
    std::uint32_t tag;
    std::int32_t value;
};

// The signals the launcher passes on to its job: those that end a program by default and that
// a terminal or a process manager sends to the command.
inline bool isRelayed(int signal) {
    return signal == 1 || signal == 2 || signal == 3 || signal == 15; // HUP INT QUIT TERM
}

// Sends or receives exactly `size` bytes, going on after a signal; false when the other end
// is gone. Plain C calls only: the launcher loads nothing but the C library.
inline bool sendFully(int socket, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = send(socket, bytes, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= std::size_t(n);
    }
    return true;
}

inline bool receiveFully(int socket, void* data, std::size_t size) {
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = recv(socket, bytes, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= std::size_t(n);
    }
    return true;
}

} // namespace JobServerProtocol
