// The line merge: a statement whose kind's token writer declines is written by comparing the item writers'
// text of the item as read with their text of it now, and replacing in the kept text only the lines that
// changed, each keeping the script's spelling of its numbers, its columns and its comment.
#pragma once

#include "kinds/rcwriter/RcSplicePlan.h"

#include <QStringList>

#include <optional>
#include <vector>

class TResourceSymbols;

namespace rcsplice {

// The edits that make of the kept lines Kept (the statement, from line First) what the writers' text
// Now makes of their text Read: the lines that changed from Read to Now are found in Kept, in order and
// each run together (numbers compared by value, a line replaced in place keeping the spelling of its
// numbers), and only those are replaced. Nothing when a changed line is not found there.
std::optional<std::vector<TEdit>> MergeStatement(const QStringList& Kept, const QStringList& Read, const QStringList& Now, int First);

// The writers' lines with each virtual key name (VK_) that no file of the script defines written as its
// number, in the base of the statement's first number as Kept writes it: the written lines must compile.
void SpellUnknownKeyNames(QStringList& Lines, const QStringList& Kept, TResourceSymbols* Symbols);

} // namespace rcsplice
