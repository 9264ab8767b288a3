// Entries of a module that share one template are read once: the first item of a kind decodes it, the
// others keep its bytes and decode them when something looks at them or changes them. Each still reads,
// searches, changes and saves as a copy of its own.
#include <gtest/gtest.h>

#include "../platform/ByteBuilder.h"
#include "../rccompiler/CompilerSupport.h"
#include "ScriptUnits.h"
#include "kinds/koResourceItemDialog.h"
#include "model/koResourceModulePE.h"
#include "platform/PEImage.h"
#include "platform/Streams.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>

namespace {

void AddText(QByteArray& d, const QString& text)
{
    for (const QChar ch : text) Add16(d, ch.unicode());
    Add16(d, 0);
}

// A standard template captioned Caption with Controls buttons captioned "Button <i>".
QByteArray DialogTemplate(const QString& Caption, int Controls)
{
    QByteArray d;
    Add32(d, 0x80C80000); // WS_POPUP | WS_CAPTION | WS_SYSMENU
    Add32(d, 0);
    Add16(d, uint16_t(Controls));
    for (int v : {0, 0, 200, 100}) Add16(d, uint16_t(v));
    Add16(d, 0); // no menu
    Add16(d, 0); // default class
    AddText(d, Caption);
    for (int i = 0; i < Controls; ++i) {
        while (d.size() % 4) d.append('\0');
        Add32(d, 0x50010000); // WS_CHILD | WS_VISIBLE | WS_TABSTOP
        Add32(d, 0);
        for (int v : {4, 4 + i, 50, 14}) Add16(d, uint16_t(v));
        Add16(d, uint16_t(1000 + i));
        Add16(d, 0xFFFF);
        Add16(d, 0x0080); // button
        AddText(d, QStringLiteral("Button %1").arg(i));
        Add16(d, 0); // no creation data
    }
    return d;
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

// Read: one decoded, the others hold the bytes as read, with their sizes, and decode when asked.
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
    EXPECT_EQ(pending, 2);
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
