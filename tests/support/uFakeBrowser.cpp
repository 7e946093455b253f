#include "tests/support/uFakeBrowser.h"
#include "tests/support/uTestSupport.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

TFakeBrowser::TFakeBrowser(const QString& folder, int exitCode) : FFolder(folder)
{
    QDir().mkpath(folder + QStringLiteral("/bin"));
    const QByteArray records = QFile::encodeName(folder);
    // Written aside and renamed, so that a record is whole once it exists.
    WriteFileBytes(folder + QStringLiteral("/bin/xdg-open"),
                   "#!/bin/sh\nenv > '" + records + "/env.part' && mv '" + records + "/env.part' '" + records +
                       "/env'\nprintf '%s' \"$1\" > '" + records + "/opened.part' && mv '" + records +
                       "/opened.part' '" + records + "/opened'\nexit " + QByteArray::number(exitCode) + "\n");
    QFile::setPermissions(folder + QStringLiteral("/bin/xdg-open"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
}

QString TFakeBrowser::PathValue() const
{
    return FFolder + QStringLiteral("/bin:/usr/bin:/bin");
}

bool TFakeBrowser::WaitOpened(int timeoutMs) const
{
    return WaitUntil([&] { return QFile::exists(FFolder + QStringLiteral("/opened")); }, timeoutMs);
}

QString TFakeBrowser::HandedAddress() const
{
    return QString::fromUtf8(ReadFileBytes(FFolder + QStringLiteral("/opened")));
}

QByteArray TFakeBrowser::Environment() const
{
    return ReadFileBytes(FFolder + QStringLiteral("/env"));
}

QString TFakeBrowser::ForwardedTo() const
{
    const QUrl handed(HandedAddress());
    if (!handed.isLocalFile())
        return QString();
    static const QRegularExpression refresh(QStringLiteral("http-equiv=\"refresh\" content=\"0; url=([^\"]*)\""));
    const QRegularExpressionMatch match = refresh.match(QString::fromUtf8(ReadFileBytes(handed.toLocalFile())));
    return match.hasMatch() ? match.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")) : QString();
}
