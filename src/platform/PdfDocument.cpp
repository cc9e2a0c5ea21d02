#include "PdfDocument.h"

#include "AtomicFile.h"
#include "BoundedFile.h"
#include "JpegScan.h"
#include "PageBudget.h"
#include "PdfPageWriter.h"
#include "PictureBytes.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPdfDocument>
#include <mutex>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

// An opened PDF file: its bytes (copied page by page when written), the Qt PDF document that
// draws its pages and the budget that measures each page before it may be drawn. Qt PDF draws
// one page at a time, hence the lock.
// A file's bytes are not copied: the file stays open and is read as needed, through
// /proc/self/fd so that every reader sees the file opened, even once a save has put another
// file at its name.
struct PdfSource {
    QByteArray bytes;
    int fd = -1;
    QString openedPath;
    QBuffer buffer;
    QPdfDocument document;
    std::mutex mutex;
    std::unique_ptr<PageBudget> budget;
    ~PdfSource() {
        document.close();
        if (fd >= 0)
            ::close(fd);
    }
};

namespace {

// The largest page side a PDF reader must accept (200 inches); bigger pictures get a
// page of the same proportions at this size.
constexpr qreal kMaxPageSide = 14400;

constexpr qreal kMaxDrawnSide = PageBudget::kMaxDrawnSide;
constexpr qreal kMaxDrawnPixels = PageBudget::kMaxDrawnPixels;

QSizeF pageSizeFor(QSizeF size) {
    const qreal longest = qMax(size.width(), size.height());
    if (longest > kMaxPageSide)
        size *= kMaxPageSide / longest;
    return size;
}

QRectF fitted(QSizeF content, QSizeF box) {
    if (content.isEmpty() || box.isEmpty())
        return {};
    const QSizeF size = content.scaled(box, Qt::KeepAspectRatio);
    return QRectF(QPointF((box.width() - size.width()) / 2, (box.height() - size.height()) / 2),
                  size);
}

std::string str(const QByteArray& bytes) {
    return std::string(bytes.constData(), bytes.size());
}

// The picture as an image XObject: its own JPEG bytes when it has them, JPEG for an
// opaque picture, otherwise lossless colour with the alpha as a soft mask (the writer
// compresses both with Flate).
QPDFObjectHandle pictureObject(QPDF& pdf, const PdfPage& page, QString* problem) {
    const QByteArray original = page.originalJpeg();
    if (!original.isEmpty()) {
        if (const auto info = PdfPictures::jpegInfo(original))
            return PdfPageWriter::imageStream(pdf, info->width, info->height,
                               info->components == 1 ? "/DeviceGray" : "/DeviceRGB", str(original),
                               QPDFObjectHandle::newName("/DCTDecode"));
    }
    return PdfPageWriter::imageObject(pdf, page.picture(), problem);
}

// PDF reals are plain decimals: no exponent, a few places are plenty for points.
std::string formatPdfNumber(double value) {
    QString text = QString::number(value, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text.toStdString();
}

QPDFObjectHandle picturePage(QPDF& pdf, const PdfPage& page, QString* problem) {
    QPDFObjectHandle image = pictureObject(pdf, page, problem);
    if (image.isNull())
        return image;
    const QSizeF size = page.bounds().size();
    const std::string w = formatPdfNumber(size.width()), h = formatPdfNumber(size.height());
    QPDFObjectHandle contents =
        QPDFObjectHandle::newStream(&pdf, "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q\n");
    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Im0", image);
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    QPDFObjectHandle pageDict = QPDFObjectHandle::newDictionary();
    pageDict.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    pageDict.replaceKey("/MediaBox",
                        QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                            QPDFObjectHandle::newInteger(0), QPDFObjectHandle::newInteger(0),
                            QPDFObjectHandle::newReal(size.width(), 3, true),
                            QPDFObjectHandle::newReal(size.height(), 3, true)}));
    pageDict.replaceKey("/Resources", resources);
    pageDict.replaceKey("/Contents", contents);
    return pdf.makeIndirectObject(pageDict);
}

} // namespace

// ---- pages

PdfPage::PdfPage(std::shared_ptr<PdfSource> source, int index, QSizeF size)
    : source_(std::move(source)), sourceIndex_(index), size_(size) {}

PdfPage::PdfPage(QImage picture, QByteArray jpeg)
    : size_(pageSizeFor(picture.deviceIndependentSize())), picture_(std::move(picture)),
      jpeg_(std::move(jpeg)) {}

PdfPage::PdfPage(QByteArray jpeg, QSize pixels)
    : size_(pageSizeFor(QSizeF(pixels))), jpeg_(std::move(jpeg)) {}

QImage PdfPage::picture() const {
    if (!picture_.isNull() || jpeg_.isEmpty())
        return picture_;
    return QImage::fromData(jpeg_, "JPEG");
}

std::shared_ptr<PdfPage> PdfPage::fromJpegData(const QByteArray& jpeg) {
    const auto info = PdfPictures::jpegInfo(jpeg);
    if (!info)
        return nullptr;
    return std::make_shared<PdfPage>(jpeg, QSize(info->width, info->height));
}

std::shared_ptr<PdfPage> PdfPage::fromImage(const QImage& picture, const QByteArray& originalJpeg) {
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        return nullptr;
    QByteArray kept;
    // Bytes that do not describe these very pixels would show another picture.
    if (const auto info = PdfPictures::jpegInfo(originalJpeg);
        info && info->width == picture.width() && info->height == picture.height())
        kept = originalJpeg;
    return std::make_shared<PdfPage>(picture, kept);
}

std::shared_ptr<PdfPage> PdfPage::fromPictureFile(const QString& path) {
    const std::optional<QByteArray> read = PictureBytes::readFile(path);
    if (!read)
        return nullptr;
    const QByteArray& bytes = *read;
    {
        // A JPEG that needs no turning goes in as it is: only its header is read.
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        const auto info = PdfPictures::jpegInfo(bytes);
        if (reader.format() == "jpeg" &&
            reader.transformation() == QImageIOHandler::TransformationNone && info &&
            reader.size() == QSize(info->width, info->height))
            return fromJpegData(bytes);
    }
    const auto loaded = PdfPictures::readPictureFile(path);
    return loaded ? fromImage(loaded->picture, loaded->jpeg) : nullptr;
}

QRectF PdfPage::bounds() const {
    return QRectF(QPointF(0, 0), size_);
}

QString PdfPage::drawProblem() const {
    return source_ && source_->budget ? source_->budget->problemWith(sourceIndex_) : QString();
}

std::optional<QString> PdfPage::knownDrawProblem() const {
    if (!source_ || !source_->budget)
        return QString();
    return source_->budget->knownProblemWith(sourceIndex_);
}

QImage PdfPage::thumbnail(QSizeF points, qreal scale) const {
    // A page past the budget never reaches the renderer, which could not be stopped.
    if (!drawProblem().isEmpty())
        return {};
    // A file's page may claim any size (a 9,000,000-point-wide page asked for 14 GB): the
    // drawing keeps to kMaxDrawnSide and kMaxDrawnPixels by lowering its scale, so it still
    // covers `points`, only with fewer pixels.
    const qreal width = points.width() * scale, height = points.height() * scale;
    if (!(width >= 0.5 && height >= 0.5) || !std::isfinite(width * height))
        return {};
    scale *= std::min({1.0, kMaxDrawnSide / std::max(width, height),
                       std::sqrt(kMaxDrawnPixels / (width * height))});
    // A sliver of a page still gets a pixel.
    const QSize pixels = (points * scale).toSize().expandedTo(QSize(1, 1));
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    const QRectF target = fitted(size_, QSizeF(pixels));
    if (target.isEmpty())
        return out;
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(target, Qt::white);
    if (source_) {
        QImage drawn;
        {
            std::lock_guard lock(source_->mutex);
            drawn = source_->document.render(sourceIndex_, target.size().toSize());
        }
        painter.drawImage(target, drawn);
    } else if (!picture_.isNull()) {
        painter.drawImage(target, picture_);
    } else {
        // JPEG bytes alone: decoded straight to the size drawn.
        QBuffer buffer;
        buffer.setData(jpeg_);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "JPEG");
        reader.setScaledSize(target.size().toSize());
        painter.drawImage(target, reader.read());
    }
    painter.end();
    out.setDevicePixelRatio(scale);
    return out;
}

// ---- documents

namespace {

QString loadProblem(const QPdfDocument& document) {
    if (document.error() == QPdfDocument::Error::IncorrectPassword)
        return QStringLiteral("it is encrypted and needs a password to open");
    if (document.status() != QPdfDocument::Status::Ready ||
        document.error() != QPdfDocument::Error::None)
        return QStringLiteral("not a readable PDF file");
    return {};
}

std::shared_ptr<PdfDocument> documentOf(const std::shared_ptr<PdfSource>& source) {
    auto document = std::make_shared<PdfDocument>();
    for (int i = 0; i < source->document.pageCount(); ++i)
        document->appendPage(
            std::make_shared<PdfPage>(source, i, source->document.pagePointSize(i)));
    return document;
}

} // namespace

std::shared_ptr<PdfDocument> PdfDocument::open(const QString& path, QString* problem) {
    auto fail = [&](const QString& why) -> std::shared_ptr<PdfDocument> {
        if (problem)
            *problem = why;
        return nullptr;
    };
    if (const QString why = BoundedFile::problemWith(path, BoundedFile::kMaxPdfBytes);
        !why.isEmpty())
        return fail(why);
    auto source = std::make_shared<PdfSource>();
    source->fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (source->fd < 0 || ::fstat(source->fd, &st) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(st.st_mode))
        return fail(QStringLiteral("is not a regular file"));
    source->openedPath = QStringLiteral("/proc/self/fd/%1").arg(source->fd);
    // Qt PDF's reader never returns from a file whose page tree holds itself: qpdf walks the
    // tree first and such a file is refused.
    source->budget = std::make_unique<PageBudget>(source->openedPath);
    if (const QString broken = source->budget->pageTreeProblem(); !broken.isEmpty())
        return fail(QStringLiteral("not a readable PDF file (%1)").arg(broken));
    source->document.load(source->openedPath);
    if (const QString why = loadProblem(source->document); !why.isEmpty())
        return fail(why);
    return documentOf(source);
}

std::shared_ptr<PdfDocument> PdfDocument::fromData(const QByteArray& bytes, QString* problem) {
    auto source = std::make_shared<PdfSource>();
    source->budget = PageBudget::ofData(bytes);
    if (const QString broken = source->budget->pageTreeProblem(); !broken.isEmpty()) {
        if (problem)
            *problem = QStringLiteral("not a readable PDF file (%1)").arg(broken);
        return nullptr;
    }
    source->bytes = bytes;
    source->buffer.setData(source->bytes);
    source->buffer.open(QIODevice::ReadOnly);
    source->document.load(&source->buffer);
    if (const QString why = loadProblem(source->document); !why.isEmpty()) {
        if (problem)
            *problem = why;
        return nullptr;
    }
    return documentOf(source);
}

PdfPagePtr PdfDocument::pageAt(int index) const {
    return index >= 0 && index < pages_.size() ? pages_.at(index) : nullptr;
}

int PdfDocument::indexOf(const PdfPagePtr& page) const {
    return int(pages_.indexOf(page));
}

void PdfDocument::insertPage(const PdfPagePtr& page, int index) {
    if (page && index >= 0 && index <= pages_.size())
        pages_.insert(index, page);
}

void PdfDocument::removePageAt(int index) {
    if (index >= 0 && index < pages_.size())
        pages_.removeAt(index);
}

QByteArray PdfDocument::data(QString* problem) const {
    return data({}, problem);
}

QByteArray PdfDocument::data(const PdfStamps& stamps, QString* problem) const {
    QString why;
    try {
        QPDF out;
        out.setSuppressWarnings(true);
        out.emptyPDF();
        // Each source file is read once per write; a page that appears twice is
        // copied again, as a PDF may not hold one page object twice.
        std::map<PdfSource*, std::unique_ptr<QPDF>> opened;
        std::map<std::pair<PdfSource*, int>, QPDFObjectHandle> added;
        for (const PdfPagePtr& page : pages_) {
            if (page->isPicture()) {
                QPDFObjectHandle made = picturePage(out, *page, &why);
                if (made.isNull())
                    break;
                out.addPage(made, false);
                continue;
            }
            PdfSource* source = page->source().get();
            auto& pdf = opened[source];
            if (!pdf) {
                pdf = std::make_unique<QPDF>();
                pdf->setSuppressWarnings(true);
                if (source->bytes.isEmpty())
                    pdf->processFile(QFile::encodeName(source->openedPath).constData());
                else
                    pdf->processMemoryFile("page source", source->bytes.constData(),
                                           size_t(source->bytes.size()));
                pdf->pushInheritedAttributesToPage();
            }
            const std::vector<QPDFObjectHandle>& sourcePages = pdf->getAllPages();
            if (page->sourceIndex() >= int(sourcePages.size())) {
                why = QStringLiteral("a page is missing from its file");
                break;
            }
            const auto key = std::make_pair(source, page->sourceIndex());
            if (auto seen = added.find(key); seen != added.end()) {
                out.addPage(out.makeIndirectObject(seen->second.shallowCopy()), false);
            } else {
                out.addPage(sourcePages.at(size_t(page->sourceIndex())), false);
                added.emplace(key, out.getAllPages().back());
            }
        }
        if (why.isEmpty() && !stamps.empty())
            why = PdfPageWriter::addStamps(out, stamps);
        if (why.isEmpty()) {
            QPDFWriter writer(out);
            writer.setOutputMemory();
            writer.setCompressStreams(true);
            writer.setObjectStreamMode(qpdf_o_generate);
            writer.write();
            std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
            return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                              qsizetype(buffer->getSize()));
        }
    } catch (const std::exception& error) {
        why = QString::fromStdString(error.what());
    }
    if (problem)
        *problem = why.isEmpty() ? QStringLiteral("the PDF could not be made") : why;
    return {};
}

bool PdfDocument::write(const QString& path, QString* problem) const {
    return write(path, {}, problem);
}

bool PdfDocument::write(const QString& path, const PdfStamps& stamps, QString* problem) const {
    if (const QString target = AtomicFile::problemWith(path); !target.isEmpty()) {
        if (problem)
            *problem = target;
        return false;
    }
    const QByteArray bytes = data(stamps, problem);
    if (bytes.isEmpty())
        return false;
    const QString written = AtomicFile::write(path, bytes);
    if (!written.isEmpty() && problem)
        *problem = written;
    return written.isEmpty();
}

// ---- pictures

namespace PdfPictures {

std::optional<JpegInfo> jpegInfo(const QByteArray& bytes) {
    const auto scanned = JpegScan::scan(bytes);
    if (!scanned)
        return std::nullopt;
    return JpegInfo{scanned->width, scanned->height, scanned->components};
}

std::optional<Loaded> readPictureFile(const QString& path) {
    const std::optional<QByteArray> bytes = PictureBytes::readFile(path);
    if (!bytes)
        return std::nullopt;
    return readPictureData(*bytes);
}

std::optional<Loaded> readPictureData(const QByteArray& bytes) {
    // The two kinds pictures nearly always are, named from their first bytes: otherwise the
    // reader asks every picture plugin whether it knows the bytes, loading each of them.
    const char* format = nullptr;
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        format = "png";
    else if (bytes.startsWith("\xFF\xD8\xFF"))
        format = "jpeg";
    PictureBytes::Reader mended(bytes, format);
    if (format)
        mended.reader.setAutoDetectImageFormat(false);
    QImageReader& reader = mended.reader;
    reader.setAutoTransform(true);
    const bool jpeg = reader.format() == "jpeg";
    const bool turned = reader.transformation() != QImageIOHandler::TransformationNone;
    if (!PictureBytes::sizeProblem(reader.size()).isEmpty())
        return std::nullopt;
    Loaded loaded;
    loaded.picture = reader.read();
    if (loaded.picture.isNull())
        return std::nullopt;
    if (jpeg && !turned)
        loaded.jpeg = bytes; // the mending touches only PNG files
    return loaded;
}

bool hasTransparency(const QImage& picture) {
    if (!picture.hasAlphaChannel())
        return false;
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(row[x]) != 255)
                return true;
    }
    return false;
}

} // namespace PdfPictures
