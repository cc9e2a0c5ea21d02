// The `velunor` command: it loads nothing but the C library and becomes, in the same process,
// the window program when it is given no arguments, else the jobs' program (which goes on to
// the window for a file or an option of the window's). Each loads only the libraries it uses.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// The programs sit beside this one in the build tree and in ../libexec once installed. Plain C
// strings: the C++ library would be one more library to load.
bool locate(const char* name, char (&path)[PATH_MAX]) {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return false;
    self[length] = '\0';
    if (char* slash = std::strrchr(self, '/'))
        *slash = '\0';
    static const char* const folders[] = {"/", "/../libexec/"};
    for (const char* folder : folders) {
        const int n = std::snprintf(path, sizeof path, "%s%s%s", self, folder, name);
        if (n > 0 && n < int(sizeof path) && access(path, X_OK) == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    const char* name = argc < 2 ? "velunor-window" : "velunor-jobs";
    char path[PATH_MAX];
    if (!locate(name, path)) {
        std::fprintf(stderr, "velunor: %s is missing, so velunor is not installed whole\n", name);
        return 1;
    }
    execv(path, argv);
    std::fprintf(stderr, "velunor: cannot start %s: %s\n", path, std::strerror(errno));
    return 1;
}
