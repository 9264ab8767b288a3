// While the program runs under the debugger of its development environment, that environment's windows
// are kept from offering themselves as drop targets: their drop-target window property is parked under
// another name for the program's lifetime and put back at its end. Windows are reached through a store
// of window properties, so that the bookkeeping works against any window system.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <memory>

using THandle = uintptr_t;

class IWindowPropertyStore {
public:
    virtual ~IWindowPropertyStore() = default;
    // The top-level window of a class, or 0.
    virtual THandle FindWindow(const QString& ClassName) = 0;
    virtual QList<THandle> ChildWindows(THandle Window) = 0;
    virtual uintptr_t GetProp(THandle Window, const QString& Name) = 0;
    virtual void SetProp(THandle Window, const QString& Name, uintptr_t Value) = 0;
    virtual void RemoveProp(THandle Window, const QString& Name) = 0;
};

struct TSuspendedDropTarget {
    THandle Window;
    uintptr_t Value;
};

// Nothing happens without the debugger flag, or without the environment's window.
void SuspendIDEDropTargets(IWindowPropertyStore& Store, bool DebuggerPresent);
void ResumeIDEDropTargets(IWindowPropertyStore& Store, bool DebuggerPresent);
// The windows parked so far; nullptr while the list has not been made.
const QList<TSuspendedDropTarget>* SuspendedDropTargets();
