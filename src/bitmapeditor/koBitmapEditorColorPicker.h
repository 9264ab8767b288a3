#pragma once

// The colour-picker framework: the face of a picker panel in the editor frame's swatches dock and its
// notification, the base frame that does the common part, a factory per picker class and the registry
// that hands out the pickers of one kind in registry order.

#include "koBitmapEditorAPI.h"
#include "model/koGenerics.h"
#include "platform/ClassInfo.h"
#include "platform/Graphics.h"
#include "platform/Sets.h"

#include <QFrame>
#include <QString>

#include <memory>
#include <type_traits>
#include <vector>

// cpIndex pickers choose palette entries (images with a palette), cpRGB pickers free colours.
enum TBitmapEditorColorPickerKind { cpIndex, cpRGB };
using TBitmapEditorColorPickerKinds = TSet<TBitmapEditorColorPickerKind>;

class IBitmapEditorColorPicker;

// Colour-picker notification kinds.
enum : uint8_t {
    cpnSubscribed = 0,
    cpnUnsubscribed = 1, // also sent to every subscriber when the picker is destroyed
    cpnPrimaryPicked = 2,
    cpnSecondaryPicked = 3,
    cpnPaletteChanged = 4,
};

class IBitmapEditorColorPickerNotification {
public:
    virtual ~IBitmapEditorColorPickerNotification() = default;
    virtual void ColorPickerNotification(IBitmapEditorColorPicker* ColorPicker, uint8_t Kind) = 0;
};

// A picker panel. The host owns it (and parents its control on a tab sheet).
class IBitmapEditorColorPicker {
public:
    virtual ~IBitmapEditorColorPicker() = default;
    virtual QWidget* GetControl() = 0;
    virtual void Subscribe(IBitmapEditorColorPickerNotification* Subscriber) = 0;
    virtual void Unsubscribe(IBitmapEditorColorPickerNotification* Subscriber) = 0;
    // Shows the host's current colour: an index picker selects Index, a colour picker takes Color.
    // Returns the index shown, or -1.
    virtual int SelectColor(TColor Color, int Index) = 0;
    virtual TColor GetColor() = 0;
    // -1 when none.
    virtual int GetColorIndex() = 0;
    // False when the picker takes no palette.
    virtual bool SetPalette(const TColorArray& Colors) = 0;
    // False when the picker has none.
    virtual bool GetPalette(TColorArray& Colors) = 0;
    // The tab caption.
    virtual QString GetCaption() = 0;
};

class IBitmapEditorColorPickerFactory {
public:
    virtual ~IBitmapEditorColorPickerFactory() = default;
    virtual std::unique_ptr<IBitmapEditorColorPicker> CreateColorPicker(IBitmapEditor* BitmapEditor) = 0;
};

class IBitmapEditorColorPickerEnumerator {
public:
    virtual ~IBitmapEditorColorPickerEnumerator() = default;
    // Null before the first and after the last MoveNext.
    virtual IBitmapEditorColorPickerFactory* GetCurrent() = 0;
    virtual bool MoveNext() = 0;
};

class IBitmapEditorColorPickerEnumeratorProxy {
public:
    virtual ~IBitmapEditorColorPickerEnumeratorProxy() = default;
    virtual std::shared_ptr<IBitmapEditorColorPickerEnumerator> GetEnumerator() = 0;
};

// The picker registry: descending ID order without regard to case; equal IDs by ascending Priority,
// a newcomer ahead of its equals. Factories are owned by whoever registered them.
class IBitmapEditorColorPickerService {
public:
    virtual ~IBitmapEditorColorPickerService() = default;
    // The same factory again gives its first handle. Handles stay valid whatever is registered later.
    virtual int RegisterColorPicker(IBitmapEditorColorPickerFactory* Factory, const QString& ID,
                                    TBitmapEditorColorPickerKinds Kinds, int Priority) = 0;
    // EListError for a handle the registry does not hold.
    virtual void UnregisterColorPicker(int Handle) = 0;
    // Null when no picker of that ID serves the kind.
    virtual std::unique_ptr<IBitmapEditorColorPicker> CreateColorPicker(IBitmapEditor* BitmapEditor, const QString& ID,
                                                                        TBitmapEditorColorPickerKind Kind) = 0;
    virtual std::shared_ptr<IBitmapEditorColorPickerEnumeratorProxy> GetColorPickers(TBitmapEditorColorPickerKind Kind) = 0;
};

class TFrameBitmapEditorColorPicker;

// Class-level questions of a picker class: its name and its constructor.
class TBitmapEditorColorPickerClassInfo : public TClassInfo {
public:
    virtual TFrameBitmapEditorColorPicker* Create(QWidget* AOwner) const = 0;
};
using TBitmapEditorColorPickerClass = const TBitmapEditorColorPickerClassInfo*;

template <class T>
class TBitmapEditorColorPickerClassOf final : public TClassInfoOf<T, TBitmapEditorColorPickerClassInfo> {
public:
    TFrameBitmapEditorColorPicker* Create(QWidget* AOwner) const override
    {
        if constexpr (!std::is_abstract_v<T>)
            return new T(AOwner);
        else
            AssertionFailure("abstract colour picker class", __FILE__, __LINE__);
    }
};

// Put right after Q_OBJECT in every picker class.
#define BITMAP_EDITOR_COLOR_PICKER_CLASS(Class, Base)                                               \
public:                                                                                             \
    using inherited = Base;                                                                         \
    static const char* StaticClassName() { return #Class; }                                         \
    static TBitmapEditorColorPickerClass ClassInfo()                                                \
    {                                                                                               \
        static const TBitmapEditorColorPickerClassOf<Class> info;                                   \
        return &info;                                                                               \
    }                                                                                               \
                                                                                                    \
private:

// The base of the picker panels. Descendants tell cpnPrimaryPicked or cpnSecondaryPicked when the user
// picks with the left or right button, cpnPaletteChanged when they change the palette.
class TFrameBitmapEditorColorPicker : public QFrame, public IBitmapEditorColorPicker {
    Q_OBJECT

public:
    static const char* StaticClassName() { return "TFrameBitmapEditorColorPicker"; }
    static TBitmapEditorColorPickerClass ClassInfo()
    {
        static const TBitmapEditorColorPickerClassOf<TFrameBitmapEditorColorPicker> info;
        return &info;
    }

    // The editor is not known yet while the picker is constructed; the factory sets it afterwards.
    explicit TFrameBitmapEditorColorPicker(QWidget* AOwner = nullptr);
    // Tells every subscriber cpnUnsubscribed, taking each out of the list first.
    ~TFrameBitmapEditorColorPicker() override;

    IBitmapEditor* BitmapEditor() const { return FBitmapEditor; }
    void SetBitmapEditor(IBitmapEditor* Value) { FBitmapEditor = Value; }

    QWidget* GetControl() override { return this; }
    // Adds the subscriber and tells it cpnSubscribed.
    void Subscribe(IBitmapEditorColorPickerNotification* Subscriber) override;
    // Takes out a subscriber and tells it cpnUnsubscribed; a stranger is told nothing.
    void Unsubscribe(IBitmapEditorColorPickerNotification* Subscriber) override;
    int SelectColor(TColor Color, int Index) override { return -1; }
    TColor GetColor() override { return TColor(0); }
    int GetColorIndex() override { return -1; }
    bool SetPalette(const TColorArray& Colors) override { return false; }
    bool GetPalette(TColorArray& Colors) override;
    QString GetCaption() override = 0;

protected:
    // Every subscriber in list order; with cpnUnsubscribed each leaves the list before it is told.
    void Notify(uint8_t Kind);

private:
    std::unique_ptr<TWeakInterfaceList<IBitmapEditorColorPickerNotification>> FSubscriptions;
    IBitmapEditor* FBitmapEditor = nullptr;
};

// Registers one picker class for as long as it lives.
class TBitmapEditorColorPickerFactory : public IBitmapEditorColorPickerFactory {
public:
    TBitmapEditorColorPickerFactory(TBitmapEditorColorPickerClass ColorPickerClass, const QString& ID,
                                    TBitmapEditorColorPickerKinds Kinds, int Priority);
    ~TBitmapEditorColorPickerFactory() override;
    TBitmapEditorColorPickerFactory(const TBitmapEditorColorPickerFactory&) = delete;
    TBitmapEditorColorPickerFactory& operator=(const TBitmapEditorColorPickerFactory&) = delete;

    // A new picker without owner, then bound to the editor.
    std::unique_ptr<IBitmapEditorColorPicker> CreateColorPicker(IBitmapEditor* BitmapEditor) override;

    int Handle() const { return FHandle; }
    TBitmapEditorColorPickerClass ColorPickerClass() const { return FColorPickerClass; }

private:
    int FHandle;
    TBitmapEditorColorPickerClass FColorPickerClass;
};

struct TBitmapEditorColorPickerEntry {
    IBitmapEditorColorPickerFactory* Factory = nullptr;
    QString ID;
    TBitmapEditorColorPickerKinds Kinds;
    int Priority = 0;
    int Handle = 0;
};

// The registry. Not counted: a process-wide instance created on first use. An unregistered entry leaves
// an empty slot, so walks in progress keep their place.
class TBitmapEditorColorPickerDatabase : public IBitmapEditorColorPickerService {
public:
    class TBitmapEditorColorPickerEnumerator;
    class TBitmapEditorColorPickerKindEnumerator;

    int RegisterColorPicker(IBitmapEditorColorPickerFactory* Factory, const QString& ID,
                            TBitmapEditorColorPickerKinds Kinds, int Priority) override
    {
        return Add(Factory, ID, Kinds, Priority);
    }
    void UnregisterColorPicker(int Handle) override { Remove(Handle); }
    std::unique_ptr<IBitmapEditorColorPicker> CreateColorPicker(IBitmapEditor* BitmapEditor, const QString& ID,
                                                                TBitmapEditorColorPickerKind Kind) override;
    std::shared_ptr<IBitmapEditorColorPickerEnumeratorProxy> GetColorPickers(TBitmapEditorColorPickerKind Kind) override;

    int Add(IBitmapEditorColorPickerFactory* Factory, const QString& ID, TBitmapEditorColorPickerKinds Kinds,
            int Priority);
    // Empties the first slot that holds Factory.
    void Remove(IBitmapEditorColorPickerFactory* Factory);
    void Remove(int Handle);
    // The first factory of that ID (without regard to case) whose kinds contain Kind; null when none.
    IBitmapEditorColorPickerFactory* Find(const QString& ID, TBitmapEditorColorPickerKind Kind) const;
    // True while a registration carries Handle.
    bool Holds(int Handle) const;

    int SlotCount() const { return int(FEntries->size()); }
    // Null for an emptied slot.
    const TBitmapEditorColorPickerEntry* Slot(int Index) const { return (*FEntries)[size_t(Index)].get(); }

    static TBitmapEditorColorPickerDatabase* Instance();
    // The instance when it exists, without creating it.
    static TBitmapEditorColorPickerDatabase* Assigned();
    static void ReleaseInstance();

private:
    using TEntries = std::vector<std::unique_ptr<TBitmapEditorColorPickerEntry>>;
    // Enumerators share the list, so one kept past the registry's release reads nothing freed.
    std::shared_ptr<TEntries> FEntries = std::make_shared<TEntries>();
    int FNextHandle = 0;
};

// The registry, created on first use.
IBitmapEditorColorPickerService* BitmapEditorColorPickerService();

// Frees the registry.
void koBitmapEditorColorPicker_Finalize();
