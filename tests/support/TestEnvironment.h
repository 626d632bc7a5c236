#pragma once

#include <QString>
#include <QtTest>

// Gives the test process a private HOME and XDG config, data and cache
// folders before Qt reads any of them, so no test touches a real user folder
// and none depends on another. Call before the application object exists.
namespace TestEnvironment {
void setUp();
// The temporary HOME of this process.
QString home();
// Folder for files a test leaves behind to look at (screenshots): $QUILLOMARCH_TEST_ARTIFACTS or build/test-artifacts.
QString artifactsDir();
// Source-tree folder of test fixtures (tests/data).
QString dataDir();
} // namespace TestEnvironment

// main() for a test without widgets (QCoreApplication).
#define QUILLOMARCH_TEST_MAIN(TestObject)                                                                             \
    int main(int argc, char** argv)                                                                                   \
    {                                                                                                                 \
        TestEnvironment::setUp();                                                                                     \
        QCoreApplication app(argc, argv);                                                                             \
        TestObject tc;                                                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                    \
        return QTest::qExec(&tc, argc, argv);                                                                         \
    }

// main() for a test with widgets; the platform comes from QT_QPA_PLATFORM
// (offscreen for most view tests, xcb under Xvfb where a real X server matters).
#define QUILLOMARCH_GUITEST_MAIN(TestObject)                                                                          \
    int main(int argc, char** argv)                                                                                   \
    {                                                                                                                 \
        TestEnvironment::setUp();                                                                                     \
        QApplication app(argc, argv);                                                                                 \
        TestObject tc;                                                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                    \
        return QTest::qExec(&tc, argc, argv);                                                                         \
    }
