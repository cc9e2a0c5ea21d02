#include "FuzzSupport.h"
#include "scanning/ScanHistory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A scan history file as the History screen and `velunor history` read it, then exported
// as both export formats give it. The file is read from disk, so each input is written to
// a folder of its own and everything the reader set aside there is removed after.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::ensureApplication();
    static QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("scanHistory.json"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(Fuzz::bytes(data, size));
    }
    {
        ScanHistory history(path);
        QList<int> all;
        for (int i = 0; i < history.entries().size(); ++i)
            all << i;
        (void)history.toCsv(all);
        (void)history.toJson(all);
        (void)history.search(QStringLiteral("a"));
    }
    QDir dir(folder.path());
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        dir.remove(name);
    return 0;
}
