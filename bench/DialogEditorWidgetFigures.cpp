// The dialog editor on the largest dialog of a module: prints the time to open it and the median of
// five rebuilds after a property change (a control's text changed as the property pane changes it,
// which the editor takes as one undo step and a rebuild of the form). Target: under 50 ms a rebuild.
// Then how copying grows with the number of controls: n dialog controls written to the clipboard's block
// and pasted into another dialog, and n components pasted into a form by the form designer; a copy must
// take time in proportion to n (the figure per 1000 stays flat as n doubles).
// Usage: DialogEditorWidgetFigures [FILE]   (default: comdlg32.dll of the wine64 package)
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include "WidgetFigures.h"
#include "designer/Components.h"
#include "designer/koDesignFormDesigner.h"
#include "editors/koAtelierDialog.h"
#include "editors/koAtelierDialogClipboard.h"
#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemDialog.h"
#include "model/koResourceModulePE.h"
#include "model/koResources.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "shell/koCursorService.h"
#include "shell/koGlyphService.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void PrintScalingRow(const char* What, int Count, double Ms)
{
    std::printf("%-44s n = %6d: %9.1f ms, %7.2f ms per 1000\n", What, Count, Ms, Ms * 1000.0 / Count);
}

// n controls written to the clipboard's block, then read into another dialog as a paste does.
void CopyControlsScaling()
{
    for (int n : {2048, 4096, 8192, 16384}) {
        TDialogResourceItem source;
        QList<TDialogResourceItemControl*> controls;
        for (int i = 0; i < n; ++i) {
            TDialogResourceItemControl* c = source.Items()->Add();
            c->SetControlClassName(QStringLiteral("Button"));
            c->SetStyle(0x50010000);
            c->SetLeft(uint16_t(i % 200));
            c->SetTop(uint16_t(i / 200));
            c->SetWidth(50);
            c->SetHeight(14);
            c->ID()->SetOrdinalValue(uint16_t(1000 + i));
            controls << c;
        }
        QElapsedTimer clock;
        clock.start();
        const QByteArray block = WriteDialogControlsBlock(controls);
        const double written = clock.nsecsElapsed() / 1e6;
        TDialogResourceItem target;
        clock.restart();
        const QList<TDialogResourceItemControl*> pasted = ReadDialogControlsBlock(&target, block);
        const double read = clock.nsecsElapsed() / 1e6;
        if (pasted.size() != n) std::printf("  (only %d of %d pasted)\n", int(pasted.size()), n);
        PrintScalingRow("copy dialog controls (write the block)", n, written);
        PrintScalingRow("copy dialog controls (paste the block)", n, read);
    }
}

// n components in the clipboard's text, pasted into a form by the form designer.
void DesignerPasteScaling()
{
    Components::RegisterClass(QStringLiteral("TBenchButton"), &QPushButton::staticMetaObject, [] { return new QPushButton; });
    for (int n : {2500, 5000, 10000}) {
        QByteArray text;
        for (int i = 0; i < n; ++i) text += "object Bench" + QByteArray::number(i) + ": TBenchButton\r\nend\r\n";
        QObject owner;
        QWidget form;
        form.resize(400, 300);
        auto* designer = new TRunTimeFormDesigner(&owner);
        designer->SetActiveForm(&form);
        designer->SetActive(true);
        QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
        QElapsedTimer clock;
        clock.start();
        designer->PasteSelection();
        const double ms = clock.nsecsElapsed() / 1e6;
        PrintScalingRow("designer paste of components", n, ms);
        designer->SetActive(false);
        designer->SetActiveForm(nullptr);
        delete designer;
    }
}

} // namespace

int main(int argc, char* argv[])
{
    UseOffscreenPlatformUnlessSet();
    QApplication app(argc, argv);
    const QString file = FiguresModuleFile(
        argc, argv, QStringLiteral("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/comdlg32.dll"));
    koResourcesKinds_Initialize();
    InitializeResourceKinds();
    koResourceModulePE_Initialize();
    CopyControlsScaling();
    DesignerPasteScaling();
    int result = 0;
    if (!file.isEmpty()) {
        std::unique_ptr<TCustomResourceModule> loaded = TCustomResourceModule::LoadFromFile(file);
        if (!loaded) {
            std::printf("%s: no reader takes it\n", qPrintable(file));
            return 1;
        }
        TCustomResourceModule& module = *loaded;
        TDialogResourceItem* largest = nullptr;
        int dialogs = 0;
        for (TCustomResourceItem* item : *module.Items())
            if (auto* dialog = qobject_cast<TDialogResourceItem*>(item)) {
                ++dialogs;
                if (!largest || dialog->Items()->Count() > largest->Items()->Count()) largest = dialog;
            }
        if (!largest) {
            std::printf("%s holds no dialog: nothing measured\n", qPrintable(file));
        } else {
            QElapsedTimer clock;
            auto editor = std::make_unique<TFrameAtelierDialog>();
            editor->resize(1000, 700);
            editor->show();
            clock.start();
            editor->SetResourceItem(largest);
            QApplication::processEvents();
            const double open = clock.nsecsElapsed() / 1e6;
            std::vector<double> rebuilds;
            TDialogResourceItemControl* control = largest->Items()->Items(0);
            const QString text = control->Text();
            for (int i = 0; i < 5; ++i) {
                clock.restart();
                control->SetText(text + QString::number(i));
                QApplication::processEvents();
                rebuilds.push_back(clock.nsecsElapsed() / 1e6);
            }
            std::sort(rebuilds.begin(), rebuilds.end());
            std::printf("%s: %d dialogs; largest %s with %d controls\n", qPrintable(file), dialogs,
                        qPrintable(ResourceIdentToText(largest->Name())), largest->Items()->Count());
            std::printf("open in the editor: %.1f ms\n", open);
            std::printf("rebuild after a property change: median %.1f ms of 5 (min %.1f, max %.1f); target < 50 ms: %s\n",
                        rebuilds[2], rebuilds.front(), rebuilds.back(), rebuilds[2] < 50 ? "met" : "NOT met");
            editor.reset();
        }
    }
    koResourceModulePE_Finalize();
    FinalizeResourceKinds();
    koResourcesKinds_Finalize();
    koCursorService_Finalize();
    koGlyphService_Finalize();
    return result;
}
