// A form of assorted real widgets for the form designer, with controls whose bounds and caption are
// published (so the object inspector shows and sets them), for the tests and the designer demo.
#pragma once

#include "designer/Components.h"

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
