#pragma once
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

// The program's pictures, drawn by scripts/make-artwork: ":/IMG_SPLASH",
// ":/IMG_LOCK" (each with an "@2x" twin), the animations ":/NV_SCAN" and
// ":/NV_SYNCH" (animated GIF, for QMovie) and the application icon
// ":/icons/nivora-migration-<size>.png".

// Makes the resources available. They live in a static library, whose resource
// table the linker drops unless this runs; call it once at start-up.
void InitArtwork();

// The picture name (for example "IMG_LOCK") scaled smoothly to size logical
// pixels on a screen with devicePixelRatio, from its larger twin when that is
// sharper. A null pixmap when there is no such picture.
QPixmap ArtworkPicture(const QString& name, const QSize& size, qreal devicePixelRatio,
                       Qt::AspectRatioMode mode = Qt::KeepAspectRatio);

// The resource path of the animation name (for example "NV_SYNCH"), from its
// larger twin when side logical pixels on a screen with devicePixelRatio want
// more pixels than the animation has; empty when there is no such animation.
QString ArtworkAnimation(const QString& name, int side, qreal devicePixelRatio);

// The application icon at all its sizes.
QIcon ApplicationIcon();
