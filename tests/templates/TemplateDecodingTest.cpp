/*
 * Checks how JSON text becomes a Template: what decodes, what is refused, and with which message.
 * The table tests feed raw bytes to decodeTemplate, whose result is empty on refusal and which
 * then puts the reason into the QString passed as second argument. Accepted rows carry their own
 * check function, while refused rows carry the exact message. One test decodes a whole fixture
 * from the bundle folder, and the last fills a Template by hand to see how isAnimated judges it.
 */
#include "templates/Template.h"

#include "QtPrinters.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A failed open is recorded with EXPECT, since a fatal ASSERT cannot be used in a function that
// returns a value. The caller then gets an empty array, which decodeTemplate refuses in turn.
QByteArray fixtureBytes(const QString& name) {
    QFile file(QStringLiteral(VELUNOR_TEST_FIXTURES "/bundle/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// The check returns void so that it may use ASSERT. Such a failure leaves just the lambda, and the
// loop goes on with the next input.
struct Decoded {
    const char* json;
    std::function<void(const Template&)> check;
};

TEST(TemplateDecoding, AcceptedFilesGiveTheseFields) {
    const Decoded cases[] = {
        {"{}", [](const Template& t) { EXPECT_EQ(t, Template{}); }},
        {R"({"id": null, "frame": null, "vCard": null, "codePoint": null})",
         [](const Template& t) { EXPECT_EQ(t, Template{}); }},
        {R"({"frame": {"frameLeft": 0, "frameTop": 1}})",
         [](const Template& t) {
             // Records are optionals, so presence is asserted before anything is read through the
             // arrow.
             ASSERT_TRUE(t.frame);
             EXPECT_EQ(t.frame->frameLeft, 0.0);
             EXPECT_EQ(t.frame->frameTop, 1.0);
             EXPECT_FALSE(t.frame->frameRight);
         }},
        // The one key that is spelt differently from its field.
        {R"({"vCard": {"imgColor": "#FFFFFF"}})",
         [](const Template& t) {
             ASSERT_TRUE(t.vCard);
             // The decoder looks for "ImgColor" with a capital I. The lower-case key counts as
             // unknown, so the record exists but its colour stays empty.
             EXPECT_FALSE(t.vCard->imgColor);
         }},
        {R"({"vCard": {"ImgColor": "#FFFFFF", "imgColor": 7}})",
         [](const Template& t) {
             ASSERT_TRUE(t.vCard);
             // The 7 under "imgColor" would be a type error if that key were read, so acceptance
             // proves it is skipped whatever it holds.
             EXPECT_EQ(t.vCard->imgColor, QStringLiteral("#FFFFFF"));
         }},
        {R"({"id": -5, "unknown": {"deep": [[[{"x": "y"}]]]}, "Id": "ignored"})",
         [](const Template& t) { EXPECT_EQ(t.id, -5); }},
        {R"({"id": 9223372036854775807})",
         [](const Template& t) { EXPECT_EQ(t.id, std::numeric_limits<qint64>::max()); }},
        {R"({"id": -9223372036854775808})",
         [](const Template& t) { EXPECT_EQ(t.id, std::numeric_limits<qint64>::min()); }},
        // A real with nothing after the point is a whole number.
        {R"({"foreground": {"angle": 45.0, "type": 1e2}})",
         [](const Template& t) {
             ASSERT_TRUE(t.foreground);
             EXPECT_EQ(t.foreground->angle, 45);
             // 1e2 is written with an exponent but has no fraction, so an integer field takes it
             // as 100.
             EXPECT_EQ(t.foreground->type, 100);
         }},
        {R"({"codePoint": {"matrix": []}, "text": {"text": "Zürich ✅"}})",
         [](const Template& t) {
             ASSERT_TRUE(t.codePoint && t.codePoint->matrix);
             // An empty array gives a matrix that is present with no elements, which is not the
             // same as having no matrix.
             EXPECT_TRUE(t.codePoint->matrix->empty());
             EXPECT_EQ(t.text->text, QStringLiteral("Zürich ✅"));
         }},
    };
    for (const Decoded& c : cases) {
        SCOPED_TRACE(c.json);
        QString error;
        const auto t = decodeTemplate(QByteArray(c.json), &error);
        // This assertion is in the test body, so one refused input ends the whole table and the
        // decoder's reason is printed.
        ASSERT_TRUE(t) << error.toStdString();
        c.check(*t);
    }
}

struct Refused {
    QByteArray json;
    const char* error;
};

// These inputs are well-formed JSON with a wrong value somewhere, and no partial Template comes
// back. Strings are not converted, so "0.1" fails for a number. 9223372036854775808 is one above
// the qint64 maximum and is called an integer too large, while 1e19 is parsed as a real and called
// a number too large. A null array element is refused, although a null key merely leaves its field
// empty. Elements are named by an index that starts at zero.
TEST(TemplateDecoding, AWrongTypeAnywhereFailsTheWholeFileNamingTheKeyPath) {
    const Refused cases[] = {
        {R"({"frame": {"picName": "f.png", "frameLeft": "0.1"}})",
         "frame.frameLeft: expected a number, found a string"},
        {R"({"id": 100001.5})", "id: expected an integer, found a number with a fraction"},
        {R"({"id": "100001"})", "id: expected an integer, found a string"},
        {R"({"id": 9223372036854775808})", "id: expected an integer, found an integer too large"},
        {R"({"id": 1e19})", "id: expected an integer, found a number too large"},
        {R"({"foreChange": 1})", "foreChange: expected a boolean, found an integer"},
        {R"({"inputType": false})", "inputType: expected a string, found a boolean"},
        {R"({"frame": []})", "frame: expected an object, found an array"},
        {R"({"logo": "logo.png"})", "logo: expected an object, found a string"},
        {R"({"codePoint": {"matrix": {}}})",
         "codePoint.matrix: expected an array, found an object"},
        {R"({"codePoint": {"matrix": [{"arrayX": 1}, {"arrayY": 2.5}]}})",
         "codePoint.matrix[1].arrayY: expected an integer, found a number with a fraction"},
        {R"({"codePoint": {"matrix": [null]}})",
         "codePoint.matrix[0]: expected an object, found null"},
        {R"({"vCard": {"ImgColor": 5}})", "vCard.ImgColor: expected a string, found an integer"},
        {R"({"codeEye": {"mirror": "true"}})",
         "codeEye.mirror: expected a boolean, found a string"},
        {R"({"background": {"color": 16777215}})",
         "background.color: expected a string, found an integer"},
        {R"([])", "top level: expected an object, found an array"},
        {R"("template")", "top level: expected an object, found a string"},
        // Fields are checked in declaration order, so the report does not depend on key order.
        {R"({"frame": {"frameLeft": "x"}, "id": "y"})", "id: expected an integer, found a string"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.json.toStdString());
        QString error;
        EXPECT_FALSE(decodeTemplate(c.json, &error));
        EXPECT_EQ(error, QString::fromUtf8(c.error));
    }
}

TEST(TemplateDecoding, BrokenJsonIsRefusedWithTheParserMessage) {
    // The last row needs the explicit length of 3: built from a plain C string it would stop at
    // the zero byte and repeat the empty input. 1e400 is beyond the range of a double and fails in
    // parsing, unlike 1e19 above, which parses and fails on its type.
    const QByteArray cases[] = {
        "",
        R"({"id": )",
        R"({"id": 1,})",
        QByteArray(R"({"inputType": ")") + "\xff\xfe" + R"("})",
        R"({"id": 1} trailing)",
        R"({"frame": {"frameLeft": 1e400}})",
        QByteArray("\x00{}", 3),
    };
    for (const QByteArray& json : cases) {
        SCOPED_TRACE(json.toStdString());
        QString error;
        EXPECT_FALSE(decodeTemplate(json, &error));
        // The prefix alone is compared, as the rest is the parser's own wording.
        EXPECT_TRUE(error.startsWith(QStringLiteral("the data is not valid JSON: ")))
            << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("json.exception"))) << error.toStdString();
    }
}

TEST(TemplateDecoding, DeeplyNestedUnknownValuesDoNotExhaustTheStack) {
    const int depth = 200000;
    // The brackets balance, so the text is valid JSON and must be accepted. A parser or destructor
    // that used one stack frame per level would need 200000 of them here.
    QByteArray json = R"({"id": 3, "extra": )";
    json += QByteArray(depth, '[') + QByteArray(depth, ']') + "}";
    const auto t = decodeTemplate(json);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->id, 3);
}

TEST(TemplateDecoding, ATypicalFileDecodesEveryRecord) {
    QString error;
    const auto t = decodeTemplate(fixtureBytes(QStringLiteral("data100001.json")), &error);
    ASSERT_TRUE(t) << error.toStdString();
    // Comparing an optional with a plain value also fails when the optional is empty, so single
    // fields need no separate presence check.
    EXPECT_EQ(t->id, 100001);
    EXPECT_EQ(t->foreChange, true);
    EXPECT_EQ(t->backChange, false);
    EXPECT_EQ(t->logoChange, true);
    EXPECT_EQ(t->inputType, QStringLiteral("text"));

    ASSERT_TRUE(t->frame);
    EXPECT_EQ(t->frame->picName, QStringLiteral("frames/gold.png"));
    // An empty string in the file is a value of its own and must not turn into an absent field.
    EXPECT_EQ(t->frame->cover, QString(""));
    EXPECT_EQ(t->frame->frameLeft, 0.125);
    EXPECT_EQ(t->frame->frameRight, 0.875);
    EXPECT_EQ(t->frame->frameBottom, 0.0);
    EXPECT_EQ(t->frame->textBottom, 0.95);

    ASSERT_TRUE(t->vCard);
    EXPECT_EQ(t->vCard->isVcard, false);
    EXPECT_EQ(t->vCard->lineSpace, 4.0);
    EXPECT_EQ(t->vCard->imgColor, QStringLiteral("#222222"));
    EXPECT_FALSE(t->vCard->telPic);

    EXPECT_EQ(t->logo, (Logo{QStringLiteral("logo.png")}));
    EXPECT_EQ(t->text, (Text{QStringLiteral("Scan me"), QStringLiteral("#FFFFFF")}));

    ASSERT_TRUE(t->foreground);
    EXPECT_EQ(t->foreground->startColor, QStringLiteral("#1A2B3C"));
    // Colours are kept as text: this one has no leading # and is in lower case, and is not brought
    // into the form of the start colour.
    EXPECT_EQ(t->foreground->endColor, QStringLiteral("4d5e6f"));
    EXPECT_EQ(t->foreground->angle, 45);
    EXPECT_FALSE(t->foreground->picName) << "null leaves the field absent";

    EXPECT_EQ(t->background, (Background{QStringLiteral("#00FFFFFF"), QString("")}));

    ASSERT_TRUE(t->codeEye);
    EXPECT_EQ(t->codeEye->picName, QStringLiteral("eyes/round"));
    EXPECT_EQ(t->codeEye->mirror, true);
    EXPECT_EQ(t->codeEye->outerColorB, QStringLiteral("#111111"));

    ASSERT_TRUE(t->codePoint);
    EXPECT_EQ(t->codePoint->type, 2);
    // The second element holds a single value, showing that an incomplete element keeps its place
    // in the list.
    const std::vector<MatrixElement> matrix{
        {0, 1, 2, QStringLiteral("dot"), QStringLiteral("p1")},
        {std::nullopt, -3, std::nullopt, std::nullopt, std::nullopt},
    };
    EXPECT_EQ(t->codePoint->matrix, matrix);
}

// The end of the picture name decides, ignoring case: ".gif" alone is enough, "snow.gif.png" and
// "snowgif" are not. The same text in the other field of Background has no effect.
TEST(TemplateDecoding, AnimatedTemplatesAreThoseWithAGifBackground) {
    struct Case {
        std::optional<Background> background;
        bool animated;
    };
    const Case cases[] = {
        {Background{std::nullopt, QStringLiteral("winter/snow.gif")}, true},
        {Background{std::nullopt, QStringLiteral("SNOW.GIF")}, true},
        {Background{std::nullopt, QStringLiteral(".gif")}, true},
        {Background{std::nullopt, QStringLiteral("snow.gif.png")}, false},
        {Background{std::nullopt, QStringLiteral("snowgif")}, false},
        {Background{std::nullopt, QStringLiteral("")}, false},
        {Background{QStringLiteral("snow.gif"), std::nullopt}, false},
        {std::nullopt, false},
    };
    for (const Case& c : cases) {
        Template t;
        t.background = c.background;
        // The name is traced just when both optionals hold a value, since the last two rows lack
        // one.
        SCOPED_TRACE(c.background && c.background->picName ? c.background->picName->toStdString()
                                                           : "(no picture)");
        EXPECT_EQ(isAnimated(t), c.animated);
    }
}

} // namespace
