#pragma once

// The action framework: what a one-step command of the bitmap editor is (open, save, grid, undo, copy,
// rotate, blur...), how an action class is registered, how the action registry hands out new actions
// for one editor, and how an action keeps its settings (its own published properties).

#include "koBitmapEditorAPI.h"
#include "koBitmapEditorExtension.h"
#include "platform/ClassInfo.h"
#include "shell/koConfigurationService.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

// An empty pixel (all four bytes 0, as a new layer holds them) that a filter leaves invisible stays
// empty, so a filter on an empty area changes nothing and records no step. The colour under other
// transparent pixels is the filter's to change, as alpha can bring it back. Holds one bit per pixel.
class TClearPixelsKeeper {
public:
    explicit TClearPixelsKeeper(const TBitmap32& Buffer);
    // Empties again in Buffer (of the same size) the kept pixels that stayed invisible; true when any
    // byte changed.
    bool Restore(TBitmap32& Buffer) const;

private:
    int FWidth = 0;
    int FHeight = 0;
    std::vector<uint64_t> FEmpty;
};

class IBitmapEditorAction : public IBitmapEditorExtension {
public:
    // Whether a selection is floated before the action runs.
    virtual bool GetAutoFloat() = 0;
    // Runs the action on the editor's current buffer.
    virtual void Execute(TBitmap32& Buffer) = 0;
};

// The action registry.
class IBitmapEditorActionService : public virtual IBitmapEditorExtensionService {
public:
    // CreateExtension as an action; null for an unknown ID.
    virtual std::shared_ptr<IBitmapEditorAction> CreateAction(IBitmapEditor* BitmapEditor, const QString& ID) = 0;
};

// The face of the action "file.open", through which others open a file without knowing its class.
class IBitmapEditorFileOpenAction {
public:
    virtual ~IBitmapEditorFileOpenAction() = default;
    virtual bool PromptFileName(QString& FileName) = 0;
    virtual void OpenFile(const QString& FileName) = 0;
    // The same as one change of the given name (a drop names its step). A file that does not read
    // raises before anything changes.
    virtual void OpenFileAs(const QString& FileName, const QString& ChangeName) = 0;
};

class TCustomBitmapEditorAction;

// Class-level questions of an action class: its name (the key of its settings), its constructor and
// what it shows the user.
class TBitmapEditorActionClassInfo : public TClassInfo {
public:
    virtual std::shared_ptr<TCustomBitmapEditorAction> Create(IBitmapEditor* ABitmapEditor) const = 0;
    virtual const TBitmapEditorDescriptor& Descriptor() const = 0;
};
using TBitmapEditorActionClass = const TBitmapEditorActionClassInfo*;

template <class T>
class TBitmapEditorActionClassOf final : public TClassInfoOf<T, TBitmapEditorActionClassInfo> {
public:
    std::shared_ptr<TCustomBitmapEditorAction> Create(IBitmapEditor* ABitmapEditor) const override
    {
        if constexpr (!std::is_abstract_v<T>)
            return std::make_shared<T>(ABitmapEditor);
        else
            AssertionFailure("abstract action class", __FILE__, __LINE__);
    }
    const TBitmapEditorDescriptor& Descriptor() const override { return T::Descriptor; }
};

// Put right after Q_OBJECT in every action class. The class name is the key its settings are stored
// under, so it must not change once released.
#define BITMAP_EDITOR_ACTION_CLASS(Class, Base)                                                     \
public:                                                                                             \
    using inherited = Base;                                                                         \
    static const char* StaticClassName() { return #Class; }                                         \
    static TBitmapEditorActionClass ClassInfo()                                                     \
    {                                                                                               \
        static const TBitmapEditorActionClassOf<Class> info;                                        \
        return &info;                                                                               \
    }                                                                                               \
    TBitmapEditorActionClass ClassType() const override { return Class::ClassInfo(); }             \
                                                                                                    \
private:

// The base of every action. Held by std::shared_ptr; holds its editor by a plain pointer. An action's
// settings are its own published properties (Q_PROPERTY of the action class, which then needs Q_OBJECT).
class TCustomBitmapEditorAction : public QObject, public ISettingsProvider, public IBitmapEditorAction {
    Q_OBJECT

public:
    static const char* StaticClassName() { return "TCustomBitmapEditorAction"; }
    static TBitmapEditorActionClass ClassInfo()
    {
        static const TBitmapEditorActionClassOf<TCustomBitmapEditorAction> info;
        return &info;
    }
    virtual TBitmapEditorActionClass ClassType() const { return ClassInfo(); }

    // Each action class states its caption, hint, shortcut and glyph here once; the getters read it.
    static constexpr TBitmapEditorDescriptor Descriptor{};

    explicit TCustomBitmapEditorAction(IBitmapEditor* ABitmapEditor);
    ~TCustomBitmapEditorAction() override;

    IBitmapEditor* BitmapEditor() const { return FBitmapEditor; }
    ISettings* Options() { return GetOptions(); }

    virtual ISettings* GetOptions();
    // A TBitmapEditorActionSettings named after the class when the class publishes a property; none
    // otherwise.
    virtual void CreateOptions(QString& Name, std::shared_ptr<ISettings>& Options);
    // Runs the action for a preview: on Dest itself when Source is Dest, else from Source into Dest.
    virtual void PreviewTo(TBitmap32& Source, TBitmap32& Dest);
    virtual void Apply(TBitmap32& Buffer);
    // Dest becomes Source with the action applied; Source and Dest must differ. The base copies Source
    // and runs DoApply on the copy.
    virtual void DoApplyTo(TBitmap32& Source, TBitmap32& Dest, bool Preview);
    // The base runs DoApplyTo into a scratch bitmap and copies the result back. An action that uses
    // Apply or PreviewTo overrides at least one of the two.
    virtual void DoApply(TBitmap32& Buffer, bool Preview);
    // Key "action\" + the settings name; false with both empty for an action without settings.
    bool GetSettings(ISettings*& Settings, QString& Key) override;

    // IBitmapEditorExtension
    bool GetAvailable() override { return true; }
    bool GetEnabled() override { return true; }
    // The class's Descriptor; an override computes what changes (Undo names the step it undoes).
    QString GetCaption() override { return ClassType()->Descriptor().CaptionText(); }
    QString GetHint() override { return ClassType()->Descriptor().HintText(GetCaption()); }
    TShortCut GetShortCut() override { return ClassType()->Descriptor().ShortCut; }
    // The descriptor's glyph, else "ACTION_DEFAULT16" under the ident "default"; small and normal
    // whatever is asked; -1 when it is missing.
    TGlyphHandle GetGlyph(TGlyphSize, TGlyphState) override
    {
        return ClassType()->Descriptor().LoadGlyph("ACTION_DEFAULT16", gsSmall);
    }
    void Shutdown() override {}
    void Reserved() override {}

    // IBitmapEditorAction
    bool GetAutoFloat() override { return true; }

private:
    void Report(qint64 Nanoseconds) const;

    IBitmapEditor* FBitmapEditor;
    std::shared_ptr<ISettings> FSettings;
    QString FSettingsKey;
    int FDefaultApplyDepth = 0;
};

// The settings of one action: what is stored are the action's own published properties.
class TBitmapEditorActionSettings : public TBitmapEditorExtensionOptions {
    Q_OBJECT
    Q_PROPERTY(bool Valid MEMBER FValid)
    Q_CLASSINFO("default:Valid", "false")

public:
    explicit TBitmapEditorActionSettings(TCustomBitmapEditorAction* AOwner);
    QObject* GetSettingsObject() override;
    TCustomBitmapEditorAction* Owner() const { return FOwner; }
    bool Valid() const { return FValid; }

private:
    TCustomBitmapEditorAction* FOwner;
    bool FValid = false;
};

// Registers one action class in the action registry for as long as it lives.
class TBitmapEditorActionFactory : public IBitmapEditorExtensionFactory {
public:
    TBitmapEditorActionFactory(TBitmapEditorActionClass ActionClass, const QString& CategoryID, const QString& ID,
                               int Order, int Priority);
    // Also makes the action an item of the action ParentID (a drop-down entry of its button).
    TBitmapEditorActionFactory(const QString& ParentID, TBitmapEditorActionClass ActionClass,
                               const QString& CategoryID, const QString& ID, int Order, int Priority);
    ~TBitmapEditorActionFactory() override;
    TBitmapEditorActionFactory(const TBitmapEditorActionFactory&) = delete;
    TBitmapEditorActionFactory& operator=(const TBitmapEditorActionFactory&) = delete;

    // A new action object on every call.
    std::shared_ptr<IBitmapEditorExtension> CreateExtension(IBitmapEditor* BitmapEditor) override;

    TBitmapEditorExtensionFactoryHandle Handle() const { return FHandle; }
    TBitmapEditorActionClass ActionClass() const { return FActionClass; }

private:
    TBitmapEditorExtensionFactoryHandle FHandle;
    TBitmapEditorActionClass FActionClass;
};

// The action registry.
class TBitmapEditorActionService
    : public TBitmapEditorExtensionService<IBitmapEditorAction, TBitmapEditorActionService>,
      public IBitmapEditorActionService {
public:
    // EInvalidCast ("Interface not supported") when the extension of that ID is no action.
    std::shared_ptr<IBitmapEditorAction> CreateAction(IBitmapEditor* BitmapEditor, const QString& ID) override;
};

// The registry, created on first use.
IBitmapEditorActionService* BitmapEditorActionService();


// Registers the action categories "file", "view", "edit", "select", "clipboard" and "filter".
void koBitmapEditorAction_Initialize();
// Releases the action registry.
void koBitmapEditorAction_Finalize();
