// The rows of the symbols editor's file-symbol list: the chosen header's own symbols (name, literal),
// each cell read from the file when the view asks for it, so that a file of hundreds of thousands of
// definitions lists at once.
#pragma once

#include <QAbstractTableModel>
#include <QPointer>

class TResourceSymbol;
class TResourceSymbolFile;

class TFileSymbolRowsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum { RoleObject = Qt::UserRole + 3 };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;

    // The rows of File's symbols (none without a file), anew.
    void SetFile(TResourceSymbolFile* File);
    // Row's symbol; nullptr when the file no longer has it.
    TResourceSymbol* Symbol(int Row) const;

private:
    QPointer<TResourceSymbolFile> FFile;
    int FCount = 0;
};
