/*
 * Keeps designer bookkeeping for any QObject in a record that is created on first use, hangs off
 * the object as a Qt child, and is found again through a dynamic property that holds a guarded
 * pointer to it. Owner lists, the design flag, the design position and per-control overrides all
 * live in that record. Getters create nothing and return defaults for an object never touched,
 * while setters create the record. A run-wide class list maps stream names to metaobjects and
 * factories and is searched linearly, with names compared without case.
 */
#include "designer/Components.h"

#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <vector>

namespace Components {
namespace {

// Name of the dynamic property that holds the guarded pointer to an object's record.
constexpr char RecordProperty[] = "ko.component";

// Attached to its object as a Qt child, so it goes with it.
class TComponentRecord : public QObject {
public:
    explicit TComponentRecord(QObject* Object) : QObject(Object) {}

    // Guarded, so an owner freed first reads as null instead of dangling.
    QPointer<QObject> FOwner;
    // A freed component turns null here and is dropped by Purge on the next OwnedComponents call.
    QList<QPointer<QObject>> FComponents;
    bool FDesigning = false;
    uint32_t FDesignInfo = 0;
    // Values 0 or 1 come from SetAcceptsControls and take precedence over the class rule in
    // AcceptsControls.
    int FAcceptsControls = -1; // -1: by class
    // Can only add forms: false never stops a window or dialog from counting as one.
    bool FIsForm = false;
};

TComponentRecord* FindRecord(const QObject* Object)
{
    if (!Object) return nullptr;
    // A guarded pointer: while an object is destroyed its children (the record among them) go first.
    return static_cast<TComponentRecord*>(Object->property(RecordProperty).value<QPointer<QObject>>().data());
}

TComponentRecord* Record(QObject* Object)
{
    if (TComponentRecord* record = FindRecord(Object)) return record;
    auto* record = new TComponentRecord(Object);
    Object->setProperty(RecordProperty, QVariant::fromValue(QPointer<QObject>(record)));
    return record;
}

void Purge(TComponentRecord* Record)
{
    Record->FComponents.removeIf([](const QPointer<QObject>& c) { return c.isNull(); });
}

QPointer<QWidget>& MainForm()
{
    static QPointer<QWidget> form;
    return form;
}

struct TClassEntry {
    QString Name;
    const QMetaObject* Meta = nullptr;
    TComponentFactory Create;
};

// The platform's class registry: one list for the run.
std::vector<TClassEntry>& Classes()
{
    static std::vector<TClassEntry> classes;
    return classes;
}

const TClassEntry* FindEntry(const QString& Name)
{
    for (const TClassEntry& e : Classes())
        if (e.Name.compare(Name, Qt::CaseInsensitive) == 0) return &e;
    return nullptr;
}

} // namespace

// The component always leaves its old owner first, even when inserted again into the same owner,
// so it moves to the end of the list instead of appearing twice: with a list of [A, B],
// InsertComponent(O, A) gives [B, A].
void InsertComponent(QObject* Owner, QObject* Component)
{
    if (!Component || Owner == Component) return;
    TComponentRecord* record = Record(Component);
    if (record->FOwner) RemoveComponent(record->FOwner, Component);
    if (!Owner) return;
    record->FOwner = Owner;
    Record(Owner)->FComponents.append(Component);
}

// Does nothing unless Owner is the recorded owner, so a call naming the wrong owner leaves the
// real ownership as it is.
void RemoveComponent(QObject* Owner, QObject* Component)
{
    TComponentRecord* owner = FindRecord(Owner);
    TComponentRecord* record = FindRecord(Component);
    if (!owner || !record || record->FOwner != Owner) return;
    owner->FComponents.removeAll(Component);
    record->FOwner = nullptr;
}

QObject* Owner(QObject* Component)
{
    TComponentRecord* record = FindRecord(Component);
    return record ? record->FOwner.data() : nullptr;
}

QList<QObject*> OwnedComponents(QObject* Owner)
{
    QList<QObject*> result;
    TComponentRecord* record = FindRecord(Owner);
    if (!record) return result;
    // Purging before copying keeps freed components, which would be null, out of the returned
    // list.
    Purge(record);
    result.reserve(record->FComponents.size());
    for (const QPointer<QObject>& c : record->FComponents) result.append(c.data());
    return result;
}

QObject* FindComponent(QObject* Owner, const QString& Name)
{
    if (Name.isEmpty()) return nullptr;
    for (QObject* c : OwnedComponents(Owner))
        if (c->objectName().compare(Name, Qt::CaseInsensitive) == 0) return c;
    return nullptr;
}

int ComponentIndex(QObject* Owner, QObject* Component)
{
    // -1 when Component is not owned by Owner.
    return int(OwnedComponents(Owner).indexOf(Component));
}

bool IsDesigning(const QObject* Component)
{
    TComponentRecord* record = FindRecord(Component);
    return record && record->FDesigning;
}

void SetDesigning(QObject* Component, bool Value)
{
    // Checking first means that clearing a flag that was never set creates no record.
    if (!Component || IsDesigning(Component) == Value) return;
    Record(Component)->FDesigning = Value;
}

uint32_t DesignInfo(const QObject* Component)
{
    TComponentRecord* record = FindRecord(Component);
    return record ? record->FDesignInfo : 0;
}

void SetDesignInfo(QObject* Component, uint32_t Value)
{
    if (Component) Record(Component)->FDesignInfo = Value;
}

bool AcceptsControls(const QWidget* Control)
{
    if (!Control) return false;
    if (TComponentRecord* record = FindRecord(Control); record && record->FAcceptsControls >= 0)
        return record->FAcceptsControls != 0;
    // Without an override, the test is the exact class for QWidget and QFrame but any subclass for
    // QGroupBox: a QLabel, though derived from QFrame, has its own metaobject and is refused.
    const QMetaObject* meta = Control->metaObject();
    return IsForm(Control) || meta == &QWidget::staticMetaObject || meta == &QFrame::staticMetaObject ||
           qobject_cast<const QGroupBox*>(Control);
}

void SetAcceptsControls(QWidget* Control, bool Value)
{
    if (Control) Record(Control)->FAcceptsControls = Value ? 1 : 0;
}

bool IsForm(const QWidget* Control)
{
    if (!Control) return false;
    if (TComponentRecord* record = FindRecord(Control); record && record->FIsForm) return true;
    return Control->isWindow() || qobject_cast<const QDialog*>(Control);
}

void SetIsForm(QWidget* Control, bool Value)
{
    if (Control) Record(Control)->FIsForm = Value;
}

QWidget* FormOf(QWidget* Control)
{
    for (QWidget* w = Control; w; w = w->parentWidget())
        if (IsForm(w)) return w;
    return nullptr;
}

QWidget* ApplicationMainForm()
{
    return MainForm().data();
}

void SetApplicationMainForm(QWidget* Form)
{
    MainForm() = Form;
}

// A name already registered (case ignored) keeps its place in the list but takes the new spelling,
// metaobject and factory.
void RegisterClass(const QString& Name, const QMetaObject* Meta, TComponentFactory Create)
{
    for (TClassEntry& e : Classes())
        if (e.Name.compare(Name, Qt::CaseInsensitive) == 0) {
            e = {Name, Meta, std::move(Create)};
            return;
        }
    Classes().push_back({Name, Meta, std::move(Create)});
}

TComponentFactory FindClass(const QString& Name)
{
    if (const TClassEntry* e = FindEntry(Name)) return e->Create;
    throw EClassNotFound(QStringLiteral("Class %1 not found").arg(Name));
}

bool IsRegisteredClass(const QString& Name)
{
    return FindEntry(Name) != nullptr;
}

// Matches the exact metaobject, so a subclass that is not registered itself gets Qt's class name,
// and when two names share one metaobject the first registered one is used.
QString ClassNameOf(const QObject* Object)
{
    if (!Object) return {};
    const QMetaObject* meta = Object->metaObject();
    for (const TClassEntry& e : Classes())
        if (e.Meta == meta) return e.Name;
    return QString::fromLatin1(meta->className());
}

} // namespace Components
