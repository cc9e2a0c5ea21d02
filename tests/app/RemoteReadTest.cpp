/*
 * Checks that a network read always ends, with the whole body or with an error, whatever the
 * server does. A table of cases sets the size and pace of a local server's answer together with
 * the limits for the read, and one test body runs them all. A separate test covers a caller that
 * disappears while its request is still under way.
 */
#include "support/LoopbackHttpServer.h"
#include "support/TestUtil.h"

#include "platform/RemoteRead.h"

#include <QNetworkAccessManager>
#include <gtest/gtest.h>

namespace {

// How the server answers, and what the read must make of it.
struct ReadCase {
    const char* name;
    qint64 size;        // a JSON object of this many bytes
    bool declareLength; // with a Content-Length header
    // The server sends this many bytes every trickleMs milliseconds.
    int trickleBytes;   // 0: as fast as the client takes it
    int trickleMs;
    RemoteRead::Limits limits;
    const char* error; // empty when the whole body must arrive
    bool stopsEarly;   // the client hangs up long before the body is out
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr qint64 kCap = 4096;
// 48 MiB, so much that a read cut off near 4 KiB leaves well over half of the body unsent, which
// is what stopsEarly checks.
constexpr qint64 kHuge = 48 * 1024 * 1024;

class RemoteReadTest : public ::testing::TestWithParam<ReadCase> {
protected:
    // Runs one read and returns its answer, or nothing if none came within 20 s, which the caller
    // checks. The extra spin after the answer gives a wrongly repeated completion the chance to
    // show itself. The context is local, so once this returns no late completion can reach the
    // captured variables.
    std::optional<RemoteRead::Answer> read(const RemoteRead::Limits& limits) {
        std::optional<RemoteRead::Answer> answer;
        int calls = 0;
        QObject context;
        RemoteRead::get(network, QNetworkRequest(server.url()), limits, &context,
                        [&](RemoteRead::Answer a) {
                            ++calls;
                            answer = std::move(a);
                        });
        waitUntil([&] { return answer.has_value(); }, 20000);
        spin(50);
        EXPECT_LE(calls, 1) << "the completion runs once";
        return answer;
    }

    LoopbackHttpServer server;
    QNetworkAccessManager network;
};

TEST_P(RemoteReadTest, ReadsAreBoundedInTimeAndSize) {
    const ReadCase& c = GetParam();
    server.respondPadded(c.size);
    server.declareLength(c.declareLength);
    server.trickle(c.trickleBytes, c.trickleMs);
    const auto answer = read(c.limits);
    ASSERT_TRUE(answer.has_value()) << "the read ends";
    // An empty error marks a case that must succeed. Size, beginning and end are all checked, so a
    // body that was cut short or joined wrongly at its ends does not pass.
    if (*c.error == '\0') {
        ASSERT_TRUE(answer->body.has_value()) << answer->error.toStdString();
        EXPECT_EQ(answer->body->size(), c.size);
        EXPECT_TRUE(answer->body->startsWith("{\"pad\":\""));
        EXPECT_TRUE(answer->body->endsWith("\"}"));
        return;
    }
    EXPECT_FALSE(answer->body.has_value());
    EXPECT_EQ(answer->error, QString::fromUtf8(c.error));
    if (c.stopsEarly)
        EXPECT_LT(server.bodyBytesSent(), server.bodySize() / 2)
            << "the transfer is cut off, not read to the end and then refused";
}

// In order: the largest size in bytes, the time for the whole answer and the longest silence, both
// in milliseconds.
const RemoteRead::Limits kSmall{kCap, 20000, 10000};
const RemoteRead::Limits kQuick{kCap, 400, 10000};

// A body of exactly 4096 bytes is accepted and one of 4097 refused, with or without a declared
// length. The steady trickle would need 2000 * 20 ms = 40 s and is stopped at 0.4 s, though it is
// never silent for long. Fifty bytes at a time deliver 200 in four steps, well in time. In the
// last case the next byte is a minute away, so the 300 ms silence limit ends the read long before
// the 20 s deadline.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemoteReadTest,
    ::testing::Values(ReadCase{"small", 40, true, 0, 0, kSmall, "", false},
                      ReadCase{"exactlyTheCap", kCap, true, 0, 0, kSmall, "", false},
                      ReadCase{"exactlyTheCapUndeclared", kCap, false, 0, 0, kSmall, "", false},
                      ReadCase{"oneByteOverTheCap", kCap + 1, true, 0, 0, kSmall,
                               "The answer is larger than 4 KiB", false},
                      ReadCase{"oneByteOverTheCapUndeclared", kCap + 1, false, 0, 0, kSmall,
                               "The answer is larger than 4 KiB", false},
                      ReadCase{"hugeDeclared", kHuge, true, 0, 0, kSmall,
                               "The answer is larger than 4 KiB", true},
                      ReadCase{"hugeUndeclared", kHuge, false, 0, 0, kSmall,
                               "The answer is larger than 4 KiB", true},
                      ReadCase{"steadyTrickle", 2000, true, 1, 20, kQuick,
                               "No complete answer within 0.4 s", true},
                      ReadCase{"trickleWithinTheDeadline", 200, true, 50, 20, kSmall, "", false},
                      ReadCase{"silence", 2000, true, 1, 60000,
                               RemoteRead::Limits{kCap, 20000, 300}, "Nothing received for 0.3 s",
                               true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RemoteReadContext, NoCompletionOnceTheContextIsGone) {
    LoopbackHttpServer server;
    QNetworkAccessManager network;
    bool called = false;
    auto context = std::make_unique<QObject>();
    RemoteRead::get(network, QNetworkRequest(server.url()), {}, context.get(),
                    [&](RemoteRead::Answer) { called = true; });
    // The context goes before the event loop has run, so no answer can have been handled yet. The
    // request still reaches the server, which shows that the completion was withheld and not
    // merely never due.
    context.reset();
    spin(300);
    EXPECT_EQ(server.requests(), 1);
    EXPECT_FALSE(called);
}

} // namespace
