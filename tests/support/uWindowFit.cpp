#include "tests/support/uWindowFit.h"
#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

namespace {

QString Line(const QWidget* control, const QString& text)
{
    return control->objectName() + QStringLiteral(": ") + text;
}

bool LabelFits(const QLabel* label)
{
    if (label->text().isEmpty())
        return true;
    if (label->wordWrap())
        return label->heightForWidth(label->width()) <= label->height();
    const QSize needed = label->sizeHint();
    return needed.width() <= label->width() && needed.height() <= label->height();
}

bool ButtonFits(const QAbstractButton* button)
{
    if (button->text().isEmpty())
        return true;
    const QFontMetrics metrics(button->font());
    // The text without its mnemonic marker, as drawn.
    QString shown = button->text();
    shown.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    QSize content = metrics.size(Qt::TextShowMnemonic, shown);
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    QStyle::ContentsType type = QStyle::CT_PushButton;
    if (qobject_cast<const QCheckBox*>(button)) {
        type = QStyle::CT_CheckBox;
        content.rwidth() += button->style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, button) +
                            button->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, button);
    } else if (qobject_cast<const QRadioButton*>(button)) {
        type = QStyle::CT_RadioButton;
        content.rwidth() += button->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &option, button) +
                            button->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &option, button);
    }
    const QSize needed = button->style()->sizeFromContents(type, &option, content, button);
    return needed.width() <= button->width() && content.height() <= button->height();
}

void CheckList(const QListWidget* list, QStringList& problems)
{
    const int available = list->gridSize().isValid() ? list->gridSize().width() : list->viewport()->width();
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem* item = list->item(row);
        const QModelIndex index = list->model()->index(row, 0);
        QStyleOptionViewItem option;
        option.initFrom(list->viewport());
        option.font = item->font();
        option.features |= QStyleOptionViewItem::HasDisplay;
        if (item->flags() & Qt::ItemIsUserCheckable)
            option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QSize needed = list->itemDelegate()->sizeHint(option, index);
        if (needed.width() > available)
            problems << Line(list, item->text());
    }
}

} // namespace

QStringList TextsThatDoNotFit(const QWidget* window)
{
    QStringList problems;
    const QList<QWidget*> controls = window->findChildren<QWidget*>();
    for (const QWidget* control : controls) {
        if (!control->isVisibleTo(window))
            continue;
        if (auto label = qobject_cast<const QLabel*>(control)) {
            if (!LabelFits(label))
                problems << Line(label, label->text());
        } else if (auto button = qobject_cast<const QAbstractButton*>(control)) {
            if (!ButtonFits(button))
                problems << Line(button, button->text());
        } else if (auto list = qobject_cast<const QListWidget*>(control)) {
            CheckList(list, problems);
        }
    }
    return problems;
}
