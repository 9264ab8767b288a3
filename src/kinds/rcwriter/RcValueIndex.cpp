/*
 * Builds hash maps once: each statement gets a number in the order first listed, each field name a
 * number the first time it appears, and each (statement, element, field) triple its first value.
 * Find turns a statement and field into their numbers and looks up the triple. StatementHolding
 * binary-searches each statement's value array, sorted by address.
 */
#include "RcValueIndex.h"

#include "RcScriptSource.h"

#include <algorithm>
#include <functional>

TRCValueIndex::TRCValueIndex(std::span<const TRCSourceStatement* const> Statements)
{
    // Counting all values first lets FValues reserve once.
    qsizetype values = 0;
    for (const TRCSourceStatement* statement : Statements) values += qsizetype(statement->Values.size());
    FValues.reserve(values);
    FStatements.reserve(qsizetype(Statements.size()));
    for (const TRCSourceStatement* statement : Statements) {
        // A statement listed twice keeps its first number.
        if (FStatements.contains(statement)) continue;
        const int number = int(FStatements.size());
        FStatements.insert(statement, number);
        for (const rc::TValuePlace& value : statement->Values) {
            auto field = FFields.constFind(value.Field);
            if (field == FFields.cend()) field = FFields.insert(value.Field, int(FFields.size()));
            const TKey key{number, value.Element, *field};
            // A repeated key keeps its first value, so Find returns the one read first.
            if (!FValues.contains(key)) FValues.insert(key, &value);
        }
        if (!statement->Values.empty())
            FRanges.push_back({statement->Values.data(), statement->Values.data() + statement->Values.size(), statement});
    }
    // std::less<> gives pointers from separate arrays a total order, which plain < does not
    // promise.
    std::sort(FRanges.begin(), FRanges.end(), [](const TRange& A, const TRange& B) { return std::less<>()(A.Begin, B.Begin); });
}

const rc::TValuePlace* TRCValueIndex::Find(const TRCSourceStatement& Statement, const QString& Field, int Element) const
{
    const auto statement = FStatements.constFind(&Statement);
    const auto field = FFields.constFind(Field);
    if (statement == FStatements.cend() || field == FFields.cend()) return nullptr;
    return FValues.value(TKey{*statement, Element, *field}, nullptr);
}

const TRCSourceStatement* TRCValueIndex::StatementHolding(const rc::TValuePlace& Value) const
{
    // The last range starting at or before the value.
    const auto after = std::upper_bound(FRanges.begin(), FRanges.end(), &Value,
                                        [](const rc::TValuePlace* V, const TRange& R) { return std::less<>()(V, R.Begin); });
    // The value lies before every indexed array.
    if (after == FRanges.begin()) return nullptr;
    const TRange& range = *(after - 1);
    // The value may lie past this array's end, in an array that is not indexed.
    return std::less<>()(&Value, range.End) ? range.Statement : nullptr;
}
