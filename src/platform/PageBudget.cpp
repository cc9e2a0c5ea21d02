#include "PageBudget.h"

#include <QFile>

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace {

constexpr long long kCap = PageBudget::kMaxOperations + 1;

long long saturated(long long a, long long b) {
    return std::min(kCap, a + b);
}

enum class Excess { None, Operations, Depth, Pixels, Content };

// The decoded content of a page or form, kept up to kMaxContentBytes: a few compressed bytes
// can decode to gigabytes of nothing, which are not held only to be counted.
class CappedBuffer : public Pipeline {
public:
    struct Full {};
    CappedBuffer() : Pipeline("content", nullptr) {}
    void write(unsigned char const* data, size_t length) override {
        if (bytes.size() + length > size_t(PageBudget::kMaxContentBytes))
            throw Full{};
        bytes.append(reinterpret_cast<const char*>(data), length);
    }
    void finish() override {}
    std::string bytes;
};

// What one page asks for, gathered over its content and the forms it draws.
struct Tally {
    std::map<QPDFObjGen, long long> formCosts; // a form's operations, counted once
    std::set<QPDFObjGen> open;                 // the forms being counted, innermost last
    std::set<QPDFObjGen> pictures;             // each picture's pixels count once
    double pixels = 0;
    Excess excess = Excess::None;

    void addPixels(double width, double height) {
        if (width > 0 && height > 0)
            pixels += width * height;
        if (pixels > double(PageBudget::kMaxPicturePixels))
            excess = Excess::Pixels;
    }
    void addPicture(QPDFObjectHandle image) {
        if (!pictures.insert(image.getObjGen()).second)
            return;
        QPDFObjectHandle dict = image.getDict();
        auto number = [](QPDFObjectHandle n) { return n.isNumber() ? n.getNumericValue() : 0.0; };
        addPixels(number(dict.getKey("/Width")), number(dict.getKey("/Height")));
        QPDFObjectHandle mask = dict.getKey("/SMask");
        if (mask.isStream() && pictures.insert(mask.getObjGen()).second)
            addPixels(number(mask.getDict().getKey("/Width")),
                      number(mask.getDict().getKey("/Height")));
    }
};

// The operations a content stream asks for: its own, and each form it draws ("Do") counted
// at every use, since a form drawn a thousand times is drawn a thousand times. A form that
// draws itself, forms nested past the limit and pictures past their pixels end the count.
// The stream is only tokenised, not parsed into objects: that is several times quicker, and a
// page at the limit holds a million operations.
class Counter {
public:
    Counter(QPDFObjectHandle resources, Tally& tally)
        : resources_(std::move(resources)), tally_(tally) {}

    static long long of(QPDFObjectHandle contents, QPDFObjectHandle resources, Tally& tally,
                        bool pageContents) {
        CappedBuffer buffer;
        try {
            if (pageContents)
                QPDFPageObjectHelper(contents).pipeContents(&buffer);
            else
                contents.pipeStreamData(&buffer, 0, qpdf_dl_generalized);
        } catch (const CappedBuffer::Full&) {
            tally.excess = Excess::Content;
            return 0;
        }
        Buffer data(reinterpret_cast<unsigned char*>(buffer.bytes.data()), buffer.bytes.size());
        Counter counter(std::move(resources), tally);
        counter.count(data);
        return counter.count_;
    }

private:
    void count(Buffer& data) {
        std::shared_ptr<InputSource> input = std::make_shared<BufferInputSource>("content", &data);
        QPDFTokenizer tokenizer;
        tokenizer.allowEOF();
        for (;;) {
            const QPDFTokenizer::Token token = tokenizer.readToken(input, "content", true);
            switch (token.getType()) {
            case QPDFTokenizer::tt_eof:
                return;
            case QPDFTokenizer::tt_name:
                lastName_ = token.getValue();
                break;
            case QPDFTokenizer::tt_integer:
            case QPDFTokenizer::tt_real:
                // An inline picture's size is given by its keys before its data.
                if (lastName_ == "/W" || lastName_ == "/Width")
                    inlineWidth_ = std::atof(token.getValue().c_str());
                else if (lastName_ == "/H" || lastName_ == "/Height")
                    inlineHeight_ = std::atof(token.getValue().c_str());
                break;
            case QPDFTokenizer::tt_word:
                operation(token.getValue(), tokenizer, input);
                break;
            default:
                break;
            }
            if (count_ >= kCap && tally_.excess == Excess::None)
                tally_.excess = Excess::Operations;
            if (tally_.excess != Excess::None)
                return;
        }
    }

    void operation(const std::string& op, QPDFTokenizer& tokenizer,
                   const std::shared_ptr<InputSource>& input) {
        count_ = saturated(count_, 1);
        if (op == "Do" && !lastName_.empty()) {
            count_ = saturated(count_, drawn(lastName_));
        } else if (op == "ID") {
            // The picture's data follows the one character after ID, up to EI.
            char after = 0;
            input->read(&after, 1);
            tokenizer.expectInlineImage(input);
            (void)tokenizer.readToken(input, "content", true);
            tally_.addPixels(inlineWidth_, inlineHeight_);
            inlineWidth_ = inlineHeight_ = 0;
        }
    }

    // The operations of drawing the XObject `name`: a form's own, a picture's pixels.
    long long drawn(const std::string& name) {
        if (!resources_.isDictionary())
            return 0;
        QPDFObjectHandle xobjects = resources_.getKey("/XObject");
        if (!xobjects.isDictionary())
            return 0;
        QPDFObjectHandle drawn = xobjects.getKey(name);
        if (!drawn.isStream())
            return 0;
        QPDFObjectHandle subtype = drawn.getDict().getKey("/Subtype");
        if (subtype.isNameAndEquals("/Image")) {
            tally_.addPicture(drawn);
            return 0;
        }
        if (!subtype.isNameAndEquals("/Form"))
            return 0;
        const QPDFObjGen id = drawn.getObjGen();
        if (auto known = tally_.formCosts.find(id); known != tally_.formCosts.end())
            return known->second;
        if (tally_.open.count(id))
            return kCap; // a form that draws itself never ends
        if (int(tally_.open.size()) >= PageBudget::kMaxFormDepth) {
            tally_.excess = Excess::Depth;
            return 0;
        }
        tally_.open.insert(id);
        QPDFObjectHandle own = drawn.getDict().getKey("/Resources");
        const long long cost = of(drawn, own.isDictionary() ? own : resources_, tally_, false);
        tally_.open.erase(id);
        tally_.formCosts[id] = cost;
        return cost;
    }

    QPDFObjectHandle resources_;
    Tally& tally_;
    std::string lastName_;
    double inlineWidth_ = 0, inlineHeight_ = 0;
    long long count_ = 0;
};

QString why(Excess excess) {
    switch (excess) {
    case Excess::None:
        return {};
    case Excess::Operations:
        return QStringLiteral("it holds more than %L1 drawing operations, more than a page may "
                              "ask of the renderer")
            .arg(PageBudget::kMaxOperations);
    case Excess::Depth:
        return QStringLiteral("it nests forms more than %1 deep, more than a page may ask of "
                              "the renderer")
            .arg(PageBudget::kMaxFormDepth);
    case Excess::Content:
        return QStringLiteral("its drawing instructions take more than %L1 MB, more than a page "
                              "may ask of the renderer")
            .arg(PageBudget::kMaxContentBytes / 1'000'000);
    case Excess::Pixels:
        return QStringLiteral("its pictures hold more than %L1 megapixels, more than a page may "
                              "ask of the renderer")
            .arg(PageBudget::kMaxPicturePixels / 1'000'000);
    }
    return {};
}

} // namespace

PageBudget::PageBudget(const QString& path) {
    load({}, path);
}

std::unique_ptr<PageBudget> PageBudget::ofData(const QByteArray& bytes) {
    std::unique_ptr<PageBudget> budget(new PageBudget());
    budget->load(bytes, {});
    return budget;
}

PageBudget::~PageBudget() = default;

void PageBudget::load(const QByteArray& bytes, const QString& path) {
    pdf_ = std::make_unique<QPDF>();
    bytes_ = bytes;
    try {
        pdf_->setSuppressWarnings(true);
        if (path.isEmpty())
            pdf_->processMemoryFile("document", bytes_.constData(), size_t(bytes_.size()));
        else
            pdf_->processFile(QFile::encodeName(path).constData());
    } catch (const std::exception&) {
        pdf_.reset();
        return;
    }
    try {
        pdf_->pushInheritedAttributesToPage();
    } catch (const std::exception& e) {
        treeProblem_ = QString::fromUtf8(e.what());
        pdf_.reset();
    }
}

std::optional<QString> PageBudget::knownProblemWith(int index) const {
    const std::lock_guard lock(knownMutex_);
    if (auto found = known_.find(index); found != known_.end())
        return found->second;
    return std::nullopt;
}

QString PageBudget::problemWith(int index) {
    const std::lock_guard lock(mutex_);
    if (const std::optional<QString> known = knownProblemWith(index))
        return *known;
    QString problem;
    // A file qpdf cannot read is left to the renderer, which recovers more of a damaged one;
    // so is content that does not parse, of which the renderer draws what it can.
    if (pdf_) {
        try {
            const std::vector<QPDFObjectHandle>& pages = pdf_->getAllPages();
            if (index >= 0 && size_t(index) < pages.size()) {
                QPDFObjectHandle page = pages[size_t(index)];
                Tally tally;
                Counter::of(page, page.getKey("/Resources"), tally, true);
                problem = why(tally.excess);
            }
        } catch (const std::exception&) {
        }
    }
    const std::lock_guard knownLock(knownMutex_);
    known_[index] = problem;
    return problem;
}
