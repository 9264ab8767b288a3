// The rows of the Messages pane, as a model its list view shows. Messages arrive in batches: Add keeps a
// message aside and Flush inserts everything kept as one change of the model, so the view lays out and
// paints once per batch however many messages a long operation logs.
#pragma once

#include "model/koResourcesMessages.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <vector>

class TMessageListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum TColumn { colContext, colMessage };

    explicit TMessageListModel(QObject* Parent = nullptr);

    int rowCount(const QModelIndex& Parent = {}) const override;
    int columnCount(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;

    void Add(IResourceMessagePtr Msg);
    int PendingCount() const { return static_cast<int>(FPending.size()); }
    // Inserts the messages kept aside; false when there were none.
    bool Flush();
    // Drops every row and every message kept aside.
    void Clear();
    // Drops the message's row, or the message kept aside.
    void Remove(const IResourceMessagePtr& Msg);

    const IResourceMessagePtr& Message(int Row) const { return FRows[Row].Message; }
    // The description of the message's context, empty without one.
    const QString& Caption(int Row) const { return FRows[Row].Caption; }
    const QString& Text(int Row) const { return FRows[Row].Text; }

private:
    struct TRow {
        IResourceMessagePtr Message;
        QString Caption;
        QString Text;
        TResourceMessageKind Kind;
    };
    std::vector<TRow> FRows;
    std::vector<TRow> FPending;
    QIcon FIcons[3];
};
