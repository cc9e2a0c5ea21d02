#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>

// The user's photo library. Saving may take a while (encoding, syncing to disk), so it
// answers later, always on the main queue.
class PhotoLibrary {
public:
    struct Outcome {
        bool saved = false;
        QString error; // why not, when the library could say
        QString path;  // where the picture went
    };
    using Completion = std::function<void(const Outcome&)>;

    virtual ~PhotoLibrary() = default;

    // Writes a still picture to the saved-photos album.
    virtual void saveImage(const QImage& image, Completion completion) = 0;
    // Adds one new asset whose single photo resource is `bytes`, kept byte for byte
    // (an animated GIF stays animated).
    virtual void addPhotoAsset(const QByteArray& bytes, Completion completion) = 0;
};

// The photo library as a folder of files (Locations::photoLibraryFolder() by default).
// Every save is a new file with a name of its own, written atomically; stills are PNG.
class FolderPhotoLibrary : public PhotoLibrary {
public:
    explicit FolderPhotoLibrary(QString folder = {});

    QString folder() const { return folder_; }

    void saveImage(const QImage& image, Completion completion) override;
    void addPhotoAsset(const QByteArray& bytes, Completion completion) override;

    // The same work on the calling thread.
    Outcome saveImageNow(const QImage& image) const;
    Outcome addPhotoAssetNow(const QByteArray& bytes) const;

private:
    QString folder_;
};
