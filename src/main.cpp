// The `velunor` command: it loads nothing but the C library and becomes, in the same process,
// the window program when it is given no arguments, else the jobs' program (which goes on to
// the window for a file or an option of the window's). Each loads only the libraries it uses.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// The programs sit beside this one in the build tree and in ../libexec once installed.
std::string program(const char* name) {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return {};
    self[length] = '\0';
    std::string folder(self);
    folder.erase(folder.rfind('/'));
    for (const std::string& candidate : {folder + '/' + name, folder + "/../libexec/" + name}) {
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    const char* name = argc < 2 ? "velunor-window" : "velunor-jobs";
    const std::string path = program(name);
    if (path.empty()) {
        std::fprintf(stderr, "velunor: %s is missing, so velunor is not installed whole\n", name);
        return 1;
    }
    execv(path.c_str(), argv);
    std::fprintf(stderr, "velunor: cannot start %s: %s\n", path.c_str(), std::strerror(errno));
    return 1;
}
