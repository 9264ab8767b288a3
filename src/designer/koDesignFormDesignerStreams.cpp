// The form designer's clipboard, form streams and INI layout files.
#include "designer/koDesignFormDesigner.h"

#include "designer/ComponentStreaming.h"
#include "designer/Components.h"
#include "platform/BinaryReader.h"
#include "platform/FormStream.h"
#include "platform/IniFile.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QSaveFile>
#include <QSet>

namespace {

// Every class a record names must be known before anything of the form is touched.
void CheckClasses(const TFormObject& Object, bool IsRoot)
{
    // The root's class is not checked, since the stream is read into the existing form; every
    // other record, at any depth, goes through FindClass.
    if (!IsRoot) Components::FindClass(QString::fromLatin1(Object.ClassName));
    for (const TFormObject& child : Object.Children) CheckClasses(child, false);
}

// A form stream in either form as its binary form, checked whole.
QByteArray BinaryOf(const QByteArray& Data)
{
    // Text is converted to binary first; the binary is parsed whole only to check its classes, and
    // the binary itself is returned for ReadForm to parse again.
    QByteArray binary = FormStream::LooksLikeText(Data) ? FormStream::ObjectTextToBinary(Data) : Data;
    TBinaryReader reader(binary);
    CheckClasses(FormStream::ReadBinary(reader), true);
    return binary;
}

QByteArray ReadAll(TStream& Stream)
{
    // Reads from the current position to the end; a stream already at its end gives an empty
    // array.
    const int64_t size = Stream.Size() - Stream.Position();
    if (size <= 0) return {};
    QByteArray data(qsizetype(size), Qt::Uninitialized);
    Stream.ReadBuffer(data.data(), size);
    return data;
}

void SaveFile(const QString& FileName, const QByteArray& Data)
{
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly)) throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, file.errorString()));
    // A short write also fails. When commit is not reached, QSaveFile drops its temporary file, so
    // the target file stays as it was.
    if (file.write(Data) != Data.size() || !file.commit())
        throw EWriteError(QStringLiteral("Cannot write file \"%1\". %2").arg(FileName, file.errorString()));
}

// What the designer's reader does with names and errors.
ComponentStreaming::TReaderHooks ReaderHooks(TRunTimeCustomFormDesigner* Designer)
{
    ComponentStreaming::TReaderHooks hooks;
    // Read names go through SetComponentName, so a clash gets a fresh name; errors go to
    // OnReadError, which may mark them handled.
    hooks.SetName = [Designer](QObject* c, const QString& name) { Designer->SetComponentName(c, name); };
    hooks.OnError = [Designer](const QString& message, bool& handled) {
        if (Designer->OnReadError) Designer->OnReadError(Designer, message, handled);
    };
    return hooks;
}

QByteArray LoadFile(const QString& FileName)
{
    QFile file(FileName);
    // Failure to open throws EFOpenError with the system's reason.
    if (!file.open(QIODevice::ReadOnly)) throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorString()));
    return file.readAll();
}

} // namespace

void TRunTimeCustomFormDesigner::SetComponentName(QObject* Component, const QString& Name)
{
    QWidget* form = FActiveForm;
    if (!form || !Component) return;
    // An empty Name keeps the current one. An empty name, or one held by another component on the
    // form, is replaced by UniqueName of the class. Owned components are then checked the same
    // way, keeping their names unless they clash.
    QString n = Name.isEmpty() ? Component->objectName() : Name;
    QObject* holder = Components::FindComponent(form, n);
    if (n.isEmpty() || (holder && holder != Component)) n = UniqueName(Components::ClassNameOf(Component));
    Component->setObjectName(n);
    for (QObject* owned : Components::OwnedComponents(Component)) SetComponentName(owned, QString());
}

QByteArray TRunTimeCustomFormDesigner::WriteForm()
{
    QWidget* form = FActiveForm;
    if (!form) return {};
    // The designer is never streamed, even when the form owns it.
    QObject* owner = Components::Owner(this);
    // The index only marks whether the designer was removed; putBack returns it even when writing
    // throws.
    const int index = owner == form ? Components::ComponentIndex(form, this) : -1;
    if (index >= 0) Components::RemoveComponent(form, this);
    TFinally putBack([this, form, index] {
        if (index >= 0) Components::InsertComponent(form, this);
    });
    return FormStream::WriteBinary(ComponentStreaming::WriteComponent(form, form));
}

void TRunTimeCustomFormDesigner::SaveToStream(TStream& Stream, bool SaveAsText)
{
    if (!FActiveForm) return;
    const QByteArray binary = WriteForm();
    // Text form is converted from the same binary, so both forms hold the same content.
    const QByteArray data = SaveAsText ? FormStream::ObjectBinaryToText(binary) : binary;
    Stream.WriteBuffer(data.constData(), data.size());
}

void TRunTimeCustomFormDesigner::EmptyForm()
{
    QWidget* form = FActiveForm;
    // Guarded: freeing a control frees the controls on it too.
    QList<QPointer<QObject>> owned;
    // Owned components are deleted last first, skipping the designer; guarded pointers skip any
    // already freed with an earlier one.
    for (QObject* c : Components::OwnedComponents(form)) owned.append(c);
    for (auto it = owned.crbegin(); it != owned.crend(); ++it)
        if (*it && it->data() != this) delete it->data();
    QList<QPointer<QObject>> children;
    // Widget children of the form that are not designer objects are then deleted too, including
    // ones the form does not own.
    for (QObject* c : form->children())
        if (c->isWidgetType() && !IsDesignerObject(c)) children.append(c);
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (*it) delete it->data();
}

void TRunTimeCustomFormDesigner::ReadForm(const QByteArray& Binary, bool Exclusive)
{
    QWidget* form = FActiveForm;
    if (!form) return;
    // Read and checked before anything changes: a stream that cannot be read leaves the form.
    TBinaryReader reader(Binary);
    const TFormObject root = FormStream::ReadBinary(reader);
    CheckClasses(root, true);

    LoadInto(Exclusive, true, [&] {
        const ComponentStreaming::TReaderHooks hooks = ReaderHooks(this);
        const bool wasDesigning = Components::IsDesigning(form);
        // The read runs with the form in design state, and the previous state is restored even
        // when reading throws.
        Components::SetDesigning(form, true);
        TFinally restore([form, wasDesigning] { Components::SetDesigning(form, wasDesigning); });
        ComponentStreaming::ReadRoot(root, form, hooks);
    });
}

void TRunTimeCustomFormDesigner::LoadInto(bool Exclusive, bool ClearContainerWindow, const std::function<void()>& Read)
{
    // designAgain runs on every exit, so the designer is resumed and refreshed with an empty
    // selection even when Read throws.
    Suspend();
    TFinally designAgain([this] {
        ClearSelection();
        Refresh();
        Resume();
    });
    // Every step runs before the read, in this order: deselect, free container controls, cancel
    // any mouse action, optionally forget the container window, clear the lock, protect and
    // transparency lists, empty the form when exclusive.
    DoSelectComponent(nullptr, true);
    FreeComponentContainers();
    CancelAction();
    if (ClearContainerWindow) {
        FContainerWindow = nullptr;
        FContainerWindowId = nullptr;
    }
    FLockedComponents.clear();
    FProtectedComponents.clear();
    FTransparentComponents.clear();
    if (Exclusive) EmptyForm();
    Read();
}

void TRunTimeCustomFormDesigner::LoadFromStream(TStream& Stream, bool Exclusive)
{
    if (!FActiveForm) return;
    // Reads from the stream's current position to its end.
    ReadForm(BinaryOf(ReadAll(Stream)), Exclusive);
}

QString TRunTimeCustomFormDesigner::AsText()
{
    if (!FActiveForm) return {};
    return QString::fromLatin1(FormStream::ObjectBinaryToText(WriteForm()));
}

void TRunTimeCustomFormDesigner::SetAsText(const QString& Value)
{
    if (!FActiveForm) return;
    // Always replaces the whole form.
    ReadForm(BinaryOf(Value.toUtf8()), true);
}

void TRunTimeCustomFormDesigner::SaveToDFM(const QString& FileName, bool SaveAsText)
{
    QWidget* form = FActiveForm;
    if (!form) return;
    const QByteArray binary = WriteForm();
    // Written whole to a new file that then replaces the old one, so a failure leaves the old file.
    SaveFile(FileName, SaveAsText ? FormStream::ObjectBinaryToText(binary)
                                  : FormStream::WrapResource(binary, Components::ClassNameOf(form)));
}

void TRunTimeCustomFormDesigner::LoadFromDFM(const QString& FileName, bool Exclusive)
{
    if (!FActiveForm) return;
    const QByteArray data = LoadFile(FileName);
    // Text files are read as they are; anything else is first taken out of its resource wrapper.
    ReadForm(BinaryOf(FormStream::LooksLikeText(data) ? data : FormStream::UnwrapResource(data)), Exclusive);
}

// ---------------------------------------------------------------------------------------------------
// Clipboard

void TRunTimeCustomFormDesigner::CopySelection()
{
    QWidget* form = FActiveForm;
    if (!form || GetSelectionCount() == 0) return;
    // This removes child controls from the real selection too, not only from the copy.
    ExcludeChildren();
    QByteArray text;
    QList<QObject*> selection;
    GetSelections(selection);
    // Each selected component becomes one text block; the blocks are joined and put on the
    // clipboard as Latin-1.
    for (QObject* c : selection) text += FormStream::WriteText(ComponentStreaming::WriteComponent(c, form));
    QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
}

void TRunTimeCustomFormDesigner::CutSelection()
{
    CopySelection();
    DeleteSelection();
}

void TRunTimeCustomFormDesigner::AdoptComponent(QObject* Component)
{
    QWidget* form = FActiveForm;
    // A component the form already owns is left alone, name included.
    if (!form || !Component || Components::Owner(Component) == form) return;
    if (Components::Owner(Component)) Components::RemoveComponent(Components::Owner(Component), Component);
    SetComponentName(Component, QString());
    Components::InsertComponent(form, Component);
    // Only a control's owned components are adopted with it; those of a non-visual component keep
    // their owner.
    if (Component->isWidgetType())
        for (QObject* owned : Components::OwnedComponents(Component)) AdoptComponent(owned);
}

void TRunTimeCustomFormDesigner::PasteSelection()
{
    QWidget* form = FActiveForm;
    if (!form) return;
    const QByteArray text = QGuiApplication::clipboard()->text().toUtf8();
    if (text.trimmed().isEmpty()) return;
    // Pasted controls go into the active component's control, or the nearest parent that accepts
    // controls, else the form.
    QWidget* p = ControlWidget(ActiveComponent());
    if (!p) p = form;
    while (p && p != form && !Components::AcceptsControls(p)) p = p->parentWidget();
    if (!p) p = form;

    ComponentStreaming::TReaderHooks hooks = ReaderHooks(this);
    QList<QObject*> pasted;
    hooks.OnLoaded = [&pasted](QObject* c) { pasted.append(c); };
    // Names are looked up in a set made once, and free numbers counted on from the last one given, so a
    // paste of n blocks takes time in proportion to n. The names are those SetComponentName gives.
    QSet<QString> taken;
    for (QObject* c : Components::OwnedComponents(form))
        if (!c->objectName().isEmpty()) taken.insert(c->objectName().toCaseFolded());
    QHash<QString, int> lastNumber;
    // A free name keeps its name; a clash counts up from the stem's last number. Example: with
    // "button1" and "button2" taken and stem "Button", the first clash tries Button1, Button2 and
    // gets Button3; the next clash starts at Button4. An empty stem leaves the name empty.
    std::function<void(QObject*, const QString&)> name = [&](QObject* c, const QString& wanted) {
        QString n = wanted.isEmpty() ? c->objectName() : wanted;
        if (n.isEmpty() || taken.contains(n.toCaseFolded())) {
            const QString stem = DesignGeometry::NameStem(Components::ClassNameOf(c));
            n.clear();
            if (!stem.isEmpty()) {
                int& number = lastNumber[stem];
                do n = stem + QString::number(++number);
                while (taken.contains(n.toCaseFolded()));
            }
        }
        if (!n.isEmpty()) taken.insert(n.toCaseFolded());
        c->setObjectName(n);
        for (QObject* owned : Components::OwnedComponents(c)) name(owned, QString());
    };
    hooks.SetName = name;
    // One reader over the whole text: every block is read before the form changes, and the text is
    // walked once however many blocks it holds.
    const std::vector<TFormObject> objects = FormStream::ReadTextAll(text);
    // Only the last block pasted is selected: selecting each in turn makes and drops grabs among a
    // growing number of widgets.
    QPointer<QObject> last;
    try {
        for (const TFormObject& object : objects) {
            pasted.clear();
            // pasted collects every component the block loads; non-visual ones get a container,
            // and all are put in design state.
            QObject* component = ComponentStreaming::ReadComponent(object, form, p, hooks);
            AdoptComponent(component);
            for (QObject* c : pasted) {
                if (!c->isWidgetType()) ControlOf(c, true);
                SetComponentDesigning(c, true);
            }
            last = component;
        }
    } catch (...) {
        if (last) DoSelectComponent(last, true);
        throw;
    }
    if (last) DoSelectComponent(last, true);
    // The overlay goes back above the pasted controls.
    if (QWidget* overlay = Overlay()) overlay->raise();
    UpdateGrabs(false);
}

// ---------------------------------------------------------------------------------------------------
// Layout files

void TRunTimeCustomFormDesigner::SaveToFile(const QString& FileName)
{
    QWidget* form = FActiveForm;
    if (!form) return;
    TIniFile ini(FileName);
    // Every old section is erased first; the form's own handler call comes before the components'.
    for (const QString& section : ini.ReadSections()) ini.EraseSection(section);
    if (OnSaveComponent) OnSaveComponent(this, form, ini);
    for (QObject* c : Components::OwnedComponents(form)) {
        // The designer and unnamed components are not saved, since the section name is the
        // component name.
        if (c == this || c->objectName().isEmpty()) continue;
        if (OnSaveComponent) OnSaveComponent(this, c, ini);
        const QString section = c->objectName();
        ini.WriteString(section, QStringLiteral("Class"), Components::ClassNameOf(c));
        if (QWidget* w = ControlWidget(c)) {
            ini.WriteString(section, QStringLiteral("Parent"), w->parentWidget() ? w->parentWidget()->objectName() : QString());
            ini.WriteInteger(section, QStringLiteral("Left"), w->x());
            ini.WriteInteger(section, QStringLiteral("Top"), w->y());
            ini.WriteInteger(section, QStringLiteral("Width"), w->width());
            ini.WriteInteger(section, QStringLiteral("Height"), w->height());
        } else {
            const uint32_t info = Components::DesignInfo(c);
            // A non-visual position is read from DesignInfo: low 16 bits as Left, high 16 bits as
            // Top. Example: 0x00280014 gives Left 20, Top 40.
            ini.WriteInteger(section, QStringLiteral("Left"), int(info & 0xFFFF));
            ini.WriteInteger(section, QStringLiteral("Top"), int(info >> 16));
        }
    }
    ini.UpdateFile();
}

void TRunTimeCustomFormDesigner::LoadFromFile(const QString& FileName, bool Exclusive)
{
    QWidget* form = FActiveForm;
    if (!form) return;
    // A file that cannot be read changes nothing (with Exclusive the form would be emptied for nothing).
    LoadFile(FileName);
    TIniFile ini(FileName);
    LoadInto(Exclusive, false, [&] {
        if (OnLoadComponent) OnLoadComponent(this, form, ini);
        const QStringList sections = ini.ReadSections();
        // The second pass finds what the first made by its section, also when it had to be renamed.
        QHash<QString, QPointer<QObject>> made;
        for (const QString& section : sections) {
            const QString className = ini.ReadString(section, QStringLiteral("Class"), QString());
            // Sections of unregistered classes, and classes that make nothing, are skipped without
            // error.
            if (!Components::IsRegisteredClass(className)) continue;
            QObject* c = Components::FindClass(className)();
            if (!c) continue;
            Components::InsertComponent(form, c);
            if (QWidget* w = ControlWidget(c)) {
                // Every control starts on the root; the second pass moves it once all parents
                // exist.
                w->setParent(Root());
                SetComponentName(c, section);
                w->setGeometry(ini.ReadInteger(section, QStringLiteral("Left"), w->x()),
                               ini.ReadInteger(section, QStringLiteral("Top"), w->y()),
                               ini.ReadInteger(section, QStringLiteral("Width"), w->width()),
                               ini.ReadInteger(section, QStringLiteral("Height"), w->height()));
                w->show();
            } else {
                c->setParent(form);
                SetComponentName(c, section);
                const int left = ini.ReadInteger(section, QStringLiteral("Left"), 0);
                const int top = ini.ReadInteger(section, QStringLiteral("Top"), 0);
                // Packs the position back the same way: Left 20 and Top 40 give 0x00280014.
                Components::SetDesignInfo(c, (uint32_t(top) << 16) | (uint32_t(left) & 0xFFFF));
                ControlOf(c, true);
            }
            SetComponentDesigning(c, true);
            // Keyed by the lowercased section, so the second pass finds the component even when
            // SetComponentName gave it another name.
            made.insert(section.toLower(), c);
        }
        for (const QString& section : sections) {
            QObject* c = made.value(section.toLower());
            if (QWidget* w = ControlWidget(c)) {
                const QString parentName = ini.ReadString(section, QStringLiteral("Parent"), QString());
                QWidget* target = ControlWidget(Components::FindComponent(form, parentName));
                // The parent must exist, not be the control itself and accept controls; otherwise
                // the control stays on the root.
                w->setParent(target && target != w && Components::AcceptsControls(target) ? target : Root());
                w->show();
            }
            // The handler is called for every section, with null for a skipped one.
            if (OnLoadComponent) OnLoadComponent(this, c, ini);
        }
    });
}
