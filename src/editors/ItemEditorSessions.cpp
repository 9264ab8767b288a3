/*
 * Keeps one session per item and editor kind in a process-wide map keyed by the item pointer and
 * the editor name. Each new session starts with its own undo manager, linked-items state and
 * made-symbols record. The first session made for an item connects to the item's destroyed signal,
 * which drops all of that item's sessions at once.
 */
#include "ItemEditorSessions.h"

#include "EditorMadeSymbols.h"
#include "model/koResourcesItem.h"
#include "shell/EditorUndoActions.h"
#include "shell/koUndoService.h"

#include <map>
#include <utility>

namespace {

using TSessionKey = std::pair<const QObject*, QString>;

std::map<TSessionKey, std::shared_ptr<TItemEditorSession>>& Sessions()
{
    static std::map<TSessionKey, std::shared_ptr<TItemEditorSession>> sessions;
    return sessions;
}

std::shared_ptr<TItemEditorSession> NewSession()
{
    auto session = std::make_shared<TItemEditorSession>();
    session->Undo = std::make_shared<TCustomUndoManager>();
    session->Linked = std::make_shared<TLinkedItemsState>();
    session->MadeSymbols = std::make_shared<TEditorMadeSymbols>();
    return session;
}

} // namespace

std::shared_ptr<TItemEditorSession> ItemEditorSession(TCustomResourceItem* Item, const QString& Editor)
{
    if (!Item) return NewSession();
    auto& sessions = Sessions();
    const TSessionKey key{Item, Editor};
    if (auto found = sessions.find(key); found != sessions.end()) return found->second;
    // Keys sort by item first, and an empty name sorts before any other. So lower_bound with an
    // empty name lands on the item's first entry, and reaching another item or the end means no
    // session exists for this item yet.
    const auto others = sessions.lower_bound({Item, QString()});
    const bool first = others == sessions.end() || others->first.first != Item;
    auto session = NewSession();
    sessions.emplace(key, session);
    // An editor still showing the item when it goes keeps its own reference.
    if (first)
        QObject::connect(Item, &QObject::destroyed, [Item] {
            auto& all = Sessions();
            // Erasing returns the next entry, so the loop walks and removes exactly the run of
            // keys for this item.
            for (auto it = all.lower_bound({Item, QString()}); it != all.end() && it->first.first == Item;) it = all.erase(it);
        });
    return session;
}
