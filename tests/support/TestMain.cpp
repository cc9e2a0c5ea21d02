#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/Log.h"

// Every test binary runs with a QApplication on the offscreen platform and a
// private VELUNOR_HOME, so no test touches the user's files or another test's.
// The leak checker stays off for the toolkit's allocations at exit (Qt PDF's loaders, the
// sound server's client): CTest's PRE_TEST discovery passes only the first entry of the
// ENVIRONMENT list in tests/CMakeLists.txt, so ASAN_OPTIONS never arrived from there. An
// ASAN_OPTIONS in the environment still overrides this.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1"; }
// Under ThreadSanitizer a test stops at its first race. What Qt and the other system libraries
// do inside is left out (they are not built with it), and tests/tsan.supp lists the few reports
// set aside. A TSAN_OPTIONS in the environment still overrides this.
extern "C" const char* __tsan_default_options() {
    return "halt_on_error=1 second_deadlock_stack=1 " VELUNOR_TSAN_OPTIONS;
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("VELUNOR_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    Log::setEchoToStdout(qEnvironmentVariableIsSet("VELUNOR_TEST_ECHO"));
    return RUN_ALL_TESTS();
}
