#include "platform/widgets/uFormScale.h"
#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

const char* const ScaledProperty = "nvFormScaled";

bool PlacedByHand(const QWidget* child)
{
    const QWidget* parent = child->parentWidget();
    if (!parent || child->isWindow())
        return false;
    const QLayout* layout = parent->layout();
    return !layout || layout->indexOf(child) < 0;
}

} // namespace

TFormScale::TFormScale(const QFont& font)
{
    const QFontMetricsF metrics(font);
    static const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const double charWidth = metrics.horizontalAdvance(alphabet) / alphabet.size();
    FFactorX = std::max(1.0, charWidth / DesignCharWidth);
    FFactorY = std::max(1.0, metrics.height() / DesignTextHeight);
}

int TFormScale::X(int designPixels) const
{
    return int(std::lround(designPixels * FFactorX));
}

int TFormScale::Y(int designPixels) const
{
    return int(std::lround(designPixels * FFactorY));
}

QRect TFormScale::Rect(const QRect& design) const
{
    return QRect(X(design.x()), Y(design.y()), X(design.width()), Y(design.height()));
}

QSize TFormScale::Size(const QSize& design) const
{
    return QSize(X(design.width()), Y(design.height()));
}

TFormScale FormScaleFor(const QWidget* form)
{
    return TFormScale(form->font());
}

void ScaleFormToFont(QWidget* form)
{
    if (form->property(ScaledProperty).toBool())
        return;
    form->setProperty(ScaledProperty, true);
    const TFormScale scale = FormScaleFor(form);

    const QList<QWidget*> children = form->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (PlacedByHand(child))
            child->setGeometry(scale.Rect(child->geometry()));
    }
    for (QWidget* child : children) {
        auto label = qobject_cast<QLabel*>(child);
        if (label && label->property("autoSize").toBool() && PlacedByHand(label))
            label->adjustSize();
    }

    const bool fixed = form->minimumSize() == form->maximumSize();
    const QSize size = scale.Size(form->size());
    if (fixed)
        form->setFixedSize(size);
    else
        form->resize(size);
}
