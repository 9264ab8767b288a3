#include "koAtelierBinary.h"

#include "model/ElementSymbols.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"
#include "views/HexDump.h"
#include "views/koResourceViewGeneric.h"

#include <QFontDatabase>
#include <QTimer>
#include <algorithm>
#include <climits>

TFrameAtelierBinary::TFrameAtelierBinary(QWidget* Parent)
    : TCustomResourceItemEditor(Parent), FData(std::make_unique<TMemoryStream>())
{
    QFont frameFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    frameFont.setPixelSize(13);
    setFont(frameFont);
    FHexDump = CreateHexDump(this);
    FHexDump->setFont(font());
    FHexDump->SetBorder(bsNone);
    FHexDump->hide();
    FHexDump->OnChanged = [this] { DataChanged(); };
}

TFrameAtelierBinary::~TFrameAtelierBinary()
{
    FHexDump->OnChanged = nullptr;
    FHexDump->SetDataSize(0);
    FHexDump->SetAddress(nullptr);
}

QString TFrameAtelierBinary::GetCaption() { return QStringLiteral("Binary data"); }

void TFrameAtelierBinary::SetResourceItem(TCustomResourceItem* Item)
{
    TCustomResourceItemEditor::SetResourceItem(Item);
    FClean.Open(ResourceItem());
    LoadData();
}

void TFrameAtelierBinary::ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification)
{
    TCustomResourceItemEditor::ResourceItemNotification(Item, Notification);
    // The bytes typed are looked at once the item holds them.
    if (!(FSaving && Notification == rnChanged)) FClean.Notification(Item, Notification);
    if (Item && Item == ResourceItem() && Notification == rnChanged && !FSaving) LoadData();
}

void TFrameAtelierBinary::ResourceItemGivenBack(TCustomResourceItem* Item)
{
    if (!Item || Item != ResourceItem()) return;
    QTimer::singleShot(0, this, [this] {
        if (ResourceItem()) LoadData();
    });
}

void TFrameAtelierBinary::LoadData()
{
    LoadHexDumpFromItem(FHexDump, ResourceItem(), *FData, palette().color(QPalette::Window));
    FHexDump->SetNonprintableReplacement(QChar(0x2219));
    FHexDump->show();
}

void TFrameAtelierBinary::DataChanged() { SaveData(); }

void TFrameAtelierBinary::SaveData()
{
    // The item may have gone while the editor is still shown.
    if (!ResourceItem()) return;
    FSaving = true;
    TFinally saved([this] { FSaving = false; });
    FData->SetPosition(0);
    const QByteArray typed(reinterpret_cast<const char*>(FData->Memory()), qsizetype(FData->Size()));
    // The elements are read anew from the bytes: those whose numbers are still there keep their
    // symbols' names, as the script's reader gave them.
    const TElementSymbols named = ElementSymbols(ResourceItem());
    // The check of an edit of a script's resource may change more than the bytes typed (a shared
    // definition edited, the other values it gives with it): the item then holds and shows what it writes.
    const TCustomResourceModule* module = ResourceItem()->Module();
    const bool checked = module && module->ReadSource();
    QByteArray asTyped;
    {
        TUpdateGuard<TCustomResourceItem> change(ResourceItem());
        ResourceItem()->LoadFromStream(*FData, FData->Size());
        if (checked) asTyped = ResourceItem()->DataBytes();
    }
    const bool changedFurther = checked && ResourceItem()->DataBytes() != asTyped;
    QSet<int32_t> inUse;
    for (TResourceIdentifierCounter kind : {ricItem, ricCommand, ricControl, ricSymEdit})
        ResourceItem()->AddIdentifierValuesInUse(kind, inUse);
    TElementSymbols kept;
    for (const auto& binding : named)
        if (inUse.contains(binding.first)) kept.push_back(binding);
    BindElementSymbols(ResourceItem(), kept);
    // What the user typed is what the resource holds, also where its kind would write it otherwise (a
    // dialog template read as DIALOG is written as DIALOGEX).
    if (changedFurther) {
        QTimer::singleShot(0, this, [this] {
            if (ResourceItem()) LoadData();
        });
    } else {
        ResourceItem()->KeepLoadedData(typed);
    }
    FClean.Check();
}

bool TBinaryResourceItemEditorFactory::Handles(TCustomResourceItem* ResourceItem)
{
    return ResourceItem && ResourceItem->ClassType()->Capabilities().Contains(rcWrite);
}

IResourceItemEditorPtr TBinaryResourceItemEditorFactory::CreateEditor() { return std::make_shared<TFrameAtelierBinary>(); }

void koAtelierBinary_Initialize() { TBinaryResourceItemEditorFactory::ClassInfo()->Register(1024); }

void koAtelierBinary_Finalize() { TBinaryResourceItemEditorFactory::ClassInfo()->Unregister(); }
