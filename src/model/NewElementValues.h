// The values a new element of a module may take. C code that includes the project's header sees the
// module's command IDs, a dialog's control IDs and the resources' names side by side with every name
// the header defines, so a new one must differ from all of them.
#pragma once

#include "koResourcesItem.h"

#include <QSet>

#include <cstdint>

class TCustomResourceModule;
class TCustomResourceIdentifier;
class TResourceSymbol;
class TResourceSymbolFile;

class TNewElementValues {
public:
    // Element identifiers are 16-bit: 0xFFFF reads as -1, and 0 is no value of a new element.
    static constexpr int32_t Largest = 0xFFFE;

    // For a new element of Kind: the values the module's elements of that kind hold (each kind tells its
    // own, TCustomResourceItem::AddIdentifierValuesInUse) and those of the project's symbols; a command
    // also skips the dialogs' control IDs and a control the commands, which a program tells apart by
    // value alone.
    TNewElementValues(TCustomResourceModule& Module, TResourceIdentifierCounter Kind);
    // For the number of a new resource of ResourceType: the numbers the module's other resources of
    // that type are named by and, for a resource that is no member of a group, the project's symbols.
    TNewElementValues(TCustomResourceModule& Module, const TResourceIdent& ResourceType,
                      const TCustomResourceItem* Except);
    // For a new element of a kind whose values the caller gathers (a string's ID: the strings of every
    // table of the module): Held and the project's symbols; Held alone without a module.
    TNewElementValues(TCustomResourceModule* Module, const QSet<int32_t>& Held);

    bool Taken(int32_t Value) const { return FTaken.contains(Value); }
    // AboveHighest climbs above the highest of Values (still skipping every value taken), not of the
    // values the module's elements hold.
    void ClimbAbove(const QSet<int32_t>& Values) { FHeld = Values; }
    // Value as an element holds it.
    void Take(int32_t Value)
    {
        FTaken.insert(Value);
        FHeld.insert(Value);
    }
    // The first free value above the highest an element holds, at least Start (the symbols' values are
    // skipped, not climbed over: a header's commands do not lift the controls); past Largest the
    // smallest free value from Start, then from 1; 0 when every value is taken.
    int32_t AboveHighest(int32_t Start) const;
    // The smallest free value from Start up, then from 1; 0 when every value is taken.
    int32_t Lowest(int32_t Start) const;

    // The number of a resource (with its variants: the resources of its type and name) that a name typed
    // for it makes a symbol of: its own number where the symbol it is named by holds that number (a
    // rename keeps it) or where no other resource of its type and no symbol of the project holds it, else the item counter's next free value when the module keeps the counters, else
    // the smallest free one. 0 when none is free.
    static int32_t NumberForNamedResource(TCustomResourceModule& Module, const TCustomResourceItem& Item);

private:
    TNewElementValues() = default;
    // The numbers of the symbols of the project's own headers (not those of system headers, read-only
    // files, nor the designer's next-value counters and the hidden Windows constants).
    void TakeProjectSymbols(TCustomResourceModule& Module);

    QSet<int32_t> FTaken; // held by elements or symbols
    QSet<int32_t> FHeld;  // held by elements
};

// A name in the form the project gives its resources' symbols: "ID", capitals, "_" and more (IDD_LOGIN,
// IDR_MAINFRAME, ID_VIEW). Other names (MAINICON) stay the names of the resources themselves.
bool IsResourceSymbolName(const QString& Text);
// The symbol Name typed for Item's name makes: of the number NumberForNamedResource gives, in the project's
// main header, so that C code names the resource as the script does. Raises when no number is free.
TResourceSymbol* MakeResourceNameSymbol(TCustomResourceModule& Module, const TCustomResourceItem& Item, const QString& Name);

// A new element that is not saved until it is complete (an accelerator entry without a key) holds a value
// the designer's counter of Kind gave it; the counter goes back to it while it is not saved, where nothing
// was taken from the counter since, and moves past it again once the element is complete. Neither does
// anything in a module without that counter.
void HoldBackNewValue(TCustomResourceModule& Module, TResourceIdentifierCounter Kind, int32_t Value);
void CountHeldBackValue(TCustomResourceModule& Module, TResourceIdentifierCounter Kind, int32_t Value);

// The project's own main header, where the symbols of new elements go: in a new project, the script's
// symbols, which its first save as a script moves into a header; nullptr where the project keeps its
// symbols in no header of its own (a compiled module, a script without one).
TResourceSymbolFile* ProjectMainHeader(TCustomResourceModule& Module);
// Where a new element of Item is named: the project header that the file holding Item's statement
// includes (an included fragment reads its names from there), else the project's main header; nullptr
// where neither is the project's own, or where the first is one the program may not write now.
TResourceSymbolFile* NewElementNamesHeader(TCustomResourceModule& Module, const TCustomResourceItem* Item);
// A text as a word of a symbol name: its ASCII letters and digits in capitals ("Save &As..." is SAVEAS).
QString SymbolNameWord(const QString& Text);
// The prefix most of Names begin with, up to and including their first underscore ("IDM_"); Default
// where none has one.
QString SymbolNamePrefix(const QStringList& Names, const QString& Default);
// Binds the identifier of a new element to a symbol of the value it holds, named Name (a number added
// where another symbol has that name), in the project's main header, noted by the module as made for a
// new element. A made symbol the identifier held alone goes: the name follows what it is made from
// (a caption typed) until a save writes it. Nothing where the project has no main header, or where the
// identifier holds a symbol that was not made so.
void NameNewElementValue(TCustomResourceModule& Module, TCustomResourceIdentifier& Identifier, const QString& Name);
