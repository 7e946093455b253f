#include "resources/uArtwork.h"
#include <QFile>
#include <QImage>
#include <QImageReader>

void InitArtwork()
{
    Q_INIT_RESOURCE(artwork);
}

QPixmap ArtworkPicture(const QString& name, const QSize& size, qreal devicePixelRatio, Qt::AspectRatioMode mode)
{
    const QSize wanted = size * devicePixelRatio;
    QImage image(QStringLiteral(":/") + name);
    if (image.isNull())
        return {};
    if (image.width() < wanted.width() || image.height() < wanted.height()) {
        const QImage larger(QStringLiteral(":/") + name + QStringLiteral("@2x"));
        if (!larger.isNull())
            image = larger;
    }
    if (wanted.isEmpty())
        return QPixmap::fromImage(image);
    QPixmap result = QPixmap::fromImage(image.scaled(wanted, mode, Qt::SmoothTransformation));
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

QString ArtworkAnimation(const QString& name, int side, qreal devicePixelRatio)
{
    const QString path = QStringLiteral(":/") + name;
    const QSize size = QImageReader(path).size();
    if (!size.isValid())
        return QString();
    const QString larger = path + QStringLiteral("@2x");
    if (side * devicePixelRatio > size.width() && QFile::exists(larger))
        return larger;
    return path;
}

QIcon ApplicationIcon()
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/nivora-migration-%1.png").arg(size), QSize(size, size));
    return icon;
}
