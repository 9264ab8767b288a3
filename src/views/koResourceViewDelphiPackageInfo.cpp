/*
 * Shows a decoded package-info item in three read-only lists: required packages and option flags
 * side by side, above the contained units. The constructor builds the lists once, including the
 * six fixed option rows. LoadView clears and refills the lists from the item and decodes each flag
 * field through the mask table. It also re-decodes the item's saved bytes in a separate probe
 * item, so a package cut short can be told apart and its message shown in the error strip. The
 * factory chooses this view by the item's class alone.
 */
#include "koResourceViewDelphiPackageInfo.h"

#include "ReportListView.h"
#include "kinds/koResourceItemDelphiStuff.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

#include <QHeaderView>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Row i names field i of FlagFields; the static_assert below checks only that the counts agree,
// not the order.
const char* const FlagRowNames[] = {"Build", "Usage", "Duplicate units", "Consumer", "Compiler", "Module type"};
const char* const InvalidText = "(Invalid)";

QString Str(const char* Text) { return QString::fromUtf8(Text); }

// One field of the package flags: its mask and the text of each value it can take.
struct TFlagField {
    uint32_t Mask;
    // Every value the masked bits may take; a combination not listed here shows InvalidText.
    std::initializer_list<std::pair<uint32_t, const char*>> Values;
};

// Worked example: flags 0x8C100005 read Explicit, Runtime, Checked, Delphi, Delphi, Library, one
// value per field in row order.
const TFlagField FlagFields[] = {
    {0x00000001, {{0x00000000, "Implicit"}, {0x00000001, "Explicit"}}},
    {0x00000006, {{0x00000000, "Run- & Designtime"}, {0x00000002, "Designtime"}, {0x00000004, "Runtime"}}},
    {0x00000008, {{0x00000000, "Checked"}, {0x00000008, "Ignored"}}},
    {0x00F00000, {{0x00000000, "Compatible"}, {0x00100000, "Delphi"}, {0x00200000, "C++ Builder"}}},
    {0x0C000000,
     {{0x00000000, "Pre V4 compiler"}, {0x04000000, "Undefined"}, {0x08000000, "C++ Builder"}, {0x0C000000, "Delphi"}}},
    {0xC0000000,
     {{0x00000000, "Application"}, {0x40000000, "Package"}, {0x80000000, "Library"}, {0xC0000000, "Application (Invalid)"}}},
};
static_assert(std::size(FlagFields) == std::size(FlagRowNames));

QString FlagFieldText(const TFlagField& Field, uint32_t PackageFlags)
{
    // For example, bits 0x00300000 under mask 0x00F00000 match none of the three listed values, so
    // the field shows "(Invalid)".
    const uint32_t value = PackageFlags & Field.Mask;
    for (const auto& [known, text] : Field.Values)
        if (known == value) return Str(text);
    return Str(InvalidText);
}

void AppendFlagText(QString& Text, const char* Flag)
{
    // The separator goes only between entries, so a unit with no flags set shows empty text.
    if (!Text.isEmpty()) Text += QStringLiteral(", ");
    Text += Str(Flag);
}

QString UnitFlagsText(TPackageInfoUnitFlags Flags)
{
    QString text;
    if (Flags.testFlag(DelphiTypes::ufMain)) AppendFlagText(text, "Main");
    // ufPackage is split on ufWeak, so exactly one of "Package" and "$WEAKPACKAGEUNIT" appears
    // when it is set; ufWeak without ufPackage adds nothing.
    if (Flags.testFlag(DelphiTypes::ufPackage) && !Flags.testFlag(DelphiTypes::ufWeak)) AppendFlagText(text, "Package");
    if (Flags.testFlag(DelphiTypes::ufPackage) && Flags.testFlag(DelphiTypes::ufWeak))
        AppendFlagText(text, "$WEAKPACKAGEUNIT");
    if (Flags.testFlag(DelphiTypes::ufOrgWeak)) AppendFlagText(text, "Original containment of $WEAKPACKAGEUNIT");
    if (Flags.testFlag(DelphiTypes::ufImplicit)) AppendFlagText(text, "Implicitly imported");
    return text;
}

QTreeWidget* ReportList(QWidget* Parent, const char* Name, const std::vector<TReportColumn>& Columns,
                        std::function<bool()> CanChange)
{
    auto* list = new QTreeWidget(Parent);
    list->setObjectName(Str(Name));
    SetupReportList(list, Columns, std::move(CanChange));
    return list;
}

QTreeWidgetItem* NewRow(const QStringList& Texts)
{
    auto* row = new QTreeWidgetItem(Texts);
    // Without ItemIsEditable the cells cannot be edited, and ItemNeverHasChildren keeps expand
    // indicators away.
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren);
    return row;
}

// The message the kind's decoder gives for the item's bytes, empty when they decode to the end. The
// item keeps what it read before a fault, so its lists alone cannot tell a cut package from a whole one.
QString DecodeFault(TDelphiPackageInfoResourceItem& Item)
{
    TMemoryStream data;
    Item.SaveToStream(data);
    // A new item holds no data yet: nothing of it is cut short.
    if (data.Size() == 0) return {};
    // Saving leaves the position at the end; the probe must read from the start.
    data.SetPosition(0);
    // A fresh item decodes the bytes, so the shown item's lists are left untouched by this second
    // read.
    TDelphiPackageInfoResourceItem probe;
    try {
        probe.LoadFromStream(data, data.Size());
    } catch (const EAssertionFailed&) {
        throw;
    } catch (const Exception& error) {
        return error.Message();
    }
    return {};
}
} // namespace

TPackageInfoResourceItemView::TPackageInfoResourceItemView(QWidget* Parent) : TCustomResourceItemView(Parent)
{
    TLoadingScope building(FLoading);
    // The lambda reads FLoading at call time, so the lists see whatever the loading scopes here
    // and in LoadView leave in it.
    auto canChange = [this] { return FLoading; };

    QVBoxLayout* layout = CreateErrorStripColumn(this, PanelError, ImageError, LabelError);
    // Stays hidden until LoadView finds a decode fault.
    PanelError->hide();

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    layout->addWidget(Splitter1, 1);

    Panel1 = new QWidget(Splitter1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setMinimumHeight(50);
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    Splitter2 = new QSplitter(Qt::Horizontal, Panel1);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->setChildrenCollapsible(false);
    panelLayout->addWidget(Splitter2);

    ListViewRequires = ReportList(Splitter2, "ListViewRequires", {{"Requires package", 0, 50, true}}, canChange);
    ListViewRequires->setMinimumWidth(100);
    ListViewFlags = ReportList(Splitter2, "ListViewFlags", {{"Package options", 110, 50}, {"Value", 0, 50, true}},
                               canChange);
    ListViewFlags->setMinimumWidth(150);
    // The rows are made once; LoadView only rewrites column 1, so their order must keep matching
    // FlagFields.
    for (const char* name : FlagRowNames) ListViewFlags->addTopLevelItem(NewRow({Str(name), QString()}));
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 1);

    ListViewContains = ReportList(Splitter1, "ListViewContains", {{"Contains unit", 150, 50}, {"Flags", 0, 50, true}},
                                  canChange);
    ListViewContains->setMinimumSize(150, 50);
    // With stretch 0 on the top pane, height gained when resizing goes to the units list.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);

    // The six option rows fit above the units.
    const int rows = ListViewFlags->header()->sizeHint().height() +
                     int(std::size(FlagRowNames)) * ListViewFlags->sizeHintForRow(0) + 4;
    Splitter1->setSizes({rows, 200});
    Splitter2->setSizes({200, 250});
}

void TPackageInfoResourceItemView::LoadView()
{
    TLoadingScope loading(FLoading);
    auto* item = qobject_cast<TDelphiPackageInfoResourceItem*>(ResourceItem());
    // A null item is allowed and leaves the lists empty; any other item must be package info.
    ATELIER_ASSERT(item || !ResourceItem());

    PanelError->hide();
    ListViewRequires->clear();
    ListViewContains->clear();
    // Clearing only the values keeps the six labelled rows in place.
    for (int i = 0; i < ListViewFlags->topLevelItemCount(); ++i) ListViewFlags->topLevelItem(i)->setText(1, QString());
    if (item) {
        // The rows are gathered first and added in one call per list.
        QList<QTreeWidgetItem*> rows;
        TDelphiPackageInfoRequiresCollection* required = item->Requires();
        for (int i = 0; i < required->Count(); ++i) rows.append(NewRow({required->Items(i)->PackageName()}));
        ListViewRequires->addTopLevelItems(rows);

        rows.clear();
        TDelphiPackageInfoContainsCollection* contains = item->Contains();
        for (int i = 0; i < contains->Count(); ++i) {
            const TDelphiPackageInfoContainsItem* unit = contains->Items(i);
            rows.append(NewRow({unit->UnitName(), UnitFlagsText(unit->Flags())}));
        }
        ListViewContains->addTopLevelItems(rows);

        // Index i addresses both FlagFields[i] and row i, which relies on the shared order.
        for (int i = 0; i < int(std::size(FlagFields)); ++i)
            ListViewFlags->topLevelItem(i)->setText(1, FlagFieldText(FlagFields[i], item->PackageFlags()));

        // The item's bytes are decoded a second time on every load to find out whether the data
        // was cut short.
        const QString fault = DecodeFault(*item);
        if (!fault.isEmpty()) {
            LabelError->setText(fault);
            PanelError->show();
        }
    }
    // The unit names decide the first column's width, as the list had been made anew.
    ListViewContains->resizeColumnToContents(0);
    // The floor of 150 keeps the column wide enough when all unit names are short or there are
    // none.
    ListViewContains->header()->resizeSection(0, std::max(ListViewContains->header()->sectionSize(0), 150));
    FitReportColumns(ListViewRequires);
    FitReportColumns(ListViewFlags);
    FitReportColumns(ListViewContains);
}

bool TPackageInfoResourceItemViewFactory::Handles(TCustomResourceItem* ResourceItem)
{
    // The choice rests on the item's class, not on its resource type or name.
    return qobject_cast<TDelphiPackageInfoResourceItem*>(ResourceItem) != nullptr;
}

IResourceItemViewPtr TPackageInfoResourceItemViewFactory::CreateView()
{
    return std::make_shared<TPackageInfoResourceItemView>();
}

void koResourceViewDelphiPackageInfo_Initialize() { TPackageInfoResourceItemViewFactory::ClassInfo()->Register(0); }

void koResourceViewDelphiPackageInfo_Finalize() { TPackageInfoResourceItemViewFactory::ClassInfo()->Unregister(); }
