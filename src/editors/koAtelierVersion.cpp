/*
 * Provides the version-information editor: a grid of fixed fields and a list of flags above a grid
 * of strings with one tab per translation, all showing and writing one TVersionResourceItem.
 * TValueListEditor is a two-column name/value grid whose delegate edits cells in place and reports
 * committed text through OnSetEditText and OnStringsChange. The frame turns those callbacks and
 * the flag check boxes into item setters under TUpdateLock, so its own reloads are not written
 * back. Each rnChanged notification commits an undo step in a manager kept per item by
 * ItemEditorSession, with TVersionEditorUndoProvider serialising the item's state.
 */
#include "koAtelierVersion.h"

#include "ItemEditorSessions.h"
#include "shell/EditorUndoActions.h"
#include "kinds/koResourceItemVersionInfo.h"
#include "model/ItemEditCheck.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"
#include "platform/UpdateGuard.h"
#include "views/koResourceViewText.h"
#include "shell/PlainText.h"
#include "shell/QuestionOwner.h"
#include "shell/koUndoService.h"
#include "platform/Streams.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDataStream>
#include <QFontMetrics>
#include <QResizeEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QToolBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

const char* const SVersionEditorCaption = "VersionInfo";
const char* const SSorry = "Sorry";
const char* const SNotImplemented = "Not implemented";
// The %s takes the refused name; the delegate and CommitEdit raise this when SetEditText returns
// false.
const char* const SKeyTaken = "Another row is named \"%s\" already: each name is used once.";

// Row order of the fixed grid, matching FileInfoKeys and the list that FileInfoTexts returns;
// FileInfoSetEditText's switch and the pick lists go by these numbers.
enum TFileInfoRow { rowFileVersion, rowProductVersion, rowOSHost, rowOSShell, rowFileType, rowFileSubType };
const char* const FileInfoKeys[] = {"File Version", "Product Version", "OS Host", "OS Shell", "File Type",
                                    "File Sub-type"};
// Row i stands for the flag of ordinal i.
const char* const FlagCaptions[] = {"Debug Build", "Pre-Release", "Patched", "Private Build", "Info Inferred",
                                    "Special Build"};

// A number as typed into the fixed fields: "0x" and "$" hexadecimal or decimal; false for no number.
bool ReadNumber(const QString& Text, uint32_t& Value)
{
    const QString text = Text.trimmed();
    int64_t value = 0;
    bool ok = false;
    // Example: "0x1F" becomes "$1F" for TryStrToInt64 and gives 31; a bare "0x" is refused.
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QString digits = text.mid(2);
        ok = !digits.isEmpty() && TryStrToInt64(QLatin1Char('$') + digits, value);
    } else {
        ok = TryStrToInt64(text, value);
    }
    // What does not fit 32 bits is no number here.
    if (!ok || value < INT32_MIN || value > int64_t(UINT32_MAX)) return false;
    Value = uint32_t(value);
    return true;
}

// The text an in-place editor of a cell holds; empty for another kind of editor.
QString EditorText(const QWidget* Editor)
{
    if (const auto* combo = qobject_cast<const QComboBox*>(Editor)) return combo->currentText();
    if (const auto* edit = qobject_cast<const QLineEdit*>(Editor)) return edit->text();
    return {};
}

// A name of the table, else the number's bits from Shift, eight of them; no number reads as 0.
uint32_t ReadNamedValue(const TVersionInfoNameTable& Names, const QString& Text, int Shift)
{
    // A name is tried before a number, and a negative result from Value counts as no name. Example
    // with Shift 16: "0x00040000" gives 4, which is the high word that the host row shows.
    const int64_t named = Names.Value(Text.trimmed());
    if (named >= 0) return uint32_t(named);
    uint32_t number = 0;
    if (!ReadNumber(Text, number)) return 0;
    return (number >> Shift) & 0xFF;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// TValueListEditor

namespace {

// Builds the in-place editors of a TValueListEditor: a combo box where a value cell has a pick
// list, else a line edit. Committed text goes through the grid's SetEditText rather than into the
// model, so the grid's checks and callbacks run.
class TValueListDelegate : public QStyledItemDelegate {
public:
    explicit TValueListDelegate(TValueListEditor* Grid) : QStyledItemDelegate(Grid), FGrid(Grid) {}

    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem&, const QModelIndex& Index) const override
    {
        // No editor for a fixed name, even though the grid sets AllEditTriggers.
        if (Index.column() == 0 && !FGrid->KeysEditable()) return nullptr;
        QStringList items;
        if (Index.column() == 1) {
            items = FGrid->PickList(Index.row());
            // The grid's own list comes first, and OnGetPickList may replace or extend it; an
            // empty result falls back to a line edit.
            if (FGrid->OnGetPickList) GuardedCall([&] { FGrid->OnGetPickList(Index.row(), items); });
        }
        if (!items.isEmpty()) {
            auto* combo = new QComboBox(Parent);
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->setFrame(false);
            combo->addItems(items);
            // A name picked from the list is a typed value at once.
            connect(combo, &QComboBox::activated, this, [this, combo] {
                auto* self = const_cast<TValueListDelegate*>(this);
                Q_EMIT self->commitData(combo);
            });
            return combo;
        }
        auto* edit = new QLineEdit(Parent);
        edit->setFrame(false);
        return edit;
    }

    void setEditorData(QWidget* Editor, const QModelIndex& Index) const override
    {
        const QString text = Index.data(Qt::DisplayRole).toString();
        if (auto* combo = qobject_cast<QComboBox*>(Editor)) {
            // findText may give -1, which clears the choice; setEditText then puts the cell's text
            // back, so a value outside the list still shows.
            combo->setCurrentIndex(combo->findText(text, Qt::MatchFixedString));
            combo->setEditText(text);
        } else if (auto* edit = qobject_cast<QLineEdit*>(Editor)) {
            // Only a changed text is set, so the cursor of a line edit already showing the text
            // stays where it is.
            if (edit->text() != text) edit->setText(text);
        }
    }

    // The model argument is not used: the grid's SetEditText writes the cell itself, after its own
    // checks.
    void setModelData(QWidget* Editor, QAbstractItemModel*, const QModelIndex& Index) const override
    {
        QString text;
        if (auto* combo = qobject_cast<QComboBox*>(Editor))
            text = combo->currentText();
        else if (auto* edit = qobject_cast<QLineEdit*>(Editor))
            text = edit->text();
        else
            return;
        const int row = Index.row();
        const int column = Index.column();
        GuardedCall([&] {
            // A refused key or value goes back to the one the row has, and the person is told why.
            bool taken = false;
            try {
                taken = FGrid->SetEditText(row, column, text);
            } catch (...) {
                setEditorData(Editor, Index);
                throw;
            }
            if (!taken) {
                setEditorData(Editor, Index);
                throw Exception(Format(QString::fromLatin1(SKeyTaken), {text}));
            }
        });
    }

    void updateEditorGeometry(QWidget* Editor, const QStyleOptionViewItem& Option, const QModelIndex&) const override
    {
        Editor->setGeometry(Option.rect);
    }

    // Fixed cells in the fixed colour, the others in the grid's; no selection highlight.
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        const bool fixed = Index.column() == 0 && !FGrid->KeysEditable();
        Painter->save();
        Painter->fillRect(Option.rect, fixed ? Option.palette.button() : Option.palette.base());
        Painter->setClipRect(Option.rect);
        Painter->setFont(Option.font);
        Painter->setPen(Option.palette.color(fixed ? QPalette::ButtonText : QPalette::Text));
        Painter->drawText(Option.rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          Index.data(Qt::DisplayRole).toString());
        if (Index == FGrid->currentIndex() && FGrid->hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.rect = Option.rect;
            focus.palette = Option.palette;
            focus.state = QStyle::State_HasFocus | QStyle::State_Enabled;
            focus.backgroundColor = Option.palette.color(fixed ? QPalette::Button : QPalette::Base);
            FGrid->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, Painter, FGrid);
        }
        Painter->restore();
    }

    // Rows are added and deleted also while a cell is being edited.
    bool eventFilter(QObject* Object, QEvent* Event) override
    {
        // Only in a grid with editable names. The editor's text is committed and the editor closed
        // before the key is resent, so the grid's keyPressEvent inserts or deletes with the edit
        // already written.
        if (Event->type() == QEvent::KeyPress && FGrid->KeysEditable()) {
            auto* key = static_cast<QKeyEvent*>(Event);
            const bool insert = key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier;
            const bool remove = key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier;
            if ((insert || remove) && qobject_cast<QWidget*>(Object)) {
                auto* editor = static_cast<QWidget*>(Object);
                Q_EMIT commitData(editor);
                Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
                QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers());
                QCoreApplication::sendEvent(FGrid, &copy);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(Object, Event);
    }

private:
    TValueListEditor* FGrid;
};

} // namespace

// KeysEditable decides for the whole grid whether names can be typed, and whether rows are
// inserted with Insert and deleted with Ctrl+Delete.
TValueListEditor::TValueListEditor(bool KeysEditable, QWidget* Parent) : QTableWidget(Parent), FKeysEditable(KeysEditable)
{
    setColumnCount(2);
    setHorizontalHeaderLabels({QStringLiteral("  Name"), QStringLiteral("  Value")});
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionsClickable(false);
    verticalHeader()->hide();
    // Rows are the font's height plus 4, and at least 16 pixels.
    verticalHeader()->setDefaultSectionSize(std::max(16, fontMetrics().height() + 4));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // The current value cell is always being edited.
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setItemDelegate(new TValueListDelegate(this));
    setWordWrap(false);
}

QString TValueListEditor::Key(int Row) const
{
    const QTableWidgetItem* cell = item(Row, 0);
    return cell ? cell->text() : QString();
}

QString TValueListEditor::ValueAt(int Row) const
{
    const QTableWidgetItem* cell = item(Row, 1);
    return cell ? cell->text() : QString();
}

int TValueListEditor::FindRow(const QString& Key) const
{
    for (int row = 0; row < rowCount(); ++row)
        if (this->Key(row) == Key) return row;
    return -1;
}

void TValueListEditor::SetValue(const QString& Key, const QString& Value)
{
    int row = FindRow(Key);
    if (row < 0) {
        // A new name gets a row at the end, and an existing one keeps its row. The cells are
        // written directly, not through SetEditText, so neither OnSetEditText nor OnStringsChange
        // is called.
        row = InsertRow(-1);
        item(row, 0)->setText(Key);
    }
    SetCellValue(row, Value);
}

void TValueListEditor::SetCellValue(int Row, const QString& Value)
{
    if (QTableWidgetItem* cell = item(Row, 1)) cell->setText(Value);
}

void TValueListEditor::Clear()
{
    setRowCount(0);
    FPickLists.clear();
}

int TValueListEditor::InsertRow(int Row)
{
    // A Row of -1 or out of range appends; otherwise the new row goes below Row. Example: with 3
    // rows, InsertRow(0) inserts at 1 and InsertRow(5) at 3.
    const int at = Row < 0 || Row >= rowCount() ? rowCount() : Row + 1;
    insertRow(at);
    auto* key = new QTableWidgetItem;
    // In a fixed grid, names are enabled but neither selectable nor editable.
    key->setFlags(FKeysEditable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable : Qt::ItemIsEnabled);
    setItem(at, 0, key);
    auto* value = new QTableWidgetItem;
    value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    setItem(at, 1, value);
    // FPickLists may be shorter than the rows, as it grows only up to the last SetPickList row; a
    // slot is inserted only where the list reaches, so each list stays with its row.
    if (at <= FPickLists.size()) FPickLists.insert(at, QStringList());
    return at;
}

void TValueListEditor::DeleteRow(int Row)
{
    if (Row < 0 || Row >= rowCount()) return;
    // Only a row with a name reports a change through OnStringsChange.
    const bool hadKey = !Key(Row).isEmpty();
    removeRow(Row);
    if (Row < FPickLists.size()) FPickLists.removeAt(Row);
    if (hadKey && OnStringsChange) OnStringsChange();
}

void TValueListEditor::SetPickList(int Row, const QStringList& Items)
{
    if (Row < 0 || Row >= rowCount()) return;
    while (FPickLists.size() <= Row) FPickLists.append(QStringList());
    FPickLists[Row] = Items;
}

QStringList TValueListEditor::PickList(int Row) const { return Row >= 0 && Row < FPickLists.size() ? FPickLists[Row] : QStringList(); }

bool TValueListEditor::SetEditText(int Row, int Column, const QString& Text)
{
    QTableWidgetItem* cell = item(Row, Column);
    if (!cell || (Column == 0 && !FKeysEditable)) return false;
    // Unchanged text returns true without calling back, so opening and leaving a cell makes no
    // step.
    if (cell->text() == Text) return true;
    const QString before = cell->text();
    try {
        if (Column == 0) {
            // An empty name may repeat; a non-empty name held by another row is refused with false
            // before the cell changes.
            const int other = FindRow(Text);
            if (!Text.isEmpty() && other >= 0 && other != Row) return false;
            cell->setText(Text);
        } else {
            cell->setText(Text);
            // OnSetEditText runs while the cell already holds the new text; if it raises, the
            // catch below puts the old text back.
            if (OnSetEditText) OnSetEditText(Row, Text);
        }
        if (OnStringsChange) OnStringsChange();
    } catch (...) {
        // A refused value leaves the item as it was: the cell shows what it holds.
        cell->setText(before);
        throw;
    }
    return true;
}

QWidget* TValueListEditor::CellEditor() const
{
    const QModelIndex index = currentIndex();
    if (!index.isValid() || state() != QAbstractItemView::EditingState) return nullptr;
    QWidget* editor = indexWidget(index);
    return qobject_cast<QLineEdit*>(editor) || qobject_cast<QComboBox*>(editor) ? editor : nullptr;
}

bool TValueListEditor::EditPending() const
{
    const QWidget* editor = CellEditor();
    // An edit is pending when the editor's text differs from what the cell shows.
    return editor && EditorText(editor) != currentIndex().data(Qt::DisplayRole).toString();
}

void TValueListEditor::CommitEdit()
{
    if (!EditPending()) return;
    QWidget* editor = CellEditor();
    const QModelIndex index = currentIndex();
    const QString text = EditorText(editor);
    QTableWidgetItem* cell = item(index.row(), index.column());
    const QString before = cell ? cell->text() : QString();
    bool taken = false;
    try {
        // Goes through SetEditText, as the delegate's commit does, so refusals and callbacks are
        // the same however the edit ends.
        taken = SetEditText(index.row(), index.column(), text);
    } catch (...) {
        // The cell shows what the item kept, and so does the editor.
        if (cell && cell->text() != before) cell->setText(before);
        itemDelegate()->setEditorData(editor, index);
        throw;
    }
    // The editor shows what the cell kept (a value read as another shows as read).
    itemDelegate()->setEditorData(editor, index);
    if (!taken) throw Exception(Format(QString::fromLatin1(SKeyTaken), {text}));
}

void TValueListEditor::DiscardEdit()
{
    // Sets the open editor back to the cell's text and leaves the item untouched.
    if (QWidget* editor = CellEditor()) itemDelegate()->setEditorData(editor, currentIndex());
}

void TValueListEditor::keyPressEvent(QKeyEvent* Event)
{
    if (FKeysEditable && Event->key() == Qt::Key_Insert && Event->modifiers() == Qt::NoModifier) {
        const int row = InsertRow(currentRow());
        // The new row below the current one becomes current in its name cell.
        setCurrentCell(row, 0);
        return;
    }
    if (FKeysEditable && Event->key() == Qt::Key_Delete && Event->modifiers() == Qt::ControlModifier) {
        const int row = currentRow();
        GuardedCall([&] { DeleteRow(row); });
        return;
    }
    QTableWidget::keyPressEvent(Event);
}

void TValueListEditor::mousePressEvent(QMouseEvent* Event)
{
    // In a fixed grid, a click on a name moves to the value cell of the same row, which opens for
    // editing because every edit trigger is set.
    const QModelIndex index = indexAt(Event->position().toPoint());
    if (!FKeysEditable && index.isValid() && index.column() == 0) {
        setFocus(Qt::MouseFocusReason);
        setCurrentCell(index.row(), 1);
        return;
    }
    QTableWidget::mousePressEvent(Event);
}

void TValueListEditor::scrollTo(const QModelIndex& Index, ScrollHint Hint)
{
    // Keeps the sideways scroll where it was when the cell is already at least partly in view, so
    // moving between rows does not jump left and right; a cell out of sight is still scrolled to.
    QScrollBar* sideways = horizontalScrollBar();
    const int x = sideways->value();
    const QRect cell = visualRect(Index);
    const bool inSight = Index.isValid() && cell.right() >= 0 && cell.left() < viewport()->width();
    QTableWidget::scrollTo(Index, Hint);
    if (inSight) sideways->setValue(x);
}

QModelIndex TValueListEditor::moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers)
{
    const QModelIndex index = QTableWidget::moveCursor(Action, Modifiers);
    // In a fixed grid, keyboard moves land in the value column.
    if (!FKeysEditable && index.isValid() && index.column() == 0) return model()->index(index.row(), 1);
    return index;
}

// ---------------------------------------------------------------------------------------------------
// TFrameAtelierVersion

// Holds the frame's lock for a scope: edits are not written and notifications not shown meanwhile.
class TFrameAtelierVersion::TUpdateLock {
public:
    // The destructor is noexcept(false), so whatever EndLock raises reaches the code that leaves
    // the scope.
    explicit TUpdateLock(TFrameAtelierVersion* Frame) : FFrame(Frame) { FFrame->BeginLock(); }
    ~TUpdateLock() noexcept(false) { FFrame->EndLock(); }
    TUpdateLock(const TUpdateLock&) = delete;
    TUpdateLock& operator=(const TUpdateLock&) = delete;

private:
    TFrameAtelierVersion* FFrame;
};

// What the editor edits is the state of a step: the fixed fields it sets, the strings and the
// translations (taken as they stand: writing the item's data would settle its translations first).
class TVersionEditorUndoProvider : public IUndoProvider {
public:
    // Release is called when the frame lets go of the provider; a released provider saves and
    // restores nothing.
    explicit TVersionEditorUndoProvider(TFrameAtelierVersion* Editor) : FEditor(Editor) {}
    void Release() { FEditor = nullptr; }
    void SaveState(TStream& Stream) override
    {
        auto* item = FEditor ? qobject_cast<TVersionResourceItem*>(FEditor->FResourceItem) : nullptr;
        if (!item) return;
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // The other items one definition gives values of together with this one: a step that changed
        // that definition changed them too, and gives them back with it.
        FLinked.Write(out, item);
        const VS_FIXEDFILEINFO& info = item->FileInfo();
        // The fixed fields are written in an order that RestoreState reads back the same way,
        // followed by each string as translation, key and value.
        out << quint64(item->FileVersion()) << quint64(item->ProductVersion()) << info.dwFileFlagsMask << info.dwFileFlags
            << info.dwFileOS << info.dwFileType << info.dwFileSubtype;
        const TVersionInfoStringList* strings = item->Strings();
        out << qint32(strings->Count());
        for (int i = 0; i < strings->Count(); ++i)
            out << strings->Items(i)->Translation() << strings->Items(i)->Key() << strings->Items(i)->Value();
        const TVersionInfoTranslationList* translations = item->Translations();
        out << qint32(translations->Count());
        for (int i = 0; i < translations->Count(); ++i) out << translations->Items(i);
        // The block is preceded by its byte count, so RestoreState reads back exactly this many
        // bytes.
        const int64_t size = bytes.size();
        Stream.Write(&size, sizeof size);
        Stream.Write(bytes.constData(), size);
    }
    void RestoreState(TStream& Stream) override
    {
        auto* item = FEditor ? qobject_cast<TVersionResourceItem*>(FEditor->FResourceItem) : nullptr;
        if (!item) return;
        int64_t size = 0;
        Stream.Read(&size, sizeof size);
        QByteArray bytes(qsizetype(size), Qt::Uninitialized);
        Stream.Read(bytes.data(), size);
        // Every state given back was accepted when it was made; the linked items first, so that the
        // editor's item back at what was read finds no other item marked.
        TItemEditCheckPause pause;
        QDataStream in(bytes);
        FLinked.Read(in);
        quint64 fileVersion = 0, productVersion = 0;
        uint32_t mask = 0, flags = 0, os = 0, type = 0, subType = 0;
        qint32 count = 0;
        in >> fileVersion >> productVersion >> mask >> flags >> os >> type >> subType >> count;
        TUpdateGuard batch(item);
        item->SetFileVersion(fileVersion);
        item->SetProductVersion(productVersion);
        // The mask is set before the flags, as in ListViewFlagsItemChecked, so the flags are set
        // against the restored mask.
        item->SetFileFlagsMask(TVersionInfoFileFlags::FromBits(mask));
        item->SetFileFlags(TVersionInfoFileFlags::FromBits(flags));
        item->SetFileOS(os);
        item->SetFileType(TVersionInfoFileType(type));
        item->SetFileSubType(subType);
        item->Strings()->Clear();
        // The loop stops on a short or damaged stream and keeps the strings read so far.
        for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            uint32_t translation = 0;
            QString key, value;
            in >> translation >> key >> value;
            item->Strings()->Add(key, value, translation);
        }
        in >> count;
        item->Translations()->Clear();
        for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            uint32_t translation = 0;
            in >> translation;
            item->Translations()->Add(translation);
        }
    }

private:
    TFrameAtelierVersion* FEditor;
    TLinkedItemsState FLinked;
};

TFrameAtelierVersion::TFrameAtelierVersion(QWidget* Parent) : TCustomResourceItemEditor(Parent)
{
    setObjectName(QStringLiteral("FrameAtelierVersion"));
    resize(480, 360);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    layout->addWidget(Splitter1);

    PanelTop = new QWidget(Splitter1);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    PanelTop->setMinimumHeight(100);
    auto* topLayout = new QVBoxLayout(PanelTop);
    topLayout->setContentsMargins(0, 0, 0, 0);
    Splitter2 = new QSplitter(Qt::Horizontal, PanelTop);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->setChildrenCollapsible(false);
    topLayout->addWidget(Splitter2);

    ValueListEditorFileInfo = new TValueListEditor(false, Splitter2);
    ValueListEditorFileInfo->setObjectName(QStringLiteral("ValueListEditorFileInfo"));
    ValueListEditorFileInfo->setColumnWidth(0, 102);
    ValueListEditorFileInfo->setColumnWidth(1, 208);
    for (const char* key : FileInfoKeys) ValueListEditorFileInfo->SetValue(QString::fromLatin1(key), QString());
    // The sub-type row has no list here: FileInfoGetPickList supplies one by file type when its
    // cell opens.
    ValueListEditorFileInfo->SetPickList(rowOSHost, FileOSHostNames().Names());
    ValueListEditorFileInfo->SetPickList(rowOSShell, FileOSShellNames().Names());
    ValueListEditorFileInfo->SetPickList(rowFileType, FileTypeNames().Names());
    ValueListEditorFileInfo->OnSetEditText = [this](int Row, const QString& Text) { FileInfoSetEditText(Row, Text); };
    ValueListEditorFileInfo->OnGetPickList = [this](int Row, QStringList& Items) { FileInfoGetPickList(Row, Items); };

    ListViewFlags = new QTreeWidget(Splitter2);
    ListViewFlags->setObjectName(QStringLiteral("ListViewFlags"));
    ListViewFlags->setHeaderLabels({QStringLiteral("Flag")});
    ListViewFlags->setRootIsDecorated(false);
    ListViewFlags->setMinimumWidth(100);
    ListViewFlags->header()->setSectionsClickable(false);
    ListViewFlags->setSortingEnabled(false);
    // One checkable row for each FlagCaptions entry, so a row's index is its flag's ordinal.
    for (const char* caption : FlagCaptions) {
        auto* row = new QTreeWidgetItem(ListViewFlags, QStringList{QString::fromLatin1(caption)});
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren);
        row->setCheckState(0, Qt::Unchecked);
    }
    // itemChanged also fires for the checks that LoadFromItem sets; those come under the update
    // lock, and ListViewFlagsItemChecked ignores them.
    connect(ListViewFlags, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* Row, int) { GuardedCall([&] { ListViewFlagsItemChecked(Row); }); });
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);
    Splitter2->setSizes({312, 130});

    auto* bottom = new QWidget(Splitter1);
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->setSpacing(0);
    PanelTranslations = new QWidget(bottom);
    PanelTranslations->setObjectName(QStringLiteral("PanelTranslations"));
    auto* translationsLayout = new QHBoxLayout(PanelTranslations);
    translationsLayout->setContentsMargins(0, 0, 0, 0);
    TabSetTranslations = new QTabBar(PanelTranslations);
    TabSetTranslations->setObjectName(QStringLiteral("TabSetTranslations"));
    TabSetTranslations->setShape(QTabBar::RoundedNorth);
    TabSetTranslations->setExpanding(false);
    TabSetTranslations->setFont(TextViewFont(QStringLiteral("Tahoma"), 8, QFont::SansSerif));
    connect(TabSetTranslations, &QTabBar::currentChanged, this,
            [this](int) { GuardedCall([this] { TabSetTranslationsClick(); }); });
    translationsLayout->addWidget(TabSetTranslations, 1);
    ToolBar1 = new QToolBar(PanelTranslations);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar1->setIconSize(QSize(16, 16));
    ActionAdd = new QAction(QIcon(QStringLiteral(":/res/BITMAP/MENU_ADD_ITEM")), QStringLiteral("Add translation"), this);
    ActionAdd->setToolTip(QStringLiteral("Add"));
    ActionDelete = new QAction(QIcon(QStringLiteral(":/res/BITMAP/EDIT_DELETE")), QStringLiteral("Delete translation"), this);
    ActionDelete->setToolTip(QStringLiteral("Delete"));
    ToolBar1->addAction(ActionAdd);
    ToolBar1->addAction(ActionDelete);
    connect(ActionAdd, &QAction::triggered, this, [this] { GuardedCall([this] { ActionAddExecute(); }); });
    connect(ActionDelete, &QAction::triggered, this, [this] { GuardedCall([this] { ActionDeleteExecute(); }); });
    translationsLayout->addWidget(ToolBar1);
    bottomLayout->addWidget(PanelTranslations);
    // Shown by LoadFromItem only when the item has translations.
    PanelTranslations->hide();

    ValueListEditorStrings = new TValueListEditor(true, bottom);
    ValueListEditorStrings->setObjectName(QStringLiteral("ValueListEditorStrings"));
    ValueListEditorStrings->setColumnWidth(0, 102);
    ValueListEditorStrings->setColumnWidth(1, 353);
    ValueListEditorStrings->OnStringsChange = [this] { ValueListEditorStringsStringsChange(); };
    bottomLayout->addWidget(ValueListEditorStrings, 1);

    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    // Every row of the fixed information in view: its value column takes the width that is left.
    ValueListEditorFileInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Example: a 20-pixel header, six rows of 18 and a 1-pixel frame give 20 + 108 + 2 + 4 = 134;
    // the height is never less than 100.
    const int rows = ValueListEditorFileInfo->horizontalHeader()->sizeHint().height() +
                     ValueListEditorFileInfo->RowCount() * ValueListEditorFileInfo->rowHeight(0) +
                     2 * ValueListEditorFileInfo->frameWidth() + 4;
    Splitter1->setSizes({std::max(100, rows), 200});
    FFixedRowsHeight = std::max(100, rows);

    FFileTypeDriver = DriverSubTypeNames().Names();
    FFileTypeFont = FontSubTypeNames().Names();
    // The widest value the fixed information names, and a version number, with the room of a pick list's button.
    const QFontMetrics metrics = ValueListEditorFileInfo->fontMetrics();
    QStringList values = FileOSHostNames().Names() + FileOSShellNames().Names() + FileTypeNames().Names() + FFileTypeDriver +
                         FFileTypeFont;
    values << QStringLiteral("65535.65535.65535.65535");
    // FFixedValueWidth ends as the widest of these texts plus 24; ArrangeTop uses it to decide
    // when the flags go below the fixed grid.
    for (const QString& value : values) FFixedValueWidth = std::max(FFixedValueWidth, metrics.horizontalAdvance(value));
    FFixedValueWidth += 24;
    const TEditorUndoActions undo = AddEditorUndoActions(this, [this] { Undo(); }, [this] { Redo(); });
    ActionEditUndo = undo.Undo;
    ActionEditRedo = undo.Redo;
    // ResetUndo runs here with no item, so the manager and provider exist before any item is set;
    // UpdateUndoActions and the destructor use them without checking.
    ResetUndo();
    UpdateActions();
}

void TFrameAtelierVersion::ResetUndo()
{
    // The old provider is unregistered and released first, so a manager that still holds it saves
    // and restores nothing through it.
    if (FUndoManager && FUndoProvider) FUndoManager->UnregisterUndoProvider(FUndoProvider);
    if (FUndoProvider) FUndoProvider->Release();
    // The steps stay with the item: another editor of it shown in between takes none of them away.
    auto* item = qobject_cast<TVersionResourceItem*>(FResourceItem);
    const std::shared_ptr<TItemEditorSession> session = ItemEditorSession(item, QStringLiteral("version"));
    FUndoManager = session->Undo;
    FUndoProvider = std::make_shared<TVersionEditorUndoProvider>(this);
    FUndoManager->RegisterUndoProvider(FUndoProvider);
    if (item) FUndoManager->ResumeState(QString::fromLatin1(SChangedElsewhereStep));
    UpdateUndoActions();
}

// Open cell edits are dropped first, so a half-typed value is not written over the restored state.
// FRestoring keeps ResourceItemNotification from committing a new step for the restore's own
// changes, and TFinally clears it even if Undo or Redo raises. LoadFromItem then shows the
// restored state.
void TFrameAtelierVersion::UndoStep(bool Forward)
{
    if (!FResourceItem || !(Forward ? FUndoManager->CanRedo() : FUndoManager->CanUndo())) return;
    DiscardPendingEdits();
    {
        FRestoring = true;
        TFinally restored([this] { FRestoring = false; });
        if (Forward) FUndoManager->Redo();
        else FUndoManager->Undo();
    }
    LoadFromItem();
    UpdateUndoActions();
}

void TFrameAtelierVersion::UpdateUndoActions()
{
    UpdateEditorUndoActions({ActionEditUndo, ActionEditRedo}, *FUndoManager, qobject_cast<TVersionResourceItem*>(FResourceItem) != nullptr);
}

TFrameAtelierVersion::~TFrameAtelierVersion()
{
    // The provider is unregistered and released before the widgets go, so the manager, which
    // belongs to the item's session, no longer reaches this frame.
    FUndoManager->UnregisterUndoProvider(FUndoProvider);
    FUndoProvider->Release();
    // The grids go after the frame's own parts: nothing of theirs may call back into it.
    ValueListEditorFileInfo->OnSetEditText = nullptr;
    ValueListEditorFileInfo->OnGetPickList = nullptr;
    ValueListEditorStrings->OnStringsChange = nullptr;
    ListViewFlags->disconnect(this);
    TabSetTranslations->disconnect(this);
}

// Only the outermost EndLock acts, and only when a notification came while locked. The reload
// waits for the event loop, so an in-place edit still finishing is not cleared under it; it runs
// only if no lock is held by then and the view differs from the item.
void TFrameAtelierVersion::EndLock()
{
    ATELIER_ASSERT(FUpdateLockCount > 0);
    --FUpdateLockCount;
    if (FUpdateLockCount > 0 || !FChangedWhileLocked) return;
    FChangedWhileLocked = false;
    // The change may have brought other values than the one typed: shown once the grid's edit is over.
    QTimer::singleShot(0, this, [this] {
        if (FUpdateLockCount == 0 && ShownDiffers()) LoadFromItem();
    });
}

// Null when no item is set; raises EInvalidCast when the item set is not version information.
TVersionResourceItem* TFrameAtelierVersion::ResourceItem() const
{
    if (!FResourceItem) return nullptr;
    auto* item = qobject_cast<TVersionResourceItem*>(FResourceItem);
    if (!item) throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return item;
}

void TFrameAtelierVersion::SetResourceItem(TCustomResourceItem* Item)
{
    // Unsubscribes only when the item changes; setting the same item again keeps the subscription
    // but still resets undo and reloads.
    if (FResourceItem && Item != FResourceItem) FResourceItem->Unsubscribe(this);
    TCustomResourceItemEditor::SetResourceItem(Item);
    ResetUndo();
    LoadFromItem();
}

void TFrameAtelierVersion::resizeEvent(QResizeEvent* Event)
{
    TCustomResourceItemEditor::resizeEvent(Event);
    ArrangeTop();
}

// Switches Splitter2 between side by side and stacked when the frame's width cannot hold the name
// column, the widest fixed value, the frames, the handle and the flag list's minimum width.
// Nothing changes while the orientation already fits, so sizes the person dragged stay. Example:
// 102 + 200 + 2 × 1 + 5 + 100 needs 409 pixels, so a frame 400 wide stacks them.
void TFrameAtelierVersion::ArrangeTop()
{
    const int needed = ValueListEditorFileInfo->columnWidth(0) + FFixedValueWidth + 2 * ValueListEditorFileInfo->frameWidth() +
                       Splitter2->handleWidth() + ListViewFlags->minimumWidth();
    const Qt::Orientation orientation = width() < needed ? Qt::Vertical : Qt::Horizontal;
    if (orientation == Splitter2->orientation()) return;
    const int flagsWide = std::max(ListViewFlags->minimumWidth(), 130);
    const int flagsHigh = ListViewFlags->header()->sizeHint().height() +
                          ListViewFlags->topLevelItemCount() * std::max(ListViewFlags->sizeHintForRow(0), 16) +
                          2 * ListViewFlags->frameWidth() + 4;
    const QList<int> heights = Splitter1->sizes();
    // The total height is shared out again: the top gets what its parts need, and the strings get
    // the rest, at least 100 pixels.
    const int total = heights.value(0) + heights.value(1);
    Splitter2->setOrientation(orientation);
    if (orientation == Qt::Vertical) {
        Splitter2->setSizes({FFixedRowsHeight, flagsHigh});
        const int top = FFixedRowsHeight + Splitter2->handleWidth() + flagsHigh;
        Splitter1->setSizes({top, std::max(100, total - top)});
    } else {
        Splitter2->setSizes({std::max(0, width() - flagsWide), flagsWide});
        Splitter1->setSizes({FFixedRowsHeight, std::max(100, total - FFixedRowsHeight)});
    }
}

QString TFrameAtelierVersion::GetCaption() { return QString::fromLatin1(SVersionEditorCaption); }

void TFrameAtelierVersion::ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification)
{
    TCustomResourceItemEditor::ResourceItemNotification(Item, Notification);
    const bool restoring = FRestoring;
    // The base class has already handled the notification; only rnChanged for the shown item goes
    // on.
    if (Notification != rnChanged || !Item || Item != FResourceItem) return;
    // A change that did not come from undo or redo closes the current step under FEditName, or
    // under a general name for a change made elsewhere, and saves the new state as the start of
    // the next step. FEditName is cleared so a later outside change is not named after this edit.
    if (!restoring && FUndoManager) {
        FUndoManager->CommitState(FEditName.isEmpty() ? QStringLiteral("version information changed") : FEditName);
        FUndoManager->SaveState();
        FEditName.clear();
        UpdateUndoActions();
    }
    // While an edit holds the lock, the view is not reloaded under it; EndLock reloads afterwards
    // if the view differs.
    if (FUpdateLockCount == 0) LoadFromItem();
    else FChangedWhileLocked = true;
}


// Everything is cleared first, so a null item shows empty cells, no checks and no strings. The
// tabs are filled under the lock, so TabSetTranslationsClick ignores the currentChanged signals
// they raise, and ShowStrings below shows the first tab's strings once.
void TFrameAtelierVersion::LoadFromItem()
{
    TUpdateLock lock(this);
    auto* item = qobject_cast<TVersionResourceItem*>(FResourceItem);
    for (int row = 0; row < ValueListEditorFileInfo->RowCount(); ++row) ValueListEditorFileInfo->SetCellValue(row, QString());
    for (int i = 0; i < ListViewFlags->topLevelItemCount(); ++i) ListViewFlags->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    if (item) {
        ShowFileInfo(item);
        const TVersionInfoFileFlags flags = item->FileFlags();
        for (int i = 0; i < ListViewFlags->topLevelItemCount(); ++i)
            if (flags.Contains(TVersionInfoFileFlag(i))) ListViewFlags->topLevelItem(i)->setCheckState(0, Qt::Checked);
    }
    TVersionInfoTranslationList* translations = item ? item->Translations() : nullptr;
    FHasTranslations = translations && translations->Count() > 0;
    PanelTranslations->setVisible(FHasTranslations);
    while (TabSetTranslations->count() > 0) TabSetTranslations->removeTab(0);
    if (FHasTranslations) {
        for (int i = 0; i < translations->Count(); ++i) TabSetTranslations->addTab(translations->LanguageName(i));
        TabSetTranslations->setCurrentIndex(0);
    }
    // A bar filled while hidden keeps the layout's old (empty) size until it says it changed.
    TabSetTranslations->updateGeometry();
    ShowStrings();
    UpdateActions();
}

namespace {

// The texts of the file-information rows, as shown for the item's values.
QStringList FileInfoTexts(const TVersionResourceItem* Item)
{
    // A known value shows by name, else in hexadecimal. Example: an unnamed host of 4 shows as
    // "0x00040000".
    const auto named = [](const TVersionInfoNameTable& Names, uint32_t Value, const char* Hex) {
        const QString name = Names.Name(Value);
        return name.isEmpty() ? Format(QString::fromLatin1(Hex), {Value}) : name;
    };
    QString subType = QString::number(Item->FileSubType());
    // The sub-type has names only for the file types that FileSubTypeNames knows; otherwise, or
    // for an unnamed value, it shows in decimal.
    if (const TVersionInfoNameTable* names = FileSubTypeNames(Item->FileType())) {
        const QString name = names->Name(Item->FileSubType());
        if (!name.isEmpty()) subType = name;
    }
    return {VersionToStr(Item->FileVersion(), QLatin1Char('.')),
            VersionToStr(Item->ProductVersion(), QLatin1Char('.')),
            // The host is the high word of the whole value.
            named(FileOSHostNames(), Item->FileOSHost(), "0x%.4X0000"),
            named(FileOSShellNames(), Item->FileOSShell(), "0x%.4X"),
            named(FileTypeNames(), Item->FileType(), "0x%.4X"),
            subType};
}

} // namespace

void TFrameAtelierVersion::ShowFileInfo(TVersionResourceItem* Item)
{
    const QStringList values = FileInfoTexts(Item);
    for (int row = 0; row < values.size(); ++row) ValueListEditorFileInfo->SetCellValue(row, values[row]);
}

// Compares the shown fixed texts with what FileInfoTexts gives for the item, then the named string
// rows with the item's strings of FTranslation, as ordered "key=value" lists. Nameless rows are
// left out of the shown list, while strings the item holds with an empty key stay in the held
// list.
bool TFrameAtelierVersion::ShownDiffers() const
{
    auto* item = qobject_cast<TVersionResourceItem*>(FResourceItem);
    if (!item) return false;
    const QStringList info = FileInfoTexts(item);
    for (int row = 0; row < info.size() && row < ValueListEditorFileInfo->RowCount(); ++row)
        if (ValueListEditorFileInfo->ValueAt(row) != info[row]) return true;
    QStringList shown, held;
    for (int row = 0; row < ValueListEditorStrings->RowCount(); ++row)
        if (!ValueListEditorStrings->Key(row).isEmpty()) shown << ValueListEditorStrings->Key(row) + QLatin1Char('=') + ValueListEditorStrings->ValueAt(row);
    for (int i = 0; i < item->Strings()->Count(); ++i) {
        const TVersionInfoString* string = item->Strings()->Items(i);
        if (string->Translation() == FTranslation) held << string->Key() + QLatin1Char('=') + string->Value();
    }
    return shown != held;
}

void TFrameAtelierVersion::ShowStrings()
{
    TUpdateLock lock(this);
    auto* item = qobject_cast<TVersionResourceItem*>(FResourceItem);
    // FTranslation selects the strings the grid shows and that ValueListEditorStringsStringsChange
    // rewrites: the current tab's translation, else the first string's, else 0 when there are no
    // strings.
    FTranslation = 0;
    if (item && FHasTranslations) {
        const int tab = TabSetTranslations->currentIndex();
        if (tab >= 0 && tab < item->Translations()->Count()) FTranslation = item->Translations()->Items(tab);
    } else if (item && item->Strings()->Count() > 0) {
        // Strings without a translation list keep the translation they have; showing those of another
        // translation too would merge them into these when written back.
        FTranslation = item->Strings()->Items(0)->Translation();
    }
    ValueListEditorStrings->Clear();
    if (!item) return;
    TVersionInfoStringList* strings = item->Strings();
    for (int i = 0; i < strings->Count(); ++i) {
        const TVersionInfoString* string = strings->Items(i);
        if (string->Translation() == FTranslation) ValueListEditorStrings->SetValue(string->Key(), string->Value());
    }
}

bool TFrameAtelierVersion::HasPendingEdits()
{
    return ValueListEditorFileInfo->EditPending() || ValueListEditorStrings->EditPending();
}

void TFrameAtelierVersion::CommitPendingEdits()
{
    // File information first, then strings; if the first raises, the strings' edit stays open.
    ValueListEditorFileInfo->CommitEdit();
    ValueListEditorStrings->CommitEdit();
}

void TFrameAtelierVersion::DiscardPendingEdits()
{
    ValueListEditorFileInfo->DiscardEdit();
    ValueListEditorStrings->DiscardEdit();
}

void TFrameAtelierVersion::UpdateActions()
{
    auto* item = qobject_cast<TVersionResourceItem*>(FResourceItem);
    ActionAdd->setEnabled(true);
    // Delete needs more than one translation, and Add is always enabled; both show the same
    // message.
    ActionDelete->setEnabled(item && item->Translations()->Count() > 1);
}

void TFrameAtelierVersion::FileInfoSetEditText(int Row, const QString& Text)
{
    auto* item = qobject_cast<TVersionResourceItem*>(FResourceItem);
    // Nothing is written while a load or another edit holds the lock. The lock taken below keeps
    // the item's change notification from reloading the grid mid-edit, and FEditName names the
    // undo step that the notification commits.
    if (FUpdateLockCount > 0 || !item) return;
    TUpdateLock lock(this);
    FEditName = ValueListEditorFileInfo->Key(Row) + QStringLiteral(" changed");
    switch (Row) {
    case rowFileVersion: item->SetFileVersion(StrToVersion(Text, QLatin1Char('.'))); break;
    case rowProductVersion: item->SetProductVersion(StrToVersion(Text, QLatin1Char('.'))); break;
    case rowOSHost: item->SetFileOSHost(TVersionInfoFileOSHost(ReadNamedValue(FileOSHostNames(), Text, 16))); break;
    case rowOSShell: item->SetFileOSShell(TVersionInfoFileOSShell(ReadNamedValue(FileOSShellNames(), Text, 0))); break;
    case rowFileType: item->SetFileType(TVersionInfoFileType(ReadNamedValue(FileTypeNames(), Text, 0))); break;
    case rowFileSubType: {
        // Starts from the current value: a text that is neither a number nor a name leaves it
        // unchanged, and a name from the type's table wins over a number.
        uint32_t value = item->FileSubType();
        ReadNumber(Text, value);
        if (const TVersionInfoNameTable* names = FileSubTypeNames(item->FileType())) {
            const int64_t named = names->Value(Text.trimmed());
            if (named >= 0) value = uint32_t(named);
        }
        item->SetFileSubType(value);
        break;
    }
    default: break;
    }
    // Text that reads as another value (a part that is no number or too large, a host given as a small
    // number) would leave the cell showing what the file will not hold: it shows what was kept instead.
    const QString kept = FileInfoTexts(item).value(Row);
    if (Row <= rowFileSubType && kept.compare(Text.trimmed(), Qt::CaseInsensitive) != 0)
        ValueListEditorFileInfo->SetCellValue(Row, kept);
}

void TFrameAtelierVersion::FileInfoGetPickList(int Row, QStringList& Items)
{
    if (Row != rowFileSubType) return;
    auto* item = qobject_cast<TVersionResourceItem*>(FResourceItem);
    const TVersionInfoFileType type = item ? item->FileType() : ftUnknown;
    // Only driver and font files get sub-type names; the other rows keep the grid's own pick list.
    Items = type == ftDriver ? FFileTypeDriver : type == ftFont ? FFileTypeFont : QStringList();
}

void TFrameAtelierVersion::ListViewFlagsItemChecked(QTreeWidgetItem* Row)
{
    auto* item = qobject_cast<TVersionResourceItem*>(FResourceItem);
    // Checks set by LoadFromItem come under the lock and are not written back.
    if (FUpdateLockCount > 0 || !item || !Row) return;
    const int index = ListViewFlags->indexOfTopLevelItem(Row);
    if (index < 0) return;
    const auto flag = TVersionInfoFileFlag(index);
    const bool checked = Row->checkState(0) == Qt::Checked;
    try {
        TUpdateLock lock(this);
        FEditName = QStringLiteral("flags changed");
        TUpdateGuard batch(item);
        TVersionInfoFileFlags mask = item->FileFlagsMask();
        TVersionInfoFileFlags flags = item->FileFlags();
        // The mask tells which flags the file speaks for: a cleared flag stays valid, only no longer set.
        if (checked) {
            mask.Include(flag);
            flags.Include(flag);
        } else {
            flags.Exclude(flag);
        }
        // The mask first: flags outside it are dropped.
        item->SetFileFlagsMask(mask);
        item->SetFileFlags(flags);
    } catch (...) {
        // A refused change leaves the item as it was: the flags show it again once this signal is over.
        QTimer::singleShot(0, this, [this] { LoadFromItem(); });
        throw;
    }
}

void TFrameAtelierVersion::TabSetTranslationsClick()
{
    // A fill shows the strings itself once the tabs are made.
    if (FUpdateLockCount > 0) return;
    ShowStrings();
}

void TFrameAtelierVersion::ValueListEditorStringsStringsChange()
{
    // Rebuilds the item's whole string list from the grid after any change of a name or a value,
    // or a deleted named row; FEditName takes the current row's name when it has one.
    auto* item = qobject_cast<TVersionResourceItem*>(FResourceItem);
    if (FUpdateLockCount > 0 || !item) return;
    TUpdateLock lock(this);
    const int current = ValueListEditorStrings->currentRow();
    FEditName = current >= 0 && !ValueListEditorStrings->Key(current).isEmpty() ? ValueListEditorStrings->Key(current) + QStringLiteral(" changed")
                                                                               : QStringLiteral("strings changed");
    TUpdateGuard batch(item);
    struct TEntry {
        QString Key, Value;
        uint32_t Translation;
    };
    // The translation's strings are rebuilt in grid order where its first string stood, so the others
    // (and with them the order of translations a save takes from the strings) stay as they are.
    std::vector<TEntry> entries;
    TVersionInfoStringList* strings = item->Strings();
    // at is the position among the other translations' strings where this translation's first
    // string stood. Example: strings A1, B1, A2 with FTranslation A give entries [B1] and at 0, so
    // the grid's rows go in front of B1; with no string of A, they go after all the others.
    size_t at = SIZE_MAX;
    for (int i = 0; i < strings->Count(); ++i) {
        const TVersionInfoString* string = strings->Items(i);
        if (string->Translation() != FTranslation)
            entries.push_back({string->Key(), string->Value(), string->Translation()});
        else if (at == SIZE_MAX)
            at = entries.size();
    }
    if (at == SIZE_MAX) at = entries.size();
    std::vector<TEntry> rows;
    for (int row = 0; row < ValueListEditorStrings->RowCount(); ++row) {
        const QString key = ValueListEditorStrings->Key(row), value = ValueListEditorStrings->ValueAt(row);
        // A value typed before its name is kept without one: a save stops on it and names it, rather
        // than dropping it. A row with neither is no string yet.
        if (!key.isEmpty() || !value.isEmpty()) rows.push_back({key, value, FTranslation});
    }
    entries.insert(entries.begin() + ptrdiff_t(at), rows.begin(), rows.end());
    // The list is rebuilt in full, so the other translations' strings keep their order around the
    // inserted rows.
    strings->Clear();
    for (const TEntry& entry : entries) strings->Add(entry.Key, entry.Value, entry.Translation);
}

void TFrameAtelierVersion::ActionAddExecute() { ShowMessage(QString::fromLatin1(SSorry), QString::fromLatin1(SNotImplemented)); }

void TFrameAtelierVersion::ActionDeleteExecute()
{
    ShowMessage(QString::fromLatin1(SSorry), QString::fromLatin1(SNotImplemented));
}

void TFrameAtelierVersion::ShowMessage(const QString& Caption, const QString& Text)
{
    // OnMessage lets a caller take the message instead; otherwise an information box owned by
    // QuestionOwner(this) is shown above the program.
    if (OnMessage) OnMessage(Caption, Text);
    else {
        ExecAboveProgram(*CreatePlainMessageBox(QMessageBox::Information, Caption, Text, QMessageBox::Ok, QuestionOwner(this)));
    }
}

// ---------------------------------------------------------------------------------------------------
// Factory

bool TVersionResourceItemEditorFactory::Handles(TCustomResourceItem* ResourceItem)
{
    return qobject_cast<TVersionResourceItem*>(ResourceItem) != nullptr;
}

IResourceItemEditorPtr TVersionResourceItemEditorFactory::CreateEditor() { return std::make_shared<TFrameAtelierVersion>(); }

// Registers the factory, which makes editors for the items its Handles accepts;
// koAtelierVersion_Finalize unregisters it.
void koAtelierVersion_Initialize() { TVersionResourceItemEditorFactory::ClassInfo()->Register(0); }

void koAtelierVersion_Finalize() { TVersionResourceItemEditorFactory::ClassInfo()->Unregister(); }
