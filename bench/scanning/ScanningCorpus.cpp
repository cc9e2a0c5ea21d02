// scanning_corpus CORPUS_FOLDER [--no-peers] [--threads N]
//
// Reads every picture of the corpus's manifest.json with the app's code detector,
// with zbarimg (-Sbinary, the same eight kinds) and with the ZXing-C++ Python binding
// (its default try-harder reading), and prints a Markdown report: read rate by kind
// and by degradation, false positives, crashes, and time per picture. --threads N lets each
// picture's passes run on N threads, as a scan job of fewer files than cores does.
#include "platform/CodeDetector.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

namespace {

// Turns a manifest into a list of pictures, lets each reader work through that list, and prints
// the results to standard output for comparison. A run function returns its readings in picture
// order, and from then on a picture, its reading and the other readers' readings are matched by
// index alone. The report therefore needs lists of equal length, with the app's own detector
// first, since the pass breakdown is taken from the first reader. Diagnostics go to standard
// error, which keeps the Markdown usable when redirected. A last step times the detector on a
// synthetic camera frame.
struct Picture {
    QString file, kind, degradation;
    std::optional<QString> text; // none: no code in the picture
};

// The outcome of one reader on one picture. The two flags are independent: a reader that finds the
// expected code and also reports a wrong one has both set, and one that finds nothing has neither.
struct Reading {
    bool read = false;          // the expected code was found
    bool falsePositive = false; // a code that is not there, or a wrong text
    bool crashed = false;
    double ms = 0;
    // Filled in by runVelunor alone; elsewhere it keeps -1, which the report also prints as
    // "nothing found".
    int pass = -1;
};

QString kindOfZbar(const QString& type) {
    static const QMap<QString, QString> names = {
        {"QR-Code", "QR"},        {"EAN-13", "EAN-13"},   {"EAN-8", "EAN-8"},
        {"UPC-E", "UPC-E"},       {"CODE-39", "Code 39"}, {"CODE-93", "Code 93"},
        {"CODE-128", "Code 128"}, {"PDF417", "PDF417"},   {"UPC-A", "EAN-13"}};
    return names.value(type, type);
}

// Compares what a reader answered with what the picture holds.
Reading judge(const Picture& p, const QList<QPair<QString, QByteArray>>& codes) {
    // An empty list of codes leaves both flags false, so a miss is not a false positive.
    Reading r;
    for (const auto& [kind, bytes] : codes) {
        // The bytes are compared under both encodings because a reader may hand over either. A
        // lone byte E9 is "é" in Latin-1 but is not valid UTF-8, so one decoding would not be
        // enough.
        const QString asUtf8 = QString::fromUtf8(bytes);
        const QString asLatin1 = QString::fromLatin1(bytes);
        // The kind has to agree as well as the text. For a picture without a code p.text is empty,
        // so the test fails before it is dereferenced and whatever was reported counts as a false
        // positive. With text "123456789012" and kind EAN-13, the answer "0123456789012" still
        // matches.
        const bool match = p.text && kind == p.kind &&
                           (asUtf8 == *p.text || asLatin1 == *p.text ||
                            // UPC-A read as EAN-13 carries a leading zero
                            (kind == "EAN-13" && asUtf8 == QStringLiteral("0") + *p.text));
        if (match)
            r.read = true;
        else
            r.falsePositive = true;
    }
    return r;
}

// Takes its own copy, so sorting leaves the caller's order alone. For an even count it gives the
// upper of the two middle values: {1, 2, 3, 4} yields v[2] = 3. No values give 0.
double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
double percentile(std::vector<double> v, double q) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * v.size()))];
}

QList<Reading> runVelunor(const QString& folder, const QList<Picture>& pictures, int threads) {
    QList<Reading> out;
    for (const Picture& p : pictures) {
        // Loaded before the timer starts, so the time covers detection only, unlike zbarimg's,
        // which includes loading the file.
        const QImage image(QDir(folder).filePath(p.file));
        // Printed before detection, so that if the process dies the last name on standard error is
        // the picture it was working on.
        if (qEnvironmentVariableIsSet("SCAN_TRACE"))
            std::fprintf(stderr, "%s\n", qPrintable(p.file));
        QElapsedTimer t;
        t.start();
        CodeDetector::Stats stats;
        const auto codes = CodeDetector::detect(image, CodeDetector::allKinds(), std::nullopt,
                                                CodeDetector::Effort::Picture, &stats, threads);
        // Taken before the results are converted and judged, which keeps that work out of the
        // measurement.
        const double ms = t.nsecsElapsed() / 1e6;
        QList<QPair<QString, QByteArray>> found;
        for (const DetectedCode& c : codes)
            found << qMakePair(CodeDetector::kindName(c.kind), c.text.toUtf8());
        Reading r = judge(p, found);
        r.ms = ms;
        r.pass = stats.pass;
        if (qEnvironmentVariableIsSet("SCAN_TIMES"))
            std::fprintf(stderr, "time %s %s %.2f ms pass %d%s\n", qPrintable(p.file),
                         qPrintable(p.degradation), ms, stats.pass,
                         stats.codeLike ? "" : " (late passes left out)");
        out << r;
    }
    return out;
}

// zbarimg with -Sbinary writes the raw bytes of each symbol with no kind and no
// separator, so it runs once a picture and a read is the expected text in its output;
// its time is that of the whole process (start, picture loading, reading).
QList<Reading> runZbarimg(const QString& folder, const QList<Picture>& pictures) {
    QList<Reading> out;
    for (const Picture& p : pictures) {
        // The order matters: zbarimg applies its settings from left to right, so everything is
        // switched off first and the wanted kinds are then switched on one by one.
        const QStringList args = {"-q",
                                  "-Sbinary",
                                  "-Sdisable",
                                  "-Sqrcode.enable",
                                  "-Sean13.enable",
                                  "-Sean8.enable",
                                  "-Supce.enable",
                                  "-Scode39.enable",
                                  "-Scode93.enable",
                                  "-Scode128.enable",
                                  QDir(folder).filePath(p.file)};
        QProcess zbar;
        QElapsedTimer t;
        t.start();
        zbar.start("zbarimg", args);
        // -1 removes QProcess's default time limit, so a slow picture is measured in full instead
        // of being cut off.
        zbar.waitForFinished(-1);
        Reading r;
        r.ms = t.nsecsElapsed() / 1e6;
        r.crashed = zbar.exitStatus() == QProcess::CrashExit;
        const QByteArray data = zbar.readAllStandardOutput();
        if (!data.isEmpty()) {
            // A substring test, since the output has no separators. Extra symbols beside the
            // expected text are thus not counted as false positives here, whereas judge() flags
            // each of them.
            const bool match =
                p.text && (data.contains(p.text->toUtf8()) || data.contains(p.text->toLatin1()));
            r.read = match;
            r.falsePositive = !match;
        }
        out << r;
    }
    return out;
}

// The Python binding, restarted after a picture that aborts it.
QList<Reading> runZXingPython(const QString& folder, const QList<Picture>& pictures) {
    QList<Reading> out;
    // Index of the first picture that has no reading yet. If the script answers two of five
    // pictures and then crashes, readings 0 and 1 are stored, picture 2 is recorded as crashed,
    // and the next process starts at picture 3.
    int next = 0;
    while (next < pictures.size()) {
        QProcess python;
        python.start("/usr/bin/python3", {VELUNOR_PEER_SCRIPT});
        python.waitForStarted();
        QByteArray list;
        for (int i = next; i < pictures.size(); ++i)
            list += QDir(folder).filePath(pictures[i].file).toUtf8() + '\n';
        python.write(list);
        // Closing the channel gives the script its end of input; without it, a script that reads
        // until then would wait forever, and so would the wait below.
        python.closeWriteChannel();
        python.waitForFinished(-1);
        const QList<QByteArray> lines = python.readAllStandardOutput().split('\n');
        int got = 0;
        for (const QByteArray& line : lines) {
            // Splitting at newlines leaves an empty piece after the last one, which must not be
            // counted as an answer.
            if (line.trimmed().isEmpty())
                continue;
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            QList<QPair<QString, QByteArray>> codes;
            for (const auto& c : o["codes"].toArray())
                codes << qMakePair(c.toObject()["kind"].toString(),
                                   c.toObject()["text"].toString().toUtf8());
            // A line carries no file name that is checked here, so the script has to answer one
            // line per picture in the order it was sent.
            Reading r = judge(pictures[next + got], codes);
            r.ms = o["seconds"].toDouble() * 1000;
            out << r;
            ++got;
        }
        next += got;
        if (next < pictures.size() &&
            (python.exitStatus() == QProcess::CrashExit || python.exitCode() != 0)) {
            // A placeholder reading for the picture the script ended on, which keeps the list
            // aligned with the pictures.
            Reading crashed;
            crashed.crashed = true;
            out << crashed;
            std::fprintf(stderr, "ZXing (Python) ended on %s: %s\n",
                         qPrintable(pictures[next].file),
                         python.readAllStandardError().right(300).constData());
            ++next;
        }
    }
    return out;
}

void report(const QList<Picture>& pictures, const QList<QPair<QString, QList<Reading>>>& readers) {
    QTextStream out(stdout);
    // Gives a dash instead of dividing by zero; 45 of 60 gives "75.0%".
    auto rate = [](int read, int total) {
        return total ? QString::number(100.0 * read / total, 'f', 1) + "%" : QString("-");
    };
    // Groups picture indices by the key that keyOf returns, then counts each reader's hits over
    // the same indices. Pictures without a code are left out, as there is nothing to read in them.
    // QMap keeps the rows sorted by key.
    auto table = [&](const QString& title, auto keyOf) {
        QMap<QString, QList<int>> groups;
        for (int i = 0; i < pictures.size(); ++i)
            if (pictures[i].text)
                groups[keyOf(pictures[i])] << i;
        out << "\n### Read rate by " << title << "\n\n| " << title << " | pictures |";
        for (const auto& r : readers)
            out << " " << r.first << " |";
        out << "\n|---|---|" << QString("---|").repeated(readers.size()) << "\n";
        for (auto it = groups.begin(); it != groups.end(); ++it) {
            out << "| " << it.key() << " | " << it->size() << " |";
            for (const auto& r : readers) {
                int read = 0;
                for (int i : *it)
                    read += r.second[i].read;
                out << " " << rate(read, it->size()) << " |";
            }
            out << "\n";
        }
    };
    int withCode = 0;
    for (const Picture& p : pictures)
        withCode += p.text.has_value();
    out << "## Corpus: " << pictures.size() << " pictures, " << withCode << " with a code, "
        << pictures.size() - withCode << " without\n\n";
    out << "| reader | read | false positives | crashes | median ms | p90 ms | max ms "
           "|\n|---|---|---|---|---|---|---|\n";
    for (const auto& [name, readings] : readers) {
        int read = 0, fp = 0, crashes = 0;
        std::vector<double> times;
        for (int i = 0; i < pictures.size(); ++i) {
            read += readings[i].read;
            fp += readings[i].falsePositive;
            crashes += readings[i].crashed;
            // The time until a crash says nothing about reading speed, so it stays out of the
            // median and percentiles.
            if (!readings[i].crashed)
                times.push_back(readings[i].ms);
        }
        out << "| " << name << " | " << rate(read, withCode) << " (" << read << "/" << withCode
            << ") | " << fp << " | " << crashes << " | " << QString::number(median(times), 'f', 2)
            << " | " << QString::number(percentile(times, 0.9), 'f', 2) << " | "
            << QString::number(percentile(times, 1.0), 'f', 2) << " |\n";
    }
    table("kind", [](const Picture& p) { return p.kind; });
    table("degradation", [](const Picture& p) { return p.degradation; });

    // Where the detector's answers came from, and what the clean pictures cost.
    const auto& mine = readers.first().second;
    QMap<int, int> passes;
    std::vector<double> clean;
    for (int i = 0; i < pictures.size(); ++i) {
        ++passes[mine[i].pass];
        if (pictures[i].degradation == "clean")
            clean.push_back(mine[i].ms);
    }
    out << "\n### Velunor: answering pass (-1: nothing found)\n\n";
    for (auto it = passes.begin(); it != passes.end(); ++it)
        out << "- pass " << it.key() << ": " << it.value() << " pictures\n";
    out << "\nClean pictures, median ms:";
    for (const auto& [name, readings] : readers) {
        std::vector<double> t;
        for (int i = 0; i < pictures.size(); ++i)
            if (pictures[i].degradation == "clean" && !readings[i].crashed)
                t.push_back(readings[i].ms);
        out << " " << name << " " << QString::number(median(t), 'f', 2) << ";";
    }
    out << "\n";
    out.flush();
}

// A 1080p camera frame: a textured scene, then the same with a corpus code in its middle.
void frameTiming(const QString& codePicture) {
    QImage frame(1920, 1080, QImage::Format_RGB32);
    QPainter painter(&frame);
    QLinearGradient g(0, 0, 1920, 1080);
    g.setColorAt(0, QColor(70, 80, 90));
    g.setColorAt(1, QColor(190, 180, 160));
    painter.fillRect(frame.rect(), g);
    // The ellipses come from modular arithmetic instead of random numbers, so the frame is the
    // same on each run. For i = 1 the hue is 37, the position (131, 71) and the size 57 × 59.
    for (int i = 0; i < 60; ++i) {
        painter.setBrush(QColor::fromHsv((i * 37) % 360, 80, 60 + (i * 53) % 180));
        painter.drawEllipse((i * 131) % 1900, (i * 71) % 1060, 40 + (i * 17) % 120,
                            30 + (i * 29) % 90);
    }
    painter.end();
    // QImage shares its pixels until one copy is written to, so drawing the code below leaves the
    // code-free frame unchanged.
    QImage withCode = frame;
    const QImage code(codePicture);
    // Centred on (960, 540): a code 400 pixels wide starts at x = 760. The temporary painter
    // finishes at the end of this statement, before the image is used.
    QPainter(&withCode).drawImage(960 - code.width() / 2, 540 - code.height() / 2, code);
    QTextStream out(stdout);
    auto time = [](const QImage& image, std::optional<QRectF> region,
                   CodeDetector::Effort effort = CodeDetector::Effort::Frame) {
        // Fifteen runs, an odd number, so the median is the true middle value. The count of codes
        // found is that of the last run.
        std::vector<double> ms;
        int found = 0;
        for (int i = 0; i < 15; ++i) {
            QElapsedTimer t;
            t.start();
            found =
                int(CodeDetector::detect(image, CodeDetector::allKinds(), region, effort).size());
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        return QStringLiteral("%1 ms (%2 found)").arg(median(ms), 0, 'f', 2).arg(found);
    };
    // Spans 660 to 1260 and 240 to 840, so it shares its centre with the pasted code.
    const QRectF roi(660, 240, 600, 600);
    out << "\n1080p frame as a camera frame, median of 15: no code, whole frame "
        << time(frame, std::nullopt) << "; no code, 600 × 600 region " << time(frame, roi)
        << "; a code, whole frame " << time(withCode, std::nullopt) << "; a code, 600 × 600 region "
        << time(withCode, roi) << "\nThe same frame as a picture file (every pass): no code "
        << time(frame, std::nullopt, CodeDetector::Effort::Picture) << "; a code "
        << time(withCode, std::nullopt, CodeDetector::Effort::Picture) << "\n";
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: scanning_corpus CORPUS_FOLDER [--no-peers] [--threads N]\n");
        return 2;
    }
    const QString folder = args.first();
    QFile manifestFile(QDir(folder).filePath("manifest.json"));
    if (!manifestFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "scanning_corpus: no manifest.json in %s\n", qPrintable(folder));
        return 2;
    }
    const QJsonObject manifest = QJsonDocument::fromJson(manifestFile.readAll()).object();
    QList<Picture> pictures;
    for (auto it = manifest.begin(); it != manifest.end(); ++it) {
        const QJsonObject o = it->toObject();
        Picture p{it.key(), o["kind"].toString(), o["degradation"].toString(), std::nullopt};
        // Only a JSON string means that the picture holds a code; a null or absent "text" leaves
        // it as a picture without one.
        if (o["text"].isString())
            p.text = o["text"].toString();
        pictures << p;
    }
    QList<QPair<QString, QList<Reading>>> readers;
    const qsizetype threadsAt = args.indexOf("--threads");
    // Index 0 is the folder, hence the test for greater than 0. A missing or non-numeric value
    // converts to 0 and is raised to 1 thread.
    const int threads = threadsAt > 0 ? std::max(1, args.value(threadsAt + 1).toInt()) : 1;
    // Must stay first: the report's pass breakdown and the list of misses below both use
    // readers.first(). The peers follow at the fixed positions 1 and 2, which the combined row
    // relies on.
    readers << qMakePair(QString("Velunor"), runVelunor(folder, pictures, threads));
    if (!args.contains("--no-peers")) {
        readers << qMakePair(QString("zbarimg -Sbinary"), runZbarimg(folder, pictures));
        readers << qMakePair(QString("ZXing (Python)"), runZXingPython(folder, pictures));
        // Whichever of the two peers reads a picture (no time: it would be both runs).
        QList<Reading> either;
        for (int i = 0; i < pictures.size(); ++i) {
            Reading r;
            r.read = readers[1].second[i].read || readers[2].second[i].read;
            r.falsePositive =
                readers[1].second[i].falsePositive || readers[2].second[i].falsePositive;
            r.crashed = readers[2].second[i].crashed;
            either << r;
        }
        readers << qMakePair(QString("either peer"), either);
    }
    // Lists the pictures whose code the app's detector did not find, on standard error so that the
    // report stays intact.
    if (qEnvironmentVariableIsSet("SCAN_MISSES"))
        for (int i = 0; i < pictures.size(); ++i)
            if (pictures[i].text && !readers.first().second[i].read)
                std::fprintf(stderr, "miss %s\n", qPrintable(pictures[i].file));
    report(pictures, readers);
    // The first clean QR picture supplies the code for the camera frame; if the corpus has none,
    // that section is not printed.
    for (const Picture& p : pictures)
        if (p.kind == "QR" && p.degradation == "clean") {
            frameTiming(QDir(folder).filePath(p.file));
            break;
        }
    return 0;
}
