// The in-place controls of the object inspector: the edit over the value cell with its button and
// drop-down list, and the search edit over the name cell. Typed text is committed to the property
// editor on Enter, on leaving the edit, on selecting another row and on picking a list entry; Escape
// puts back the text shown before typing.
#include "designer/koDesignObjectInspector.h"

#include "platform/Exceptions.h"
#include "platform/SysUtils.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>
#include <tuple>
#include <utility>

namespace {
// Looks only at the editor's attributes, not at the property's own read-only flag;
// SetPropertyEditor checks both when it sets the edit's read-only state. Callers must pass a
// non-null editor.
bool IsReadOnlyEditor(TRunTimePropertyEditor* Editor) { return Editor->GetAttributes().Contains(paReadOnly); }

// Draws and measures the entries of the drop-down list through the property editor.
class TDropDownDelegate : public QStyledItemDelegate {
public:
    // The list is the delegate's parent, so the delegate is deleted with it; FList supplies the
    // font, palette, style and the per-entry measuring.
    explicit TDropDownDelegate(TRunTimeObjectInspectorDropDownList* AList) : QStyledItemDelegate(AList), FList(AList) {}

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        TRunTimePropertyEditor* editor = FList->PropertyEditor();
        const QString value = Index.data(Qt::DisplayRole).toString();
        const bool selected = Option.state & QStyle::State_Selected;
        // When the edit has taken the editor away from the list, entries are not drawn at all, not
        // even their background.
        if (!editor) return;
        // The editor draws on a canvas whose brush is the entry's background and pen its text colour.
        std::shared_ptr<TRunTimePropertyEditor> keep = FList->Owner()->SharedEditor();
        // The save and restore pair keeps the font, brush and pen set for this entry from carrying
        // over to the next entry painted.
        Painter->save();
        Painter->setFont(FList->font());
        Painter->setBrush(FList->palette().color(selected ? QPalette::Highlight : QPalette::Base));
        Painter->setPen(FList->palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
        try {
            // A throwing editor is reported here rather than passed on, so the focus frame and the
            // restore below still run.
            editor->ListDrawValue(value, *Painter, Option.rect, selected);
        } catch (...) {
            HandleEventException();
        }
        if (Option.state & QStyle::State_HasFocus) {
            QRect text = Option.rect;
            // The focus frame surrounds only the text area that the editor reports. It starts from
            // the whole entry rectangle, and the editor may shrink or move it, for example past a
            // colour swatch it draws first.
            editor->ListMeasureTextRect(value, *Painter, text);
            QStyleOptionFocusRect focus;
            focus.rect = text;
            focus.state = QStyle::State_HasFocus;
            FList->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, Painter, FList);
        }
        Painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& Index) const override
    {
        const QString value = Index.data(Qt::DisplayRole).toString();
        // Each entry gets its own size from the editor's measuring. The constructor turns uniform
        // item sizes off, so entries of different heights are laid out as measured.
        return QSize(FList->MeasureEntryWidth(value), FList->MeasureEntryHeight(value));
    }

private:
    TRunTimeObjectInspectorDropDownList* FList;
};
} // namespace

// ---------------------------------------------------------------------------------------------------
// In-place edit

TRunTimeObjectInspectorEdit::TRunTimeObjectInspectorEdit(TRunTimeCustomObjectInspector* AOwner)
    : QLineEdit(AOwner->viewport()), FInspector(AOwner)
{
    // The constructor parents the edit to the viewport so it moves with the rows. It stays hidden
    // until SetPropertyEditor gives it an editor.
    setFrame(false);
    hide();
    // textEdited fires only for typing, never for setText, so the value loaded by UpdateEdit or
    // put back by Escape never reaches CommitText through TextEdited.
    connect(this, &QLineEdit::textEdited, this, &TRunTimeObjectInspectorEdit::TextEdited);
}

TRunTimeObjectInspectorEdit::~TRunTimeObjectInspectorEdit()
{
    // Set before the editor is released, so focus handling and the list's hideEvent, which may run
    // while children are torn down, neither commit nor move the focus.
    FDestroying = true;
    FPropertyEditor.reset();
}

void TRunTimeObjectInspectorEdit::SetPropertyEditor(std::shared_ptr<TRunTimePropertyEditor> Value)
{
    // Setting the same editor again, or clearing when there is none, changes nothing: the list and
    // button are not rebuilt and typed text stays.
    if (Value && Value.get() == FPropertyEditor.get()) return;
    if (!Value && !FPropertyEditor) return;
    // While set, TextEdited ignores changes; it also makes the UpdateEdit call below run.
    FCreating = true;
    // The button or the list may be what is running now (a pick that commits): they go later.
    if (FDropDownList) {
        // Clearing the list's editor stops a paint or measure before deletion from reaching the
        // old editor; FClosing keeps its hideEvent from moving the focus.
        FDropDownList->FPropertyEditor = nullptr;
        FDropDownList->FClosing = true;
        FDropDownList->hide();
        FDropDownList->deleteLater();
        FDropDownList = nullptr;
    }
    if (FButton) {
        FButton->hide();
        FButton->deleteLater();
        FButton = nullptr;
    }
    FPropertyEditor = std::move(Value);
    TRunTimePropertyEditor* editor = FPropertyEditor.get();
    // The rows are made anew after a value changes: the stepped row is the same row again.
    if (editor && editor->Prop(0) && editor->Prop(0)->FullName() != FCycledRow) FCycledRow.clear();
    if (!editor || FDestroying) {
        // Without an editor the edit would stand over another row's value: it goes.
        FCreating = false;
        hide();
        return;
    }
    const TRunTimePropertyAttributes attributes = editor->GetAttributes();
    // Only the first property's own flag is consulted, together with the editor-wide paReadOnly
    // attribute.
    const bool readOnly = editor->Prop(0)->ReadOnly() || attributes.Contains(paReadOnly);
    setReadOnly(readOnly);
    QPalette pal = palette();
    if (readOnly) {
        // A read-only value takes the window colour as its background and the inspector's
        // read-only text colour. The else branch sets the application defaults back after a
        // read-only row.
        pal.setColor(QPalette::Base, FInspector->palette().color(QPalette::Window));
        pal.setColor(QPalette::Text, FInspector->Colors()->ReadOnly());
    } else {
        pal.setColor(QPalette::Base, QApplication::palette().color(QPalette::Base));
        pal.setColor(QPalette::Text, QApplication::palette().color(QPalette::Text));
    }
    setPalette(pal);
    // An edit limit below 1 is raised to 1.
    setMaxLength(std::max(1, editor->GetEditLimit()));
    // A value list or a dialog gets a button, but only a value list also gets a drop-down list. So
    // a button click either opens the list or calls the editor's Edit.
    if (attributes.Contains(paValueList) || attributes.Contains(paDialog)) {
        FButton = new TRunTimeObjectInspectorButton(this, editor);
        if (attributes.Contains(paValueList)) FDropDownList = new TRunTimeObjectInspectorDropDownList(this, editor);
    }
    // Shown before UpdateEdit runs, so the isVisible check there passes and the edit can take the
    // focus.
    show();
    if (FButton) FButton->show();
    // FCreating is still set at this point, so UpdateEdit always runs here; it places the edit
    // over the cell and loads the value.
    if (FCreating) UpdateEdit();
    // FOldText is the text shown before any typing. Pending, Escape, undo and the commits all
    // compare against it.
    FOldText = text();
    FCreating = false;
}

void TRunTimeObjectInspectorEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // An open list is closed without taking its entry, since it was placed for the old bounds.
    HideDropDownList(false);
    if (!FLoading && FButton) {
        // The button is square with the row height but at least 16 pixels wide, sits at the right
        // end, and takes its width from the edit. Example: at height 18 and width 120 the button
        // is 18 wide at ALeft+102 and the edit becomes 102 wide.
        const int w = std::max(AHeight, 16);
        FButton->setGeometry(ALeft + AWidth - w, ATop, w, AHeight + 1);
        AWidth -= w;
    }
    // A column narrower than the button leaves a negative width, which is clamped to 0.
    setGeometry(ALeft, ATop, std::max(0, AWidth), AHeight);
}

void TRunTimeObjectInspectorEdit::UpdateEdit()
{
    TRunTimePropertyEditor* editor = FPropertyEditor.get();
    // With no row selected (ItemIndex -1) or no editor, nothing is placed or loaded.
    if (!editor || FInspector->ItemIndex() < 0) return;
    QRect cell = FInspector->ValueRect(FInspector->ItemIndex());
    // A True/False value keeps its check box in sight before the edit, where a click turns it over.
    if (FInspector->CheckBoxRect(FInspector->ItemIndex()).isValid())
        cell.setLeft(cell.left() + FInspector->GetValueGlyphWidth(editor->Prop(0), cell.height() + 1));
    // Inside the cell, one pixel lower and one pixel shorter.
    SetBounds(cell.left(), cell.top() + 1, cell.width(), cell.height() - 1);
    // While typing commits every change, the text being typed stays as it is.
    if (!FAutoUpdating) {
        QString value;
        try {
            // If reading the value throws, the error is reported and the edit shows an empty text,
            // which also becomes FOldText.
            value = editor->GetVisualValue();
        } catch (...) {
            HandleEventException();
        }
        setText(value);
        // A value wider than the column shows its start.
        home(false);
        FOldText = value;
    }
    // The search and the offer belong to the previous value; a completion must not carry over to
    // the new one.
    FSearchString.clear();
    FOffer.clear();
    // The focus is taken only when the inspector, its viewport or the edit already has it, or when
    // the viewport holds the mouse in a click. A value reloaded while the person works elsewhere
    // does not take the focus away.
    const bool focused = FInspector->hasFocus() || FInspector->viewport()->hasFocus() || hasFocus() ||
                         QWidget::mouseGrabber() == FInspector->viewport();
    if (focused && !FAutoUpdating) {
        SelectWhole();
        if (focusPolicy() != Qt::NoFocus && isVisible() && isEnabled()) setFocus();
    }
}

QStringList TRunTimeObjectInspectorEdit::EditorValues()
{
    QStringList values;
    if (!FPropertyEditor) return values;
    // Values come in the editor's order unless paSortList asks for a case-insensitive sort, e.g.
    // "beta", "Alpha" becomes "Alpha", "beta". The list, the double-click step and completion all
    // use this order.
    FPropertyEditor->GetValues(values);
    if (FPropertyEditor->GetAttributes().Contains(paSortList))
        std::sort(values.begin(), values.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return values;
}

void TRunTimeObjectInspectorEdit::CommitChangedText()
{
    // Unchanged text is not committed. On failure the old text comes back and the exception goes
    // on to the caller.
    if (text() == FOldText) return;
    try {
        CommitText();
    } catch (...) {
        setText(FOldText);
        throw;
    }
    // FOldText is read back from the editor, so the form the editor displays after setting becomes
    // the new base.
    if (FPropertyEditor) FOldText = FPropertyEditor->GetVisualValue();
}

void TRunTimeObjectInspectorEdit::CommitText()
{
    // The editor may be replaced while it sets the value; it stays alive for the call.
    const std::shared_ptr<TRunTimePropertyEditor> keep = FPropertyEditor;
    TRunTimePropertyEditor* editor = keep.get();
    if (!editor) return;
    // Nothing half-set stays behind: instances set before a failing one get their old value back. An
    // instance the failure took away (a refused edit gives its item back with new elements) is gone with
    // its properties.
    std::vector<std::tuple<TRunTimeProperty*, QPointer<QObject>, QString>> before;
    // Each property's value is saved with a QPointer to its instance. A QPointer turns null when
    // its object is destroyed, so restore skips instances that went away.
    for (int i = 0; i < editor->PropCount(); ++i)
        if (TRunTimeProperty* p = editor->Prop(i)) before.emplace_back(p, QPointer<QObject>(p->Instance()), p->GetValue());
    const auto restore = [&before] {
        for (auto& [p, instance, old] : before)
            try {
                // Only values that differ are set back. Errors here are swallowed, so one failing
                // instance does not stop the rest and the original exception is the one rethrown.
                if (instance && p->GetValue() != old) p->SetValue(old);
            } catch (...) {
            }
    };
    try {
        editor->SetValue(text());
    } catch (const EConvertError& e) {
        restore();
        // The row the text was typed in, named: "Width: 'x' is not a valid integer value".
        const QString name = editor->PropCount() > 0 ? editor->Prop(0)->Name() : QString();
        // Without a name, or when the message already begins with it, the error is rethrown as it
        // is, so the name never appears twice.
        if (name.isEmpty() || e.Message().startsWith(name)) throw;
        throw EConvertError(name + QStringLiteral(": ") + e.Message());
    } catch (...) {
        restore();
        throw;
    }
}

void TRunTimeObjectInspectorEdit::TextEdited(const QString&)
{
    // Any typing ends the chance to undo a double-click step with Escape.
    FCycledRow.clear();
    // Only paAutoUpdate editors commit on each keystroke. FAutoUpdating stops UpdateEdit, should
    // it run during the commit, from replacing the text being typed or selecting it all.
    if (FCreating || !FPropertyEditor || !FPropertyEditor->GetAttributes().Contains(paAutoUpdate)) return;
    FAutoUpdating = true;
    try {
        CommitText();
    } catch (...) {
        // Cleared before the error is shown, so a later UpdateEdit loads the value normally again.
        FAutoUpdating = false;
        HandleEventException();
        return;
    }
    FAutoUpdating = false;
}

void TRunTimeObjectInspectorEdit::CycleValue()
{
    const std::shared_ptr<TRunTimePropertyEditor> keep = FPropertyEditor;
    TRunTimePropertyEditor* editor = keep.get();
    // Names that only show a value read without meaning (Unknown0003) are no step of their own.
    static const QRegularExpression unnamed(QStringLiteral("^Unknown[0-9a-fA-F]{4}$"));
    QStringList values = EditorValues();
    // The current text is kept even when it is such a name, so its position can still be found.
    values.removeIf([&](const QString& Value) { return unnamed.match(Value).hasMatch() && !SameText(Value, text()); });
    // With no values left, nothing is set.
    if (values.isEmpty()) return;
    int index = -1;
    for (int i = 0; i < values.size(); ++i)
        if (SameText(values[i], text())) {
            index = i;
            break;
        }
    // Steps to the next value and wraps around to the first. With A, B, C: B gives C, C gives A,
    // and a text not in the list gives A.
    const QString next = (index < 0 || index == values.size() - 1) ? values.first() : values[index + 1];
    // Sets through the editor directly rather than through CommitText, so there is no per-instance
    // rollback and the edit's text is not changed here.
    editor->SetValue(next);
}

bool TRunTimeObjectInspectorEdit::CyclesOnDoubleClick(TRunTimePropertyEditor* Editor) const
{
    // Only a value list that accepts nothing but its listed values can step.
    if (!Editor->GetAttributes().Contains(paValueList) || !Editor->ListedValuesOnly()) return false;
    for (int i = 0; i < Editor->PropCount(); ++i) {
        const TRunTimeProperty* property = Editor->Prop(i);
        if (!property || !property->PropInfo()) continue;
        // A class info entry "nocycle:" plus the property name turns stepping off. It is looked up
        // on the instance's class, or on the class declaring the property when there is no
        // instance. One property of the editor with the key turns stepping off for all of them.
        const QByteArray key = "nocycle:" + property->PropInfo()->Name.toLatin1();
        const QObject* instance = property->Instance();
        const QMetaObject* meta = instance ? instance->metaObject() : property->PropInfo()->Property.enclosingMetaObject();
        if (meta && meta->indexOfClassInfo(key.constData()) >= 0) return false;
    }
    return true;
}

void TRunTimeObjectInspectorEdit::RevertAndClose()
{
    // An undone step takes precedence; otherwise the text before typing comes back and the
    // completion state is cleared.
    if (!UndoCycle()) {
        setText(FOldText);
        FSearchString.clear();
        FOffer.clear();
    }
    // Nothing typed is left to commit: the edit closes as it is.
    FOldText = text();
    FInspector->CloseEditor();
}

bool TRunTimeObjectInspectorEdit::UndoCycle()
{
    if (FCycledRow.isEmpty()) return false;
    // The marker is cleared in every case, so a second Escape never undoes again.
    const QString row = std::exchange(FCycledRow, QString());
    const std::shared_ptr<TRunTimePropertyEditor> keep = FPropertyEditor;
    // Undone only while the editor still stands on the row that was stepped.
    if (!keep || !keep->Prop(0) || keep->Prop(0)->FullName() != row) return false;
    const std::vector<int64_t> sets = std::exchange(FCycledSets, {});
    // When the step saved one whole set value per property, each set is written back as an integer
    // through the RTTI provider, skipping sets that already match. Otherwise the visual value from
    // before the step is set again for all properties.
    if (!sets.empty() && int(sets.size()) == keep->PropCount()) {
        for (int i = 0; i < keep->PropCount(); ++i) {
            auto* element = dynamic_cast<TRunTimeSetElementProperty*>(keep->Prop(i));
            TRunTimeSetProperty* set = element ? element->SetProperty() : nullptr;
            if (set && !set->Empty() && set->AsInteger() != sets[size_t(i)])
                RTTIProvider()->SetOrdProp(set->Instance(), set->PropInfo(), sets[size_t(i)]);
        }
    } else {
        keep->SetValue(FCycledFrom);
    }
    // The restored value, as the editor shows it, becomes both the text and the new base.
    if (FPropertyEditor) FOldText = FPropertyEditor->GetVisualValue();
    setText(FOldText);
    FSearchString.clear();
    FOffer.clear();
    SelectWhole();
    return true;
}

bool TRunTimeObjectInspectorEdit::Pending() const
{
    // Nothing is pending without an editor, while destroying, or when the edit or the editor is
    // read-only.
    if (!FPropertyEditor || FDestroying || isReadOnly() || IsReadOnlyEditor(FPropertyEditor.get())) return false;
    return text() != FOldText;
}

void TRunTimeObjectInspectorEdit::CommitPending()
{
    if (!Pending()) return;
    // Settling can turn the text into the whole offer or back to the typed part, which may equal
    // FOldText again, hence the second check.
    SettleOffer();
    if (text() == FOldText) return;
    try {
        CommitText();
    } catch (...) {
        // On failure the old text is shown selected with the focus back in the edit. The exception
        // goes on, so the caller can stop what triggered the commit.
        setText(FOldText);
        SelectWhole();
        if (isVisible() && isEnabled()) setFocus();
        throw;
    }
    if (FPropertyEditor) FOldText = FPropertyEditor->GetVisualValue();
}

void TRunTimeObjectInspectorEdit::DiscardPending()
{
    if (!Pending()) return;
    // Puts back the shown value without calling the editor.
    setText(FOldText);
    FSearchString.clear();
    FOffer.clear();
    SelectWhole();
}

void TRunTimeObjectInspectorEdit::ShowDropDownList(const QString& AText)
{
    TRunTimePropertyEditor* editor = FPropertyEditor.get();
    if (!FDropDownList || !editor) return;
    TRunTimeObjectInspectorDropDownList* list = FDropDownList;
    const QStringList values = EditorValues();
    // Refilled from the editor each time it opens, so the entries match the current state.
    list->clear();
    for (const QString& v : values) list->addItem(v);
    // Tall enough for at most eight entries plus two pixels of frame.
    const int listHeight = list->MeasureHeight(values);
    // The starting width spans the edit and its button, plus two.
    int startWidth = width() + 2 + (FButton ? FButton->width() : 0);
    int widest = 0;
    for (const QString& v : values) {
        const int w = list->MeasureEntryWidth(v);
        if (w > widest) widest = w + 8;
    }
    // More than eight values bring a scroll bar. Room for it is added only when the starting width
    // cannot already hold the widest entry and the bar.
    const int shown = std::min(int(values.size()), 8);
    if (shown < values.size()) {
        const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        if (startWidth < widest + scroll) widest += scroll + 4;
    }
    // Never narrower than the edit with its button.
    const int listWidth = std::max(widest, startWidth);
    QPoint topLeft(x() - 2, y() + height() + 1);
    // A wider list is aligned to the right edge of the button, or of the edit, and grows to the
    // left. Example: right edge 200 and width 250 give x = -49, and a negative screen x is then
    // clamped to 0.
    if (listWidth > startWidth) {
        const int right = FButton ? FButton->geometry().right() : geometry().right();
        topLeft.setX(right + 1 - listWidth);
    }
    QPoint global = FInspector->viewport()->mapToGlobal(topLeft);
    if (global.x() < 0) global.setX(0);
    QScreen* screen = QGuiApplication::screenAt(global);
    if (!screen) screen = QGuiApplication::primaryScreen();
    // A list that would run past the bottom of the screen's available area is placed above the
    // edit instead. It moves up by its height plus one blank entry height minus two, plus the
    // edit's height.
    if (screen && global.y() + listHeight > screen->availableGeometry().bottom() + 1)
        global.setY(global.y() - (listHeight + list->MeasureEntryHeight(QString()) - 2) - height());
    list->setGeometry(QRect(global, QSize(listWidth, listHeight)));
    // Reset so that a hide caused by a click elsewhere goes through hideEvent and gives the edit
    // its focus back.
    list->FClosing = false;
    list->show();
    list->setFocus();
    // The current row is the entry exactly equal to AText; with no match, no row is current.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == AText) {
            list->setCurrentRow(i);
            break;
        }
}

bool TRunTimeObjectInspectorEdit::HideDropDownList(bool Accept)
{
    // Tells whether a shown list was closed. The button uses this so the press that closes the
    // list does not also reopen it.
    if (!FDropDownList || !FDropDownList->isVisible()) return false;
    FDropDownList->CloseUp(Accept);
    return true;
}

void TRunTimeObjectInspectorEdit::SelectWhole()
{
    const int length = int(text().size());
    // Selects backwards from the end, leaving the caret at the start, so a long value shows its
    // beginning. Example: "Width" gives setSelection(5, -5).
    setSelection(length, -length);
}

void TRunTimeObjectInspectorEdit::ReloadAfterFailure()
{
    // Acts only while Tag is above 0. It reloads the editor's value, clears completion, selects
    // the text unless the first property is read-only, and resets Tag so it runs once.
    if (Tag <= 0 || !FPropertyEditor) return;
    FSearchString.clear();
    FOffer.clear();
    setText(FPropertyEditor->GetVisualValue());
    if (!FPropertyEditor->Prop(0)->ReadOnly()) SelectWhole();
    Tag = 0;
}

bool TRunTimeObjectInspectorEdit::event(QEvent* Event)
{
    // Escape and Enter belong to the edit (back to the old text, commit): the window's shortcuts,
    // such as an editor's Esc, must not take them first.
    if (Event->type() == QEvent::ShortcutOverride && FPropertyEditor) {
        auto* key = static_cast<QKeyEvent*>(Event);
        // The keypad modifier is ignored, so keypad Enter counts as a plain key.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            Event->accept();
            // The key press may not follow (a designer that holds the keyboard takes it): Esc acts here.
            if (key->key() == Qt::Key_Escape && !(FDropDownList && FDropDownList->isVisible())) {
                try {
                    RevertAndClose();
                } catch (...) {
                    HandleEventException();
                }
            }
            // An accepted ShortcutOverride makes Qt deliver the key as a key press instead of
            // firing a shortcut. Enter, and Escape while the list is open, then reach HandleKey.
            return true;
        }
    }
    // The edit keeps Tab for itself: it opens the search over the names.
    if (Event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(Event);
        // Tab and Backtab are handed to keyPressEvent before the default handling can use them to
        // move the focus.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    // Returning to the window reloads a value that a failure left marked through Tag.
    if (Event->type() == QEvent::WindowActivate) ReloadAfterFailure();
    return QLineEdit::event(Event);
}

QString TRunTimeObjectInspectorEdit::KeyValueOf(const QKeyEvent& Event) const
{
    // Only while nothing is typed: a text typed and not yet committed is committed by the window's keys
    // (Ctrl+S saves it, Alt+F4 asks about it) as in any row.
    if (!FPropertyEditor || IsReadOnlyEditor(FPropertyEditor.get()) || text() != FOldText) return {};
    // The editor maps the key and modifiers to a value; an empty result means the key stands for
    // none.
    return FPropertyEditor->KeyValue(Event.key(), Event.modifiers());
}

void TRunTimeObjectInspectorEdit::focusInEvent(QFocusEvent* Event)
{
    QLineEdit::focusInEvent(Event);
    // The same reload as on WindowActivate, for focus that comes back with the window.
    if (Event->reason() == Qt::ActiveWindowFocusReason) ReloadAfterFailure();
}

void TRunTimeObjectInspectorEdit::focusOutEvent(QFocusEvent* Event)
{
    // Leaving with a value offered settles it now: the edit's own handling drops the selection that
    // shows the offer.
    const bool offered = OfferPending() && Event->reason() != Qt::PopupFocusReason &&
                         Event->reason() != Qt::ActiveWindowFocusReason;
    if (offered) SettleOffer();
    QLineEdit::focusOutEvent(Event);
    // The drop-down list takes the focus while it is shown; that is not leaving.
    if (Event->reason() == Qt::PopupFocusReason || !FPropertyEditor || FDestroying) return;
    if (Event->reason() == Qt::ActiveWindowFocusReason) return;
    // Esc undoes a stepped value only right after the double-click, not once the person went elsewhere.
    FCycledRow.clear();
    // Read-only editors and unchanged text are not committed.
    if (IsReadOnlyEditor(FPropertyEditor.get()) || text() == FOldText) return;
    try {
        CommitText();
    } catch (...) {
        // After a failed commit the old text is shown and the focus is pulled back into the edit
        // before the error is reported.
        setText(FOldText);
        setFocus();
        HandleEventException();
        return;
    }
    if (FPropertyEditor) FOldText = FPropertyEditor->GetVisualValue();
}

bool TRunTimeObjectInspectorEdit::OfferPending() const
{
    // An offer is pending only when the text is the typed part followed by the rest of the offer,
    // with exactly that rest selected. Example: typed "cl" and offer "clBlack" give the text
    // "clBlack" with five characters selected from position 2. Moving the caret or typing over it
    // ends the offer.
    if (FOffer.isEmpty() || FSearchString.size() >= FOffer.size()) return false;
    return text() == FSearchString + FOffer.mid(FSearchString.size()) && hasSelectedText() &&
           selectionStart() == FSearchString.size() && selectedText().size() == FOffer.size() - FSearchString.size();
}

void TRunTimeObjectInspectorEdit::SettleOffer()
{
    // With listed values only, the whole offer is kept in the list's own letter case; otherwise
    // only the typed part stays. The offer is cleared in both cases.
    if (OfferPending()) setText(FPropertyEditor && FPropertyEditor->ListedValuesOnly() ? FOffer : FSearchString);
    FOffer.clear();
}

bool TRunTimeObjectInspectorEdit::AutoComplete(QKeyEvent* Event)
{
    // Returns false, leaving the key to the plain handling, when there is no editor, the edit is
    // read-only or the editor does not fill values in.
    if (!FPropertyEditor || isReadOnly() || !FPropertyEditor->AutoFill()) return false;
    const QString typed = Event->text();
    const bool backspace = Event->key() == Qt::Key_Backspace;
    // Only backspace and printable ASCII from 32 to 126 take part; other keys return false.
    if (!backspace && (typed.size() != 1 || typed[0].unicode() < 32 || typed[0].unicode() > 126)) return false;
    const bool offered = OfferPending();
    FOffer.clear();
    // What was typed stays as typed: the key goes into the text first, and a value of the list is only
    // offered after it (the rest selected); see SettleOffer for Enter and leaving the edit.
    if (backspace && offered) {
        // Backspace takes the offered rest away with the last typed character.
        setText(FSearchString.chopped(1));
        TextEdited(text());
    } else
        QLineEdit::keyPressEvent(Event);
    // Completion is for a text typed from its start, the caret at its end.
    FSearchString = text();
    const bool atEnd = !hasSelectedText() && cursorPosition() == text().size();
    // The first value in EditorValues order that is longer than the typed text and starts with it,
    // ignoring case, is offered. A value exactly as long as the text is never offered.
    if (FDropDownList && atEnd && !FSearchString.isEmpty())
        for (const QString& value : EditorValues())
            if (value.size() > FSearchString.size() &&
                value.left(FSearchString.size()).compare(FSearchString, Qt::CaseInsensitive) == 0) {
                FOffer = value;
                setText(FSearchString + value.mid(FSearchString.size()));
                // Selects backwards from the end to the typed length, e.g. setSelection(7, -5) for
                // "cl" in "clBlack", so the next key replaces the offered rest.
                setSelection(int(text().size()), int(FSearchString.size() - text().size()));
                return true;
            }
    int key = Event->key();
    // The key goes on to the inspector only when nothing was offered; true is returned either way,
    // so HandleKey does not insert the key again.
    FInspector->ForwardKeyDown(key, Event->modifiers());
    return true;
}

void TRunTimeObjectInspectorEdit::keyPressEvent(QKeyEvent* Event)
{
    try {
        // Exceptions from key handling are reported here and never reach Qt's event loop.
        HandleKey(Event);
    } catch (...) {
        HandleEventException();
    }
}

void TRunTimeObjectInspectorEdit::HandleKey(QKeyEvent* Event)
{
    TRunTimePropertyEditor* editor = FPropertyEditor.get();
    // Without an editor the edit behaves as a plain line edit.
    if (!editor) {
        QLineEdit::keyPressEvent(Event);
        return;
    }
    const bool listShown = FDropDownList && FDropDownList->isVisible();
    int key = Event->key();
    const bool modifierOnly = key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta;
    // Any key except Escape or a bare modifier ends the chance to undo a double-click step.
    if (key != Qt::Key_Escape && !modifierOnly) FCycledRow.clear();
    const Qt::KeyboardModifiers shift = Event->modifiers();
    auto moveList = [&](int row) {
        if (FDropDownList->count() == 0) return;
        // Steps are clamped to the list. Example: five entries, current row 2, PageDown (+7) goes
        // to row 4.
        FDropDownList->setCurrentRow(std::clamp(row, 0, FDropDownList->count() - 1));
    };
    // A key that stands for a value sets it, as Enter sets a typed one.
    if (const QString value = KeyValueOf(*Event); !value.isEmpty()) {
        HideDropDownList(false);
        FSearchString.clear();
        FOffer.clear();
        setText(value);
        CommitChangedText();
        SelectWhole();
        return;
    }
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // While the list is shown, Tab does nothing.
        if (!listShown) FInspector->ShowSearchEdit(false);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The list's current entry is taken and committed first, then any typed text is settled
        // and committed when the editor is not read-only.
        HideDropDownList(true);
        if (FPropertyEditor && !IsReadOnlyEditor(FPropertyEditor.get())) {
            SettleOffer();
            CommitChangedText();
            setFocus();
            SelectWhole();
        }
        // The inspector is told about Enter in every case, after the commit.
        FInspector->ForwardKeyDown(key, shift);
        return;
    case Qt::Key_Escape: {
        // The inspector is kept in a local before closing, so the forward below does not go
        // through a member of the edit after CloseEditor.
        TRunTimeCustomObjectInspector* inspector = FInspector;
        if (listShown) HideDropDownList(false);
        else RevertAndClose();
        inspector->ForwardKeyDown(key, shift);
        return;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (!listShown) break;
        // A page in the list is seven entries.
        moveList(FDropDownList->currentRow() + (key == Qt::Key_PageUp ? -7 : 7));
        return;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (!listShown) break;
        moveList(key == Qt::Key_Home ? 0 : FDropDownList->count() - 1);
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Left and right move in the list only when there is a row to move to. At either end they
        // fall through to the edit's own caret movement.
        if (listShown && FDropDownList->count() > 0) {
            const int row = FDropDownList->currentRow() + (key == Qt::Key_Left ? -1 : 1);
            if (row >= 0 && row < FDropDownList->count()) {
                FDropDownList->setCurrentRow(row);
                return;
            }
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (listShown) {
            moveList(FDropDownList->currentRow() + (key == Qt::Key_Up ? -1 : 1));
            return;
        }
        {
            // Without the list, up and down select the neighbouring row. The focus goes to the
            // inspector first, even at the first or last row where no other row is selected.
            const int row = FInspector->ItemIndex() + (key == Qt::Key_Up ? -1 : 1);
            TRunTimeCustomObjectInspector* inspector = FInspector;
            inspector->setFocus();
            if (row >= 0 && row < inspector->ItemCount()) inspector->SelectRow(row);
        }
        return;
    default: break;
    }
    // Undo and redo take back typing first, as in any edit; with nothing typed to take back, they go
    // on to the inspector's owner (the step of the editor the values belong to).
    const bool undo = Event->matches(QKeySequence::Undo), redo = Event->matches(QKeySequence::Redo);
    // Undo with an empty Qt undo history but a changed text means the text came from completion.
    if (undo && !isUndoAvailable() && text() != FOldText) {
        // Completion put whole values in, which the edit's own history does not hold: back to the
        // value shown before typing.
        setText(FOldText);
        FSearchString.clear();
        FOffer.clear();
        SelectWhole();
        return;
    }
    // With nothing of its own to take back, undo or redo is passed to the inspector.
    if ((undo && !isUndoAvailable()) || (redo && !isRedoAvailable())) {
        FInspector->ForwardKeyDown(key, shift);
        return;
    }
    if (undo || redo) {
        QLineEdit::keyPressEvent(Event);
        return;
    }
    if (AutoComplete(Event)) return;
    QLineEdit::keyPressEvent(Event);
    // Keys that only move the caret stay in the edit; every other key is passed to the inspector
    // after the edit has handled it.
    if (key != Qt::Key_PageUp && key != Qt::Key_PageDown && key != Qt::Key_Home && key != Qt::Key_End &&
        key != Qt::Key_Left && key != Qt::Key_Right)
        FInspector->ForwardKeyDown(key, shift);
}

void TRunTimeObjectInspectorEdit::keyReleaseEvent(QKeyEvent* Event)
{
    QLineEdit::keyReleaseEvent(Event);
    int key = Event->key();
    // A key code of 0 is not forwarded.
    if (key && FPropertyEditor) FInspector->ForwardKeyUp(key, Event->modifiers());
}

void TRunTimeObjectInspectorEdit::mousePressEvent(QMouseEvent* Event)
{
    // A left click in the edit closes the list without taking an entry.
    if (Event->button() == Qt::LeftButton) HideDropDownList(false);
    QLineEdit::mousePressEvent(Event);
}

void TRunTimeObjectInspectorEdit::mouseDoubleClickEvent(QMouseEvent* Event)
{
    TRunTimePropertyEditor* editor = FPropertyEditor.get();
    if (Event->button() != Qt::LeftButton || !editor) {
        QLineEdit::mouseDoubleClickEvent(Event);
        return;
    }
    const TRunTimePropertyAttributes attributes = editor->GetAttributes();
    // On a read-only editor a double click does nothing at all, not even word selection.
    if (attributes.Contains(paReadOnly)) return;
    // Keeps the editor alive while Edit or the step runs, since either may replace it.
    const std::shared_ptr<TRunTimePropertyEditor> keep = FPropertyEditor;
    try {
        // Only an enumeration steps to its next value: on a list of symbols or shortcuts, where any
        // text may be typed, a double click selects the word as in any edit and changes nothing.
        if (attributes.Contains(paDialog)) editor->Edit();
        else if (CyclesOnDoubleClick(editor)) {
            // The row, the shown value and each property's whole set value are saved for
            // UndoCycle. If any property is not a set element, or its set is empty, the sets are
            // dropped and undo uses the saved text instead.
            const QString row = editor->Prop(0) ? editor->Prop(0)->FullName() : QString();
            const QString before = editor->GetVisualValue();
            std::vector<int64_t> sets;
            for (int i = 0; i < editor->PropCount(); ++i) {
                auto* element = dynamic_cast<TRunTimeSetElementProperty*>(editor->Prop(i));
                TRunTimeSetProperty* set = element ? element->SetProperty() : nullptr;
                if (!set || set->Empty()) {
                    sets.clear();
                    break;
                }
                sets.push_back(set->AsInteger());
            }
            CycleValue();
            // Recorded only after the step succeeded; a throwing step leaves nothing to undo.
            FCycledRow = row;
            FCycledFrom = before;
            FCycledSets = std::move(sets);
        } else
            QLineEdit::mouseDoubleClickEvent(Event);
    } catch (...) {
        HandleEventException();
    }
}

// ---------------------------------------------------------------------------------------------------
// Button

TRunTimeObjectInspectorButton::TRunTimeObjectInspectorButton(TRunTimeObjectInspectorEdit* AOwner,
                                                             TRunTimePropertyEditor* AEditor)
    : QWidget(AOwner->parentWidget()), FOwner(AOwner), FPropertyEditor(AEditor)
{
    // The button's parent is the edit's parent, so it sits beside the edit in the viewport.
    setCursor(Qt::ArrowCursor);
}

void TRunTimeObjectInspectorButton::SetDown(bool Value)
{
    // Repaints only when the state changes.
    if (FDown == Value) return;
    FDown = Value;
    update();
}

void TRunTimeObjectInspectorButton::DoClick()
{
    // Keeps the editor alive while the list opens or Edit runs. With a list, it opens with the
    // current text as its current entry; otherwise the editor's dialog is opened.
    const std::shared_ptr<TRunTimePropertyEditor> keep = FOwner->SharedEditor();
    if (FOwner->DropDownList()) FOwner->ShowDropDownList(FOwner->text());
    else if (FPropertyEditor) FPropertyEditor->Edit();
}

void TRunTimeObjectInspectorButton::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton) return;
    // A press that closes an open list does only that; FPressed stays false, so the release does
    // nothing.
    if (FOwner->HideDropDownList(false)) return;
    SetDown(true);
    FPressed = true;
}

void TRunTimeObjectInspectorButton::mouseMoveEvent(QMouseEvent* Event)
{
    // Dragging out of the button raises it and dragging back in lowers it again; only a release
    // while it is down clicks.
    if (FPressed) SetDown(rect().contains(Event->position().toPoint()));
}

void TRunTimeObjectInspectorButton::mouseReleaseEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton || !FPressed) return;
    FPressed = false;
    const bool wasDown = FDown;
    SetDown(false);
    if (!wasDown) return;
    try {
        DoClick();
    } catch (...) {
        HandleEventException();
    }
}

// A double click opens the list directly. ShowDropDownList returns at once when there is no list,
// so a dialog button ignores double clicks.
void TRunTimeObjectInspectorButton::mouseDoubleClickEvent(QMouseEvent*)
{
    SetDown(false);
    FPressed = false;
    try {
        FOwner->ShowDropDownList(FOwner->text());
    } catch (...) {
        HandleEventException();
    }
}

void TRunTimeObjectInspectorButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = rect();
    option.state |= FDown ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, this);
    if (!FPropertyEditor) return;
    const TRunTimePropertyAttributes attributes = FPropertyEditor->GetAttributes();
    if (attributes.Contains(paValueList)) {
        QStyleOption arrow;
        arrow.initFrom(this);
        // The arrow is inset three pixels on each side.
        arrow.rect = rect().adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);
    } else if (attributes.Contains(paDialog)) {
        // The image is centred and moves one pixel right and down while the button is pressed.
        if (const QImage* ellipsis = FindDesignBitmap(QStringLiteral("DESIGN_EDIT_ELIPSIS")))
            painter.drawImage((width() - ellipsis->width()) / 2 + (FDown ? 1 : 0),
                               (height() - ellipsis->height()) / 2 + (FDown ? 1 : 0), *ellipsis);
    }
}

// ---------------------------------------------------------------------------------------------------
// Drop-down list

TRunTimeObjectInspectorDropDownList::TRunTimeObjectInspectorDropDownList(TRunTimeObjectInspectorEdit* AOwner,
                                                                         TRunTimePropertyEditor* AEditor)
    : QListWidget(nullptr), FOwner(AOwner), FPropertyEditor(AEditor)
{
    // The list has no parent and is a top-level popup; its lifetime follows the edit through the
    // destroyed connection below.
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    // Entries may differ in size, as measured by the editor.
    setUniformItemSizes(false);
    setItemDelegate(new TDropDownDelegate(this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Deleted with the edit when it is not deleted before.
    connect(AOwner, &QObject::destroyed, this, &QObject::deleteLater);
    hide();
}

int TRunTimeObjectInspectorDropDownList::MeasureEntryHeight(const QString& Value)
{
    // The base height is the font height plus two, which the editor may change. A null string
    // skips the editor; this is used for the empty list and for the offset when the list flips
    // above the edit.
    int h = fontMetrics().height() + 2;
    if (FPropertyEditor && !Value.isNull()) FPropertyEditor->ListMeasureHeight(Value, MeasureCanvas(), h);
    return h;
}

int TRunTimeObjectInspectorDropDownList::MeasureEntryWidth(const QString& Value)
{
    // The base width is the text's advance in the list's font, which the editor may change.
    int w = fontMetrics().horizontalAdvance(Value);
    if (FPropertyEditor) FPropertyEditor->ListMeasureWidth(Value, MeasureCanvas(), w);
    return w;
}

QPainter& TRunTimeObjectInspectorDropDownList::MeasureCanvas()
{
    // The painter on the scratch device is made once and reused; its font is set on each call so
    // font changes take effect.
    if (!FMeasureCanvas) FMeasureCanvas = std::make_unique<QPainter>(&FScratch);
    FMeasureCanvas->setFont(font());
    return *FMeasureCanvas;
}

int TRunTimeObjectInspectorDropDownList::MeasureHeight(const QStringList& Values)
{
    // An empty list is one blank entry tall, plus the frame.
    if (Values.isEmpty()) return MeasureEntryHeight(QString()) + 2;
    // Only the first eight entries count. Example: ten values of 16 pixels give 8 × 16 + 2 = 130.
    const int rows = std::min(int(Values.size()), 8);
    int h = 0;
    for (int i = 0; i < rows; ++i) h += MeasureEntryHeight(Values[i]);
    return h + 2;
}

void TRunTimeObjectInspectorDropDownList::CloseUp(bool Accept)
{
    // FClosing is held around the hide so hideEvent does not move the focus; the popup is gone
    // before any commit runs.
    FClosing = true;
    hide();
    FClosing = false;
    TRunTimeObjectInspectorEdit* edit = FOwner;
    // An entry is taken only when accepted, with a current item and an editor.
    if (Accept && currentItem() && FPropertyEditor) {
        const QString remembered = edit->text();
        edit->setText(currentItem()->text());
        const std::shared_ptr<TRunTimePropertyEditor> keep = edit->SharedEditor();
        TRunTimePropertyEditor* editor = FPropertyEditor;
        try {
            // CommitText gives the per-instance rollback. On failure the text from before the pick
            // comes back and the exception goes on.
            edit->CommitText();
        } catch (...) {
            edit->setText(remembered);
            throw;
        }
        // The editor may have been replaced by the commit; only the current one is told.
        if (edit->PropertyEditor() == editor) editor->Modified();
    }
    // The text is selected and the edit refocused only when it can take the focus, is not being
    // destroyed and is visible.
    if (edit->focusPolicy() != Qt::NoFocus && !edit->Destroying() && edit->isVisible()) {
        edit->FSearchString.clear();
        edit->FOffer.clear();
        edit->SelectWhole();
        edit->setFocus();
    }
}

void TRunTimeObjectInspectorDropDownList::keyPressEvent(QKeyEvent* Event)
{
    // The list keeps the keyboard while it is shown; the edit decides what keys do.
    FOwner->keyPressEvent(Event);
}

void TRunTimeObjectInspectorDropDownList::mouseReleaseEvent(QMouseEvent* Event)
{
    // The base class handles the release first, so the current item is already the entry under the
    // mouse.
    QListWidget::mouseReleaseEvent(Event);
    if (Event->button() != Qt::LeftButton) return;
    try {
        // A release inside the list takes the current entry; a release outside only closes it.
        CloseUp(rect().contains(Event->position().toPoint()));
    } catch (...) {
        HandleEventException();
    }
}

void TRunTimeObjectInspectorDropDownList::hideEvent(QHideEvent* Event)
{
    QListWidget::hideEvent(Event);
    // Closed by a click elsewhere: nothing is taken, the edit gets the focus back.
    if (!FClosing && FOwner && FOwner->isVisible() && !FOwner->Destroying()) FOwner->setFocus();
}

// ---------------------------------------------------------------------------------------------------
// Search edit

TRunTimeObjectInspectorSearchEdit::TRunTimeObjectInspectorSearchEdit(TRunTimeCustomObjectInspector* AOwner)
    : QLineEdit(AOwner->viewport()), FObjectInspector(AOwner)
{
    // The search edit is read-only and lets mouse events through, so clicks reach the rows below.
    // Its background takes the inspector's window colour.
    setReadOnly(true);
    setFrame(false);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, AOwner->palette().color(QPalette::Window));
    setPalette(pal);
}

bool TRunTimeObjectInspectorSearchEdit::event(QEvent* Event)
{
    if (Event->type() == QEvent::KeyPress) {
        // Every key press, Tab and Backtab included, goes to keyPressEvent instead of the default
        // handling that would move the focus.
        keyPressEvent(static_cast<QKeyEvent*>(Event));
        return true;
    }
    return QLineEdit::event(Event);
}

void TRunTimeObjectInspectorSearchEdit::keyPressEvent(QKeyEvent* Event)
{
    TRunTimeCustomObjectInspector* inspector = FObjectInspector;
    try {
        const int key = Event->key();
        const int selected = inspector->ItemIndex();
        const int last = inspector->ItemCount() - 1;
        auto moveTo = [&](int row) {
            // Moves are clamped to the rows, and a row is selected only when it differs from the
            // current one.
            row = std::clamp(row, 0, std::max(0, last));
            if (row != selected) inspector->SelectRow(row);
            inspector->ShowSearchEdit(true);
        };
        switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter: inspector->HideSearchEdit(); return;
        case Qt::Key_Up:
        case Qt::Key_Left: moveTo(selected - 1); return;
        case Qt::Key_Down:
        case Qt::Key_Right: moveTo(selected + 1); return;
        // A page moves by the visible count minus one. Example: row 20 with 10 visible goes to 11
        // up or 29 down, and PageDown is clamped to the last row.
        case Qt::Key_PageUp: moveTo(std::max(0, selected + 1 - inspector->GetVisibleCount())); return;
        case Qt::Key_PageDown: moveTo(std::min(last, selected + inspector->GetVisibleCount() - 1)); return;
        case Qt::Key_Home: moveTo(0); return;
        case Qt::Key_End: moveTo(last); return;
        default: break;
        }
        const QString typed = Event->text();
        const bool backspace = key == Qt::Key_Backspace;
        // Only backspace and printable ASCII change the search; other keys are ignored.
        if (!backspace && (typed.size() != 1 || typed[0].unicode() < 32 || typed[0].unicode() > 126)) return;
        QString search = FSearchString;
        const bool wasEmpty = search.isEmpty();
        if (backspace) search.chop(1);
        else search += typed;
        // The current row, the new search and whether the search starts fresh are passed to
        // FindSiblingRow. With no match, the search string and the selection stay as they were, so
        // the typed character is dropped.
        const int row = inspector->FindSiblingRow(selected, search, wasEmpty);
        if (row < 0) return;
        FSearchString = search;
        inspector->SelectRow(row);
        inspector->ShowSearchEdit(false);
    } catch (...) {
        HandleEventException();
    }
}
