// A form of assorted widgets in design mode beside an object inspector, for trying the form designer
// by hand under X: click, drag, size by the grabs, band-select, Ctrl/Shift with arrows, Delete, Tab,
// Escape; the right button's menu aligns, sizes and orders the selection, and Ctrl+C, Ctrl+X and Ctrl+V
// copy, cut and paste it through the clipboard as form text. The inspector shows the active control;
// its Left, Top, Width, Height and Caption move and restyle it at once. The timer, a non-visual
// component, shows as a square with its name.
// Arguments: the seconds to stay open (0: until closed) and, optionally, a file to save a grab in.
#include "../DesignSamples.h"

#include "designer/Components.h"
#include "designer/koDesignFormDesigner.h"
#include "designer/koDesignObjectControl.h"
#include "designer/koDesignObjectInspector.h"
#include "designer/koDesignRTTI.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    koDesignRTTI_Initialize();
    koDesignObjectControl_Initialize();
    koDesignObjectInspector_Initialize();

    QWidget window;
    window.setWindowTitle(QStringLiteral("Form designer"));
    auto* layout = new QHBoxLayout(&window);
    auto* formFrame = new QWidget;
    auto* formLayout = new QVBoxLayout(formFrame);
    auto* status = new QLabel(QStringLiteral("Nothing selected"));
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("Form1"));
    form->setFixedSize(440, 300);
    form->setAutoFillBackground(true);
    Components::SetIsForm(form, true);
    TDesignSampleForm sample(form);
    RegisterDesignSampleClasses();
    auto* timer = new TDesignSampleComponent;
    timer->setParent(form);
    timer->setObjectName(QStringLiteral("Timer1"));
    Components::SetDesignInfo(timer, (uint32_t(240) << 16) | 380);
    Components::InsertComponent(form, timer);
    formLayout->addWidget(form);
    formLayout->addWidget(status);
    formLayout->addStretch(1);
    auto* inspector = new TRunTimeObjectInspector;
    inspector->setMinimumSize(280, 360);
    layout->addWidget(formFrame);
    layout->addWidget(inspector, 1);
    window.resize(820, 380);
    window.show();

    QObject owner;
    auto* designer = new TRunTimeFormDesigner(&owner);
    inspector->SetDesigner(designer);
    QMenu menu;
    auto add = [&](const QString& Text, const std::function<void()>& Run) {
        QObject::connect(menu.addAction(Text), &QAction::triggered, [Run] { GuardedCall(Run); });
    };
    add(QStringLiteral("Align left edges"), [&] { designer->AlignSelection(hmLeft, vmNoChange); });
    add(QStringLiteral("Align tops"), [&] { designer->AlignSelection(hmNoChange, vmTop); });
    add(QStringLiteral("Centre horizontally"), [&] { designer->AlignSelection(hmCenter, vmNoChange); });
    add(QStringLiteral("Space equally down"), [&] { designer->AlignSelection(hmNoChange, vmSpace); });
    add(QStringLiteral("Make same width"), [&] { designer->SizeSelection(smToLargest, 0, smNoChange, 0); });
    add(QStringLiteral("Align to grid"), [&] {
        QList<QObject*> selection;
        designer->GetSelections(selection);
        for (QObject* c : selection) designer->AlignToGrid(c);
    });
    add(QStringLiteral("Bring to front"), [&] { designer->BringToFront(); });
    add(QStringLiteral("Send to back"), [&] { designer->SendToBack(); });
    add(QStringLiteral("Select all"), [&] { designer->SelectAll(); });
    menu.addSeparator();
    add(QStringLiteral("Copy"), [&] { designer->CopySelection(); });
    add(QStringLiteral("Cut"), [&] { designer->CutSelection(); });
    add(QStringLiteral("Paste"), [&] { designer->PasteSelection(); });
    designer->SetPopupMenu(&menu);
    designer->SetOptions({doAllowMultiSelect, doSnapToGrid, doDisplayGrid, doAlwaysDisplaySingleDragImage,
                          doShowComponents, doShowComponentCaptions});
    designer->OnKeyDown = [&](QObject*, int& Key, TShiftState Shift) {
        if (!Shift.Contains(ssCtrl)) return;
        if (Key == Qt::Key_C) designer->CopySelection();
        else if (Key == Qt::Key_X) designer->CutSelection();
        else if (Key == Qt::Key_V) designer->PasteSelection();
        else return;
        Key = 0;
    };
    auto show = [&] {
        QList<QObject*> selection;
        designer->GetSelections(selection);
        QStringList names;
        for (QObject* c : selection) names << c->objectName();
        status->setText(names.isEmpty() ? QStringLiteral("Form1") : names.join(QStringLiteral(", ")));
        // With nothing selected the inspector shows the form, as a designer does, rather than nothing.
        QObject* shown = designer->ActiveComponent();
        inspector->AddInstance(shown ? shown : form, true);
    };
    // The selection changes after the event, so the inspector follows once it is made.
    designer->OnSelectComponent = [&](QObject*, QObject*, bool) { QTimer::singleShot(0, &window, show); };
    designer->OnDeselectComponent = [&](QObject*, QObject*) { QTimer::singleShot(0, &window, show); };
    designer->OnMoveSizeComponent = [&](QObject*, QObject*, int, int, int, int) { inspector->Modified(); };
    designer->OnReset = [&](QObject*) { QTimer::singleShot(0, &window, show); };
    designer->SetActiveForm(form);
    designer->SetActive(true);
    show();

    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 0;
    const QString grab = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (seconds > 0)
        QTimer::singleShot(seconds * 1000, &app, [&] {
            if (!grab.isEmpty()) window.grab().save(grab);
            app.quit();
        });
    const int result = app.exec();
    inspector->AddInstance(nullptr, true);
    inspector->SetDesigner(nullptr);
    delete designer;
    return result;
}
