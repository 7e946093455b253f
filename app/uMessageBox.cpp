#include "app/uMessageBox.h"
#include "app/uTestHooks.h"
#include "platform/widgets/uWindowPlace.h"

QMessageBox::StandardButton ShowMessageBox(QWidget* parent, const QString& caption, const QString& text,
                                           QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(icon, caption, shown, buttons, parent);
    KeepCentredOnOwner(&box);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    WatchForTest(&box, QStringLiteral("message"), shown);
    const int result = box.exec();
    // The test hook closes the box without a button: treat that as the default answer.
    if (result == QDialog::Accepted && TestAutoCloseEnabled())
        return defaultButton != QMessageBox::NoButton ? defaultButton : QMessageBox::Ok;
    return QMessageBox::StandardButton(result);
}
