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
const char* const DesignSizeProperty = "nvDesignSize";

// Whether the layout or one nested in it holds the control.
bool Holds(const QLayout* layout, const QWidget* control)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == control)
            return true;
        if (const QLayout* inner = item->layout(); inner && Holds(inner, control))
            return true;
    }
    return false;
}

bool PlacedByHand(const QWidget* child)
{
    const QWidget* parent = child->parentWidget();
    if (!parent || child->isWindow())
        return false;
    const QLayout* layout = parent->layout();
    return !layout || !Holds(layout, child);
}

// A control in a layout keeps the design's least and largest size at the form's font.
void ScaleLimits(QWidget* child, const TFormScale& scale)
{
    const QSize least = child->minimumSize();
    // A square of fixed size holds an icon or an animation drawn for its pixels: it keeps them.
    if (least == child->maximumSize() && least.width() == least.height() && least.width() > 0)
        return;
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
    form->setProperty(DesignSizeProperty, size);
    if (fixed) {
        form->setFixedSize(size);
        FitFormToLayout(form);
    } else {
        form->resize(size);
    }
}

void FitFormToLayout(QWidget* form)
{
    QLayout* layout = form->layout();
    if (!layout)
        return;
    const QVariant design = form->property(DesignSizeProperty);
    const QSize least = design.isValid() ? design.toSize() : form->size();
    layout->invalidate();
    const QSize needed = layout->totalMinimumSize();
    const int width = std::max(least.width(), needed.width());
    int height = std::max(least.height(), needed.height());
    if (layout->hasHeightForWidth())
        height = std::max(height, layout->totalHeightForWidth(width));
    if (form->minimumSize() == form->maximumSize())
        form->setFixedSize(width, height);
    else
        form->resize(form->size().expandedTo(QSize(width, height)));
    // A shown form's controls take their places now, not at the next event.
    layout->activate();
}
