#include "app/uApplication.h"
#include "app/uCrashReport.h"

TNivoraApplication::TNivoraApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TNivoraApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowCrashReport(&e);
    } catch (...) {
        ShowCrashReport(nullptr);
    }
    return false;
}
