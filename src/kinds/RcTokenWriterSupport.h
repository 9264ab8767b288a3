// Pieces the token writers of list-like statements (menus, accelerator tables) share: a value's text
// replaced as the script spells it, numbers in the script's base and suffix, runs of option keywords
// kept in their order, and whole entry lines inserted or removed as their neighbours are indented.
#pragma once

#include "kinds/RcTokenEdits.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace rctokens {

// Value as a number spelled as Old spells its number: hexadecimal with as many digits (at least) and the
// same letter case when Old is hexadecimal, else decimal; Old's L or U suffix kept.
QString SpellNumber(uint32_t Value, const QString& Old);

// A string value (every token a literal of the source, or one macro of the script used by this element
// alone) replaced by Text spelled for the file and code page where it is written.
bool ReplaceText(TRCStatementText& Text, const rc::TValuePlace& Value, const QString& NewText, int Element);

// An ID value: Symbol when the element is bound to one (unchanged when the source names it already),
// else the number (unchanged when the value read is the same), spelled as the source spelled it.
bool ReplaceId(TRCStatementText& Text, const rc::TValuePlace* Value, const QString& Symbol, uint32_t NewValue,
               uint32_t ReadValue);

// A run of keywords made to say Words (upper case): the words it has that stay keep their place and
// the separators between them, missing ones go at its end with the separator it uses. Where the run
// was empty, After is the value the keywords follow (", " and the words are put after it); where Words
// is empty, the run and the separator before it go.
bool ReplaceKeywords(TRCStatementText& Text, const rc::TValuePlace* Run, const rc::TValuePlace& After, const QStringList& Words);

// The lines an element's tokens fill: the offset where the first one's line starts and where the line
// after its last ends (its line end included); nullopt when other tokens than blanks or a comment share
// those lines.
struct TLines {
    int File = -1;
    int Start = 0;
    int End = 0;
    QString Indent; // the blanks before the first token
};
std::optional<TLines> OwnLines(const TRCStatementText& Text, const rc::TValuePlace& Value);

// Inserts Line (without its line end) as a line of its own before Lines, or after them when After.
bool InsertLine(TRCStatementText& Text, const TLines& Lines, const QString& Line, bool After);

} // namespace rctokens
