// An open asks the kinds about each resource in their order, skipping those bound to another ordinal type:
// the kind found must be the one asking every kind finds, whatever the type, name and data.
#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemBitmap.h"
#include "kinds/koResourceItemIconCursor.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemString.h"
#include "model/koResourcesKinds.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>

namespace kinds_asked_by_type_test {

class KindsAskedByType : public ::testing::Test {
protected:
    void SetUp() override
    {
        koResourcesKinds_Initialize();
        InitializeResourceKinds();
    }
    void TearDown() override
    {
        FinalizeResourceKinds();
        koResourcesKinds_Finalize();
    }
};

// Every kind asked in order, none skipped.
TResourceItemClass AskEveryKind(const TResourceIdent& Type, const TResourceIdent& Name, const QByteArray& Bytes)
{
    const TCustomResourceItemDatabase* kinds = ResourceItemDatabase();
    for (int i = 0; i < kinds->GetCount(); ++i) {
        TBytesStream data(Bytes);
        if (kinds->GetItem(i)->Handles(Type, Name, &data)) return kinds->GetItem(i);
    }
    return nullptr;
}

TEST_F(KindsAskedByType, FindsTheKindThatAskingEveryKindFinds)
{
    // Data each signature-reading kind takes, names the named kinds take, and a name that reads as a number.
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    const QList<QByteArray> samples = {QByteArray(), png, QByteArray("GIF89a\x01\0\x01\0\0\0\0", 13),
                                       QByteArray("BM\x3e\0\0\0\0\0\0\0\x3e\0\0\0", 14), QByteArray("TPF0\x06TForm1", 11),
                                       QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11), QByteArray("MSFT\x02\0\x01\0", 8),
                                       QByteArray("D\0e\0s\0c\0\0\0", 10)};
    QList<TResourceIdent> types;
    for (int ordinal = 0; ordinal <= 260; ++ordinal) types.append(TResourceIdent::FromOrdinal(uint16_t(ordinal)));
    for (const char* name : {"RCDATA", "MENU", "TYPELIB", "PNG", "DESIGNINFO", "HWB", "#4", "TEXTINCLUDE"})
        types.append(TResourceIdent(QString::fromLatin1(name)));
    QList<TResourceIdent> names = {TResourceIdent::FromOrdinal(1)};
    for (const char* name : {"PACKAGEINFO", "DESCRIPTION", "PACKAGEOPTIONS", "DVCLAL", "PLATFORMTARGETS"})
        names.append(TResourceIdent(QString::fromLatin1(name)));
    int bound = 0;
    for (const TResourceIdent& type : types)
        for (const TResourceIdent& name : names)
            for (const QByteArray& bytes : samples) {
                TBytesStream data(bytes);
                const TResourceItemClass found = ResourceItemDatabase()->Find(type, name, &data);
                EXPECT_EQ(found, AskEveryKind(type, name, bytes))
                    << "type " << type.toStdString() << " (" << (type.size() > 1 ? int(type.at(1).unicode()) : -1)
                    << "), name " << name.toStdString() << ", " << bytes.size() << " bytes";
                if (found && found->OnlyOrdinalType() != 0) ++bound;
            }
    // The skipping is there: the common kinds say their type, a kind with its own signature test says none.
    EXPECT_GT(bound, 0);
    EXPECT_EQ(TMenuResourceItem::ClassInfo()->OnlyOrdinalType(), RT_MENU);
    EXPECT_EQ(TIconResourceItem::ClassInfo()->OnlyOrdinalType(), RT_ICON);
    EXPECT_EQ(TStringListBlockResourceItem::ClassInfo()->OnlyOrdinalType(), RT_STRING);
    EXPECT_EQ(TDIBResourceItem::ClassInfo()->OnlyOrdinalType(), 0);
}

} // namespace kinds_asked_by_type_test
