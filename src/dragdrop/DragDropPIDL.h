// Shell items in drops: item ID lists (runs of items, each led by its 16-bit size, closed by a zero
// size), the "Shell IDList Array" that holds a parent folder's list and its items' lists, and the
// conversions between paths and item ID lists. There is no shell namespace on this platform, so paths
// are turned into lists by a namespace of our own: a root item ("C:\" for a drive, "/" for the root of
// a Unix file system) followed by one item per path component.
#pragma once

#include "DragDropFormats.h"
#include "UnicodeStrings.h"

#include <QByteArray>
#include <QStringList>
#include <vector>

// Item ID lists are held as byte strings, terminator included; an empty byte string is "no list", and
// the two zero bytes of an empty list are the desktop.
int GetPIDLSize(const QByteArray& PIDL);
QByteArray PIDLToString(const QByteArray& PIDL);
QByteArray StringToPIDL(const QByteArray& S);
QByteArray JoinPIDLStrings(const QByteArray& Parent, const QByteArray& Child);
// The absolute list of an absolute path; empty when the path does not parse.
QByteArray PathToPIDL(const QString& Path);
// The file system path of an absolute list; empty for items that are no file system objects.
QString PIDLToPath(const QByteArray& PIDL);

class TPIDLList {
public:
    TPIDLList() = default;
    TPIDLList(const TPIDLList&) = delete;
    TPIDLList& operator=(const TPIDLList&) = delete;

    // A copy of the list; a missing list is ignored.
    void Add(const QByteArray& PIDL);
    void Assign(const TPIDLList& Source);
    void Clear();
    int Count() const { return int(FList.size()); }
    const QByteArray& GetPIDL(int Index) const { return FList.at(size_t(Index)); }
    QByteArray GetPIDLAsString(int Index) const { return PIDLToString(GetPIDL(Index)); }

    std::function<void(TPIDLList*)> OnChanging;

private:
    void Changing();
    std::vector<QByteArray> FList;
};

// The paths of a drop's items: entry i is the parent joined with item i + 1. Read-only but for Assign.
class TPIDLsToFilenamesStrings : public TUnicodeStrings {
public:
    explicit TPIDLsToFilenamesStrings(TPIDLList* APIDLs) : FPIDLs(APIDLs) {}
    int GetCount() const override;
    // "Filename index out of range" outside the items.
    QString Get(int Index) const override;
    void Put(int, const QString&) override {}
    void Insert(int, const QString&) override {}
    void Clear() override {}
    void Delete(int) override {}
    // Builds the lists of the paths.
    void Assign(const TUnicodeStrings& Source);
    void Assign(const QStringList& Source);

private:
    TPIDLList* FPIDLs;
};

// The parent folder shared by every file, as an absolute list; empty for no files. Raises
// "Invalid filename: %s" for a folder that does not parse.
QByteArray GetParentPIDL(const QStringList& Filenames);
bool FilenamesToPIDLs(const QStringList& Filenames, TPIDLList& PIDLs);
bool FilenamesToPIDLs(const TUnicodeStrings& Filenames, TPIDLList& PIDLs);
// Reads an array into PIDLs (cleared first). Every offset and item is checked against the block in
// 64-bit arithmetic; a block that fails any check is refused whole. True for a parent and an item.
bool ReadIDListArray(const char* Data, int64_t Size, TPIDLList& PIDLs);

class TPIDLClipboardFormat : public TCustomSimpleClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TPIDLClipboardFormat, TCustomSimpleClipboardFormat)
public:
    TPIDLClipboardFormat() = default;
    uint16_t GetClipboardFormat() override;
    bool ReadData(const char* Value, int32_t Size) override;
    bool WriteData(char* Value, int32_t Size) override;
    int32_t GetSize() override;
    void Clear() override { FPIDLs.Clear(); }
    bool HasData() override { return FPIDLs.Count() > 0; }
    TPIDLList& PIDLs() { return FPIDLs; }
    TPIDLsToFilenamesStrings& Filenames() { return FFilenames; }

private:
    TPIDLList FPIDLs;
    TPIDLsToFilenamesStrings FFilenames{&FPIDLs};
};

class TPIDLDataFormat : public TCustomDataFormat {
    DATA_FORMAT_CLASS(TPIDLDataFormat, TCustomDataFormat)
public:
    explicit TPIDLDataFormat(TDragDropComponent* AOwner);
    explicit TPIDLDataFormat(TDataFormatDirection Direction = dfdConsumer);
    static void RegisterCompatibleFormats();
    bool Assign(TClipboardFormat* Source) override;
    bool AssignTo(TClipboardFormat* Dest) override;
    void Clear() override { FPIDLs.Clear(); }
    bool HasData() override { return FPIDLs.Count() > 0; }
    bool NeedsData() override { return FPIDLs.Count() == 0; }
    TPIDLList& PIDLs() { return FPIDLs; }
    TPIDLsToFilenamesStrings& Filenames() { return FFilenames; }

private:
    TPIDLList FPIDLs;
    TPIDLsToFilenamesStrings FFilenames{&FPIDLs};
};

void DragDropPIDL_Initialize();
void DragDropPIDL_Finalize();
