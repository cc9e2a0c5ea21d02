#include "FuzzSupport.h"
#include "qrcreate/TemplateCategories.h"
#include "templates/Template.h"

// The category file ("tab.json") and the template list ("template_id.json"): the same bytes
// go to both readers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray json = Fuzz::bytes(data, size);
    QString error;
    const auto categories = parseTemplateCategories(json, &error);
    if (categories) {
        for (const TemplateCategory& category : *categories)
            if (category.name.isNull())
                std::abort(); // a category without an "en" name is left out
    }
    (void)parseTemplateIDs(json, &error);
    return 0;
}
