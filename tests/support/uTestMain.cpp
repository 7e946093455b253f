// Runs the GoogleTest cases inside a Qt application, so that tests can use
// the event loop, blocking queued calls and (for GUI tests) real windows.
#include <gtest/gtest.h>
#ifdef NV_TEST_GUI
#include <QApplication>
using TTestApplication = QApplication;
#else
#include <QCoreApplication>
using TTestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    TTestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
