/*
 * String grids for the manifest editor, plus helpers that turn compatibility cell texts into
 * operating-system identifiers. TManifestStringGrid wraps a QTableWidget whose heading row lives
 * in the horizontal header, so every row number its methods take is the model row plus FFixedRows.
 * TManifestGridDelegate makes the cell editors: it fills them through GetEditText and writes them
 * back through SetEditText, which is where ValidateEditText can refuse a text and OnSetEditText
 * passes it on. Leaving a row commits the editor and checks the row. A move between rows goes
 * through SelectCell, which drops an empty row or calls ValidateCurrentRow; focus leaving the grid
 * calls ValidateCurrentRow itself; a raised exception keeps the grid where it was. The
 * compatibility grid adds the identifier checks and a pick list, while the dependency grid only
 * sets up its heading row.
 */
#include "koAtelierManifest.h"

#include "platform/Exceptions.h"
#include "platform/UpdateGuard.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTimer>

#include <utility>

namespace {

const char* const SInvalidOSIdentifier = "Invalid OS identifier";

// True when the Count characters from From are all hexadecimal digits in either case; callers must
// keep From + Count within the text, since no bounds are checked here.
bool IsHexDigits(const QString& Text, qsizetype From, qsizetype Count)
{
    for (qsizetype i = From; i < From + Count; ++i) {
        const char16_t c = Text[i].unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return false;
    }
    return true;
}

} // namespace

// Name and identifier pairs that the compatibility pick list offers and OSIdentifierFromText
// matches against, in this order.
const TOSIdentifier OSIdentifiers[5] = {
    {"Windows Vista", "{e2011457-1546-43c5-a5fe-008deee3d3f0}"},
    {"Windows 7", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"},
    {"Windows 8", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"},
    {"Windows 8.1", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}"},
    {"Windows 10 and 11", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"},
};

QString OSDisplayText(const TOSIdentifier& Entry)
{
    return QStringLiteral("%1 (%2)").arg(QString::fromLatin1(Entry.Name), QString::fromLatin1(Entry.Identifier));
}

// Positions traced for a 38-character text: brace at 0, digits 1..8, dash 9, digits 10..13, dash
// 14, digits 15..18, dash 19, digits 20..23, dash 24, digits 25..36, brace at 37.
bool IsClassIdentifier(const QString& Text)
{
    // "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"
    if (Text.size() != 38 || Text[0] != u'{' || Text[37] != u'}') return false;
    for (const int dash : {9, 14, 19, 24})
        if (Text[dash] != u'-') return false;
    return IsHexDigits(Text, 1, 8) && IsHexDigits(Text, 10, 4) && IsHexDigits(Text, 15, 4) && IsHexDigits(Text, 20, 4) &&
           IsHexDigits(Text, 25, 12);
}

// An identifier is returned exactly as typed, case kept. A known system matches either on its full
// display text or on its name alone, trimmed and compared case-insensitively; so " windows 7"
// gives the second entry's identifier.
QString OSIdentifierFromText(const QString& Text)
{
    if (Text.isEmpty()) return {};
    if (IsClassIdentifier(Text)) return Text;
    // A system's name alone is what a person types.
    for (const TOSIdentifier& entry : OSIdentifiers)
        if (OSDisplayText(entry) == Text || Text.trimmed().compare(QLatin1String(entry.Name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(entry.Identifier);
    return {};
}

// Cell editors: made by the grid, filled from and written through the grid's edit-text steps, so that
// a cell's text changes in one place.
class TManifestGridDelegate : public QStyledItemDelegate {
public:
    explicit TManifestGridDelegate(TManifestStringGrid* Grid) : QStyledItemDelegate(Grid), FGrid(Grid) {}

    // The grid records the editor it made, which is how EditorMode, CommitEditor and HideEditor
    // find the open editor.
    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        QWidget* editor = FGrid->CreateCellEditor(Parent);
        FGrid->FEditor = editor;
        return editor;
    }
    void setEditorData(QWidget* Editor, const QModelIndex& Index) const override
    {
        // Model rows leave out the heading row, so FixedRows is added back before the grid's own
        // row numbers are used.
        const QString text = FGrid->GetEditText(Index.column(), Index.row() + FGrid->FixedRows());
        if (auto* combo = qobject_cast<QComboBox*>(Editor)) combo->setEditText(text);
        else if (auto* edit = qobject_cast<QLineEdit*>(Editor)) edit->setText(text);
    }
    void setModelData(QWidget* Editor, QAbstractItemModel*, const QModelIndex& Index) const override
    {
        QString text;
        if (auto* combo = qobject_cast<QComboBox*>(Editor)) text = combo->currentText();
        else if (auto* edit = qobject_cast<QLineEdit*>(Editor)) text = edit->text();
        else return;
        // A refusal from ValidateEditText is raised inside this call, which the view makes when it
        // commits an editor.
        GuardedCall([&] { FGrid->SetEditText(Index.column(), Index.row() + FGrid->FixedRows(), text); });
    }
    void destroyEditor(QWidget* Editor, const QModelIndex& Index) const override
    {
        // Cleared only when the editor going is the one recorded, so a newer editor opened in the
        // meantime stays known.
        if (FGrid->FEditor == Editor) FGrid->FEditor = nullptr;
        QStyledItemDelegate::destroyEditor(Editor, Index);
    }

protected:
    bool eventFilter(QObject* Object, QEvent* Event) override
    {
        // The grid's own keys reach it before the editor's.
        if (Event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(Event);
            bool handled = false;
            GuardedCall([&] { handled = FGrid->HandleKey(key->key(), key->modifiers()); });
            // Accepted, or the key would go on to the grid's parents and the grid again.
            if (handled) {
                key->accept();
                return true;
            }
            // A pick list's Up and Down move between rows, as in any cell; Alt+Down opens the list.
            auto* combo = qobject_cast<QComboBox*>(Object);
            if (combo && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) &&
                !(key->modifiers() & Qt::AltModifier) && !combo->view()->isVisible()) {
                // Passed straight to the grid so the row checks in moveCursor apply; while the
                // pop-up is open, the combo box keeps the arrows for its list.
                FGrid->keyPressEvent(key);
                key->accept();
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(Object, Event);
    }

private:
    TManifestStringGrid* FGrid;
};

// TManifestStringGrid

TManifestStringGrid::TManifestStringGrid(QWidget* Parent) : QTableWidget(Parent)
{
    // Every cell editor goes through this delegate, so the grid's key handling and edit-text steps
    // apply to each of them.
    setItemDelegate(new TManifestGridDelegate(this));
    setFrameShape(QFrame::StyledPanel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Both headers start hidden; the horizontal header is shown only once SetFixedRows gives the
    // grid a heading row.
    verticalHeader()->setDefaultSectionSize(18);
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    setShowGrid(true);
    setGridStyle(Qt::SolidLine);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::SelectedClicked);
    setTabKeyNavigation(false);
    setWordWrap(false);
    // Resizing a column re-runs AdjustColumnWidths, so column 0 takes up whatever width the others
    // give up or claim.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { AdjustColumnWidths(); });
    // Watched application-wide because a cell editor's pop-up list is a window of its own, outside
    // the grid's focus chain.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* Old, QWidget* Now) { FocusChanged(Old, Now); });
}

TManifestStringGrid::~TManifestStringGrid()
{
    // The focus moves while the widgets go; a grid half destroyed checks nothing.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    OnChange = nullptr;
}

void TManifestStringGrid::SetFixedRows(int Value)
{
    // At most one heading row is supported, and it is kept in the horizontal header items rather
    // than in the model.
    FFixedRows = std::clamp(Value, 0, 1);
    horizontalHeader()->setVisible(FFixedRows > 0);
}

void TManifestStringGrid::SetRowCount(int Value)
{
    HideEditor();
    // Value counts the heading row: with one fixed row, SetRowCount(2) leaves a single model row.
    setRowCount(std::max(0, Value - FFixedRows));
}

void TManifestStringGrid::SetColCount(int Value)
{
    setColumnCount(std::max(0, Value));
    AdjustColumnWidths();
}

// Rows below FFixedRows read the header item of that column; a negative row or an unknown column
// gives an empty text.
QString TManifestStringGrid::Cells(int ACol, int ARow) const
{
    if (ACol < 0 || ACol >= columnCount()) return {};
    if (ARow < FFixedRows) {
        const QTableWidgetItem* heading = horizontalHeaderItem(ACol);
        return ARow >= 0 && heading ? heading->text() : QString();
    }
    const QTableWidgetItem* cell = item(ARow - FFixedRows, ACol);
    return cell ? cell->text() : QString();
}

void TManifestStringGrid::SetCells(int ACol, int ARow, const QString& Value)
{
    // Cells out of range are ignored, and an unchanged text returns early, so OnChange fires only
    // on a real difference.
    if (ACol < 0 || ACol >= columnCount() || ARow < 0 || ARow >= RowCount()) return;
    if (Cells(ACol, ARow) == Value) return;
    if (ARow < FFixedRows) {
        // The heading row is written by replacing the header item, which the table widget takes
        // ownership of.
        setHorizontalHeaderItem(ACol, new QTableWidgetItem(Value));
    } else if (QTableWidgetItem* cell = item(ARow - FFixedRows, ACol)) {
        cell->setText(Value);
    } else {
        setItem(ARow - FFixedRows, ACol, new QTableWidgetItem(Value));
    }
    if (OnChange) OnChange();
}

int TManifestStringGrid::Row() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() + FFixedRows : -1;
}

void TManifestStringGrid::SetRow(int Value) { MoveTo(std::max(0, currentColumn()), Value); }

void TManifestStringGrid::MoveTo(int ACol, int ARow)
{
    // Heading rows and rows past the end are refused silently; the column is clamped into range.
    if (ARow < FFixedRows || ARow >= RowCount()) return;
    setCurrentCell(ARow - FFixedRows, std::clamp(ACol, 0, std::max(0, columnCount() - 1)));
}

int TManifestStringGrid::InsertRow(int ARow, const QString& Value)
{
    // Inserting before the heading or after the end lands on the first data row or appends. An
    // empty Value leaves the new cell equal to Cells' empty text, so inserting a blank row raises
    // no OnChange.
    ARow = std::clamp(ARow, FFixedRows, RowCount());
    HideEditor();
    // The current cell stays with the row it was on.
    insertRow(ARow - FFixedRows);
    SetCells(0, ARow, Value);
    return ARow;
}

int TManifestStringGrid::DeleteRow(int ARow)
{
    // FDeleting stops a re-entry while the row goes, and SelectCell uses it to skip its own
    // empty-row deletion.
    if (FDeleting || ARow < FFixedRows || ARow >= RowCount()) return ARow;
    FDeleting = true;
    TFinally done([this] { FDeleting = false; });
    HideEditor();
    // The last data row is never removed, only cleared, so the grid always keeps one row to type
    // into; setText bypasses SetCells and raises no OnChange.
    if (RowCount() - FFixedRows == 1) {
        // Emptied in one step: the caller tells of the change once.
        for (int c = 0; c < columnCount(); ++c)
            if (QTableWidgetItem* cell = item(ARow - FFixedRows, c)) cell->setText(QString());
        return ARow;
    }
    const bool wasCurrent = Row() == ARow;
    const int col = std::max(0, currentColumn());
    // Example: with one fixed row and RowCount 4, deleting row 3 leaves RowCount 3, so the row
    // returned is 2, the new last row.
    removeRow(ARow - FFixedRows);
    const int result = ARow >= RowCount() ? ARow - 1 : ARow;
    if (wasCurrent) MoveTo(col, result);
    return result;
}

bool TManifestStringGrid::IsEmpty() const
{
    const int rows = RowCount() - FFixedRows;
    // A grid holding a single blank row counts as empty, since that row is what DeleteRow leaves
    // behind.
    return rows <= 0 || (rows == 1 && IsRowEmpty(FFixedRows));
}

bool TManifestStringGrid::IsRowEmpty(int ARow) const
{
    for (int c = 0; c < columnCount(); ++c)
        if (!Cells(c, ARow).isEmpty()) return false;
    return true;
}

void TManifestStringGrid::AdjustColumnWidths()
{
    // Skipped while hidden because widths are meaningless then; showEvent and resizeEvent run it
    // again. The flag stops the sectionResized signal that setColumnWidth raises from re-entering.
    if (FAdjustingColWidths || !isVisible() || columnCount() == 0) return;
    FAdjustingColWidths = true;
    TFinally done([this] { FAdjustingColWidths = false; });
    // Example: a 300-pixel viewport and a 100-pixel column 1 give column 0 a width of 198.
    int width = viewport()->width() - 2;
    for (int c = 1; c < columnCount(); ++c) width -= columnWidth(c);
    if (width > 0 && width != columnWidth(0)) setColumnWidth(0, width);
}

void TManifestStringGrid::ShowEditor()
{
    if (!currentIndex().isValid()) return;
    edit(currentIndex());
}

void TManifestStringGrid::HideEditor()
{
    if (QWidget* editor = FEditor) {
        // Cleared before closing so that destroyEditor and any call made while closing see no open
        // editor; NoHint closes without committing the text.
        FEditor = nullptr;
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TManifestStringGrid::CommitEditor()
{
    // commitData sends the editor's text through the delegate's setModelData, that is through
    // SetEditText and its checks.
    if (QWidget* editor = FEditor) commitData(editor);
}

namespace {

QString CellEditorText(const QWidget* Editor)
{
    if (auto* combo = qobject_cast<const QComboBox*>(Editor)) return combo->currentText();
    if (auto* edit = qobject_cast<const QLineEdit*>(Editor)) return edit->text();
    return {};
}

} // namespace

bool TManifestStringGrid::EditPending() const
{
    const QModelIndex index = currentIndex();
    // Compared with the edit text rather than the raw cell, because OnGetEditText may show the
    // cell in another form.
    return FEditor && index.isValid() && CellEditorText(FEditor) != GetEditText(index.column(), index.row() + FFixedRows);
}

void TManifestStringGrid::CommitEdit()
{
    if (!EditPending()) return;
    QWidget* editor = FEditor;
    const QModelIndex index = currentIndex();
    const QString text = CellEditorText(editor);
    try {
        // Checked before anything is stored: on refusal the editor is put back to the cell's text
        // and the exception goes on to the caller.
        ValidateEditText(text);
    } catch (...) {
        itemDelegate()->setEditorData(editor, index);
        throw;
    }
    SetEditText(index.column(), index.row() + FFixedRows, text);
    // The document may have moved the editor away.
    if (FEditor == editor) itemDelegate()->setEditorData(editor, index);
}

void TManifestStringGrid::DiscardEdit()
{
    if (QWidget* editor = FEditor) itemDelegate()->setEditorData(editor, currentIndex());
}

QString TManifestStringGrid::GetEditText(int ACol, int ARow) const
{
    // OnGetEditText may replace the cell's text with the one the editor should start from.
    QString value = Cells(ACol, ARow);
    if (OnGetEditText) OnGetEditText(ACol, ARow, value);
    return value;
}

void TManifestStringGrid::SetEditText(int ACol, int ARow, const QString& Value)
{
    try {
        ValidateEditText(Value);
    } catch (const Exception&) {
        // Refused when it is entered: the text stays in the cell to be mended, the document is not
        // told. The same gesture's move to another row is refused without a second message.
        const std::function<void()> change = std::exchange(OnChange, nullptr);
        // OnChange is muted only for this write and then restored, so the refused text is shown in
        // the cell but never reported as an edit.
        SetCells(ACol, ARow, Value);
        OnChange = change;
        FRefusedRow = ARow;
        // FRefusedRow lasts only until the event loop turns, so only a row check within the same
        // gesture sees it.
        QTimer::singleShot(0, this, [this] { FRefusedRow = -1; });
        throw;
    }
    SetCells(ACol, ARow, Value);
    // OnSetEditText receives only texts that ValidateEditText accepted.
    if (OnSetEditText) OnSetEditText(ACol, ARow, Value);
}

QWidget* TManifestStringGrid::CreateCellEditor(QWidget* Parent)
{
    auto* edit = new QLineEdit(Parent);
    edit->setFrame(false);
    return edit;
}

bool TManifestStringGrid::HandleKey(int Key, Qt::KeyboardModifiers Modifiers)
{
    // Only Shift, Ctrl and Alt count, so for example a keypad modifier does not stop Ctrl+Up from
    // matching.
    const Qt::KeyboardModifiers shift = Modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int row = Row();
    const int col = std::max(0, currentColumn());
    switch (Key) {
    case Qt::Key_Escape:
        // The editor closes without taking its text.
        if (!FEditor) return false;
        HideEditor();
        setFocus();
        return true;
    case Qt::Key_Up:
        if (shift != Qt::ControlModifier) return false;
        // Ctrl+Up jumps to the first data row, but only after SelectCell lets the current row go.
        if (RowCount() > FFixedRows && SelectCell(col, FFixedRows)) MoveTo(col, FFixedRows);
        return true;
    case Qt::Key_Down:
        if (shift == Qt::ControlModifier) {
            if (RowCount() > FFixedRows && SelectCell(col, RowCount() - 1)) MoveTo(col, RowCount() - 1);
            return true;
        }
        // A plain Down on any row but the last falls through to the table's own cursor movement.
        if (shift != Qt::NoModifier || row < 0 || row != RowCount() - 1) return false;
        CommitEditor();
        // An empty last row is the row Down would add.
        if (IsRowEmpty(row)) {
            if (!FEditor) ShowEditor();
            return true;
        }
        // The row left is checked as any row left is.
        ValidateCurrentRow();
        HideEditor();
        InsertRow(RowCount(), QString());
        // A new row is typed from its first column, the name that makes it an element.
        MoveTo(0, RowCount() - 1);
        setFocus();
        ShowEditor();
        return true;
    case Qt::Key_Insert: {
        CommitEditor();
        HideEditor();
        // Inserts before the current row, or at the first data row when no row is current, then
        // moves onto the new blank row.
        const int at = InsertRow(row < 0 ? FFixedRows : row, QString());
        MoveTo(0, at);
        setFocus();
        ShowEditor();
        return true;
    }
    case Qt::Key_Delete: {
        if (shift != Qt::ControlModifier) return false;
        if (row < 0) return true;
        HideEditor();
        const bool wasEmpty = IsRowEmpty(row);
        // Deleting a row goes through removeRow or setText, not through SetCells, so DeleteRow
        // raises no OnChange itself.
        DeleteRow(row);
        setFocus();
        // A row that held something is gone from the document too.
        if (!wasEmpty && OnChange) OnChange();
        return true;
    }
    default:
        return false;
    }
}

void TManifestStringGrid::keyPressEvent(QKeyEvent* Event)
{
    bool handled = false;
    // Keys the grid handles are accepted here; all others go to the table for its normal
    // navigation and edit triggers.
    GuardedCall([&] { handled = HandleKey(Event->key(), Event->modifiers()); });
    if (handled) {
        Event->accept();
        return;
    }
    QTableWidget::keyPressEvent(Event);
}

void TManifestStringGrid::mousePressEvent(QMouseEvent* Event)
{
    const QModelIndex target = indexAt(Event->position().toPoint());
    // Only a press on another row needs the row checks; a press within the current row goes
    // straight to the view.
    if (target.isValid() && target.row() != currentIndex().row()) {
        bool proceed = false;
        GuardedCall([&] {
            CommitEditor();
            proceed = SelectCell(target.column(), target.row() + FFixedRows);
        });
        // A refused move, whether raised or returned false by SelectCell, swallows the press so
        // the current cell stays put.
        if (!proceed) {
            Event->accept();
            return;
        }
    }
    QTableWidget::mousePressEvent(Event);
}

void TManifestStringGrid::mouseDoubleClickEvent(QMouseEvent* Event)
{
    // A double-click edits the cell under it: the view's own handling opens nothing when the press went
    // through the grid's row checks first. Another row is left as a click leaves it (its checks first).
    const QModelIndex target = indexAt(Event->position().toPoint());
    if (Event->button() != Qt::LeftButton || !target.isValid() || !(editTriggers() & DoubleClicked)) {
        QTableWidget::mouseDoubleClickEvent(Event);
        return;
    }
    Event->accept();
    if (target != currentIndex()) {
        bool proceed = true;
        if (target.row() != currentIndex().row())
            GuardedCall([&] {
                proceed = false;
                CommitEditor();
                proceed = SelectCell(target.column(), target.row() + FFixedRows);
            });
        if (!proceed) return;
        HideEditor();
        setCurrentIndex(target);
    }
    // The editor opens only if the grid actually ended on the clicked cell and no editor is open
    // yet.
    if (!FEditor && currentIndex() == target) edit(target, DoubleClicked, Event);
}

QModelIndex TManifestStringGrid::moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers)
{
    const QModelIndex current = currentIndex();
    const QModelIndex target = QTableWidget::moveCursor(Action, Modifiers);
    // Only a move to a different row from a valid cell is checked; moves within a row pass through
    // unchanged.
    if (!target.isValid() || !current.isValid() || target.row() == current.row() || FSelecting) return target;
    bool proceed = false;
    GuardedCall([&] {
        CommitEditor();
        proceed = SelectCell(target.column(), target.row() + FFixedRows);
    });
    // On refusal the current index is returned, which is the row SelectCell may itself have moved
    // to.
    return proceed ? target : currentIndex();
}

bool TManifestStringGrid::SelectCell(int ACol, int ARow)
{
    const int current = Row();
    // Leaving a blank data row deletes it rather than checking it, unless a deletion is already
    // under way.
    if (ARow != current && RowCount() > FFixedRows && current >= FFixedRows && IsRowEmpty(current) && !FDeleting) {
        const int before = RowCount();
        DeleteRow(current);
        // Rows below the deleted one move up a row, so the grid moves itself and reports false.
        // Example: leaving empty row 2 for row 4 deletes row 2 and moves to row 3.
        if (RowCount() < before && ARow > current) {
            MoveTo(ACol, ARow - 1);
            return false;
        }
        // A lone blank row is cleared rather than removed, so RowCount stays the same and the move
        // goes ahead.
        return true;
    }
    ValidateCurrentRow();
    return true;
}

bool TManifestStringGrid::Contains(QWidget* Widget) const
{
    // Pop-up lists of an editor are windows of their own, yet part of the grid.
    for (QWidget* w = Widget; w; w = w->parentWidget())
        if (w == this) return true;
    return false;
}

void TManifestStringGrid::FocusChanged(QWidget* Old, QWidget* Now)
{
    // Acts only when focus goes from inside the grid, editor pop-ups included, to a widget outside
    // it.
    if (!Old || !Now || !Contains(Old) || Contains(Now)) return;
    // A box that tells a refusal takes the focus for a moment: leaving for it is not leaving the row.
    if (QApplication::activeModalWidget() && QApplication::activeModalWidget()->isAncestorOf(Now)) return;
    GuardedCall([this] {
        CommitEditor();
        try {
            ValidateCurrentRow();
        } catch (...) {
            // A refused row takes the focus back to the grid with its editor left open, and the
            // exception goes on to GuardedCall.
            setFocus();
            throw;
        }
        HideEditor();
    });
}

void TManifestStringGrid::resizeEvent(QResizeEvent* Event)
{
    QTableWidget::resizeEvent(Event);
    AdjustColumnWidths();
}

void TManifestStringGrid::showEvent(QShowEvent* Event)
{
    QTableWidget::showEvent(Event);
    AdjustColumnWidths();
}

// TCompatibilityStringGrid

TCompatibilityStringGrid::TCompatibilityStringGrid(QWidget* Parent) : TManifestStringGrid(Parent)
{
    SetFixedRows(0);
    SetColCount(1);
    // One column, no heading row, and a single blank data row to type into.
    SetRowCount(1);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void TCompatibilityStringGrid::ValidateCurrentRow()
{
    const int row = Row();
    if (row < 0) return;
    const QString text = Cells(0, row);
    if (text.isEmpty() || !OSIdentifierFromText(text).isEmpty()) return;
    // A row already refused when its text was entered takes Abort instead of raising the same
    // message a second time.
    if (std::exchange(FRefusedRow, -1) == row) Abort();
    throw Exception(QString::fromLatin1(SInvalidOSIdentifier));
}

void TCompatibilityStringGrid::ValidateEditText(const QString& Value) const
{
    // An empty text is accepted because an empty row is deleted on leaving rather than written.
    if (!Value.isEmpty() && OSIdentifierFromText(Value).isEmpty()) throw Exception(QString::fromLatin1(SInvalidOSIdentifier));
}

int TCompatibilityStringGrid::RefusedRow() const
{
    // Counting starts at row 0, which is correct here only because this grid has no heading row.
    for (int row = 0; row < RowCount(); ++row) {
        const QString text = Cells(0, row);
        if (!text.isEmpty() && OSIdentifierFromText(text).isEmpty()) return row;
    }
    return -1;
}

void TCompatibilityStringGrid::CheckRows()
{
    const int row = RefusedRow();
    if (row < 0) return;
    // The refused row is made current before raising, so the user lands on what needs to be
    // mended.
    if (Row() != row) SetRow(row);
    throw Exception(QStringLiteral("%1: \"%2\" in the manifest's Compatibility list is not written until it is mended or deleted.")
                        .arg(QString::fromLatin1(SInvalidOSIdentifier), Cells(0, row)));
}

QWidget* TCompatibilityStringGrid::CreateCellEditor(QWidget* Parent)
{
    auto* combo = new QComboBox(Parent);
    combo->setEditable(true);
    // Typed texts are not added to the pick list, which keeps only the known systems; with the
    // completer removed, typing is not auto-filled.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    combo->setMaxVisibleItems(8);
    combo->setFrame(false);
    for (const TOSIdentifier& entry : OSIdentifiers) combo->addItem(OSDisplayText(entry));
    return combo;
}

// TDependecyStringGrid

TDependecyStringGrid::TDependecyStringGrid(QWidget* Parent) : TManifestStringGrid(Parent)
{
    SetFixedRows(1);
    // One heading row plus one blank data row; the columns can be resized by the user, with column
    // 0 taking whatever width is left.
    SetRowCount(2);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}
