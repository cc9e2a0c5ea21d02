#pragma once

// PDFs whose pages ask too much of a renderer, written byte by byte so each shows one way a
// page can: many drawing operations, forms drawn many times or nested deep, pictures whose
// declared pixels are far more than their few compressed bytes.

#include <QByteArray>
#include <QList>
#include <QString>

#include <algorithm>
#include <zlib.h>

namespace HostilePdfs {

inline QByteArray flate(const QByteArray& data) {
    return qCompress(data, 9).mid(4); // qCompress puts the length before a zlib stream
}

inline QByteArray stream(const QByteArray& dict, const QByteArray& data, bool compress = true) {
    const QByteArray body = compress ? flate(data) : data;
    return "<< " + dict + (compress ? " /Filter /FlateDecode" : "") + " /Length " +
           QByteArray::number(body.size()) + " >>\nstream\n" + body + "\nendstream";
}

// `count` copies of `c`, Flate-compressed a megabyte at a time: a few hundred kilobytes that
// decode to hundreds of megabytes.
inline QByteArray flateOfRepeated(char c, qint64 count) {
    z_stream z{};
    deflateInit(&z, 9);
    const QByteArray chunk(1 << 20, c);
    QByteArray out;
    char buffer[1 << 16];
    for (qint64 left = count; left >= 0;) {
        const qint64 take = std::min<qint64>(left, chunk.size());
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.constData()));
        z.avail_in = uInt(take);
        left -= take;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
        if (flush == Z_FINISH)
            break;
    }
    deflateEnd(&z);
    return out;
}

// A page whose content stream decodes to `bytes` bytes of blank lines.
inline QByteArray hugeContent(qint64 bytes) {
    const QByteArray body = flateOfRepeated('\n', bytes);
    const QByteArray content = "<< /Filter /FlateDecode /Length " +
                               QByteArray::number(body.size()) + " >>\nstream\n" + body +
                               "\nendstream";
    QByteArray pdf = "%PDF-1.5\n";
    QList<qsizetype> offsets;
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>", content};
    for (int i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf +=
        "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// A file of the given pages; each page is {content, resources}, and `extra` objects follow
// the pages' objects (object numbers from 3 + 2 * pages, in order).
struct Page {
    QByteArray content;
    QByteArray resources = "<< >>";
};
inline QByteArray file(const QList<Page>& pages, const QList<QByteArray>& extra = {}) {
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    QByteArray kids;
    for (int i = 0; i < pages.size(); ++i)
        kids += QByteArray::number(3 + 2 * i) + " 0 R ";
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) +
                   " >>";
    for (int i = 0; i < pages.size(); ++i) {
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " +
                       QByteArray::number(4 + 2 * i) + " 0 R /Resources " + pages[i].resources +
                       " >>";
        objects << stream("", pages[i].content);
    }
    objects << extra;
    QByteArray pdf = "%PDF-1.5\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// `count` drawing operations: small filled squares over the page, two operations each.
inline QByteArray squares(long long count) {
    QByteArray content;
    content.reserve(qsizetype(count * 8));
    for (long long i = 0; i < count / 2; ++i)
        content +=
            QByteArray::number(i % 590) + ' ' + QByteArray::number((i / 590) % 840) + " 3 3 re f\n";
    return content;
}

// A plain page: one grey square.
inline Page plainPage() {
    return {"0.5 g 100 100 300 300 re f\n"};
}

// One page of `count` operations in its own content stream.
inline QByteArray manyOperations(long long count) {
    return file({{squares(count)}});
}

// `pages` pages, each drawing one form of `perForm` operations `times` times: the operations
// the renderer runs are perForm × times a page, from a file of a few kilobytes.
inline QByteArray formDrawnOften(int perForm, int times, int pages = 1) {
    QList<Page> list;
    const int form = 3 + 2 * pages;
    for (int i = 0; i < pages; ++i)
        list << Page{QByteArray("q /F0 Do Q\n").repeated(times),
                     "<< /XObject << /F0 " + QByteArray::number(form) + " 0 R >> >>"};
    return file(list,
                {stream("/Type /XObject /Subtype /Form /BBox [0 0 595 842]", squares(perForm))});
}

// A page whose forms nest `depth` deep, each drawing the next.
inline QByteArray nestedForms(int depth) {
    QList<QByteArray> forms;
    const int first = 5;
    for (int i = 0; i < depth; ++i) {
        const bool last = i == depth - 1;
        forms << stream("/Type /XObject /Subtype /Form /BBox [0 0 595 842]" +
                            (last ? QByteArray()
                                  : " /Resources << /XObject << /F0 " +
                                        QByteArray::number(first + i + 1) + " 0 R >> >>"),
                        last ? QByteArray("0 0 10 10 re f\n") : QByteArray("/F0 Do\n"));
    }
    return file({{"/F0 Do\n", "<< /XObject << /F0 5 0 R >> >>"}}, forms);
}

// A page showing a side × side picture of one bit a pixel, all black: a few hundred kilobytes
// that declare side² pixels. With `plainFirst`, a plain page comes before it.
inline QByteArray hugePicture(int side, bool plainFirst = false) {
    const QByteArray pixels(qsizetype((side + 7) / 8) * side, '\0');
    const int image = plainFirst ? 7 : 5;
    QList<Page> pages;
    if (plainFirst)
        pages << plainPage();
    pages << Page{"q 595 0 0 842 0 0 cm /Im0 Do Q\n",
                  "<< /XObject << /Im0 " + QByteArray::number(image) + " 0 R >> >>"};
    return file(pages, {stream("/Type /XObject /Subtype /Image /Width " + QByteArray::number(side) +
                                   " /Height " + QByteArray::number(side) +
                                   " /ColorSpace /DeviceGray /BitsPerComponent 1",
                               pixels)});
}

// A page with an inline picture declaring side × side pixels over a few bytes of data.
inline QByteArray hugeInlinePicture(int side) {
    return file({{"q 100 0 0 100 0 0 cm BI /W " + QByteArray::number(side) + " /H " +
                  QByteArray::number(side) + " /CS /G /BPC 1 /F /Fl ID " +
                  flate(QByteArray(64, '\0')) + "\nEI Q\n"}});
}

// A plain page, a page of `operations` operations in its own content stream, a plain page.
inline QByteArray between(long long operations) {
    return file({plainPage(), {squares(operations)}, plainPage()});
}

} // namespace HostilePdfs
