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

#if defined(__SANITIZE_THREAD__)
// Qt is not built with the race detector, so the locks inside it are invisible
// to it: accesses that Qt itself makes (its event queues, the events a finished
// thread frees) are not tracked. The same holds for Qt's D-Bus thread, libdbus and the
// GLib main loop it runs on (the desktop notification). Our own code stays fully checked.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions()
{
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6Widgets.so.6\n"
           "called_from_lib:libQt6DBus.so.6\n"
           "called_from_lib:libdbus-1.so.3\n"
           "called_from_lib:libglib-2.0.so.0\n";
}
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    TTestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
