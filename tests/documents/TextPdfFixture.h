#pragma once

#include <QFile>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>
#include <vector>

// A small PDF of real text (typeset by Qt's PDF writer) whose pages differ the way documents
// do: portrait, landscape, one cut down by a crop box and one turned by /Rotate.
struct TextPdfPage {
    QSizeF size;    // the media box in points
    QRectF cropBox; // in PDF user space (y up); empty for none
    int rotate = 0; // degrees
    QSizeF shown() const {
        const QSizeF visible = cropBox.isEmpty() ? size : cropBox.size();
        return rotate % 180 ? visible.transposed() : visible;
    }
};

inline std::vector<TextPdfPage> textPdfPages() {
    return {{QSizeF(300, 400), {}, 0},
            {QSizeF(400, 250), {}, 0},
            {QSizeF(300, 400), QRectF(50, 60, 200, 300), 0},
            {QSizeF(300, 400), {}, 90}};
}

// The words on page `index`, as written there (and found again by pdftotext).
inline QStringList textPdfWords(int index) {
    QStringList words;
    const char* const stock[] = {"contract", "payment",  "delivery",
                                 "notice",   "warranty", "schedule"};
    for (int i = 0; i < 12; ++i)
        words << QStringLiteral("%1%2").arg(QLatin1String(stock[i % 6])).arg(index * 100 + i);
    return words;
}

// Writes the document to `path`; false when it could not be made.
inline bool writeTextPdf(const QString& path,
                         const std::vector<TextPdfPage>& pages = textPdfPages()) {
    const QString plain = path + QStringLiteral(".plain.pdf");
    {
        QPdfWriter writer(plain);
        writer.setResolution(72);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        for (size_t i = 0; i < pages.size(); ++i) {
            writer.setPageSize(QPageSize(pages[i].size, QPageSize::Point));
            if (i == 0) {
                if (!painter.begin(&writer))
                    return false;
            } else {
                writer.newPage();
            }
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(11);
            painter.setFont(font);
            painter.setPen(Qt::black);
            const QStringList words = textPdfWords(int(i));
            double y = 30;
            for (qsizetype w = 0; w < words.size(); w += 3, y += 24)
                painter.drawText(QPointF(20, y), words.mid(w, 3).join(QLatin1Char(' ')));
            painter.drawRect(QRectF(QPointF(5, 5), pages[i].size - QSizeF(10, 10)));
        }
        painter.end();
    }
    try {
        const QByteArray from = QFile::encodeName(plain), to = QFile::encodeName(path);
        QPDF pdf;
        pdf.processFile(from.constData());
        const std::vector<QPDFObjectHandle> handles = pdf.getAllPages();
        for (size_t i = 0; i < pages.size() && i < handles.size(); ++i) {
            QPDFObjectHandle page = handles[i];
            if (!pages[i].cropBox.isEmpty()) {
                const QRectF c = pages[i].cropBox;
                page.replaceKey("/CropBox",
                                QPDFObjectHandle::newFromRectangle(QPDFObjectHandle::Rectangle(
                                    c.left(), c.top(), c.right(), c.bottom())));
            }
            if (pages[i].rotate)
                page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(pages[i].rotate));
        }
        QPDFWriter writer(pdf, to.constData());
        writer.write();
    } catch (const std::exception&) {
        return false;
    }
    QFile::remove(plain);
    return true;
}

// Runs a poppler or qpdf tool; its standard output, or none when it is missing or fails.
inline std::optional<QByteArray> runTool(const QString& tool, const QStringList& args,
                                         int* status = nullptr) {
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000))
        return std::nullopt;
    if (status)
        *status = process.exitCode();
    return process.readAllStandardOutput();
}

// The page (from 1) drawn by pdftoppm at `dpi`.
inline QImage popplerPage(const QString& pdf, int page, int dpi = 72) {
    const auto png = runTool(QStringLiteral("pdftoppm"),
                             {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                              QString::number(page), QStringLiteral("-l"), QString::number(page),
                              QStringLiteral("-png"), pdf});
    return png ? QImage::fromData(*png, "PNG") : QImage();
}

// The text pdftotext finds on a page (from 1).
inline QString popplerText(const QString& pdf, int page) {
    const auto text = runTool(QStringLiteral("pdftotext"),
                              {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                               QString::number(page), pdf, QStringLiteral("-")});
    return text ? QString::fromUtf8(*text) : QString();
}
