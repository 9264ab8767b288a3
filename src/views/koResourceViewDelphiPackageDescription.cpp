/*
 * Shows an RT_RCDATA resource named DESCRIPTION as one read-only line of UTF-16 text. The factory
 * accepts only a string name matching case-insensitively and data that reads as Unicode text, and
 * registration uses that same type and name. The constructor builds a label, the edit and a
 * stretch below them. LoadView then refills the edit from the item's saved bytes on each call.
 */
#include "koResourceViewDelphiPackageDescription.h"

#include "kinds/koResourceItemString.h"
#include "model/koResources.h"
#include "platform/Streams.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QtEndian>
#include <QVBoxLayout>

namespace {
// Used by both Handles and the registration, so the two always name the same resource.
const char* const DescriptionName = "DESCRIPTION";
} // namespace

TPackageDescriptionResourceItemView::TPackageDescriptionResourceItemView(QWidget* Parent)
    : TCustomResourceItemView(Parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    auto* line = new QHBoxLayout;
    LabelDescription = new QLabel(QStringLiteral("Description:"), this);
    LabelDescription->setObjectName(QStringLiteral("LabelDescription"));
    EditDescription = new QLineEdit(this);
    EditDescription->setObjectName(QStringLiteral("EditDescription"));
    EditDescription->setReadOnly(true);
    LabelDescription->setBuddy(EditDescription);
    line->addWidget(LabelDescription);
    line->addWidget(EditDescription, 1);
    layout->addLayout(line);
    layout->addStretch(1);
}

void TPackageDescriptionResourceItemView::LoadView()
{
    // Cleared first, so a view left without an item shows an empty line rather than the previous
    // item's text.
    EditDescription->clear();
    TCustomResourceItem* item = ResourceItem();
    if (!item) return;
    TMemoryStream data;
    item->SaveToStream(data);
    const uint8_t* bytes = data.Memory();
    // Whole 16-bit units only: for example, 7 bytes give 3 units and the last byte is ignored.
    const int64_t count = data.Size() / 2;
    QString text;
    for (int64_t i = 0; i < count; ++i) {
        const quint16 unit = qFromLittleEndian<quint16>(bytes + 2 * i);
        // Worked example: bytes 'H',0,'i',0,0,0 give "Hi", and the zero unit ends the text.
        if (unit == 0) break;
        // Each code unit is appended as it stands, so a surrogate pair stays a pair.
        text.append(QChar(unit));
    }
    EditDescription->setText(text);
    // After setText the cursor sits at the end, and long text would show its tail; this brings the
    // start into view.
    EditDescription->setCursorPosition(0);
}

bool TPackageDescriptionResourceItemViewFactory::Handles(const TResourceIdent& ResourceType,
                                                         const TResourceIdent& ResourceName, TStream* Data)
{
    // The ordinal test comes first, so a numeric name is never compared as a string.
    return Data && ResourceType == TResourceIdent::FromOrdinal(RT_RCDATA) && !IsOrdinalResourceIdent(ResourceName) &&
           ResourceName.compare(QLatin1String(DescriptionName), Qt::CaseInsensitive) == 0 && IsUnicodeText(*Data);
}

IResourceItemViewPtr TPackageDescriptionResourceItemViewFactory::CreateView()
{
    return std::make_shared<TPackageDescriptionResourceItemView>();
}

void koResourceViewDelphiPackageDescription_Initialize()
{
    TPackageDescriptionResourceItemViewFactory::ClassInfo()->Register(
        TResourceIdent::FromOrdinal(RT_RCDATA), TResourceIdent(QString::fromLatin1(DescriptionName)), 0);
}

void koResourceViewDelphiPackageDescription_Finalize()
{
    TPackageDescriptionResourceItemViewFactory::ClassInfo()->Unregister();
}
