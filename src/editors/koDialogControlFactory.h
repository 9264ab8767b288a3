// Live widgets standing for the controls of a dialog template: one widget per control, made from its
// window class, styles and text, in the classic look, either for the designer (no input) or for trying
// the dialog (working controls).
#pragma once

#include "kinds/koResourceItemDialog.h"

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

class QComboBox;
class QStyle;

enum TDialogControlMode { dcmDesign, dcmTest };

struct TDialogControlTemplate {
    // As a template holds it: an ordinal identifier (0x80 to 0x85) or a name.
    QString ClassName;
    uint32_t Style = WS_CHILD | WS_VISIBLE;
    uint32_t ExStyle = 0;
    QString Text;
    QByteArray CreationData; // kept for the caller; nothing is drawn from it
    QRect Rect;              // pixels, in the parent's coordinates
    TDialogControlMode Mode = dcmDesign;
};

// The class a widget is made for: "BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX" for
// the predefined ordinals and their names in any case, else the name upper-cased; the number as
// "#n" for another ordinal.
QString DialogControlClassKey(const QString& ClassName);

// What a control of the class costs to make and paint, in plain controls (a button, an edit): a calendar
// is a table of dozens of cells, a rich edit a document, list and tree views scroll areas with models.
int DialogControlCost(const QString& ClassName);
// The same of a control of a dialog: a picture static costs by the pixels it can show, its class's cost
// otherwise.
int DialogControlCost(const TDialogResourceItemControl& Control);

// Never fails for an unknown class or style: those get a placeholder. The widget's geometry is the
// template's rectangle.
QWidget* CreateDialogControl(const TDialogControlTemplate& Control, QWidget* Parent = nullptr);

// A palette entry's picture: a small instance of the control drawn into Size x Size.
QIcon DialogControlGlyph(const QString& ClassName, uint32_t Style, int Size = 16);

// The shared classic style (owned by the application) and the fixed palette of every control.
QStyle* ClassicDialogStyle();
QPalette ClassicDialogPalette();

// Painted controls that have no Qt widget of their own; they draw the window's border and edges.
class TDialogPaintedControl : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    void SetEdges(uint32_t Style, uint32_t ExStyle);
protected:
    // Draws the edges and answers the rectangle inside them.
    QRect PaintEdges(QPainter& Painter) const;
private:
    uint32_t FStyle = 0;
    uint32_t FExStyle = 0;
};

// Owner-drawn buttons and statics: the hatched box the platform's dialog paints for them.
class TDialogHatchedControl : public TDialogPaintedControl {
    Q_OBJECT
public:
    using TDialogPaintedControl::TDialogPaintedControl;
protected:
    void paintEvent(QPaintEvent* Event) override;
};

// Statics: text with mnemonics, rectangles, frames, etched lines and images.
class TDialogStaticControl : public TDialogPaintedControl, public IDialogStaticImageControl {
    Q_OBJECT
public:
    TDialogStaticControl(uint32_t Style, const QString& Text, QWidget* Parent = nullptr);
    uint32_t Kind() const { return FStyle & 0x1F; }
    QString Text() const { return FText; }
    // Qt's drawing flags of the text (alignment, wrapping, mnemonic handling).
    int TextFlags() const;
    void SetImage(int ImageType, const QImage& Image) override;
    void SetPicture(int ImageType, std::shared_ptr<TDialogControlPicture> Picture, QSize Full, QRect Area) override;
    QSize PictureBox() const override;
    // What the control shows as its image now: the part of its picture shown, the pending frame while the
    // picture is on its way, or the missing-image frame.
    QImage Image() const;
    const TDialogControlPicture* Picture() const { return FPicture.get(); }
protected:
    void paintEvent(QPaintEvent* Event) override;
private:
    void Paint(QPainter& Painter);
    // The image drawn at Target's top left (Target is the picture's place): the picture's part, or a frame.
    QImage Shown(QRect& Part) const;
    uint32_t FStyle;
    QString FText;
    QImage FImage;
    int FImageType = 0;
    std::shared_ptr<TDialogControlPicture> FPicture;
    QSize FFull;
    QRect FArea;
    QImage FPending;
};

// Push buttons whose text keeps the button's alignment and wrapping.
class TDialogPushButton : public QPushButton {
    Q_OBJECT
public:
    TDialogPushButton(uint32_t Style, const QString& Text, QWidget* Parent = nullptr);
    // Qt's drawing flags of the text.
    int TextFlags() const;
protected:
    void paintEvent(QPaintEvent* Event) override;
private:
    uint32_t FStyle;
};

// Combo boxes: the template's height is the dropped height; the closed box sits at its natural height
// at the top and the rest is a dotted outline, the widget keeping the whole rectangle.
class TDialogComboControl : public QWidget {
    Q_OBJECT
public:
    TDialogComboControl(uint32_t Style, QWidget* Parent = nullptr);
    // Null for the simple kind (an edit over a list).
    QComboBox* ComboBox() const { return FComboBox; }
protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void changeEvent(QEvent* Event) override;
private:
    void Arrange();
    QComboBox* FComboBox = nullptr;
    QWidget* FEdit = nullptr;
    QWidget* FList = nullptr;
};

// Up-down arrows, vertical or side by side.
class TDialogUpDownControl : public TDialogPaintedControl {
    Q_OBJECT
public:
    TDialogUpDownControl(bool Horizontal, QWidget* Parent = nullptr);
    bool Horizontal() const { return FHorizontal; }
protected:
    void paintEvent(QPaintEvent* Event) override;
private:
    bool FHorizontal;
};

// A scroll bar's size box.
class TDialogSizeBoxControl : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
protected:
    void paintEvent(QPaintEvent* Event) override;
};

// Any class without a widget of its own.
class TDialogPlaceholderControl : public TDialogPaintedControl {
    Q_OBJECT
public:
    TDialogPlaceholderControl(const QString& ClassName, const QString& Text, QWidget* Parent = nullptr);
    QString ClassName() const { return FClassName; }
    QString Text() const { return FText; }
protected:
    void paintEvent(QPaintEvent* Event) override;
private:
    QString FClassName;
    QString FText;
};
