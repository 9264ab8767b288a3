// Components as the form designer sees them: the owner that names, orders and frees a component, its
// design state and design position, and which controls take child controls. Qt has one parent tree (a
// widget's parent is where it shows), so ownership is kept apart here, in a record attached to the
// object; a form's components are the ones inserted into it, never its Qt children (grabs, overlays and
// the inner widgets of a control are children too).
#pragma once

#include "platform/Exceptions.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

class QObject;
class QWidget;

ATELIER_EXCEPTION_CLASS(EClassNotFound, Exception)

namespace Components {

// Makes Owner the owner of Component (taken out of its previous owner's list) and appends it to the
// list of Owner's components. A null Owner only takes it out.
void InsertComponent(QObject* Owner, QObject* Component);
void RemoveComponent(QObject* Owner, QObject* Component);
// The owner given by InsertComponent; nullptr for none.
QObject* Owner(QObject* Component);
// Owner's components in the order they were inserted (freed ones drop out).
QList<QObject*> OwnedComponents(QObject* Owner);
// The owned component whose objectName is Name, ignoring case; nullptr for none or an empty name.
QObject* FindComponent(QObject* Owner, const QString& Name);
int ComponentIndex(QObject* Owner, QObject* Component);

// The design flag (csDesigning) of one object, not of its children.
bool IsDesigning(const QObject* Component);
void SetDesigning(QObject* Component, bool Value);

// The position of a non-visual component on its form: X in the low 16 bits, Y in the high 16 bits.
uint32_t DesignInfo(const QObject* Component);
void SetDesignInfo(QObject* Component, uint32_t Value);

// A control that takes child controls (a form, a plain widget or frame, a group box), unless set
// otherwise for the control.
bool AcceptsControls(const QWidget* Control);
void SetAcceptsControls(QWidget* Control, bool Value);

// A form: a window, a dialog, or a widget marked as one (a form shown inside another window).
bool IsForm(const QWidget* Control);
void SetIsForm(QWidget* Control, bool Value);
// The nearest form among Control and its parents; nullptr for none.
QWidget* FormOf(QWidget* Control);

// The application's main form, as the host sets it; nullptr until then.
QWidget* ApplicationMainForm();
void SetApplicationMainForm(QWidget* Form);

// The classes form streams may create, by name: a component of Meta's class made by Create (without
// owner or parent). Registering a name again replaces the entry.
using TComponentFactory = std::function<QObject*()>;
void RegisterClass(const QString& Name, const QMetaObject* Meta, TComponentFactory Create);
// The factory of a registered class (the name compared without case); raises EClassNotFound
// "Class %s not found" for others.
TComponentFactory FindClass(const QString& Name);
bool IsRegisteredClass(const QString& Name);
// The name a stream gives the object's class: the registered name of its class, else Qt's class name.
QString ClassNameOf(const QObject* Object);

} // namespace Components
