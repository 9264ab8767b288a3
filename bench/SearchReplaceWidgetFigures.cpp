// Find and Replace over a large module in the real main window, with the Messages pane taking a row
// per match: prints the wall time of each command, the matches it reported and the time per match.
// Usage: SearchReplaceWidgetFigures [FILE]   (default: shell32.dll of the wine64 package, whose string
// tables, menus and dialogs hold some thousands of texts)
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include "WidgetFigures.h"
#include "editors/koAtelierBinary.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemDialogControls.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemString.h"
#include "model/koResourceModulePE.h"
#include "model/koResourceModuleRes.h"
#include "model/koResourcesKinds.h"
#include "platform/PublishedProperties.h"
#include "shell/AtelierReplace.h"
#include "shell/AtelierSearch.h"
#include "shell/koAtelier.h"
#include "shell/koConfigurationService.h"
#include "shell/koMessageList.h"
#include "app/main.h"
#include "views/koResourceViewGeneric.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

namespace {
// Fills the search forms with the command being measured.
class TScriptPrompts : public IMainFormPrompts {
public:
    // Answers every prompt except the search forms without waiting for anyone. Confirmations get
    // paNo, warnings and error confirmations get false, and the open and save dialogs return
    // false.
    TAnswer Confirm(QWidget*, const QString&) override { return paNo; }
    bool Warning(QWidget*, const QString&, bool) override { return false; }
    void Information(QWidget*, const QString&) override {}
    // Errors go to stderr, so they do not mix with the figures on stdout.
    void Error(QWidget*, const QString&, const QString& text) override { std::fprintf(stderr, "error: %s\n", qPrintable(text)); }
    bool ErrorConfirm(QWidget*, const QString&, const QString&) override { return false; }
    bool ExecuteOpen(QWidget*, TOpenDialogState&) override { return false; }
    bool ExecuteSave(QWidget*, TSaveModuleDialog&) override { return false; }
    bool ExecuteSaveFile(QWidget*, TOpenDialogState&) override { return false; }
    // Only forms that cast to TFormSearch are filled and accepted; any other modal dialog is
    // rejected. Every search is case sensitive, and a replace form also gets the replacement with
    // SetPrompt(false).
    int ExecuteModal(QDialog& form) override
    {
        auto* search = qobject_cast<TFormSearch*>(&form);
        if (!search) return QDialog::Rejected;
        search->SetSearchText(Search);
        search->SetRegularExpression(Regular);
        search->SetCaseSensitive(true);
        if (auto* replace = qobject_cast<TFormReplace*>(&form)) {
            replace->SetReplaceText(Replace);
            replace->SetPrompt(false);
        }
        return QDialog::Accepted;
    }
    // main sets these before each command, and ExecuteModal reads them when the form comes up.
    QString Search, Replace;
    bool Regular = false;
};

// Action is the object name of the QAction that form.Action looks up. Replace stays empty for the
// finds.
struct TCommand {
    const char* Title;
    const char* Action;
    QString Search;
    bool Regular;
    QString Replace;
};
} // namespace

// Returns 0 without measuring anything when the module file is missing, because FiguresModuleFile
// has already said so. The kinds, modules, views and editor are initialized before the window
// exists.
int main(int argc, char* argv[])
{
    UseOffscreenPlatformUnlessSet();
    QApplication app(argc, argv);
    const QString file = FiguresModuleFile(argc, argv);
    if (file.isEmpty()) return 0;
    PublishedProperties_Initialize();
    koResourcesKinds_Initialize();
    koResourceItemMenu_Initialize();
    koResourceItemDialog_Initialize();
    koResourceItemDialogControls_Initialize();
    koResourceItemString_Initialize();
    koResourceModuleRes_Initialize();
    koResourceModulePE_Initialize();
    koResourceViewGeneric_Initialize();
    koAtelierBinary_Initialize();
    SetConfigurationServiceFactory(TDummyConfigurationServiceFactory::ClassInfo());
    {
        auto prompts = std::make_unique<TScriptPrompts>();
        // A plain pointer is kept before the prompts move into the form. The form owns them, so
        // this pointer stays valid only inside this block.
        TScriptPrompts* script = prompts.get();
        TFormMain form(std::move(prompts));
        form.resize(1100, 720);
        form.show();
        // Lets the shown window settle before the first reload is timed.
        QCoreApplication::processEvents();
        const TCommand commands[] = {
            {"Find \"e\"", "ActionSearchFind", "e", false, {}},
            {"Find /\\w+/", "ActionSearchFind", "\\w+", true, {}},
            {"Find /z*/ (empty matches)", "ActionSearchFind", "z*", true, {}},
            {"Replace \"e\" by \"E\"", "ActionSearchReplace", "e", false, "E"},
            {"Replace /z*/ by \"X\"", "ActionSearchReplace", "z*", true, "X"},
        };
        std::printf("%s (%lld bytes)\n", qPrintable(QFileInfo(file).fileName()), static_cast<long long>(QFileInfo(file).size()));
        for (const TCommand& command : commands) {
            QElapsedTimer reload;
            reload.start();
            // Each command starts from the file as it is on disk, so a replace cannot change the
            // texts the next command sees. The reload is timed apart from the command.
            form.LoadFile(file); // also empties the Messages pane of the last command
            QCoreApplication::processEvents();
            const double reloadSeconds = double(reload.nsecsElapsed()) / 1e9;
            script->Search = command.Search;
            script->Regular = command.Regular;
            script->Replace = command.Replace;
            QElapsedTimer wall;
            wall.start();
            // Triggering the action opens the search or replace form through ExecuteModal, which
            // fills it from the fields set just above. The measured time includes the events
            // handled after it.
            form.Action(QString::fromLatin1(command.Action))->trigger();
            QCoreApplication::processEvents();
            const double seconds = double(wall.nsecsElapsed()) / 1e9;
            // Flushed before the pane is read, so the row count and the last row are taken after
            // the flush.
            form.FlushMessages();
            const TMessageListModel* list = form.MessageList();
            // The count comes from the last row's "N matches". With no rows, or no such text,
            // matches is 0 and time per match prints 0. For example, "1234 matches" in 0.5 s gives
            // 405.19 us/match.
            const QString last = list->rowCount() > 0 ? list->Text(list->rowCount() - 1) : QString();
            const QRegularExpressionMatch counted = QRegularExpression(QStringLiteral("(\\d+) matches")).match(last);
            const long long matches = counted.hasMatch() ? counted.captured(1).toLongLong() : 0;
            std::printf("  %-28s %8lld matches  %7.3f s  %8.2f us/match  (%d rows; reload and clear %.3f s)\n", command.Title,
                        matches, seconds, matches > 0 ? seconds * 1e6 / double(matches) : 0.0, list->rowCount(), reloadSeconds);
            std::fflush(stdout);
        }
        // The window closes and is destroyed at the block's end, before koAtelier_Finalize runs.
        form.close();
    }
    koAtelier_Finalize();
    return 0;
}
