#include "app/uTestHooks.h"
#include <QDialog>
#include <QDir>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>

bool TestAutoCloseEnabled()
{
    return !qEnvironmentVariableIsEmpty("NIVORA_TEST_AUTOCLOSE");
}

void WatchForTest(QWidget* window, const QString& tag, const QString& text)
{
    if (!TestAutoCloseEnabled() || !window)
        return;
    QPointer<QWidget> watched(window);
    auto check = new QTimer(window);
    check->setInterval(50);
    QObject::connect(check, &QTimer::timeout, window, [watched, tag, text, check] {
        if (!watched || !watched->isVisible())
            return;
        check->stop();
        // Give the window a moment to lay itself out before it is grabbed.
        QTimer::singleShot(300, watched, [watched, tag, text] {
            if (!watched)
                return;
            const QString folder = qEnvironmentVariable("NIVORA_TEST_SCREENSHOT_DIR");
            if (!folder.isEmpty()) {
                QDir().mkpath(folder);
                watched->grab().save(folder + QLatin1Char('/') + tag + QStringLiteral(".png"));
            }
            const QByteArray report = QStringLiteral("[%1] %2\n%3\n").arg(tag, watched->windowTitle(), text).toUtf8();
            std::fwrite(report.constData(), 1, size_t(report.size()), stdout);
            std::fflush(stdout);
            if (auto dialog = qobject_cast<QDialog*>(watched.data()))
                dialog->done(QDialog::Accepted);
            else
                watched->close();
        });
    });
    check->start();
}
