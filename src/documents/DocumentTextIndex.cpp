/*
 * Answers text searches over PDFs by keeping each file's page texts in a map keyed by path. search
 * splits the query into words and asks pagesOf for each document, which returns the stored entry
 * while modification time and size still match and otherwise reads the file anew. The mutex guards
 * the map alone, so slow reading happens outside it.
 */
#include "DocumentTextIndex.h"

#include "platform/PageBudget.h"

#include <QFileInfo>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRegularExpression>

namespace {

// A file larger than this is not read for searching.
constexpr qint64 kMaxIndexedBytes = qint64(256) << 20;

QStringList readPages(const QString& path) {
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None)
        return {};
    // Reading a page's text loads the whole page into the renderer, as drawing it does: a page
    // past the drawing budget is not read (it is searched as a page without text).
    PageBudget budget(path);
    // A page over budget still adds an empty string, so the list index stays the page number that
    // search reports.
    QStringList pages;
    for (int i = 0; i < document.pageCount(); ++i)
        pages << (budget.problemWith(i).isEmpty() ? document.getAllText(i).text() : QString());
    return pages;
}

} // namespace

QStringList DocumentTextIndex::pagesOf(const QString& path) {
    const QFileInfo file(path);
    if (!file.isFile() || file.size() > kMaxIndexedBytes)
        return {};
    {
        std::lock_guard lock(mutex_);
        const auto found = entries_.constFind(path);
        if (found != entries_.constEnd() && found->modified == file.lastModified() &&
            found->size == file.size())
            return found->pages;
    }
    // Two threads that miss on the same path may both read it; the later insert replaces the
    // earlier entry.
    Entry entry{file.lastModified(), file.size(), readPages(path)};
    std::lock_guard lock(mutex_);
    entries_.insert(path, entry);
    return entry.pages;
}

QList<DocumentTextIndex::Match> DocumentTextIndex::search(const QStringList& paths,
                                                          const QString& query, int perDocument) {
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QStringList words = query.split(spaces, Qt::SkipEmptyParts);
    QList<Match> matches;
    if (words.isEmpty())
        return matches;
    for (const QString& path : paths) {
        const QStringList pages = pagesOf(path);
        // Words hold no whitespace, so the newline between pages keeps a word from matching across
        // a page break.
        const QString all = pages.join(QLatin1Char('\n'));
        const bool holdsAll = std::all_of(words.begin(), words.end(), [&](const QString& word) {
            return all.contains(word, Qt::CaseInsensitive);
        });
        if (!holdsAll)
            continue;
        int found = 0;
        // With perDocument at 3, the loops stop after the third matching line, even in mid-page.
        for (int page = 0; page < pages.size() && found < perDocument; ++page) {
            for (const QString& line : pages.at(page).split(QLatin1Char('\n'))) {
                if (found >= perDocument)
                    break;
                const bool holds = std::any_of(words.begin(), words.end(), [&](const QString& w) {
                    return line.contains(w, Qt::CaseInsensitive);
                });
                if (holds) {
                    matches.append(Match{path, page, line.simplified()});
                    ++found;
                }
            }
        }
    }
    return matches;
}
