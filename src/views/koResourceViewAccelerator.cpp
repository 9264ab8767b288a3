#include "koResourceViewAccelerator.h"

#include "ListRowsModel.h"
#include "ReportListView.h"
#include "kinds/koResourceItemAccelerator.h"
#include "model/koResourcesIdentifier.h"
#include "platform/UpdateGuard.h"
#include "shell/EditorUndoActions.h"

#include <QAbstractTableModel>
#include <QTreeView>

#include <algorithm>
#include <cstring>

namespace {

const char* const SAcceleratorChanged = "accelerator changed";
const char* const SAcceleratorAdded = "accelerator added";
const char* const SAcceleratorDeleted = "accelerator deleted";

TAcceleratorResourceItem* TableOf(TCustomResourceItem* Item) { return qobject_cast<TAcceleratorResourceItem*>(Item); }

// Every entry as the table holds it, those without a key yet included: its key and
// modifiers, its command and the symbol naming it, and the flag a save keeps. Written as plain numbers in
// this process's byte order (a table of 100,000 entries is taken at every choice and every step, where a
// data stream's calls per field cost ten times the copying).
struct TEntryRecord {
    quint16 Shortcut;
    quint16 NoInvert;
    qint32 Command;
    // Characters of the symbol that follow the record; -1 for none.
    qint32 SymbolLength;
};

QByteArray EntriesContent(TAcceleratorResourceItem& Table)
{
    const TAcceleratorItems* entries = Table.Accelerators();
    const qint32 count = entries->Count();
    QByteArray content;
    content.reserve(qsizetype(sizeof count) + qsizetype(count) * qsizetype(sizeof(TEntryRecord)));
    content.append(reinterpret_cast<const char*>(&count), sizeof count);
    for (int i = 0; i < count; ++i) {
        const TAcceleratorItem* entry = entries->Items(i);
        const auto* command = entry->Command();
        const QString symbol = command->Symbol() ? command->Identifier() : QString();
        const TEntryRecord record{quint16(entry->Shortcut().Value), quint16(entry->NoInvert() ? 1 : 0), qint32(command->GetOrdinal()),
                                  command->Symbol() ? qint32(symbol.size()) : -1};
        content.append(reinterpret_cast<const char*>(&record), sizeof record);
        if (!symbol.isEmpty()) content.append(reinterpret_cast<const char*>(symbol.constData()), symbol.size() * qsizetype(sizeof(QChar)));
    }
    return content;
}

// How many entries Content holds (0 for an empty content).
qint32 EntriesCount(const QByteArray& Content)
{
    qint32 count = 0;
    if (Content.size() >= qsizetype(sizeof count)) std::memcpy(&count, Content.constData(), sizeof count);
    return count;
}

// Gives the table the entries of Content, changing only those that differ: the others keep the form
// they were read in.
void RestoreEntries(TAcceleratorResourceItem& Table, const QByteArray& Content)
{
    const qint32 count = EntriesCount(Content);
    qsizetype at = sizeof count;
    TAcceleratorItems* entries = Table.Accelerators();
    TUpdateGuard<TCustomResourceItem> batch(&Table);
    for (qint32 i = 0; i < count && at + qsizetype(sizeof(TEntryRecord)) <= Content.size(); ++i) {
        TEntryRecord record{};
        std::memcpy(&record, Content.constData() + at, sizeof record);
        at += sizeof record;
        const qsizetype symbolBytes = qsizetype(std::max(record.SymbolLength, 0)) * qsizetype(sizeof(QChar));
        if (at + symbolBytes > Content.size()) break;
        const QString symbol = record.SymbolLength > 0 ? QString(reinterpret_cast<const QChar*>(Content.constData() + at), record.SymbolLength) : QString();
        at += symbolBytes;
        // An entry added back with its record takes no new command.
        TAcceleratorItem* entry = i < entries->Count() ? entries->Items(i) : entries->Add(ACCEL{0, 0, uint16_t(record.Command)});
        if (entry->Shortcut().Value != record.Shortcut) entry->SetShortcut(TAccelerator(record.Shortcut));
        if (entry->NoInvert() != (record.NoInvert != 0)) entry->SetNoInvert(record.NoInvert != 0);
        auto* identifier = entry->Command();
        const QString bound = identifier->Symbol() ? identifier->Identifier() : QString();
        if (!symbol.isEmpty() && bound != symbol) identifier->SetIdentifier(symbol);
        if (identifier->GetOrdinal() != record.Command || (symbol.isEmpty() && !bound.isEmpty())) identifier->SetOrdinal(record.Command);
    }
    while (entries->Count() > count) entries->Delete(entries->Count() - 1);
}
} // namespace

// The table's entries, read from the table as their rows are shown.
class TAcceleratorListModel : public TListRowsModel {
public:
    explicit TAcceleratorListModel(TAcceleratorResourceItemView* View) : TListRowsModel(3, View), FView(View) {}

    // The table's entries taken again: which are listed, nothing more.
    void Reload()
    {
        beginResetModel();
        FRows.clear();
        if (TAcceleratorResourceItem* table = TableOf(FView->ResourceItem())) {
            const TAcceleratorItems* entries = table->Accelerators();
            FRows.reserve(size_t(entries->Count()));
            // Every entry, one without a key yet too ("(None)"): a save stops on it, naming it.
            for (int i = 0; i < entries->Count(); ++i) FRows.push_back(i);
        }
        endResetModel();
    }
    int rowCount(const QModelIndex& Parent) const override { return Parent.isValid() ? 0 : int(FRows.size()); }
    QVariant data(const QModelIndex& Index, int Role) const override
    {
        if (Role != Qt::DisplayRole || !Index.isValid() || size_t(Index.row()) >= FRows.size()) return {};
        TAcceleratorResourceItem* table = TableOf(FView->ResourceItem());
        const int entry = FRows[size_t(Index.row())];
        if (!table || entry >= table->Accelerators()->Count()) return {};
        const TAcceleratorItem* accelerator = table->Accelerators()->Items(entry);
        switch (Index.column()) {
        case 0: return accelerator->Command()->ID();
        case 1: return AcceleratorToText(accelerator->Shortcut());
        default: return accelerator->AcceleratorType() == atVirtual ? QStringLiteral("Virtual key") : QStringLiteral("ASCII key");
        }
    }

private:
    TAcceleratorResourceItemView* FView;
    std::vector<int> FRows;
};

TAcceleratorResourceItemView::TAcceleratorResourceItemView(QWidget* Parent) : TCustomResourceItemView(Parent)
{
    TLoadingScope building(FLoading);
    ListViewAccelerators = new QTreeView(this);
    ListViewAccelerators->setObjectName(QStringLiteral("ListViewAccelerators"));
    FModel = new TAcceleratorListModel(this);
    ListViewAccelerators->setModel(FModel);
    ListViewAccelerators->setMinimumSize(150, 100);
    SetupReportList(ListViewAccelerators, {{"Command", 70, 50}, {"Shortcut", 0, 100, true}, {"Type", 80, 50}},
                    [this] { return FLoading; });
    const TListFrame frame = CreateListFrame(this, ListViewAccelerators);
    Panel2 = frame.Panel2;
    Panel1 = frame.Panel1;
    const TEditorUndoActions undo = AddEditorUndoActions(this, [this] { Undo(); }, [this] { Redo(); });
    ActionEditUndo = undo.Undo;
    ActionEditRedo = undo.Redo;
    ResetUndo();
}

TAcceleratorResourceItemView::~TAcceleratorResourceItemView() = default;

void TAcceleratorResourceItemView::ResetUndo()
{
    TAcceleratorResourceItem* table = TableOf(ResourceItem());
    FStepContent = table ? EntriesContent(*table) : QByteArray();
    // The manager asks for the content right after a change was told or a step taken, where it is the one
    // just taken (a table of 100,000 entries takes milliseconds to write out).
    FUndoManager = NewEditorUndoManager(std::make_shared<TBytesUndoProvider>(
                                            [this] {
                                                if (!FRestoring) return FStepContent;
                                                TAcceleratorResourceItem* shown = TableOf(ResourceItem());
                                                return shown ? EntriesContent(*shown) : QByteArray();
                                            },
                                            [this](const QByteArray& Content) {
                                                if (TAcceleratorResourceItem* shown = TableOf(ResourceItem())) RestoreEntries(*shown, Content);
                                            }),
                                        table != nullptr);
    UpdateUndoActions();
}

void TAcceleratorResourceItemView::UndoStep(bool Forward)
{
    TAcceleratorResourceItem* table = TableOf(ResourceItem());
    if (!table || !(Forward ? FUndoManager->CanRedo() : FUndoManager->CanUndo())) return;
    {
        FRestoring = true;
        TFinally restored([this] { FRestoring = false; });
        if (Forward) FUndoManager->Redo();
        else FUndoManager->Undo();
    }
    FStepContent = EntriesContent(*table);
    UpdateUndoActions();
}

void TAcceleratorResourceItemView::UpdateUndoActions()
{
    UpdateEditorUndoActions({ActionEditUndo, ActionEditRedo}, *FUndoManager, TableOf(ResourceItem()) != nullptr);
}

void TAcceleratorResourceItemView::LoadView()
{
    TLoadingScope loading(FLoading);
    FModel->Reload();
    FitReportColumns(ListViewAccelerators);
}

void TAcceleratorResourceItemView::SetResourceItem(TCustomResourceItem* Item)
{
    TCustomResourceItemView::SetResourceItem(Item);
    ResetUndo();
}

void TAcceleratorResourceItemView::ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification)
{
    TCustomResourceItemView::ResourceItemNotification(Item, Notification);
    TAcceleratorResourceItem* table = TableOf(ResourceItem());
    if (Notification != rnChanged || !table || Item != table || FRestoring) return;
    QByteArray content = EntriesContent(*table);
    if (content == FStepContent) return;
    // The entries' count before is the first field of the content.
    const qint32 before = EntriesCount(FStepContent);
    const int after = table->Accelerators()->Count();
    FStepContent = std::move(content);
    FUndoManager->CommitState(QString::fromLatin1(after > before ? SAcceleratorAdded : after < before ? SAcceleratorDeleted : SAcceleratorChanged));
    FUndoManager->SaveState();
    UpdateUndoActions();
}

// TAcceleratorResourceItemViewFactory

bool TAcceleratorResourceItemViewFactory::Handles(TCustomResourceItem* ResourceItem)
{
    return qobject_cast<TAcceleratorResourceItem*>(ResourceItem) != nullptr;
}

IResourceItemViewPtr TAcceleratorResourceItemViewFactory::CreateView()
{
    return std::make_shared<TAcceleratorResourceItemView>();
}

void koResourceViewAccelerator_Initialize() { TAcceleratorResourceItemViewFactory::ClassInfo()->Register(0); }

void koResourceViewAccelerator_Finalize() { TAcceleratorResourceItemViewFactory::ClassInfo()->Unregister(); }
