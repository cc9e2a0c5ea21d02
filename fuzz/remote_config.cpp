/*
 * Feeds arbitrary bytes to the remote configuration parser, applies what parses to a fresh
 * settings object, then puts each value through the numeric, boolean and JSON conversions.
 */
#include "FuzzSupport.h"
#include "settings/RemoteSettings.h"
#include "components/RemoteConfigClient.h"

// A remote configuration answer, read into the process's settings as a fetch does.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto values = RemoteConfigClient::valuesFrom(Fuzz::bytes(data, size));
    if (!values)
        return 0;
    RemoteSettings settings;
    qint64 initialAdGap = 0;
    readRemoteSettings(settings, initialAdGap, [&](const QString& key) {
        const auto it = values->find(key);
        return it == values->end() ? RemoteConfigValue(QString(), false)
                                   : RemoteConfigValue(*it, true);
    });
    // Converted here whatever their keys, since the lookup above reaches only the keys that
    // readRemoteSettings asks for.
    for (const QString& text : *values) {
        const RemoteConfigValue value(text);
        (void)truncatedInteger(value.numberValue());
        (void)value.boolValue();
        (void)value.jsonValue();
    }
    return 0;
}
