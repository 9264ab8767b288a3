/*
 * Presents a flat list of resource symbols as a four-column table (name, literal, value, file) and
 * supplies the sort keys and ordering used to reorder it. Cells are computed on demand from the
 * symbol pointers in FSymbols, and FTextsAsSaved overrides the literal and value columns for the
 * names it holds. Sorting happens outside the model: SortKeys or AddSortKeys copy each row into a
 * TSymbolSortKey, SortedSymbolOrder ranks those copies with CompareSymbolKeys, and Reorder applies
 * the resulting permutation while moving persistent indexes. RowOf builds the symbol-to-row map
 * FRows lazily, and it is cleared whenever rows move.
 */
#include "SymbolRowsModel.h"

#include "model/koResourcesSymbols.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>

namespace {

// Indexed by section, in the same order as display columns 0 to 3 in data.
const char* const SymbolColumnHeaders[] = {"Name", "Literal", "Value", "File"};

// Case-insensitive, so "IDC_a" and "IDC_A" tie and the comparison falls through to the next key in
// the chain.
int CompareKeyText(const QString& Left, const QString& Right) { return QString::compare(Left, Right, Qt::CaseInsensitive); }

// Ordinal values by their difference and before the others, which go by their texts.
int CompareKeyValue(const TSymbolSortKey& Left, const TSymbolSortKey& Right)
{
    // Compares instead of subtracting, so pairs such as INT_MIN and INT_MAX cannot overflow the
    // result.
    if (Left.Numeric && Right.Numeric) return Left.Value < Right.Value ? -1 : (Left.Value > Right.Value ? 1 : 0);
    if (Left.Numeric != Right.Numeric) return Left.Numeric ? -1 : 1;
    // Two non-numeric keys compare by Literal, the #define text, not by ValueText.
    return CompareKeyText(Left.Literal, Right.Literal);
}

} // namespace

QString SymbolValueTextOf(const TResourceSymbol& Symbol, const QString& Text)
{
    // Non-numeric symbols keep Text unchanged; only numeric ones are reformatted.
    if (!Symbol.IsNumeric()) return Text;
    // A number (decimal or hexadecimal, with its suffix); any other text is shown as it is.
    QString digits = Text.trimmed();
    // Trailing suffix letters are stripped in any mix and count, so "0x10UL" becomes "0x10".
    while (!digits.isEmpty() && (digits.back() == QLatin1Char('L') || digits.back() == QLatin1Char('l') ||
                                 digits.back() == QLatin1Char('U') || digits.back() == QLatin1Char('u')))
        digits.chop(1);
    bool ok = false;
    // Base 0 lets Qt pick the base from the prefix: "0x10" reads as 16, and a leading 0 means
    // octal, so "010" reads as 8.
    const qlonglong value = digits.toLongLong(&ok, 0);
    // The value is cut to 32 bits before printing, so "0xFFFFFFFF" reads as 4294967295 and shows
    // as "-1"; text that still does not parse is returned untouched.
    return ok ? QString::number(int32_t(value)) : Text;
}

TSymbolSortKey SymbolSortKey(const TResourceSymbol& Symbol, const QString& File, const QString* AsSaved)
{
    TSymbolSortKey key;
    key.Name = Symbol.Symbol();
    key.File = File;
    // A saved text, when given, replaces the symbol's own literal and value in every key field
    // except Name and File.
    if (AsSaved) {
        key.Literal = *AsSaved;
        key.ValueText = SymbolValueTextOf(Symbol, *AsSaved);
        // Numeric here means that the derived text parses as an int, whatever the symbol's own
        // IsNumeric says.
        key.Value = key.ValueText.toInt(&key.Numeric);
        // Cleared so that this key looks like one built from the symbol; the decimal text is
        // regenerated from Value when keys are compared or sorted.
        if (key.Numeric) key.ValueText.clear();
        key.ReadOnly = Symbol.ReadOnly();
        return key;
    }
    key.Literal = Symbol.LiteralValue();
    key.Numeric = Symbol.IsNumeric();
    // A number's text is made where the keys are sorted, which may be a worker.
    if (key.Numeric) key.Value = Symbol.Value().toInt();
    else key.ValueText = Symbol.ValueText();
    key.ReadOnly = Symbol.ReadOnly();
    return key;
}

int CompareSymbolKeys(const TSymbolSortKey& Left, const TSymbolSortKey& Right, int Column)
{
    // Each row of Keys is the tie-breaker chain for one column (index Column - 1): Name sorts by
    // name then file, the Literal column by value text then value, Value by value then value text,
    // and File by file then name.
    enum TKey { kName, kFile, kValueText, kValue };
    static const TKey Keys[4][4] = {{kName, kFile, kValueText, kValue},
                                    {kValueText, kValue, kName, kFile},
                                    {kValue, kValueText, kName, kFile},
                                    {kFile, kName, kValueText, kValue}};
    const int column = std::abs(Column);
    // A column outside 1 to 4 makes every pair equal, so a stable sort leaves the rows in their
    // order.
    if (column < 1 || column > 4) return 0;
    // The script's own symbols come first in either direction; the locked ones of the system's headers,
    // hundreds of them, after.
    if (Left.ReadOnly != Right.ReadOnly) return Left.ReadOnly ? 1 : -1;
    const auto valueText = [](const TSymbolSortKey& Key) {
        // A numeric key whose text was never filled gets its decimal text here, so "0x10" and "16"
        // compare alike.
        return Key.Numeric && Key.ValueText.isNull() ? QString::number(Key.Value) : Key.ValueText;
    };
    for (const TKey key : Keys[column - 1]) {
        int result = 0;
        switch (key) {
        case kName: result = CompareKeyText(Left.Name, Right.Name); break;
        case kFile: result = CompareKeyText(Left.File, Right.File); break;
        // As text, 10 sorts before 9 because "1" < "9", whereas kValue puts 9 first; equal numbers
        // tie here even when their literals differ.
        case kValueText:
            // Two numbers' texts compare as their digits do.
            result = Left.Numeric && Right.Numeric && Left.Value == Right.Value ? 0 : CompareKeyText(valueText(Left), valueText(Right));
            break;
        case kValue: result = CompareKeyValue(Left, Right); break;
        }
        // Descending flips every key in the chain together, and the first non-zero key decides.
        if (result != 0) return Column < 0 ? -result : result;
    }
    return 0;
}

// Keys is taken by value, so filling in number texts below does not change the caller's vector.
std::vector<int> SortedSymbolOrder(std::vector<TSymbolSortKey> Keys, int Column)
{
    // Each number's text once, not at every comparison.
    for (TSymbolSortKey& key : Keys)
        if (key.Numeric && key.ValueText.isNull()) key.ValueText = QString::number(key.Value);
    std::vector<int> order(Keys.size());
    std::iota(order.begin(), order.end(), 0);
    // Indices are sorted rather than the keys themselves, so order[i] is the index of the key
    // ranked i-th, which is the form Reorder takes.
    std::stable_sort(order.begin(), order.end(), [&](int Left, int Right) { return CompareSymbolKeys(Keys[Left], Keys[Right], Column) < 0; });
    return order;
}

// TSymbolRowsModel

TSymbolRowsModel::TSymbolRowsModel(TRowLook Look, QObject* Parent) : QAbstractTableModel(Parent), FLook(std::move(Look)) {}

// A flat table: any valid parent has no children.
int TSymbolRowsModel::rowCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : int(FSymbols.size()); }

int TSymbolRowsModel::columnCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : 4; }

QVariant TSymbolRowsModel::data(const QModelIndex& Index, int Role) const
{
    // A row outside FSymbols gives a null symbol and so an empty QVariant for every role.
    const TResourceSymbol* symbol = Index.isValid() ? Symbol(Index.row()) : nullptr;
    if (!symbol) return {};
    const int column = Index.column();
    switch (Role) {
    case Qt::DisplayRole:
        switch (column) {
        case 0: return symbol->Symbol();
        case 1: return LiteralShown(*symbol);
        case 2: {
            const auto asSaved = FTextsAsSaved.constFind(symbol->Symbol());
            // A saved text for this name overrides the symbol's own value text and is reformatted
            // through SymbolValueTextOf.
            return asSaved == FTextsAsSaved.cend() ? symbol->ValueText() : SymbolValueTextOf(*symbol, *asSaved);
        }
        case 3: return FLook.File(*symbol);
        }
        return {};
    case RoleObject:
        // Only column 0 carries the symbol object, and the const is cast away because the variant
        // holds a non-const QObject pointer.
        return column == 0 ? QVariant::fromValue<QObject*>(const_cast<TResourceSymbol*>(symbol)) : QVariant();
    case RoleImage:
        // Image 0 marks a locked row and -1 an unlocked one; RoleStateImage uses the same scheme
        // for the used mark.
        return column == 0 ? QVariant(Locked(*symbol) ? 0 : -1) : QVariant();
    case RoleStateImage:
        return column == 0 ? QVariant(FLook.Used(*symbol) ? 0 : -1) : QVariant();
    case Qt::ToolTipRole:
        // Why the row takes no edit, naming the file; or that its file is read as the project's read-only symbols.
        if (FLook.Locked)
            if (const QString why = FLook.Locked(*symbol); !why.isEmpty())
                return QStringLiteral("Locked: %1 is defined in %2.").arg(symbol->Symbol(), why);
        // When the Locked callback exists but gives an empty reason, a symbol from a read-only
        // file still gets the read-only tooltip below.
        if (!symbol->ReadOnly()) return {};
        return QStringLiteral("Read-only: %1 is defined in %2, which the script reads as read-only symbols; its value is "
                              "changed in that file.")
            .arg(symbol->Symbol(), FLook.File(*symbol));
    case Qt::DecorationRole:
        // Always a picture, blank or not, so that every name starts at the same place.
        return column == 0 ? QVariant(FLook.Picture(FLook.Used(*symbol) ? 0 : -1, Locked(*symbol) ? 0 : -1)) : QVariant();
    }
    return {};
}

// Without a Locked callback a row is locked exactly when its symbol is read-only; with one, when
// the callback gives a non-empty reason.
bool TSymbolRowsModel::Locked(const TResourceSymbol& Symbol) const { return FLook.Locked ? !FLook.Locked(Symbol).isEmpty() : Symbol.ReadOnly(); }

QVariant TSymbolRowsModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    // Only horizontal display text for the four sections is supplied here, and everything else
    // falls back to the base class.
    if (Orientation == Qt::Horizontal && Role == Qt::DisplayRole && Section >= 0 && Section < 4) return QString::fromLatin1(SymbolColumnHeaders[Section]);
    return QAbstractTableModel::headerData(Section, Orientation, Role);
}

void TSymbolRowsModel::Reset(std::vector<TResourceSymbol*> Symbols)
{
    beginResetModel();
    FSymbols = std::move(Symbols);
    // FRows is cleared inside the reset, so the next RowOf rebuilds it from the new rows.
    FRows.clear();
    endResetModel();
}

void TSymbolRowsModel::Append(TResourceSymbol* Symbol)
{
    const int row = int(FSymbols.size());
    beginInsertRows(QModelIndex(), row, row);
    FSymbols.push_back(Symbol);
    // Appending shifts no existing row, so a built map needs only the new entry; an unbuilt one
    // stays empty until RowOf builds it.
    if (!FRows.isEmpty()) FRows.insert(Symbol, row);
    endInsertRows();
}

void TSymbolRowsModel::Remove(const std::function<bool(const TResourceSymbol*)>& Gone)
{
    // From the last row up, a run of gone rows at a time.
    for (int last = int(FSymbols.size()) - 1; last >= 0; --last) {
        // Scanning downward keeps the indexes of rows not yet visited valid after each erase. With
        // rows A B C D where B and C are gone, D is kept, C starts a run that extends to B, rows 1
        // to 2 go in one removal, and the scan resumes at A.
        if (!Gone(FSymbols[size_t(last)])) continue;
        int first = last;
        while (first > 0 && Gone(FSymbols[size_t(first - 1)])) --first;
        beginRemoveRows(QModelIndex(), first, last);
        FSymbols.erase(FSymbols.begin() + first, FSymbols.begin() + last + 1);
        FRows.clear();
        endRemoveRows();
        // The loop's decrement then lands on first - 1, which the inner loop has already found not
        // gone, or the loop ends at row 0.
        last = first;
    }
}

void TSymbolRowsModel::Refresh()
{
    // An empty model emits nothing, because rowCount() - 1 would be -1.
    if (!FSymbols.empty()) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void TSymbolRowsModel::RefreshRows(int First, int Last)
{
    // Clamping can leave First above Last, for example when both lie beyond the rows, and then
    // nothing is emitted.
    First = std::max(First, 0);
    Last = std::min(Last, rowCount() - 1);
    if (First <= Last) Q_EMIT dataChanged(index(First, 0), index(Last, columnCount() - 1));
}

void TSymbolRowsModel::RefreshRow(const TResourceSymbol* Symbol)
{
    // A null or unknown symbol gives -1 and no signal.
    const int row = RowOf(Symbol);
    if (row >= 0) Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

bool TSymbolRowsModel::Reorder(const std::vector<int>& Order)
{
    const int count = int(FSymbols.size());
    // Order must be a permutation of 0 to count - 1: the right size, each entry in range and none
    // repeated (a repeat finds newRow already set).
    if (int(Order.size()) != count) return false;
    std::vector<int> newRow(size_t(count), -1);
    for (int i = 0; i < count; ++i) {
        const int old = Order[size_t(i)];
        if (old < 0 || old >= count || newRow[size_t(old)] >= 0) return false;
        // newRow is the inverse permutation: for Order {2, 0, 1}, old row 2 becomes row 0, so
        // newRow is {1, 2, 0}.
        newRow[size_t(old)] = i;
    }
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<TResourceSymbol*> symbols(FSymbols.size());
    for (int i = 0; i < count; ++i) symbols[size_t(i)] = FSymbols[size_t(Order[size_t(i)])];
    FSymbols = std::move(symbols);
    FRows.clear();
    // Persistent indexes still hold their old rows here, and each moves to newRow of that row, so
    // in the example above a selection on old row 0 follows its symbol to row 1.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from) to << this->index(newRow[size_t(index.row())], index.column());
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    return true;
}

TResourceSymbol* TSymbolRowsModel::Symbol(int Row) const
{
    return Row >= 0 && Row < int(FSymbols.size()) ? FSymbols[size_t(Row)] : nullptr;
}

int TSymbolRowsModel::RowOf(const TResourceSymbol* Symbol) const
{
    if (!Symbol) return -1;
    // Built on the first lookup after rows moved; an empty model never builds it.
    if (FRows.isEmpty() && !FSymbols.empty()) {
        FRows.reserve(qsizetype(FSymbols.size()));
        for (int i = 0; i < int(FSymbols.size()); ++i) FRows.insert(FSymbols[size_t(i)], i);
    }
    return FRows.value(Symbol, -1);
}

std::vector<TSymbolSortKey> TSymbolRowsModel::SortKeys() const
{
    std::vector<TSymbolSortKey> keys;
    keys.reserve(FSymbols.size());
    AddSortKeys(0, FSymbols.size(), keys);
    return keys;
}

void TSymbolRowsModel::AddSortKeys(size_t From, size_t Count, std::vector<TSymbolSortKey>& Into) const
{
    // The slice is clipped to the rows there are, so a slice past the end adds fewer keys or none.
    const size_t end = std::min(FSymbols.size(), From + Count);
    for (size_t i = From; i < end; ++i) {
        const TResourceSymbol* symbol = FSymbols[i];
        // The hash lookup is skipped when no saved texts are set.
        const auto asSaved = FTextsAsSaved.isEmpty() ? FTextsAsSaved.cend() : FTextsAsSaved.constFind(symbol->Symbol());
        Into.push_back(SymbolSortKey(*symbol, FLook.File(*symbol), asSaved == FTextsAsSaved.cend() ? nullptr : &*asSaved));
        // The locked rows after the others: a read-only header's values the page may change sort with the project's.
        Into.back().ReadOnly = Locked(*symbol);
    }
}

bool TSymbolRowsModel::SetTextsAsSaved(QHash<QString, QString> Texts)
{
    // An equal hash emits nothing and reports false.
    if (Texts == FTextsAsSaved) return false;
    FTextsAsSaved = std::move(Texts);
    // The view asks again for the cells in sight only.
    if (!FSymbols.empty()) Q_EMIT dataChanged(index(0, 1), index(rowCount() - 1, 2));
    return true;
}

QString TSymbolRowsModel::LiteralShown(const TResourceSymbol& Symbol) const
{
    const auto asSaved = FTextsAsSaved.constFind(Symbol.Symbol());
    // Falls back to the symbol's own literal when no saved text is held for its name.
    return asSaved == FTextsAsSaved.cend() ? Symbol.LiteralValue() : *asSaved;
}
