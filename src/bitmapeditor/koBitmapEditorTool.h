#pragma once

// The tool framework: the base every drawing and selection tool derives from, with its default answers
// and its lazily created persisted options; the factory that registers a tool class; the tool registry;
// and the base of the tools' options panels with their update and notification protocol.

#include "koBitmapEditorAPI.h"
#include "koBitmapEditorExtension.h"
#include "model/koGenerics.h"
#include "platform/ClassInfo.h"
#include "shell/koConfigurationService.h"

#include <QFrame>

#include <memory>
#include <type_traits>

class TCustomBitmapEditorTool;

// Class-level questions of a tool class: its name, its constructor and what it shows the user.
class TBitmapEditorToolClassInfo : public TClassInfo {
public:
    virtual std::shared_ptr<TCustomBitmapEditorTool> Create(IBitmapEditor* ABitmapEditor) const = 0;
    virtual const TBitmapEditorDescriptor& Descriptor() const = 0;
};
using TBitmapEditorToolClass = const TBitmapEditorToolClassInfo*;

template <class T>
class TBitmapEditorToolClassOf final : public TClassInfoOf<T, TBitmapEditorToolClassInfo> {
public:
    std::shared_ptr<TCustomBitmapEditorTool> Create(IBitmapEditor* ABitmapEditor) const override
    {
        if constexpr (!std::is_abstract_v<T>)
            return std::make_shared<T>(ABitmapEditor);
        else
            AssertionFailure("abstract tool class", __FILE__, __LINE__);
    }
    const TBitmapEditorDescriptor& Descriptor() const override { return T::Descriptor; }
};

// Put right after the opening brace of every tool class.
#define BITMAP_EDITOR_TOOL_CLASS(Class, Base)                                                       \
public:                                                                                             \
    using inherited = Base;                                                                         \
    static const char* StaticClassName() { return #Class; }                                         \
    static TBitmapEditorToolClass ClassInfo()                                                       \
    {                                                                                               \
        static const TBitmapEditorToolClassOf<Class> info;                                          \
        return &info;                                                                               \
    }                                                                                               \
    TBitmapEditorToolClass ClassType() const override { return Class::ClassInfo(); }               \
                                                                                                    \
private:

// The base of every tool. Held by std::shared_ptr; holds its editor by a plain pointer.
class TCustomBitmapEditorTool : public IBitmapEditorTool,
                                public ISettingsProvider,
                                public ISettingsNotification {
public:
    static const char* StaticClassName() { return "TCustomBitmapEditorTool"; }
    static TBitmapEditorToolClass ClassInfo()
    {
        static const TBitmapEditorToolClassOf<TCustomBitmapEditorTool> info;
        return &info;
    }
    virtual TBitmapEditorToolClass ClassType() const { return ClassInfo(); }

    // Each tool class states its caption, hint, shortcut and glyph here once; the getters read it.
    static constexpr TBitmapEditorDescriptor Descriptor{};

    explicit TCustomBitmapEditorTool(IBitmapEditor* ABitmapEditor);
    // Unsubscribes from the options and lets them go.
    ~TCustomBitmapEditorTool() override;
    TCustomBitmapEditorTool(const TCustomBitmapEditorTool&) = delete;
    TCustomBitmapEditorTool& operator=(const TCustomBitmapEditorTool&) = delete;

    IBitmapEditor* BitmapEditor() const { return FBitmapEditor; }
    ISettings* Options() { return GetOptions(); }
    // The options read by published property name; null for a tool without options.
    ISettingValues* OptionValues();
    // True from BeginOperation to EndOperation.
    bool Active() const { return FActive; }
    void SetActive(bool Value) { FActive = Value; }
    // The bitmap of the last BeginAction; kept after the operation.
    TBitmap32* Buffer() const { return FBuffer; }

    virtual ISettings* GetOptions();
    // Creates the options object and names the key it is persisted under; none in the base.
    virtual void CreateOptions(QString& Name, std::shared_ptr<ISettings>& Options);
    // The options (created on the first call that gets any, reset to their defaults and followed) and
    // their key; false with both empty for a tool without options.
    bool GetSettings(ISettings*& Settings, QString& Key) override;
    // The options changed.
    void SettingsNotification(ISettings* Settings, TSettingsNotificationKind Kind) override;

    // IBitmapEditorExtension
    bool GetAvailable() override { return true; }
    bool GetEnabled() override { return true; }
    // The class's Descriptor.
    QString GetCaption() override { return ClassType()->Descriptor().CaptionText(); }
    QString GetHint() override { return ClassType()->Descriptor().HintText(GetCaption()); }
    TShortCut GetShortCut() override { return ClassType()->Descriptor().ShortCut; }
    // The descriptor's glyph, else "TOOL_DEFAULT22" under the ident "default"; medium and normal
    // whatever is asked.
    TGlyphHandle GetGlyph(TGlyphSize, TGlyphState) override
    {
        return ClassType()->Descriptor().LoadGlyph("TOOL_DEFAULT22", gsMedium);
    }
    void Shutdown() override {}
    void Reserved() override {}

    // IBitmapEditorTool
    void Activate(bool& Continue) override {}
    void Deactivate() override {}
    void BeginOperation(bool& Continue) override;
    void EndOperation() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, const QPoint& Pos) override {}
    void MouseMove(TShiftState Shift, const QPoint& Pos) override {}
    void MouseUp(TMouseButton Button, TShiftState Shift, const QPoint& Pos) override {}
    void KeyDown(uint16_t& Key, TShiftState Shift) override {}
    void KeyUp(uint16_t& Key, TShiftState Shift) override {}
    void BeginAction(TBitmap32* Buffer, TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;
    void ContinueAction(TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override {}
    void EndAction(TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override {}
    // The cursor resource "TOOL_DEFAULT".
    bool GetCursor(TCursor& Cursor) override;
    std::unique_ptr<IBitmapEditorToolOptionsPanel> CreateOptionsPanel() override { return nullptr; }
    bool GetSnapToGrid() override { return false; }
    bool GetAutoFloat() override { return true; }

    // The colour a button draws with: the primary one for the left button, the secondary one for the
    // right; Invert swaps them.
    virtual TColor32 ActiveColor(TShiftState Shift, bool Invert);

    // Makes the vector from Origin to Pos square (for squares, circles and 45-degree lines): the shorter
    // side takes the longer one's length and keeps its own direction (a zero side counts as positive).
    static void ConstrainPoint(const QPoint& Origin, QPoint& Pos);

private:
    IBitmapEditor* FBitmapEditor;
    std::shared_ptr<ISettings> FSettings;
    QString FSettingsKey;
    bool FActive = false;
    TBitmap32* FBuffer = nullptr;
};

// Registers one tool class in the tool registry for as long as it lives. The Priority given here is the
// entry's Order (its place among the tools of its category); every tool entry has Priority 0.
class TBitmapEditorToolFactory : public IBitmapEditorExtensionFactory {
public:
    TBitmapEditorToolFactory(TBitmapEditorToolClass ToolClass, const QString& ID, const QString& CategoryID,
                             int Priority);
    ~TBitmapEditorToolFactory() override;
    TBitmapEditorToolFactory(const TBitmapEditorToolFactory&) = delete;
    TBitmapEditorToolFactory& operator=(const TBitmapEditorToolFactory&) = delete;

    // A new tool object on every call.
    std::shared_ptr<IBitmapEditorExtension> CreateExtension(IBitmapEditor* BitmapEditor) override;

    TBitmapEditorExtensionFactoryHandle Handle() const { return FHandle; }
    TBitmapEditorToolClass ToolClass() const { return FToolClass; }

private:
    TBitmapEditorExtensionFactoryHandle FHandle;
    TBitmapEditorToolClass FToolClass;
};

// The tool registry.
class TBitmapEditorToolService : public TBitmapEditorExtensionService<IBitmapEditorTool, TBitmapEditorToolService>,
                                 public IBitmapEditorToolService {
public:
    // EInvalidCast when the extension of that ID is no tool.
    std::shared_ptr<IBitmapEditorTool> CreateTool(IBitmapEditor* BitmapEditor, const QString& ID) override;
};

// The registry, created on first use.
IBitmapEditorToolService* BitmapEditorToolService();

// The options base of the tools; a tool's options class adds the published properties it persists.
// A numeric option may declare its range as Q_CLASSINFO("range:Name", "Low High"): a stored value
// outside it (a hand-edited or damaged setting) is read as the nearest bound.
class TBitmapEditorToolOptions : public TBitmapEditorExtensionOptions {
    Q_OBJECT

public:
    using TBitmapEditorExtensionOptions::TBitmapEditorExtensionOptions;
    QVariant GetValue(const QString& Name) override;
};

// The base of the tools' options panels. Built without a parent; the host owns the panel and deletes it
// before its tool goes.
class TFrameBitmapEditorToolOptions : public QFrame, public IBitmapEditorToolOptionsPanel {
    Q_OBJECT

public:
    // ATool is required; when it follows panels (implements IBitmapEditorToolOptionsPanelNotification) it is
    // subscribed at once.
    explicit TFrameBitmapEditorToolOptions(TCustomBitmapEditorTool* ATool);
    // Tells every subscriber tonUnsubscribed.
    ~TFrameBitmapEditorToolOptions() override;

    TCustomBitmapEditorTool* Tool() const { return FTool; }

    void Show() override;
    void Hide() override;
    void LoadOptions(ISettings* Options) override {}
    void SaveOptions(ISettings* Options) override {}
    void Subscribe(IBitmapEditorToolOptionsPanelNotification* Subscriber) override;
    void Unsubscribe(IBitmapEditorToolOptionsPanelNotification* Subscriber) override;
    QWidget* GetControl() override { return this; }

    // Changes made between BeginUpdate and EndUpdate (while the panel loads its controls) are told once,
    // at the end.
    void BeginUpdate();
    void EndUpdate();
    // Called from the controls' change events.
    void Change();

protected:
    // Tells the subscribers tonChanged.
    virtual void Changed();
    void Notify(uint8_t Kind);

private:
    std::unique_ptr<TWeakInterfaceList<IBitmapEditorToolOptionsPanelNotification>> FSubscriptions;
    int FUpdateCount = 0;
    bool FChanged = false;
    TCustomBitmapEditorTool* FTool;
};

// Releases the tool registry.
void koBitmapEditorTool_Finalize();
