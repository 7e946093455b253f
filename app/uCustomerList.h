#pragma once
#include <QAbstractListModel>
#include <QStringList>
#include <QStyledItemDelegate>
#include <vector>

// One line of the customer list.
struct TCustomerLine {
    QString Cid;
    QString Description;
    bool Checked = true;
};

// The main window's customers as a model: one checkable row per customer, in
// the installation's order. The display text is the design's line,
// "Description [Cid]"; the two parts are also given apart for the delegate.
class TCustomerListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int CidRole = Qt::UserRole + 1;
    static constexpr int DescriptionRole = Qt::UserRole + 2;

    using QAbstractListModel::QAbstractListModel;

    void SetCustomers(std::vector<TCustomerLine> lines);
    void SetAllChecked(bool checked);
    int CheckedCount() const { return FChecked; }
    QStringList CheckedCids() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void CheckedChanged();

private:
    std::vector<TCustomerLine> FLines;
    int FChecked = 0;
};

// Where a customer line's two parts go within the line's text rectangle: the
// number at the right, whole; the description in the room left, elided in the
// middle when it is longer.
struct TCustomerLineLayout {
    QString ShownDescription;
    QRect DescriptionRect;
    QRect NumberRect;
    QString Number;
};
TCustomerLineLayout LayOutCustomerLine(const QRect& textRect, const QFontMetrics& metrics, const QString& description,
                                       const QString& cid);

// Draws a customer line so that the customer number is never hidden.
class TCustomerLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The list's width, and at least the height of the font's full ascent and descent.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The text rectangle of a line drawn at rect.
    QRect TextRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;
};
