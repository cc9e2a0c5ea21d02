/*
 * Checks which links may leave the app and how the app's own settings link is answered. The first
 * test runs a table of links through the static allow-list check alone. The second drives a
 * desktop opener, first without and then with a settings handler, and waits for each answer
 * through a callback.
 */
#include "platform/LinkOpener.h"
#include "support/TestUtil.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace {

TEST(LinkAllowList, OnlyWebMailPhoneMessagesMapsAndOwnSettingsAreOpened) {
    struct Case {
        const char* link;
        bool allowed;
    };
    // A permitted scheme is not enough. Mail links are also judged by their query, where
    // attachments and bodies naming a file path are refused, and settings links by what follows
    // the colon.
    const Case cases[] = {
        {"https://example.com/a?b=1", true},
        {"http://example.com", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"https:///etc/passwd", false}, // no host: a path in disguise
        {"mailto:ana@example.com?subject=Hi&body=See%20you", true},
        {"mailto:ana@example.com?attach=/etc/passwd", false},
        {"mailto:ana@example.com?ATTACHMENT=%2Fhome%2Fana%2F.ssh%2Fid_rsa", false},
        {"mailto:ana@example.com?body=/etc/passwd", false},
        {"mailto:ana@example.com?body=file:///etc/passwd", false},
        {"mailto:ana@example.com?body=~/.bashrc", false},
        {"tel:+15551234", true},
        {"sms:555&body=hi", true},
        {"smsto:555", true},
        {"geo:48.85,2.35", true},
        {"app-settings:", true},
        {"app-settings:../../etc", false},
        {"prefs:root=WIFI&SSID=Home", true},
        {"prefs:root=General", false},
        {"file:///etc/passwd", false},
        {"view-source:file:///etc/passwd", false},
        {"view-source:https://example.com", false},
        {"smb://server/share", false},
        {"javascript:alert(1)", false},
        {"data:text/html,hi", false},
        {"vbscript:x", false},
        {"ftp://example.com/f", false},
        {"ssh://example.com", false},
        {"steam://run/1", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinkOpener::isAllowed(QUrl(QString::fromUtf8(c.link))), c.allowed) << c.link;
}

// The app's own settings link opens the window's settings screen, never a folder or file
// link on the desktop; with no window to show it in, it cannot be opened at all.
TEST(LinkAllowList, TheAppsSettingsLinkOpensOnlyItsOwnScreen) {
    DesktopLinkOpener opener;
    const QUrl link = LinkOpener::applicationSettingsUrl();
    EXPECT_FALSE(opener.canOpen(link));
    // Empty means no answer yet, which a plain bool could not tell from a refusal.
    std::optional<bool> answer;
    opener.open(link, [&](bool ok) { answer = ok; });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);

    int shown = 0;
    opener.setApplicationSettingsHandler([&] {
        ++shown;
        return true;
    });
    EXPECT_TRUE(opener.canOpen(link));
    // Without this reset the wait below would end at once on the first answer.
    answer.reset();
    opener.open(link, [&](bool ok) { answer = ok; });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    // Asking canOpen did not run the handler; only open did.
    EXPECT_EQ(shown, 1);
    // Refused links are never handed to anyone.
    EXPECT_FALSE(opener.canOpen(QUrl(QStringLiteral("view-source:file:///etc/passwd"))));
    // Refused even with a handler installed, because of the extra text after the colon.
    EXPECT_FALSE(opener.canOpen(QUrl(QStringLiteral("app-settings:x"))));
    EXPECT_EQ(shown, 1);
}

} // namespace
