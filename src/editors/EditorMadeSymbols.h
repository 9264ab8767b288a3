// The symbols an editor's steps made (an ID typed as a new name makes its symbol), so that its undo takes
// them back with the step and its redo makes them again.
#pragma once

#include <QList>
#include <QPointer>
#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class TCustomResourceItem;
class TCustomResourceModule;
class TStream;
class TResourceSymbol;
class TResourceSymbolFile;

class TEditorMadeSymbols {
public:
    // Around each step of the editor: symbols added to the table between the two were made by the step.
    void StepStarts(TCustomResourceModule* Module);
    void StepEnded(TCustomResourceModule* Module);
    // After an undo or redo: the made symbols that nothing refers to any more leave the table (a header
    // written later does not define them).
    void TakeBackUnused(TCustomResourceModule* Module);
    // A state being restored names Name: a made symbol taken back is made again, with its text and file
    // (where steps made that name for several values, the one of Value, the value the state gives the
    // element); nullptr for any other name.
    TResourceSymbol* Remake(TCustomResourceModule* Module, const QString& Name, std::optional<int32_t> Value = std::nullopt);
    void Clear();

private:
    struct TMade {
        QPointer<TResourceSymbol> Symbol; // null while taken back
        QString Name;
        QString Literal;
        QPointer<TResourceSymbolFile> File;
        // The designer's counter the step moved past the symbol's value, which goes back with it to the
        // value it had before the step.
        QString Counter;
        QString CounterBefore;
    };
    QList<TMade> FMade;
    // The table as the step started (each symbol's name, and a counter's value); only compared with,
    // never followed.
    QHash<const TResourceSymbol*, QString> FBefore;
    QHash<QString, QString> FCountersBefore;
    bool FStarted = false;
};

// A text in an editor's undo state: its length, then its UTF-16 units.
void WriteStateText(TStream& Stream, const QString& Text);
QString ReadStateText(TStream& Stream);

// The item's own name in the undo state of an editor whose steps include renames (a name typed in the
// pane that became a new symbol): the step is taken back with its name and symbol.
void WriteItemName(TStream& Stream, TCustomResourceItem& Item);
// Reads what WriteItemName wrote, before anything changes; Apply then gives the item that name again
// where it has another. A symbol that is gone is asked of Missing (the editor's made symbols), else the
// item takes the symbol's value as it was.
struct TItemName {
    QString Symbol;
    QString Value;
    void Apply(TCustomResourceItem& Item, const std::function<TResourceSymbol*(const QString&)>& Missing) const;
};
TItemName ReadItemName(TStream& Stream);
