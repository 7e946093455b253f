// A GUI handler that fails inside the wizard's application object: the
// exception must reach the crash report, and the program must go on running.
// With NIVORA_TEST_AUTOCLOSE the report prints itself and closes; afterwards
// "[after]" is printed and the program ends with exit code 0.
#include "app/uApplication.h"
#include "platform/uException.h"
#include <QTimer>
#include <QWidget>
#include <cstdio>

class EHandlerFailure : public Exception {
public:
    using Exception::Exception;
};

int main(int argc, char** argv)
{
    TNivoraApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QTimer::singleShot(0, &app, [] { throw EHandlerFailure(QStringLiteral("The handler failed")); });
    // Waits until the report has come and gone, then ends the loop.
    bool reportSeen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        bool visible = false;
        for (QWidget* window : QApplication::topLevelWidgets())
            visible = visible || window->isVisible();
        reportSeen = reportSeen || visible;
        if (reportSeen && !visible) {
            std::fputs("[after]\n", stdout);
            std::fflush(stdout);
            app.quit();
        }
    });
    poll.start(20);
    return app.exec();
}
