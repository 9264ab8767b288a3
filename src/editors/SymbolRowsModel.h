// The rows of the symbols editor's list: one per symbol, each cell made when the view asks for it, so
// that a project of hundreds of thousands of symbols shows at once. The order of the rows is put by
// sort keys taken from the symbols, which a worker can sort without touching the symbols themselves.
#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QString>

#include <functional>
#include <vector>

class TResourceSymbol;

// What a row is ordered by, copied from its symbol.
struct TSymbolSortKey {
    QString Name, File, Literal, ValueText;
    int Value = 0;
    bool Numeric = false;
    bool ReadOnly = false;
};

// File is the file column's text; AsSaved, where given, the text a save writes for its #define.
TSymbolSortKey SymbolSortKey(const TResourceSymbol& Symbol, const QString& File, const QString* AsSaved = nullptr);
// The value shown for a symbol whose #define a save writes as Text.
QString SymbolValueTextOf(const TResourceSymbol& Symbol, const QString& Text);
// Column is 1 Name, 2 Literal, 3 Value or 4 File, negative for descending; below 0 when Left goes first.
int CompareSymbolKeys(const TSymbolSortKey& Left, const TSymbolSortKey& Right, int Column);
// The positions of Keys in the order of Column, equal keys in their given order.
std::vector<int> SortedSymbolOrder(std::vector<TSymbolSortKey> Keys, int Column);

class TSymbolRowsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // The cells of a row; the icon of column 0 from the used mark (state 0 or -1) and the lock (image 0 or -1).
    struct TRowLook {
        std::function<QString(const TResourceSymbol&)> File;
        std::function<bool(const TResourceSymbol&)> Used;
        std::function<QIcon(int State, int Image)> Picture;
        // Why the row shows the lock, naming the file (its value cannot be changed here); empty where it takes
        // an edit (by default: locked where its file is read-only).
        std::function<QString(const TResourceSymbol&)> Locked = {};
    };
    enum { RoleImage = Qt::UserRole + 1, RoleStateImage, RoleObject };

    explicit TSymbolRowsModel(TRowLook Look, QObject* Parent = nullptr);

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;

    // Every row anew.
    void Reset(std::vector<TResourceSymbol*> Symbols);
    void Clear() { Reset({}); }
    void Append(TResourceSymbol* Symbol);
    // The rows of the symbols in Gone are taken out.
    void Remove(const std::function<bool(const TResourceSymbol*)>& Gone);
    // The rows show their symbols' state again.
    void Refresh();
    void RefreshRow(const TResourceSymbol* Symbol);
    // Rows First to Last (clipped to the rows there are).
    void RefreshRows(int First, int Last);
    // Puts the rows in Order (Order[i] is the row that becomes row i), keeping the selection and the
    // current row on their symbols; false, changing nothing, when Order is not of the present rows.
    bool Reorder(const std::vector<int>& Order);

    TResourceSymbol* Symbol(int Row) const;
    // -1 when the symbol has no row.
    int RowOf(const TResourceSymbol* Symbol) const;
    const std::vector<TResourceSymbol*>& Symbols() const { return FSymbols; }
    // The sort keys of every row, in row order.
    std::vector<TSymbolSortKey> SortKeys() const;
    // The keys of Count rows from row From, added to Into (a long list's keys are taken a slice at a time).
    void AddSortKeys(size_t From, size_t Count, std::vector<TSymbolSortKey>& Into) const;
    // By symbol name, the texts a save writes for #defines that edits of resources changed: the rows
    // show those in place of the texts read. True when any row shows another text than before.
    bool SetTextsAsSaved(QHash<QString, QString> Texts);
    // The text of the symbol's #define as a save writes it now.
    QString LiteralShown(const TResourceSymbol& Symbol) const;

private:
    bool Locked(const TResourceSymbol& Symbol) const;
    TRowLook FLook;
    std::vector<TResourceSymbol*> FSymbols;
    QHash<QString, QString> FTextsAsSaved;
    // Symbol -> row, made when first asked and dropped whenever rows move.
    mutable QHash<const TResourceSymbol*, int> FRows;
};
