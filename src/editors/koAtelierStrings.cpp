#include "koAtelierStrings.h"
#include "views/koResourceViewString.h"

#include "koAtelierTextEditor.h"
#include "kinds/koResourceItemString.h"
#include "model/koResourcesIdentifier.h"
#include "model/NewElementValues.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Exceptions.h"
#include "platform/GraphUtil.h"
#include "platform/SysUtils.h"
#include "platform/UpdateGuard.h"
#include "model/ItemEditCheck.h"
#include "shell/EditorUndoActions.h"
#include "shell/koUndoService.h"
#include "ItemEditorSessions.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QComboBox>
#include <QDataStream>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QSet>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <optional>

namespace {

const char* const SStringTableCaption = "String table";
const char* const SEmptyHint = "Press [Ins] to add a new item";
const char* const SOpenInTextEditor = "Open in text editor";
const char* const SNoFreeStringID = "Every string ID of the table is taken";
const char* const SStringChanged = "string changed";
const char* const SStringAdded = "string added";
const char* const SStringDeleted = "string deleted";
const char* const SStringsChanged = "strings changed";

int Sign(int Value) { return (Value > 0) - (Value < 0); }

int CompareIDs(uint32_t Left, uint32_t Right) { return (Left > Right) - (Left < Right); }

// A string table names blocks of 16-bit IDs; a message table takes any 32-bit ID.
uint32_t LargestStringID(const TCustomStringResourceItem* Item)
{
    return qobject_cast<const TStringListResourceItem*>(Item) ? 0xFFFFu : 0xFFFFFFFFu;
}

// The IDs of the strings of every table of Item's type in the module, whatever their language (a new
// string is no translation of another), and of Item's own.
QSet<int32_t> StringIDsInUse(const TCustomStringResourceItem* Item)
{
    QSet<int32_t> ids;
    const auto add = [&ids](const TCustomStringResourceItem* Table) {
        for (int i = 0; i < Table->Strings()->Count(); ++i) ids.insert(int32_t(Table->Strings()->Items(i)->IDValue()));
    };
    add(Item);
    if (TCustomResourceModule* module = Item->Module())
        for (const TCustomResourceItem* other : *module->Items())
            if (auto* table = qobject_cast<const TCustomStringResourceItem*>(other); table && table != Item && other->ResourceType() == Item->ResourceType())
                add(table);
    return ids;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// TStringItemComparer

TStringItemComparer::TStringItemComparer(int SortColumn) : FSortColumn(SortColumn)
{
    FCollator.setCaseSensitivity(Qt::CaseInsensitive);
    // The C locale's collator keeps the case in its sort keys.
    FPlain = FCollator.locale().language() == QLocale::C;
}

// A name's or text's key: under the C locale the text itself, compared by code units without case,
// else the locale's sort key (comparing sort keys is a byte comparison, where comparing texts through
// the collator converts both each time, and a table of 65536 strings takes a million comparisons).
struct TStringItemComparer::TTextKey {
    QString Plain;
    std::optional<QCollatorSortKey> Collated;
    int Compare(const TTextKey& Other) const
    {
        return Sign(Collated ? Collated->compare(*Other.Collated) : Plain.compare(Other.Plain, Qt::CaseInsensitive));
    }
};

namespace {

using TTextKey = TStringItemComparer::TTextKey;

struct TSortKey {
    TTextKey Symbol;
    TTextKey Text;
    uint32_t ID;
};

int CompareKeys(int SortColumn, const TSortKey& Left, const TSortKey& Right)
{
    auto symbol = [&] { return Left.Symbol.Compare(Right.Symbol); };
    auto id = [&] { return CompareIDs(Left.ID, Right.ID); };
    auto text = [&] { return Left.Text.Compare(Right.Text); };
    int result = 0;
    switch (std::abs(SortColumn)) {
    case 1:
        if ((result = symbol()) == 0 && (result = id()) == 0) result = text();
        break;
    case 2:
        if ((result = id()) == 0 && (result = symbol()) == 0) result = text();
        break;
    case 3:
        if ((result = text()) == 0 && (result = symbol()) == 0) result = id();
        break;
    default:
        break;
    }
    return SortColumn < 0 ? -result : result;
}

} // namespace

TStringItemComparer::TTextKey TStringItemComparer::MakeKey(const QString& Text) const
{
    if (FPlain) return {Text, std::nullopt};
    return {QString(), FCollator.sortKey(Text)};
}

int TStringItemComparer::Compare(const TResourceStringsString* Left, const TResourceStringsString* Right) const
{
    auto key = [&](const TResourceStringsString* string) {
        return TSortKey{MakeKey(string->ID()->Identifier()), MakeKey(string->Value()), string->IDValue()};
    };
    return CompareKeys(FSortColumn, key(Left), key(Right));
}

void TStringItemComparer::Sort(std::vector<TResourceStringsString*>& Items) const
{
    // Only the keys a sort can reach: IDs are unique, so with the ID first nothing else is compared.
    const TTextKey none = MakeKey(QString());
    const bool byID = std::abs(FSortColumn) == 2;
    std::vector<TSortKey> keys;
    keys.reserve(Items.size());
    for (const TResourceStringsString* item : Items) {
        const TResourceSymbol* symbol = item->ID()->Symbol();
        keys.push_back({byID || !symbol ? none : MakeKey(symbol->Symbol()),
                        byID ? none : MakeKey(item->Value()), item->IDValue()});
    }
    // The keys stay in place; only their indexes move.
    std::vector<uint32_t> order(Items.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](uint32_t l, uint32_t r) { return CompareKeys(FSortColumn, keys[l], keys[r]) < 0; });
    const std::vector<TResourceStringsString*> former = Items;
    for (size_t i = 0; i < order.size(); ++i) Items[i] = former[order[i]];
}

// ---------------------------------------------------------------------------------------------------
// TStringsListModel: a row count and the owner's answers.

class TStringsListModel : public QAbstractTableModel {
public:
    TStringsListModel(TStringsListView* View, const QStringList& Columns)
        : QAbstractTableModel(View), FView(View), FColumns(Columns)
    {
    }
    int Count() const { return FCount; }
    void SetCount(int Count)
    {
        beginResetModel();
        FCount = Count;
        endResetModel();
    }
    void Insert(int Row)
    {
        beginInsertRows({}, Row, Row);
        ++FCount;
        endInsertRows();
    }
    void Remove(int Row)
    {
        beginRemoveRows({}, Row, Row);
        --FCount;
        endRemoveRows();
    }
    void Changed(int First, int Last)
    {
        if (FCount == 0) return;
        First = std::clamp(First, 0, FCount - 1);
        Last = Last < 0 ? FCount - 1 : std::clamp(Last, First, FCount - 1);
        Q_EMIT dataChanged(index(First, 0), index(Last, columnCount({}) - 1));
    }
    int rowCount(const QModelIndex& Parent) const override { return Parent.isValid() ? 0 : FCount; }
    int columnCount(const QModelIndex& Parent) const override { return Parent.isValid() ? 0 : int(FColumns.size()); }
    QVariant data(const QModelIndex& Index, int Role) const override
    {
        if (!Index.isValid() || Index.row() >= FCount) return {};
        switch (Role) {
        case Qt::DisplayRole:
            return FView->OnData ? FView->OnData(Index.row(), Index.column()) : QString();
        case Qt::BackgroundRole:
            // Every other row lightly shaded; the selection paints over it.
            if (Index.row() % 2 == 1) return cl3DLight();
            return {};
        default:
            return {};
        }
    }
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override
    {
        if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole) return {};
        return FColumns.value(Section);
    }
    Qt::ItemFlags flags(const QModelIndex& Index) const override
    {
        return Index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
    }

private:
    TStringsListView* FView;
    QStringList FColumns;
    int FCount = 0;
};

// ---------------------------------------------------------------------------------------------------
// TStringsListView

TStringsListView::TStringsListView(const QStringList& Columns, QWidget* Parent) : QTreeView(Parent)
{
    FModel = new TStringsListModel(this, Columns);
    setModel(FModel);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
    header()->setSortIndicatorShown(false);
    header()->setStretchLastSection(true);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int section) {
        GuardedCall([&] {
            if (OnColumnClick) OnColumnClick(section);
        });
    });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                GuardedCall([&] {
                    if (OnSelectionChange) OnSelectionChange(current.isValid() ? current.row() : -1);
                });
            });
}

TStringsListView::~TStringsListView() = default;

int TStringsListView::RowCount() const { return FModel->Count(); }

void TStringsListView::SetRowCount(int Count) { FModel->SetCount(Count); }

void TStringsListView::InsertRow(int Row) { FModel->Insert(Row); }

void TStringsListView::RemoveRow(int Row) { FModel->Remove(Row); }

void TStringsListView::RowsChanged(int First, int Last) { FModel->Changed(First, Last); }

int TStringsListView::Selected() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TStringsListView::SetSelected(int Row)
{
    if (Row < 0 || Row >= RowCount()) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = FModel->index(Row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

void TStringsListView::SetEmptyText(const QString& Value)
{
    FEmptyText = Value;
    viewport()->update();
}

bool TStringsListView::GetColumnRect(int Row, int Column, QRect& Rect)
{
    if (Row < 0 || Row >= RowCount() || Column < 0 || Column >= FModel->columnCount({}) || isColumnHidden(Column))
        return false;
    const QModelIndex index = FModel->index(Row, Column);
    const QRect cell = visualRect(index);
    if (cell.isEmpty()) return false;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = cell;
    option.index = index;
    option.features |= QStyleOptionViewItem::HasDisplay;
    Rect = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
    return Rect.isValid();
}

bool TStringsListView::EditColumn(int Row, int Column)
{
    if (Row < 0 || Row >= RowCount()) return false;
    scrollTo(FModel->index(Row, Column));
    QRect rect;
    if (!GetColumnRect(Row, Column, rect)) return false;
    return EditAt(Row, rect.right());
}

bool TStringsListView::EditAt(int Row, int X)
{
    // A running edit ends as if the person had left it: accepted.
    EndEdit(true);
    if (Row < 0 || Row >= RowCount()) return false;
    int column = columnAt(X);
    if (column < 0) column = X < 0 ? 0 : FModel->columnCount({}) - 1;
    QRect rect;
    if (!GetColumnRect(Row, column, rect)) return false;

    FCurrentColumn = column;
    bool accept = true;
    if (OnBeginEdit) OnBeginEdit(Row, column, accept);
    if (!accept) return false;
    // The begin-edit handler may have scrolled the row into view.
    if (!GetColumnRect(Row, column, rect)) return false;

    IListViewEditorPtr editor;
    if (OnGetEditor) OnGetEditor(Row, column, editor);
    FEditor.Open(this, editor, OnEditText ? OnEditText(Row, column) : (OnData ? OnData(Row, column) : QString()), rect, X);
    return true;
}

void TStringsListView::EndEdit(bool Accept) { FEditor.End(Accept); }

void TStringsListView::EditorEndEdit(IListViewEditor* Editor, bool Accept)
{
    const IListViewEditorPtr editor = FEditor.Take(Editor);
    if (!editor) return;
    // The editor goes also when the owner refuses the value.
    TFinally hide([&] {
        editor->SetActive(false);
        if (isVisible() && isEnabled()) setFocus(Qt::OtherFocusReason);
    });
    const QString text = editor->GetText();
    if (OnEndEdit) OnEndEdit(text, Accept);
}

int TStringsListView::KeyDown(int Key, Qt::KeyboardModifiers Shift)
{
    if (OnKeyDown) OnKeyDown(Key, Shift);
    return Key;
}

void TStringsListView::EditorKeyDown(IListViewEditor* Editor, int& Key, Qt::KeyboardModifiers Shift)
{
    if (Editor) Key = KeyDown(Key, Shift);
}

bool TStringsListView::event(QEvent* event)
{
    // Ins, Del and F2 are the list's own, not the window's shortcuts.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::NoModifier &&
            (key->key() == Qt::Key_Insert || key->key() == Qt::Key_Delete || key->key() == Qt::Key_F2)) {
            event->accept();
            return true;
        }
    }
    return QTreeView::event(event);
}

void TStringsListView::keyPressEvent(QKeyEvent* event)
{
    int key = 0;
    GuardedCall([&] { key = KeyDown(event->key(), event->modifiers()); });
    if (key == 0) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TStringsListView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    FPressedSelectedRow = index.isValid() && index.row() == Selected() ? index.row() : -1;
    if (index.isValid()) FCurrentColumn = index.column();
    QTreeView::mousePressEvent(event);
}

// The second press of a double-click arrives as this event alone, never as a press: without it a
// double-click on a row not yet selected would only select it.
void TStringsListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (event->button() != Qt::LeftButton || !index.isValid()) {
        QTreeView::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    // The release that follows is no click into the edited cell.
    FPressedSelectedRow = -1;
    FCurrentColumn = index.column();
    GuardedCall([&] { EditAt(index.row(), at.x()); });
}

void TStringsListView::mouseReleaseEvent(QMouseEvent* event)
{
    FClickPos = event->position().toPoint();
    QTreeView::mouseReleaseEvent(event);
    const QModelIndex index = indexAt(FClickPos);
    const int pressed = std::exchange(FPressedSelectedRow, -1);
    if (event->button() != Qt::LeftButton || !index.isValid() || index.row() != pressed) return;
    GuardedCall([&] {
        if (OnEditClick) OnEditClick(index.row(), index.column(), FClickPos.x(), FClickPos.y());
    });
}

void TStringsListView::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    if (RowCount() != 0 || FEmptyText.isEmpty()) return;
    // The viewport lies below the header already.
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(viewport()->rect(), Qt::AlignCenter | Qt::TextSingleLine, FEmptyText);
}

// Scrolling, the wheel and resizing move the cells away from a running editor: it ends, accepted.

void TStringsListView::scrollContentsBy(int dx, int dy)
{
    GuardedCall([&] { EndEdit(true); });
    QTreeView::scrollContentsBy(dx, dy);
}

void TStringsListView::wheelEvent(QWheelEvent* event)
{
    GuardedCall([&] { EndEdit(true); });
    QTreeView::wheelEvent(event);
}

void TStringsListView::resizeEvent(QResizeEvent* event)
{
    GuardedCall([&] { EndEdit(true); });
    QTreeView::resizeEvent(event);
}

void TStringsListView::SetColumnSortIndicator(int Column, TListViewSortIndicator Indicator)
{
    QHeaderView* view = header();
    if (Indicator == siNone) {
        if (view->sortIndicatorSection() == Column) view->setSortIndicatorShown(false);
        return;
    }
    view->setSortIndicatorShown(true);
    view->setSortIndicator(Column, Indicator == siSortUp ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// ---------------------------------------------------------------------------------------------------
// TFrameAtelierStrings

namespace {

// The table as a save writes it: every string's ID, the symbol that names it and its text.
QByteArray StringsContent(TCustomResourceItem& Item)
{
    QByteArray content;
    QDataStream stream(&content, QIODevice::WriteOnly);
    const TResourceStrings* strings = static_cast<TCustomStringResourceItem&>(Item).Strings();
    // In the order of their IDs, as a save writes them: a string an undo adds again comes last in the list.
    std::vector<const TResourceStringsString*> ordered;
    ordered.reserve(size_t(strings->Count()));
    for (int i = 0; i < strings->Count(); ++i) ordered.push_back(strings->Items(i));
    std::sort(ordered.begin(), ordered.end(), [](const TResourceStringsString* A, const TResourceStringsString* B) { return A->IDValue() < B->IDValue(); });
    for (const TResourceStringsString* string : ordered)
        stream << string->IDValue() << (string->ID()->Symbol() ? string->ID()->Identifier() : QString()) << string->Value();
    return content;
}

} // namespace

TFrameAtelierStrings::TFrameAtelierStrings(QWidget* Parent) : TCustomResourceItemEditor(Parent)
{
    setObjectName(QStringLiteral("FrameAtelierStrings"));
    resize(320, 240);
    ImageList1 = QIcon(QStringLiteral(":/res/BITMAP/DESIGN_EDIT_ELIPSIS"));
    ListViewStrings = new TStringsListView({QStringLiteral("ID"), QStringLiteral("Value"), QStringLiteral("Caption")}, this);
    ListViewStrings->setObjectName(QStringLiteral("ListViewStrings"));
    ListViewStrings->header()->resizeSection(0, 100);
    ListViewStrings->header()->resizeSection(1, 100);
    ListViewStrings->SetEmptyText(QString::fromLatin1(SEmptyHint));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ListViewStrings);

    ListViewStrings->OnData = [this](int row, int column) { return RowText(row, column); };
    ListViewStrings->OnEditText = [this](int row, int column) { return RowEditText(row, column); };
    ListViewStrings->OnBeginEdit = [this](int row, int column, bool& accept) { ListViewStringsBeginEdit(row, column, accept); };
    ListViewStrings->OnEditClick = [this](int row, int column, int x, int) { ListViewStringsEditClick(row, column, x); };
    ListViewStrings->OnGetEditor = [this](int row, int column, IListViewEditorPtr& editor) {
        ListViewStringsGetEditor(row, column, editor);
    };
    ListViewStrings->OnEndEdit = [this](const QString& value, bool accept) { ListViewStringsEndEdit(value, accept); };
    ListViewStrings->OnKeyDown = [this](int& key, Qt::KeyboardModifiers shift) { ListViewStringsKeyDown(key, shift); };
    ListViewStrings->OnColumnClick = [this](int column) { SetSortColumn(column + 1); };
    ListViewStrings->OnSelectionChange = [this](int row) {
        if (ListViewStrings->Editor() && row != FEditRow) ListViewStrings->EndEdit(true);
    };
    const TEditorUndoActions undo = AddEditorUndoActions(this, [this] { Undo(); }, [this] { Redo(); });
    ActionEditUndo = undo.Undo;
    ActionEditRedo = undo.Redo;
    ResetUndo();
}

TFrameAtelierStrings::~TFrameAtelierStrings()
{
    try {
        ListViewStrings->EndEdit(false);
    } catch (...) {
    }
    // The list outlives this part of the frame; nothing of it may call back.
    ListViewStrings->OnData = nullptr;
    ListViewStrings->OnEditText = nullptr;
    ListViewStrings->OnBeginEdit = nullptr;
    ListViewStrings->OnEditClick = nullptr;
    ListViewStrings->OnGetEditor = nullptr;
    ListViewStrings->OnEndEdit = nullptr;
    ListViewStrings->OnKeyDown = nullptr;
    ListViewStrings->OnColumnClick = nullptr;
    ListViewStrings->OnSelectionChange = nullptr;
    FItems.clear();
    ReleaseUndo();
}

void TFrameAtelierStrings::ResetUndo()
{
    ReleaseUndo();
    TCustomStringResourceItem* item = GetResourceItem();
    // The steps stay with the item: a later editor of it (the table shown again after another item)
    // takes them up where this one left them.
    FSession = ItemEditorSession(item, QStringLiteral("strings"));
    FUndoManager = FSession->Undo;
    FLinked = FSession->Linked;
    FMadeSymbols = FSession->MadeSymbols;
    // A state: the items a #define changed together with the table (linked), then the table's strings.
    const auto save = [this] {
        TCustomStringResourceItem* table = GetResourceItem();
        if (!table) return QByteArray();
        QByteArray state;
        QDataStream out(&state, QIODevice::WriteOnly);
        FLinked->Write(out, table);
        out << StringsContent(*table);
        return state;
    };
    const auto restore = [this](const QByteArray& State) {
        QDataStream in(State);
        {
            TItemEditCheckPause pause;
            FLinked->Read(in);
        }
        QByteArray strings;
        in >> strings;
        RestoreStrings(strings);
    };
    FUndoProvider = std::make_shared<TBytesUndoProvider>(save, restore);
    FUndoManager->RegisterUndoProvider(FUndoProvider);
    if (item) {
        // What changed while no editor of the table was shown is a step of its own, taken back first; marks
        // set since (a linked item's module marked after the last step was taken) are no change.
        const QByteArray content = SessionContent();
        if (FUndoManager->HasState() && content == FSession->Content) FUndoManager->SaveState();
        else FUndoManager->ResumeState(QString::fromLatin1(SChangedElsewhereStep));
        FSession->Content = content;
    }
    FStepContent = item ? StringsContent(*item) : QByteArray();
    UpdateUndoActions();
}

QByteArray TFrameAtelierStrings::SessionContent() const
{
    TCustomStringResourceItem* item = GetResourceItem();
    if (!item) return {};
    QByteArray content;
    QDataStream out(&content, QIODevice::WriteOnly);
    out << StringsContent(*item);
    for (TCustomResourceItem* other : LinkedItems(item)) out << KeepItem(other).Content;
    return content;
}

void TFrameAtelierStrings::ReleaseUndo()
{
    if (FUndoManager && FUndoProvider) FUndoManager->UnregisterUndoProvider(FUndoProvider);
    FUndoProvider.reset();
}

// Changes only the strings that differ from Content: the others keep their objects and the form they
// were read in.
void TFrameAtelierStrings::RestoreStrings(const QByteArray& Content)
{
    TCustomStringResourceItem* item = GetResourceItem();
    if (!item) return;
    struct TString {
        uint32_t ID = 0;
        QString Symbol;
        QString Value;
    };
    std::vector<TString> wanted;
    QSet<uint32_t> ids;
    QDataStream in(Content);
    while (!in.atEnd()) {
        TString string;
        in >> string.ID >> string.Symbol >> string.Value;
        if (in.status() != QDataStream::Ok) break;
        ids.insert(string.ID);
        wanted.push_back(std::move(string));
    }
    TResourceStrings* strings = item->Strings();
    TUpdateGuard<TCustomResourceItem> batch(item);
    for (int i = strings->Count() - 1; i >= 0; --i)
        if (!ids.contains(strings->Items(i)->IDValue())) strings->Delete(i);
    for (const TString& state : wanted) {
        const int index = strings->IndexOfID(state.ID);
        TResourceStringsString* string = index >= 0 ? strings->Items(index) : strings->AddID(state.ID);
        const QString symbol = string->ID()->Symbol() ? string->ID()->Identifier() : QString();
        if (symbol != state.Symbol) {
            if (state.Symbol.isEmpty()) {
                string->ID()->ReleaseSymbol();
                string->ID()->SetOrdinal(int32_t(state.ID));
            } else {
                // A name a step made and an undo took back is made again as it was.
                if (item->Module()) FMadeSymbols->Remake(item->Module(), state.Symbol, int32_t(state.ID));
                NameString(string, state.Symbol);
            }
        }
        if (string->Value() != state.Value) string->SetValue(state.Value);
    }
}

void TFrameAtelierStrings::Step(const QString& Action)
{
    TCustomStringResourceItem* item = GetResourceItem();
    // Ins is one command with the first edit of the string it adds: its step waits for that edit's end.
    if (!item || FRestoring || FInserting || FInserted) return;
    QByteArray content = StringsContent(*item);
    if (content == FStepContent) return;
    FUndoManager->CommitState(FStepName.isEmpty() ? Action : FStepName);
    FUndoManager->SaveState();
    FSession->Content = SessionContent();
    FStepContent = std::move(content);
    FStepName.clear();
    UpdateUndoActions();
}

bool TFrameAtelierStrings::CellUndoStep(bool Forward)
{
    const IListViewEditorPtr editor = ListViewStrings->Editor();
    if (!editor) return false;
    QWidget* control = editor->GetControl();
    QLineEdit* edit = qobject_cast<QLineEdit*>(control);
    if (auto* combo = qobject_cast<QComboBox*>(control); combo && !edit) edit = combo->lineEdit();
    // The typing first: nothing typed is lost to a step taken back under the cell.
    if (edit && (Forward ? edit->isRedoAvailable() : edit->isUndoAvailable())) {
        if (Forward) edit->redo();
        else edit->undo();
        return true;
    }
    // A text put into the cell whole (the text dialog's) has no typing to take back: the cell gets back
    // the text it opened with. Redo keeps what the cell holds.
    if (ListViewStrings->EditPending()) {
        if (!Forward) editor->SetText(ListViewStrings->EditOpenText());
        return true;
    }
    // Nothing typed: the command the cell belongs to. A string Ins added is not a step yet: Undo takes it
    // away, and no step of before the Ins is redone over it.
    if (FInserted) return Forward || TakeBackInserted();
    ListViewStrings->EndEdit(false);
    return false;
}

bool TFrameAtelierStrings::TakeBackInserted()
{
    TResourceStringsString* inserted = std::exchange(FInserted, nullptr);
    ListViewStrings->EndEdit(false);
    if (!inserted) return false;
    // The table is as before the Ins: no step.
    if (const auto found = std::find(FItems.begin(), FItems.end(), inserted); found != FItems.end())
        DeleteRow(int(found - FItems.begin()));
    return true;
}

void TFrameAtelierStrings::UndoStep(bool Forward)
{
    if (CellUndoStep(Forward)) return;
    if (!GetResourceItem() || !(Forward ? FUndoManager->CanRedo() : FUndoManager->CanUndo())) return;
    DiscardPendingEdits();
    FInserted = nullptr;
    {
        FRestoring = true;
        TFinally restored([this] { FRestoring = false; });
        if (Forward) FUndoManager->Redo();
        else FUndoManager->Undo();
        // Symbols the undone steps made go with them.
        if (GetResourceItem()->Module()) FMadeSymbols->TakeBackUnused(GetResourceItem()->Module());
    }
    FStepContent = StringsContent(*GetResourceItem());
    FSession->Content = SessionContent();
    LoadStrings();
    UpdateUndoActions();
}

void TFrameAtelierStrings::UpdateUndoActions()
{
    UpdateEditorUndoActions({ActionEditUndo, ActionEditRedo}, *FUndoManager, GetResourceItem() != nullptr);
}

TCustomStringResourceItem* TFrameAtelierStrings::GetResourceItem() const
{
    return qobject_cast<TCustomStringResourceItem*>(FResourceItem);
}

void TFrameAtelierStrings::SetResourceItem(TCustomResourceItem* Item)
{
    if (FResourceItem && Item != FResourceItem) {
        Clear();
        FResourceItem->Unsubscribe(this);
    }
    TCustomResourceItemEditor::SetResourceItem(Item);
    ResetUndo();
    LoadStrings();
}

QString TFrameAtelierStrings::GetCaption()
{
    const QString caption = TCustomResourceItemEditor::GetCaption();
    return caption.isEmpty() ? QString::fromLatin1(SStringTableCaption) : caption;
}

void TFrameAtelierStrings::Navigate(const IResourceMessagePtr& Target)
{
    TCustomResourceItemEditor::Navigate(Target);
    auto* string = qobject_cast<TResourceStringsString*>(NavigationElement(Target));
    if (!string) return;
    const auto found = std::find(FItems.begin(), FItems.end(), string);
    if (found == FItems.end()) return;
    ListViewStrings->setFocus(Qt::OtherFocusReason);
    ListViewStrings->viewport()->update();
    ListViewStrings->SetSelected(int(found - FItems.begin()));
}

void TFrameAtelierStrings::ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification)
{
    TCustomResourceItemEditor::ResourceItemNotification(Item, Notification);
    if (Notification == rnUnsubscribe && !FResourceItem) Clear();
    if (Item && Item == FResourceItem && Item->Module() && !FRestoring) {
        if (Notification == rnChanging) FMadeSymbols->StepStarts(Item->Module());
        if (Notification == rnChanged) FMadeSymbols->StepEnded(Item->Module());
    }
    // A change from elsewhere is a step of its own; the editor's commands name theirs.
    if (Notification == rnChanged && Item && Item == FResourceItem) Step(QString::fromLatin1(SStringsChanged));
    if (Notification == rnChanged && Item && Item == FResourceItem && FUpdateLockCount == 0) LoadStrings();
}

void TFrameAtelierStrings::Clear()
{
    // Rows of strings that are going: an edit of one must not reach it.
    FInserted = nullptr;
    ListViewStrings->EndEdit(false);
    FItems.clear();
    ListViewStrings->SetRowCount(0);
}

void TFrameAtelierStrings::CheckCount() const { ATELIER_ASSERT(size_t(ListViewStrings->RowCount()) == FItems.size()); }

void TFrameAtelierStrings::LoadStrings()
{
    // A change from outside may have moved or freed the string being edited: its edit cannot go on.
    FInserted = nullptr;
    ListViewStrings->EndEdit(false);
    TResourceStringsString* selected = nullptr;
    if (const int row = ListViewStrings->Selected(); row >= 0 && size_t(row) < FItems.size()) selected = FItems[row];
    FItems.clear();
    TCustomStringResourceItem* item = GetResourceItem();
    if (item) {
        TResourceStrings* strings = item->Strings();
        FItems.reserve(strings->Count());
        for (int i = 0; i < strings->Count(); ++i) FItems.push_back(strings->Items(i));
    }
    // A reload keeps the order shown.
    if (FSortColumn == 0)
        SetSortColumn(2);
    else
        TStringItemComparer(FSortColumn).Sort(FItems);
    ListViewStrings->SetRowCount(int(FItems.size()));
    CheckCount();
    if (selected)
        if (const auto found = std::find(FItems.begin(), FItems.end(), selected); found != FItems.end())
            ListViewStrings->SetSelected(int(found - FItems.begin()));
}

void TFrameAtelierStrings::SetSortColumn(int Column)
{
    // Rows are about to move under a running edit.
    ListViewStrings->EndEdit(true);
    if (Column != 0 && Column == std::abs(FSortColumn)) {
        FSortColumn = -FSortColumn;
    } else {
        if (FSortColumn != 0) ListViewStrings->SetColumnSortIndicator(std::abs(FSortColumn) - 1, siNone);
        FSortColumn = Column;
    }
    if (FSortColumn == 0) return;
    ListViewStrings->SetColumnSortIndicator(std::abs(FSortColumn) - 1, FSortColumn > 0 ? siSortDown : siSortUp);
    const int row = ListViewStrings->Selected();
    TResourceStringsString* selected = row >= 0 && size_t(row) < FItems.size() ? FItems[row] : nullptr;
    TStringItemComparer(FSortColumn).Sort(FItems);
    ListViewStrings->RowsChanged(0);
    // The selected string stays selected where it went.
    if (selected)
        if (const auto found = std::find(FItems.begin(), FItems.end(), selected); found != FItems.end())
            ListViewStrings->SetSelected(int(found - FItems.begin()));
}

QString TFrameAtelierStrings::RowText(int Row, int Column) const
{
    if (Row < 0 || size_t(Row) >= FItems.size()) return {};
    const TResourceStringsString* string = FItems[Row];
    switch (Column) {
    case 0:
        return string->ID()->Identifier();
    case 1:
        return QString::number(string->IDValue());
    case 2:
        return EscapedText(string->Value());
    default:
        return {};
    }
}

QString TFrameAtelierStrings::RowEditText(int Row, int Column) const
{
    // A text is typed in the form it is shown in: a line break as \n, which a one-line edit cannot hold,
    // so that what the row shows can be typed back.
    return RowText(Row, Column);
}

void TFrameAtelierStrings::ListViewStringsBeginEdit(int Row, int Column, bool& Accept)
{
    FEditRow = Row;
    FEditColumn = Column;
    ListViewStrings->SetSelected(Row);
    Accept = true;
}

void TFrameAtelierStrings::ListViewStringsEditClick(int Row, int Column, int X)
{
    FEditRow = Row;
    FEditColumn = Column;
    ListViewStrings->EditAt(Row, X);
}

QStringList TFrameAtelierStrings::FreeSymbolNames(const TResourceStringsString* Own) const
{
    QStringList names;
    TCustomStringResourceItem* item = GetResourceItem();
    TCustomResourceModule* module = item ? item->Module() : nullptr;
    if (!module) return names;
    QSet<const TResourceSymbol*> bound;
    TResourceStrings* strings = item->Strings();
    for (int i = 0; i < strings->Count(); ++i)
        if (const TResourceSymbol* symbol = strings->Items(i)->ID()->Symbol()) bound.insert(symbol);
    const TResourceSymbol* own = Own ? Own->ID()->Symbol() : nullptr;
    TResourceSymbols* symbols = module->Symbols();
    for (int i = 0; i < symbols->Count(); ++i) {
        const TResourceSymbol* symbol = symbols->Items(i);
        if (symbol == own || (!symbol->Hidden() && !bound.contains(symbol))) names << symbol->Symbol();
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), [&](const QString& l, const QString& r) { return collator.compare(l, r) < 0; });
    return names;
}

void TFrameAtelierStrings::ListViewStringsGetEditor(int Row, int Column, IListViewEditorPtr& Editor)
{
    QWidget* owner = ListViewStrings->viewport();
    switch (Column) {
    case 0: {
        auto combo = TListViewCombo::Create(owner);
        combo->addItems(FreeSymbolNames(Row >= 0 && size_t(Row) < FItems.size() ? FItems[Row] : nullptr));
        Editor = combo;
        break;
    }
    case 1: {
        auto edit = TListViewEdit::Create(owner);
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit.get()));
        Editor = edit;
        break;
    }
    case 2: {
        auto edit = TListViewEdit::Create(owner);
        QAction* button = edit->addAction(ImageList1, QLineEdit::TrailingPosition);
        button->setObjectName(QStringLiteral("ButtonEditText"));
        button->setToolTip(QString::fromLatin1(SOpenInTextEditor));
        QPointer<TListViewEdit> guard(edit.get());
        connect(button, &QAction::triggered, this, [this, guard] {
            GuardedCall([&] {
                if (guard) EditTextButtonClick(guard);
            });
        });
        Editor = edit;
        break;
    }
    default:
        break;
    }
}

void TFrameAtelierStrings::EditTextButtonClick(TListViewEdit* Edit)
{
    QPointer<TListViewEdit> guard(Edit);
    // The edit stays open while the dialog has the focus.
    Edit->SetLockEditState(true);
    TFinally unlock([&] {
        if (!guard) return;
        guard->SetLockEditState(false);
        guard->setFocus(Qt::OtherFocusReason);
    });
    // The dialog edits the text itself, its line breaks as lines; the cell takes it back escaped.
    TFormTextEditor form(this, FTextEditorDialogs);
    form.SetText(UnescapedText(Edit->text()));
    if (form.Execute() && guard) guard->setText(EscapedText(form.Text()));
}

void TFrameAtelierStrings::CommitPendingEdits()
{
    // A refused text raises out of the end of the edit; the cell keeps the string's value.
    if (ListViewStrings->EditPending()) ListViewStrings->EndEdit(true);
}

void TFrameAtelierStrings::DiscardPendingEdits()
{
    if (ListViewStrings->EditPending()) ListViewStrings->EndEdit(false);
}

void TFrameAtelierStrings::ListViewStringsEndEdit(const QString& Value, bool Accept)
{
    if (FEditRow < 0) return;
    const int row = FEditRow;
    const int column = FEditColumn;
    FEditRow = -1;
    FEditColumn = -1;
    // The first edit of a string Ins added ends that command: adding and typing are one step.
    const bool added = FInserted != nullptr;
    if (Accept) FInserted = nullptr;
    if (Accept) FStepName = QString::fromLatin1(added ? SStringAdded : SStringChanged);
    TFinally named([this] { FStepName.clear(); });
    if (!Accept || size_t(row) >= FItems.size()) {
        if (added && Accept) Step(QString::fromLatin1(SStringAdded));
        return;
    }
    // Gives the string the value typed into its column.
    const auto apply = [&](TResourceStringsString* string) {
        ++FUpdateLockCount;
        TFinally unlock([this] { --FUpdateLockCount; });
        switch (column) {
        case 0:
            NameString(string, Value);
            break;
        case 1:
            string->ID()->SetOrdinal(StrToInt(Value));
            break;
        case 2:
            string->SetValue(UnescapedText(Value));
            break;
        default:
            break;
        }
    };
    TResourceStringsString* string = FItems[row];
    try {
        apply(string);
    } catch (...) {
        // A refused edit gives the table back the strings it held before: the rows show those again.
        const int selected = ListViewStrings->Selected();
        LoadStrings();
        if (selected >= 0 && selected < int(FItems.size())) ListViewStrings->SetSelected(selected);
        throw;
    }
    ListViewStrings->RowsChanged(row, row);
    // A rename of the string's symbol may change the module only: the step is taken here all the same.
    Step(QString::fromLatin1(SStringChanged));
}

void TFrameAtelierStrings::NameString(TResourceStringsString* String, const QString& Name)
{
    // A new name for a bound string renames its symbol: one definition, which every other use of it
    // follows. A name the module knows binds to that symbol; an unbound string gets a new one.
    TResourceSymbol* symbol = String->ID()->Symbol();
    TCustomResourceModule* module = String->ResourceItem() ? String->ResourceItem()->Module() : nullptr;
    if (symbol && module && !Name.isEmpty() && !FindSymbolIgnoringCase(String->ResourceItem(), Name)) {
        TUpdateGuard batch(module);
        module->Symbols()->Rename(symbol, Name);
    } else {
        String->ID()->SetIdentifier(Name);
    }
}

void TFrameAtelierStrings::ListViewStringsKeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    const bool editing = ListViewStrings->Editor() != nullptr;
    switch (Key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        if (!editing) return;
        const bool forward = Key == Qt::Key_Tab && !(Shift & Qt::ShiftModifier);
        Key = 0;
        int row = FEditRow;
        int column = FEditColumn + (forward ? 1 : -1);
        ListViewStrings->EndEdit(true);
        if (column > 2) {
            if (row + 1 >= int(FItems.size())) return;
            ++row;
            column = 0;
        } else if (column < 0) {
            if (row <= 0) return;
            --row;
            column = 2;
        }
        ListViewStrings->EditColumn(row, column);
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!editing) return;
        Key = 0;
        ListViewStrings->EndEdit(true);
        return;
    case Qt::Key_Escape:
        if (!editing) return;
        // Esc on the first edit of a string just added takes the string away: the table is as before.
        if (TakeBackInserted()) Key = 0;
        return;
    case Qt::Key_Insert:
        Key = 0;
        InsertString();
        return;
    case Qt::Key_Delete:
        // In a running edit the key deletes text.
        if (editing || ListViewStrings->Selected() < 0) return;
        Key = 0;
        DeleteString();
        return;
    case Qt::Key_F2:
        // The column last clicked or edited; the text before any.
        if (const int row = ListViewStrings->Selected(); row >= 0) {
            const int column = ListViewStrings->CurrentColumn();
            ListViewStrings->EditColumn(row, column >= 0 ? column : 2);
        }
        return;
    default:
        // Undo and Redo in a running edit: its typing first, then the command the cell belongs to.
        if (!editing) return;
        if (const QKeySequence pressed(QKeyCombination(Shift, Qt::Key(Key))); ActionEditUndo->shortcuts().contains(pressed)) {
            Key = 0;
            Undo();
        } else if (ActionEditRedo->shortcuts().contains(pressed)) {
            Key = 0;
            Redo();
        }
        return;
    }
}

namespace {
// Where the project names its elements by symbols (a main header), a new string's ID gets a symbol of its
// own, named like the project's other strings (their prefix, IDS_ where they have none): IDS_STRING104.
void NameNewString(TCustomStringResourceItem& Table, TResourceStringsString& String)
{
    TCustomResourceModule* module = Table.Module();
    // A message table's IDs are the message compiler's, not names of the project's header.
    if (!module || !qobject_cast<TStringListResourceItem*>(&Table) || !NewElementNamesHeader(*module, &Table)) return;
    QStringList names;
    for (TCustomResourceItem* item : *module->Items())
        if (auto* table = qobject_cast<TStringListResourceItem*>(item))
            for (int i = 0; i < table->Strings()->Count(); ++i)
                if (const TResourceSymbol* symbol = table->Strings()->Items(i)->ID()->Symbol();
                    symbol && !symbol->ReadOnly() && !module->IsMadeSymbol(symbol))
                    names << symbol->Symbol();
    NameNewElementValue(*module, *String.ID(), SymbolNamePrefix(names, QStringLiteral("IDS_")) + QStringLiteral("STRING") +
                                                   QString::number(String.IDValue()));
    // The header's counter of new symbols moves past it, as it does for a symbol the Identifiers page adds.
    if (String.ID()->Symbol() && module->IsMadeSymbol(String.ID()->Symbol())) module->CountNewElementValue(ricSymEdit, String.ID());
}
} // namespace

void TFrameAtelierStrings::InsertString()
{
    TCustomStringResourceItem* item = GetResourceItem();
    if (!item) return;
    ListViewStrings->EndEdit(true);
    TResourceStrings* strings = item->Strings();
    const int selected = ListViewStrings->Selected();
    int position = selected >= 0 ? selected + 1 : int(FItems.size());
    // The smallest free ID from the row above upward; past the largest ID a table can hold, the
    // smallest free one below it. Never 0: a new string's ID is a value a name can stand for.
    const uint32_t start = std::max<uint32_t>(position > 0 ? FItems[position - 1]->IDValue() : 1, 1);
    const uint32_t largest = LargestStringID(item);
    std::optional<uint32_t> id;
    if (largest <= 0xFFFF) {
        // C code names a string beside every other name of the project's headers: a new string takes
        // none of their values, nor the ID of a string of another table or language.
        const TNewElementValues taken(item->Module(), StringIDsInUse(item));
        if (const int32_t value = taken.Lowest(int32_t(std::min(start, largest)))) id = uint32_t(value);
    } else {
        for (uint64_t value = std::min(start, largest); value <= largest && !id; ++value)
            if (strings->IndexOfID(uint32_t(value)) < 0) id = uint32_t(value);
        for (uint32_t value = 1; value < start && !id; ++value)
            if (strings->IndexOfID(value) < 0) id = value;
    }
    if (!id) throw Exception(QString::fromLatin1(SNoFreeStringID));
    TResourceStringsString* string = nullptr;
    FInserting = true;
    TFinally inserting([this] { FInserting = false; });
    {
        ++FUpdateLockCount;
        TFinally unlock([this] { --FUpdateLockCount; });
        ListViewStrings->setUpdatesEnabled(false);
        TFinally updates([this] { ListViewStrings->setUpdatesEnabled(true); });
        TUpdateGuard<TCustomResourceItem> batch(item);
        string = strings->AddID(*id);
        NameNewString(*item, *string);
        // The new row goes where the order the header shows puts it: by its ID, below the row it was
        // numbered from.
        if (FSortColumn != 0) {
            const TStringItemComparer comparer(FSortColumn);
            position = int(std::upper_bound(FItems.begin(), FItems.end(), string, [&](TResourceStringsString* New, TResourceStringsString* Row) {
                               return comparer.Compare(New, Row) < 0;
                           }) - FItems.begin());
        }
        FItems.insert(FItems.begin() + position, string);
        ListViewStrings->InsertRow(position);
    }
    CheckCount();
    ListViewStrings->SetSelected(position);
    if (ListViewStrings->EditColumn(position, 2)) FInserted = string;
    FInserting = false;
    // Without an edit of the new string open, the command ends here.
    Step(QString::fromLatin1(SStringAdded));
}

void TFrameAtelierStrings::DeleteString() { DeleteRow(ListViewStrings->Selected()); }

void TFrameAtelierStrings::DeleteRow(int Row)
{
    TCustomStringResourceItem* item = GetResourceItem();
    const int row = Row;
    if (!item || row < 0 || size_t(row) >= FItems.size()) return;
    ListViewStrings->EndEdit(false);
    FStepName = QString::fromLatin1(SStringDeleted);
    TFinally named([this] { FStepName.clear(); });
    TResourceStringsString* string = FItems[row];
    {
        // The rows go here; a reload of the whole table is not needed.
        ++FUpdateLockCount;
        TFinally unlock([this] { --FUpdateLockCount; });
        TUpdateGuard<TCustomResourceItem> batch(item);
        FItems.erase(FItems.begin() + row);
        ListViewStrings->RemoveRow(row);
        item->Strings()->Delete(string->Index());
    }
    CheckCount();
    ListViewStrings->SetSelected(std::min(row, int(FItems.size()) - 1));
    Step(QString::fromLatin1(SStringDeleted));
}

// ---------------------------------------------------------------------------------------------------
// TStringResourceItemEditorFactory

bool TStringResourceItemEditorFactory::Handles(TCustomResourceItem* ResourceItem)
{
    return qobject_cast<TCustomStringResourceItem*>(ResourceItem) != nullptr;
}

IResourceItemEditorPtr TStringResourceItemEditorFactory::CreateEditor() { return std::make_shared<TFrameAtelierStrings>(); }

void koAtelierStrings_Initialize() { TStringResourceItemEditorFactory::ClassInfo()->Register(-255); }

void koAtelierStrings_Finalize() { TStringResourceItemEditorFactory::ClassInfo()->Unregister(); }
