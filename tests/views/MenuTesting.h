// Menus written and read as short texts: "File{Open\tCtrl+O,-,Exit},Edit,Help" is a bar of three
// entries, the first with three sub-entries.
#pragma once

#include "kinds/koResourceItemMenu.h"
#include "views/koResourceViewMenuClients.h"

#include <QString>

// Adds the entries a text names to Items.
inline void AddMenuEntries(TResourceMenuItems* Items, const QString& Text, int& Pos)
{
    while (Pos < Text.size()) {
        QString caption;
        while (Pos < Text.size() && !QStringLiteral(",{}").contains(Text[Pos])) caption += Text[Pos++];
        TResourceMenuItem* entry = Items->Add();
        // As a menu read holds them: no command but the one the text would name (a new entry of a module
        // draws one).
        entry->ID()->SetOrdinalValue(0);
        entry->SetText(caption);
        if (Pos < Text.size() && Text[Pos] == QLatin1Char('{')) {
            ++Pos;
            AddMenuEntries(entry->Items(), Text, Pos);
            ++Pos; // '}'
        }
        if (Pos < Text.size() && Text[Pos] == QLatin1Char(',')) {
            ++Pos;
            continue;
        }
        return;
    }
}

inline void FillMenu(TMenuResourceItem* Menu, const QString& Text)
{
    int pos = 0;
    if (!Text.isEmpty()) AddMenuEntries(Menu->Items(), Text, pos);
}

inline QString MenuText(TResourceMenuItems* Items)
{
    QStringList parts;
    for (int i = 0; i < Items->Count(); ++i) {
        TResourceMenuItem* entry = Items->Items(i);
        QString part = entry->Separator() ? QStringLiteral("-") : entry->Text();
        if (entry->HasSubItems()) part += QLatin1Char('{') + MenuText(entry->Items()) + QLatin1Char('}');
        parts << part;
    }
    return parts.join(QLatin1Char(','));
}

inline QString ClientsText(TActionClientsEx* Clients)
{
    QStringList parts;
    for (int i = 0; i < Clients->Count(); ++i) {
        TActionClientItemEx* client = (*Clients)[i];
        QString part = client->Caption();
        if (client->HasItems()) part += QLatin1Char('{') + ClientsText(client->Items()) + QLatin1Char('}');
        parts << part;
    }
    return parts.join(QLatin1Char(','));
}

// The client at a path of indices such as "0/2"; nullptr for an empty path.
inline TActionClientItemEx* ClientAtPath(TActionClientsEx* Clients, const QString& Path)
{
    TActionClientItemEx* client = nullptr;
    if (Path.isEmpty()) return nullptr;
    for (const QString& step : Path.split(QLatin1Char('/'))) {
        client = (*Clients)[step.toInt()];
        Clients = client->Items();
    }
    return client;
}

inline QString PathOf(const TActionClientItemEx* Client)
{
    QStringList steps;
    for (; Client; Client = Client->ParentItem()) steps.prepend(QString::number(Client->Index()));
    return steps.join(QLatin1Char('/'));
}
