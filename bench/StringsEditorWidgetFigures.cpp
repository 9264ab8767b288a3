// The string table editor on a full table of 65,536 strings: prints the median of five runs each of
// opening the editor, sorting by text, and changing one string in place (F2, text, Enter), each until
// the window has painted. Target: under 200 ms each.
// Usage: StringsEditorWidgetFigures   (runs offscreen unless QT_QPA_PLATFORM says otherwise)
#include "WidgetFigures.h"
#include "editors/koAtelierStrings.h"
#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemString.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "platform/UpdateGuard.h"
#include "shell/koCursorService.h"
#include "shell/koGlyphService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QKeyEvent>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const double TargetMs = 200;

// Median, min and max of five runs of Step; Prepare runs before each, unmeasured.
void Measure(const char* Name, const std::function<void()>& Prepare, const std::function<void()>& Step)
{
    std::vector<double> runs;
    QElapsedTimer clock;
    for (int i = 0; i < 5; ++i) {
        if (Prepare) Prepare();
        QApplication::processEvents();
        clock.start();
        Step();
        QApplication::processEvents();
        runs.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(runs.begin(), runs.end());
    std::printf("%-28s median %7.1f ms of 5 (min %.1f, max %.1f); target < %.0f ms: %s\n", Name, runs[2], runs.front(),
                runs.back(), TargetMs, runs[2] < TargetMs ? "met" : "NOT met");
}

QString RandomText(QRandomGenerator& random)
{
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ   \u00E9\u00E8\u00FC");
    QString text;
    const int length = 5 + int(random.bounded(60));
    for (int i = 0; i < length; ++i) text += letters[int(random.bounded(letters.size()))];
    return text;
}

// A key press and release as the person's keyboard gives them.
void KeyClick(QWidget* Target, int Key)
{
    QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier);
    QApplication::sendEvent(Target, &press);
    QKeyEvent release(QEvent::KeyRelease, Key, Qt::NoModifier);
    QApplication::sendEvent(Target, &release);
}

} // namespace

int main(int argc, char* argv[])
{
    UseOffscreenPlatformUnlessSet();
    QApplication app(argc, argv);
    koResourcesKinds_Initialize();
    InitializeResourceKinds();
    {
        TResourceModule module;
        module.SetDeferDefaultSymbols(true);
        auto* table = new TStringListResourceItem();
        module.Items()->Add(table);
        QRandomGenerator random(36);
        {
            TUpdateGuard batch(static_cast<TCustomResourceItem*>(table));
            for (uint32_t id = 0; id <= 0xFFFF; ++id) table->Strings()->AddID(id)->SetValue(RandomText(random));
        }
        std::printf("table of %d strings\n", table->Strings()->Count());

        std::unique_ptr<TFrameAtelierStrings> editor;
        auto fresh = [&] {
            editor = std::make_unique<TFrameAtelierStrings>();
            editor->resize(800, 600);
            editor->show();
        };
        Measure("open in the editor", fresh, [&] { editor->SetResourceItem(table); });
        Measure("sort by text", [&] { editor->SetSortColumn(2); }, [&] { editor->SetSortColumn(3); });
        int round = 0;
        Measure("change one string in place",
                [&] { editor->ListViewStrings->SetSelected(30000 + round); },
                [&] {
                    TStringsListView* list = editor->ListViewStrings;
                    KeyClick(list, Qt::Key_F2);
                    auto* edit = static_cast<QLineEdit*>(list->Editor()->GetControl());
                    edit->setText(QStringLiteral("changed %1").arg(round++));
                    KeyClick(edit, Qt::Key_Return);
                });
        editor.reset();
    }
    FinalizeResourceKinds();
    koResourcesKinds_Finalize();
    koCursorService_Finalize();
    koGlyphService_Finalize();
    return 0;
}
