#include "koAtelierBitmap.h"

#include <algorithm>

#include "bitmapeditor/koBitmapEditorAction.h"
#include "bitmapeditor/koBitmapEditorExtension.h"
#include "bitmapeditor/koBitmapEditorGlyphs.h"
#include "bitmapeditor/koBitmapEditorLayerList.h"
#include "bitmapeditor/koBitmapEditorTool.h"
#include "bitmapeditor/koBitmapEditorUndo.h"
#include "bitmapeditor/koBitmapEditorValueEdits.h"
#include "dragdrop/DropComboTarget.h"
#include "dragdrop/QtDropBridge.h"
#include "dragdrop/UnicodeStrings.h"
#include "editors/EditorPictureBudget.h"
#include "editors/EditorPictureRead.h"
#include "bitmaptools/actions/koGraphics32Clipboard.h"
#include "dragdrop/DragDropGraphics.h"
#include "kinds/koResourceItemBitmap.h"
#include "kinds/koResourceItemGIF.h"
#include "kinds/koResourceItemPNG.h"
#include "kinds/koResourceItemIconCursor.h"
#include "model/ItemPendingWrite.h"
#include "model/koResourcesModule.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/PictureWorkers.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"
#include "shell/koAtelierFrameDock.h"
#include "shell/koDockForm.h"
#include "shell/koUndoService.h"
#include "shell/QuestionOwner.h"

#include <QActionGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <cstring>

namespace {

// The frame's palette in the editor's undo snapshots: without it an undone "Alter palette" would give
// back the pixels but keep the new entry, and the next save would map the old colours onto it.
class TPaletteUndoProvider : public IUndoProvider {
public:
    TPaletteUndoProvider(TColorArray* Palette, std::function<void()> Restored)
        : FPalette(Palette), FRestored(std::move(Restored))
    {
    }
    void SaveState(TStream& Stream) override
    {
        Stream.WriteDWord(uint32_t(FPalette->size()));
        for (TColor color : *FPalette) Stream.WriteDWord(color.Value);
    }
    void RestoreState(TStream& Stream) override
    {
        const uint32_t count = Stream.ReadDWord();
        if (count > 256) throw EReadError(QStringLiteral("Palette state with %1 entries").arg(count));
        TColorArray palette(count);
        for (TColor& color : palette) color = TColor(Stream.ReadDWord());
        if (palette == *FPalette) return;
        *FPalette = std::move(palette);
        if (FRestored) FRestored();
    }

private:
    TColorArray* FPalette;
    std::function<void()> FRestored;
};

TPixelFormat FormatOfBitCount(int BitCount)
{
    switch (BitCount) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 15: return pf15bit;
    case 16: return pf16bit;
    case 24: return pf24bit;
    case 32: return pf32bit;
    default: return pfCustom;
    }
}

bool MaskBit(const TBitmap& Mask, int X, int Y)
{
    return (Mask.ScanLine(Y)[X >> 3] >> (7 - (X & 7))) & 1;
}

void SetMaskBit(TBitmap& Mask, int X, int Y, bool Value)
{
    uint8_t& byte = Mask.ScanLine(Y)[X >> 3];
    const uint8_t bit = uint8_t(0x80 >> (X & 7));
    byte = Value ? uint8_t(byte | bit) : uint8_t(byte & ~bit);
}

// A 1-bit bitmap of the size, all bits clear, palette black and white.
TBitmap NewMask(int Width, int Height)
{
    TBitmap mask(Width, Height, pf1bit);
    mask.SetPalette({clBlack, clWhite});
    for (int y = 0; y < Height; ++y) std::memset(mask.ScanLine(y), 0, size_t(mask.RowSize()));
    return mask;
}

// The 32-bit pixel of a pf32bit bitmap as 0xAARRGGBB.
TColor32 Pixel32(const TBitmap& Bitmap, int X, int Y)
{
    TColor32 value;
    std::memcpy(&value, Bitmap.ScanLine(Y) + size_t(X) * 4, 4);
    return value;
}

void SetPixel32(TBitmap& Bitmap, int X, int Y, TColor32 Value)
{
    std::memcpy(Bitmap.ScanLine(Y) + size_t(X) * 4, &Value, 4);
}

// The 32-bit picture with its fully transparent pixels 0, in place: a picture nobody else holds is not
// copied.
TBitmap ClearedTransparent(TBitmap&& Picture)
{
    TBitmap cleared = std::move(Picture);
    const TBitmap& reading = cleared;
    for (int y = 0; y < cleared.Height(); ++y) {
        const auto* source = reinterpret_cast<const TColor32*>(reading.ScanLine(y));
        int x = 0;
        while (x < cleared.Width() && (source[x] >> 24) != 0) ++x;
        if (x == cleared.Width()) continue;
        auto* row = reinterpret_cast<TColor32*>(cleared.ScanLine(y));
        for (; x < cleared.Width(); ++x)
            if ((row[x] >> 24) == 0) row[x] = 0;
    }
    return cleared;
}

} // namespace

TColor32 TFrameAtelierBitmap::ColorToColor32(TColor Color, int Alpha)
{
    const TColor rgb = ColorToRGB(Color);
    return Color32(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb), Alpha);
}

TColor TFrameAtelierBitmap::Color32ToColor(TColor32 Color)
{
    return RGBColor(RedComponent(Color), GreenComponent(Color), BlueComponent(Color));
}

// What the window's thread and the worker share of one reading.
struct TFrameAtelierBitmap::TLoading {
    std::atomic<bool> Cancel{false};
    std::atomic<int> Permille{0};
    bool Reset = false;
    TItemLook Look;
    // Filled by the worker; read once it has finished.
    TBitmap32 Pixels;
    // The depth and palette a bitmap or GIF picture was decoded with (PNG pictures have theirs planned).
    TEditorPictureLook Decoded;
    bool LookDecoded = false;
    // A picture coming in (Load image): taken by Incoming once read, or its reading's exception raised.
    std::function<void()> Incoming;
    std::exception_ptr Failure;
    size_t Digest = 0;
    TPictureBands Bands;
    // The history's bands of the picture read, put in its file by the worker.
    std::shared_ptr<TLayerStripFile> Strips;
    std::vector<int64_t> StripOffsets;
    // A bitmap item's bytes as read, which the worker's decoding of them belongs to.
    QByteArray ItemBytes;
    bool Read = false;
    QString Error;
    QElapsedTimer Clock;
};

TFrameAtelierBitmap::TFrameAtelierBitmap(QWidget* Parent) : TCustomResourceItemEditor(Parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

TFrameAtelierBitmap::~TFrameAtelierBitmap()
{
    // Whatever road lets the editor go, its last commit is in the item.
    if (FWritePending && ResourceItem() && FEditor) {
        try {
            WritePendingRows();
        } catch (const Exception& e) {
            qWarning("%s", qPrintable(e.Message()));
        }
    }
    // A reading under way ends on its own, its pixels with it.
    if (FLoading) {
        FLoading->Cancel = true;
        FLoading.reset();
        qApp->removeEventFilter(this);
    }
    if (FToolOptionsPanel) {
        FToolOptionsPanel->Unsubscribe(this);
        FToolOptionsPanel.reset();
    }
    ReleaseToolSettings();
    FToolDropper.reset();
    DestroyColors();
    if (FLayerList) {
        FLayerList->SetBitmapEditorLayers(nullptr);
        FLayerList->SetBitmapEditor(nullptr);
    }
    for (TToolAction* action : FToolActions) action->SetTool(nullptr);
    for (TActionAction* action : FActionActions) action->SetAction(nullptr);
    FActions.clear();
    if (FEditor) {
        if (FPaletteUndoProvider) FEditor->UndoProviders()->UnregisterProvider(FPaletteUndoProvider);
        FEditor->OnChanged = nullptr;
        FEditor->OnToolChanged = nullptr;
        FEditor->OnKeyDown = nullptr;
        FEditor->ChangeCurrentTool(nullptr, true);
        FEditor->Unsubscribe(this);
        delete FEditor;
        FEditor = nullptr;
    }
}

QString TFrameAtelierBitmap::GetCaption()
{
    return tr("Image");
}

std::shared_ptr<IUndoStack> TFrameAtelierBitmap::UndoSteps()
{
    return FEditor ? std::dynamic_pointer_cast<IUndoStack>(FEditor->GetToolState(QStringLiteral("undo"))) : nullptr;
}

QAction* TFrameAtelierBitmap::UndoStepAction(bool Forward)
{
    const QString id = QString::fromLatin1(Forward ? "redo" : "undo");
    for (TActionAction* action : FActionActions)
        if (action->objectName() == id) return action;
    return nullptr;
}

void TFrameAtelierBitmap::SetResourceItem(TCustomResourceItem* Item)
{
    // The rows of the item shown so far go into it before another is shown.
    if (Item != ResourceItem()) WritePendingRows();
    TCustomResourceItemEditor::SetResourceItem(Item);
    InitializeExpensiveStuff();
    LoadFromItem(true);
    FEditor->Subscribe(this);
    FEditor->show();
    FEditor->SetAnimateZoom(true);
    ResetDockZoneLimits(PanelDockHost);
}

void TFrameAtelierBitmap::InitializeExpensiveStuff()
{
    if (FExpensiveStuffInitialized) return;
    FExpensiveStuffInitialized = true;

    // Tool and action settings live below the editors' section.
    SetBitmapEditorExtensionSettings(EditorsConfigurationService()->OpenSection(
        QString::fromLatin1(BitmapEditorExtensionSettingsSection)));

    ActionToolBarActions = new QToolBar(tr("Actions"), this);
    ActionToolBarActions->setObjectName(QStringLiteral("ActionToolBarActions"));
    ActionToolBarActions->setIconSize(QSize(16, 16));
    layout()->addWidget(ActionToolBarActions);

    auto* body = new QWidget(this);
    auto* bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    ToolBarTools = new QToolBar(tr("Tools"), body);
    ToolBarTools->setObjectName(QStringLiteral("ToolBarTools"));
    ToolBarTools->setOrientation(Qt::Vertical);
    ToolBarTools->setIconSize(QSize(22, 22));
    bodyLayout->addWidget(ToolBarTools);

    Splitter1 = new QSplitter(Qt::Horizontal, body);
    PanelEditor = new QWidget(Splitter1);
    PanelEditor->setObjectName(QStringLiteral("PanelEditor"));
    PanelEditor->setAutoFillBackground(true);
    QPalette white = PanelEditor->palette();
    white.setColor(QPalette::Window, Qt::white);
    PanelEditor->setPalette(white);
    auto* editorLayout = new QVBoxLayout(PanelEditor);
    editorLayout->setContentsMargins(2, 2, 2, 2);
    PanelDockHost = new QMainWindow(Splitter1);
    PanelDockHost->setObjectName(QStringLiteral("PanelDockHost"));
    PanelDockHost->setWindowFlags(Qt::Widget);
    PanelDockHost->setMinimumWidth(180);
    PanelDockHost->setMaximumWidth(300);
    Splitter1->addWidget(PanelEditor);
    Splitter1->addWidget(PanelDockHost);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setSizes({400, 225});
    bodyLayout->addWidget(Splitter1, 1);
    layout()->addWidget(body);

    FEditor = new TBitmapEditor(PanelEditor);
    FEditor->hide();
    FEditor->resize(160, 160);
    PanelLoading = new QWidget(PanelEditor);
    PanelLoading->setObjectName(QStringLiteral("PanelLoading"));
    auto* loadingLayout = new QHBoxLayout(PanelLoading);
    loadingLayout->setContentsMargins(4, 4, 4, 4);
    LabelLoading = new QLabel(PanelLoading);
    LabelLoading->setTextFormat(Qt::PlainText); // reasons may quote the file
    // Wrapped, a long line does not widen the pane at the expense of the others.
    LabelLoading->setWordWrap(true);
    ProgressLoading = new QProgressBar(PanelLoading);
    ProgressLoading->setRange(0, 1000);
    loadingLayout->addWidget(LabelLoading);
    loadingLayout->addWidget(ProgressLoading, 1);
    PanelLoading->hide();
    // Lines above the picture, as many as the wrapped text needs at the pane's width (a bound at the height
    // the text would take at some other width clipped it in a narrow pane); the editor keeps the rest.
    PanelLoading->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    editorLayout->addWidget(PanelLoading);
    editorLayout->addWidget(FEditor, 1);
    FEditor->SetBackgroundColor(bcLight);
    // The frame reads its pictures when it writes them: the editor keeps no flattened copy.
    FEditor->SetKeepBitmap(false);
    FEditor->OnChanged = [this](TBitmapEditor*) { EditorChanged(); };
    FEditor->OnToolChanged = [this](TBitmapEditor*, IBitmapEditorTool* OldTool, IBitmapEditorTool* NewTool) {
        EditorToolChanged(OldTool, NewTool);
    };
    FEditor->OnKeyDown = [this](TBitmapEditor*, QKeyEvent* Event, bool& Handled) { Handled = EditorKeyDown(Event); };
    FTransparency = rtmAlpha;
    FPaletteUndoProvider = std::make_shared<TPaletteUndoProvider>(&FPalette, [this] { PaletteRestored(); });
    FEditor->UndoProviders()->RegisterProvider(FPaletteUndoProvider);

    DropComboTarget1 = new TDropComboTarget(this);
    DropComboTarget1->SetDragTypes({dtCopy, dtLink});
    DropComboTarget1->SetFormats({mfFile, mfBitmap});
    DropComboTarget1->SetTarget(TWidgetDropControl::Of(PanelEditor));
    DropComboTarget1->OnDrop = [this](QObject*, TShiftState, QPoint&, uint32_t& Effect) { DropComboTarget1Drop(Effect); };
    // Pictures coming in are measured from their headers before they are decoded.
    FEditor->OnCheckPictureSize = [this](int64_t Width, int64_t Height, const QString& What) {
        CheckEditorPictureSize(ResourceItem(), Width, Height, What);
    };
    FEditor->OnCheckPictureColors = [this](TBitmap32& Picture) { CheckPictureColors(Picture); };
    // A dropped picture (not a file) is read from the drag's data before the drop is handed over: one
    // the item cannot take is not read at all, and the drag shows that it cannot be dropped.
    DropComboTarget1->OnAcceptFormat = [this](QObject*, TCustomDataFormat* Format, bool& Accept) {
        if (!Accept || !dynamic_cast<TBitmapDataFormat*>(Format)) return;
        HideNote();
        int64_t width = 0, height = 0;
        if (!DataObjectPictureSides(DropComboTarget1->DataObject(), width, height)) return;
        try {
            CheckEditorPictureSize(ResourceItem(), width, height, tr("dropped picture"));
        } catch (const EPictureBudget& refusal) {
            Accept = false;
            // Said in the pane, not in a message box, which would hold the drag (of another program too);
            // the drag shows meanwhile that it cannot be dropped.
            ShowNote(refusal.Message());
        }
    };
    // A big picture opened into the editor is decoded on a worker, as a big item picture is read.
    FEditor->OnReadIncoming = [this](TBitmapEditor::TIncomingRead Read, std::function<void()> Done) {
        return StartIncoming(std::move(Read), std::move(Done));
    };

    ActionToolReset = new QAction(tr("Reset to default"), this);
    ActionToolReset->setToolTip(tr("Reset the tool setting to their default values"));
    connect(ActionToolReset, &QAction::triggered, this, [this] { GuardedCall([this] { ResetToolSettings(); }); });

    // The panels exist before the tools: the first tool's options panel goes into PanelOptions.
    auto makePanel = [this](const char* Name, const QString& Caption) {
        auto* panel = new QWidget;
        panel->setObjectName(QString::fromLatin1(Name));
        panel->setWindowTitle(Caption);
        panel->setMinimumWidth(180);
        auto* panelLayout = new QVBoxLayout(panel);
        panelLayout->setContentsMargins(4, 4, 4, 4);
        return panel;
    };
    PanelOptions = makePanel("PanelOptions", tr("Options"));
    PanelOptions->setContextMenuPolicy(Qt::ActionsContextMenu);
    PanelOptions->addAction(ActionToolReset);
    PanelColors = makePanel("PanelColors", tr("Color"));
    PanelSwatches = makePanel("PanelSwatches", tr("Swatches"));
    PanelSwatches->setMinimumHeight(100);
    BuildToolBar();
    BuildActionBar();
    // Paste follows the clipboard: our own copies and other programs' alike.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { QueueActionUpdate(); });

    InitializeColors();
    FDockFormOptions = DockControl(PanelDockHost, PanelOptions, alBottom);
    FDockFormColors = DockControl(PanelDockHost, PanelColors, alBottom);
    FDockFormSwatches = DockControl(PanelDockHost, PanelSwatches, alBottom);
    auto* layers = new TFrameLayerList(this);
    layers->setObjectName(QStringLiteral("PanelLayers"));
    layers->setWindowTitle(tr("Layers"));
    DockControl(PanelDockHost, layers, alBottom);
    layers->SetBitmapEditorLayers(FEditor->GetLayers());
    layers->SetBitmapEditor(FEditor);
    FLayerList = layers;
    PanelLayers = layers;
    ResetDockZoneLimits(PanelDockHost);
    if (!FToolOptionsPanel) FDockFormOptions->hide();
    // Dragging the label of a number edit changes its value.
    AttachValueTrackers(this);
}

void TFrameAtelierBitmap::Deactivate()
{
    TCustomResourceItemEditor::Deactivate();
    if (DropComboTarget1) DropComboTarget1->Unregister();
}

void TFrameAtelierBitmap::DropComboTarget1Drop(uint32_t& Effect)
{
    if (!FEditor) return;
    try {
        if (!DropComboTarget1Load()) Effect = DROPEFFECT_NONE;
    } catch (const EAbort&) {
        Effect = DROPEFFECT_NONE;
    } catch (const Exception& e) {
        // The source learns that nothing was taken; the user learns why once the drop is over (a
        // message inside the drop would hold the other program's drag), and which file it was: the
        // reader's reason alone may not name it.
        Effect = DROPEFFECT_NONE;
        const QString file = DropComboTarget1->Files().GetCount() > 0 ? DropComboTarget1->Files().Strings(0) : QString();
        QString message = e.Message();
        if (!file.isEmpty() && !message.contains(file))
            message = Format(QStringLiteral("The dropped file \"%s\" cannot be opened: %s"), {file, message});
        QMetaObject::invokeMethod(this, [message] { GuardedCall([message] { throw Exception(message); }); },
                                  Qt::QueuedConnection);
    } catch (...) {
        Effect = DROPEFFECT_NONE;
        const std::exception_ptr error = std::current_exception();
        QMetaObject::invokeMethod(this, [error] { GuardedCall([error] { std::rethrow_exception(error); }); },
                                  Qt::QueuedConnection);
    }
}

bool TFrameAtelierBitmap::DropComboTarget1Load()
{
    const QString undoText = tr("Load dragged image");
    if (!DropComboTarget1->Bitmap().Empty()) {
        TBitmap32 dropped(DropComboTarget1->Bitmap().ToQImage());
        CheckEditorPictureSize(ResourceItem(), dropped.Width(), dropped.Height(), tr("dropped picture"));
        CheckPictureColors(dropped);
        FEditor->BeginUpdate();
        TFinally end([this] { FEditor->EndUpdate(true); });
        FEditor->Changed(undoText);
        // A picture of one layer takes the dropped picture's size, as the base image does; a layer among
        // others is fitted to the image at the end of the update.
        if (FEditor->GetLayers()->GetCount() <= 1) FEditor->SetImageSize({dropped.Width(), dropped.Height()});
        TBitmap32& buffer = FEditor->GetBuffer();
        buffer.Assign(dropped);
        buffer.Changed();
        return true;
    }
    TUnicodeStrings& files = DropComboTarget1->Files();
    if (files.GetCount() == 0) {
        // A picture the drag could not be measured by while it moved (another program's, over X, serves its
        // data at the drop) and the target did not take: one past the budget says why, in the pane.
        int64_t width = 0, height = 0;
        if (DataObjectPictureSides(DropComboTarget1->DataObject(), width, height)) try {
                CheckEditorPictureSize(ResourceItem(), width, height, tr("dropped picture"));
            } catch (const EPictureBudget& refusal) {
                ShowNote(refusal.Message());
            }
        return false;
    }
    std::shared_ptr<IBitmapEditorAction> action = BitmapEditorActionService()->CreateAction(FEditor, QStringLiteral("file.open"));
    auto* open = dynamic_cast<IBitmapEditorFileOpenAction*>(action.get());
    if (!open) return false;
    // The file is read before anything changes: one that is no picture leaves no step behind.
    open->OpenFileAs(files.Strings(0), undoText);
    return true;
}

// --- Tool bar ---

void TFrameAtelierBitmap::SetActionShortCut(QAction* Action, TShortCut ShortCut, TShortCut Secondary)
{
    if (ShortCut.Value == 0) return;
    QList<QKeySequence> keys{QKeySequence::fromString(ShortCutToText(ShortCut), QKeySequence::PortableText)};
    if (Secondary.Value != 0)
        keys.append(QKeySequence::fromString(ShortCutToText(Secondary), QKeySequence::PortableText));
    Action->setShortcuts(keys);
    // Keys work wherever the focus is inside this frame, and nowhere else.
    Action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(Action);
}

TToolAction* TFrameAtelierBitmap::CreateToolAction(const QString& ID)
{
    std::shared_ptr<IBitmapEditorTool> tool = BitmapEditorToolService()->CreateTool(FEditor, ID);
    auto* action = new TToolAction(this);
    action->setObjectName(ID);
    action->setCheckable(true);
    if (tool) {
        action->setText(tool->GetCaption());
        action->setToolTip(tool->GetHint().isEmpty() ? tool->GetCaption() : tool->GetHint());
        SetActionShortCut(action, tool->GetShortCut());
        TGlyphHandle glyph = tool->GetGlyph(gsMedium, gsNormal);
        if (glyph < 0) glyph = BitmapEditorGlyphService()->LoadGlyph(QStringLiteral("TOOL_DEFAULT22"), QStringLiteral("default"), gsMedium, gsNormal);
        QImage image;
        if (glyph >= 0 && BitmapEditorGlyphService()->GetGlyph(glyph, gsMedium, image, gsNormal))
            action->setIcon(QIcon(QPixmap::fromImage(image)));
        FEditor->AddTool(tool, ID);
        if (ID.compare(QStringLiteral("dropper"), Qt::CaseInsensitive) == 0) FToolDropper = tool;
        if (ID.compare(QStringLiteral("hotspot"), Qt::CaseInsensitive) == 0) ActionToolHotspot = action;
    }
    action->SetTool(std::move(tool));
    connect(action, &QAction::triggered, this, [this, action] { GuardedCall([this, action] { ToolActionExecute(action); }); });
    FToolActions.push_back(action);
    return action;
}

void TFrameAtelierBitmap::AddToolButton(TToolAction* Action, QMenu* Menu)
{
    auto* button = new TToolGroupButton(ToolBarTools);
    button->setDefaultAction(Action);
    button->setFixedSize(29, 28);
    button->setAutoRaise(true);
    if (Menu) button->setMenu(Menu);
    QAction* shown = ToolBarTools->addWidget(button);
    if (Action == ActionToolHotspot) FToolHotspotButton = shown;
}

void TFrameAtelierBitmap::BuildToolBar()
{
    IBitmapEditorToolService* registry = BitmapEditorToolService();
    auto categories = registry->GetCategories()->GetEnumerator();
    std::vector<QString> loose;
    while (categories->MoveNext()) {
        auto category = categories->GetCurrent();
        std::vector<QString> ids;
        auto tools = category->GetExtensions()->GetEnumerator();
        while (tools->MoveNext()) ids.push_back(tools->GetCurrent());
        if (category->GetCategoryID().isEmpty()) {
            loose.insert(loose.end(), ids.begin(), ids.end());
            continue;
        }
        if (ids.empty()) continue;
        auto* group = new TToolAction(this);
        group->setObjectName(category->GetCategoryID());
        group->setToolTip(category->GetCategoryID());
        group->setCheckable(true);
        connect(group, &QAction::triggered, this, [this, group] { GuardedCall([this, group] { ToolActionExecute(group); }); });
        auto* menu = new QMenu(this);
        auto* radio = new QActionGroup(menu);
        for (const QString& id : ids) {
            TToolAction* action = CreateToolAction(id);
            action->SetGroup(group);
            radio->addAction(action);
            menu->addAction(action);
            if (id == ids.front()) {
                group->setText(action->text());
                group->setToolTip(action->toolTip());
                group->setIcon(action->icon());
                group->SetTool(action->Tool());
            }
        }
        FToolActions.push_back(group);
        AddToolButton(group, menu);
    }
    for (const QString& id : loose) AddToolButton(CreateToolAction(id), nullptr);
    for (TToolAction* action : FToolActions)
        if (action->Tool() && action->objectName().compare(QStringLiteral("pen"), Qt::CaseInsensitive) == 0) {
            action->trigger();
            break;
        }
}

void TFrameAtelierBitmap::ToolActionExecute(TToolAction* Action)
{
    if (auto* group = static_cast<TToolAction*>(Action->Group())) {
        group->setText(Action->text());
        group->setToolTip(Action->toolTip());
        group->setIcon(Action->icon());
        group->SetTool(Action->Tool());
        group->setChecked(true);
        Action->setChecked(true);
    } else {
        Action->setChecked(true);
    }
    // One checked button: the group or loose action that now stands for the current tool.
    TToolAction* shown = Action->Group() ? static_cast<TToolAction*>(Action->Group()) : Action;
    for (TToolAction* other : FToolActions)
        if (!other->Group() && other != shown) other->setChecked(false);
    if (Action->Tool() && FEditor->Tool() != Action->Tool()) FEditor->SetTool(Action->Tool());
}

void TFrameAtelierBitmap::ShowHotspotTool(bool Value)
{
    if (!ActionToolHotspot) return;
    // Its key goes with its button: an image without a hot spot offers neither.
    FHotspotOffered = Value;
    ActionToolHotspot->setEnabled(Value && FEditingEnabled);
    if (FToolHotspotButton) FToolHotspotButton->setVisible(Value);
    if (Value || !FEditor || FEditor->Tool() != ActionToolHotspot->Tool()) return;
    for (TToolAction* action : FToolActions)
        if (action->Tool() && action->objectName().compare(QStringLiteral("pen"), Qt::CaseInsensitive) == 0) {
            action->trigger();
            return;
        }
    FEditor->SetTool(nullptr);
}

// --- Action bar ---

void TFrameAtelierBitmap::BuildActionBar()
{
    ActionToolBarActions->clear();
    for (TActionAction* action : FActionActions) delete action;
    FActionActions.clear();
    FActions.clear();
    IBitmapEditorActionService* registry = BitmapEditorActionService();
    auto categories = registry->GetCategories()->GetEnumerator();
    bool separate = false;
    std::function<TActionAction*(const QString&)> create = [this, registry](const QString& ID) {
        auto* action = new TActionAction(this);
        action->setObjectName(ID);
        std::shared_ptr<IBitmapEditorAction> extension = registry->CreateAction(FEditor, ID);
        if (extension) {
            FActions.push_back(extension);
            action->setText(extension->GetCaption());
            action->setToolTip(extension->GetHint().isEmpty() ? extension->GetCaption() : extension->GetHint());
            // Redo answers Ctrl+Y too, as in the program's other editors.
            SetActionShortCut(action, extension->GetShortCut(),
                              ID == QLatin1String("redo") ? TShortCut(uint16_t(scCtrl | 'Y')) : TShortCut());
            const TGlyphHandle glyph = extension->GetGlyph(gsSmall, gsNormal);
            QImage image;
            if (glyph >= 0 && BitmapEditorGlyphService()->GetGlyph(glyph, gsSmall, image, gsNormal))
                action->setIcon(QIcon(QPixmap::fromImage(image)));
        }
        action->SetAction(std::move(extension));
        connect(action, &QAction::triggered, this, [this, action] { GuardedCall([this, action] { ActionActionExecute(action); }); });
        FActionActions.push_back(action);
        return action;
    };
    std::function<void(QMenu*, const std::shared_ptr<IBitmapEditorExtensionItems>&)> addChildren =
        [&](QMenu* Menu, const std::shared_ptr<IBitmapEditorExtensionItems>& Items) {
            auto items = Items->GetEnumerator();
            while (items->MoveNext()) {
                auto item = items->GetCurrent();
                TActionAction* action = create(item->GetID());
                auto children = item->GetItems();
                auto probe = children->GetEnumerator();
                if (probe->MoveNext()) {
                    auto* sub = Menu->addMenu(action->icon(), action->text());
                    addChildren(sub, children);
                } else {
                    Menu->addAction(action);
                }
            }
        };
    while (categories->MoveNext()) {
        auto category = categories->GetCurrent();
        auto items = category->GetItems()->GetEnumerator();
        int added = 0;
        while (items->MoveNext()) {
            auto item = items->GetCurrent();
            if (added == 0 && separate) ActionToolBarActions->addSeparator();
            TActionAction* action = create(item->GetID());
            auto children = item->GetItems();
            auto probe = children->GetEnumerator();
            if (probe->MoveNext()) {
                auto* button = new QToolButton(ActionToolBarActions);
                button->setDefaultAction(action);
                auto* menu = new QMenu(button);
                addChildren(menu, children);
                button->setMenu(menu);
                button->setPopupMode(QToolButton::MenuButtonPopup);
                ActionToolBarActions->addWidget(button);
            } else {
                ActionToolBarActions->addAction(action);
            }
            ++added;
        }
        if (added > 0) separate = true;
    }
    // Enabled states and hints follow the actions whenever the editor changes.
    for (TActionAction* action : FActionActions) ActionActionUpdate(action);
}

void TFrameAtelierBitmap::ActionActionExecute(TActionAction* Action)
{
    const std::shared_ptr<IBitmapEditorAction> action = Action->Action();
    // A shortcut still reaches the action while the picture is read or shown read-only: nothing is done.
    if (!action || !FEditor->isEnabled()) return;
    LoadExtensionSettings(action.get());
    action->Execute(FEditor->GetBuffer());
    SaveExtensionSettings(action.get());
}

void TFrameAtelierBitmap::ActionActionUpdate(TActionAction* Action)
{
    const std::shared_ptr<IBitmapEditorAction> action = Action->Action();
    Action->setEnabled(FEditingEnabled && action && action->GetEnabled());
    if (!action) return;
    const QString hint = action->GetHint().isEmpty() ? action->GetCaption() : action->GetHint();
    if (!hint.isEmpty()) Action->setToolTip(hint);
}

// --- Tools, their options and settings ---

void TFrameAtelierBitmap::EditorToolChanged(IBitmapEditorTool* OldTool, IBitmapEditorTool* NewTool)
{
    if (OldTool) {
        SaveExtensionSettings(OldTool);
        if (FToolOptionsPanel) {
            FToolOptionsPanel->Unsubscribe(this);
            FToolOptionsPanel->Hide();
            FToolOptionsPanel.reset();
        }
        ReleaseToolSettings();
    }
    if (NewTool) {
        FToolOptionsPanel = NewTool->CreateOptionsPanel();
        LoadExtensionSettings(NewTool);
        if (FToolOptionsPanel) {
            FToolOptionsPanel->Subscribe(this);
            QWidget* control = FToolOptionsPanel->GetControl();
            control->setParent(PanelOptions);
            AttachValueTrackers(control);
            PanelOptions->layout()->addWidget(control);
            if (FDockFormOptions) FDockFormOptions->show();
            FToolOptionsPanel->Show();
            if (PanelDockHost) ResetDockZoneLimits(PanelDockHost);
        }
        for (TToolAction* action : FToolActions)
            if (action->Tool().get() == NewTool && action->Group() != nullptr) {
                if (!action->isChecked() || !static_cast<TToolAction*>(action->Group())->isChecked()) ToolActionExecute(action);
                break;
            } else if (action->Tool().get() == NewTool && !action->Group()) {
                if (!action->isChecked()) ToolActionExecute(action);
                break;
            }
    }
    if (!FToolOptionsPanel && FDockFormOptions) FDockFormOptions->hide();
}

void TFrameAtelierBitmap::LoadExtensionSettings(IBitmapEditorExtension* Extension)
{
    auto* provider = dynamic_cast<ISettingsProvider*>(Extension);
    ISettings* settings = nullptr;
    QString key;
    if (!provider || !provider->GetSettings(settings, key) || !settings) return;
    BitmapEditorExtensionSettings()->LoadSettings(key, settings);
    if (!dynamic_cast<IBitmapEditorTool*>(Extension)) return;
    if (FToolOptionsPanel) FToolOptionsPanel->LoadOptions(settings);
    if (settings != FToolSettings) {
        ReleaseToolSettings();
        FToolSettings = settings;
        FToolSettings->Subscribe(this);
    }
}

void TFrameAtelierBitmap::SaveExtensionSettings(IBitmapEditorExtension* Extension)
{
    auto* provider = dynamic_cast<ISettingsProvider*>(Extension);
    ISettings* settings = nullptr;
    QString key;
    if (!provider || !provider->GetSettings(settings, key) || !settings) return;
    if (dynamic_cast<IBitmapEditorTool*>(Extension) && FToolOptionsPanel) FToolOptionsPanel->SaveOptions(settings);
    BitmapEditorExtensionSettings()->SaveSettings(key, settings);
}

void TFrameAtelierBitmap::ReleaseToolSettings()
{
    if (!FToolSettings) return;
    ISettings* settings = FToolSettings;
    FToolSettings = nullptr;
    settings->Unsubscribe(this);
}

void TFrameAtelierBitmap::ResetToolSettings()
{
    if (!FToolSettings) return;
    FToolSettings->ResetDefaults();
    if (FToolOptionsPanel) FToolOptionsPanel->LoadOptions(FToolSettings);
}

void TFrameAtelierBitmap::BitmapEditorNotification(IBitmapEditor*, uint8_t Kind)
{
    if (Kind == enBeginUpdate && FEditor && FEditor->Tool() && FToolOptionsPanel && FToolSettings) {
        FToolOptionsPanel->SaveOptions(FToolSettings);
        FToolSettings->ApplySettings();
    }
    // The item takes committed pictures only (OnChanged follows this notification).
    if (Kind == enCommitted || Kind == enUncommitted) FCommitted = Kind == enCommitted;
    // Like the idle update of actions: after every subscriber (the undo history among them) has heard
    // of the update.
    if (Kind == enCommitted || Kind == enUncommitted || Kind == enUnchanged) QueueActionUpdate();
}

void TFrameAtelierBitmap::QueueActionUpdate()
{
    if (FActionUpdatePending) return;
    FActionUpdatePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FActionUpdatePending = false;
            GuardedCall([this] {
                for (TActionAction* action : FActionActions) ActionActionUpdate(action);
            });
        },
        Qt::QueuedConnection);
}

void TFrameAtelierBitmap::ToolOptionsPanelNotification(IBitmapEditorToolOptionsPanel* Panel, uint8_t Kind)
{
    if (Kind == tonChanged && Panel == FToolOptionsPanel.get() && FToolSettings) Panel->SaveOptions(FToolSettings);
}

void TFrameAtelierBitmap::SettingsNotification(ISettings* Settings, TSettingsNotificationKind Kind)
{
    if (Kind == snkUnsubscribed && Settings == FToolSettings) FToolSettings = nullptr;
}

bool TFrameAtelierBitmap::GetSettings(ISettings*& Settings, QString& Key)
{
    if (!FSettings) FSettings = std::make_unique<TBitmapEditorSettings>(this);
    Settings = FSettings.get();
    Key = QString::fromLatin1(BitmapEditorExtensionSettingsSection);
    return true;
}

QString TFrameAtelierBitmap::DockLayout() const
{
    return PanelDockHost ? QString::fromLatin1(PanelDockHost->saveState().toHex().toUpper()) : QString();
}

void TFrameAtelierBitmap::SetDockLayout(const QString& Value)
{
    if (!PanelDockHost || Value.isEmpty()) return;
    if (const std::optional<QByteArray> layout = DockLayoutFromHex(Value)) PanelDockHost->restoreState(*layout);
    // A layout saved while a tool without options was chosen hides the Options pane; the current tool decides.
    if (FDockFormOptions) FDockFormOptions->setVisible(FToolOptionsPanel != nullptr);
    ResetDockZoneLimits(PanelDockHost);
}

bool TFrameAtelierBitmap::EditorKeyDown(QKeyEvent* Event)
{
    if (Event->key() != Qt::Key_0) return false;
    const Qt::KeyboardModifiers mods = Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    if (mods == Qt::ControlModifier) {
        FEditor->SetMagnification(0);
        return true;
    }
    if (mods == (Qt::ControlModifier | Qt::AltModifier)) {
        FEditor->SetMagnification(1);
        return true;
    }
    return false;
}

// --- Settings ---

TBitmapEditorSettings::TBitmapEditorSettings(TFrameAtelierBitmap* Owner) : TCustomSettings(nullptr), FOwner(Owner) {}

bool TBitmapEditorSettings::UpdateSettings()
{
    TBitmapEditor* editor = FOwner->FEditor;
    if (!editor) return false;
    FValid = true;
    FTool = editor->Tool() ? editor->IdentByTool(editor->Tool().get()) : QString();
    if (!FOwner->FUsesPalette) {
        FColorPrimary = FOwner->ColorPrimary();
        FColorSecondary = FOwner->ColorSecondary();
    }
    FGrid = editor->GetGrid();
    FBackdrop = editor->GetBackgroundColor();
    FLayout = FOwner->DockLayout();
    return true;
}

bool TBitmapEditorSettings::ApplySettings()
{
    TBitmapEditor* editor = FOwner->FEditor;
    if (!FValid || !editor) return FValid;
    // A tool the image does not offer (the hot-spot tool of an icon) is not brought back.
    const TToolAction* hotspot = FOwner->ActionToolHotspot;
    if (std::shared_ptr<IBitmapEditorTool> tool = editor->ToolByIdent(FTool);
        tool && tool != editor->Tool() && !(hotspot && tool == hotspot->Tool() && !hotspot->isEnabled()))
        editor->SetTool(tool);
    if (!FOwner->FUsesPalette) {
        FOwner->SetColorPrimary(FColorPrimary);
        FOwner->SetColorSecondary(FColorSecondary);
    }
    editor->SetGrid(FGrid);
    editor->SetBackgroundColor(TBackgroundColor(FBackdrop));
    FOwner->SetDockLayout(FLayout);
    return true;
}

// --- Tool buttons ---

TToolGroupButton::TToolGroupButton(QWidget* Parent) : QToolButton(Parent), FHoldTimer(new QTimer(this))
{
    FHoldTimer->setSingleShot(true);
    FHoldTimer->setInterval(HoldMilliseconds);
    connect(FHoldTimer, &QTimer::timeout, this, [this] {
        if (menu()) showMenu();
    });
    setPopupMode(QToolButton::DelayedPopup);
    setMouseTracking(true);
}

bool TToolGroupButton::InMenuCorner(const QPoint& Pos) const
{
    return menu() && Pos.x() >= width() - 8 && Pos.y() >= height() - 8;
}

void TToolGroupButton::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() == Qt::LeftButton && InMenuCorner(Event->position().toPoint())) {
        showMenu();
        return;
    }
    if (Event->button() == Qt::LeftButton && menu()) FHoldTimer->start();
    // Our own timer decides when the menu opens; the button's built-in delay is not used.
    QMenu* own = menu();
    setMenu(nullptr);
    QToolButton::mousePressEvent(Event);
    setMenu(own);
}

void TToolGroupButton::mouseReleaseEvent(QMouseEvent* Event)
{
    FHoldTimer->stop();
    QToolButton::mouseReleaseEvent(Event);
}

void TToolGroupButton::mouseMoveEvent(QMouseEvent* Event)
{
    setCursor(InMenuCorner(Event->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QToolButton::mouseMoveEvent(Event);
}

void TToolGroupButton::leaveEvent(QEvent* Event)
{
    unsetCursor();
    QToolButton::leaveEvent(Event);
}

void TToolGroupButton::paintEvent(QPaintEvent*)
{
    // Drawn without the style's own menu arrow, which would narrow the glyph's room. The arrow is left
    // out of the style option: taking the menu away and back would ask for a new layout and paint from
    // within the paint, and the button would repaint for as long as it is shown.
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.features &= ~(QStyleOptionToolButton::HasMenu | QStyleOptionToolButton::PopupDelay |
                         QStyleOptionToolButton::MenuButtonPopup);
    {
        QStylePainter button(this);
        button.drawComplexControl(QStyle::CC_ToolButton, option);
    }
    if (!menu()) return;
    QPainter painter(this);
    const QPoint corner(width() - 1, height() - 1);
    const QPolygon triangle({corner, corner - QPoint(8, 0), corner - QPoint(0, 8)});
    QColor fill = palette().color(QPalette::Highlight);
    if (underMouse()) fill = fill.darker(133);
    painter.setBrush(fill);
    painter.setPen(fill.darker(200));
    painter.drawPolygon(triangle);
}

void TFrameAtelierBitmap::ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification)
{
    TCustomResourceItemEditor::ResourceItemNotification(Item, Notification);
    // A change made elsewhere starts from the item holding every commit made here; an item going away
    // takes nothing more.
    if (Notification == rnUnsubscribe && !ResourceItem()) DiscardPendingEdits();
    if (Item && Item == ResourceItem() && Notification == rnChanging && !FSaving && FWritePending && FEditor)
        WritePendingRows();
    if (!Item || Item != ResourceItem() || Notification != rnChanged || FSaving || !FEditor) return;
    // A size given elsewhere (typed in the Properties pane) is one step of the editor's history, so that
    // Ctrl+Z here takes it back as it takes back the editor's own size commands.
    auto* graphic = dynamic_cast<TCustomGraphicResourceItem*>(Item);
    const QPoint shown = FEditor->GetImageSize();
    if (graphic && FEditor->GetLayers()->GetCount() > 0 && (graphic->Width() != shown.x() || graphic->Height() != shown.y())) {
        FEditor->BeginUpdate();
        TFinally end([this] { FEditor->EndUpdate(true); });
        FEditor->Changed(tr("Image size"));
        LoadFromItem(false);
        return;
    }
    LoadFromItem(false);
}

void TFrameAtelierBitmap::CheckPictureColors(TBitmap32& Picture)
{
    if (FPixelFormat > pf8bit || !FUsesPalette || FPalette.empty()) return;
    const TPictureColors colors = CountPictureColors(Picture, FPalette);
    if (colors.Missing == 0) return;
    const QString text =
        tr("The picture has %1 colours, %2 of which the bitmap's palette of %3 colours does not hold: each of those "
           "would become the palette colour nearest to it. Take the picture in the palette's colours?\n\nTo keep its "
           "colours, give the bitmap 24 bits first.")
            .arg(colors.All)
            .arg(colors.Missing)
            .arg(FPalette.size());
    const auto ask = [&] {
        QMessageBox box(QMessageBox::Question, tr("Colours"), text, QMessageBox::Yes | QMessageBox::No, QuestionOwner(this));
        return ExecAboveProgram(box) == QMessageBox::Yes;
    };
    const bool take = ColorLossQuestion ? ColorLossQuestion(text) : ask();
    if (!take) Abort();
    // Taken: the editor shows what the bitmap will hold from the first moment, not colours a save drops.
    MapPictureToPalette(Picture, FPalette);
}

void TFrameAtelierBitmap::EditorChanged()
{
    HideNote();
    ShowPictureAsLayer();
    if (!FCommitted) return;
    const QPoint size = FEditor->GetImageSize();
    if (int64_t(size.x()) * size.y() < WriteLaterPixels || !ResourceItem()) {
        FWritePending = true;
        WritePendingRows();
        return;
    }
    // A commit that changes nothing of what the item holds costs no wait.
    const size_t picture = PictureDigest();
    FWritePending = true;
    if (picture == FPictureInItem) {
        WritePendingRows();
        return;
    }
    // Whatever reads the item before the write has it done first. Rows that go into bytes the item shares
    // wait for no copy of them on the window's thread: a worker makes it from now.
    SetItemPendingWrite(ResourceItem(), [self = QPointer(this)] {
        if (self) self->WritePendingRows();
    });
    if (auto* bitmapItem = dynamic_cast<TCustomBitmapResourceItem*>(ResourceItem())) bitmapItem->PrepareDataRows();
    // A step undone or redone is one key, not a stroke among others: its rows go in at once, and the item tells
    // with them whether it is back at what was read or last saved (its mark goes with the key).
    auto* history = dynamic_cast<IUndoStack*>(FEditor->GetToolState(QStringLiteral("undo")).get());
    if (history && history->GetChanging()) {
        WritePendingRows();
        return;
    }
    MarkAhead();
    WriteLater();
}

void TFrameAtelierBitmap::WriteLater()
{
    if (!FWriteTimer) {
        FWriteTimer = new QTimer(this);
        FWriteTimer->setSingleShot(true);
        connect(FWriteTimer, &QTimer::timeout, this, [this] {
            // Not in the middle of the next stroke: after it, with its rows.
            if (FEditor && (FEditor->ActiveTool() || QApplication::mouseButtons() != Qt::NoButton)) {
                FWriteTimer->start();
                return;
            }
            GuardedCall([this] { WritePendingRows(); });
        });
    }
    FWriteTimer->start(WriteLaterMs);
}

void TFrameAtelierBitmap::MarkAhead()
{
    TCustomResourceItem* item = ResourceItem();
    // The write marks the group or the image an item belongs to as well.
    TCustomResourceItem* parent = item->Parent();
    TCustomResourceModule* module = item->Module();
    if (item->Modified() && (!parent || parent->Modified()) && (!module || module->Modified())) return;
    if (!item->Modified()) {
        FMarkedAhead = true;
        item->SetModified(true);
    }
    if (parent && !parent->Modified()) {
        FParentMarkedAhead = true;
        parent->SetModified(true);
    }
    if (module) {
        module->SetModified(true);
        module->ItemChangedBack(item, false);
    }
}

void TFrameAtelierBitmap::WritePendingRows()
{
    if (!FWritePending) return;
    FWritePending = false;
    if (FWriteTimer) FWriteTimer->stop();
    TCustomResourceItem* item = ResourceItem();
    if (item) SetItemPendingWrite(item, {});
    TCustomResourceItem* parent = item ? item->Parent() : nullptr;
    // The write marks the item as it goes (or finds it back as read): the marks put ahead go first, so
    // that the write sees the item as it was.
    const bool markedAhead = std::exchange(FMarkedAhead, false);
    const bool parentMarkedAhead = std::exchange(FParentMarkedAhead, false);
    if (markedAhead && item) item->SetModified(false);
    if (parentMarkedAhead && parent) parent->SetModified(false);
    const auto unmarkUnwritten = [item, markedAhead, parentMarkedAhead] {
        if (!(markedAhead || parentMarkedAhead) || !item || item->Modified()) return;
        if (TCustomResourceModule* module = item->Module()) module->ItemRestored(item);
    };
    try {
        SaveToItem();
    } catch (...) {
        unmarkUnwritten();
        throw;
    }
    unmarkUnwritten();
}

void TFrameAtelierBitmap::DiscardPendingEdits()
{
    // The module is read again or let go: nothing more goes into this item.
    if (FWritePending && ResourceItem()) SetItemPendingWrite(ResourceItem(), {});
    FWritePending = false;
    FMarkedAhead = false;
    FParentMarkedAhead = false;
    if (FWriteTimer) FWriteTimer->stop();
}

void TFrameAtelierBitmap::ShowPictureAsLayer()
{
    IBitmapEditorLayers* layers = FEditor->GetLayers();
    const QPoint size = FEditor->GetImageSize();
    if (layers->GetCount() > 0 || size.x() <= 0 || size.y() <= 0) return;
    // The history does not see it: the states before and after hold the same picture.
    auto* history = dynamic_cast<IUndoStack*>(FEditor->GetToolState(QStringLiteral("undo")).get());
    const bool recording = history && !history->GetChanging();
    if (recording) history->BeginChange();
    TFinally endChange([history, recording] {
        if (recording) history->EndChange();
    });
    FEditor->LockUpdate();
    TFinally unlock([this] { FEditor->UnlockUpdate(); });
    IBitmapEditorLayer* layer = layers->Add();
    TUpdateGuard<IBitmapEditorLayer> update(layer);
    layer->SetEnabled(true);
    layer->Select(true);
}

void TFrameAtelierBitmap::MergeMasks(TBitmap& Bitmap, const TBitmap& Mask, const TBitmap* InverseMask) const
{
    Bitmap.SetPixelFormat(pf32bit);
    for (int y = 0; y < Bitmap.Height(); ++y) {
        for (int x = 0; x < Bitmap.Width(); ++x) {
            TColor32 pixel = Pixel32(Bitmap, x, y);
            if (MaskBit(Mask, x, y)) {
                if (InverseMask && MaskBit(*InverseMask, x, y)) pixel = FColorInverse;
                pixel |= 0xFF000000u;
            } else {
                pixel &= 0x00FFFFFFu;
            }
            SetPixel32(Bitmap, x, y, pixel);
        }
    }
    Bitmap.SetAlphaFormat(afDefined);
}

void TFrameAtelierBitmap::MergeInverseMask(TBitmap& Bitmap, const TBitmap& InverseMask) const
{
    for (int y = 0; y < Bitmap.Height(); ++y)
        for (int x = 0; x < Bitmap.Width(); ++x)
            if ((Pixel32(Bitmap, x, y) >> 24) == 0xFF && MaskBit(InverseMask, x, y))
                SetPixel32(Bitmap, x, y, FColorInverse | 0xFF000000u);
}

void TFrameAtelierBitmap::MasksFromAlpha(const TBitmap& Source, TBitmap& Mask, TBitmap* InverseMask) const
{
    Mask = NewMask(Source.Width(), Source.Height());
    if (InverseMask) *InverseMask = NewMask(Source.Width(), Source.Height());
    const TColor32 inverse = FColorInverse | 0xFF000000u;
    for (int y = 0; y < Source.Height(); ++y) {
        for (int x = 0; x < Source.Width(); ++x) {
            const TColor32 pixel = Pixel32(Source, x, y);
            if ((pixel >> 24) == 0) continue;
            SetMaskBit(Mask, x, y, true);
            if (InverseMask && pixel == inverse) SetMaskBit(*InverseMask, x, y, true);
        }
    }
}

void TFrameAtelierBitmap::MasksFromChromaKey(const TBitmap& Source, TBitmap& Mask, TBitmap* InverseMask) const
{
    Mask = NewMask(Source.Width(), Source.Height());
    if (InverseMask) *InverseMask = NewMask(Source.Width(), Source.Height());
    const TColor32 key = FColorTransparent | 0xFF000000u;
    const TColor32 inverse = FColorInverse | 0xFF000000u;
    for (int y = 0; y < Source.Height(); ++y) {
        for (int x = 0; x < Source.Width(); ++x) {
            const TColor32 pixel = Pixel32(Source, x, y);
            if ((pixel >> 24) == 0 || pixel == key) continue;
            SetMaskBit(Mask, x, y, true);
            if (InverseMask && pixel == inverse) SetMaskBit(*InverseMask, x, y, true);
        }
    }
}

TBitmap TFrameAtelierBitmap::DeviceConversion(const TBitmap& Source, TPixelFormat Format) const
{
    TBitmap target(Source.Width(), Source.Height(), Format);
    if (Format <= pf8bit && !FPalette.empty()) {
        TColorArray palette(FPalette.begin(), FPalette.begin() + std::min<size_t>(FPalette.size(), 256));
        target.SetPalette(palette);
    }
    // An exact palette colour always maps to itself; others take the nearest entry.
    target.CopyPixels(Source);
    return target;
}

TFrameAtelierBitmap::TItemLook TFrameAtelierBitmap::ItemLook(TCustomResourceItem* Item) const
{
    TItemLook look;
    auto* transparent = dynamic_cast<IGraphicTransparentResourceItem*>(Item);
    const TColor transparentDisplay = TCustomIconCursorResourceItem::TransparentDisplayColor();
    look.ColorTransparent = ColorToColor32(transparentDisplay) & 0x00FFFFFFu;
    if (transparent) {
        look.Transparency = transparent->GetTransparencyMethod();
        if (look.Transparency == rtmMask)
            look.ColorTransparent = ColorToColor32(transparentDisplay) & 0x00FFFFFFu;
        else if (look.Transparency == rtmChromaKey)
            look.ColorTransparent = ColorToColor32(transparent->GetTransparentColor());
        else
            look.ColorTransparent = 0;
    }
    look.ColorInverse = ColorToColor32(TCustomIconCursorResourceItem::InverseDisplayColor());
    look.SupportInverse = transparent && transparent->GetSupportsInverseMask();
    return look;
}

void TFrameAtelierBitmap::LoadFromItem(bool Reset)
{
    TCustomResourceItem* item = ResourceItem();
    if (!item || !FEditor) return;
    // A load under way is of bytes that are no longer the item's, or of another item.
    StopLoading();
    if (FRoomTimer) FRoomTimer->stop();
    FLoadCharge.Release();
    QObject::disconnect(FAwaitedResult);
    if (ItemAwaitsResult(item)) {
        // The item's last rows are still going into its bytes on a worker: the editor shows it pending, and
        // opens it once they are in, rather than waiting for them.
        FAwaitReset = FAwaitReset || Reset;
        EnableEditing(false);
        ShowLoadingPanel(tr("The picture's last change is being written into it; it opens here once it is."), false);
        FAwaitedResult = connect(item, &TCustomResourceItem::ResultArrived, this, [this] {
            QObject::disconnect(FAwaitedResult);
            GuardedCall([this] { LoadFromItem(std::exchange(FAwaitReset, false)); });
        });
        return;
    }
    Reset = Reset || std::exchange(FAwaitReset, false);
    // After a reading that was stopped, the editor takes what is read now.
    EnableEditing(true);
    try {
        if (FLoadInBackground && StartLoading(Reset)) return;
    } catch (const EPictureBudget& refusal) {
        RefusePicture(refusal.Message(), Reset, refusal.Alone());
        return;
    }
    auto* transparent = dynamic_cast<IGraphicTransparentResourceItem*>(item);
    auto* graphic = dynamic_cast<TCustomGraphicResourceItem*>(item);
    TItemLook look = ItemLook(item);

    // The picture first: when the item cannot give one, the editor keeps what it shows.
    std::unique_ptr<TBitmap> bitmap;
    FColorInverse = look.ColorInverse;
    if (transparent) {
        std::unique_ptr<TBitmap> mask, inverseMask;
        try {
            transparent->GetBitmaps(bitmap, mask, inverseMask);
        } catch (const EPictureBudget& refusal) {
            RefusePicture(refusal.Message(), Reset, refusal.Alone());
            return;
        }
        if (!bitmap) throw EInvalidGraphic(QStringLiteral("Bitmap image is not valid"));
        look.PixelFormat = FormatOfBitCount(bitmap->BitCount());
        look.Pictured = bitmap->Palette();
        if (mask && bitmap->BitCount() < 32)
            MergeMasks(*bitmap, *mask, inverseMask.get());
        else if (!mask && inverseMask && bitmap->BitCount() == 32)
            MergeInverseMask(*bitmap, *inverseMask);
    } else if (graphic) {
        bitmap = std::make_unique<TBitmap>();
        graphic->AssignTo(*bitmap);
        look.PixelFormat = graphic->PixelFormat();
        look.Pictured = bitmap->Palette();
    } else {
        bitmap = TCustomBitmapResourceItem::ItemToBitmap(item);
        if (!bitmap) throw EInvalidGraphic(QStringLiteral("Bitmap image is not valid"));
        look.PixelFormat = FormatOfBitCount(bitmap->BitCount());
        look.Pictured = bitmap->Palette();
    }
    ShowLoaded(Reset, look, [&] { FEditor->SetBitmap(*bitmap); });
}

void TFrameAtelierBitmap::FlatStyle(const TItemLook& Look, bool& Opaque, TColor32& ColorOpaque)
{
    Opaque = Look.Transparency != rtmAlpha;
    const TColor32 editorTransparent =
        Look.Transparency == rtmMask || Look.Transparency == rtmChromaKey ? Look.ColorTransparent : 0x00FFFFFFu;
    switch (Look.Transparency) {
    case rtmNone: ColorOpaque = 0xFFFFFFFF; break;
    case rtmMask:
    case rtmChromaKey: ColorOpaque = editorTransparent; break;
    case rtmAlpha: ColorOpaque = 0x00FFFFFF; break;
    }
}

void TFrameAtelierBitmap::ShowLoaded(bool Reset, const TItemLook& Look, const std::function<void()>& Load, size_t Digest,
                                     TPictureBands* Bands)
{
    TCustomResourceItem* item = ResourceItem();
    auto* hotspot = dynamic_cast<IGraphicHotspotResourceItem*>(item);
    FTransparency = Look.Transparency;
    FColorTransparent = Look.ColorTransparent;
    FColorInverse = Look.ColorInverse;
    FSupportInverseMask = Look.SupportInverse;
    FPixelFormat = Look.PixelFormat;
    if (hotspot) {
        QPoint spot;
        hotspot->GetHotspot(spot);
        FEditor->SetHotSpot(spot);
    } else {
        FEditor->SetHotSpot({-1, -1});
    }
    ShowHotspotTool(hotspot != nullptr);

    const bool usedPalette = FUsesPalette;
    const TColorArray previousPalette = Reset ? TColorArray() : FPalette;
    FUsesPalette = false;
    FPalette.clear();
    if (auto* paletteItem = dynamic_cast<IGraphicPaletteResourceItem*>(item); paletteItem && paletteItem->GetUsesPalette()) {
        FUsesPalette = true;
        paletteItem->GetPalette(FPalette);
    }
    // The editor shows the pixels in the colours of the picture's own palette. An item palette that
    // disagrees with it (a 1-bit icon reports black and white whatever its colour table holds) would map
    // those colours to other entries on the way back, so the picture's palette is the one kept. An item
    // palette that is a prefix of it (a table shorter than the depth allows) stays as the item gives it.
    const TColorArray& pictured = Look.Pictured;
    if (FPixelFormat <= pf8bit && !pictured.empty()) {
        const size_t count = std::min<size_t>(pictured.size(), 256);
        const bool agrees = FUsesPalette && !FPalette.empty() && FPalette.size() <= count &&
                            std::equal(FPalette.begin(), FPalette.end(), pictured.begin());
        if (!agrees) {
            FPalette.assign(pictured.begin(), pictured.begin() + count);
            FUsesPalette = true;
        }
    }

    Load();
    ShowPictureAsLayer();
    // An icon or cursor image bigger than the item takes is shown, not edited: every stroke would be
    // refused when the item is given the picture.
    if (dynamic_cast<TCustomIconCursorResourceItem*>(item)) {
        const QPoint size = FEditor->GetImageSize();
        constexpr int Most = TCustomIconCursorResourceItem::MaxImageSide;
        if (size.x() > Most || size.y() > Most) {
            EnableEditing(false);
            ShowLoadingPanel(tr("This image is %1 x %2 pixels, more than the %3 a side that icon and cursor images are "
                                "edited in: it is shown read-only.")
                                 .arg(size.x())
                                 .arg(size.y())
                                 .arg(Most),
                             false);
        }
    }
    bool opaque = false;
    TColor32 colorOpaque = 0;
    FlatStyle(Look, opaque, colorOpaque);
    FEditor->SetOpaqueMode(opaque);
    FEditor->SetColorTransparent(
        FTransparency == rtmMask || FTransparency == rtmChromaKey ? FColorTransparent : 0x00FFFFFFu);
    FEditor->SetColorOpaque(colorOpaque);

    const bool paletteChanged = Reset || usedPalette != FUsesPalette || (FUsesPalette && previousPalette != FPalette);
    LoadColors(Reset, usedPalette, paletteChanged);
    if (Reset || FEditor->GetMagnification() <= 0) FEditor->SetMagnification(0);

    // The picture as a commit would write it: the item holds it now.
    if (Digest && Bands) {
        FBands = std::move(*Bands);
        int top = 0, bottom = 0;
        FEditor->TakePictureChanges(top, bottom);
        FPictureInItem = WithPalette(Digest);
    } else {
        FPictureInItem = PictureDigest();
    }
    Written();
}

bool TFrameAtelierBitmap::StartLoading(bool Reset)
{
    TCustomResourceItem* item = ResourceItem();
    TEditorPicturePlan plan = PlanEditorPicture(item);
    if (!plan.Valid() || PictureArea(plan.Size.width(), plan.Size.height()) < BackgroundPixels) return false;
    // Charged before it is read, as the item charges its own decoding: past the budget it is refused here.
    // Pixels the item holds (edited) are charged as the item's already: no module, no charge.
    FLoadCharge.Take(plan.Module, plan.Size.width(), plan.Size.height(), true, plan.What);
    auto load = std::make_shared<TLoading>();
    load->Reset = Reset;
    load->Look = ItemLook(item);
    load->Look.PixelFormat = plan.Format;
    FlatStyle(load->Look, plan.Opaque, plan.ColorOpaque);
    if (auto* hotspot = dynamic_cast<IGraphicHotspotResourceItem*>(item)) hotspot->GetHotspot(plan.HotSpot);
    load->Clock.start();
    FLoading = load;
    // The picture shown so far is another's: it goes now (with its memory), and nothing is edited meanwhile.
    FEditor->SetBitmap(TBitmap());
    EnableEditing(false);
    PanelLoading->hide();
    FNoteShown = false;
    load->LookDecoded = plan.LookFromReading();
    load->Strips = FEditor->UndoStrips();
    // Held by the frame only: the worker does not keep the item's bytes shared.
    load->ItemBytes = std::move(plan.ItemBytes);
    WatchLoading(load, [plan, load] {
        try {
            load->Read = ReadEditorPicture(plan, load->Pixels, &load->Cancel, &load->Permille,
                                           load->LookDecoded ? &load->Decoded : nullptr);
            if (load->Read && !load->Cancel) load->Digest = FlatPictureDigest(plan, load->Pixels, load->Bands);
            // The state before the first change, made here rather than on the window's thread.
            if (load->Read && !load->Cancel && load->Strips)
                load->StripOffsets = load->Strips->PutBands(load->Pixels, &load->Cancel);
        } catch (const Exception& error) {
            load->Error = error.Message();
        } catch (const std::bad_alloc&) {
            load->Error = QStringLiteral("Out of memory");
        }
    });
    return true;
}

void TFrameAtelierBitmap::StopLoading()
{
    if (!FLoading) return;
    FLoading->Cancel = true;
    FLoading.reset();
    if (FLoadingTimer) FLoadingTimer->stop();
    qApp->removeEventFilter(this);
    PanelLoading->hide();
    EnableEditing(true);
}

bool TFrameAtelierBitmap::StartIncoming(TBitmapEditor::TIncomingRead Read, std::function<void()> Done)
{
    // An item's picture still being read leaves nothing to take a picture into yet.
    if (FLoading) return false;
    auto load = std::make_shared<TLoading>();
    load->Incoming = std::move(Done);
    load->Clock.start();
    FLoading = load;
    // The picture shown stays, and nothing is edited until the new one is taken.
    EnableEditing(false);
    HideNote();
    WatchLoading(load, [Read = std::move(Read), load] {
        try {
            Read(&load->Cancel, &load->Permille);
        } catch (...) {
            load->Failure = std::current_exception();
        }
    });
    return true;
}

void TFrameAtelierBitmap::WatchLoading(const std::shared_ptr<TLoading>& Load, std::function<void()> Work)
{
    qApp->installEventFilter(this);
    if (!FLoadingTimer) {
        FLoadingTimer = new QTimer(this);
        FLoadingTimer->setInterval(100);
        connect(FLoadingTimer, &QTimer::timeout, this, [this] { UpdateLoadingProgress(); });
    }
    FLoadingTimer->start();
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, Load] {
        watcher->deleteLater();
        GuardedCall([&] { LoadingDone(Load); });
    });
    watcher->setFuture(QtConcurrent::run(PictureWorkers(), [Work = std::move(Work)] {
        YieldToTheWindow();
        Work();
    }));
}

void TFrameAtelierBitmap::ShowNote(const QString& Text)
{
    // The lines of a reading or of a picture shown read-only stay.
    if (FLoading || (PanelLoading->isVisible() && !FNoteShown)) return;
    ShowLoadingPanel(Text, false);
    FNoteShown = true;
}

void TFrameAtelierBitmap::HideNote()
{
    if (!FNoteShown) return;
    FNoteShown = false;
    PanelLoading->hide();
}

void TFrameAtelierBitmap::CancelLoading()
{
    if (!FLoading) return;
    const bool incoming = bool(FLoading->Incoming);
    StopLoading();
    if (incoming) {
        // The editor keeps the picture it had.
        ShowNote(tr("The picture was not taken: its reading was stopped."));
        return;
    }
    FLoadCharge.Release();
    // Nothing of the item is shown; choosing it again reads it again.
    EnableEditing(false);
    ShowLoadingPanel(tr("The picture was not read: its reading was stopped."), false);
}

void TFrameAtelierBitmap::LoadingDone(const std::shared_ptr<TLoading>& Load)
{
    // A reading that was stopped or replaced leaves its pixels to go with it.
    if (Load != FLoading) return;
    StopLoading();
    if (Load->Incoming) {
        if (Load->Failure) std::rethrow_exception(Load->Failure);
        Load->Incoming();
        return;
    }
    if (!Load->Error.isEmpty()) {
        // The item reads its own picture here and says why it cannot, as it always did.
        FLoadCharge.Release();
        FLoadInBackground = false;
        TFinally again([this] { FLoadInBackground = true; });
        LoadFromItem(Load->Reset);
        return;
    }
    if (!Load->Read) return;
    if (Load->LookDecoded) {
        Load->Look.PixelFormat = FormatOfBitCount(Load->Decoded.BitCount);
        Load->Look.Pictured = std::move(Load->Decoded.Palette);
    }
    ShowLoaded(Load->Reset, Load->Look, [&] { FEditor->TakePixels(std::move(Load->Pixels), Load->Look.PixelFormat); },
               Load->Digest, &Load->Bands);
    FEditor->TakeLayerStrips(Load->Strips, std::move(Load->StripOffsets));
    // The item takes the worker's decoding of its bytes: its first change does not decode them again.
    if (auto* bitmapItem = dynamic_cast<TCustomBitmapResourceItem*>(ResourceItem()); bitmapItem && !Load->ItemBytes.isEmpty())
        bitmapItem->TakeDecoded(std::move(Load->Decoded.ItemPicture), Load->ItemBytes);
    Load->ItemBytes.clear();
}

void TFrameAtelierBitmap::UpdateLoadingProgress()
{
    if (!FLoading) return;
    // A reading of a moment goes unannounced.
    if (FLoading->Clock.elapsed() < 250) return;
    if (!PanelLoading->isVisible() || FNoteShown) {
        ShowLoadingPanel(tr("Reading the picture (Esc stops)"), true);
        FNoteShown = false;
        // A decoder that cannot tell how far it is shows a busy bar.
        ProgressLoading->setRange(0, FLoading->Incoming ? 0 : 1000);
    }
    ProgressLoading->setValue(FLoading->Permille.load(std::memory_order_relaxed));
}

void TFrameAtelierBitmap::RefusePicture(const QString& Why, bool Reset, bool Alone)
{
    // The pane says why with the figures, and what gives the room back; nothing of the item is shown.
    FEditor->SetBitmap(TBitmap());
    EnableEditing(false);
    FNoteShown = false;
    // No room given back would let in a picture larger than the whole budget: no advice to wait.
    if (Alone) {
        ShowLoadingPanel(Why, false);
        return;
    }
    const TPictureBudget* budget = ItemPictureBudget(ResourceItem());
    if (!budget || !budget->RoomComing()) {
        ShowLoadingPanel(Why + QLatin1Char(' ') +
                             tr("Edited pictures give their room once written into their items: choose this one again "
                                "in a moment, or after saving the module."),
                         false);
        return;
    }
    // An edited picture is being written into its item's bytes on a worker: its room comes when that ends,
    // and the picture is shown then without another click.
    ShowLoadingPanel(Why + QLatin1Char(' ') + tr("An edited picture is being written into its item: this one is shown as soon as "
                                                 "that gives its room."),
                     false);
    FRoomReset = Reset;
    if (!FRoomTimer) {
        FRoomTimer = new QTimer(this);
        FRoomTimer->setInterval(50);
        connect(FRoomTimer, &QTimer::timeout, this, [this] {
            const TPictureBudget* budget = ItemPictureBudget(ResourceItem());
            if (budget && budget->RoomComing()) return;
            FRoomTimer->stop();
            GuardedCall([this] { LoadFromItem(FRoomReset); });
        });
    }
    FRoomTimer->start();
}

void TFrameAtelierBitmap::ShowLoadingPanel(const QString& Text, bool Progress)
{
    LabelLoading->setText(Text);
    ProgressLoading->setVisible(Progress);
    ProgressLoading->setValue(0);
    PanelLoading->show();
}

void TFrameAtelierBitmap::EnableEditing(bool Value)
{
    FEditingEnabled = Value;
    FEditor->setEnabled(Value);
    ActionToolBarActions->setEnabled(Value);
    ToolBarTools->setEnabled(Value);
    // Hiding, removing or merging layers changes the picture as a stroke does; the colour panes change a
    // palette's entries. Nothing shown, nothing of them is offered.
    PanelDockHost->setEnabled(Value);
    PanelLayers->setEnabled(Value);
    // The keys too: a disabled bar leaves its actions' shortcuts working.
    for (TToolAction* action : FToolActions) action->setEnabled(Value && (action != ActionToolHotspot || FHotspotOffered));
    for (TActionAction* action : FActionActions) ActionActionUpdate(action);
    if (!Value) return;
    PanelLoading->hide();
    FNoteShown = false;
}

bool TFrameAtelierBitmap::eventFilter(QObject* Watched, QEvent* Event)
{
    // Esc anywhere in the window stops a reading under way, wherever the focus is (the tree, mostly).
    if (FLoading && Event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape) {
        auto* widget = qobject_cast<QWidget*>(Watched);
        if (widget && widget->window() == window()) {
            CancelLoading();
            return true;
        }
    }
    return TCustomResourceItemEditor::eventFilter(Watched, Event);
}

size_t TFrameAtelierBitmap::PictureDigest()
{
    // The flattened picture a band of rows at a time: a commit that changes nothing costs no copy of it,
    // and one that changed some rows costs their bands.
    const int width = FEditor->GetImageBitmap().Width();
    const int height = FEditor->GetImageBitmap().Height();
    int top = 0, bottom = 0;
    if (!FEditor->TakePictureChanges(top, bottom) || !FBands.Fits(width, height)) {
        FBands.Reset(width, height);
        top = 0;
        bottom = height;
        FUnwrittenAll = true;
    } else if (top < bottom) {
        FUnwrittenTop = FUnwrittenTop < FUnwrittenBottom ? std::min(FUnwrittenTop, top) : top;
        FUnwrittenBottom = std::max(FUnwrittenBottom, bottom);
    }
    constexpr int Band = TPictureBands::BandRows;
    TBitmap32 rows;
    for (int first = top / Band * Band; first < bottom; first += Band) {
        FEditor->SaveRowsToBitmap32(first, Band, rows);
        for (int y = 0; y < rows.Height(); ++y) FBands.HashRow(first + y, rows.ScanLine(y));
    }
    return WithPalette(FBands.Digest(FEditor->GetHotSpot()));
}

size_t TFrameAtelierBitmap::WithPalette(size_t Digest) const
{
    for (const TColor colour : FPalette) Digest = qHashMulti(Digest, colour.Value);
    return Digest;
}

void TFrameAtelierBitmap::SaveToItem()
{
    TCustomResourceItem* item = ResourceItem();
    if (!item || !FEditor || FEditor->GetImageBitmap().Empty()) return;
    // A commit that changed no pixel (a selection, a layer added or removed, a stroke beside the image)
    // leaves the item, and so the module, as they are.
    const size_t picture = PictureDigest();
    if (picture == FPictureInItem) {
        Written();
        return;
    }
    // Whether the item is then what was read or last saved is its own answer (it unmarks itself).
    FSaving = true;
    TFinally done([this] { FSaving = false; });
    // Until this write is through, what the item holds is not known: one that stops part way (the item took
    // some of the rows) leaves the next commit to write again, not to take the item as it was.
    FPictureInItem = 0;
    // A bitmap that holds the rest of the picture takes the rows changed; they alone change in its bytes.
    if (auto* bitmapItem = dynamic_cast<TCustomBitmapResourceItem*>(item); bitmapItem && WriteRows(*bitmapItem)) {
        FPictureInItem = picture;
        Written();
        return;
    }
    if (auto* pngItem = dynamic_cast<TPNGResourceItem*>(item); pngItem && WritePngRows(*pngItem)) {
        FPictureInItem = picture;
        Written();
        return;
    }
    if (auto* frame = dynamic_cast<TGIFResourceItemFrame*>(item); frame && WriteGifFrameRows(*frame)) {
        FPictureInItem = picture;
        Written();
        return;
    }
    // The flattened picture is this write's alone: a big picture is held by the item only. At 32 bits its
    // transparent pixels keep the colours they hold, so untouched ones keep their bytes; below, they are
    // cleared without a copy.
    const bool held = FPixelFormat == pf32bit;
    TBitmap edited;
    FEditor->SaveToBitmap(edited, held);
    ATELIER_ASSERT(edited.PixelFormat() == pf32bit);
    if (auto* hotspot = dynamic_cast<IGraphicHotspotResourceItem*>(item)) hotspot->SetHotspot(FEditor->GetHotSpot());

    if (auto* transparent = dynamic_cast<IGraphicTransparentResourceItem*>(item)) {
        TBitmap colour;
        std::unique_ptr<TBitmap> mask, inverseMask;
        if (FPixelFormat == pf32bit) {
            colour = std::move(edited);
        } else if (FTransparency == rtmNone || FTransparency == rtmAlpha) {
            // An alpha method below 32 bits has no mask to carry transparency: the picture is kept opaque.
            if (FPixelFormat == pfDevice || FPixelFormat == pfCustom) {
                colour = ClearedTransparent(std::move(edited));
            } else if (FPixelFormat > pf8bit) {
                colour = ClearedTransparent(std::move(edited));
                colour.SetPixelFormat(FPixelFormat);
            } else {
                colour = DeviceConversion(edited, FPixelFormat);
            }
        } else {
            colour = DeviceConversion(edited, FPixelFormat);
            mask = std::make_unique<TBitmap>();
            if (FSupportInverseMask) inverseMask = std::make_unique<TBitmap>();
            if (FTransparency == rtmMask)
                MasksFromAlpha(edited, *mask, inverseMask.get());
            else
                MasksFromChromaKey(edited, *mask, inverseMask.get());
            // Transparent pixels carry black in the colour image.
            for (int y = 0; y < colour.Height(); ++y)
                for (int x = 0; x < colour.Width(); ++x)
                    if (!MaskBit(*mask, x, y)) colour.SetPixel(x, y, clBlack);
        }
        transparent->SetBitmaps(colour, mask.get(), inverseMask.get());
    } else if (auto* graphic = dynamic_cast<TCustomGraphicResourceItem*>(item)) {
        const TPixelFormat format = graphic->PixelFormat();
        if (format == pf32bit) {
            graphic->Assign(edited);
        } else {
            TBitmap copy;
            if (format >= pf1bit && format <= pf8bit) {
                copy = DeviceConversion(edited, format);
            } else {
                copy = edited;
                copy.SetPixelFormat(pf24bit);
            }
            graphic->Assign(copy);
        }
    } else {
        // Raw bitmap data: the kind must take bitmaps at all.
        if (!item->ClassType()->Handles(TResourceIdent::FromOrdinal(RT_BITMAP), TResourceIdent(), nullptr))
            throw EInvalidOperation(Format(QStringLiteral("Unsupported ResourceItem type: %s"),
                                           {QString::fromLatin1(item->metaObject()->className())}));
        TBitmap copy = edited;
        if (FPixelFormat >= pf1bit && FPixelFormat <= pf8bit)
            copy = DeviceConversion(edited, FPixelFormat);
        else if (FPixelFormat != pf32bit && FPixelFormat != pfDevice && FPixelFormat != pfCustom)
            copy.SetPixelFormat(FPixelFormat);
        TMemoryStream file;
        copy.SaveToStream(file);
        file.SetPosition(14);
        item->LoadFromStream(file, file.Size() - 14);
    }

    if (auto* paletteItem = dynamic_cast<IGraphicPaletteResourceItem*>(item)) paletteItem->SetPalette(FPalette);
    FPictureInItem = picture;
    Written();
}

TBitmap TFrameAtelierBitmap::ColourInItemFormat(TBitmap&& Edited) const
{
    if (FPixelFormat == pf32bit) return std::move(Edited);
    if (FPixelFormat == pfDevice || FPixelFormat == pfCustom) return ClearedTransparent(std::move(Edited));
    if (FPixelFormat > pf8bit) {
        TBitmap colour = ClearedTransparent(std::move(Edited));
        colour.SetPixelFormat(FPixelFormat);
        return colour;
    }
    return DeviceConversion(Edited, FPixelFormat);
}

bool TFrameAtelierBitmap::WriteRows(TCustomBitmapResourceItem& Item)
{
    if (FUnwrittenAll || FUnwrittenTop >= FUnwrittenBottom || (FTransparency != rtmNone && FTransparency != rtmAlpha))
        return false;
    // A band at a time, in one batch of the item: a stroke down a big picture holds a band of its rows in
    // each form on the way, not all of them in each.
    TUpdateGuard<TCustomBitmapResourceItem> batch(&Item);
    constexpr int Band = 64;
    TBitmap32 rows;
    try {
        for (int top = FUnwrittenTop; top < FUnwrittenBottom; top += Band) {
            FEditor->SaveRowsToBitmap32(top, std::min(Band, FUnwrittenBottom - top), rows, FPixelFormat == pf32bit);
            TBitmap edited(rows.Width(), rows.Height(), pf32bit);
            for (int y = 0; y < rows.Height(); ++y)
                std::memcpy(edited.ScanLine(y), rows.ScanLine(y), size_t(rows.Width()) * 4);
            edited.SetAlphaFormat(afDefined);
            const TBitmap colour = ColourInItemFormat(std::move(edited));
            bool written = false;
            try {
                written = Item.SetBitmapRows(top, colour);
            } catch (const EPictureBudget&) {
                if (!DecodeItemAgain(Item)) throw;
                written = Item.SetBitmapRows(top, colour);
            }
            if (!written) return false;
        }
    } catch (const Exception&) {
        // Bytes the item cannot decode are replaced whole.
        return false;
    }
    return true;
}

bool TFrameAtelierBitmap::DecodeItemAgain(TCustomBitmapResourceItem& Item)
{
    QSize sides;
    const QByteArray file = Item.UndecodedFile(&sides);
    const TBitmap32& shown = FEditor->GetImageBitmap();
    if (file.isEmpty() || sides != QSize(shown.Width(), shown.Height())) return false;
    TBitmap decoded;
    TBytesStream stream(file);
    decoded.LoadFromStream(stream);
    return Item.TakeDecoded(std::move(decoded), Item.BytesAsRead());
}

bool TFrameAtelierBitmap::WritePngRows(TPNGResourceItem& Item)
{
    if (FUnwrittenAll || FUnwrittenTop >= FUnwrittenBottom || (FTransparency != rtmNone && FTransparency != rtmAlpha))
        return false;
    // A band at a time, in one batch of the item: a stroke down a big picture holds a band of its rows in
    // each form on the way, not all of them in each. A band the item cannot take gives the whole picture.
    TUpdateGuard<TPNGResourceItem> batch(&Item);
    constexpr int Band = TPictureBands::BandRows;
    // As the whole picture is given: at 32 bits every pixel as held (untouched transparent ones keep their
    // colours), below 32 bits opaque with fully transparent pixels cleared.
    const bool held = FPixelFormat == pf32bit;
    TBitmap32 rows;
    QImage edited;
    for (int top = FUnwrittenTop; top < FUnwrittenBottom; top += Band) {
        FEditor->SaveRowsToBitmap32(top, std::min(Band, FUnwrittenBottom - top), rows, held);
        if (edited.width() != rows.Width() || edited.height() != rows.Height())
            edited = QImage(rows.Width(), rows.Height(), QImage::Format_ARGB32);
        for (int y = 0; y < rows.Height(); ++y) {
            const TColor32* in = rows.ScanLine(y);
            auto* out = reinterpret_cast<QRgb*>(edited.scanLine(y));
            if (held)
                std::memcpy(out, in, size_t(rows.Width()) * sizeof(QRgb));
            else
                for (int x = 0; x < rows.Width(); ++x) out[x] = ((in[x] >> 24) == 0 ? 0 : in[x]) | 0xFF000000u;
        }
        if (!Item.SetImageRows(top, edited)) return false;
    }
    return true;
}

bool TFrameAtelierBitmap::WriteGifFrameRows(TGIFResourceItemFrame& Frame)
{
    if (FUnwrittenAll || FUnwrittenTop >= FUnwrittenBottom || (FTransparency != rtmNone && FTransparency != rtmMask))
        return false;
    // A palette altered in the editor goes to the frame with the whole picture.
    TColorArray map;
    Frame.GetPalette(map);
    for (size_t i = 0; i < std::min(map.size(), FPalette.size()); ++i)
        if ((map[i].Value & 0xFFFFFFu) != (FPalette[i].Value & 0xFFFFFFu)) return false;
    if (FEditor->GetImageSize() != QPoint(Frame.Width(), Frame.Height())) return false;
    // A band at a time, in one batch of the frame.
    TUpdateGuard<TGIFResourceItemFrame> batch(&Frame);
    constexpr int Band = TPictureBands::BandRows;
    TBitmap32 rows;
    for (int top = FUnwrittenTop; top < FUnwrittenBottom; top += Band) {
        FEditor->SaveRowsToBitmap32(top, std::min(Band, FUnwrittenBottom - top), rows);
        if (!Frame.SetFrameRows(top, std::as_const(rows).ToQImage())) return false;
    }
    return true;
}

// --- Factory ---

bool TBitmapResourceItemEditorFactory::Handles(TCustomResourceItem* ResourceItem)
{
    auto* graphic = dynamic_cast<TCustomGraphicResourceItem*>(ResourceItem);
    return graphic && graphic->Width() >= 1 && graphic->Height() >= 1;
}

bool TBitmapResourceItemEditorFactory::Handles(const TResourceIdent& ResourceType, const TResourceIdent&, TStream*)
{
    return ResourceType == TResourceIdent::FromOrdinal(RT_BITMAP);
}

IResourceItemEditorPtr TBitmapResourceItemEditorFactory::CreateEditor()
{
    return std::make_shared<TFrameAtelierBitmap>();
}

void koAtelierBitmap_Initialize() { TBitmapResourceItemEditorFactory::ClassInfo()->Register(0); }

void koAtelierBitmap_Finalize() { TBitmapResourceItemEditorFactory::ClassInfo()->Unregister(); }
