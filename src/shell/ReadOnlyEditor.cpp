/*
 * Installs one event filter object on the editor, on every descendant widget and object, and on
 * every action, and follows children and actions added later. Each widget is quieted (read-only,
 * no cell editors, greyed, no drops) when it is first watched, on focus and on show. Each input
 * event is then judged by the widget's role: text, item view, browse (headers, tab bars, scroll
 * bars, splitters and what they hold), or other input. Navigation, copy and select-all keys pass.
 * Other keys, drops, input-method text and most clicks are swallowed.
 */
#include "ReadOnlyEditor.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QChildEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitterHandle>
#include <QTabBar>
#include <QTextEdit>

namespace {

enum class TWidgetRole { Text, Items, Browse, Input };

// Events arrive on a view's viewport, but the role belongs to the view itself; any other widget
// gives null.
QWidget* ScrollAreaOf(QWidget* Widget)
{
    auto* area = qobject_cast<QAbstractScrollArea*>(Widget ? Widget->parentWidget() : nullptr);
    return area && area->viewport() == Widget ? area : nullptr;
}

// A header view is also a QAbstractItemView, so it is tested first to be Browse rather than Items.
// The walk up the parents makes, for example, a tab bar's scroll buttons Browse too.
TWidgetRole RoleOf(QWidget* Widget)
{
    QWidget* owner = ScrollAreaOf(Widget);
    if (!owner) owner = Widget;
    if (qobject_cast<QLineEdit*>(owner) || qobject_cast<QTextEdit*>(owner) || qobject_cast<QPlainTextEdit*>(owner))
        return TWidgetRole::Text;
    if (qobject_cast<QHeaderView*>(owner)) return TWidgetRole::Browse;
    if (qobject_cast<QAbstractItemView*>(owner)) return TWidgetRole::Items;
    // Page tabs, scroll bars and splitters move about the editor, and their buttons with them.
    for (QWidget* w = owner; w; w = w->parentWidget())
        if (qobject_cast<QTabBar*>(w) || qobject_cast<QScrollBar*>(w) || qobject_cast<QSplitterHandle*>(w)) return TWidgetRole::Browse;
    return TWidgetRole::Input;
}

bool IsCopyOrSelect(QKeyEvent* Key) { return Key->matches(QKeySequence::Copy) || Key->matches(QKeySequence::SelectAll); }

// Tab and Backtab always pass, so that focus can leave the editor. Copy and Select All pass for
// every role.
bool IsNavigation(QKeyEvent* Key, TWidgetRole Role)
{
    switch (Key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // A list's or a canvas's keys may move or add elements: only a text's move the cursor alone.
        return Role == TWidgetRole::Text || Role == TWidgetRole::Browse;
    default:
        return IsCopyOrSelect(Key);
    }
}

class TReadOnlyFilter : public QObject {
public:
    // The filter is a child of Editor and is deleted with it.
    explicit TReadOnlyFilter(QWidget* Editor) : QObject(Editor) { Watch(Editor); }

    void Watch(QObject* Object)
    {
        // Because the filter is itself a child of Editor, it shows up in Editor's children and
        // must not filter itself.
        if (!Object || Object == this) return;
        Object->installEventFilter(this);
        if (auto* widget = qobject_cast<QWidget*>(Object)) {
            Quiet(widget);
            for (QAction* action : widget->actions()) action->installEventFilter(this);
        }
        // This recursion covers the tree as it stands now; widgets added later arrive through
        // ChildAdded.
        for (QObject* child : Object->children()) Watch(child);
    }

protected:
    bool eventFilter(QObject* Object, QEvent* Event) override
    {
        // The editor's own shortcuts (Insert, Ctrl+Delete) act as its buttons do.
        if (qobject_cast<QAction*>(Object)) return Event->type() == QEvent::Shortcut;
        auto* widget = qobject_cast<QWidget*>(Object);
        switch (Event->type()) {
        case QEvent::ChildAdded:
            // A new child is watched with its whole subtree. Settings an editor makes after adding
            // a widget are undone again because Quiet runs on FocusIn and Show.
            Watch(static_cast<QChildEvent*>(Event)->child());
            return false;
        case QEvent::ActionAdded:
            static_cast<QActionEvent*>(Event)->action()->installEventFilter(this);
            return false;
        case QEvent::FocusIn:
        case QEvent::Show:
            if (widget) Quiet(widget);
            return false;
        default:
            break;
        }
        // Objects other than widgets and actions are never blocked past this point.
        if (!widget) return false;
        const TWidgetRole role = RoleOf(widget);
        switch (Event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(Event);
            if (IsNavigation(key, role)) return false;
            // Not taken here: the window's own shortcuts (Save, Undo) still act.
            if (Event->type() == QEvent::ShortcutOverride) key->ignore();
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(Event);
            // A middle click pastes the selection on X11.
            if (mouse->button() == Qt::MiddleButton || (mouse->buttons() & Qt::MiddleButton)) return role != TWidgetRole::Browse;
            if (role == TWidgetRole::Text || role == TWidgetRole::Browse) return false;
            // A list's rows are chosen by a click; a double-click would edit one.
            if (role == TWidgetRole::Items) return Event->type() == QEvent::MouseButtonDblClick;
            // Buttons, combo boxes and other Input widgets get no mouse events at all.
            return true;
        }
        case QEvent::Wheel:
            // The wheel would change the value of a combo box, spin box or slider, so it is
            // swallowed there. Scroll bars and views still scroll.
            return qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
                   (qobject_cast<QAbstractSlider*>(widget) && !qobject_cast<QScrollBar*>(widget));
        case QEvent::ContextMenu:
            // Only text widgets keep their context menu.
            return role != TWidgetRole::Text;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        // Drops and input-method text would insert content, so they are always swallowed.
        case QEvent::InputMethod:
            return true;
        default:
            return false;
        }
    }

private:
    // What shows that it takes nothing: texts read-only, lists that open no cell editor, buttons and
    // choices greyed. The filter refuses input whatever an editor sets again later.
    static void Quiet(QWidget* Widget)
    {
        // Text and spin boxes stay enabled so their content can still be selected and copied; item
        // views lose cell editing and drag and drop.
        if (auto* edit = qobject_cast<QLineEdit*>(Widget)) {
            edit->setReadOnly(true);
        } else if (auto* text = qobject_cast<QTextEdit*>(Widget)) {
            text->setReadOnly(true);
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(Widget)) {
            plain->setReadOnly(true);
        } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(Widget)) {
            spin->setReadOnly(true);
        } else if (auto* view = qobject_cast<QAbstractItemView*>(Widget)) {
            view->setEditTriggers(QAbstractItemView::NoEditTriggers);
            view->setDragDropMode(QAbstractItemView::NoDragDrop);
        } else if (RoleOf(Widget) == TWidgetRole::Input &&
                   (qobject_cast<QAbstractButton*>(Widget) || qobject_cast<QComboBox*>(Widget) || qobject_cast<QAbstractSlider*>(Widget))) {
            // Buttons, combo boxes and sliders are greyed only in the Input role, so tab bar
            // buttons and scroll bars keep working.
            Widget->setEnabled(false);
        }
        Widget->setAcceptDrops(false);
    }
};

} // namespace

void MakeEditorReadOnly(QWidget* Editor)
{
    // A null Editor does nothing; otherwise the editor owns the new filter.
    if (Editor) new TReadOnlyFilter(Editor);
}
