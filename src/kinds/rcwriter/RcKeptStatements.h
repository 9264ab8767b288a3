// A removed resource's statements as the script held them: taken back before the script is saved again,
// they are written back where they stood, as they were read.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <vector>

class TCustomResourceItem;
class TCustomResourceModule;

// A run of statements that made only resources that left together, with every line between the
// statement before the run and the statement after it.
struct TRCKeptStatements {
    QString File;
    QByteArray Lines; // as read, line ends included
    struct TItem {
        QPointer<TCustomResourceItem> Item;
        QString Name;
        uint16_t Language = 0;
        QString Filename;
    };
    std::vector<TItem> Items; // the top items the statements made, as read
    // The lines of the statements before and after the run as read; none at the file's start or end.
    QByteArray Before, After;
    bool HasBefore = false, HasAfter = false;
};

// The statements of Module's script that make only some of Leaving, each as read (none where the module
// was not read from a script, or one of them was edited since).
std::vector<TRCKeptStatements> KeepRCStatements(TCustomResourceModule* Module, const std::vector<TCustomResourceItem*>& Leaving);
// Kept statements whose resources are back while the script no longer holds them (a save came between):
// the next save writes them back where they stood.
void ReturnRCStatements(TCustomResourceModule* Module, const std::vector<TRCKeptStatements>& Kept);

namespace rcsplice {
class TRCSplicePlan;
// The pass that writes returned statements back, each where the statements around it still stand
// together with the lines between them (the rest of the kept lines), and its resources as read.
void SpliceKeptStatements(TRCSplicePlan& Plan);
} // namespace rcsplice
