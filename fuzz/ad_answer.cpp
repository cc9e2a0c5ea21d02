#include "FuzzSupport.h"
#include "components/AdServerComponent.h"

// An advertisement server's answer, read as a native and as a full-screen advertisement.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray json = Fuzz::bytes(data, size);
    static const QUrl base(QStringLiteral("https://ads.example.com/ad?format=native"));
    for (const bool native : {true, false}) {
        const AdServerComponent::Answer answer = AdServerComponent::readAnswer(json, base, native);
        if (!answer.error.isEmpty())
            continue;
        // Pictures are fetched and pages opened from what the answer names: web addresses only.
        for (const QUrl& url : {answer.image, answer.icon, answer.media, answer.target})
            if (!url.isEmpty() && url.scheme() != QLatin1String("http") &&
                url.scheme() != QLatin1String("https"))
                std::abort();
    }
    return 0;
}
