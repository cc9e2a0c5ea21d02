/*
 * Checks FolderPhotoLibrary against real temporary folders: what is written, under which name, and
 * what is reported when a save is refused. The first and last tests use the direct calls, which
 * return their Outcome at once. The middle one uses the call with a completion and has to wait for
 * the answers. The tests count the files in the folder as well as reading the outcomes, so a stray
 * file fails them too.
 */
#include "RendererFixture.h"
#include "support/TestUtil.h"

#include "platform/Dispatch.h"
#include "platform/PhotoLibrary.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives an empty array, so the comparison with the GIF's bytes fails
// instead of the helper.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file in the folder, hidden ones too (a left-over temporary file would be hidden).
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Eight digits, six digits and an optional counter: both IMG_12345678_123456.png and
// IMG_12345678_123456_2.gif match.
const QRegularExpression kPictureName(QStringLiteral(R"(^IMG_\d{8}_\d{6}(_\d+)?\.(png|gif)$)"));

} // namespace

TEST(FolderPhotoLibrary, EverySaveIsANewFileAndAGifIsKeptByteForByte) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("Pictures/Velunor"); // made on first save
    FolderPhotoLibrary library(folder);
    const QByteArray gif = RendererFixture::snowGif();

    const PhotoLibrary::Outcome first = library.addPhotoAssetNow(gif);
    // The same bytes again, straight after the first save: the second must get its own name and
    // not replace the first.
    const PhotoLibrary::Outcome second = library.addPhotoAssetNow(gif);
    QImage still(120, 80, QImage::Format_ARGB32_Premultiplied);
    still.fill(QColor(20, 120, 200, 128));
    // With a ratio of 2 the image measures 60 by 40 in logical units. The size check below expects
    // the full 120 by 80 pixels in the file.
    still.setDevicePixelRatio(2);
    const PhotoLibrary::Outcome third = library.saveImageNow(still);

    for (const auto* o : {&first, &second, &third}) {
        ASSERT_TRUE(o->saved) << o->error.toStdString();
        EXPECT_TRUE(o->error.isEmpty());
        EXPECT_TRUE(kPictureName.match(QFileInfo(o->path).fileName()).hasMatch())
            << o->path.toStdString();
        EXPECT_EQ(QFileInfo(o->path).absolutePath(), QFileInfo(folder).absoluteFilePath());
    }
    EXPECT_NE(first.path, second.path);
    EXPECT_TRUE(first.path.endsWith(".gif"));
    EXPECT_EQ(contents(first.path), gif);
    EXPECT_EQ(contents(second.path), gif);
    EXPECT_TRUE(third.path.endsWith(".png"));
    QImage back;
    ASSERT_TRUE(back.load(third.path, "PNG"));
    EXPECT_EQ(back.size(), QSize(120, 80));
    // Both sides are read from the same premultiplied format, so the half-transparent colour is
    // rounded alike before it is compared.
    EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32_Premultiplied).pixel(5, 5),
              still.pixel(5, 5));
    EXPECT_EQ(filesIn(folder).size(), 3) << filesIn(folder).join(' ').toStdString();
}

TEST(FolderPhotoLibrary, SavesAtTheSameTimeGetNamesOfTheirOwnAndAnswerOnTheMainQueue) {
    QTemporaryDir dir;
    FolderPhotoLibrary library(dir.path());
    constexpr int kSaves = 8;
    std::vector<PhotoLibrary::Outcome> outcomes;
    bool allOnMain = true;
    // None of the saves waits for the one before. The frame counts run 1, 2, 3, 1, 2, 3, 1, 2, so
    // some of the saves carry equal content.
    for (int i = 0; i < kSaves; ++i) {
        QByteArray gif = RendererFixture::snowGif(1 + i % 3);
        library.addPhotoAsset(gif, [&](const PhotoLibrary::Outcome& o) {
            allOnMain = allOnMain && Dispatch::isMainThread();
            // No lock is needed as long as the completions run on the main thread, which allOnMain
            // checks.
            outcomes.push_back(o);
        });
    }
    // The completions write to locals of this test, so it waits for the eight answers before
    // looking at them.
    ASSERT_TRUE(waitUntil([&] { return outcomes.size() == kSaves; }, 10000));
    EXPECT_TRUE(allOnMain);
    // The set drops repeated paths, so its size equals the number of saves just when no name was
    // given twice.
    QSet<QString> paths;
    for (const auto& o : outcomes) {
        EXPECT_TRUE(o.saved) << o.error.toStdString();
        paths.insert(o.path);
    }
    EXPECT_EQ(paths.size(), kSaves);
    EXPECT_EQ(filesIn(dir.path()).size(), kSaves);
}

TEST(FolderPhotoLibrary, RefusalsSayWhyAndLeaveNothingBehind) {
    QTemporaryDir dir;
    // A file stands where the library's folder should be.
    QFile blocker(dir.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    struct Case {
        const char* name;
        QString folder;
        std::function<PhotoLibrary::Outcome(const FolderPhotoLibrary&)> save;
        // Compared as a beginning, because the name that follows IMG_ in the third case is made at
        // the time of saving.
        QString errorStart;
    };
    const QString good = dir.filePath("good");
    const Case cases[] = {
        {"bytes that are no picture", good,
         [](const FolderPhotoLibrary& l) { return l.addPhotoAssetNow("not a picture at all"); },
         "the data is not a picture"},
        {"no picture", good, [](const FolderPhotoLibrary& l) { return l.saveImageNow(QImage()); },
         "there is no picture to save"},
        {"folder cannot be made", dir.filePath("blocked/Pictures"),
         [](const FolderPhotoLibrary& l) { return l.addPhotoAssetNow(RendererFixture::snowGif()); },
         "cannot write " + dir.filePath("blocked/Pictures") + "/IMG_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PhotoLibrary::Outcome outcome = c.save(FolderPhotoLibrary(c.folder));
        EXPECT_FALSE(outcome.saved);
        EXPECT_TRUE(outcome.path.isEmpty());
        EXPECT_TRUE(outcome.error.startsWith(c.errorStart)) << outcome.error.toStdString();
        // A folder that does not exist also lists as empty, so this holds whether or not the
        // library made it before refusing.
        EXPECT_TRUE(filesIn(c.folder).isEmpty());
    }
}
