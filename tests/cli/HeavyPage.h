#pragma once

#include <QByteArray>
#include <QList>

namespace HeavyPage {

// A one-page PDF of a few kilobytes asking the renderer for over a million operations:
// the page draws form B 110 times, B draws form A 100 times, and A ends 100 paths.
inline QByteArray pdf() {
    const QByteArray a = QByteArray("n\n").repeated(100);
    const QByteArray b = QByteArray("/A Do\n").repeated(100);
    const QByteArray page = QByteArray("/B Do\n").repeated(110);
    auto stream = [](const QByteArray& dict, const QByteArray& data) {
        return "<< " + dict + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" +
               data + "\nendstream";
    };
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
        "/Resources << /XObject << /B 5 0 R >> >> >>",
        stream("", page),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] "
               "/Resources << /XObject << /A 6 0 R >> >>",
               b),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", a)};
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 7\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf +=
        "trailer\n<< /Size 7 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace HeavyPage
