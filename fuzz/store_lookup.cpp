#include "FuzzSupport.h"
#include "ui/AppUpdate.h"

// The store lookup's answer, and the version comparison of what it names.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto found = AppUpdate::storeVersionIn(Fuzz::bytes(data, size));
    if (found.index() == 0) {
        const QString& version = std::get<0>(found);
        (void)AppUpdate::isNewerVersion(version, QStringLiteral("1.0.0"));
        // No version is newer than itself.
        if (AppUpdate::isNewerVersion(version, version))
            std::abort();
    }
    return 0;
}
