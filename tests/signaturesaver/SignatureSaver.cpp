// Saves one signature the way a person does on the pad: a stroke, "Save Sign", a name in
// the prompt, "Save". Runs offscreen with the VELUNOR_HOME it is given and writes the PNG
// into Documents and the record into the preferences, then exits.
//
//   signature_saver NAME
//
// Exit 0 when the pad said "Signature saved successfully" and the preferences were flushed.

#include "components/Services.h"
#include "platform/Alert.h"
#include "platform/Navigator.h"
#include "platform/PhoneWindow.h"
#include "platform/Preferences.h"
#include "platform/Screen.h"
#include "platform/Storyboard.h"
#include "signatures/SignatureScreens.h"
#include "signatures/SignatureVC.h"
#include "signatures/SignatureView.h"
#include "support/MouseEvents.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <cstdio>

namespace {

// The same loops every time, so every run saves the same picture.
QList<QPointF> scribble() {
    QList<QPointF> points;
    for (int i = 0; i <= 160; ++i) {
        const double t = i / 160.0;
        points << QPointF(30 + t * 260 + 14 * std::cos(t * 38),
                          130 - 30 * std::sin(t * 6) - 26 * std::sin(t * 38));
    }
    return points;
}

int fail(const char* why) {
    std::fprintf(stderr, "signature_saver: %s\n", why);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2)
        return fail("usage: signature_saver NAME");
    Navigator::setAnimationDuration(0);
    registerSignatureScreens();
    Services services;
    services.preferences = &Preferences::standard();
    Storyboard storyboard(QStringLiteral("Main"), &services);
    PhoneWindow window(&storyboard);
    window.show();
    Navigator* nav = window.navigator();
    nav->setRoot(new Screen());
    auto* pad = qobject_cast<SignatureVC*>(storyboard.instantiate(QStringLiteral("SignatureVC")));
    if (!pad)
        return fail("no signature pad");
    nav->push(pad, false);
    nav->finishTransition();
    QCoreApplication::processEvents();

    Mouse::drag(pad->signatureView, scribble());
    pad->saveButton->click();
    AlertController* prompt = nav->currentAlert();
    if (!prompt || prompt->textFields().isEmpty())
        return fail("no name prompt");
    prompt->textFields().first()->setText(QString::fromLocal8Bit(argv[1]));
    prompt->tapAction(QStringLiteral("Save"));
    AlertController* done = nav->currentAlert();
    if (!done || done->message() != QStringLiteral("Signature saved successfully"))
        return fail(done ? qPrintable(done->message()) : "no answer from the pad");
    return Preferences::standard().flush() ? 0 : fail("the preferences were not written");
}
