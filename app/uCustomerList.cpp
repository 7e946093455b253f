#include "app/uCustomerList.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <algorithm>

void TCustomerListModel::SetCustomers(std::vector<TCustomerLine> lines)
{
    beginResetModel();
    FLines = std::move(lines);
    FChecked = int(std::count_if(FLines.begin(), FLines.end(), [](const TCustomerLine& l) { return l.Checked; }));
    endResetModel();
    emit CheckedChanged();
}

void TCustomerListModel::SetAllChecked(bool checked)
{
    if (FLines.empty())
        return;
    for (TCustomerLine& line : FLines)
        line.Checked = checked;
    FChecked = checked ? int(FLines.size()) : 0;
    emit dataChanged(index(0), index(int(FLines.size()) - 1), {Qt::CheckStateRole});
    emit CheckedChanged();
}

QStringList TCustomerListModel::CheckedCids() const
{
    QStringList cids;
    for (const TCustomerLine& line : FLines)
        if (line.Checked)
            cids << line.Cid;
    return cids;
}

int TCustomerListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FLines.size());
}

QVariant TCustomerListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(FLines.size()))
        return {};
    const TCustomerLine& line = FLines[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return line.Description + QStringLiteral(" [") + line.Cid + QStringLiteral("]");
    case Qt::CheckStateRole:
        return line.Checked ? Qt::Checked : Qt::Unchecked;
    case CidRole:
        return line.Cid;
    case DescriptionRole:
        return line.Description;
    default:
        return {};
    }
}

bool TCustomerListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= int(FLines.size()))
        return false;
    TCustomerLine& line = FLines[size_t(index.row())];
    const bool checked = value.value<Qt::CheckState>() == Qt::Checked;
    if (line.Checked == checked)
        return true;
    line.Checked = checked;
    FChecked += checked ? 1 : -1;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit CheckedChanged();
    return true;
}

Qt::ItemFlags TCustomerListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

TCustomerLineLayout LayOutCustomerLine(const QRect& textRect, const QFontMetrics& metrics, const QString& description,
                                       const QString& cid)
{
    TCustomerLineLayout layout;
    layout.Number = QStringLiteral("[") + cid + QStringLiteral("]");
    const int numberWidth = metrics.horizontalAdvance(layout.Number);
    const int gap = metrics.horizontalAdvance(QLatin1Char(' '));
    layout.NumberRect = QRect(textRect.right() + 1 - numberWidth, textRect.y(), numberWidth, textRect.height());
    const int room = std::max(0, textRect.width() - numberWidth - gap);
    layout.DescriptionRect = QRect(textRect.x(), textRect.y(), room, textRect.height());
    layout.ShownDescription = metrics.elidedText(description, Qt::ElideMiddle, room);
    return layout;
}

QRect TCustomerLineDelegate::TextRect(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    // The style's own text margin inside its text rectangle.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
    QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget).adjusted(margin, 0, -margin, 0);
    // A line laid out for a wider list (its size is cached) still ends at the list's edge.
    if (auto view = qobject_cast<const QAbstractItemView*>(opt.widget))
        text.setRight(std::min(text.right(), view->viewport()->rect().right() - margin));
    return text;
}

void TCustomerLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect inner = TextRect(option, index);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    const QString description = index.data(TCustomerListModel::DescriptionRole).toString();
    const QString cid = index.data(TCustomerListModel::CidRole).toString();
    // The check box, the background and the focus frame as the style draws them; the text by hand.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    const TCustomerLineLayout layout = LayOutCustomerLine(inner, opt.fontMetrics, description, cid);
    painter->save();
    painter->setFont(opt.font);
    const QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    painter->setPen(
        opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(layout.DescriptionRect, Qt::AlignLeft | Qt::AlignVCenter, layout.ShownDescription);
    painter->drawText(layout.NumberRect, Qt::AlignRight | Qt::AlignVCenter, layout.Number);
    painter->restore();
}

QSize TCustomerLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // As wide as the list: the number stands at its right edge, the name takes the rest.
    if (auto view = qobject_cast<const QAbstractItemView*>(option.widget))
        size.setWidth(view->viewport()->width());
    const QFontMetrics metrics(option.font);
    // A capital umlaut reaches above the ascent of some fonts: leave a line's leading too.
    size.setHeight(std::max(size.height(), metrics.ascent() + metrics.descent() + metrics.leading() + 4));
    return size;
}
