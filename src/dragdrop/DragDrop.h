// The core of the drag-and-drop library: clipboard formats (one representation that travels through a
// data object) and data formats (what the program wants to receive), the process-wide map of which
// clipboard format classes can fill which data format classes, and the base of the components that own
// data formats.
#pragma once

#include "DataTransfer.h"
#include "platform/ClassInfo.h"
#include "platform/Exceptions.h"
#include "platform/Sets.h"

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

enum TDragType { dtCopy, dtMove, dtLink };
using TDragTypes = TSet<TDragType>;

// TClipboardFormat's own DataDirection answers {ddRead}, and a clipboard format class that
// declares no DataDirection of its own inherits that answer through TClipboardFormatClassOf.
enum TDataDirection { ddRead, ddWrite };
using TDataDirections = TSet<TDataDirection>;

// Which ways one map registration converts between a clipboard format class and a data format
// class; the two-argument RegisterCompatibleFormat and the one-argument RegisterDataConversion
// both register ccWriteToDataFormat alone.
enum TConversionCapability { ccWriteToDataFormat, ccReadFromDataFormat };
using TConversionCapabilities = TSet<TConversionCapability>;

// Passed to TDataFormatMap::GetClipboardFormats to say which side of a drag the list is built for.
enum TDragDropTier { ddtSource, ddtTarget };

// Given to the TCustomDataFormat constructor that takes no owning component; the default
// constructor picks dfdConsumer.
enum TDataFormatDirection { dfdConsumer, dfdProvider };

class TClipboardFormat;
class TCustomDataFormat;
class TDragDropComponent;

// Class-level questions of a clipboard format class.
class TClipboardFormatClassInfo : public TClassInfo {
public:
    // The class's constructor with its default mediums; an abstract class fails an assertion.
    virtual TClipboardFormat* Create() const = 0;
    // Both forward to static members of the described class, so they can be asked without an
    // instance; see TClipboardFormatClassOf.
    virtual TDataDirections DataDirection() const = 0;
    virtual void RegisterDataConversions() const = 0;

    // Registering a clipboard format class only runs its RegisterDataConversions; nothing else is
    // recorded here, so a class whose procedure is empty adds no entries to the map.
    void RegisterFormat() const { RegisterDataConversions(); }
    void UnregisterClipboardFormat() const;
    void RegisterDataConversion(const class TDataFormatClassInfo* DataFormatClass, int32_t Priority,
                                TConversionCapabilities Conversions) const;
    // Priority MaxInt, write to the data format only (the map keeps 0 for such a registration).
    void RegisterDataConversion(const class TDataFormatClassInfo* DataFormatClass) const;
};
using TClipboardFormatClass = const TClipboardFormatClassInfo*;

// T::DataDirection and T::RegisterDataConversions resolve by name lookup, so a class that declares
// none runs its nearest base's. A base's RegisterDataConversions calls its own unqualified
// ClassInfo(), so that inherited call registers the base class again, not T.
template <class T>
class TClipboardFormatClassOf final : public TClassInfoOf<T, TClipboardFormatClassInfo> {
public:
    // if constexpr decides at compile time, so an abstract T or one without a default constructor
    // still compiles; TClipboardFormat itself is abstract because Clear is pure, and such a class
    // yields nullptr if AssertionFailure returns.
    TClipboardFormat* Create() const override
    {
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
            return new T();
        } else {
            AssertionFailure("abstract clipboard format class", __FILE__, __LINE__);
            return nullptr;
        }
    }
    TDataDirections DataDirection() const override { return T::DataDirection(); }
    void RegisterDataConversions() const override { T::RegisterDataConversions(); }
};

// Put right after the opening brace of every clipboard format class.
#define CLIPBOARD_FORMAT_CLASS(Class, Base)                                                         \
public:                                                                                             \
    using inherited = Base;                                                                         \
    static const char* StaticClassName() { return #Class; }                                         \
    static TClipboardFormatClass ClassInfo()                                                        \
    {                                                                                               \
        static const TClipboardFormatClassOf<Class> info;                                           \
        return &info;                                                                               \
    }                                                                                               \
    TClipboardFormatClass ClassType() const override { return Class::ClassInfo(); }                \
                                                                                                    \
private:

// Class-level questions of a data format class.
class TDataFormatClassInfo : public TClassInfo {
public:
    virtual void RegisterCompatibleFormats() const = 0;

    void RegisterDataFormat() const;
    void UnregisterDataFormat() const;
    void RegisterCompatibleFormat(TClipboardFormatClass ClipboardFormatClass, int32_t Priority,
                                  TConversionCapabilities Conversions) const;
    // Write-only shorthand: RegisterCompatibleFormat(X, 5) is the same call as
    // RegisterCompatibleFormat(X, 5, {ccWriteToDataFormat}).
    void RegisterCompatibleFormat(TClipboardFormatClass ClipboardFormatClass, int32_t Priority) const
    {
        RegisterCompatibleFormat(ClipboardFormatClass, Priority, {ccWriteToDataFormat});
    }
};
using TDataFormatClass = const TDataFormatClassInfo*;

// Unlike TClipboardFormatClassOf it has no Create, so this class info cannot make data format
// instances.
template <class T>
class TDataFormatClassOf final : public TClassInfoOf<T, TDataFormatClassInfo> {
public:
    void RegisterCompatibleFormats() const override { T::RegisterCompatibleFormats(); }
};

// Same pattern as CLIPBOARD_FORMAT_CLASS. ClassInfo returns a function-local static, so each class
// has one info object, built on the first call; ClassType is marked override, so the macro only
// fits below a root that declares ClassType virtual. The macro ends at private, so members written
// right after it are private.
#define DATA_FORMAT_CLASS(Class, Base)                                                              \
public:                                                                                             \
    using inherited = Base;                                                                         \
    static const char* StaticClassName() { return #Class; }                                         \
    static TDataFormatClass ClassInfo()                                                             \
    {                                                                                               \
        static const TDataFormatClassOf<Class> info;                                                \
        return &info;                                                                               \
    }                                                                                               \
    TDataFormatClass ClassType() const override { return Class::ClassInfo(); }                     \
                                                                                                    \
private:

// One representation of data in a data object.
class TClipboardFormat {
public:
    // The root spells out what the macros generate, because the macro's ClassType is marked
    // override and a root has nothing to override, and no inherited alias applies here.
    static const char* StaticClassName() { return "TClipboardFormat"; }
    static TClipboardFormatClass ClassInfo()
    {
        static const TClipboardFormatClassOf<TClipboardFormat> info;
        return &info;
    }
    virtual TClipboardFormatClass ClassType() const { return ClassInfo(); }
    // Asked through the virtual ClassType, so through a base pointer it still names the most
    // derived class that used the macro.
    QString ClassName() const { return ClassType()->ClassName(); }

    // Instances are neither copied nor assigned; they are passed around by pointer, for example
    // inside TClipboardFormats.
    TClipboardFormat(const TClipboardFormat&) = delete;
    TClipboardFormat& operator=(const TClipboardFormat&) = delete;
    virtual ~TClipboardFormat();

    // Class procedures.
    static TDataDirections DataDirection() { return {ddRead}; }
    static void RegisterDataConversions() {}

    // A plain pointer stored by SetDataFormat; OwningDropTarget in DragDropFile.cpp reaches the
    // drop target through it and the data format's Owner().
    TCustomDataFormat* DataFormat() const { return FDataFormat; }
    void SetDataFormat(TCustomDataFormat* Value) { FDataFormat = Value; }
    // The id is asked of the class on first use, since constructors cannot ask their descendants.
    const TFormatEtc& FormatEtc() const;
    // Non-const because it goes through the virtual GetClipboardFormat, which the file formats
    // override to register a named format and cache its id on first call.
    uint16_t ClipboardFormat() { return GetClipboardFormat(); }
    void SetClipboardFormat(uint16_t Value);
    QString ClipboardFormatName() { return GetClipboardFormatName(); }
    void SetClipboardFormatName(const QString& Value);

    virtual bool DoGetData(IDataObject* DataObject, const TStgMedium& Medium);
    virtual bool DoSetData(const TFormatEtc& FormatEtcIn, TStgMedium& Medium);
    virtual uint16_t GetClipboardFormat();
    virtual void DoSetClipboardFormat(uint16_t Value);
    virtual QString GetClipboardFormatName();
    virtual void DoSetClipboardFormatName(const QString& Value);
    virtual uint32_t GetAvailableMediums(IDataObject* DataObject);
    virtual bool HasValidFormats(IDataObject* DataObject);
    virtual bool AcceptFormat(const TFormatEtc& FormatEtc);
    virtual bool GetData(IDataObject* DataObject);
    virtual bool GetDataFromMedium(IDataObject* DataObject, TStgMedium& Medium);
    virtual bool SetData(IDataObject* DataObject, const TFormatEtc& FormatEtcIn, TStgMedium& Medium);
    virtual bool Assign(TCustomDataFormat* DataFormat);
    virtual bool AssignTo(TCustomDataFormat* DataFormat);
    // Pure, so TClipboardFormat and any descendant that leaves Clear unoverridden are abstract and
    // cannot be made by Create.
    virtual void Clear() = 0;
    virtual bool HasData();

    bool SetDataToMedium(const TFormatEtc& FormatEtcIn, TStgMedium& Medium);

protected:
    // Protected, so only descendants construct; each picks the mediums it supports, as
    // TFileContentsStreamClipboardFormat does with TYMED_ISTREAM | TYMED_ISTORAGE.
    TClipboardFormat(); // CreateWithMediums(TYMED_NULL)
    explicit TClipboardFormat(uint32_t Mediums); // CreateWithMediums
    explicit TClipboardFormat(const TFormatEtc& FormatEtc); // CreateFromFormatEtc

    TCustomDataFormat* FDataFormat = nullptr;
    // Mutable so the const FormatEtc() can fill and cache the description; FFormatKnown stays
    // false until that first fill.
    mutable TFormatEtc FFormatEtc;
    mutable bool FFormatKnown = false;
};

// The clipboard formats of one data format.
class TClipboardFormats {
public:
    // AOwnsObjects is only the starting value; SetOwnsObjects can change it afterwards.
    TClipboardFormats(TCustomDataFormat* ADataFormat, bool AOwnsObjects);
    TClipboardFormats(const TClipboardFormats&) = delete;
    TClipboardFormats& operator=(const TClipboardFormats&) = delete;
    ~TClipboardFormats();

    int Add(TClipboardFormat* ClipboardFormat);
    TClipboardFormat* FindFormat(TClipboardFormatClass ClipboardFormatClass) const;
    TClipboardFormat* FindFormat(uint16_t ClipboardFormat) const;
    TClipboardFormat* GetFormat(TClipboardFormatClass ClipboardFormatClass) const;
    TClipboardFormat* GetFormat(uint16_t ClipboardFormat) const;
    void Assign(const TClipboardFormats& Source);
    void Clear();

    int Count() const { return int(FList.size()); }
    TClipboardFormat* Formats(int Index) const;
    bool OwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }
    TCustomDataFormat* DataFormat() const { return FDataFormat; }

private:
    std::vector<TClipboardFormat*> FList;
    bool FOwnsObjects;
    TCustomDataFormat* FDataFormat;
};

// What the program wants to receive (or offer), filled from one or more clipboard formats.
class TCustomDataFormat {
public:
    // Root class info written out as for TClipboardFormat; Clear and HasData are pure, so a data
    // format class must override both before it can be instantiated.
    static const char* StaticClassName() { return "TCustomDataFormat"; }
    static TDataFormatClass ClassInfo()
    {
        static const TDataFormatClassOf<TCustomDataFormat> info;
        return &info;
    }
    virtual TDataFormatClass ClassType() const { return ClassInfo(); }

    explicit TCustomDataFormat(TDragDropComponent* AOwner);
    explicit TCustomDataFormat(TDataFormatDirection Direction);
    // Delegates, so a default-made data format has dfdConsumer as its direction and no owning
    // component.
    TCustomDataFormat() : TCustomDataFormat(dfdConsumer) {}
    TCustomDataFormat(const TCustomDataFormat&) = delete;
    TCustomDataFormat& operator=(const TCustomDataFormat&) = delete;
    virtual ~TCustomDataFormat();

    static void RegisterCompatibleFormats() {}

    TClipboardFormats& CompatibleFormats();
    TDragDropComponent* Owner() const { return FOwner; }
    std::function<void(TCustomDataFormat*)> OnChanging;

    // Virtual; the file data formats call it from their lists' OnChanging hooks, and
    // TVirtualFileStreamDataFormat::Clear calls it before emptying itself, so it runs before the
    // data changes.
    virtual void Changing();
    virtual void Clear() = 0;
    virtual bool Assign(TClipboardFormat* ClipboardFormat);
    virtual bool AssignTo(TClipboardFormat* ClipboardFormat);
    virtual bool GetData(IDataObject* DataObject);
    virtual bool HasData() = 0;
    virtual bool NeedsData();
    virtual bool HasValidFormats(IDataObject* DataObject);
    virtual bool AcceptFormat(const TFormatEtc& FormatEtc);

private:
    // Owned by unique_ptr and handed out only as a reference through CompatibleFormats().
    std::unique_ptr<TClipboardFormats> FCompatibleFormats;
    TDragDropComponent* FOwner = nullptr;
    bool FHasDirection = false;
    TDataFormatDirection FDirection = dfdConsumer;
    // Lets TDragDropComponent reach FOwner and the direction fields directly.
    friend class TDragDropComponent;
};

// The data formats of one component, without duplicates; it does not own them.
class TDataFormats {
public:
    ~TDataFormats();
    int Add(TCustomDataFormat* DataFormat);
    int IndexOf(TCustomDataFormat* DataFormat) const;
    void Remove(TCustomDataFormat* DataFormat);
    int Count() const { return int(FList.size()); }
    // Uses at(), so an index outside 0..Count()-1 throws std::out_of_range instead of reading past
    // the list.
    TCustomDataFormat* Formats(int Index) const { return FList.at(size_t(Index)); }

private:
    std::vector<TCustomDataFormat*> FList;
};

// The registered data format classes, each once.
class TDataFormatClasses {
public:
    // Add and Remove are static, so registration code needs no instance at hand.
    static TDataFormatClasses* Instance();
    static void Add(TDataFormatClass DataFormat);
    static void Remove(TDataFormatClass DataFormat);
    int Count() const { return int(FList.size()); }
    // at() again: a bad index throws std::out_of_range.
    TDataFormatClass Items(int Index) const { return FList.at(size_t(Index)); }

    TDataFormatClasses();
    ~TDataFormatClasses();

private:
    std::vector<TDataFormatClass> FList;
};

// One registration: a data format class, a clipboard format class, the priority that places it
// among the data format's other entries, and the directions it converts in.
struct TFormatMapEntry {
    TDataFormatClass DataFormatClass;
    TClipboardFormatClass ClipboardFormatClass;
    int32_t Priority;
    TConversionCapabilities Conversions;
};

// Which clipboard format classes fill which data format classes, in the order a data format tries them.
class TDataFormatMap {
public:
    static TDataFormatMap* Instance();

    TDataFormatMap();
    ~TDataFormatMap();

    void Add(TDataFormatClass DataFormatClass, TClipboardFormatClass ClipboardFormatClass, int32_t Priority,
             TConversionCapabilities Conversions);
    void Delete(TDataFormatClass DataFormatClass, TClipboardFormatClass ClipboardFormatClass);
    void DeleteByDataFormat(TDataFormatClass DataFormatClass);
    void DeleteByClipboardFormat(TClipboardFormatClass ClipboardFormatClass);
    bool CanMap(TDataFormatClass DataFormatClass, TClipboardFormatClass ClipboardFormatClass) const;
    void GetClipboardFormats(TDataFormatClass DataFormatClass, TClipboardFormats& ClipboardFormats,
                             TDragDropTier Tier) const;

    // Aliases of Add and Delete under the registration names.
    void RegisterFormatMap(TDataFormatClass DataFormatClass, TClipboardFormatClass ClipboardFormatClass,
                           int32_t Priority, TConversionCapabilities Conversions)
    {
        Add(DataFormatClass, ClipboardFormatClass, Priority, Conversions);
    }
    void UnregisterFormatMap(TDataFormatClass DataFormatClass, TClipboardFormatClass ClipboardFormatClass)
    {
        Delete(DataFormatClass, ClipboardFormatClass);
    }

    int Count() const { return int(FList.size()); }
    // Returns a reference into FList, which a later Add or Delete may move; at() throws on a bad
    // index.
    const TFormatMapEntry& Entries(int Index) const { return FList.at(size_t(Index)); }

private:
    int FindEntry(TDataFormatClass DataFormatClass, TClipboardFormatClass ClipboardFormatClass) const;
    std::vector<TFormatMapEntry> FList;
};

// Components that own data formats. The owner is the QObject parent.
class TDragDropComponent : public QObject {
public:
    explicit TDragDropComponent(QObject* AOwner = nullptr);
    ~TDragDropComponent() override;

    // Null until CreateDataFormats runs; calling CreateDataFormats again replaces the list, and
    // the unique_ptr deletes the earlier one.
    TDataFormats* DataFormats() const { return FDataFormats.get(); }
    // Descendants that own data formats make the list.
    void CreateDataFormats() { FDataFormats = std::make_unique<TDataFormats>(); }
    virtual void GetCompatibleClipboardFormats(TDataFormatClass DataFormatClass, TClipboardFormats& ClipboardFormats);

protected:
    std::unique_ptr<TDataFormats> FDataFormats;
};

// Copies wide characters up to Source's zero or MaxLength of them, then a zero; Dest holds MaxLength + 1.
char16_t* CopyWideChars(char16_t* Dest, const char16_t* Source, int MaxLength);
char16_t* StringToWideChars(char16_t* Dest, const QString& Text, int MaxLength);
[[noreturn]] void RaiseLastSystemError();
QString ClipboardFormatToString(uint16_t Format);

void DragDrop_Initialize();
// Registrations stop, and the map and the class registry go.
void DragDrop_Finalize();
bool DragDropShuttingDown();
