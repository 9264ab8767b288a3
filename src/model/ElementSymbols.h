// The symbols an item's elements (controls, commands, strings) are bound to, taken before its elements
// are made anew and given back after, so that the names stay where the numbers do.
#pragma once

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

class TCustomResourceItem;

using TElementSymbols = std::vector<std::pair<int32_t, QString>>;

// Each bound number of Item's elements once with its symbol's name, in the order of the symbols (the order
// a compiler's symbol data gives).
TElementSymbols ElementSymbols(const TCustomResourceItem* Item);
// Binds Dest's elements with those numbers to those names.
void BindElementSymbols(TCustomResourceItem* Dest, const TElementSymbols& Bound);
