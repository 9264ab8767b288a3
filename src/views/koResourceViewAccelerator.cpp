#include "koResourceViewAccelerator.h"

#include "ListRowsModel.h"
#include "ReportListView.h"
#include "kinds/koResourceItemAccelerator.h"
#include "model/koResourcesIdentifier.h"
#include "platform/UpdateGuard.h"
#include "shell/EditorUndoActions.h"

#include <QAbstractTableModel>
#include <QDataStream>
#include <QTreeView>

namespace {

const char* const SAcceleratorChanged = "accelerator changed";
const char* const SAcceleratorAdded = "accelerator added";
const char* const SAcceleratorDeleted = "accelerator deleted";

TAcceleratorResourceItem* TableOf(TCustomResourceItem* Item) { return qobject_cast<TAcceleratorResourceItem*>(Item); }

// Every entry as the table holds it, those without a key yet included: its key and
// modifiers, its command and the symbol naming it, and the flag a save keeps.
QByteArray EntriesContent(TAcceleratorResourceItem& Table)
{
    QByteArray content;
    QDataStream out(&content, QIODevice::WriteOnly);
    const TAcceleratorItems* entries = Table.Accelerators();
    out << qint32(entries->Count());
    for (int i = 0; i < entries->Count(); ++i) {
        const TAcceleratorItem* entry = entries->Items(i);
        const auto* command = entry->Command();
        out << quint16(entry->Shortcut().Value) << qint32(command->GetOrdinal()) << (command->Symbol() ? command->Identifier() : QString())
            << entry->NoInvert();
    }
    return content;
}

// Gives the table the entries of Content, changing only those that differ: the others keep the form
// they were read in.
void RestoreEntries(TAcceleratorResourceItem& Table, const QByteArray& Content)
{
    QDataStream in(Content);
    qint32 count = 0;
    in >> count;
    TAcceleratorItems* entries = Table.Accelerators();
    TUpdateGuard<TCustomResourceItem> batch(&Table);
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        quint16 shortcut = 0;
        qint32 command = 0;
        QString symbol;
        bool noInvert = false;
        in >> shortcut >> command >> symbol >> noInvert;
        if (in.status() != QDataStream::Ok) break;
        // An entry added back with its record takes no new command.
        TAcceleratorItem* entry = i < entries->Count() ? entries->Items(i) : entries->Add(ACCEL{0, 0, uint16_t(command)});
        if (entry->Shortcut().Value != shortcut) entry->SetShortcut(TAccelerator(shortcut));
        if (entry->NoInvert() != noInvert) entry->SetNoInvert(noInvert);
        auto* identifier = entry->Command();
        const QString bound = identifier->Symbol() ? identifier->Identifier() : QString();
        if (!symbol.isEmpty() && bound != symbol) identifier->SetIdentifier(symbol);
        if (identifier->GetOrdinal() != command || (symbol.isEmpty() && !bound.isEmpty())) identifier->SetOrdinal(command);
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
    FUndoManager = NewEditorUndoManager(std::make_shared<TBytesUndoProvider>(
                                            [this] {
                                                TAcceleratorResourceItem* shown = TableOf(ResourceItem());
                                                return shown ? EntriesContent(*shown) : QByteArray();
                                            },
                                            [this](const QByteArray& Content) {
                                                if (TAcceleratorResourceItem* shown = TableOf(ResourceItem())) RestoreEntries(*shown, Content);
                                            }),
                                        table != nullptr);
    FStepContent = table ? EntriesContent(*table) : QByteArray();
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
    qint32 before = 0;
    QDataStream(FStepContent) >> before;
    const int after = table->Accelerators()->Count();
    FUndoManager->CommitState(QString::fromLatin1(after > before ? SAcceleratorAdded : after < before ? SAcceleratorDeleted : SAcceleratorChanged));
    FUndoManager->SaveState();
    FStepContent = std::move(content);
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
