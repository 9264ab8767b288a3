// The dialog editor's live dialog: the form that stands for a dialog's client area, the frame painted
// around it (caption, border icons, edges; a child widget has no decorations of its own), the menu bar
// a dialog names, and the widget that holds one live control for the designer.
#pragma once

#include "editors/koDialogControlFactory.h"
#include "editors/koDialogUnits.h"
#include "kinds/koResourceItemDialog.h"
#include "platform/Graphics.h"
#include "shell/koDocking.h"

#include <QFont>
#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QMenuBar;
class TDialogFormFrame;
class TMenuResourceItem;

// The border style a dialog's window style and extended style give the form. Only none, single and
// sizeable come out of it: the choices start from {none, single} and every bit narrows them, so any
// frame or caption bit leaves them empty, which is sizeable.
TFormBorderStyle DialogBorderStyle(uint32_t Style, uint32_t ExStyle);
// System menu with WS_SYSMENU, minimize with WS_MINIMIZEBOX, maximize with WS_MAXIMIZEBOX, help with
// WS_EX_CONTEXTHELP.
TBorderIcons DialogBorderIcons(uint32_t Style, uint32_t ExStyle);
// The dialog's font with DS_SETFONT (with DS_FIXEDSYS too, under the shell dialog face), measured at
// 96 DPI; else the fixed system font (DS_FIXEDSYS: a monospace face at 10 points) or the system font
// (a bold sans face at 10 points).
QFont DialogFormFont(const TDialogResourceItem& Dialog);

// Fills Bar from the menu: separators, actions (checkable when checked, enabled, caption with the text
// after a TAB as the shortcut text, the shortcut itself), bold default entries and sub-menus, all of
// them children of Bar. What an earlier fill made goes. The shortcuts only work where the bar has the
// focus, so that they cannot take keys from the window around it.
void FillDialogMenuBar(QMenuBar* Bar, TMenuResourceItem* Menu);

// A control of the dialog in pixels: its dialog units (left and top signed, as templates hold them) by
// the base units, the top below a menu bar MenuOffset pixels high.
QRect DialogControlRect(const TDialogResourceItemControl& Item, const TDialogBaseUnits& Units, int MenuOffset);
// What the control factory makes a control of the dialog from, placed at Rect.
TDialogControlTemplate DialogControlTemplate(const TDialogResourceItemControl& Item, const QRect& Rect,
                                             TDialogControlMode Mode);

// The client area of a dialog, which the designer designs: parent of the controls and of the menu
// bar, in the classic look. Its size is the dialog's client size in pixels (menu bar included), and
// that is the size the designer reports for it; its position is the frame's margins. The frame
// follows its size. Destroying the form destroys its frame, and destroying the frame the form.
class TDialogForm : public QWidget {
    Q_OBJECT

public:
    // Parent is the frame's parent.
    TDialogForm(TDialogResourceItem* ResourceItem, QWidget* Parent = nullptr);
    ~TDialogForm() override;

    TDialogResourceItem* ResourceItem() const { return FResourceItem; }
    // Caption, font, border icons and border style of the dialog, for the form and its frame.
    void ApplyDialogStyle();
    // False while the form is designed.
    bool CloseQuery();
    // Repaints the frame, the form and every control.
    void Invalidate();
    TDialogFormFrame* Frame() const { return FFrame; }
    QString Caption() const { return FCaption; }
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    // ApplyDialogStyle sets it from the dialog; this is for a frame of another kind.
    void SetBorderStyle(TFormBorderStyle Value);
    // Whether the caption shows the window's icon: a system menu without a modal frame.
    bool CaptionIcon() const { return FCaptionIcon; }
    // At the top of the client area, full width, sizeHint's height; hidden until a menu is shown. It
    // is disabled, though it paints as enabled: its mnemonics and shortcuts would otherwise make the
    // host window's own ambiguous.
    QMenuBar* MenuBar() const;
    // The pictures the dialog's static controls show, kept across rebuilds of the controls (and shared
    // with the test window): each is decoded once, on a worker.
    TDialogControlPictures* ControlPictures() const { return FControlPictures.get(); }

    // The frame shows and hides with the form.
    void setVisible(bool Visible) override;

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    friend class TDialogFormFrame;
    void ArrangeMenuBar();

    TDialogResourceItem* FResourceItem;
    std::unique_ptr<TDialogControlPictures> FControlPictures;
    TDialogFormFrame* FFrame = nullptr;
    QMenuBar* FMenuBar = nullptr;
    QString FCaption;
    TBorderIcons FBorderIcons;
    TFormBorderStyle FBorderStyle = bsNone;
    bool FCaptionIcon = false;
};

// The non-client part of the dialog, painted here: edges by border style, the caption bar with its
// text and buttons in the active colours. The form sits inside at FrameMargins; the frame's size is
// the form's plus the margins. A sizeable frame is dragged by its right and bottom edges and the lower
// right corner, which resizes the form.
class TDialogFormFrame : public QWidget {
    Q_OBJECT

public:
    TDialogFormFrame(TDialogForm* Form, QWidget* Parent = nullptr);
    ~TDialogFormFrame() override;

    TDialogForm* Form() const { return FForm; }
    // Caption and edges around the client area.
    QMargins FrameMargins() const;
    // The caption bar in the frame's coordinates; empty without one.
    QRect CaptionRect() const;
    // Takes the form's size and caption again; the form is placed at the margins.
    void FollowForm();

    std::function<void()> OnCaptionPressed;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    friend class TDialogForm;
    enum TSizeEdge { seNone = 0, seRight = 1, seBottom = 2, seCorner = seRight | seBottom };
    TSizeEdge EdgeAt(const QPoint& Pos) const;
    bool Sizeable() const;
    int EdgeWidth() const;
    int CaptionHeight() const;
    void Paint(QPainter& Painter);

    TDialogForm* FForm;
    TSizeEdge FSizing = seNone;
    QPoint FSizeOrigin;
    QSize FSizeStart;
};

// One control of the dialog as the designer sees it: the live control made for the item fills it and
// takes no input, so that the designer gets every click. The item is not owned.
class TDialogDesignerControl : public QWidget {
    Q_OBJECT

public:
    explicit TDialogDesignerControl(QWidget* Parent = nullptr);
    ~TDialogDesignerControl() override;

    TDialogResourceItemControl* Item() const { return FItem; }
    // Another item makes the live control again when there is one; none keeps it as it is.
    void SetItem(TDialogResourceItemControl* Value);
    // Makes the live control again from the item's class, styles, text and creation data, then lets
    // the item's style view put its image in. Raises EInvalidOperation without an item.
    void CreateHandle();
    bool HandleAllocated() const { return !FLiveControl.isNull(); }
    QWidget* LiveControl() const { return FLiveControl; }
    // Whether a click at Pos (the control's coordinates) is on the control as the platform sees it: a
    // group box only on its frame and caption, being transparent inside; a closed combo box only on
    // its box, not on the height its list drops to; any other control on its whole rectangle.
    bool HitsAt(const QPoint& Pos) const;

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    TDialogResourceItemControl* FItem = nullptr;
    QPointer<QWidget> FLiveControl;
};
