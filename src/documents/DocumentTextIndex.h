#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <mutex>

// The text of the library's PDFs, for searching: each file's pages read once through Qt PDF
// and kept until the file changes (its modification time or size). Safe on any thread.
class DocumentTextIndex {
public:
    struct Match {
        QString path;
        int page = 0; // 0-based
        QString line; // the line around the match, whitespace folded
    };

    // The matches of `query` in `paths`: a document matches when its text holds every word
    // of the query, in any case; each of
    // its lines holding a word gives one match, at most `perDocument` a document, in page
    // order. Documents keep the order of `paths`.
    QList<Match> search(const QStringList& paths, const QString& query, int perDocument = 3);

    // The pages' text of `path` (from the cache when the file is unchanged).
    QStringList pagesOf(const QString& path);

private:
    struct Entry {
        QDateTime modified;
        qint64 size = -1;
        QStringList pages;
    };
    std::mutex mutex_;
    QHash<QString, Entry> entries_;
};
