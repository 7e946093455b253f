#include "platform/widgets/uFormScale.h"
#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QSpacerItem>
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

// A control in a layout keeps the design's least and largest size at the form's font.
void ScaleLimits(QWidget* child, const TFormScale& scale)
{
    const QSize least = child->minimumSize();
    if (least != QSize(0, 0))
        child->setMinimumSize(scale.Size(least));
    const QSize most = child->maximumSize();
    child->setMaximumSize(most.width() == QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : scale.X(most.width()),
                          most.height() == QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : scale.Y(most.height()));
}

// Margins and gaps of a layout grow with the font like the controls they hold.
void ScaleLayout(QLayout* layout, const TFormScale& scale)
{
    const QMargins margins = layout->contentsMargins();
    layout->setContentsMargins(scale.X(margins.left()), scale.Y(margins.top()), scale.X(margins.right()),
                               scale.Y(margins.bottom()));
    if (auto grid = qobject_cast<QGridLayout*>(layout)) {
        grid->setHorizontalSpacing(scale.X(std::max(0, grid->horizontalSpacing())));
        grid->setVerticalSpacing(scale.Y(std::max(0, grid->verticalSpacing())));
    } else if (layout->spacing() > 0) {
        layout->setSpacing(scale.Y(layout->spacing()));
    }
    for (int i = 0; i < layout->count(); ++i) {
        if (QSpacerItem* spacer = layout->itemAt(i)->spacerItem()) {
            const QSize hint = spacer->sizeHint();
            const QSizePolicy policy = spacer->sizePolicy();
            spacer->changeSize(scale.X(hint.width()), scale.Y(hint.height()), policy.horizontalPolicy(),
                               policy.verticalPolicy());
        }
    }
    layout->invalidate();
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
        else if (!child->isWindow())
            ScaleLimits(child, scale);
    }
    for (QLayout* layout : form->findChildren<QLayout*>())
        ScaleLayout(layout, scale);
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
