// Shared helpers of the drag-and-drop tests: a fresh format map with the library's units registered in
// their start-up order, and a drop target that reads text.
#pragma once

#include "dragdrop/DragDrop.h"
#include "dragdrop/DragDropFormats.h"
#include "dragdrop/DragDropText.h"
#include "dragdrop/DropTarget.h"

#include <QByteArray>

inline void ResetDragDrop(bool RegisterUnits = true)
{
    DragDrop_Finalize();
    DragDrop_Initialize();
    if (RegisterUnits) {
        DragDropText_Initialize();
        DragDropFormats_Initialize();
    }
}

// A drop target that reads text, as the program's text targets do.
class TTextDropTarget : public TCustomDropTarget {
public:
    explicit TTextDropTarget(QObject* AOwner = nullptr) : TCustomDropTarget(AOwner)
    {
        CreateDataFormats();
        FText = std::make_unique<TTextDataFormat>(this);
    }
    ~TTextDropTarget() override { FText.reset(); }
    TTextDataFormat* TextFormat() const { return FText.get(); }
    using TCustomDropTarget::GetPreferredDropEffect;

protected:
    bool DoGetData() override { return FText->GetData(DataObject()); }
    void ClearData() override { FText->Clear(); }
    bool HasValidFormats(IDataObject* Data) override { return FText->HasValidFormats(Data); }

private:
    std::unique_ptr<TTextDataFormat> FText;
};

inline QByteArray Utf16Bytes(const QString& text, bool terminator = true)
{
    QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    if (terminator) bytes.append(2, '\0');
    return bytes;
}

inline QByteArray Le32(uint32_t v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}
