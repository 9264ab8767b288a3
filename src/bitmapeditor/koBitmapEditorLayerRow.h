#pragma once

// One row of the layers panel: eye toggle, thumbnail, name with in-place rename and link mark; clicks,
// the context-menu press, loading the layer's alpha as the selection, dragging the row to another place
// in the stack (or copying it with Ctrl), and loading or saving the layer's image.
//
// The drag runs on the row's own mouse events (the press grabs the mouse), never in a loop of its own.

#include "koBitmapEditorAPI.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QPixmap>
#include <QPoint>
#include <QTimer>

#include <functional>
#include <memory>

class QAction;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class TFrameLayerItem;

// Tells a plain press from the start of a drag, fed with the events of one press. A drag starts when the
// pointer leaves the drag rectangle at least MinMoveMs after the press, or when no input came for
// HoldMs while the button is held.
class TLayerDragDetector {
public:
    enum TResult { drPending, drDrag, drNoDrag };
    static constexpr int HoldMs = 500;
    static constexpr int MinMoveMs = 100;

    void Press(const QPoint& ScreenPos, qint64 Time, const QSize& DragSize);
    // Any input (a move inside the rectangle too) restarts the wait for a hold.
    TResult Move(const QPoint& ScreenPos, qint64 Time);
    // Asked when the hold wait ran out; Time is now.
    TResult Idle(qint64 Time);
    // A release, another press, Esc or a lost grab.
    void Cancel() { FActive = false; }
    bool Active() const { return FActive; }

private:
    TResult Finish(TResult Result);

    bool FActive = false;
    QPoint FPos;
    QSize FDragSize;
    qint64 FPressTime = 0;
    qint64 FLastInput = 0;
};

// The object of a running layer drag: the dragged row, where the press was and the row's picture that
// follows the pointer.
class TLayerDragObject {
public:
    TLayerDragObject(TFrameLayerItem* Control, const QPoint& ActualDragPos);
    ~TLayerDragObject();
    TLayerDragObject(const TLayerDragObject&) = delete;
    TLayerDragObject& operator=(const TLayerDragObject&) = delete;

    TFrameLayerItem* Control() const { return FControl; }
    // Screen point of the press that started the drag.
    QPoint ActualDragPos() const { return FActualDragPos; }
    // A snapshot of the row; made on first request.
    const QPixmap& GetDragImage();
    // The drag image's hot spot: the press in row coordinates.
    QPoint HotSpot() const;
    // Moves the drag image with the pointer (shown only while a screen shows windows).
    void ShowDragImage(const QPoint& ScreenPos);

private:
    TFrameLayerItem* FControl;
    QPoint FActualDragPos;
    QPixmap FImage;
    bool FImageMade = false;
    std::unique_ptr<QLabel> FImageWindow;
};

class TFrameLayerItem : public QFrame, public IBitmapEditorLayerNotification {
public:
    explicit TFrameLayerItem(QWidget* AOwner = nullptr);
    ~TFrameLayerItem() override;

    IBitmapEditorLayer* BitmapEditorLayer() const { return FBitmapEditorLayer; }
    void SetBitmapEditorLayer(IBitmapEditorLayer* Value);
    IBitmapEditor* BitmapEditor() const { return FBitmapEditor; }
    void SetBitmapEditor(IBitmapEditor* Value) { FBitmapEditor = Value; }
    const TCheckerColors& CheckerColors() const { return FCheckerColors; }
    void SetCheckerColors(const TCheckerColors& Value);
    const QString& Filename() const { return FFilename; }
    void SetFilename(const QString& Value) { FFilename = Value; }
    int ThumbnailSize() const { return FThumbnailSize; }
    void SetThumbnailSize(int Value);

    void LayerNotification(IBitmapEditorLayer* Layer, uint8_t Kind) override;

    // Asks for a picture file and loads it into the layer.
    void LoadFromFile();
    // Asks for a file name and saves the layer as PNG (".png") or as a 32-bit BMP.
    void SaveToFile();
    // The work of the two, on a given file.
    void LoadLayerBitmap(const QString& FileName);
    void SaveLayerPNG(const QString& FileName);
    void SaveLayerBitmap(const QString& FileName);

    // The link mark (ImageLink) shows while the layer is linked and a member of its ring is selected;
    // the panel sets it at idle, since selecting another member does not tell this row.
    void UpdateItem();

    void StartRename();
    void ApplyRename();
    void CancelRename();
    bool Renaming() const;

    // The hold wait of a press ran out (the row's timer calls it; tests may too).
    void DragHoldTimeout();
    TLayerDragObject* DragObject() const { return FDragObject.get(); }

    // Fired by a click on the row (not on the eye); the panel decides what it selects.
    std::function<void(TFrameLayerItem* Sender, Qt::KeyboardModifiers Modifiers)> OnClick;
    // The context menu; its "PopupComponent" property names the row it opened for.
    QMenu* PopupMenu = nullptr;
    // Seams: how dialogs run, which modifier keys are down, what time it is (milliseconds).
    std::function<int(QDialog& Dialog)> ExecuteDialog;
    std::function<Qt::KeyboardModifiers()> QueryModifiers;
    std::function<qint64()> Clock;

    // The parts of the row.
    QAction* ActionEnabled = nullptr;
    QToolButton* ToolButtonEnabled = nullptr;
    QWidget* PanelName = nullptr;
    QFrame* PanelThumbnail = nullptr;
    QLabel* ImageThumbnail = nullptr;
    QLabel* LabelName = nullptr;
    QLineEdit* EditName = nullptr;
    QLabel* ImageLink = nullptr;

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void ActionEnabledExecute();
    // The floating selection lifted from this row's layer, drawn into its thumbnail where it floats.
    void DrawFloatingPixels(TBitmap32& Thumbnail, const TBitmap32& Pixels) const;
    void LoadSelection();
    qint64 Now() const;
    Qt::KeyboardModifiers Modifiers() const;
    int RunDialog(QDialog& Dialog);

    // The drag as the pointer moves: the target under the pointer and whether it takes the drag.
    void BeginLayerDrag();
    void DragMove(const QPoint& ScreenPos, Qt::KeyboardModifiers Modifiers);
    void DragDrop(const QPoint& ScreenPos, Qt::KeyboardModifiers Modifiers);
    void EndDragState();
    QWidget* DragTarget(const QPoint& ScreenPos) const;
    bool DragAccepted(QWidget* Target, Qt::KeyboardModifiers Modifiers) const;
    void EndLayerDrag(QWidget* Target, Qt::KeyboardModifiers Modifiers);

    IBitmapEditorLayer* FBitmapEditorLayer = nullptr;
    IBitmapEditor* FBitmapEditor = nullptr;
    TCheckerColors FCheckerColors{0xFFFFFFFF, 0xFFD0D0D0};
    QString FFilename;
    QPoint FDragPos;
    int FThumbnailSize = 32;

    QWidget* FStrip = nullptr;
    TLayerDragDetector FDragDetector;
    QTimer FHoldTimer;
    QElapsedTimer FElapsed;
    std::unique_ptr<TLayerDragObject> FDragObject;
    bool FCursorOverridden = false;
};

// Rows and the list area below them accept layer drags; the list area is marked with this property.
inline constexpr const char* LayerDropTargetProperty = "LayerDropTarget";
