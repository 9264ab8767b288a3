// Lists of UTF-16 strings with change events and update nesting: dropped file names and file-name maps
// are kept in them. TUnicodeStringList stores its entries in an array with an explicit capacity;
// TUnicodeStringsAdapter shows a QStringList through the same operations.
#pragma once

#include "platform/Exceptions.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TStream;

// Abstract base: subclasses provide storage through GetCount, Get, Put, Insert, Clear and Delete,
// and every other operation here is built on those.
class TUnicodeStrings {
public:
    virtual ~TUnicodeStrings();

    // By default capacity equals the count and SetCapacity does nothing; SetText and Assign use it
    // only as a sizing hint.
    virtual int GetCapacity() const { return GetCount(); }
    virtual void SetCapacity(int N) {}
    virtual int GetCount() const = 0;
    virtual QString Get(int Index) const = 0;
    virtual void Put(int Index, const QString& S) = 0;
    virtual void Changed();
    virtual void Changing();
    virtual int Add(const QString& S);
    virtual int IndexOf(const QString& S) const;
    virtual void Insert(int Index, const QString& S) = 0;
    virtual void Clear() = 0;
    virtual void Delete(int Index) = 0;
    virtual void Exchange(int Index1, int Index2);
    virtual void Move(int CurIndex, int NewIndex);

    // Non-virtual shorthands for GetCount and Get.
    int Count() const { return GetCount(); }
    QString Strings(int Index) const { return Get(Index); }
    void BeginUpdate();
    void EndUpdate();
    QString Text() const;
    void SetText(const QString& Value);
    void SaveToStream(TStream& Stream) const;
    void SaveToFile(const QString& FileName) const;
    void Assign(const TUnicodeStrings& Source);
    void Assign(const QStringList& Source);
    void AssignTo(QStringList& Dest) const;

    // Called with the list itself when set; both stay silent while an update is open.
    std::function<void(TUnicodeStrings*)> OnChange;
    std::function<void(TUnicodeStrings*)> OnChanging;

protected:
    // "List index out of bounds (%d)"
    [[noreturn]] static void Error(int Index);

private:
    // Depth of open BeginUpdate calls; notifications fire only at zero.
    int FUpdateCount = 0;
};

class TUnicodeStringList : public TUnicodeStrings {
public:
    ~TUnicodeStringList() override;
    int GetCapacity() const override { return int(FStrings.size()); }
    void SetCapacity(int N) override;
    int GetCount() const override { return FCount; }
    QString Get(int Index) const override;
    void Put(int Index, const QString& S) override;
    void Insert(int Index, const QString& S) override;
    void Clear() override;
    void Delete(int Index) override;

private:
    void Grow();
    // Its size is the capacity; only the first FCount entries are live, and the rest are empty
    // strings.
    QList<QString> FStrings;
    int FCount = 0;
};

class TUnicodeStringsAdapter : public TUnicodeStrings {
public:
    // Holds the pointer only, so the QStringList must outlive the adapter.
    explicit TUnicodeStringsAdapter(QStringList* AStrings) : FStrings(AStrings) {}
    // Reports the QStringList's reserved capacity; SetCapacity keeps the base's no-op.
    int GetCapacity() const override { return int(FStrings->capacity()); }
    int GetCount() const override { return int(FStrings->size()); }
    QString Get(int Index) const override;
    void Put(int Index, const QString& S) override;
    void Insert(int Index, const QString& S) override;
    void Clear() override { FStrings->clear(); }
    void Delete(int Index) override;

private:
    QStringList* FStrings;
};
