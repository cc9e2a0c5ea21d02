#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/Log.h"

// Every test binary runs with a QApplication on the offscreen platform and a
// private VELUNOR_HOME, so no test touches the user's files or another test's.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("VELUNOR_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    Log::setEchoToStdout(qEnvironmentVariableIsSet("VELUNOR_TEST_ECHO"));
    return RUN_ALL_TESTS();
}
