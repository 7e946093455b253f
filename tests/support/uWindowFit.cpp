#include "tests/support/uWindowFit.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>
#include <algorithm>

namespace {

QString Line(const QWidget* control, const QString& text)
{
    return control->objectName() + QStringLiteral(": ") + text;
}

// The height a line of text needs: the font's whole ascent and descent, which
// the dots of a capital umlaut and the tail of a g reach.
int FullLineHeight(const QFont& font)
{
    const QFontMetrics metrics(font);
    return metrics.ascent() + metrics.descent();
}

bool LabelFits(const QLabel* label)
{
    if (label->text().isEmpty())
        return true;
    if (label->textFormat() != Qt::RichText && label->contentsRect().height() < FullLineHeight(label->font()))
        return false;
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

// Every row of a list or table holds its font's full line.
void CheckRowHeights(const QAbstractItemView* view, QStringList& problems)
{
    const QAbstractItemModel* model = view->model();
    if (!model)
        return;
    // The rows a person sees first; a long list has rows of one height.
    const int rows = std::min(model->rowCount(), 50);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model->index(row, 0);
        const QVariant font = model->data(index, Qt::FontRole);
        const int needed = FullLineHeight(font.isValid() ? font.value<QFont>() : view->font());
        if (view->visualRect(index).height() < needed)
            problems << Line(view, model->data(index).toString() + QStringLiteral(" (height)"));
    }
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
        } else if (auto view = qobject_cast<const QAbstractItemView*>(control)) {
            CheckRowHeights(view, problems);
            if (auto list = qobject_cast<const QListWidget*>(control))
                CheckList(list, problems);
        }
    }
    return problems;
}

namespace {

// The letter after a single ampersand, lower case; empty when there is none.
QString MnemonicOf(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return QString();
}

} // namespace

QStringList MnemonicProblems(const QWidget* window)
{
    QStringList problems;
    QHash<QString, QString> owners; // letter -> objectName
    const auto take = [&](const QWidget* control, const QString& text) {
        const QString letter = MnemonicOf(text);
        if (letter.isEmpty()) {
            problems << Line(control, text + QStringLiteral(" (no mnemonic)"));
            return;
        }
        if (owners.contains(letter))
            problems << Line(control, text + QStringLiteral(" (&%1 also on %2)").arg(letter, owners.value(letter)));
        else
            owners.insert(letter, control->objectName());
    };
    for (const QWidget* control : window->findChildren<QWidget*>()) {
        if (!control->isVisibleTo(window) || control->window() != window)
            continue;
        if (auto button = qobject_cast<const QAbstractButton*>(control)) {
            if (!button->text().isEmpty() && button->focusPolicy() != Qt::NoFocus)
                take(button, button->text());
        } else if (auto label = qobject_cast<const QLabel*>(control)) {
            if (label->buddy())
                take(label, label->text());
        }
    }
    return problems;
}
