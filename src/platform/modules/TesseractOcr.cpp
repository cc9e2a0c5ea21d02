// Tesseract as a module of its own, loaded by TextRecognizer on the first page it reads:
// Tesseract brings some twenty libraries (Leptonica, libarchive, curl and what they use) that
// only text recognition needs, and the window would otherwise map them all at start.
#include <memory>
#include <omp.h>
#include <string>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>
#include <vector>

extern "C" {

// An engine for `languages` ("eng+deu") with its data in `folder`; null when it does not
// start. One engine serves one thread at a time.
__attribute__((visibility("default"))) void* velunor_ocr_open(const char* folder,
                                                              const char* languages) {
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    // Tesseract's own chatter would reach standard error, which jobs keep for messages.
    std::vector<std::string> keys{"debug_file"}, values{"/dev/null"};
    if (api->Init(folder, languages, tesseract::OEM_LSTM_ONLY, nullptr, 0, &keys, &values, false) !=
        0)
        return nullptr;
    api->SetPageSegMode(tesseract::PSM_AUTO);
    return api.release();
}

__attribute__((visibility("default"))) void velunor_ocr_close(void* engine) {
    delete static_cast<tesseract::TessBaseAPI*>(engine);
}

// Reads an 8-bit grey picture at 300 dpi and calls `word` for every word in reading order
// with its UTF-8 text (empty when it has no text or box), its box and whether it begins a
// line. 0 when read, -1 when nothing
// could be read.
__attribute__((visibility("default"))) int
velunor_ocr_read(void* engine, const unsigned char* grey, int width, int height, int stride,
                 void (*word)(void* context, const char* utf8, int left, int top, int right,
                              int bottom, int beginsLine),
                 void* context) {
    auto* api = static_cast<tesseract::TessBaseAPI*>(engine);
    // The engine's helpers stay off on this thread while it reads: pages run side by side
    // instead, and helpers spinning beside busy threads cost more than they bring. The
    // setting belongs to this thread alone and is given back for the work that follows.
    const int helperLevels = omp_get_max_active_levels();
    omp_set_max_active_levels(0);
    api->SetImage(grey, width, height, 1, stride);
    api->SetSourceResolution(300);
    int result = 0;
    if (api->Recognize(nullptr) != 0) {
        result = -1;
    } else if (std::unique_ptr<tesseract::ResultIterator> words{api->GetIterator()}) {
        do {
            if (words->Empty(tesseract::RIL_WORD))
                continue;
            const int beginsLine = words->IsAtBeginningOf(tesseract::RIL_TEXTLINE) ? 1 : 0;
            std::unique_ptr<char[]> utf8(words->GetUTF8Text(tesseract::RIL_WORD));
            int left = 0, top = 0, right = 0, bottom = 0;
            // A word without text or box still begins its line: it is handed on empty.
            const bool boxed =
                utf8 && words->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom);
            word(context, boxed ? utf8.get() : "", left, top, right, bottom, beginsLine);
        } while (words->Next(tesseract::RIL_WORD));
    }
    api->Clear();
    omp_set_max_active_levels(helperLevels);
    return result;
}

} // extern "C"
