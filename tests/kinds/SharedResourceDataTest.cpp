// Entries of a module that share one template are read once: the first item of a kind decodes it, the
// others keep its bytes and decode them when something looks at them or changes them. Each still reads,
// searches, changes and saves as a copy of its own.
#include <gtest/gtest.h>

#include "../platform/ByteBuilder.h"
#include "DialogTemplateBuilding.h"
#include "../rccompiler/CompilerSupport.h"
#include "ScriptUnits.h"
#include "kinds/koResourceItemDialog.h"
#include "model/koResourceModulePE.h"
#include "platform/PEImage.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include "TestPaths.h"

namespace {

using dialog_template_building::AddText;

QByteArray DialogTemplate(const QString& Caption, int Controls)
{
    return dialog_template_building::DialogTemplate(Caption, Controls, 1);
}

class SharedResourceData : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitializeScriptUnits();
        koResourceModulePE_Initialize();
        ASSERT_TRUE(Dir.isValid());
        // Three languages of one dialog whose entries point at one template.
        const QByteArray shared = DialogTemplate(QStringLiteral("Shared"), Controls);
        QList<TPEResource> resources;
        for (uint16_t language : Languages)
            resources.append({QString(QChar(0xFFFF)) + QChar(5), QString(QChar(0xFFFF)) + QChar(100), language, 0, shared});
        const QByteArray image = ReplacePEResources(ReadAll(QStringLiteral(ATELIER_FUZZ_CORPUS "/pe/seed-pe32.dll")), resources);
        const QList<TPEResource> reread = TPEImage(image).Resources();
        ASSERT_EQ(reread.size(), 3);
        for (const TPEResource& r : reread) ASSERT_EQ(r.Data, shared);
        QFile file(Path(QStringLiteral("shared.dll")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(image);
        file.close();
        Shared = shared;
        Open();
    }
    void Open()
    {
        Module.reset();
        Module = TCustomResourceModule::LoadFromFile(Path(QStringLiteral("shared.dll")));
        ASSERT_TRUE(Module);
        ASSERT_EQ(Module->Items()->Count(), 3);
    }
    void TearDown() override
    {
        Module.reset();
        koResourceModulePE_Finalize();
        FinalizeScriptUnits();
    }
    QString Path(const QString& Name) const { return QDir(Dir.path()).filePath(Name); }
    TDialogResourceItem* Dialog(int Index) const { return qobject_cast<TDialogResourceItem*>(Module->Items()->Items(Index)); }

    static constexpr int Controls = 40;
    static constexpr uint16_t Languages[3] = {0x0407, 0x0409, 0x040C};
    QTemporaryDir Dir;
    QByteArray Shared;
    std::unique_ptr<TCustomResourceModule> Module;
};

} // namespace

// Read: none decoded (a module decodes what is looked at); each holds the bytes as read, with its size,
// and decodes when asked.
TEST_F(SharedResourceData, OneItemDecodesTheOthersWhenAsked)
{
    int pending = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(Dialog(i), nullptr);
        pending += Dialog(i)->DecodePending();
        EXPECT_EQ(Dialog(i)->DataBytes(), Shared);
        EXPECT_EQ(Dialog(i)->Size(), Shared.size());
        EXPECT_FALSE(Dialog(i)->Modified());
    }
    EXPECT_EQ(pending, 3);
    EXPECT_FALSE(Module->Modified());
    for (int i = 0; i < 3; ++i) {
        Dialog(i)->Decode();
        EXPECT_FALSE(Dialog(i)->DecodePending());
        EXPECT_EQ(Dialog(i)->Caption(), QStringLiteral("Shared"));
        EXPECT_EQ(Dialog(i)->Items()->Count(), Controls);
        // Decoding is no change.
        EXPECT_FALSE(Dialog(i)->Modified());
        EXPECT_TRUE(Dialog(i)->HasLoadedData());
    }
    EXPECT_FALSE(Module->Modified());
}

// What walks the module sees every copy: a search through the module's items finds each copy's controls,
// and a script lists the dialog under each language with its controls.
TEST_F(SharedResourceData, SearchAndScriptsSeeEveryCopy)
{
    Module->SaveToFile(Path(QStringLiteral("shared.rc")));
    const QString script = QString::fromUtf8(ReadAll(Path(QStringLiteral("shared.rc"))));
    EXPECT_EQ(script.count(QStringLiteral("\"Shared\"")), 3) << script.toStdString();
    EXPECT_EQ(script.count(QStringLiteral("\"Button 39\"")), 3);

    Open();
    int buttons = 0;
    Module->EnumerateItems(nullptr, [&](TCustomResourceItem*, QObject* Item, void*, bool&) {
        if (qobject_cast<TDialogResourceItemControl*>(Item)) ++buttons;
    });
    EXPECT_EQ(buttons, 3 * Controls);
}

// A change to a copy that was not decoded yet starts from its bytes: the others keep theirs, the changed one
// writes what it holds after the change, nothing of it lost.
TEST_F(SharedResourceData, AChangeToOneCopyKeepsItsContentAndLeavesTheOthers)
{
    int changedAt = -1;
    for (int i = 0; i < 3; ++i)
        if (Dialog(i)->DecodePending()) changedAt = i;
    ASSERT_GE(changedAt, 0);
    const struct {
        const char* Name;
        std::function<void(TDialogResourceItem*)> Change;
        QString Caption;
        uint16_t Language;
    } cases[] = {
        {"a new language", [](TDialogResourceItem* d) { d->SetLanguage(0x0410); }, QStringLiteral("Shared"), 0x0410},
        {"a new caption", [](TDialogResourceItem* d) { d->SetCaption(QStringLiteral("Mine")); }, QStringLiteral("Mine"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Open();
        TDialogResourceItem* dialog = Dialog(changedAt);
        ASSERT_TRUE(dialog->DecodePending());
        const uint16_t language = c.Language ? c.Language : dialog->Language().Value;
        c.Change(dialog);
        EXPECT_TRUE(Module->Modified());
        EXPECT_EQ(dialog->Caption(), c.Caption);
        EXPECT_EQ(dialog->Items()->Count(), Controls);
        Module->SaveToFile(Path(QStringLiteral("out.res")));
        std::map<QString, QByteArray> records;
        for (const TResRecord& record : ReadResRecords(ReadAll(Path(QStringLiteral("out.res"))))) records[record.Key()] = record.Data;
        ASSERT_EQ(records.size(), 3u);
        int same = 0;
        for (const auto& [key, data] : records) {
            if (!key.endsWith(QStringLiteral("%1").arg(language, 4, 16, QLatin1Char('0')))) {
                EXPECT_EQ(data, Shared) << key.toStdString();
                ++same;
                continue;
            }
            TDialogResourceItem copy;
            TBytesStream stream(data);
            copy.LoadFromStream(stream, data.size());
            EXPECT_EQ(copy.Caption(), c.Caption);
            EXPECT_EQ(copy.Items()->Count(), Controls);
            EXPECT_EQ(copy.Items()->Items(Controls - 1)->Text(), QStringLiteral("Button 39"));
        }
        EXPECT_EQ(same, 2);
    }
}

namespace {

// Entries sharing one template large enough that the controls decoded from two of them fill most of the
// module's budget: choosing a third lets the one decoded longest ago go.
class SharedDialogBudget : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitializeScriptUnits();
        koResourceModulePE_Initialize();
        ASSERT_TRUE(Dir.isValid());
        Shared = DialogTemplate(QStringLiteral("Big"), Controls);
        QList<TPEResource> resources;
        for (uint16_t language : {0x0407, 0x0409, 0x040C, 0x0410})
            resources.append({QString(QChar(0xFFFF)) + QChar(5), QString(QChar(0xFFFF)) + QChar(100), language, 0, Shared});
        const QByteArray image = ReplacePEResources(ReadAll(QStringLiteral(ATELIER_FUZZ_CORPUS "/pe/seed-pe32.dll")), resources);
        const QString path = QDir(Dir.path()).filePath(QStringLiteral("big.dll"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(image);
    }
    void Open()
    {
        Module.reset();
        Pending.clear();
        Module = TCustomResourceModule::LoadFromFile(QDir(Dir.path()).filePath(QStringLiteral("big.dll")));
        ASSERT_TRUE(Module);
        for (TCustomResourceItem* item : *Module->Items())
            if (item->DecodePending()) Pending << qobject_cast<TDialogResourceItem*>(item);
        // Nothing decodes at open.
        ASSERT_EQ(Pending.size(), 4);
    }
    void TearDown() override
    {
        Module.reset();
        koResourceModulePE_Finalize();
        FinalizeScriptUnits();
    }
    // What the budget holds besides the pictures: nothing else in this module decodes.
    int64_t Used() const { return Module->PictureBudget()->Used(); }
    void ExpectAsRead(TDialogResourceItem* Dialog) const
    {
        EXPECT_EQ(Dialog->Caption(), QStringLiteral("Big"));
        ASSERT_EQ(Dialog->Items()->Count(), Controls);
        EXPECT_EQ(Dialog->Items()->Items(Controls - 1)->Text(), QStringLiteral("Button %1").arg(Controls - 1));
        EXPECT_FALSE(Dialog->Modified());
        EXPECT_EQ(Dialog->DataBytes(), Shared);
    }

    // Two of these fill most of the budget (a control counts 256 of its 2^25 units).
    static constexpr int Controls = 45000;
    QTemporaryDir Dir;
    QByteArray Shared;
    std::unique_ptr<TCustomResourceModule> Module;
    QList<TDialogResourceItem*> Pending;
};

class TSubscriber : public IResourceItemNotification {
public:
    explicit TSubscriber(bool Holds) : FHolds(Holds) {}
    void ResourceItemNotification(TCustomResourceItem*, TResourceItemNotification) override {}
    bool HoldsDecodedData() const override { return FHolds; }

private:
    bool FHolds;
};

} // namespace

// Chosen one after the other, the copies hold at most the budget: the one decoded longest ago goes back to
// its bytes and decodes again, as read, when chosen again. A copy shown by a view (a subscriber holding what
// it decoded) stays; one that only a button names goes; a changed copy keeps its change and is no longer
// counted.
TEST_F(SharedDialogBudget, CopiesDecodedPastTheBudgetGoBackToTheirBytes)
{
    struct TCase {
        const char* What;
        int Subscriber;   // -1: none; 0: one holding decoded data; 1: one that does not
        bool ChangeFirst; // the first copy is changed before the third is decoded
        bool FirstStays;
        bool SecondStays; // the second goes for a first that cannot
    };
    for (const TCase c : {TCase{"nothing holds the first", -1, false, false, true}, TCase{"a view shows the first", 0, false, true, false},
                          TCase{"a button names the first", 1, false, false, true},
                          TCase{"the first is changed", -1, true, true, true}}) {
        SCOPED_TRACE(c.What);
        Open();
        const int64_t limit = Module->PictureBudget()->Limit();
        TSubscriber subscriber(c.Subscriber == 0);
        Pending[0]->Decode();
        if (c.Subscriber >= 0) Pending[0]->Subscribe(&subscriber);
        Pending[1]->Decode();
        const int64_t two = Used();
        EXPECT_GT(two, limit / 2);
        if (c.ChangeFirst) Pending[0]->SetCaption(QStringLiteral("Mine"));
        Pending[2]->Decode();
        ExpectAsRead(Pending[2]);
        EXPECT_EQ(Pending[0]->DecodePending(), !c.FirstStays);
        EXPECT_EQ(Pending[1]->DecodePending(), !c.SecondStays);
        EXPECT_LE(Used(), limit);
        if (c.ChangeFirst) {
            EXPECT_EQ(Pending[0]->Caption(), QStringLiteral("Mine"));
            EXPECT_EQ(Pending[0]->Items()->Count(), Controls);
            EXPECT_TRUE(Pending[0]->Modified());
            EXPECT_LE(Used(), limit);
        }
        if (c.Subscriber >= 0) Pending[0]->Unsubscribe(&subscriber);
        // Chosen again, each is what was read (or what it was changed to).
        Pending[0]->Decode();
        if (!c.ChangeFirst) ExpectAsRead(Pending[0]);
        Pending[1]->Decode();
        ExpectAsRead(Pending[1]);
        EXPECT_FALSE(Module->Modified() && !c.ChangeFirst);
    }
}

namespace {

QByteArray MenuTemplate()
{
    QByteArray d;
    Add16(d, 0); // version
    Add16(d, 0); // header size
    Add16(d, 0x0080); // MF_END
    Add16(d, 100);
    AddText(d, QStringLiteral("&Open"));
    return d;
}

QByteArray AcceleratorTable()
{
    QByteArray d;
    for (const uint32_t v : {0x0001u, 0x41u, 100u, 0u, 0x0081u, 0x70u, 101u, 0u}) Add16(d, v); // FVIRTKEY; the last marked
    return d;
}

} // namespace

// Entries of other kinds that share their data (a menu, an accelerator table, raw data, a manifest, HTML, a
// toolbar): the copies not decoded yet write, asked for their resource data or their file form, what the copy
// that decoded the bytes writes, as a script written from the module says too.
TEST(SharedResourceDataKinds, EveryCopyWritesWhatItHolds)
{
    InitializeScriptUnits();
    koResourceModulePE_Initialize();
    TFinally finish([] {
        koResourceModulePE_Finalize();
        FinalizeScriptUnits();
    });
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* Kind;
        uint16_t Type;
        QByteArray Data;
    } cases[] = {
        {"menu", 4, MenuTemplate()},
        {"accelerators", 9, AcceleratorTable()},
        {"raw data", 10, QByteArray("\x01\x02\x03 raw", 7)},
        {"manifest", 24, QByteArray("<?xml version=\"1.0\"?>\r\n<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\"/>\r\n")},
        {"HTML", 23, QByteArray("<html><body>shared</body></html>")},
        {"toolbar", 241, QByteArray("\x01\x00\x10\x00\x0F\x00\x01\x00\x41\x9C", 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        QList<TPEResource> resources;
        for (const uint16_t language : {0x0407, 0x0409, 0x040C})
            resources.append({QString(QChar(0xFFFF)) + QChar(c.Type), QString(QChar(0xFFFF)) + QChar(100), language, 0, c.Data});
        const QString path = QDir(dir.path()).filePath(QStringLiteral("%1.dll").arg(c.Type));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(ReplacePEResources(ReadAll(QStringLiteral(ATELIER_FUZZ_CORPUS "/pe/seed-pe32.dll")), resources));
        }
        std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(path);
        ASSERT_TRUE(module);
        ASSERT_EQ(module->Items()->Count(), 3);
        // Nothing decodes at open; one copy is looked at.
        TCustomResourceItem* decoded = module->Items()->Items(0);
        ASSERT_TRUE(decoded->DecodePending());
        decoded->Decode();
        const auto written = [](TCustomResourceItem* Item, bool FileForm) {
            TMemoryStream stream;
            if (FileForm)
                Item->SaveToFileStream(stream);
            else
                Item->SaveToStream(stream);
            return stream.ToByteArray();
        };
        int pending = 0;
        for (TCustomResourceItem* item : *module->Items()) {
            if (!item->DecodePending()) continue;
            ++pending;
            for (const bool fileForm : {false, true})
                EXPECT_EQ(written(item, fileForm).toHex().toStdString(), written(decoded, fileForm).toHex().toStdString())
                    << (fileForm ? "file form" : "resource data");
            EXPECT_FALSE(item->Modified());
        }
        EXPECT_EQ(pending, 2);
        EXPECT_FALSE(module->Modified());
    }
}
