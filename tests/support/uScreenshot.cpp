#include "tests/support/uScreenshot.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace {

void Save(const QPixmap& shot, const QString& name)
{
    const QString folder = qEnvironmentVariable("NV_SCREENSHOT_DIR");
    QDir().mkpath(folder);
    shot.save(QDir(folder).filePath(QStringLiteral("%1-%2x.png").arg(name).arg(shot.devicePixelRatio())));
}

} // namespace

void SaveScreenshot(QWidget* window, const QString& name)
{
    if (qEnvironmentVariable("NV_SCREENSHOT_DIR").isEmpty())
        return;
    Save(window->grab(), name);
    // On a real display the window manager's frames and stacking show on the screen as a
    // whole, once the X server has drawn what the window painted.
    if (QGuiApplication::platformName() == QLatin1String("xcb") && window->screen()) {
        QElapsedTimer drawn;
        drawn.start();
        while (drawn.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        Save(window->screen()->grabWindow(0), name + QStringLiteral("-screen"));
    }
}
