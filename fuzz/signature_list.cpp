#include "FuzzSupport.h"
#include "signatures/SignatureModel.h"

// The stored signature list ("savedSignatures"): decoding, and the file each record names.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto list = SignatureFiles::decode(Fuzz::bytes(data, size));
    if (!list)
        return 0;
    for (const SignatureModel& record : *list) {
        // A record pointing outside the Documents folder is never opened.
        const auto file = SignatureFiles::imageFile(record);
        if (file && !SignatureFiles::isBareFileName(record.imagePath))
            std::abort();
    }
    // What we write back reads back the same.
    const auto again = SignatureFiles::decode(SignatureFiles::encode(*list));
    if (!again || *again != *list)
        std::abort();
    return 0;
}
