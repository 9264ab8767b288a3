/*
 * A two-column table of a symbol file's names and values, for views. SetFile resets the model and
 * fixes the row count, while Symbol looks each row up in the file as it stands, so rows past the
 * file's current symbols show nothing.
 */
#include "FileSymbolRowsModel.h"

#include "model/koResourcesSymbols.h"

// A flat table: any valid parent has no children.
int TFileSymbolRowsModel::rowCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : FCount; }

int TFileSymbolRowsModel::columnCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : 2; }

QVariant TFileSymbolRowsModel::data(const QModelIndex& Index, int Role) const
{
    const TResourceSymbol* symbol = Index.isValid() ? Symbol(Index.row()) : nullptr;
    if (!symbol) return {};
    if (Role == Qt::DisplayRole) return Index.column() == 0 ? symbol->Symbol() : symbol->LiteralValue();
    // Column 0 also hands out the symbol object itself under RoleObject.
    if (Role == RoleObject && Index.column() == 0) return QVariant::fromValue<QObject*>(const_cast<TResourceSymbol*>(symbol));
    return {};
}

QVariant TFileSymbolRowsModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation == Qt::Horizontal && Role == Qt::DisplayRole && (Section == 0 || Section == 1))
        return Section == 0 ? QStringLiteral("Name") : QStringLiteral("Value");
    return QAbstractTableModel::headerData(Section, Orientation, Role);
}

void TFileSymbolRowsModel::SetFile(TResourceSymbolFile* File)
{
    beginResetModel();
    FFile = File;
    // The count is taken only here, so the rows follow changes to the file's symbols only after
    // another SetFile.
    FCount = File ? File->Symbols()->Count() : 0;
    endResetModel();
}

TResourceSymbol* TFileSymbolRowsModel::Symbol(int Row) const
{
    // Read from the file as it is now: a symbol gone since the rows were made has no row's text.
    return FFile && Row >= 0 && Row < FCount && Row < FFile->Symbols()->Count() ? FFile->Symbols()->Items(Row) : nullptr;
}
