// A value typed for a symbol that another symbol of the same kind holds (two commands, two controls, two
// strings, two resources of one type): C code that switches on both names does not compile, and the
// saved module cannot tell the two apart. The kind of a symbol is what its uses are.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

#include "model/koResourcesItem.h"

class TCustomResourceIdentifier;
class TResourceSymbol;

class TResourceMenuItem;
class TDialogResourceItemControl;

struct TSymbolValueClash {
    // The project's symbol of the same kind that holds the value; nullptr when there is no clash.
    const TResourceSymbol* Other = nullptr;
    // What uses it, as the references list names them ("Menu IDR_MAIN").
    QStringList Uses;
    // Both name a resource of one type and language: the two would be one name, which a module cannot
    // hold twice. Never taken, whatever the person answers.
    bool Refused = false;
};

// The clash Value would make for Symbol. None where the value does not change, where the symbol has no
// use that gives it a kind, where the holders are symbols of read-only files (the system's IDOK), or
// where two symbols of the project already share the value (a project that shares it on purpose).
TSymbolValueClash FindSymbolValueClash(const TResourceSymbol& Symbol, const QVariant& Value);

// The clash a new name typed for Identifier makes: the new symbol holds the identifier's value, which
// another symbol of the same kind may hold already (a menu command numbered as another command). The same
// exceptions as above; the identifier's own use does not count for the symbol it leaves.
TSymbolValueClash FindNewNameValueClash(TCustomResourceIdentifier& Identifier);

// The clash an existing Symbol typed as a menu entry's ID makes: another entry of the same menu holds
// Symbol, or another symbol of its value. None for other elements, where Identifier holds it already,
// where the symbol is a read-only file's (IDOK), where entries of the menu share it already, or where
// its value is -1.
TSymbolValueClash FindTypedSymbolClash(TCustomResourceIdentifier& Identifier, const TResourceSymbol& Symbol);

// A toolbar button given the ID another button of the same toolbar holds.
struct TToolbarButtonClash {
    // The other button's row in the toolbar's Items list, counted from 0 as the list shows it (separators
    // have rows too); -1: no clash.
    int Row = -1;
    // Its ID as the toolbar shows it: its symbol's name, else its number.
    QString ID;
};

// The button of Identifier's toolbar, other than Identifier's own, whose command is Value (a number, or
// the value of the symbol typed). None for other elements, for the value Identifier holds already, for 0
// (a separator), and where other buttons of the toolbar share the value already.
TToolbarButtonClash FindToolbarButtonClash(TCustomResourceIdentifier& Identifier, int32_t Value);

// A dialog control given the ID another control of the same dialog holds.
struct TDialogControlClash {
    TDialogResourceItemControl* Control = nullptr; // the other control; none: no clash
    QString ID;                                    // its ID as the dialog shows it: its symbol's name, else its number
};

// The control of Identifier's dialog, other than Identifier's own, whose ID is Value (a number, or the
// value of the symbol typed). None for other elements, for the value Identifier holds already, for -1 given
// to a label (statics and group boxes all may hold it), for -1 where a control that sends commands holds it
// already, and where controls of the dialog share the value already (as read). A control that sends
// commands given -1 clashes with a label that holds it.
TDialogControlClash FindDialogControlClash(TCustomResourceIdentifier& Identifier, int32_t Value);

// A menu entry given, as a number, the command another entry of the same menu holds.
struct TMenuEntryClash {
    TResourceMenuItem* Entry = nullptr; // the other entry; none: no clash
    QString ID;                         // its ID as the menu shows it: its symbol's name, else its number
};

// The entry of Identifier's menu, other than Identifier's own, whose command is Value. None for other
// elements, for the value Identifier holds already, for 0 and -1, and where entries of the menu share the
// value already.
TMenuEntryClash FindMenuEntryClash(TCustomResourceIdentifier& Identifier, int32_t Value);

// The counter a fresh value for Identifier comes from, as a new element of its kind gets one: commands and
// controls; false for other kinds.
bool NewValueCounterOf(TCustomResourceIdentifier& Identifier, TResourceIdentifierCounter& Counter);

// The question both roads ask about a clash that may be taken (No is its default answer): Value typed for
// Name, which Clash's other symbol holds.
QString SymbolValueClashQuestion(const QString& Value, const TSymbolValueClash& Clash, const QString& Name);
// The caption of the question, and of the refusal of a clash that may not be taken.
extern const char* const SValueInUseCaption;
