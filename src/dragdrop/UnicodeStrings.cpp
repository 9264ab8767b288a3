/*
 * Implements the list behaviour shared by both storage kinds on top of a few primitive virtual
 * operations: count, get, put, insert, delete and clear. TUnicodeStringList supplies these from
 * its own array, and TUnicodeStringsAdapter supplies them from a borrowed QStringList. Add,
 * Exchange, Move, SetText and both Assign overloads are built only from those primitives, so they
 * work the same for either storage. Notifications go through Changing and Changed, which fire only
 * while no update is open. Bulk operations wrap their work in BeginUpdate/EndUpdate, so listeners
 * see one Changing before and one Changed after.
 */
#include "UnicodeStrings.h"

#include "platform/Format.h"
#include "platform/Streams.h"

#include <algorithm>

TUnicodeStrings::~TUnicodeStrings() = default;

void TUnicodeStrings::Error(int Index)
{
    // Error is [[noreturn]], so a failed bounds check never falls through to the storage access
    // after it.
    throw EListError(Format(QStringLiteral("List index out of bounds (%d)"), {Index}));
}

void TUnicodeStrings::Changed()
{
    // Suppressed while FUpdateCount > 0; EndUpdate sends the single deferred notification once the
    // count returns to zero.
    if (FUpdateCount == 0 && OnChange) OnChange(this);
}

void TUnicodeStrings::Changing()
{
    if (FUpdateCount == 0 && OnChanging) OnChanging(this);
}

int TUnicodeStrings::Add(const QString& S)
{
    // Appending is inserting at Count(), so the new entry's index is the old count, e.g. 3 for a
    // list of three.
    const int index = Count();
    Insert(index, S);
    return index;
}

int TUnicodeStrings::IndexOf(const QString& S) const
{
    // Scans from the end, so with duplicates the last match's index is returned; an empty list
    // gives -1.
    for (int i = Count() - 1; i >= 0; --i)
        if (Get(i) == S) return i;
    return -1;
}

void TUnicodeStrings::BeginUpdate()
{
    // Only the outermost BeginUpdate notifies; nested calls just deepen the count, and each must
    // be paired with an EndUpdate or later changes stay silent.
    if (FUpdateCount == 0) Changing();
    ++FUpdateCount;
}

void TUnicodeStrings::EndUpdate()
{
    // Decrementing before the test lets Changed see a zero count and actually fire.
    --FUpdateCount;
    if (FUpdateCount == 0) Changed();
}

void TUnicodeStrings::Exchange(int Index1, int Index2)
{
    // Both indexes are checked before the update opens, so an out-of-range index throws without
    // any notification.
    if (Index1 < 0 || Index1 >= Count()) Error(Index1);
    if (Index2 < 0 || Index2 >= Count()) Error(Index2);
    BeginUpdate();
    try {
        const QString a = Get(Index1);
        const QString b = Get(Index2);
        Put(Index1, b);
        Put(Index2, a);
    } catch (...) {
        // On failure the update is closed before rethrowing, keeping FUpdateCount balanced.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TUnicodeStrings::Move(int CurIndex, int NewIndex)
{
    // NewIndex is checked against the count before the removal, so it must already be a valid
    // position: in a list of 3, Move(0, 2) takes the first entry out and inserts it at 2, making
    // it last.
    if (CurIndex < 0 || CurIndex >= Count()) Error(CurIndex);
    if (NewIndex < 0 || NewIndex >= Count()) Error(NewIndex);
    BeginUpdate();
    try {
        const QString s = Get(CurIndex);
        Delete(CurIndex);
        Insert(NewIndex, s);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Lines are joined with CR LF and none follows the last: {"a", "b"} gives "a\r\nb", and an empty
// list gives an empty string.
QString TUnicodeStrings::Text() const
{
    QString result;
    for (int i = 0; i < Count(); ++i) {
        if (i > 0) result += QStringLiteral("\r\n");
        result += Get(i);
    }
    return result;
}

void TUnicodeStrings::SetText(const QString& Value)
{
    BeginUpdate();
    try {
        Clear();
        const qsizetype n = Value.size();
        if (n > 0) {
            // A capacity estimate of one line plus one per CR or LF, so "a\r\nb" reserves 3 slots
            // for its 2 lines; overestimating leaves only spare empty slots.
            int lines = 1;
            for (const QChar c : Value)
                if (c == u'\n' || c == u'\r') ++lines;
            SetCapacity(std::max(lines, Count()));
        }
        qsizetype i = 0;
        while (i < n) {
            const qsizetype start = i;
            while (i < n && Value[i] != QChar(0) && Value[i] != u'\r' && Value[i] != u'\n') ++i;
            Add(Value.mid(start, i - start));
            // A NUL ends the whole text; anything after it is dropped.
            if (i < n && Value[i] == QChar(0)) break;
            // CR LF, a lone CR and a lone LF each end one line, and a trailing break adds no empty
            // last line: "a\n" gives {"a"}, while "a\n\nb" gives {"a", "", "b"}.
            if (i < n && Value[i] == u'\r') ++i;
            if (i < n && Value[i] == u'\n') ++i;
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TUnicodeStrings::SaveToStream(TStream& Stream) const
{
    const QString text = Text();
    // Writes the Text() form as raw UTF-16 code units in host byte order, two bytes each, with no
    // length prefix or byte-order mark; "ab" writes 4 bytes.
    Stream.WriteBuffer(text.utf16(), text.size() * 2);
}

void TUnicodeStrings::SaveToFile(const QString& FileName) const
{
    TFileStream stream(FileName, fmCreate);
    SaveToStream(stream);
}

void TUnicodeStrings::Assign(const TUnicodeStrings& Source)
{
    // Self-assignment returns early, because Clear would otherwise empty the source before it is
    // copied.
    if (&Source == this) return;
    BeginUpdate();
    try {
        Clear();
        // For TUnicodeStringList this sizes the array to the source before the adds; the adapter
        // ignores it.
        SetCapacity(Source.Count());
        for (int i = 0; i < Source.Count(); ++i) Add(Source.Get(i));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TUnicodeStrings::Assign(const QStringList& Source)
{
    BeginUpdate();
    try {
        Clear();
        SetCapacity(int(Source.size()));
        for (const QString& s : Source) Add(s);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TUnicodeStrings::AssignTo(QStringList& Dest) const
{
    // Replaces Dest's contents rather than appending to them.
    Dest.clear();
    Dest.reserve(Count());
    for (int i = 0; i < Count(); ++i) Dest.append(Get(i));
}

// --- TUnicodeStringList ---

TUnicodeStringList::~TUnicodeStringList() = default;

// Capacity is the array's size, not a reserve, so slots from FCount up hold empty strings;
// shrinking below FCount would drop live entries.
void TUnicodeStringList::SetCapacity(int N)
{
    ATELIER_ASSERT(N >= FCount);
    FStrings.resize(N);
}

QString TUnicodeStringList::Get(int Index) const
{
    // Bounds are checked against FCount, not the array size, so a spare slot past the last entry
    // is out of range.
    if (Index < 0 || Index >= FCount) Error(Index);
    return FStrings[Index];
}

void TUnicodeStringList::Put(int Index, const QString& S)
{
    if (Index < 0 || Index >= FCount) Error(Index);
    Changing();
    FStrings[Index] = S;
    Changed();
}

void TUnicodeStringList::Grow()
{
    const int capacity = int(FStrings.size());
    // Growth steps are 4 slots while the capacity is at most 8, then 16 up to 64, then a quarter
    // of the capacity; from empty: 0→4→8→12→28→44→60→76→95.
    const int delta = capacity > 64 ? capacity / 4 : capacity > 8 ? 16 : 4;
    SetCapacity(capacity + delta);
}

void TUnicodeStringList::Insert(int Index, const QString& S)
{
    // Index may equal FCount, which appends.
    if (Index < 0 || Index > FCount) Error(Index);
    Changing();
    if (FCount == int(FStrings.size())) Grow();
    // Entries from Index on shift one slot right, last first, so none is overwritten before it has
    // moved.
    for (int i = FCount; i > Index; --i) FStrings[i] = std::move(FStrings[i - 1]);
    FStrings[Index] = S;
    ++FCount;
    Changed();
}

void TUnicodeStringList::Delete(int Index)
{
    if (Index < 0 || Index >= FCount) Error(Index);
    Changing();
    --FCount;
    // Later entries shift one slot left, and the freed last slot is then emptied so spare slots
    // stay empty strings.
    for (int i = Index; i < FCount; ++i) FStrings[i] = std::move(FStrings[i + 1]);
    FStrings[FCount] = QString();
    Changed();
}

void TUnicodeStringList::Clear()
{
    Changing();
    // Only live entries are emptied; the array keeps its capacity for reuse.
    for (int i = 0; i < FCount; ++i) FStrings[i] = QString();
    FCount = 0;
    Changed();
}

// --- TUnicodeStringsAdapter ---

QString TUnicodeStringsAdapter::Get(int Index) const
{
    // Bounds follow the borrowed list's size directly; the adapter keeps no count of its own.
    if (Index < 0 || Index >= FStrings->size()) Error(Index);
    return FStrings->at(Index);
}

void TUnicodeStringsAdapter::Put(int Index, const QString& S)
{
    // Put, Insert and Delete write straight to the QStringList without Changing or Changed, so for
    // this kind only BeginUpdate/EndUpdate pairs notify.
    if (Index < 0 || Index >= FStrings->size()) Error(Index);
    (*FStrings)[Index] = S;
}

void TUnicodeStringsAdapter::Insert(int Index, const QString& S)
{
    if (Index < 0 || Index > FStrings->size()) Error(Index);
    FStrings->insert(Index, S);
}

void TUnicodeStringsAdapter::Delete(int Index)
{
    if (Index < 0 || Index >= FStrings->size()) Error(Index);
    FStrings->removeAt(Index);
}
