/*
 * Implements the Messages pane's two-column table model: the context caption with an icon for the
 * message kind, then the message text. Add reads a message's caption, text and kind into a pending
 * buffer without touching the model. Flush moves the whole buffer into the shown rows inside one
 * begin/endInsertRows pair. Remove looks in the pending buffer before the shown rows, and Clear
 * empties both but resets the model only when rows were shown.
 */
#include "koMessageList.h"

#include <QApplication>
#include <QStyle>

#include <algorithm>

TMessageListModel::TMessageListModel(QObject* Parent) : QAbstractTableModel(Parent)
{
    // One icon per kind, made once rather than per row.
    const QStyle::StandardPixmap pixmaps[] = {QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxWarning,
                                              QStyle::SP_MessageBoxCritical};
    // data indexes this array by the row's kind, so every kind stored in a row must lie in 0..2.
    for (int i = 0; i < 3; ++i) FIcons[i] = QApplication::style()->standardIcon(pixmaps[i]);
}

int TMessageListModel::rowCount(const QModelIndex& Parent) const
{
    // The table is flat: any valid parent index has no rows.
    return Parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TMessageListModel::columnCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : 2; }

QVariant TMessageListModel::data(const QModelIndex& Index, int Role) const
{
    // rowCount counts only flushed rows, so a message still pending never reaches data.
    if (!Index.isValid() || Index.row() >= rowCount()) return {};
    const TRow& row = FRows[Index.row()];
    if (Role == Qt::DisplayRole) return Index.column() == colContext ? row.Caption : row.Text;
    if (Role == Qt::DecorationRole && Index.column() == colContext) return FIcons[row.Kind];
    return {};
}

QVariant TMessageListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole) return {};
    return Section == colContext ? QStringLiteral("Context") : QStringLiteral("Message");
}

void TMessageListModel::Add(IResourceMessagePtr Msg)
{
    // The caption and text are read once, here; data serves these stored strings rather than
    // asking the message again.
    const IResourceMessageContextPtr context = Msg->GetContext();
    QString caption = context ? context->GetDescription() : QString();
    QString text = Msg->GetMessage();
    const TResourceMessageKind kind = Msg->GetKind();
    FPending.push_back({std::move(Msg), std::move(caption), std::move(text), kind});
}

bool TMessageListModel::Flush()
{
    if (FPending.empty()) return false;
    const int first = rowCount();
    // PendingCount is read before FPending is cleared. With 5 rows and 3 pending, rows 5 to 7 are
    // announced.
    beginInsertRows({}, first, first + PendingCount() - 1);
    FRows.insert(FRows.end(), std::make_move_iterator(FPending.begin()), std::make_move_iterator(FPending.end()));
    FPending.clear();
    endInsertRows();
    return true;
}

void TMessageListModel::Remove(const IResourceMessagePtr& Msg)
{
    const auto isMsg = [&Msg](const TRow& Row) { return Row.Message == Msg; };
    // A pending message has no row yet, so erasing it needs no model notification. Only the first
    // match is dropped; a message added twice keeps its other entry.
    if (auto it = std::find_if(FPending.begin(), FPending.end(), isMsg); it != FPending.end()) {
        FPending.erase(it);
        return;
    }
    const auto it = std::find_if(FRows.begin(), FRows.end(), isMsg);
    if (it == FRows.end()) return;
    const int row = int(it - FRows.begin());
    beginRemoveRows({}, row, row);
    FRows.erase(it);
    endRemoveRows();
}

void TMessageListModel::Clear()
{
    FPending.clear();
    // With no rows shown, views have nothing to drop and no reset is sent.
    if (FRows.empty()) return;
    beginResetModel();
    FRows.clear();
    endResetModel();
}
