// The menu bar's model: a tree of action clients, each bound to one entry of a menu resource. The bar
// shows the clients; the menu view fills them from the entries and writes edits back into them.
#pragma once

#include "platform/ShortCuts.h"

#include <QString>

#include <memory>
#include <vector>

class TActionClientsEx;
class TActionManagerEx;
class TResourceMenuItem;

// Caption of a client made on the bar, and of the entry it becomes.
extern const char* const SNewMenuClient;
// The caption that marks a separator client.
extern const char* const SSeparatorCaption;

class TActionClientItemEx {
public:
    // The caption is "New item"; a client made below another takes nothing else of it (the parent's
    // context items are the platform's, and there are none here).
    explicit TActionClientItemEx(TActionClientsEx* Collection);
    ~TActionClientItemEx();
    TActionClientItemEx(const TActionClientItemEx&) = delete;
    TActionClientItemEx& operator=(const TActionClientItemEx&) = delete;

    TActionClientsEx* Collection() const { return FCollection; }
    // The client whose sub-clients hold this one; nullptr on the bar.
    TActionClientItemEx* ParentItem() const;
    int Index() const;
    // Moves the client within its collection.
    void SetIndex(int Value);

    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& Value) { FCaption = Value; }
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut Value) { FShortCut = Value; }
    bool Default() const { return FDefault; }
    void SetDefault(bool Value) { FDefault = Value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    bool Separator() const { return FCaption == QLatin1String(SSeparatorCaption); }
    // A command the client runs; separators have none.
    bool HasAction() const { return FHasAction; }
    void SetHasAction(bool Value) { FHasAction = Value; }

    // The bound entry (not owned); read for the checked and enabled states each time they are shown.
    TResourceMenuItem* Item() const { return FItem; }
    void SetItem(TResourceMenuItem* Value) { FItem = Value; }
    bool Checked() const;
    bool Enabled() const;

    // The sub-clients, made on first use.
    TActionClientsEx* Items();
    bool HasItems() const;
    // A pop-up: it has sub-clients, or its entry is a pop-up without entries (its menu opens empty).
    bool IsPopup() const { return FPopup || HasItems(); }
    void SetPopup(bool Value) { FPopup = Value; }
    // True when Client is this one or lies below it.
    bool Contains(const TActionClientItemEx* Client) const;

private:
    friend class TActionClientsEx;
    TActionClientsEx* FCollection;
    std::unique_ptr<TActionClientsEx> FItems;
    QString FCaption;
    TShortCut FShortCut;
    bool FDefault = false;
    bool FVisible = true;
    bool FHasAction = false;
    bool FPopup = false;
    TResourceMenuItem* FItem = nullptr;
};

// An ordered collection of clients: the bar's, or the sub-clients of one client.
class TActionClientsEx {
public:
    TActionClientsEx(TActionManagerEx* Manager, TActionClientItemEx* ParentItem);
    ~TActionClientsEx();
    TActionClientsEx(const TActionClientsEx&) = delete;
    TActionClientsEx& operator=(const TActionClientsEx&) = delete;

    TActionManagerEx* Manager() const { return FManager; }
    TActionClientItemEx* ParentItem() const { return FParentItem; }
    int Count() const { return int(FItems.size()); }
    TActionClientItemEx* operator[](int Index) const;
    int IndexOf(const TActionClientItemEx* Client) const;
    TActionClientItemEx* Add() { return Insert(Count()); }
    TActionClientItemEx* Insert(int Index);
    void Move(int OldIndex, int NewIndex);
    // Deletes a client with its sub-clients. In design mode the entries bound to them are freed too
    // (sub-entries first, last first), under the menu item's update lock: the write-back that follows
    // reports the whole edit once.
    void Delete(int Index);
    // Takes a client out (the caller owns it) and puts one in: a client moved between collections
    // keeps its entry.
    std::unique_ptr<TActionClientItemEx> Extract(int Index);
    void Adopt(std::unique_ptr<TActionClientItemEx> Client, int Index);
    // Deletes every client; never frees an entry.
    void Clear();

private:
    TActionManagerEx* FManager;
    TActionClientItemEx* FParentItem;
    std::vector<std::unique_ptr<TActionClientItemEx>> FItems;
};

// Holds the bar's clients and whether the bar is being designed.
class TActionManagerEx {
public:
    TActionManagerEx();
    ~TActionManagerEx();
    TActionClientsEx* Items() const { return FItems.get(); }
    bool DesignMode() const { return FDesignMode; }
    void SetDesignMode(bool Value) { FDesignMode = Value; }
    // Every client, depth first in order: a client before its sub-clients.
    template <class F>
    static void ForEach(TActionClientsEx* Clients, const F& Visit)
    {
        for (int i = 0; i < Clients->Count(); ++i) {
            TActionClientItemEx* client = (*Clients)[i];
            Visit(client);
            if (client->HasItems()) ForEach(client->Items(), Visit);
        }
    }

private:
    std::unique_ptr<TActionClientsEx> FItems;
    bool FDesignMode = false;
};
