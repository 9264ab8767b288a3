// The editor of bitmaps, icon and cursor images and the other raster kinds: it hosts one bitmap editor,
// turns the item's image (with its masks) into the editor's 32-bit picture with alpha, and writes every
// committed edit back in the item's own depth, palette and masks.
#pragma once

#include "bitmapeditor/koBitmapEditor.h"
#include "kinds/PictureBands.h"
#include "kinds/koResourceItemIconCursor.h"
#include "kinds/koResourceItemImage.h"
#include "shell/koAtelier.h"
#include "shell/koConfigurationService.h"
#include "model/PictureBudget.h"
#include "shell/koUndoService.h"
#include "shell/PendingEdits.h"

#include <QAction>
#include <QPointer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <vector>

class IBitmapEditorAction;
class TDropComboTarget;
class TFrameLayerList;
class QMainWindow;
class QMenu;
class QSplitter;
class QTimer;
class QToolBar;
class TFrameAtelierBitmap;

// A tool button of the frame's tool bar: a group's button opens its menu at once when pressed within
// 8 pixels of its bottom-right corner (marked by a small triangle), else after the press is held.
class TToolGroupButton : public QToolButton {
    Q_OBJECT

public:
    explicit TToolGroupButton(QWidget* Parent = nullptr);
    // How long a press is held before the menu opens.
    static constexpr int HoldMilliseconds = 800;
    bool InMenuCorner(const QPoint& Pos) const;
    QTimer* HoldTimer() const { return FHoldTimer; }

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    QTimer* FHoldTimer;
};

// Tool actions remember the group whose button shows them; the group's own action takes the
// caption, hint, tool and image of the tool last chosen from its menu.
class TCustomToolAction : public QAction {
    Q_OBJECT

public:
    using QAction::QAction;
    TCustomToolAction* Group() const { return FGroup; }
    void SetGroup(TCustomToolAction* Value) { FGroup = Value; }

private:
    TCustomToolAction* FGroup = nullptr;
};

class TToolAction : public TCustomToolAction {
    Q_OBJECT

public:
    using TCustomToolAction::TCustomToolAction;
    const std::shared_ptr<IBitmapEditorTool>& Tool() const { return FTool; }
    void SetTool(std::shared_ptr<IBitmapEditorTool> Value) { FTool = std::move(Value); }

private:
    std::shared_ptr<IBitmapEditorTool> FTool;
};

class TActionAction : public TCustomToolAction {
    Q_OBJECT

public:
    using TCustomToolAction::TCustomToolAction;
    const std::shared_ptr<IBitmapEditorAction>& Action() const { return FAction; }
    void SetAction(std::shared_ptr<IBitmapEditorAction> Value) { FAction = std::move(Value); }

private:
    std::shared_ptr<IBitmapEditorAction> FAction;
};

// The frame's settings, kept under "Bitmap" in the editors' section.
class TBitmapEditorSettings : public TCustomSettings {
    Q_OBJECT
    Q_PROPERTY(bool Valid READ Valid WRITE SetValid)
    Q_PROPERTY(QString Tool READ Tool WRITE SetTool)
    Q_PROPERTY(uint ColorPrimary READ ColorPrimary WRITE SetColorPrimary)
    Q_PROPERTY(uint ColorSecondary READ ColorSecondary WRITE SetColorSecondary)
    Q_PROPERTY(bool Grid READ Grid WRITE SetGrid)
    Q_PROPERTY(int Backdrop READ Backdrop WRITE SetBackdrop)
    Q_PROPERTY(QString Layout READ Layout WRITE SetLayout)
    Q_CLASSINFO("default:Valid", "false")
    Q_CLASSINFO("default:ColorPrimary", "4278190080")
    Q_CLASSINFO("default:ColorSecondary", "4294967295")
    Q_CLASSINFO("default:Grid", "true")
    Q_CLASSINFO("default:Backdrop", "2")

public:
    explicit TBitmapEditorSettings(TFrameAtelierBitmap* Owner);
    bool ApplySettings() override;
    bool UpdateSettings() override;

    bool Valid() const { return FValid; }
    void SetValid(bool Value) { FValid = Value; }
    QString Tool() const { return FTool; }
    void SetTool(const QString& Value) { FTool = Value; }
    uint ColorPrimary() const { return FColorPrimary; }
    void SetColorPrimary(uint Value) { FColorPrimary = Value; }
    uint ColorSecondary() const { return FColorSecondary; }
    void SetColorSecondary(uint Value) { FColorSecondary = Value; }
    bool Grid() const { return FGrid; }
    void SetGrid(bool Value) { FGrid = Value; }
    int Backdrop() const { return FBackdrop; }
    void SetBackdrop(int Value) { FBackdrop = Value; }
    QString Layout() const { return FLayout; }
    void SetLayout(const QString& Value) { FLayout = Value; }

private:
    TFrameAtelierBitmap* FOwner;
    bool FValid = false;
    QString FTool;
    uint FColorPrimary = 0xFF000000;
    uint FColorSecondary = 0xFFFFFFFF;
    bool FGrid = true;
    int FBackdrop = bcLight;
    QString FLayout;
};

class TFrameAtelierBitmap : public TCustomResourceItemEditor,
                            public IBitmapEditorNotification,
                            public IBitmapEditorToolOptionsPanelNotification,
                            public ISettingsNotification,
                            public ISettingsProvider,
                            public IPendingEdits {
    Q_OBJECT

public:
    explicit TFrameAtelierBitmap(QWidget* Parent = nullptr);
    ~TFrameAtelierBitmap() override;

    void SetResourceItem(TCustomResourceItem* Item) override;
    QString GetCaption() override;
    // The picture's history (the bitmap editor's own) and its Undo and Redo, for the window's order.
    std::shared_ptr<IUndoStack> UndoSteps() override;
    QAction* UndoStepAction(bool Forward) override;
    // A change made elsewhere reloads the image; the frame's own writes do not.
    void ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification) override;

    TBitmapEditor* Editor() const { return FEditor; }
    bool GetSettings(ISettings*& Settings, QString& Key) override;

    QToolBar* ActionToolBarActions = nullptr;
    QToolBar* ToolBarTools = nullptr;
    QWidget* PanelEditor = nullptr;
    QSplitter* Splitter1 = nullptr;
    QMainWindow* PanelDockHost = nullptr;
    QWidget* PanelOptions = nullptr;
    QWidget* PanelColors = nullptr;
    QWidget* PanelSwatches = nullptr;
    QWidget* PanelLayers = nullptr;
    QAction* ActionToolReset = nullptr;
    // Files and pictures dropped on the editor panel.
    TDropComboTarget* DropComboTarget1 = nullptr;
    void Deactivate() override;
    // A dropped picture replaces the current buffer; of dropped files the first is opened.
    void DropComboTarget1Drop(uint32_t& Effect);
    // False when nothing was taken.
    bool DropComboTarget1Load();
    // The action bar's enabled states, once the current event is through.
    void QueueActionUpdate();
    // The tool actions and the group actions, in the order they were made.
    const std::vector<TToolAction*>& ToolActions() const { return FToolActions; }
    const std::vector<TActionAction*>& ActionActions() const { return FActionActions; }
    // The current tool's options panel, or null.
    IBitmapEditorToolOptionsPanel* ToolOptionsPanel() const { return FToolOptionsPanel.get(); }
    // The dock layout of the panel host as hexadecimal text, and back.
    QString DockLayout() const;
    void SetDockLayout(const QString& Value);
    TResourceItemTransparencyMethod Transparency() const { return FTransparency; }
    TColor32 ColorTransparent() const { return FColorTransparent; }
    TColor32 ColorInverse() const { return FColorInverse; }
    TPixelFormat PixelFormat() const { return FPixelFormat; }
    const TColorArray& Palette() const { return FPalette; }
    bool UsesPalette() const { return FUsesPalette; }

    // Reads the item into the editor; Reset also fits the zoom and starts the colour choice anew. A big
    // PNG, bitmap (RLE among them) or GIF picture is read by a worker thread while the window goes on
    // (Loading); the editor is empty and disabled meanwhile, and a progress bar shows when it takes longer.
    void LoadFromItem(bool Reset);
    // A picture is being read in the background.
    bool Loading() const { return FLoading != nullptr; }
    // Stops the reading under way (Esc does it): the editor stays empty and says so.
    void CancelLoading();
    // From this many pixels on, pictures that can be are read in the background.
    static constexpr int64_t BackgroundPixels = int64_t(1) << 20;
    // Shown above the editor while a picture is read (after a moment) and when its reading was stopped.
    QWidget* PanelLoading = nullptr;
    class QLabel* LabelLoading = nullptr;
    class QProgressBar* ProgressLoading = nullptr;
    // Writes the editor's picture into the item in the item's own format.
    void SaveToItem();
    // A commit on a big picture marks the item and the module at once and writes its rows once the window
    // has shown the edit and the person paused (WriteLaterMs without a new commit, no button held): the
    // next input does not wait for the write. Whatever reads the item first settles it (IPendingEdits:
    // save, the save question, another item chosen; another item shown here; a change made elsewhere). A
    // step undone or redone is written at once: the item's answer to it (back at what was read or last
    // saved, unmarked) comes with the key.
    static inline int WriteLaterMs = 250;
    // From this many pixels on, commits are written later.
    static inline int64_t WriteLaterPixels = BackgroundPixels;
    bool WritePending() const { return FWritePending; }
    // IPendingEdits: the rows a commit has not yet written into the item.
    bool HasPendingEdits() override { return FWritePending; }
    void CommitPendingEdits() override { WritePendingRows(); }
    void DiscardPendingEdits() override;

    // Colour state: a primary and a secondary colour, each a plain colour, the transparent or the
    // inverse colour, and for palette images an index into the palette (koAtelierBitmapColors.cpp).
    enum TColorKind { ckColor, ckTransparent, ckXor };
    TColor32 ColorPrimary() const { return FColorPrimary; }
    void SetColorPrimary(TColor32 Value);
    TColor32 ColorSecondary() const { return FColorSecondary; }
    void SetColorSecondary(TColor32 Value);
    int ColorPrimaryIndex() const { return FColorPrimaryIndex; }
    void SetColorPrimaryIndex(int Value);
    int ColorSecondaryIndex() const { return FColorSecondaryIndex; }
    void SetColorSecondaryIndex(int Value);
    TColorKind ColorPrimaryKind() const { return FColorPrimaryKind; }
    TColorKind ColorSecondaryKind() const { return FColorSecondaryKind; }
    uint8_t ColorAlpha() const { return FColorAlpha; }
    void SetColorAlpha(uint8_t Value);
    // The image of ImageListColor shown over a pad (0 transparent, 1 inverse, 2 not in the palette), -1 none.
    int ColorPadImage(bool Primary) const;
    int ColorPickerCount() const;
    class IBitmapEditorColorPicker* ColorPicker(int Index) const;
    class TFrameBitmapEditorColorEdit* ColorEditFrame() const { return FColorEditFrame; }
    bool ColorEyeDropper() const { return FColorEyeDropper; }
    // The screen eyedropper, from a press at a screen point on a pad, its moves and its release.
    void ColorEyeDropperStart(QWidget* Pad, const QPoint& ScreenPos);
    void ColorEyeDropperMove(const QPoint& ScreenPos);
    void ColorEyeDropperStop();
    QWidget* PanelColorPads = nullptr;
    QWidget* ShapeColorPrimary = nullptr;
    QWidget* ShapeColorSecondary = nullptr;
    QWidget* PanelColorEdit = nullptr;
    class TFrameColorAlpha* FrameColorAlpha = nullptr;
    class QTabBar* TabSetColors = nullptr;
    class QStackedWidget* PageControlColors = nullptr;
    QMenu* PopupMenuColor = nullptr;
    QAction* ActionColorTransparent = nullptr;
    QAction* ActionColorXor = nullptr;
    QAction* ActionColorSwap = nullptr;
    QAction* ActionColorDefault = nullptr;
    QAction* ActionColorRGB = nullptr;
    QAction* ActionColorHSL = nullptr;
    // Seams: the colour dialog (True when a colour was confirmed) and the colour of a screen pixel.
    std::function<bool(TColor& Color)> ColorDialogExecute;
    std::function<TColor(const QPoint& ScreenPos)> ColorScreenPixel;
    // Seam: the question asked before a picture coming into a palette bitmap keeps only the palette's
    // colours (True: take it so).
    std::function<bool(const QString& Text)> ColorLossQuestion;

    static TColor32 ColorToColor32(TColor Color, int Alpha = 0xFF);
    static TColor Color32ToColor(TColor32 Color);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void BitmapEditorNotification(IBitmapEditor* Editor, uint8_t Kind) override;
    void ToolOptionsPanelNotification(IBitmapEditorToolOptionsPanel* Panel, uint8_t Kind) override;
    void SettingsNotification(ISettings* Settings, TSettingsNotificationKind Kind) override;

private:
    friend class TBitmapEditorSettings;
    // The one-time work of the first SetResourceItem: the editor, its bars and panels.
    void InitializeExpensiveStuff();
    void BuildToolBar();
    void BuildActionBar();
    TToolAction* CreateToolAction(const QString& ID);
    void SetActionShortCut(QAction* Action, TShortCut ShortCut, TShortCut Secondary = {});
    void AddToolButton(TToolAction* Action, QMenu* Menu);
    void ToolActionExecute(TToolAction* Action);
    // The hot-spot tool is offered only for images that have a hot spot.
    void ShowHotspotTool(bool Value);
    void ActionActionExecute(TActionAction* Action);
    void ActionActionUpdate(TActionAction* Action);
    void EditorToolChanged(IBitmapEditorTool* OldTool, IBitmapEditorTool* NewTool);
    void LoadExtensionSettings(IBitmapEditorExtension* Extension);
    void SaveExtensionSettings(IBitmapEditorExtension* Extension);
    void ReleaseToolSettings();
    void ResetToolSettings();
    // An undo brought back another palette: the pickers show it.
    void PaletteRestored();
    // Ctrl+0 fits the image to the view, Ctrl+Alt+0 shows it at 100 %; True when the key was one of them.
    bool EditorKeyDown(QKeyEvent* Event);
    void EditorChanged();
    // A picture coming in with colours the palette lacks is taken only when the user says so (else EAbort),
    // and then in the palette's colours.
    void CheckPictureColors(TBitmap32& Picture);
    // A picture without layers becomes its own first layer, so the Layers panel lists what the user sees;
    // neither a step nor a change of the picture.
    void ShowPictureAsLayer();
    // Colour image below 32 bits plus its masks into one 32-bit image with alpha.
    void MergeMasks(TBitmap& Bitmap, const TBitmap& Mask, const TBitmap* InverseMask) const;
    void MergeInverseMask(TBitmap& Bitmap, const TBitmap& InverseMask) const;
    void MasksFromAlpha(const TBitmap& Source, TBitmap& Mask, TBitmap* InverseMask) const;
    void MasksFromChromaKey(const TBitmap& Source, TBitmap& Mask, TBitmap* InverseMask) const;
    // The picture in Format, every colour mapped to that format and (up to 8 bits) to the palette.
    TBitmap DeviceConversion(const TBitmap& Source, TPixelFormat Format) const;

    // Colour state (koAtelierBitmapColors.cpp).
    class TColorPad;
    struct TColorPickers;
    void InitializeColors();
    // After a load: pickers for the image's kind, and the colour choice anew when the palette changed.
    void LoadColors(bool Reset, bool UsedPalette, bool PaletteChanged);
    void DestroyColors();
    TColor32 WithAlpha(TColor32 Color) const { return (TColor32(FColorAlpha) << 24) | (Color & 0x00FFFFFFu); }
    void UpdatePrimary();
    void UpdateSecondary();
    void ShowColorPad(bool Primary);
    TColorKind Classify(TColor32 Color, int& Index) const;
    void AlterPalette(int Index, TColor32 Color);
    void RebuildColorPickers();
    void ClearColorPickers();
    void ResetColors();
    void ColorPickerNotification(class IBitmapEditorColorPicker* Picker, uint8_t Kind);
    void ColorTabChange(int Index);
    void EditorColorChanged();
    void InstallColorEdit(bool HSL);
    void ColorEditChange();
    void ColorDialog(bool Primary);
    void ActionColorTransparentExecute();
    void ActionColorXorExecute();
    void ActionColorSwapExecute();
    void ActionColorDefaultExecute();
    TColor32 FColorPrimary = 0xFF000000;
    TColor32 FColorSecondary = 0xFFFFFFFF;
    int FColorPrimaryIndex = -1;
    int FColorSecondaryIndex = -1;
    TColorKind FColorPrimaryKind = ckColor;
    TColorKind FColorSecondaryKind = ckColor;
    TColor32 FColorPrimaryDefault = 0xFF000000;
    TColor32 FColorSecondaryDefault = 0xFFFFFFFF;
    int FColorPrimaryIndexDefault = -1;
    int FColorSecondaryIndexDefault = -1;
    uint8_t FColorAlpha = 0xFF;
    std::unique_ptr<TColorPickers, void (*)(TColorPickers*)> FColorPickers{nullptr, nullptr};
    bool FColorPickersBusy = false;
    bool FColorChanging = false;
    bool FColorEyeDropper = false;
    QPointer<QWidget> FColorEyeDropperControl;
    TColor FColorEyeDropperColor;
    TColor32 FColorEyeDropperSaveColor = 0;
    int FColorEyeDropperCursor = 0;
    int FColorEyeDropperSaveCursor = 0;
    QWidget* FColorEyeDropperMagnifier = nullptr;
    class TFrameBitmapEditorColorEdit* FColorEditFrame = nullptr;
    bool FExpensiveStuffInitialized = false;
    bool FActionUpdatePending = false;
    std::unique_ptr<TBitmapEditorSettings> FSettings;
    std::unique_ptr<IBitmapEditorToolOptionsPanel> FToolOptionsPanel;
    ISettings* FToolSettings = nullptr;
    std::shared_ptr<IBitmapEditorTool> FToolDropper;
    TToolAction* ActionToolHotspot = nullptr;
    // The tool bar's entry of the hot-spot tool's button.
    QAction* FToolHotspotButton = nullptr;
    // Whether the image shown offers the hot-spot tool, and whether anything may be edited now (a picture is
    // decoded and shown): the tools' and actions' keys follow both.
    bool FHotspotOffered = false;
    bool FEditingEnabled = true;
    std::vector<TToolAction*> FToolActions;
    std::vector<TActionAction*> FActionActions;
    std::vector<std::shared_ptr<IBitmapEditorAction>> FActions;
    TFrameLayerList* FLayerList = nullptr;
    // The palette of a palette image lives in the frame; undo snapshots take it along.
    std::shared_ptr<IUndoProvider> FPaletteUndoProvider;
    QWidget* FDockFormOptions = nullptr;
    QWidget* FDockFormColors = nullptr;
    QWidget* FDockFormSwatches = nullptr;
    TBitmapEditor* FEditor = nullptr;
    bool FSaving = false;
    // A commit waits to be written (FWriteTimer); the mark shown for it was put on an unmarked item (and
    // on its unmarked group or image).
    bool FWritePending = false;
    bool FMarkedAhead = false;
    bool FParentMarkedAhead = false;
    QTimer* FWriteTimer = nullptr;
    void WriteLater();
    void WritePendingRows();
    // The item and its module marked changed, as the write will leave them, before the write.
    void MarkAhead();
    // Whether the editor's last update ended committed.
    bool FCommitted = true;
    // What the item holds, as a digest of the picture the editor would write (pixels, hot spot and
    // palette): a commit that would write the same picture leaves the item alone. Whether the item is what
    // was read or last saved is the item's own answer, never kept here.
    size_t FPictureInItem = 0;
    // Waiting for the item's rows to go into its bytes on a worker (ItemAwaitsResult), and whether its load
    // then starts anew.
    QMetaObject::Connection FAwaitedResult;
    bool FAwaitReset = false;
    // How the item's picture is held and shown, found before its pixels are read.
    struct TItemLook {
        TResourceItemTransparencyMethod Transparency = rtmNone;
        TColor32 ColorTransparent = 0;
        TColor32 ColorInverse = 0;
        bool SupportInverse = false;
        TPixelFormat PixelFormat = pfDevice;
        // The palette the picture's pixels were decoded with, kept before the masks turn it into 32 bits.
        TColorArray Pictured;
    };
    TItemLook ItemLook(TCustomResourceItem* Item) const;
    // The rest of a load once the pixels are there: Load puts them into the editor.
    // Digest: the pixels' part of the picture digest when the reading made it (0: made here).
    void ShowLoaded(bool Reset, const TItemLook& Look, const std::function<void()>& Load, size_t Digest = 0,
                    TPictureBands* Bands = nullptr);
    // How the editor flattens the item's picture: opaque, and the colour of its fully transparent pixels.
    static void FlatStyle(const TItemLook& Look, bool& Opaque, TColor32& ColorOpaque);
    size_t WithPalette(size_t Digest) const;
    // A reading in the background (EditorPictureRead): false when the item's picture is read here.
    struct TLoading;
    bool StartLoading(bool Reset);
    void StopLoading();
    // Runs Work on a worker while the window shows the reading's progress and takes Esc; LoadingDone follows.
    void WatchLoading(const std::shared_ptr<TLoading>& Load, std::function<void()> Work);
    // A picture coming in (OnReadIncoming): read on a worker while the editor keeps its picture, disabled.
    bool StartIncoming(TBitmapEditor::TIncomingRead Read, std::function<void()> Done);
    void LoadingDone(const std::shared_ptr<TLoading>& Load);
    // A line above the picture saying why something was not taken (a dropped picture past the budget, a
    // reading stopped), until the next change, drag or reading.
    void ShowNote(const QString& Text);
    void HideNote();
    bool FNoteShown = false;
    void UpdateLoadingProgress();
    void ShowLoadingPanel(const QString& Text, bool Progress);
    // A picture the module's budget cannot take now: the pane says why and what to do, the editor is empty.
    // When edited pictures are about to give their room, the picture is read again (as Reset) once they have.
    void RefusePicture(const QString& Why, bool Reset, bool Alone = false);
    QTimer* FRoomTimer = nullptr;
    bool FRoomReset = false;
    void EnableEditing(bool Value);
    std::shared_ptr<TLoading> FLoading;
    QTimer* FLoadingTimer = nullptr;
    bool FLoadInBackground = true;
    // The picture read in the background, charged to its module's budget while the editor shows it.
    TPictureCharge FLoadCharge;
    // The picture's digest, its bands of changed rows hashed again; the rows changed join those the item
    // lacks.
    size_t PictureDigest();
    TPictureBands FBands;
    // The rows of the picture the item does not hold yet: all, or FUnwrittenTop up to FUnwrittenBottom.
    bool FUnwrittenAll = true;
    int FUnwrittenTop = 0;
    int FUnwrittenBottom = 0;
    void Written()
    {
        FUnwrittenAll = false;
        FUnwrittenTop = FUnwrittenBottom = 0;
    }
    // Writes the rows the item lacks into a bitmap item that holds the rest of the picture; false when it
    // cannot (the whole picture is written then).
    bool WriteRows(class TCustomBitmapResourceItem& Item);
    // The pixels of the item's bytes as read, let go to make room for other pictures, decoded again for
    // rows to go into: the budget refuses them while the editor holds the same picture charged, as the
    // decoding taken from the reading was not. False when the bytes are not those of the picture shown.
    bool DecodeItemAgain(class TCustomBitmapResourceItem& Item);
    // The same for a PNG item: the rows it lacks in its own colour type (a palette image keeps its palette).
    bool WritePngRows(class TPNGResourceItem& Item);
    // The same for a GIF frame, in its own indices while its colour map is the editor's palette and the
    // pixels are its colours.
    bool WriteGifFrameRows(class TGIFResourceItemFrame& Frame);
    // The flattened picture (or rows of it) as the item's colour image holds it, for the alpha and no
    // transparency methods.
    TBitmap ColourInItemFormat(TBitmap&& Edited) const;
    TResourceItemTransparencyMethod FTransparency = rtmAlpha;
    TColor32 FColorTransparent = 0;
    TColor32 FColorInverse = 0;
    bool FSupportInverseMask = false;
    TPixelFormat FPixelFormat = pfDevice;
    bool FUsesPalette = false;
    TColorArray FPalette;
};

class TBitmapResourceItemEditorFactory {
    RESOURCE_EDITOR_FACTORY_CLASS(TBitmapResourceItemEditorFactory, TCustomResourceItemEditorFactory)
public:
    // Any raster image with at least one pixel.
    static bool Handles(TCustomResourceItem* ResourceItem);
    // Raw RT_BITMAP data, whatever its name.
    static bool Handles(const TResourceIdent& ResourceType, const TResourceIdent& ResourceName, TStream* Data);
    static IResourceItemEditorPtr CreateEditor();
};

void koAtelierBitmap_Initialize();
void koAtelierBitmap_Finalize();
