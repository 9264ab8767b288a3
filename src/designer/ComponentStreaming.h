// Components written to and read from form streams through their published properties: the writer
// and reader of the platform's component streaming. A root (a form) writes its non-visual components
// and then its controls, each control with the controls it holds; properties equal to their declared
// default are left out. Beyond the published properties, a non-visual component keeps its position
// ("Left", "Top" from its design position) and a widget that publishes no bounds keeps its geometry
// ("Left", "Top", "Width", "Height"). String lists are written as their "Strings", collections as
// their items, other objects as dotted properties, and references to components by name.
#pragma once

#include "platform/FormStream.h"

#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace ComponentStreaming {

// What a reader asks of its user.
struct TReaderHooks {
    // A value or property that cannot be read; Handled starts true (the reader skips it and goes on),
    // false raises the error.
    std::function<void(const QString& Message, bool& Handled)> OnError;
    // Names a component read (default: the name as read).
    std::function<void(QObject* Component, const QString& Name)> SetName;
    // Every component read, once its properties and children are in (before references are fixed).
    std::function<void(QObject* Component)> OnLoaded;
};

// The record of Component (the root itself, or one of its components) with its children.
TFormObject WriteComponent(QObject* Component, QObject* Root);

// The published properties of an object that is no component (an element of a resource), as a record
// would hold them; objects it holds are written as dotted properties, never as references.
std::vector<TFormProperty> WriteProperties(QObject* Object);
// Reads such a list into Object; Where names the object in messages. A reference by name is an invalid
// value here, and no names beyond Object's published properties are taken.
void ReadProperties(const std::vector<TFormProperty>& Properties, QObject* Object, const QString& Where, const TReaderHooks& Hooks);

// Reads Object's properties into Root and creates its children, owned by Root.
void ReadRoot(const TFormObject& Object, QObject* Root, const TReaderHooks& Hooks);
// Creates the component of Object (through the class registry) owned by Root, a control with Parent
// as its parent, and reads it with its children. Raises EClassNotFound for a class not registered.
QObject* ReadComponent(const TFormObject& Object, QObject* Root, QWidget* Parent, const TReaderHooks& Hooks);

// The children a root writes: its non-visual components, then its controls (see above).
QList<QObject*> ChildrenOf(QObject* Component, QObject* Root);

} // namespace ComponentStreaming
