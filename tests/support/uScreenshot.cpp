#include "tests/support/uScreenshot.h"
#include <QDir>
#include <QPixmap>
#include <QWidget>

void SaveScreenshot(QWidget* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("NV_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    const QPixmap shot = window->grab();
    shot.save(QDir(folder).filePath(QStringLiteral("%1-%2x.png").arg(name).arg(shot.devicePixelRatio())));
}
