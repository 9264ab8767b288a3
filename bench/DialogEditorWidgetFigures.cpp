// The dialog editor on the largest dialog of a module: prints the time to open it and the median of
// five rebuilds after a property change (a control's text changed as the property pane changes it,
// which the editor takes as one undo step and a rebuild of the form). Target: under 50 ms a rebuild.
// Usage: DialogEditorWidgetFigures [FILE]   (default: comdlg32.dll of the wine64 package)
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include "WidgetFigures.h"
#include "editors/koAtelierDialog.h"
#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemDialog.h"
#include "model/koResourceModulePE.h"
#include "model/koResources.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "shell/koCursorService.h"
#include "shell/koGlyphService.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char* argv[])
{
    UseOffscreenPlatformUnlessSet();
    QApplication app(argc, argv);
    const QString file = FiguresModuleFile(
        argc, argv, QStringLiteral("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/comdlg32.dll"));
    if (file.isEmpty()) return 0;
    koResourcesKinds_Initialize();
    InitializeResourceKinds();
    koResourceModulePE_Initialize();
    int result = 0;
    {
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
