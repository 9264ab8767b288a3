// Components as the form designer sees them: the owner that names, orders and frees a component, its
// design state and design position, and which controls take child controls. Qt has one parent tree (a
// widget's parent is where it shows), so ownership is kept apart here, in a record attached to the
// object; a form's components are the ones inserted into it, never its Qt children (grabs, overlays and
// the inner widgets of a control are children too).
#pragma once

#include <QList>
#include <QString>

#include <cstdint>

class QObject;
class QWidget;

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

} // namespace Components
