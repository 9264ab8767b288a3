// The check of an edit of a resource read from a script, at the moment the edit is made: an edit that the
// save could not write into the script as read (its statement, or the value, is made where the program
// does not write) is refused then, with the reason, instead of at File > Save. Where the value comes from a
// #define of the project that gives other values too, the person is asked first whether to change the
// definition (every value it gives changes with it) or only this value (written where the statement uses
// the macro); Cancel leaves the item as it was.
#pragma once

#include "model/ItemEditCheck.h"

#include <QString>

#include <functional>

class TCustomResourceItem;
class TCustomResourceModule;
class TResourceSymbol;

// Whether an edit of Item (a version or a string table) may be refused or asked about: its statement is in
// a file the program does not write, shares lines with another, or takes values from macros. Costs what
// the item's statement holds.
bool RCItemEditWatched(TCustomResourceItem* Item);
// Raises Exception with the reason when Item as it now stands cannot be written into the script it was
// read from; EAbort when the person answered the question about a shared #define with Cancel.
void CheckRCItemEdit(TCustomResourceItem* Item);

// The question about a #define that gives other values too: Text says which, and whether the definition
// can take the edit (DefinitionOffered; where it cannot, Text says why and only the edited value may
// change). Installed by the application (tests answer it in code); without it only the edited value
// changes, as a save has always written such an edit.
enum class TRCSharedDefinitionAnswer { Definition, ThisValue, Cancel };
using TRCSharedDefinitionQuestion = std::function<TRCSharedDefinitionAnswer(const QString& Text, bool DefinitionOffered)>;
TRCSharedDefinitionQuestion SetRCSharedDefinitionQuestion(TRCSharedDefinitionQuestion Question);

// Raises Exception with the reason when the Identifiers page may not give Symbol the text Text: a value
// of a resource other than an ID (a text, a version, a coordinate) takes its #define, and cannot follow
// it (the resource would keep the value read, which the saved #define no longer gives). Otherwise returns
// what gives each such value what the definition then gives, as the compiler reads it (a label's text, a
// control's width, a caption, a string): called once the symbol took Text, in the same step, so that a
// save writes the #define line alone. Costs a look at every value of the script read.
std::function<void()> CheckRCSymbolEdit(TCustomResourceModule* Module, const TResourceSymbol* Symbol, const QString& Text);

// The two as the model's edit check (SetItemEditCheck).
TItemEditCheck RCItemEditCheck();
