// The values of a read script's statements found without a search: a value by its statement, element and
// field (each field's name taken to a number once), and the statement that holds a value. Made once for
// statements whose values do not change while it lives: a dialog of thousands of controls costs one pass,
// not one per control edited, asked about or saved.
#pragma once

#include "rccompiler/RcParser.h"

#include <QHash>
#include <QString>

#include <cstddef>
#include <span>
#include <vector>

struct TRCSourceStatement;

class TRCValueIndex {
public:
    explicit TRCValueIndex(std::span<const TRCSourceStatement* const> Statements);

    // Whether Statement is one of those indexed (another of the same values is not).
    bool Holds(const TRCSourceStatement& Statement) const { return FStatements.contains(&Statement); }
    // The first value read of Field of Element in Statement; null where it holds none or is not indexed.
    const rc::TValuePlace* Find(const TRCSourceStatement& Statement, const QString& Field, int Element = -1) const;
    // The statement of those indexed whose values hold Value; null for none.
    const TRCSourceStatement* StatementHolding(const rc::TValuePlace& Value) const;

private:
    struct TKey {
        int Statement;
        int Element;
        int Field;
        bool operator==(const TKey&) const = default;
        friend size_t qHash(const TKey& Key, size_t Seed) { return qHashMulti(Seed, Key.Statement, Key.Element, Key.Field); }
    };
    // A statement's values, where they lie in memory, for finding the statement of a value.
    struct TRange {
        const rc::TValuePlace* Begin;
        const rc::TValuePlace* End;
        const TRCSourceStatement* Statement;
    };
    QHash<const TRCSourceStatement*, int> FStatements;
    QHash<QString, int> FFields;
    QHash<TKey, const rc::TValuePlace*> FValues;
    std::vector<TRange> FRanges; // by Begin
};
