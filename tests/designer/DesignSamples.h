// A form of assorted real widgets for the form designer, with controls whose bounds and caption are
// published (so the object inspector shows and sets them), for the tests and the designer demo.
#pragma once

#include "InspectorSamples.h"

#include "designer/Components.h"
#include "platform/StringList.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

class TDesignSampleButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

public:
    using QPushButton::QPushButton;
    int Left() const { return x(); }
    void SetLeft(int Value) { move(Value, y()); }
    int Top() const { return y(); }
    void SetTop(int Value) { move(x(), Value); }
    int Width() const { return width(); }
    void SetWidth(int Value) { resize(Value, height()); }
    int Height() const { return height(); }
    void SetHeight(int Value) { resize(width(), Value); }
    QString Caption() const { return text(); }
    void SetCaption(const QString& Value) { setText(Value); }
};

// A non-visual component with values of every kind a form keeps: an integer with a default, a
// boolean, an enumeration, a set, a float, a colour, a string, a string list, a nested object and a
// reference to another component.
class TDesignSampleComponent : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Interval READ Interval WRITE SetInterval)
    Q_PROPERTY(bool Active MEMBER FActive)
    Q_PROPERTY(InspectorSamples::TSampleKind Kind MEMBER FKind)
    Q_PROPERTY(InspectorSamples::TSampleOptions Options MEMBER FOptions)
    Q_PROPERTY(double Ratio MEMBER FRatio)
    Q_PROPERTY(TColor Color MEMBER FColor)
    Q_PROPERTY(QString Note MEMBER FNote)
    Q_PROPERTY(TStringList* Lines READ Lines WRITE SetLines)
    Q_PROPERTY(TInspectorSampleChild* Child READ Child)
    Q_PROPERTY(QWidget* Target MEMBER FTarget)
    Q_CLASSINFO("default:Interval", "1000")

public:
    int Interval() const { return FInterval; }
    void SetInterval(int Value) { FInterval = Value; }
    TStringList* Lines() { return &FLines; }
    void SetLines(TStringList* Value) { FLines = *Value; }
    TInspectorSampleChild* Child() { return &FChild; }

    int FInterval = 1000;
    bool FActive = false;
    InspectorSamples::TSampleKind FKind = InspectorSamples::skFirst;
    InspectorSamples::TSampleOptions FOptions;
    double FRatio = 0;
    TColor FColor{0};
    QString FNote;
    TStringList FLines;
    TInspectorSampleChild FChild;
    QWidget* FTarget = nullptr;
};

// The classes of the sample form, for the form streams.
inline void RegisterDesignSampleClasses()
{
    Components::RegisterClass(QStringLiteral("TDesignSampleButton"), &TDesignSampleButton::staticMetaObject,
                              [] { return new TDesignSampleButton; });
    Components::RegisterClass(QStringLiteral("TDesignSampleComponent"), &TDesignSampleComponent::staticMetaObject,
                              [] { return new TDesignSampleComponent; });
    Components::RegisterClass(QStringLiteral("TButton"), &QPushButton::staticMetaObject, [] { return new QPushButton; });
    Components::RegisterClass(QStringLiteral("TEdit"), &QLineEdit::staticMetaObject, [] { return new QLineEdit; });
    Components::RegisterClass(QStringLiteral("TGroupBox"), &QGroupBox::staticMetaObject, [] { return new QGroupBox; });
    Components::RegisterClass(QStringLiteral("TListBox"), &QListWidget::staticMetaObject, [] { return new QListWidget; });
    Components::RegisterClass(QStringLiteral("TCheckBox"), &QCheckBox::staticMetaObject, [] { return new QCheckBox; });
}

// The controls of the sample form; the form owns them all.
struct TDesignSampleForm {
    QWidget* Form = nullptr;
    TDesignSampleButton* A = nullptr;
    TDesignSampleButton* B = nullptr;
    TDesignSampleButton* C = nullptr;
    QLineEdit* Edit = nullptr;
    QGroupBox* Panel = nullptr;
    QPushButton* Inner = nullptr;
    QListWidget* List = nullptr;
    QCheckBox* Check = nullptr;

    template <typename T>
    T* Add(QWidget* Parent, const QString& Name, QRect Bounds)
    {
        auto* w = new T(Parent);
        w->setObjectName(Name);
        w->setGeometry(Bounds);
        Components::InsertComponent(Form, w);
        return w;
    }

    // Form is made by the caller (a window of its own, or a widget inside another window).
    explicit TDesignSampleForm(QWidget* AForm) : Form(AForm)
    {
        Form->resize(440, 300);
        A = Add<TDesignSampleButton>(Form, QStringLiteral("Button1"), QRect(16, 16, 80, 24));
        A->setText(QStringLiteral("One"));
        B = Add<TDesignSampleButton>(Form, QStringLiteral("Button2"), QRect(16, 56, 80, 24));
        B->setText(QStringLiteral("Two"));
        C = Add<TDesignSampleButton>(Form, QStringLiteral("Button3"), QRect(16, 96, 80, 24));
        C->setText(QStringLiteral("Three"));
        Edit = Add<QLineEdit>(Form, QStringLiteral("Edit1"), QRect(120, 16, 120, 24));
        Edit->setText(QStringLiteral("text"));
        Panel = Add<QGroupBox>(Form, QStringLiteral("GroupBox1"), QRect(120, 56, 160, 100));
        Panel->setTitle(QStringLiteral("Group"));
        Inner = Add<QPushButton>(Panel, QStringLiteral("Button4"), QRect(16, 32, 96, 24));
        Inner->setText(QStringLiteral("Inside"));
        List = Add<QListWidget>(Form, QStringLiteral("ListBox1"), QRect(296, 16, 120, 140));
        for (int i = 0; i < 20; ++i) List->addItem(QStringLiteral("Entry %1").arg(i + 1));
        Check = Add<QCheckBox>(Form, QStringLiteral("CheckBox1"), QRect(16, 176, 120, 24));
        Check->setText(QStringLiteral("Disabled"));
        Check->setEnabled(false);
    }
};
