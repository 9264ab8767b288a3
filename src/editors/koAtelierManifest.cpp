/*
 * Edits a manifest resource item through five pages of controls (identity, execution level, user
 * interface, compatibility, dependencies) and a raw XML page. Reading goes from SetResourceItem to
 * ShowManifest. Large items are parsed on a worker first. ShowManifest fills every control while
 * FUpdateLockCount is raised, so the controls' change signals write nothing back. Writing goes
 * from TypedChange or OnChange to SaveManifest. It parses the item again, changes only the
 * elements the pages map to, prunes elements the edit left empty, and loads the new bytes into the
 * item. While the XML page is current, item changes only set FNeedLoad; the pages read the text
 * again on Apply or on leaving the page, and FBackup holds the text Revert restores. Values the
 * controls cannot show stay as written through the FKeep flags and the labels beside the controls.
 */
#include "koAtelierManifest.h"

#include "ManifestLayout.h"

#include "editors/koAtelierText.h"
#include "model/koResources.h"
#include "model/koResourcesItem.h"
#include "platform/BesideTheWindow.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"
#include "platform/XmlDom.h"
#include "shell/koBalloonHint.h"
#include "shell/koHintImages.h"
#include "shell/PlainText.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The tab title GetCaption answers for this editor.
const char* const SManifestCaption = "Manifest";
// 4 × 1024 × 1024 = 4,194,304 bytes. AttachTextEditor gives the text editor no item when the
// manifest is larger than this, while the pages still read it.
constexpr int MaxManifestText = 4 * 1024 * 1024;

// ShowManifest requires the root "assembly" in the v1 namespace. It looks for trustInfo and
// requestedPrivileges in v3 first and then v2, and for the windows settings in the last namespace.
const QString NsAsmV1 = QStringLiteral("urn:schemas-microsoft-com:asm.v1");
const QString NsAsmV2 = QStringLiteral("urn:schemas-microsoft-com:asm.v2");
const QString NsAsmV3 = QStringLiteral("urn:schemas-microsoft-com:asm.v3");
const QString NsCompatibility = QStringLiteral("urn:schemas-microsoft-com:compatibility.v1");
const QString NsWindowsSettings = QStringLiteral("http://schemas.microsoft.com/SMI/2005/WindowsSettings");

// The position of each name matters. ExecutionLevelFromText answers it, ShowManifest maps 0, 1 and
// 2 to the three run-level buttons in this order, and SaveManifest writes ExecutionLevels[index]
// from the checked button.
const char* const ExecutionLevels[] = {"asInvoker", "highestAvailable", "requireAdministrator"};
// "false" is at index 0 and "true" at index 1. So BooleanText picks its text by the bool, and
// BooleanFromText answers 1 for "true".
const char* const Booleans[] = {"false", "true"};

// Each hint is "title|description|0". eventFilter splits it on '|' and shows the first part as the
// balloon's title and the second as its text.
const char* const HintName =
    "Application name|Uniquely names the application or assembly. Use the following format for the name: "
    "Organization.Division.Name. For example Microsoft.Windows.mysampleApp. This entry is required.|0";
const char* const HintDescription = "Description|A short text that tells what the application is. It is for the people who "
                                    "read the manifest; Windows does not show it.|0";
const char* const HintArchitecture = "Architecture|The processor the application is built for: x86, amd64 or ia64, or * "
                                     "for any processor.|0";
const char* const HintNoInherit = "Activation context|When cleared, the windows, threads and callbacks the application "
                                  "creates do not inherit its activation context.|0";
const char* const HintUAC = "Run level|The privileges the application asks for when it starts: those of the process that "
                            "starts it, the highest the user can give, or those of an administrator.|0";
const char* const HintAutoElevate = "Auto-elevate|Lets a signed system program run elevated without asking the user. "
                                    "Windows honours it only for its own programs.|0";
const char* const HintVirtualize = "Virtualize|Writes to protected folders and registry keys go to a store of the user's "
                                   "own. Only an application that names no run level is virtualized.|0";
const char* const HintUIAccess = "User Interface access|Lets an accessibility program drive the windows of programs that "
                                 "run with higher privileges. The program must be signed and installed in a protected "
                                 "folder.|0";
const char* const HintDPIAware = "DPI awareness|Tells Windows that the application scales its windows to the display's "
                                 "resolution itself, so they are not stretched. Grayed says nothing about it.|0";
const char* const HintCompatibility = "Supported operating systems|The versions of Windows the application was made and "
                                      "tested for. Windows gives it the behaviour of the newest one listed.|0";
const char* const HintDependencies = "Dependencies|The side-by-side assemblies the application loads, such as version 6 "
                                     "of the common controls, and the files that belong to it.|0";

// Exact and case-sensitive. "AsInvoker" or an empty string gives -1, which ShowManifest treats as
// a level no button names and keeps as written.
int ExecutionLevelFromText(const QString& Text)
{
    for (int i = 0; i < 3; ++i)
        if (Text == QLatin1String(ExecutionLevels[i])) return i;
    return -1;
}

// Exact and case-sensitive, with no trimming. "True" or " true" gives -1, so such a value shows
// unchecked and is kept as written instead of being read as checked.
int BooleanFromText(const QString& Text)
{
    for (int i = 0; i < 2; ++i)
        if (Text == QLatin1String(Booleans[i])) return i;
    return -1;
}

QString BooleanText(bool Value) { return QString::fromLatin1(Booleans[Value ? 1 : 0]); }

// A child element of that local name where the parent keeps its own: in the parent's namespace, or
// written without prefix. So "security" is found below "trustInfo" and "ms_asmv2:trustInfo" alike.
bool IsNamedChild(const TXmlNode& Parent, const TXmlNode& Child, const QString& LocalName)
{
    if (Child.NodeType() != TXmlNodeType::Element || Child.LocalName() != LocalName) return false;
    // An unprefixed child matches even when a default namespace declaration puts it in a namespace
    // other than its parent's.
    return Child.NamespaceURI() == Parent.NamespaceURI() || Child.Prefix().isEmpty();
}

TXmlNode NamedChild(const TXmlNode& Parent, const QString& LocalName)
{
    // The first match in document order, or a null node when none matches. ShowManifest passes
    // such null results on to further lookups down a chain.
    for (const TXmlNode& child : Parent.ChildNodes())
        if (IsNamedChild(Parent, child, LocalName)) return child;
    return {};
}

QList<TXmlNode> NamedChildren(const TXmlNode& Parent, const QString& LocalName)
{
    QList<TXmlNode> result;
    for (const TXmlNode& child : Parent.ChildNodes())
        if (IsNamedChild(Parent, child, LocalName)) result << child;
    return result;
}

// A new element in Namespace, written with the parent's prefix when the parent is in it.
TXmlNode AddIn(TXmlNode Parent, const QString& LocalName, const QString& Namespace, int Index = -1)
{
    // For example, a parent "ms_asmv2:trustInfo" in the v2 namespace gets a new v2 child
    // "security" written "ms_asmv2:security". A child in another namespace is written without a
    // prefix, with Namespace given to the call.
    const QString prefix = Parent.NamespaceURI() == Namespace ? Parent.Prefix() : QString();
    return Parent.AddChildNS(prefix.isEmpty() ? LocalName : prefix + QLatin1Char(':') + LocalName, Namespace, Index);
}

// A child as NamedChild finds it, appended in the parent's namespace when missing.
TXmlNode NamedChildOrAdd(TXmlNode Parent, const QString& LocalName)
{
    // Finds the child by NamedChild's rules (parent's namespace or no prefix), but a missing one
    // is always made in the parent's own namespace.
    TXmlNode child = NamedChild(Parent, LocalName);
    return child ? child : AddIn(Parent, LocalName, Parent.NamespaceURI());
}

// An attribute of the application's identity it was read with takes the page's value, empty or not; one
// it lacks is written only once given a value: an empty box is nothing anybody typed.
void SetReadOrGiven(TXmlNode Element, const QString& Name, const QString& Value)
{
    if (Element.HasAttribute(Name) || !Value.isEmpty()) Element.SetAttribute(Name, Value);
}

TXmlNode ChildNSOrAdd(TXmlNode Parent, const QString& LocalName, const QString& Namespace)
{
    // Unlike NamedChildOrAdd, this matches the child by its namespace through FindChild, whatever
    // prefix it is written with.
    TXmlNode child = Parent.FindChild(LocalName, Namespace);
    return child ? child : AddIn(Parent, LocalName, Namespace);
}

// An element that holds nothing but blanks and has no attributes (namespace declarations are none).
bool IsEmptyElement(const TXmlNode& Node)
{
    // Any attribute makes an element non-empty, and so does any child that is not blank text, such
    // as a comment, a processing instruction or another element.
    if (Node.NodeType() != TXmlNodeType::Element || !Node.Attributes().isEmpty()) return false;
    const QList<TXmlNode> children = Node.ChildNodes();
    return std::all_of(children.cbegin(), children.cend(), [](const TXmlNode& Child) {
        return Child.NodeType() == TXmlNodeType::Text && Child.Text().trimmed().isEmpty();
    });
}

// The elements of the document that are empty before an edit: the edit leaves them as they are.
QSet<TXmlNode> EmptyElements(const TXmlNode& Node)
{
    // A depth-first walk with an explicit list as its stack, so a deeply nested document adds no
    // recursion. Only element children are pushed.
    QSet<TXmlNode> result;
    QList<TXmlNode> pending{Node};
    while (!pending.isEmpty()) {
        const TXmlNode node = pending.takeLast();
        if (IsEmptyElement(node)) result.insert(node);
        for (const TXmlNode& child : node.ChildNodes())
            if (child.NodeType() == TXmlNodeType::Element) pending.append(child);
    }
    return result;
}

// Elements the edit emptied or made and left empty go, from the leaves up. Comments, processing
// instructions and text are the user's and stay, and so does an element that holds one of them.
void PruneEmptyElements(TXmlNode Node, const QSet<TXmlNode>& WereEmpty)
{
    if (!Node || Node.NodeType() != TXmlNodeType::Element) return;
    const QList<TXmlNode> children = Node.ChildNodes();
    // Children are pruned before their parent is tested, so a parent that held only empty elements
    // is empty by then and goes too. For example, trustInfo > security > requestedPrivileges, all
    // made by SaveManifest's lookups and left empty, go leaf first, up to trustInfo.
    for (qsizetype i = children.size() - 1; i >= 0; --i) PruneEmptyElements(children[i], WereEmpty);
    // Elements in WereEmpty stay, so an empty element the document already held before the edit
    // survives it.
    if (IsEmptyElement(Node) && !WereEmpty.contains(Node)) Node.Remove();
}

// Text nodes of blanks alone go; the saved document is indented anew.
void PruneBlankText(TXmlNode Node)
{
    // Recurses into element children and removes blank text nodes. The removal works on a copy of
    // the node because the loop variable is const.
    for (const TXmlNode& child : Node.ChildNodes()) {
        if (child.NodeType() == TXmlNodeType::Element) PruneBlankText(child);
        else if (child.NodeType() == TXmlNodeType::Text && child.Text().trimmed().isEmpty()) TXmlNode(child).Remove();
    }
}

// Elements a list's rows name, each taken once, the first of a name first: a lookup per row, not a walk
// of every element (a manifest of thousands of files).
class TElementsByName {
public:
    // Maps each "name" attribute to the element positions that carry it, in document order.
    // Elements without the attribute all share the empty name. FTaken starts all false.
    explicit TElementsByName(const QList<TXmlNode>& Elements) : FElements(Elements), FTaken(Elements.size(), false)
    {
        for (qsizetype i = 0; i < Elements.size(); ++i) FByName[Elements[i].Attribute(QStringLiteral("name"))].append(i);
    }
    // Null when no element of that name is left.
    TXmlNode Take(const QString& Name)
    {
        // Take pops the earliest position left for the name. With elements [A, B, A], FByName["A"]
        // is [0, 2]. The first Take("A") answers element 0, the second element 2, and the third a
        // null node.
        const auto found = FByName.find(Name);
        if (found == FByName.end() || found->isEmpty()) return {};
        const qsizetype index = found->takeFirst();
        FTaken[index] = true;
        return FElements[index];
    }
    // Those no row took, in document order.
    QList<TXmlNode> Left() const
    {
        // Walks FElements in its stored order, so the elements no row took come back in document
        // order. SaveManifest removes them from last to first.
        QList<TXmlNode> result;
        for (qsizetype i = 0; i < FElements.size(); ++i)
            if (!FTaken[i]) result << FElements[i];
        return result;
    }

private:
    QList<TXmlNode> FElements;
    QList<bool> FTaken;
    QHash<QString, QList<qsizetype>> FByName;
};

// An item that holds nothing but blanks holds an empty document, not broken XML.
std::unique_ptr<TXmlDocument> ParseManifest(const QByteArray& Bytes)
{
    // An empty item, or one of blanks only, parses to an empty document, for which SaveManifest
    // then makes an "assembly" root. Any other text goes to the parser, whose Exception the
    // callers catch or pass on.
    if (Bytes.trimmed().isEmpty()) return std::make_unique<TXmlDocument>();
    return TXmlDocument::Parse(Bytes);
}

// Sets every descendant widget, one level at a time, and leaves Container itself as it is.
// ShowVirtualize uses it on the run-level and user-interface groups.
void SetChildrenEnabled(QWidget* Container, bool Enabled)
{
    for (QWidget* child : Container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->setEnabled(Enabled);
        SetChildrenEnabled(child, Enabled);
    }
}

// Beside a check box: the element's text when it is neither "true" nor "false".
QLabel* KeptTextLabel(QWidget* Parent, const char* Name)
{
    // Hidden and empty until SetKeptValue gives it a value to show.
    auto* label = CreatePlainLabel(QString(), Parent);
    label->setObjectName(QString::fromLatin1(Name));
    label->hide();
    return label;
}

QToolButton* ActionButton(QWidget* Parent, QAction* Action, const char* Name)
{
    // The default action supplies the button's text and enabled state, so UpdateActions enabling
    // an action also enables its button.
    auto* button = new QToolButton(Parent);
    button->setObjectName(QString::fromLatin1(Name));
    button->setDefaultAction(Action);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    return button;
}

} // namespace

// TFrameAtelierManifest

TFrameAtelierManifest::TFrameAtelierManifest(QWidget* Parent) : TCustomResourceItemEditor(Parent)
{
    setObjectName(QStringLiteral("FrameAtelierManifest"));
    resize(520, 400);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);

    BalloonHint1 = new TBalloonHint(this);
    BalloonHint1->setObjectName(QStringLiteral("BalloonHint1"));
    BalloonHint1->SetThemed(false);
    BalloonHint1->SetMaxWidth(200);
    BalloonHint1->SetTitleAlignment(Qt::AlignLeft);
    BalloonHint1->hide();

    // Each action's handler runs inside GuardedCall. TFinally runs UpdateActions after Execute
    // even when Execute throws, so the buttons follow the grids' new state either way.
    auto action = [this](const char* Name, const char* Caption, const char* Category, std::function<void()> Execute) {
        auto* result = new QAction(QString::fromLatin1(Caption), this);
        result->setObjectName(QString::fromLatin1(Name));
        result->setProperty("category", QString::fromLatin1(Category));
        connect(result, &QAction::triggered, this, [this, Execute] {
            GuardedCall([this, &Execute] {
                TFinally update([this] { UpdateActions(); });
                Execute();
            });
        });
        return result;
    };
    ActionCompatibilityAdd = action("ActionCompatibilityAdd", "Add", "Compatibility", [this] { AddRow(FCompatibilityList); });
    ActionCompatibilityDelete =
        action("ActionCompatibilityDelete", "Delete", "Compatibility", [this] { DeleteRow(FCompatibilityList); });
    ActionDependencyAddAssembly =
        action("ActionDependencyAddAssembly", "Add", "Dependency", [this] { AddRow(FDependencyListAssembly); });
    ActionDependencyDeleteAssembly =
        action("ActionDependencyDeleteAssembly", "Delete", "Dependency", [this] { DeleteRow(FDependencyListAssembly); });
    ActionDependencyAddFile = action("ActionDependencyAddFile", "Add", "Dependency", [this] { AddRow(FDependencyListFile); });
    ActionDependencyDeleteFile =
        action("ActionDependencyDeleteFile", "Delete", "Dependency", [this] { DeleteRow(FDependencyListFile); });
    ActionXMLApply = action("ActionXMLApply", "Apply changes", "XML", [this] { ActionXMLApplyExecute(); });
    ActionXMLRevert = action("ActionXMLRevert", "Revert changes", "XML", [this] { ActionXMLRevertExecute(); });

    // Pages are added in this order, which fixes the tab order: General, Execution Level, User
    // Interface, Compatibility, Dependencies, XML.
    CreatePageGeneral();
    CreatePageExecution();
    CreatePageUI();
    CreatePageCompatibility();
    CreatePageDependencies();
    CreatePageXML();

    PageControl1->setCurrentIndex(0);
    PageControlDependencies->setCurrentIndex(0);
    // Connected only after the tabs are added and the first one is made current, so building the
    // pages never runs PageControl1Change.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { GuardedCall([this] { PageControl1Change(); }); });
    LoadHintImages(this, QString());
    UpdateActions();
}

TFrameAtelierManifest::~TFrameAtelierManifest()
{
    // Nothing that goes with the frame writes the item.
    ++FUpdateLockCount;
    // Clears the callbacks of the three grids, so no grid reaches OnChange or the edit-text
    // handlers while the frame goes. The raised lock also makes any OnChange that still runs write
    // nothing.
    for (TManifestStringGrid* grid : {static_cast<TManifestStringGrid*>(FCompatibilityList),
                                      static_cast<TManifestStringGrid*>(FDependencyListAssembly),
                                      static_cast<TManifestStringGrid*>(FDependencyListFile)}) {
        grid->OnChange = nullptr;
        grid->OnGetEditText = nullptr;
        grid->OnSetEditText = nullptr;
    }
}

// A 16 × 16 label marked with HintImageProperty and carrying the hint text. The frame filters its
// events, and eventFilter turns its tooltip into the balloon hint.
QLabel* TFrameAtelierManifest::HintImage(QWidget* Parent, const char* Hint)
{
    auto* info = new QLabel(Parent);
    info->setProperty(HintImageProperty, true);
    info->setProperty("hint", QString::fromLatin1(Hint));
    info->setFixedSize(16, 16);
    info->installEventFilter(this);
    return info;
}

void TFrameAtelierManifest::CreatePageGeneral()
{
    TabSheetGeneral = new QWidget;
    TabSheetGeneral->setObjectName(QStringLiteral("TabSheetGeneral"));
    PageControl1->addTab(TabSheetGeneral, QStringLiteral("General"));
    auto* layout = new QVBoxLayout(TabSheetGeneral);
    auto* grid = new QGridLayout;
    // Each field takes two grid rows: its label spans both columns on row 2 × Row, and the field
    // and its hint icon share row 2 × Row + 1. For example, Row 1 puts the label on row 2 and the
    // field on row 3.
    auto field = [&](int Row, const char* Caption, QWidget* Field, const char* Hint) {
        auto* label = new QLabel(QString::fromLatin1(Caption), TabSheetGeneral);
        label->setBuddy(Field);
        grid->addWidget(label, Row * 2, 0, 1, 2);
        grid->addWidget(Field, Row * 2 + 1, 0);
        grid->addWidget(HintImage(TabSheetGeneral, Hint), Row * 2 + 1, 1);
    };
    EditName = new QLineEdit(TabSheetGeneral);
    EditName->setObjectName(QStringLiteral("EditName"));
    EditDescription = new QLineEdit(TabSheetGeneral);
    EditDescription->setObjectName(QStringLiteral("EditDescription"));
    EditArchitecture = new QComboBox(TabSheetGeneral);
    EditArchitecture->setObjectName(QStringLiteral("EditArchitecture"));
    // Editable, with NoInsert, so a typed architecture is not added to the list. It is still the
    // currentText that SaveManifest writes.
    EditArchitecture->setEditable(true);
    EditArchitecture->setInsertPolicy(QComboBox::NoInsert);
    EditArchitecture->addItems({QStringLiteral("*"), QStringLiteral("x86"), QStringLiteral("ia64"), QStringLiteral("amd64")});
    EditArchitecture->setEditText(QStringLiteral("*"));
    field(0, "&Application name:", EditName, HintName);
    field(1, "&Description:", EditDescription, HintDescription);
    field(2, "Processor &architecture:", EditArchitecture, HintArchitecture);
    layout->addLayout(grid);

    auto* group = new QGroupBox(QStringLiteral(" &Activation context"), TabSheetGeneral);
    group->setObjectName(QStringLiteral("GroupBoxActivation"));
    auto* groupLayout = new QHBoxLayout(group);
    CheckBoxNoInherit = new QCheckBox(QStringLiteral("Inherit activation context"), group);
    CheckBoxNoInherit->setObjectName(QStringLiteral("CheckBoxNoInherit"));
    // Checked means "inherit". ShowManifest checks it when the assembly has no noInherit element,
    // and SaveManifest adds noInherit when it is cleared.
    CheckBoxNoInherit->setChecked(true);
    groupLayout->addWidget(CheckBoxNoInherit, 1);
    groupLayout->addWidget(HintImage(group, HintNoInherit));
    layout->addWidget(group);
    layout->addStretch(1);

    // All four general fields go through TypedChange. Each keystroke saves at once, and a refused
    // value is followed by a reload of the fields.
    const auto changed = [this] { TypedChange(); };
    connect(EditName, &QLineEdit::textChanged, this, changed);
    connect(EditDescription, &QLineEdit::textChanged, this, changed);
    connect(EditArchitecture, &QComboBox::currentTextChanged, this, changed);
    connect(CheckBoxNoInherit, &QCheckBox::toggled, this, changed);
}

void TFrameAtelierManifest::CreatePageExecution()
{
    TabSheetExecution = new QWidget;
    TabSheetExecution->setObjectName(QStringLiteral("TabSheetExecution"));
    PageControl1->addTab(TabSheetExecution, QStringLiteral("Execution Level"));
    auto* layout = new QVBoxLayout(TabSheetExecution);
    const auto changed = [this] { TypedChange(); };

    GroupBoxUAC = new QGroupBox(QStringLiteral(" &User Account Control run level"), TabSheetExecution);
    GroupBoxUAC->setObjectName(QStringLiteral("GroupBoxUAC"));
    auto* uac = new QGridLayout(GroupBoxUAC);
    ButtonUACInvoker = new QRadioButton(QStringLiteral("A&s invoker"), GroupBoxUAC);
    ButtonUACInvoker->setObjectName(QStringLiteral("ButtonUACInvoker"));
    // Checked by default. ForgetKeptLevel checks this button again when a reload leaves none
    // checked.
    ButtonUACInvoker->setChecked(true);
    ButtonUACHighest = new QRadioButton(QStringLiteral("&Highest available"), GroupBoxUAC);
    ButtonUACHighest->setObjectName(QStringLiteral("ButtonUACHighest"));
    ButtonUACRequireAdmin = new QRadioButton(QStringLiteral("&Require Administrator"), GroupBoxUAC);
    ButtonUACRequireAdmin->setObjectName(QStringLiteral("ButtonUACRequireAdmin"));
    uac->addWidget(ButtonUACInvoker, 0, 0);
    uac->addWidget(ButtonUACHighest, 1, 0);
    uac->addWidget(ButtonUACRequireAdmin, 2, 0);
    LabelUACKept = KeptTextLabel(GroupBoxUAC, "LabelUACKept");
    uac->addWidget(LabelUACKept, 3, 0);
    uac->addWidget(HintImage(GroupBoxUAC, HintUAC), 0, 1, Qt::AlignTop);
    uac->setColumnStretch(0, 1);
    // toggled fires both for the button turning off and for the one turning on. The handler
    // returns on the first, so one choice makes one save.
    for (QRadioButton* button : {ButtonUACInvoker, ButtonUACHighest, ButtonUACRequireAdmin})
        connect(button, &QRadioButton::toggled, this, [this, changed](bool On) {
            if (!On) return;
            // The user's choice replaces the level the buttons could not show.
            if (FUpdateLockCount == 0) SetKeptValue(FKeepLevel, LabelUACKept, false, {}, false);
            changed();
        });
    layout->addWidget(GroupBoxUAC);

    auto* elevation = new QGroupBox(QStringLiteral(" &Elevation"), TabSheetExecution);
    elevation->setObjectName(QStringLiteral("GroupBoxElevation"));
    auto* elevationLayout = new QHBoxLayout(elevation);
    CheckBoxAutoElevate = new QCheckBox(QStringLiteral("Auto-elevate"), elevation);
    CheckBoxAutoElevate->setObjectName(QStringLiteral("CheckBoxAutoElevate"));
    LabelAutoElevateKept = KeptTextLabel(elevation, "LabelAutoElevateKept");
    elevationLayout->addWidget(CheckBoxAutoElevate, 1);
    elevationLayout->addWidget(LabelAutoElevateKept);
    elevationLayout->addWidget(HintImage(elevation, HintAutoElevate));
    connect(CheckBoxAutoElevate, &QCheckBox::toggled, this, [this, changed] {
        // The user's choice replaces the text the box could not show.
        if (FUpdateLockCount == 0) SetKeptText(FKeepAutoElevate, LabelAutoElevateKept, {});
        changed();
    });
    layout->addWidget(elevation);

    auto* virtualize = new QGroupBox(QStringLiteral(" &Virtualize"), TabSheetExecution);
    virtualize->setObjectName(QStringLiteral("GroupBoxVirtualize"));
    auto* virtualizeLayout = new QGridLayout(virtualize);
    CheckBoxVirtualize = new QCheckBox(QStringLiteral("Virtualize file and registry"), virtualize);
    CheckBoxVirtualize->setObjectName(QStringLiteral("CheckBoxVirtualize"));
    virtualizeLayout->addWidget(CheckBoxVirtualize, 0, 0);
    virtualizeLayout->addWidget(HintImage(virtualize, HintVirtualize), 0, 1);
    virtualizeLayout->setColumnStretch(0, 1);
    // Shown by ShowVirtualize while Virtualize is checked, that is, while SaveManifest writes no
    // requestedExecutionLevel.
    PanelVirtualizeWarning = new QLabel(QStringLiteral("Note: Enabling virtualization will disable the following manifest "
                                                       "features: UAC run level and User Interface Access."),
                                        virtualize);
    PanelVirtualizeWarning->setObjectName(QStringLiteral("PanelVirtualizeWarning"));
    static_cast<QLabel*>(PanelVirtualizeWarning)->setWordWrap(true);
    PanelVirtualizeWarning->setStyleSheet(QStringLiteral("QLabel { background: #ffffe1; border: 1px solid #a0a0a0; padding: 4px; }"));
    PanelVirtualizeWarning->hide();
    virtualizeLayout->addWidget(PanelVirtualizeWarning, 1, 0, 1, 2);
    // A plain change. SaveManifest reads the box and removes or writes the execution level
    // element.
    connect(CheckBoxVirtualize, &QCheckBox::toggled, this, changed);
    layout->addWidget(virtualize);
    layout->addStretch(1);
}

void TFrameAtelierManifest::CreatePageUI()
{
    TabSheetUI = new QWidget;
    TabSheetUI->setObjectName(QStringLiteral("TabSheetUI"));
    PageControl1->addTab(TabSheetUI, QStringLiteral("User Interface"));
    auto* layout = new QVBoxLayout(TabSheetUI);
    const auto changed = [this] { TypedChange(); };

    GroupBoxUIAccess = new QGroupBox(QStringLiteral(" &User Interface access"), TabSheetUI);
    GroupBoxUIAccess->setObjectName(QStringLiteral("GroupBoxUIAccess"));
    auto* access = new QHBoxLayout(GroupBoxUIAccess);
    CheckBoxUIAccess = new QCheckBox(QStringLiteral("User Interface Access"), GroupBoxUIAccess);
    CheckBoxUIAccess->setObjectName(QStringLiteral("CheckBoxUIAccess"));
    LabelUIAccessKept = KeptTextLabel(GroupBoxUIAccess, "LabelUIAccessKept");
    access->addWidget(CheckBoxUIAccess, 1);
    access->addWidget(LabelUIAccessKept);
    access->addWidget(HintImage(GroupBoxUIAccess, HintUIAccess));
    connect(CheckBoxUIAccess, &QCheckBox::toggled, this, [this, changed] {
        // The user's choice replaces a uiAccess value the box could not show, so the next save
        // writes the box's value again.
        if (FUpdateLockCount == 0) SetKeptValue(FKeepUIAccess, LabelUIAccessKept, false, {}, false);
        changed();
    });
    layout->addWidget(GroupBoxUIAccess);

    auto* dpi = new QGroupBox(QStringLiteral(" &DPI awareness"), TabSheetUI);
    dpi->setObjectName(QStringLiteral("GroupBoxDPIAware"));
    auto* dpiLayout = new QHBoxLayout(dpi);
    CheckBoxDPIAware = new QCheckBox(QStringLiteral("Application is DPI-aware"), dpi);
    CheckBoxDPIAware->setObjectName(QStringLiteral("CheckBoxDPIAware"));
    // Three states: partially checked stands for no dpiAware element. SaveManifest removes the
    // element in that state and writes "true" or "false" in the other two.
    CheckBoxDPIAware->setTristate(true);
    CheckBoxDPIAware->setCheckState(Qt::PartiallyChecked);
    LabelDPIAwareKept = KeptTextLabel(dpi, "LabelDPIAwareKept");
    dpiLayout->addWidget(CheckBoxDPIAware, 1);
    dpiLayout->addWidget(LabelDPIAwareKept);
    dpiLayout->addWidget(HintImage(dpi, HintDPIAware));
    // stateChanged covers all three states, including going back to partially checked.
    connect(CheckBoxDPIAware, &QCheckBox::stateChanged, this, [this, changed] {
        if (FUpdateLockCount == 0) SetKeptText(FKeepDPIAware, LabelDPIAwareKept, {});
        changed();
    });
    layout->addWidget(dpi);
    layout->addStretch(1);
}

void TFrameAtelierManifest::CreatePageCompatibility()
{
    TabSheetCompatibility = new QWidget;
    TabSheetCompatibility->setObjectName(QStringLiteral("TabSheetCompatibility"));
    PageControl1->addTab(TabSheetCompatibility, QStringLiteral("Compatibility"));
    auto* layout = new QVBoxLayout(TabSheetCompatibility);
    GroupBoxCompatibility = new QGroupBox(QStringLiteral(" &Compatibility"), TabSheetCompatibility);
    GroupBoxCompatibility->setObjectName(QStringLiteral("GroupBoxCompatibility"));
    auto* groupLayout = new QVBoxLayout(GroupBoxCompatibility);
    auto* tools = new QHBoxLayout;
    tools->addWidget(ActionButton(GroupBoxCompatibility, ActionCompatibilityAdd, "ButtonCompatibilityAdd"));
    tools->addWidget(ActionButton(GroupBoxCompatibility, ActionCompatibilityDelete, "ButtonCompatibilityDelete"));
    tools->addStretch(1);
    tools->addWidget(HintImage(GroupBoxCompatibility, HintCompatibility));
    groupLayout->addLayout(tools);
    FCompatibilityList = new TCompatibilityStringGrid(GroupBoxCompatibility);
    FCompatibilityList->setObjectName(QStringLiteral("CompatibilityList"));
    // While a cell is edited, the editor shows the system's identifier instead of the display text
    // the cell holds.
    FCompatibilityList->OnGetEditText = [this](int ACol, int ARow, QString& Value) { CompatibilityListGetEditText(ACol, ARow, Value); };
    FCompatibilityList->OnSetEditText = [this](int ACol, int ARow, const QString& Value) {
        CompatibilityListSetEditText(ACol, ARow, Value);
    };
    // A row deleted from the keyboard is gone from the document too.
    FCompatibilityList->OnChange = [this] { OnChange(); };
    groupLayout->addWidget(FCompatibilityList, 1);
    layout->addWidget(GroupBoxCompatibility, 1);
    // Moving the current cell enables or disables the Delete action for the list.
    connect(FCompatibilityList, &QTableWidget::currentCellChanged, this, [this] { UpdateActions(); });
}

void TFrameAtelierManifest::CreatePageDependencies()
{
    TabSheetDependencies = new QWidget;
    TabSheetDependencies->setObjectName(QStringLiteral("TabSheetDependencies"));
    PageControl1->addTab(TabSheetDependencies, QStringLiteral("Dependencies"));
    auto* layout = new QVBoxLayout(TabSheetDependencies);
    PageControlDependencies = new QTabWidget(TabSheetDependencies);
    PageControlDependencies->setObjectName(QStringLiteral("PageControlDependencies"));
    layout->addWidget(PageControlDependencies, 1);

    auto page = [this](const char* Caption, const char* Name, QAction* Add, QAction* Delete, const QStringList& Columns) {
        auto* sheet = new QWidget;
        sheet->setObjectName(QString::fromLatin1(Name));
        PageControlDependencies->addTab(sheet, QString::fromLatin1(Caption));
        auto* sheetLayout = new QVBoxLayout(sheet);
        auto* tools = new QHBoxLayout;
        tools->addWidget(ActionButton(sheet, Add, "ButtonAdd"));
        tools->addWidget(ActionButton(sheet, Delete, "ButtonDelete"));
        tools->addStretch(1);
        tools->addWidget(HintImage(sheet, HintDependencies));
        sheetLayout->addLayout(tools);
        auto* grid = new TDependecyStringGrid(sheet);
        // Row 0 holds the column captions, so data rows start at 1. For the five-column assemblies
        // grid, columns 1 to 4 get a width of 90. For the two-column files grid, column 1 gets
        // 260. AdjustColumnWidths then runs over all of them.
        grid->SetColCount(int(Columns.size()));
        for (int c = 1; c < Columns.size(); ++c) grid->setColumnWidth(c, Columns.size() > 2 ? 90 : 260);
        for (int c = 0; c < Columns.size(); ++c) grid->SetCells(c, 0, Columns[c]);
        grid->AdjustColumnWidths();
        // Grid edits go straight to OnChange, which saves unless the lock is raised.
        grid->OnChange = [this] { OnChange(); };
        sheetLayout->addWidget(grid, 1);
        connect(grid, &QTableWidget::currentCellChanged, this, [this] { UpdateActions(); });
        return grid;
    };
    FDependencyListAssembly =
        page("Assemblies", "TabSheetAssemblies", ActionDependencyAddAssembly, ActionDependencyDeleteAssembly,
             {QStringLiteral("Name"), QStringLiteral("Version"), QStringLiteral("Architecture"), QStringLiteral("Key token"),
              QStringLiteral("Language")});
    FDependencyListAssembly->setObjectName(QStringLiteral("DependencyListAssembly"));
    FDependencyListFile = page("Files", "TabSheetFiles", ActionDependencyAddFile, ActionDependencyDeleteFile,
                               {QStringLiteral("File name"), QStringLiteral("Hash")});
    FDependencyListFile->setObjectName(QStringLiteral("DependencyListFile"));
}

void TFrameAtelierManifest::CreatePageXML()
{
    TabSheetXML = new QWidget;
    TabSheetXML->setObjectName(QStringLiteral("TabSheetXML"));
    PageControl1->addTab(TabSheetXML, QStringLiteral("XML"));
    auto* layout = new QVBoxLayout(TabSheetXML);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tools = new QHBoxLayout;
    tools->addWidget(ActionButton(TabSheetXML, ActionXMLApply, "ButtonXMLApply"));
    tools->addWidget(ActionButton(TabSheetXML, ActionXMLRevert, "ButtonXMLRevert"));
    tools->addStretch(1);
    layout->addLayout(tools);
    // Plain text, hidden until SetLoadError gives it a parser message.
    LabelXMLError = CreatePlainLabel(QString(), TabSheetXML);
    LabelXMLError->setObjectName(QStringLiteral("LabelXMLError"));
    LabelXMLError->setTextFormat(Qt::PlainText);
    LabelXMLError->setWordWrap(true);
    LabelXMLError->setStyleSheet(QStringLiteral("QLabel { color: #a00000; padding: 2px 4px; }"));
    LabelXMLError->hide();
    layout->addWidget(LabelXMLError);
    // The text editor's item is attached only when the XML page is current (AttachTextEditor).
    FTextEditor = new TFrameAtelierText(TabSheetXML);
    FTextEditor->setObjectName(QStringLiteral("TextEditor"));
    layout->addWidget(FTextEditor->GetControl(), 1);
}

bool TFrameAtelierManifest::eventFilter(QObject* Watched, QEvent* Event)
{
    // Only labels marked by HintImage are handled. Every other event goes to the base class.
    auto* label = qobject_cast<QLabel*>(Watched);
    if (label && label->property(HintImageProperty).toBool()) {
        if (Event->type() == QEvent::ToolTip) {
            const QStringList parts = label->property("hint").toString().split(QLatin1Char('|'));
            BalloonHint1->SetTitle(parts.value(0));
            BalloonHint1->SetDescription(parts.value(1));
            // The balloon points at the middle of the icon's bottom edge, (8, 16) for a 16 × 16
            // icon. The event is consumed, so no plain tooltip shows as well.
            BalloonHint1->ShowHint(label->mapToGlobal(QPoint(label->width() / 2, label->height())));
            return true;
        }
        // Leaving the icon hides the balloon. The event still goes on to the base class.
        if (Event->type() == QEvent::Leave) BalloonHint1->hide();
    }
    return TCustomResourceItemEditor::eventFilter(Watched, Event);
}

QString TFrameAtelierManifest::GetCaption() { return QString::fromLatin1(SManifestCaption); }

// The error label's text, so the answer is empty while no load error is shown.
QString TFrameAtelierManifest::LoadError() const { return LabelXMLError->text(); }

void TFrameAtelierManifest::SetLoadError(const QString& Message)
{
    LabelXMLError->setText(Message);
    // An empty message hides the label.
    LabelXMLError->setVisible(!Message.isEmpty());
}

void TFrameAtelierManifest::SetResourceItem(TCustomResourceItem* Item)
{
    // Only a different item is unsubscribed, so setting the same item again keeps its
    // subscription.
    if (FResourceItem && Item != FResourceItem) FResourceItem->Unsubscribe(this);
    TCustomResourceItemEditor::SetResourceItem(Item);
    // The text editor gets the new item only once the XML page is current. Until then it is
    // detached, so it holds no item the pages no longer show.
    FTextEditorPending = true;
    if (PageControl1->currentWidget() != TabSheetXML) FTextEditor->SetResourceItem(nullptr);
    AttachTextEditor();
    // Past what the reader takes it refuses at once, without reading.
    if (FResourceItem && FResourceItem->Size() > ParseOnWorkerBytes && FResourceItem->Size() <= MaxXmlSize) {
        ReadOnWorker();
        return;
    }
    // A parser error opens the editor on the XML page with the message instead of failing.
    try {
        LoadManifest();
    } catch (const Exception& error) {
        ShowLoadError(error.Message());
    }
    UpdateActions();
}

void TFrameAtelierManifest::ShowLoadError(const QString& Message)
{
    // The XML page, in editing mode, so that the text can be mended and applied. The editor opens there
    // with the parser's message instead of failing to open.
    SetLoadError(Message);
    // Switching the page runs PageControl1Change, which marks the XML page as being edited.
    PageControl1->setCurrentWidget(TabSheetXML);
    AttachTextEditor();
}

void TFrameAtelierManifest::StopReading()
{
    *FReadingFlag = false;
    // A fresh flag for the next read. The old one, just set to false, stays with the read it was
    // handed to.
    FReadingFlag = std::make_shared<bool>(true);
    if (!FReading) return;
    FReading = false;
    // Only a read still under way re-enables the pages.
    PageControl1->setEnabled(true);
}

void TFrameAtelierManifest::ReadOnWorker()
{
    // Any earlier read's flag is cleared first, so only this read's result is handed over.
    StopReading();
    // Nothing can be edited until the pages show what the item holds: a page edited meanwhile would be
    // written back blank.
    FReading = true;
    PageControl1->setEnabled(false);
    UpdateActions();
    // Either a document or the failure text. The worker never throws across the hand-over.
    struct TParsed {
        std::unique_ptr<TXmlDocument> Document;
        QString Failure;
    };
    HandOverBesideTheWindow<TParsed>(
        this, FReadingFlag,
        [bytes = ItemBytes()] {
            TParsed parsed;
            try {
                parsed.Document = ParseManifest(bytes);
            } catch (const Exception& error) {
                parsed.Failure = error.Message();
            } catch (const std::bad_alloc&) {
                parsed.Failure = QStringLiteral("Out of memory");
            }
            return parsed;
        },
        [this](TParsed Parsed) {
            // Clears the reading state and re-enables the pages before they are filled.
            StopReading();
            try {
                // A missing document becomes an Exception, so a failure and an error in
                // ShowManifest both reach ShowLoadError.
                if (!Parsed.Document) throw Exception(Parsed.Failure);
                ShowManifest(std::move(Parsed.Document));
            } catch (const Exception& error) {
                ShowLoadError(error.Message());
            }
            UpdateActions();
        });
}

void TFrameAtelierManifest::AttachTextEditor()
{
    // Runs once per item, when the XML page is current. SetResourceItem sets the pending flag and
    // ShowLoadError calls this again.
    if (!FTextEditorPending || PageControl1->currentWidget() != TabSheetXML) return;
    FTextEditorPending = false;
    try {
        // Manifests are a few kilobytes; megabytes of text would only tie up the text control.
        const bool tooLarge = FResourceItem && FResourceItem->Size() > MaxManifestText;
        // A text editor that refuses the item is left to say so itself. The pages keep what they
        // read.
        FTextEditor->SetResourceItem(tooLarge ? nullptr : FResourceItem);
    } catch (const Exception&) {
        // The text editor says so in its own place; the pages may still read the XML.
    }
}

void TFrameAtelierManifest::ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification)
{
    TCustomResourceItemEditor::ResourceItemNotification(Item, Notification);
    // Ignored under the lock, for other items, and for any notification other than a change.
    if (FUpdateLockCount > 0 || !Item || Item != FResourceItem || Notification != rnChanged) return;
    if (FEditing) {
        // On the XML page the pages are not refreshed while the text is typed. FNeedLoad enables
        // Apply and Revert instead.
        FNeedLoad = true;
        UpdateActions();
    } else if (!FSaving) {
        try {
            LoadManifest();
        } catch (const Exception& error) {
            SetLoadError(error.Message());
            PageControl1->setCurrentWidget(TabSheetXML);
            // The message goes to the XML page, and the error goes back to whoever changed the
            // item.
            throw;
        }
    }
}

// Must pair with EndUpdate. While the count is above zero, OnChange saves nothing and item
// notifications are ignored.
void TFrameAtelierManifest::BeginUpdate() { ++FUpdateLockCount; }

void TFrameAtelierManifest::EndUpdate()
{
    ATELIER_ASSERT(FUpdateLockCount > 0);
    --FUpdateLockCount;
}

// An empty array without an item. ParseManifest reads that as an empty document.
QByteArray TFrameAtelierManifest::ItemBytes() const { return FResourceItem ? FResourceItem->DataBytes() : QByteArray(); }

void TFrameAtelierManifest::TypedChange()
{
    // A refused value is said beside the editor once, and the fields show what the item holds again.
    if (!GuardedEdit([this] { OnChange(); }) && FResourceItem) GuardedCall([this] { LoadManifest(); });
}

void TFrameAtelierManifest::OnChange()
{
    // Locked while ShowManifest fills the controls, so the signals of a load never write the item.
    if (FUpdateLockCount == 0) SaveManifest();
}

void TFrameAtelierManifest::SetKeptText(bool& Keep, QLabel* Label, const TXmlNode& Element)
{
    // Kept when the element exists and its text is neither "true" nor "false". For example, "True
    // " gives -1 and the label shows Kept as written: "True ". A null Element clears the flag and
    // hides the label.
    const bool kept = Element && BooleanFromText(Element.Text()) < 0;
    SetKeptValue(Keep, Label, kept, Element.Text(), kept);
}

void TFrameAtelierManifest::SetKeptValue(bool& Keep, QLabel* Label, bool Kept, const QString& Text, bool Shown)
{
    // Shown separates what is kept from what is displayed. A level element without a "level"
    // attribute is kept, so an absent attribute stays absent, yet nothing is shown.
    Keep = Kept;
    Label->setText(Kept && Shown ? QStringLiteral("Kept as written: \"%1\"").arg(Text) : QString());
    Label->setVisible(Kept && Shown);
}

// The execution level element is gone: nothing is kept, and the buttons show the level a new one gets.
void TFrameAtelierManifest::ForgetKeptLevel()
{
    SetKeptValue(FKeepLevel, LabelUACKept, false, {}, false);
    SetKeptValue(FKeepUIAccess, LabelUIAccessKept, false, {}, false);
    if (!ButtonUACInvoker->isChecked() && !ButtonUACHighest->isChecked() && !ButtonUACRequireAdmin->isChecked()) {
        // The guard makes the toggled handler's change do nothing. ForgetKeptLevel runs inside
        // SaveManifest, and this check must not start another save.
        TUpdateGuard<TFrameAtelierManifest> update(this);
        ButtonUACInvoker->setChecked(true);
    }
}

void TFrameAtelierManifest::ShowVirtualize()
{
    const bool virtualize = CheckBoxVirtualize->isChecked();
    // Virtualization takes the run-level and user-interface controls out of use, as the warning
    // panel says. The groups themselves stay enabled.
    SetChildrenEnabled(GroupBoxUAC, !virtualize);
    SetChildrenEnabled(GroupBoxUIAccess, !virtualize);
    PanelVirtualizeWarning->setVisible(virtualize);
}

void TFrameAtelierManifest::LoadManifest()
{
    // What the item holds now is read here: a reading still under way is for what it held before.
    StopReading();
    // Text the parser refuses leaves the pages as they are: blank ones would be written back by the next
    // edit on any page.
    ShowManifest(FResourceItem ? ParseManifest(ItemBytes()) : nullptr);
}

void TFrameAtelierManifest::ShowManifest(std::unique_ptr<TXmlDocument> Document)
{
    // The guard covers every setter below, so none of their change signals saves.
    TUpdateGuard<TFrameAtelierManifest> update(this);
    const std::unique_ptr<TXmlDocument> document = std::move(Document);
    // Every control is reset first, so nothing of the previous item or document is left in the
    // pages.
    EditName->clear();
    EditArchitecture->setEditText(QString());
    EditDescription->clear();
    SetKeptText(FKeepDPIAware, LabelDPIAwareKept, {});
    SetKeptText(FKeepAutoElevate, LabelAutoElevateKept, {});
    ForgetKeptLevel();
    FCompatibilityList->SetRowCount(0);
    for (TDependecyStringGrid* grid : {FDependencyListAssembly, FDependencyListFile}) {
        // SetRowCount(1) drops every data row below the caption row. SetRowCount(2) then leaves
        // one blank data row to type in.
        grid->SetRowCount(1);
        grid->SetRowCount(2);
    }
    // With no document the pages stay blank and any error message stays shown.
    if (!document) return;
    SetLoadError(QString());
    const TXmlNode assembly = document->DocumentNode().FindChild(QStringLiteral("assembly"), NsAsmV1);
    // A document whose root is no v1 "assembly" leaves the pages blank, and FNeedLoad keeps its
    // value.
    if (!assembly) return;

    CheckBoxNoInherit->setChecked(!NamedChild(assembly, QStringLiteral("noInherit")));
    const TXmlNode identity = NamedChild(assembly, QStringLiteral("assemblyIdentity"));
    EditName->setText(identity.Attribute(QStringLiteral("name")));
    EditArchitecture->setEditText(identity.Attribute(QStringLiteral("processorArchitecture")));

    // Data rows start below the caption row, and the grid grows one row at a time. A dependency
    // without an assemblyIdentity gets no row.
    int row = 1;
    for (const TXmlNode& dependency : NamedChildren(assembly, QStringLiteral("dependency"))) {
        const TXmlNode dependent = NamedChild(dependency, QStringLiteral("dependentAssembly"));
        const TXmlNode element = NamedChild(dependent, QStringLiteral("assemblyIdentity"));
        if (!element) continue;
        if (row >= FDependencyListAssembly->RowCount()) FDependencyListAssembly->SetRowCount(row + 1);
        int col = 0;
        // The attribute order matches the grid's columns and the order SaveManifest writes them
        // in.
        for (const char* name : {"name", "version", "processorArchitecture", "publicKeyToken", "language"})
            FDependencyListAssembly->SetCells(col++, row, element.Attribute(QString::fromLatin1(name)));
        ++row;
    }
    row = 1;
    const QList<TXmlNode> files = NamedChildren(assembly, QStringLiteral("file"));
    // The rows at once: a manifest may list thousands of files.
    FDependencyListFile->SetRowCount(std::max(2, int(files.size()) + 1));
    for (const TXmlNode& file : files) {
        FDependencyListFile->SetCells(0, row, file.Attribute(QStringLiteral("name")));
        FDependencyListFile->SetCells(1, row, file.Attribute(QStringLiteral("hash")));
        ++row;
    }
    // Remembers that a description element was read. SaveManifest keeps that element when its box
    // is emptied, and removes an empty description the document did not hold.
    FDescriptionRead = !NamedChild(assembly, QStringLiteral("description")).IsNull();
    EditDescription->setText(NamedChild(assembly, QStringLiteral("description")).Text());

    TXmlNode trust = assembly.FindChild(QStringLiteral("trustInfo"), NsAsmV3);
    if (!trust) trust = assembly.FindChild(QStringLiteral("trustInfo"), NsAsmV2);
    const TXmlNode security = NamedChild(trust, QStringLiteral("security"));
    TXmlNode privileges = security.FindChild(QStringLiteral("requestedPrivileges"), NsAsmV3);
    if (!privileges) privileges = security.FindChild(QStringLiteral("requestedPrivileges"), NsAsmV2);
    const TXmlNode level = NamedChild(privileges, QStringLiteral("requestedExecutionLevel"));
    if (level) {
        const QString levelText = level.Attribute(QStringLiteral("level"));
        const int known = ExecutionLevelFromText(levelText);
        // 0 to 2 check the matching button. -1, an unknown text or a missing attribute, goes to
        // the default case.
        switch (known) {
        case 0: ButtonUACInvoker->setChecked(true); break;
        case 1: ButtonUACHighest->setChecked(true); break;
        case 2: ButtonUACRequireAdmin->setChecked(true); break;
        default:
            // No button names the level: none is checked, and the text is shown beside them.
            for (QRadioButton* button : {ButtonUACInvoker, ButtonUACHighest, ButtonUACRequireAdmin}) {
                // With auto-exclusivity on, a checked radio button cannot be unchecked by
                // setChecked(false). So each button is made non-exclusive for the call and
                // exclusive again.
                button->setAutoExclusive(false);
                button->setChecked(false);
                button->setAutoExclusive(true);
            }
            break;
        }
        const bool hasLevel = level.HasAttribute(QStringLiteral("level"));
        // Kept whenever no button names the level, an absent attribute included, since the empty
        // text gives -1. The label shows only when the attribute exists.
        SetKeptValue(FKeepLevel, LabelUACKept, known < 0, levelText, hasLevel);
        // Only "true" and "false" are read; any other value shows as unchecked, beside the value itself.
        const QString access = level.Attribute(QStringLiteral("uiAccess"));
        CheckBoxUIAccess->setChecked(BooleanFromText(access) == 1);
        const bool hasAccess = level.HasAttribute(QStringLiteral("uiAccess"));
        // A missing uiAccess is kept too: absent text gives -1, so SaveManifest does not add the
        // attribute to an existing element.
        SetKeptValue(FKeepUIAccess, LabelUIAccessKept, BooleanFromText(access) < 0, access, hasAccess);
    }
    // No requestedExecutionLevel element is what the Virtualize box stands for.
    CheckBoxVirtualize->setChecked(!level);
    ShowVirtualize();

    const TXmlNode application = assembly.FindChild(QStringLiteral("application"), NsAsmV3);
    const TXmlNode settings = application.FindChild(QStringLiteral("windowsSettings"), NsAsmV3);
    const TXmlNode dpiAware = settings.FindChild(QStringLiteral("dpiAware"), NsWindowsSettings);
    const TXmlNode autoElevate = settings.FindChild(QStringLiteral("autoElevate"), NsWindowsSettings);
    // Only "true" and "false" are read; any other text shows as unchecked, beside the text itself.
    if (dpiAware) CheckBoxDPIAware->setCheckState(BooleanFromText(dpiAware.Text()) == 1 ? Qt::Checked : Qt::Unchecked);
    else CheckBoxDPIAware->setCheckState(Qt::PartiallyChecked);
    // Only an autoElevate element whose text is exactly "true" checks the box.
    CheckBoxAutoElevate->setChecked(autoElevate && BooleanFromText(autoElevate.Text()) == 1);
    SetKeptText(FKeepDPIAware, LabelDPIAwareKept, dpiAware);
    SetKeptText(FKeepAutoElevate, LabelAutoElevateKept, autoElevate);

    const TXmlNode compatibility = assembly.FindChild(QStringLiteral("compatibility"), NsCompatibility);
    const TXmlNode compatibilityApplication = NamedChild(compatibility, QStringLiteral("application"));
    // Each supportedOS Id shows as the known system's display text, matched without regard to
    // case. An unknown Id shows as written.
    for (const TXmlNode& os : NamedChildren(compatibilityApplication, QStringLiteral("supportedOS"))) {
        QString text = os.Attribute(QStringLiteral("Id"));
        for (const TOSIdentifier& entry : OSIdentifiers)
            if (text.compare(QLatin1String(entry.Identifier), Qt::CaseInsensitive) == 0) {
                text = OSDisplayText(entry);
                break;
            }
        // Rows keep the document's order.
        FCompatibilityList->InsertRow(FCompatibilityList->RowCount(), text);
    }
    // Cleared only after a full read. The early returns above leave FNeedLoad as it was.
    FNeedLoad = false;
}

void TFrameAtelierManifest::SaveManifest()
{
    if (!FResourceItem) return;
    // Set while the item is written, so the change notification from LoadFromStream below does not
    // read the item back. TFinally clears it on any exit, a throw included.
    FSaving = true;
    TFinally saved([this] { FSaving = false; });
    const QByteArray original = ItemBytes();
    // The current bytes are parsed again. A text the parser refuses throws out of here, and
    // nothing is written.
    const std::unique_ptr<TXmlDocument> document = ParseManifest(original);
    // Finds the elements read again after the edits below, to write only what they change.
    const TManifestLayout layout(original, *document);
    // A snapshot taken before any edit, so the pruning below spares elements that were already
    // empty.
    const QSet<TXmlNode> wereEmpty = EmptyElements(document->DocumentNode());

    TXmlNode root = document->DocumentNode();
    // An unqualified "assembly" is found first, then one in the v1 namespace. A root of another
    // name throws, and an empty document gets a new "assembly" root.
    TXmlNode assembly = root.FindChild(QStringLiteral("assembly"));
    if (!assembly) assembly = root.FindChild(QStringLiteral("assembly"), NsAsmV1);
    if (!assembly) {
        if (TXmlNode other = document->DocumentElement()) {
            // A document has one root; one that is no manifest is not ours to replace.
            if (other.LocalName() != QLatin1String("assembly")) throw EXmlError(QStringLiteral("The root element is not \"assembly\""));
            assembly = other;
        } else {
            assembly = root.AddChild(QStringLiteral("assembly"));
        }
    }
    // An assembly outside v1, such as one written with no namespace, gets v1 declared as its
    // default namespace.
    if (assembly.NamespaceURI() != NsAsmV1) assembly.DeclareNamespace(QString(), NsAsmV1);

    // A new application element takes the document's prefix for the v3 namespace; without one it
    // declares its own, so that no declaration is left behind when it holds nothing.
    QString prefix = QStringLiteral("asmv3:");
    for (const auto& [declared, uri] : assembly.NamespaceDeclarations())
        if (uri == NsAsmV3 && !declared.isEmpty()) prefix = declared + QLatin1Char(':');
    // Added only when missing, so an existing manifestVersion stays as written.
    if (!assembly.HasAttribute(QStringLiteral("manifestVersion")))
        assembly.SetAttribute(QStringLiteral("manifestVersion"), QStringLiteral("1.0"));

    TXmlNode noInherit = NamedChild(assembly, QStringLiteral("noInherit"));
    if (!CheckBoxNoInherit->isChecked()) {
        // Index 0 makes a new noInherit the assembly's first child.
        if (!noInherit) noInherit = AddIn(assembly, QStringLiteral("noInherit"), assembly.NamespaceURI(), 0);
    } else if (noInherit) {
        noInherit.Remove();
    }

    TXmlNode identity = NamedChild(assembly, QStringLiteral("assemblyIdentity"));
    if (!identity) {
        // Right after noInherit, which goes first; blanks between elements do not count as places.
        int index = 0;
        if (noInherit) {
            const QList<TXmlNode> children = assembly.ChildNodes();
            index = int(children.indexOf(noInherit)) + 1;
        }
        identity = AddIn(assembly, QStringLiteral("assemblyIdentity"), assembly.NamespaceURI(), index);
    }
    SetReadOrGiven(identity, QStringLiteral("name"), EditName->text());
    if (!identity.HasAttribute(QStringLiteral("type"))) identity.SetAttribute(QStringLiteral("type"), QStringLiteral("win32"));
    if (!identity.HasAttribute(QStringLiteral("version")))
        identity.SetAttribute(QStringLiteral("version"), QStringLiteral("1.0.0.0"));
    SetReadOrGiven(identity, QStringLiteral("processorArchitecture"), EditArchitecture->currentText());

    // Nobody typed a description into a manifest without one: no empty element for it.
    TXmlNode description = NamedChild(assembly, QStringLiteral("description"));
    // Three cases. An empty box removes a description the document did not hold when read. An
    // existing description gets new text only when its text differs. A typed description with no
    // element gets a new element.
    if (description && EditDescription->text().isEmpty() && !FDescriptionRead) {
        description.Remove();
    } else if (description) {
        if (description.Text() != EditDescription->text()) description.SetText(EditDescription->text());
    } else if (!EditDescription->text().isEmpty()) {
        // Where the schema puts it and loaders and other tools look for it: right after the identity.
        const QList<TXmlNode> children = assembly.ChildNodes();
        AddIn(assembly, QStringLiteral("description"), assembly.NamespaceURI(), int(children.indexOf(identity)) + 1)
            .SetText(EditDescription->text());
    }

    // Dependent assemblies: rows match elements by name; elements no row names go.
    QList<TXmlNode> identities;
    // Identities are gathered across every dependency and dependentAssembly, so rows match them
    // wherever they sit.
    for (const TXmlNode& dependency : NamedChildren(assembly, QStringLiteral("dependency")))
        for (const TXmlNode& dependent : NamedChildren(dependency, QStringLiteral("dependentAssembly")))
            identities += NamedChildren(dependent, QStringLiteral("assemblyIdentity"));
    TManifestStringGrid* assemblies = FDependencyListAssembly;
    // Nothing happens when neither the document nor the grid has any dependent assembly, so no
    // empty dependency chain is made.
    if (!identities.isEmpty() || !assemblies->IsEmpty()) {
        TElementsByName identitiesByName(identities);
        // Starts below the fixed caption row, and blank rows are skipped.
        for (int row = assemblies->FixedRows(); row < assemblies->RowCount(); ++row) {
            if (assemblies->IsRowEmpty(row)) continue;
            const QString name = assemblies->Cells(0, row);
            // Rows take elements by name, duplicates in document order. A row whose name no
            // element carries gets a new chain at the end of the assembly.
            TXmlNode element = identitiesByName.Take(name);
            if (!element) {
                TXmlNode dependency = AddIn(assembly, QStringLiteral("dependency"), assembly.NamespaceURI());
                TXmlNode dependent = AddIn(dependency, QStringLiteral("dependentAssembly"), dependency.NamespaceURI());
                element = AddIn(dependent, QStringLiteral("assemblyIdentity"), dependent.NamespaceURI());
                // A dependency's identity names its type; loaders refuse one without.
                element.SetAttribute(QStringLiteral("type"), QStringLiteral("win32"));
            }
            // Only what was read or typed: an attribute nobody gave is not written empty. A row without a
            // name keeps what was typed in it; the manifest cannot be saved until it has one.
            int col = 0;
            for (const char* attribute : {"name", "version", "processorArchitecture", "publicKeyToken", "language"})
                SetReadOrGiven(element, QString::fromLatin1(attribute), assemblies->Cells(col++, row));
        }
        // Identities no row took are removed from last to first. The dependency two levels up is
        // then pruned, so a dependentAssembly and dependency emptied by the removal go too, unless
        // they were empty before the edit.
        const QList<TXmlNode> unnamed = identitiesByName.Left();
        for (qsizetype i = unnamed.size() - 1; i >= 0; --i) {
            TXmlNode dependency = unnamed[i].ParentNode().ParentNode();
            TXmlNode(unnamed[i]).Remove();
            PruneEmptyElements(dependency, wereEmpty);
        }
    }

    QList<TXmlNode> files = NamedChildren(assembly, QStringLiteral("file"));
    TManifestStringGrid* fileList = FDependencyListFile;
    if (!files.isEmpty() || !fileList->IsEmpty()) {
        TElementsByName filesByName(files);
        for (int row = fileList->FixedRows(); row < fileList->RowCount(); ++row) {
            if (fileList->IsRowEmpty(row)) continue;
            // Files match rows by name as assemblies do. Every file element gets the row's name
            // written.
            const QString name = fileList->Cells(0, row), hash = fileList->Cells(1, row);
            TXmlNode element = filesByName.Take(name);
            if (!element) element = AddIn(assembly, QStringLiteral("file"), assembly.NamespaceURI());
            element.SetAttribute(QStringLiteral("name"), name);
            // A hash is written with hashalg "SHA1". An empty hash cell removes both attributes.
            if (!hash.isEmpty()) {
                element.SetAttribute(QStringLiteral("hash"), hash);
                element.SetAttribute(QStringLiteral("hashalg"), QStringLiteral("SHA1"));
            } else {
                element.RemoveAttribute(QStringLiteral("hash"));
                element.RemoveAttribute(QStringLiteral("hashalg"));
            }
        }
        const QList<TXmlNode> unnamed = filesByName.Left();
        // Files no row names are removed, last first.
        for (qsizetype i = unnamed.size() - 1; i >= 0; --i) TXmlNode(unnamed[i]).Remove();
    }

    // An existing v2 trustInfo is used. Otherwise a v3 one is found or added; one that ends empty
    // is pruned below.
    TXmlNode trust = assembly.FindChild(QStringLiteral("trustInfo"), NsAsmV2);
    if (!trust) trust = ChildNSOrAdd(assembly, QStringLiteral("trustInfo"), NsAsmV3);
    TXmlNode security = NamedChildOrAdd(trust, QStringLiteral("security"));
    TXmlNode privileges = security.FindChild(QStringLiteral("requestedPrivileges"), NsAsmV2);
    if (!privileges) privileges = ChildNSOrAdd(security, QStringLiteral("requestedPrivileges"), NsAsmV3);
    if (CheckBoxVirtualize->isChecked()) {
        // Virtualization means no execution level element. The kept values go with it, and
        // ForgetKeptLevel checks "As invoker" if no button is checked.
        NamedChild(privileges, QStringLiteral("requestedExecutionLevel")).Remove();
        ForgetKeptLevel();
    } else {
        TXmlNode level = NamedChild(privileges, QStringLiteral("requestedExecutionLevel"));
        // A newly made element always gets both attributes. An existing one keeps a level or
        // uiAccess the controls could not show until the user changes that control.
        const bool made = !level;
        if (made) level = NamedChildOrAdd(privileges, QStringLiteral("requestedExecutionLevel"));
        // A value the page cannot show stays as written (or absent) until its control is changed.
        if (made || !FKeepLevel) {
            // Highest available gives 1, Require Administrator 2, and anything else 0
            // ("asInvoker"), including no button checked.
            const int index = ButtonUACHighest->isChecked() ? 1 : (ButtonUACRequireAdmin->isChecked() ? 2 : 0);
            level.SetAttribute(QStringLiteral("level"), QString::fromLatin1(ExecutionLevels[index]));
        }
        if (made || !FKeepUIAccess) level.SetAttribute(QStringLiteral("uiAccess"), BooleanText(CheckBoxUIAccess->isChecked()));
    }
    ShowVirtualize();

    // The application settings, in the assembly v3 namespace whether through the prefix or declared on
    // the element itself.
    TXmlNode application = assembly.FindChild(QStringLiteral("application"), NsAsmV3);
    // A new application element uses the v3 prefix found above, so it shares the assembly's
    // declaration where there is one.
    if (!application) application = assembly.AddChildNS(prefix + QStringLiteral("application"), NsAsmV3);
    TXmlNode settings = application.FindChild(QStringLiteral("windowsSettings"), NsAsmV3);
    // AddIn writes windowsSettings with the application's prefix when the application is in v3.
    if (!settings) settings = AddIn(application, QStringLiteral("windowsSettings"), NsAsmV3);
    // A default declaration would move an unprefixed windowsSettings out of its own namespace; its
    // settings then declare theirs one by one.
    if (!settings.Prefix().isEmpty()) settings.DeclareNamespace(QString(), NsWindowsSettings);
    // A text the box cannot show stays as written until the box is changed.
    TXmlNode autoElevate = settings.FindChild(QStringLiteral("autoElevate"), NsWindowsSettings);
    // Written when the text is not kept, or when there is no element yet. An unchecked box removes
    // the element.
    if (!FKeepAutoElevate || !autoElevate) {
        if (CheckBoxAutoElevate->isChecked()) {
            if (!autoElevate) autoElevate = settings.AddChildNS(QStringLiteral("autoElevate"), NsWindowsSettings);
            autoElevate.SetText(BooleanText(true));
        } else {
            autoElevate.Remove();
        }
    }
    TXmlNode dpiAware = settings.FindChild(QStringLiteral("dpiAware"), NsWindowsSettings);
    if (!FKeepDPIAware || !dpiAware) {
        // Partially checked removes dpiAware. Checked and unchecked write "true" and "false".
        if (CheckBoxDPIAware->checkState() == Qt::PartiallyChecked) {
            dpiAware.Remove();
        } else {
            if (!dpiAware) dpiAware = settings.AddChildNS(QStringLiteral("dpiAware"), NsWindowsSettings);
            dpiAware.SetText(BooleanText(CheckBoxDPIAware->checkState() == Qt::Checked));
        }
    }

    // The compatibility chain is found or made first, and pruned below when it ends empty.
    TXmlNode compatibility = ChildNSOrAdd(assembly, QStringLiteral("compatibility"), NsCompatibility);
    TXmlNode compatibilityApplication = NamedChildOrAdd(compatibility, QStringLiteral("application"));
    QList<TXmlNode> systems = NamedChildren(compatibilityApplication, QStringLiteral("supportedOS"));
    if (!systems.isEmpty() || !FCompatibilityList->IsEmpty()) {
        // The compatibility grid has no caption row, so rows start at 0. A row whose text maps to
        // no identifier is skipped and writes nothing.
        for (int row = 0; row < FCompatibilityList->RowCount(); ++row) {
            if (FCompatibilityList->IsRowEmpty(row)) continue;
            const QString identifier = OSIdentifierFromText(FCompatibilityList->Cells(0, row));
            if (identifier.isEmpty()) continue;
            TXmlNode element;
            // Matches the exact Id. takeAt means two rows with the same system cannot share one
            // element, and what is left in systems is removed.
            for (qsizetype i = 0; i < systems.size(); ++i)
                if (systems[i].Attribute(QStringLiteral("Id")) == identifier) {
                    element = systems.takeAt(i);
                    break;
                }
            if (!element) element = AddIn(compatibilityApplication, QStringLiteral("supportedOS"), compatibilityApplication.NamespaceURI());
            element.SetAttribute(QStringLiteral("Id"), identifier);
        }
        for (qsizetype i = systems.size() - 1; i >= 0; --i) systems[i].Remove();
    }
    // The chains the lookups above made are left out while they hold nothing: an empty
    // requestedPrivileges or windowsSettings is not what a loader expects of a manifest.
    PruneEmptyElements(compatibility, wereEmpty);
    PruneEmptyElements(trust, wereEmpty);
    PruneEmptyElements(application, wereEmpty);
    // Blank text between elements goes, so the saved document is indented anew.
    PruneBlankText(assembly);

    // Only what was edited differs from the text read: its layout, indents and line ends stay.
    QByteArray bytes;
    // The layout gives text only when it can keep the original's layout. Otherwise the document is
    // saved whole.
    if (std::optional<QByteArray> kept = layout.Text(*document)) {
        bytes = std::move(*kept);
    } else {
        bytes = document->Save(true);
        // A parser reads CR LF as LF: a manifest written with CR LF keeps its line ends.
        if (original.contains("\r\n")) bytes.replace("\r\n", "\n").replace("\n", "\r\n");
    }
    // Nothing to write is no change.
    if (bytes == original) return;
    TBytesStream data(bytes);
    // FSaving makes the notification this load sends leave the pages as they are.
    FResourceItem->LoadFromStream(data, data.Size());
}

void TFrameAtelierManifest::PageControl1Change()
{
    const bool xml = PageControl1->currentWidget() == TabSheetXML;
    // Only entering or leaving the XML page matters. Moving between other pages does nothing.
    if (xml == FEditing) return;
    FEditing = xml;
    if (xml) {
        AttachTextEditor();
        // The text on entering the page is what Revert restores.
        FBackup = ItemBytes();
    } else {
        if (FNeedLoad) {
            try {
                LoadManifest();
            } catch (const Exception& error) {
                // Back to the text, which has to be mended before the pages can show it.
                SetLoadError(error.Message());
                // The tab goes back to XML with its signals blocked, so this handler does not run
                // again. The error then goes on to the caller.
                FEditing = true;
                const QSignalBlocker block(PageControl1);
                PageControl1->setCurrentWidget(TabSheetXML);
                throw;
            }
        }
        // Leaving the XML page drops the backup, so Revert has nothing to restore from outside the
        // page.
        FBackup.clear();
    }
    UpdateActions();
}

void TFrameAtelierManifest::CompatibilityListGetEditText(int, int, QString& Value)
{
    // A text that is no identifier is edited as it stands, so that the user can mend it.
    const QString identifier = OSIdentifierFromText(Value);
    // A known system is edited as its identifier.
    if (!identifier.isEmpty()) Value = identifier;
}

void TFrameAtelierManifest::CompatibilityListSetEditText(int ACol, int ARow, const QString& Value)
{
    // A known system typed by its identifier or its name alone shows as its name and identifier.
    const QString identifier = OSIdentifierFromText(Value);
    // A known identifier turns the cell into the system's display text. The cell is set only when
    // it differs from what was typed, and OnChange then saves.
    for (const TOSIdentifier& entry : OSIdentifiers) {
        if (identifier.compare(QLatin1String(entry.Identifier), Qt::CaseInsensitive) == 0) {
            if (Value != OSDisplayText(entry)) FCompatibilityList->SetCells(ACol, ARow, OSDisplayText(entry));
            break;
        }
    }
    OnChange();
}

void TFrameAtelierManifest::AddRow(TManifestStringGrid* Grid)
{
    // After the current row, else at the end; an empty list's blank row is the row to type in.
    Grid->CommitEditor();
    Grid->HideEditor();
    // An empty grid with a blank row reuses that row; for the dependency grids this is row 1,
    // below the caption. Otherwise the new row goes after the current row, or at the end when no
    // data row is current.
    const int row = Grid->IsEmpty() && Grid->RowCount() > Grid->FixedRows()
                        ? Grid->FixedRows()
                        : Grid->InsertRow(Grid->Row() >= Grid->FixedRows() ? Grid->Row() + 1 : Grid->RowCount(), QString());
    // A new row is typed from its first column: the name that makes it an element.
    Grid->setFocus();
    // The cell is given counted from the first row below the fixed rows, hence the subtraction.
    Grid->setCurrentCell(row - Grid->FixedRows(), 0);
    Grid->ShowEditor();
}

void TFrameAtelierManifest::DeleteRow(TManifestStringGrid* Grid)
{
    // The current row goes, and the save removes its element from the document.
    Grid->DeleteRow(Grid->Row());
    OnChange();
}

void TFrameAtelierManifest::ActionXMLApplyExecute()
{
    try {
        // Applies the text by reading it into the pages. A parser error is shown and passed on,
        // and the backup keeps the last text that applied.
        LoadManifest();
    } catch (const Exception& error) {
        SetLoadError(error.Message());
        throw;
    }
    // The applied text becomes the new point Revert goes back to.
    FBackup = ItemBytes();
}

void TFrameAtelierManifest::ActionXMLRevertExecute()
{
    if (!FResourceItem) return;
    TBytesStream data(FBackup);
    // The backup goes into the item in place of the text typed since entering the XML page or the
    // last Apply.
    FResourceItem->LoadFromStream(data, data.Size());
    FNeedLoad = false;
    // The pages show the restored text; the message was about the text reverted, and the restored text
    // has its own, or none.
    try {
        LoadManifest();
    } catch (const Exception& error) {
        // A restored text the parser refuses shows its message and the pages stay as they were. No
        // error goes on to the caller.
        SetLoadError(error.Message());
    }
    UpdateActions();
}

bool TFrameAtelierManifest::HasPendingEdits()
{
    for (TManifestStringGrid* grid : {static_cast<TManifestStringGrid*>(FCompatibilityList),
                                      static_cast<TManifestStringGrid*>(FDependencyListAssembly),
                                      static_cast<TManifestStringGrid*>(FDependencyListFile)})
        if (grid->EditPending()) return true;
    // A grid editor holding text not yet committed counts as pending, and so does a compatibility
    // row that was refused.
    return FCompatibilityList->RefusedRow() >= 0;
}

void TFrameAtelierManifest::CommitPendingEdits()
{
    // Every grid's editor is committed in turn.
    FCompatibilityList->CommitEdit();
    FDependencyListAssembly->CommitEdit();
    FDependencyListFile->CommitEdit();
    // A refused system stays in the list to be mended: a save or an exit would lose it unseen.
    FCompatibilityList->CheckRows();
}

void TFrameAtelierManifest::DiscardPendingEdits()
{
    // Each grid's uncommitted editor text is dropped, and the item keeps what was last saved.
    FCompatibilityList->DiscardEdit();
    FDependencyListAssembly->DiscardEdit();
    FDependencyListFile->DiscardEdit();
}

void TFrameAtelierManifest::UpdateActions()
{
    // The compatibility grid has no caption row, so row 0 can be deleted. The dependency grids
    // keep row 0 for captions, hence a row above 0 and more than one row.
    ActionCompatibilityDelete->setEnabled(FCompatibilityList->Row() >= 0 && FCompatibilityList->RowCount() > 0);
    ActionDependencyDeleteAssembly->setEnabled(FDependencyListAssembly->Row() > 0 && FDependencyListAssembly->RowCount() > 1);
    ActionDependencyDeleteFile->setEnabled(FDependencyListFile->Row() > 0 && FDependencyListFile->RowCount() > 1);
    // Apply and Revert are enabled only while the item changed on the XML page and the pages have
    // not read it yet.
    ActionXMLApply->setEnabled(FNeedLoad);
    ActionXMLRevert->setEnabled(FNeedLoad);
}

// TManifestResourceItemEditorFactory

bool TManifestResourceItemEditorFactory::Handles(const TResourceIdent& ResourceType, const TResourceIdent&, TStream*)
{
    // Chosen by resource type alone. The name and the data are not looked at.
    return ResourceType == TResourceIdent::FromOrdinal(RT_MANIFEST);
}

IResourceItemEditorPtr TManifestResourceItemEditorFactory::CreateEditor() { return std::make_shared<TFrameAtelierManifest>(); }

// Registered with 0; Finalize undoes the registration.
void koAtelierManifest_Initialize() { TManifestResourceItemEditorFactory::ClassInfo()->Register(0); }

void koAtelierManifest_Finalize() { TManifestResourceItemEditorFactory::ClassInfo()->Unregister(); }
