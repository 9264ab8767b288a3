/*
 * Builds an editor's own Undo and Redo actions and keeps their state and text in step with an undo
 * manager. It also gives such an editor what its undo needs: a provider that stores its state as
 * one length-prefixed block of bytes, a manager registered with that provider, and a writer and
 * reader for the linked items carried with each step. Write and Read share FKnown, so Read finds
 * an item that Write recorded through the same index.
 */
#include "EditorUndoActions.h"

#include "model/ItemEditCheck.h"
#include "model/koResourcesItem.h"
#include "platform/Exceptions.h"
#include "shell/koUndoService.h"
#include "shell/PlainText.h"

#include <QAction>
#include <QDataStream>
#include <QIcon>
#include <QWidget>

#include <algorithm>

TEditorUndoActions AddEditorUndoActions(QWidget* Editor, const std::function<void()>& Undo, const std::function<void()>& Redo)
{
    TEditorUndoActions actions;
    actions.Undo = new QAction(QIcon(QStringLiteral(":/res/BITMAP/EDIT_UNDO")), QStringLiteral("Undo"), Editor);
    actions.Undo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)});
    actions.Redo = new QAction(QIcon(QStringLiteral(":/res/BITMAP/EDIT_REDO")), QStringLiteral("Redo"), Editor);
    actions.Redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    // Named so that the window finds them: its Undo and Redo take the editor's step through them.
    actions.Undo->setObjectName(QString::fromLatin1(SEditorUndoAction));
    actions.Redo->setObjectName(QString::fromLatin1(SEditorRedoAction));
    // The WidgetWithChildrenShortcut context makes the keys act only while focus is in the editor
    // or one of its children.
    for (QAction* action : {actions.Undo, actions.Redo}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        Editor->addAction(action);
    }
    QObject::connect(actions.Undo, &QAction::triggered, Editor, [Undo] { GuardedCall(Undo); });
    QObject::connect(actions.Redo, &QAction::triggered, Editor, [Redo] { GuardedCall(Redo); });
    return actions;
}

void UpdateEditorUndoActions(const TEditorUndoActions& Actions, TCustomUndoManager& Manager, bool Editing)
{
    Actions.Undo->setEnabled(Editing && Manager.CanUndo());
    Actions.Redo->setEnabled(Editing && Manager.CanRedo());
    SetPlainActionText(Actions.Undo, Actions.Undo->isEnabled() ? QStringLiteral("Undo %1").arg(Manager.PeekUndo()) : QStringLiteral("Undo"));
    SetPlainActionText(Actions.Redo, Actions.Redo->isEnabled() ? QStringLiteral("Redo %1").arg(Manager.PeekRedo()) : QStringLiteral("Redo"));
}

TBytesUndoProvider::TBytesUndoProvider(std::function<QByteArray()> Save, std::function<void(const QByteArray&)> Restore)
    : FSave(std::move(Save)), FRestore(std::move(Restore))
{
}

void TBytesUndoProvider::SaveState(TStream& Stream)
{
    const QByteArray bytes = FSave();
    // The length goes first as a 64-bit count, so RestoreState knows how many bytes follow: a
    // state of 10 bytes writes 8 + 10 = 18 bytes.
    const int64_t size = bytes.size();
    Stream.Write(&size, sizeof size);
    Stream.Write(bytes.constData(), size);
}

void TBytesUndoProvider::RestoreState(TStream& Stream)
{
    int64_t size = 0;
    // A short read or a negative length leaves the editor's state as it is, and nothing partial is
    // restored.
    if (Stream.Read(&size, sizeof size) != sizeof size || size < 0) return;
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    if (Stream.Read(bytes.data(), size) != size) return;
    FRestore(bytes);
}

std::unique_ptr<TCustomUndoManager> NewEditorUndoManager(const IUndoProviderPtr& Provider, bool Editing)
{
    auto manager = std::make_unique<TCustomUndoManager>();
    manager->RegisterUndoProvider(Provider);
    if (Editing) manager->SaveState();
    return manager;
}

void TLinkedItemsState::Write(QDataStream& Out, TCustomResourceItem* Item)
{
    for (TCustomResourceItem* other : LinkedItems(Item)) {
        const TItemKept kept = KeepItem(other);
        auto known = std::find(FKnown.begin(), FKnown.end(), other);
        // Each linked item gets its index the first time it is written, and later states reuse
        // that index: an item first written at index 0 is 0 in every state after.
        if (known == FKnown.end()) known = FKnown.insert(FKnown.end(), other);
        Out << qint32(known - FKnown.begin()) << kept.Content << kept.Modified << kept.ModuleModified << kept.HadLoadedData << kept.LoadedData << quint64(kept.SaveCount);
    }
    Out << qint32(-1);
}

void TLinkedItemsState::Read(QDataStream& In)
{
    // Reads entries until the -1 end mark that Write puts last, or until the stream stops being
    // Ok.
    for (qint32 index = 0; In.status() == QDataStream::Ok;) {
        In >> index;
        if (index < 0) break;
        TItemKept kept;
        quint64 saves = 0;
        In >> kept.Content >> kept.Modified >> kept.ModuleModified >> kept.HadLoadedData >> kept.LoadedData >> saves;
        kept.SaveCount = saves;
        // FKnown holds QPointers, so an item gone since the state was written yields null here,
        // and so does an index past the end of FKnown.
        if (size_t(index) < FKnown.size()) kept.Item = FKnown[size_t(index)];
        GiveItemBack(kept, false);
    }
}
