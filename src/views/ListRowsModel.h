#pragma once

// What the list views' models share: rows made as they scroll into sight (the subclass answers rowCount
// and data), a fixed number of columns with the captions the view gives them, rows enabled and selectable,
// no children.

#include <QAbstractTableModel>
#include <QStringList>

class TListRowsModel : public QAbstractTableModel {
public:
    TListRowsModel(int Columns, QObject* Parent) : QAbstractTableModel(Parent), FColumns(Columns) {}

    int columnCount(const QModelIndex& Parent) const override { return Parent.isValid() ? 0 : FColumns; }
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override
    {
        if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole) return {};
        return FCaptions.value(Section);
    }
    bool setHeaderData(int Section, Qt::Orientation Orientation, const QVariant& Value, int Role) override
    {
        if (Orientation != Qt::Horizontal || Role != Qt::EditRole || Section < 0 || Section >= FColumns) return false;
        while (FCaptions.size() <= Section) FCaptions.append(QString());
        FCaptions[Section] = Value.toString();
        Q_EMIT headerDataChanged(Orientation, Section, Section);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& Index) const override
    {
        return Index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
    }

private:
    int FColumns;
    QStringList FCaptions;
};
