/*
 * While the debugger flag is set, this moves the drop-target property of the environment's
 * top-level window, and of each of its child windows, to a second property name. Each window and
 * its value is recorded in a list for the whole file. Resuming writes every recorded value back
 * under the first name, removes the second name and frees the list. The store is the only way the
 * code reaches the windows.
 */
#include "DropTargetGuard.h"

namespace {

const char* const DropTargetProperty = "OleDropTargetInterface";
const char* const SavedDropTargetProperty = "OleDropTargetInterfaceSaved";
const char* const EnvironmentWindowClass = "TAppBuilder";

// Holds the parked windows between suspend and resume. It is null until the first window is
// parked, and null again after a resume.
std::unique_ptr<QList<TSuspendedDropTarget>> Suspended;

void Suspend(IWindowPropertyStore& Store, THandle Window)
{
    const QString live = QString::fromLatin1(DropTargetProperty);
    const QString saved = QString::fromLatin1(SavedDropTargetProperty);
    uintptr_t value = Store.GetProp(Window, live);
    // Parked already by another instance: the parked value is the one to give back.
    if (value == 0) value = Store.GetProp(Window, saved);
    // A window that has neither property is left alone and is not recorded.
    if (value == 0) return;
    Store.RemoveProp(Window, live);
    Store.SetProp(Window, saved, value);
    if (!Suspended) Suspended = std::make_unique<QList<TSuspendedDropTarget>>();
    Suspended->append(TSuspendedDropTarget{Window, value});
}

} // namespace

void SuspendIDEDropTargets(IWindowPropertyStore& Store, bool DebuggerPresent)
{
    if (!DebuggerPresent) return;
    const THandle window = Store.FindWindow(QString::fromLatin1(EnvironmentWindowClass));
    if (window == 0) return;
    Suspend(Store, window);
    for (THandle child : Store.ChildWindows(window)) Suspend(Store, child);
}

void ResumeIDEDropTargets(IWindowPropertyStore& Store, bool DebuggerPresent)
{
    if (!DebuggerPresent || !Suspended) return;
    for (const TSuspendedDropTarget& s : *Suspended) {
        Store.SetProp(s.Window, QString::fromLatin1(DropTargetProperty), s.Value);
        Store.RemoveProp(s.Window, QString::fromLatin1(SavedDropTargetProperty));
    }
    // Freeing the list makes a second resume do nothing until windows are parked again.
    Suspended.reset();
}

const QList<TSuspendedDropTarget>* SuspendedDropTargets()
{
    return Suspended.get();
}
