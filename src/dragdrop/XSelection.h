// The bytes another X program offers under a type on a selection, read on a connection of our own. Qt's X
// layer lists some types under other names and gives no bytes for them (a browser's titled link arrives
// as text/uri-list, without its title); this reads them as the owner offers them.
#pragma once

#include <QByteArray>

#include <optional>

// The selection's bytes in the type Target (atom names such as "text/x-moz-url" on "XdndSelection" or
// "CLIPBOARD"); nothing when the program does not run on X, nobody owns the selection, the owner refuses
// the type or does not answer within TimeoutMs, or sends the bytes in pieces (links are small).
std::optional<QByteArray> ReadXSelection(const QByteArray& Selection, const QByteArray& Target, int TimeoutMs = 1000);
