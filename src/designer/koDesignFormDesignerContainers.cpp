// Non-visual components shown on the designed form as containers (with doShowComponents), and the
// component-editor base whose verbs the context menu offers.
#include "designer/koDesignFormDesigner.h"

#include "designer/Components.h"
#include "platform/GraphUtil.h"

#include <QFile>
#include <QPainter>
#include <QStackedWidget>
#include <QTabWidget>

namespace {
// Width and height in pixels of every container square. The constructor fixes the size to this,
// and paintEvent centres the glyph in it.
constexpr int ContainerSize = 28;

// The platform's built-in hidden classes: menu entries, actions and data fields have their own editors.
QStringList& HiddenClasses()
{
    // Function-local static list that RegisterHiddenClasses extends at run time. IsHiddenClass
    // compares against it without regard to case.
    static QStringList classes{QStringLiteral("TMenuItem"), QStringLiteral("TAction"), QStringLiteral("TField")};
    return classes;
}

// The design position's words as a signed point, so a component dragged left of or above the form
// comes back there instead of near 65536.
QPoint DesignPoint(uint32_t Info)
{
    // The low word is x and the high word is y. Each is cast to int16_t, so 0xFFF6 comes back as
    // -10. This undoes the packing done in moveEvent and CreateComponent.
    return QPoint(int16_t(Info & 0xFFFF), int16_t(Info >> 16));
}
} // namespace

void RegisterHiddenClasses(const QStringList& ClassNames)
{
    // Only names not already present are added, compared without case, so registering "tfield"
    // next to TField adds nothing.
    for (const QString& name : ClassNames)
        if (!HiddenClasses().contains(name, Qt::CaseInsensitive)) HiddenClasses().append(name);
}

QImage GetClassGlyph(const QString& ClassName)
{
    // The glyph resource is named by the upper-cased class name. A missing resource gives a null
    // image, which paintEvent then skips.
    const QString path = QStringLiteral(":/res/BITMAP/") + ClassName.toUpper();
    if (!QFile::exists(path)) return {};
    return QImage(path);
}

// ---------------------------------------------------------------------------------------------------
// Component editors

TRunTimeComponentEditor::TRunTimeComponentEditor(QObject* AComponent, TRunTimeCustomFormDesigner* ADesigner)
    : FComponent(AComponent), FDesigner(ADesigner)
{
}

void TRunTimeComponentEditor::Edit()
{
    // Edit runs verb 0 only when the editor offers at least one verb. With the base class's zero
    // verbs, Edit does nothing.
    if (GetVerbCount() > 0) ExecuteVerb(0);
}

// The base editor offers no verbs; subclasses supply them through these three overrides.
void TRunTimeComponentEditor::ExecuteVerb(int) {}
QString TRunTimeComponentEditor::GetVerb(int) { return {}; }
int TRunTimeComponentEditor::GetVerbCount() { return 0; }

// ---------------------------------------------------------------------------------------------------
// Containers and captions

TRunTimeComponentContainer::TRunTimeComponentContainer(TRunTimeCustomFormDesigner* ADesigner, QWidget* Parent)
    : QWidget(Parent), FDesigner(ADesigner)
{
    // The container is fixed in size and takes no focus, so keys stay with the designer. It starts
    // hidden and is shown by CreateComponentContainer, whose show runs showEvent and then Place.
    setFixedSize(ContainerSize, ContainerSize);
    setFocusPolicy(Qt::NoFocus);
    QPalette p = palette();
    p.setColor(QPalette::Window, clBtnFace());
    setPalette(p);
    setAutoFillBackground(true);
    hide();
}

TRunTimeComponentContainer::~TRunTimeComponentContainer()
{
    // The caption's parent is the container's parent, not the container, so Qt does not free it
    // with the container. FCaption is a guarded pointer, so a caption already freed elsewhere is
    // skipped.
    if (FCaption) delete FCaption.data();
}

void TRunTimeComponentContainer::SetComponent(QObject* Value)
{
    // When the component is unchanged, the glyph is not reloaded and no repaint is queued.
    if (Value == FComponent.data()) return;
    FComponent = Value;
    FGlyph = Value ? GetClassGlyph(Components::ClassNameOf(Value)) : QImage();
    update();
}

void TRunTimeComponentContainer::SetShowCaption(bool Value)
{
    if (!Value) {
        // Called from hideEvent too, while the form hides its children one by one: the caption is one
        // of them, so it is hidden now and freed once that walk is over.
        if (FCaption) {
            FCaption->hide();
            FCaption->deleteLater();
            FCaption = nullptr;
        }
        return;
    }
    // With no component there is no name to show, so no caption is made.
    if (!FComponent) return;
    if (!FCaption) {
        // The caption is parented to the form beside the container so it can sit below the
        // 28-pixel square, outside it.
        FCaption = new TRunTimeComponentCaption(this, parentWidget());
        FCaption->show();
    }
    // The caption is repositioned on every call, so it follows both moves and name changes.
    FCaption->UpdatePosition();
}

void TRunTimeComponentContainer::Place()
{
    if (!parentWidget() || !FComponent) return;
    // While FPlacing is set, moveEvent does not write the position back. The stored design info is
    // the source here, not the target.
    FPlacing = true;
    move(DesignPoint(Components::DesignInfo(FComponent)));
    FPlacing = false;
    // The caption shows only while the container is visible and the option is on. A Place on a
    // hidden container therefore removes the caption.
    if (FDesigner)
        SetShowCaption(isVisible() && FDesigner->Options().Contains(doShowComponentCaptions));
}

void TRunTimeComponentContainer::BringToFront()
{
    // The container is raised before the caption, so the caption ends above it. SendToBack lowers
    // in reverse order, which also leaves the caption directly above the container.
    raise();
    if (FCaption) FCaption->raise();
}

void TRunTimeComponentContainer::SendToBack()
{
    if (FCaption) FCaption->lower();
    lower();
}

void TRunTimeComponentContainer::moveEvent(QMoveEvent* Event)
{
    QWidget::moveEvent(Event);
    // Qt reports the first position of a new widget as it is shown, before it is placed.
    if (FComponent && !FPlacing && isVisible())
        Components::SetDesignInfo(FComponent, (uint32_t(uint16_t(y())) << 16) | uint16_t(x()));
    if (FCaption) FCaption->UpdatePosition();
}

void TRunTimeComponentContainer::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    // Placing on show puts the container at the component's stored design position as soon as it
    // appears.
    Place();
}

void TRunTimeComponentContainer::hideEvent(QHideEvent* Event)
{
    QWidget::hideEvent(Event);
    // Hiding the container always drops its caption. A later Place while visible makes a new one.
    SetShowCaption(false);
}

void TRunTimeComponentContainer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect r = rect();
    // Draws a raised bevel: the highlight colour on the top and left edges, the shadow colour on
    // the bottom and right.
    painter.setPen(clBtnHighlight());
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(clBtnShadow());
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
    if (!FGlyph.isNull())
        painter.drawImage(QPoint((width() - FGlyph.width()) / 2, (height() - FGlyph.height()) / 2), FGlyph);
}

TRunTimeComponentCaption::TRunTimeComponentCaption(TRunTimeComponentContainer* AContainer, QWidget* Parent)
    : QWidget(Parent), FContainerControl(AContainer)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
}

QString TRunTimeComponentCaption::Text() const
{
    // The name is read from the container's component on every call, so the caption never holds a
    // stale copy.
    QObject* component = FContainerControl ? FContainerControl->Component() : nullptr;
    return component ? component->objectName() : QString();
}

void TRunTimeComponentCaption::UpdatePosition()
{
    if (!parentWidget() || !FContainerControl) return;
    const QFontMetrics metrics(font());
    const int w = metrics.horizontalAdvance(Text());
    const int h = metrics.height();
    const QRect c = FContainerControl->geometry();
    // The caption is centred under the container, 2 pixels below it. For a 28x28 container at
    // (100, 50) and text 40 wide, the caption is at x = 100 + (28 - 40) / 2 = 94, y = 80, and is
    // one pixel taller than the font.
    setGeometry(c.x() + (c.width() - w) / 2, c.y() + c.height() + 2, w, h + 1);
}

void TRunTimeComponentCaption::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    // The name may have changed since the caption was placed.
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Text());
}

// ---------------------------------------------------------------------------------------------------
// The designer's containers

bool TRunTimeCustomFormDesigner::IsHiddenClass(QObject* Component)
{
    // A null component counts as hidden, so GetContainerClass returns an empty class and no
    // container is made for it.
    if (!Component) return true;
    if (HiddenClasses().isEmpty()) return false;
    // The walk up the Qt superclass chain hides subclasses of a registered class as well. After
    // that, the name reported by Components::ClassNameOf is also checked.
    for (const QMetaObject* meta = Component->metaObject(); meta; meta = meta->superClass())
        if (HiddenClasses().contains(QString::fromLatin1(meta->className()), Qt::CaseInsensitive)) return true;
    return HiddenClasses().contains(Components::ClassNameOf(Component), Qt::CaseInsensitive);
}

TRunTimeCustomFormDesigner::TContainerClass TRunTimeCustomFormDesigner::GetContainerClass(QObject* Component)
{
    if (IsHiddenClass(Component)) return {};
    // The default factory makes a TRunTimeComponentContainer. DoGetComponentContainerClass may
    // replace it, or clear it so that no container is made.
    TContainerClass containerClass = [](TRunTimeCustomFormDesigner* Designer) -> QWidget* {
        return new TRunTimeComponentContainer(Designer);
    };
    DoGetComponentContainerClass(Component, containerClass);
    return containerClass;
}

QWidget* TRunTimeCustomFormDesigner::CreateComponentContainer(QObject* Component)
{
    // Widgets, and the designer object itself, never get a container.
    if (!Component || Component->isWidgetType() || Component == this) return nullptr;
    // Any earlier container for the same component is removed first. The walk runs backwards so
    // removals don't shift unvisited entries, and both lists stay index-parallel.
    for (int i = int(FContainerComponents.size()) - 1; i >= 0; --i)
        if (FContainerComponents[i].data() == Component) {
            QPointer<QWidget> old = FContainerControls[i];
            FContainerControls.removeAt(i);
            FContainerComponents.removeAt(i);
            if (old) delete old.data();
        }
    const TContainerClass containerClass = GetContainerClass(Component);
    // The old container is already gone at this point, so a hidden class, a cleared factory or
    // doShowComponents being off leaves the component with none.
    if (!containerClass || !FOptions.Contains(doShowComponents)) return nullptr;
    QWidget* container = containerClass(this);
    if (!container) return nullptr;
    FContainerControls.append(container);
    FContainerComponents.append(Component);
    WatchComponent(Component);
    // Own containers receive the component directly; any other widget is passed to the
    // DoCreateComponentContainer hook.
    if (auto* own = qobject_cast<TRunTimeComponentContainer*>(container)) own->SetComponent(Component);
    else DoCreateComponentContainer(container, Component);
    // A container still without a parent after the hook is put on Root.
    if (!container->parentWidget()) container->setParent(Root());
    container->show();
    return container;
}

void TRunTimeCustomFormDesigner::UpdateComponentContainers(bool Show, bool Recreate)
{
    QWidget* root = Root();
    if (FDestroying || !root) return;
    // Recreating, or hiding, frees every container before the loop runs.
    if (Recreate || !Show) FreeComponentContainers();
    if (Show)
        for (QObject* c : Components::OwnedComponents(FActiveForm)) {
            if (c->isWidgetType() || c == this) continue;
            // Only components that ControlOf already resolved before the second call are placed
            // and raised here; for the rest the loop moves on.
            const bool existed = ControlOf(c) != nullptr;
            QWidget* container = ControlOf(c, true);
            if (!container || !existed) continue;
            if (auto* own = qobject_cast<TRunTimeComponentContainer*>(container)) {
                own->Place();
                own->BringToFront();
            } else
                container->raise();
        }
    UpdateGrabs(false);
}

void TRunTimeCustomFormDesigner::FreeComponentContainers()
{
    // The lists are copied and cleared before anything is deleted. Code reached during a deletion
    // therefore sees no stale entries, and the selection loses each freed component.
    const QList<QPointer<QWidget>> controls = FContainerControls;
    const QList<QPointer<QObject>> components = FContainerComponents;
    FContainerControls.clear();
    FContainerComponents.clear();
    for (int i = 0; i < controls.size(); ++i) {
        if (components[i] && IndexOfSelection(components[i]) >= 0) RemoveSelection(components[i]);
        if (controls[i]) delete controls[i].data();
    }
}

bool TRunTimeCustomFormDesigner::IsContainerControl(QWidget* Control) const
{
    return Control && FContainerControls.contains(Control);
}

TRunTimeComponentEditorClass TRunTimeCustomFormDesigner::GetComponentEditorClass(QObject*& Component)
{
    // A page stands for its tab control.
    if (QWidget* w = ControlWidget(Component))
        if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget()))
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) Component = tabs;
    TRunTimeComponentEditorClass editorClass;
    // With no handler, the default-constructed editor class is returned.
    if (OnGetComponentEditorClass) OnGetComponentEditorClass(this, Component, editorClass);
    return editorClass;
}

// The base designer's hooks do nothing; TRunTimeFormDesigner routes them to its events.
void TRunTimeCustomFormDesigner::DoGetComponentContainerClass(QObject*, TContainerClass&) {}
void TRunTimeCustomFormDesigner::DoCreateComponentContainer(QWidget*, QObject*) {}

void TRunTimeCustomFormDesigner::DoDestroyComponentContainer(QWidget* Control, QObject* Component)
{
    // Every entry matching the control, or a non-null component, is dropped, walking backwards.
    // The control is deleted after that.
    for (int i = int(FContainerControls.size()) - 1; i >= 0; --i)
        if (FContainerControls[i].data() == Control || (Component && FContainerComponents[i].data() == Component)) {
            FContainerControls.removeAt(i);
            FContainerComponents.removeAt(i);
        }
    if (Control) delete Control;
}

void TRunTimeCustomFormDesigner::GetCaptionOwner(QWidget*& Control)
{
    // A caption maps to its container, so acting on a caption acts on the container.
    if (auto* caption = qobject_cast<TRunTimeComponentCaption*>(Control)) Control = caption->ContainerControl();
}

void TRunTimeFormDesigner::DoGetComponentContainerClass(QObject* Component, TContainerClass& ContainerClass)
{
    if (OnGetComponentContainerClass) OnGetComponentContainerClass(this, Component, ContainerClass);
}

void TRunTimeFormDesigner::DoCreateComponentContainer(QWidget* Control, QObject* Component)
{
    if (OnCreateComponentContainer) OnCreateComponentContainer(this, Control, Component);
}

void TRunTimeFormDesigner::DoDestroyComponentContainer(QWidget* Control, QObject* Component)
{
    // The outside event is raised only for containers of a foreign class. The base cleanup then
    // runs for both kinds.
    if (Control && !qobject_cast<TRunTimeComponentContainer*>(Control) && OnDestroyComponentContainer)
        OnDestroyComponentContainer(this, Control, Component);
    TRunTimeCustomFormDesigner::DoDestroyComponentContainer(Control, Component);
}
