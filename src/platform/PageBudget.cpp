#include "PageBudget.h"

#include <QFile>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <map>
#include <set>

namespace {

constexpr long long kCap = PageBudget::kMaxOperations + 1;

long long saturated(long long a, long long b) {
    return std::min(kCap, a + b);
}

// The operations a content stream asks for: its own, and each form it draws ("Do") counted
// at every use, since a form drawn a thousand times is drawn a thousand times. Forms are
// counted once each (memo) and a form that draws itself counts as past the budget.
class Counter : public QPDFObjectHandle::ParserCallbacks {
public:
    Counter(QPDFObjectHandle resources, std::map<QPDFObjGen, long long>& memo,
            std::set<QPDFObjGen>& open)
        : resources_(std::move(resources)), memo_(memo), open_(open) {}
    void handleObject(QPDFObjectHandle object, size_t, size_t) override {
        if (object.isName()) {
            lastName_ = object.getName();
            return;
        }
        if (!object.isOperator())
            return;
        count_ = saturated(count_, 1);
        if (object.getOperatorValue() == "Do" && !lastName_.empty())
            count_ = saturated(count_, formCost(lastName_));
        if (count_ >= kCap)
            terminateParsing();
    }
    void handleEOF() override {}
    long long count() const { return count_; }

    static long long of(QPDFObjectHandle contents, QPDFObjectHandle resources,
                        std::map<QPDFObjGen, long long>& memo, std::set<QPDFObjGen>& open,
                        bool pageContents) {
        Counter counter(std::move(resources), memo, open);
        if (pageContents)
            QPDFPageObjectHelper(contents).parseContents(&counter);
        else
            contents.parseAsContents(&counter);
        return counter.count();
    }

private:
    long long formCost(const std::string& name) {
        if (!resources_.isDictionary())
            return 0;
        QPDFObjectHandle xobjects = resources_.getKey("/XObject");
        if (!xobjects.isDictionary())
            return 0;
        QPDFObjectHandle form = xobjects.getKey(name);
        if (!form.isStream() || !form.getDict().getKey("/Subtype").isNameAndEquals("/Form"))
            return 0;
        const QPDFObjGen id = form.getObjGen();
        if (auto known = memo_.find(id); known != memo_.end())
            return known->second;
        if (open_.count(id))
            return kCap; // a form that draws itself never ends
        open_.insert(id);
        QPDFObjectHandle own = form.getDict().getKey("/Resources");
        const long long cost = of(form, own.isDictionary() ? own : resources_, memo_, open_, false);
        open_.erase(id);
        memo_[id] = cost;
        return cost;
    }

    QPDFObjectHandle resources_;
    std::map<QPDFObjGen, long long>& memo_;
    std::set<QPDFObjGen>& open_;
    std::string lastName_;
    long long count_ = 0;
};

} // namespace

PageBudget::PageBudget(const QString& path) : pdf_(std::make_unique<QPDF>()) {
    try {
        pdf_->setSuppressWarnings(true);
        pdf_->processFile(QFile::encodeName(path).constData());
        pdf_->pushInheritedAttributesToPage();
    } catch (const std::exception& e) {
        openProblem_ = QString::fromUtf8(e.what());
        pdf_.reset();
    }
}

PageBudget::~PageBudget() = default;

QString PageBudget::problemWith(int index) {
    const std::lock_guard lock(mutex_);
    // A file qpdf cannot read is left to the renderer, which recovers more of a damaged one.
    if (!pdf_)
        return {};
    long long count = 0;
    try {
        const std::vector<QPDFObjectHandle>& pages = pdf_->getAllPages();
        if (index < 0 || size_t(index) >= pages.size())
            return {};
        QPDFObjectHandle page = pages[size_t(index)];
        std::map<QPDFObjGen, long long> memo;
        std::set<QPDFObjGen> open;
        count = Counter::of(page, page.getKey("/Resources"), memo, open, true);
    } catch (const std::exception&) {
        return {}; // broken content: the renderer draws what it can
    }
    if (count > kMaxOperations)
        return QStringLiteral("it holds more than %L1 drawing operations, more than a page may "
                              "ask of the renderer")
            .arg(kMaxOperations);
    return {};
}
