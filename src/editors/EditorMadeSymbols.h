// The symbols an editor's steps made (an ID typed as a new name makes its symbol), so that its undo takes
// them back with the step and its redo makes them again.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>

class TCustomResourceModule;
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
    // A state being restored names Name: a made symbol taken back is made again, with its text and file;
    // nullptr for any other name.
    TResourceSymbol* Remake(TCustomResourceModule* Module, const QString& Name);
    void Clear();

private:
    struct TMade {
        QPointer<TResourceSymbol> Symbol; // null while taken back
        QString Name;
        QString Literal;
        QPointer<TResourceSymbolFile> File;
    };
    QList<TMade> FMade;
    int FCountBefore = -1;
    QPointer<TResourceSymbol> FLastBefore;
};
