// The check of an edit of a script's resource as it is made: a value the save could not write into the
// script as read (made by common.ver or the kit's own files) is refused at once with the reason, and the
// item keeps its content, its mark and its read bytes; a value of a #define of the project that gives
// other values too is asked about first, and a No leaves the item as it was.
#include "kinds/rcwriter/RcEditCheck.h"
#include "kinds/ScriptUnits.h"
#include "kinds/koResourceItemAccelerator.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemString.h"
#include "kinds/koResourceItemVersionInfo.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResources.h"
#include "model/koResourcesIdentifier.h"
#include "model/koResourcesModule.h"
#include "platform/Exceptions.h"
#include "platform/UpdateGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include "TestPaths.h"

namespace edit_check_test {

using TEdit = std::function<void(TCustomResourceModule*)>;

TVersionResourceItem* Version(TCustomResourceModule* Module)
{
    for (TCustomResourceItem* item : *Module->Items())
        if (auto* version = qobject_cast<TVersionResourceItem*>(item)) return version;
    return nullptr;
}

TCustomStringResourceItem* Strings(TCustomResourceModule* Module)
{
    for (TCustomResourceItem* item : *Module->Items())
        if (auto* table = qobject_cast<TStringListResourceItem*>(item)) return table;
    return nullptr;
}

template <class T>
TCustomResourceItem* ItemOf(TCustomResourceModule* Module)
{
    for (TCustomResourceItem* item : *Module->Items())
        if (qobject_cast<T*>(item)) return item;
    return nullptr;
}

// Which item an edit is of.
using TPick = TCustomResourceItem* (*)(TCustomResourceModule*);
const TPick OfVersion = ItemOf<TVersionResourceItem>, OfStrings = ItemOf<TStringListResourceItem>, OfDialog = ItemOf<TDialogResourceItem>,
            OfMenu = ItemOf<TMenuResourceItem>, OfAccelerators = ItemOf<TAcceleratorResourceItem>;

// A change of a dialog, a menu or an accelerator table made in one batch, as their editors make it.
template <class T>
TEdit Change(std::function<void(T*)> Change)
{
    return [=](TCustomResourceModule* Module) {
        auto* item = qobject_cast<T*>(ItemOf<T>(Module));
        ASSERT_NE(item, nullptr);
        TUpdateGuard batch(item);
        Change(item);
    };
}

TResourceMenuItem* Entry(TMenuResourceItem* Menu, int Popup, int Index) { return Menu->Items()->Items(Popup)->Items()->Items(Index); }

// A version string changed as the version editor changes it: the translation's strings written anew.
TEdit VersionString(const char* Key, const char* Value)
{
    return [=](TCustomResourceModule* Module) {
        TVersionResourceItem* version = Version(Module);
        ASSERT_NE(version, nullptr);
        TUpdateGuard batch(version);
        TVersionInfoStringList* strings = version->Strings();
        std::vector<std::tuple<QString, QString, uint32_t>> entries;
        for (int i = 0; i < strings->Count(); ++i)
            entries.emplace_back(strings->Items(i)->Key(), strings->Items(i)->Value(), strings->Items(i)->Translation());
        strings->Clear();
        for (const auto& [key, value, translation] : entries)
            strings->Add(key, key == QLatin1String(Key) ? QString::fromLatin1(Value) : value, translation);
    };
}

TEdit FileVersion(uint64_t Value)
{
    return [=](TCustomResourceModule* Module) { Version(Module)->SetFileVersion(Value); };
}

TEdit BothVersions(uint64_t Value)
{
    return [=](TCustomResourceModule* Module) {
        TVersionResourceItem* version = Version(Module);
        TUpdateGuard batch(version);
        version->SetFileVersion(Value);
        version->SetProductVersion(Value);
    };
}

TEdit StringText(uint32_t Id, const char* Value)
{
    return [=](TCustomResourceModule* Module) {
        TResourceStringsString* string = Strings(Module)->Strings()->FindID(Id);
        ASSERT_NE(string, nullptr);
        string->SetValue(QString::fromLatin1(Value));
    };
}

struct TCase {
    const char* Name;
    const char* Script; // of tests/fixtures/rc/edit-check
    TEdit Edit;
    TPick Item;                    // the item the edit is of
    const char* Refused = nullptr; // found in the refusal's text
    const char* Asked = nullptr;   // found in the question's text (every part, split at "|")
    bool Answer = true;            // to the question
    TEdit Again = {};              // a second edit of the value asked about: not asked again
    bool ReadOnly = false;         // the script's file may not be written
};

std::vector<TCase> Cases()
{
    return {
        // common.ver makes the statement from the script's #define: the #define takes the edit.
        {"DriverDescription", "drv.rc", VersionString("FileDescription", "Other Driver"), OfVersion},
        // ntverp.h, which the program does not write, gives the company and the versions.
        {"DriverCompany", "drv.rc", VersionString("CompanyName", "Other"), OfVersion, "\"common.ver\": the program does not write that file"},
        {"DriverFileVersion", "drv.rc", FileVersion(0x0009000000000000), OfVersion, "common.ver"},
        // A table of the kit's include folder beside the script's own.
        {"OwnString", "strings.rc", StringText(1, "Changed"), OfStrings},
        {"VendorString", "strings.rc", StringText(100, "Changed"), OfStrings, "\"vendor.rc\": the program does not write that file"},
        // A project file that may not be written: said so, by its name.
        {"ReadOnlyScript", "strings.rc", StringText(1, "Changed"), OfStrings, "\"strings.rc\": the file is read-only", nullptr, true, {}, true},
        // One #define for both versions: the one changed alone is asked about.
        {"SharedVersionOnlyThis", "shared.rc", FileVersion(0x0005000500040000), OfVersion, nullptr, "VER_WORDS|PRODUCTVERSION|FILEVERSION", true,
         FileVersion(0x0005000500050000)},
        {"SharedVersionCancelled", "shared.rc", FileVersion(0x0005000500040000), OfVersion, nullptr, "VER_WORDS", false},
        {"SharedVersionsAlike", "shared.rc", BothVersions(0x0005000500040000), OfVersion},
        // The string's macro gives the company name too: each value is named with its own resource's kind.
        {"SharedStringOnlyThis", "shared.rc", StringText(1, "Other"), OfStrings, nullptr, "APP_COMPANY|Version info 1: \"CompanyName\"|string 1", true,
         StringText(1, "Another")},
        {"SharedStringCancelled", "shared.rc", StringText(1, "Other"), OfStrings, nullptr, "APP_COMPANY", false},
        {"UnsharedString", "shared.rc", StringText(2, "Info"), OfStrings},
        // The company's macro gives string 1 too: its VALUE line takes the text.
        {"SharedCompanyOnlyThis", "shared.rc", VersionString("CompanyName", "Other"), OfVersion, nullptr, "APP_COMPANY|String table: string 1|\"CompanyName\"",
         true, VersionString("CompanyName", "Another")},
        {"SharedCompanyCancelled", "shared.rc", VersionString("CompanyName", "Other"), OfVersion, nullptr, "APP_COMPANY", false},
        {"UnsharedVersionString", "shared.rc", VersionString("FileVersion", "5.5.4"), OfVersion},
        // A dialog, a menu and an accelerator table of the kit's folder: every edit their editors make.
        {"VendorDialogCaption", "ui.rc", Change<TDialogResourceItem>([](TDialogResourceItem* D) { D->SetCaption(QStringLiteral("Mine")); }),
         OfDialog, "\"vendorui.rc\": the program does not write that file"},
        {"VendorDialogStyle", "ui.rc", Change<TDialogResourceItem>([](TDialogResourceItem* D) { D->SetStyle(D->Style() | 0x00010000); }),
         OfDialog, "vendorui.rc"},
        {"VendorDialogFont", "ui.rc", Change<TDialogResourceItem>([](TDialogResourceItem* D) { D->Font()->SetSize(10); }), OfDialog,
         "vendorui.rc"},
        {"VendorControlMoved", "ui.rc", Change<TDialogResourceItem>([](TDialogResourceItem* D) { D->Items()->Items(0)->SetLeft(11); }),
         OfDialog, "vendorui.rc"},
        {"VendorControlAdded", "ui.rc",
         Change<TDialogResourceItem>([](TDialogResourceItem* D) {
             TDialogResourceItemControl* added = D->Items()->Add();
             added->SetControlClassName(QStringLiteral("Button"));
             added->SetText(QStringLiteral("Check"));
         }),
         OfDialog, "vendorui.rc"},
        {"VendorControlRemoved", "ui.rc", Change<TDialogResourceItem>([](TDialogResourceItem* D) { D->Items()->Delete(0); }), OfDialog,
         "vendorui.rc"},
        {"VendorMenuText", "ui.rc", Change<TMenuResourceItem>([](TMenuResourceItem* M) { Entry(M, 0, 0)->SetCaption(QStringLiteral("&Hints")); }),
         OfMenu, "vendorui.rc"},
        {"VendorMenuEntryAdded", "ui.rc",
         Change<TMenuResourceItem>([](TMenuResourceItem* M) { M->Items()->Items(0)->Items()->Insert(2)->SetCaption(QStringLiteral("New")); }),
         OfMenu, "vendorui.rc"},
        {"VendorMenuEntryRemoved", "ui.rc", Change<TMenuResourceItem>([](TMenuResourceItem* M) { M->Items()->Items(0)->Items()->Delete(1); }),
         OfMenu, "vendorui.rc"},
        {"VendorAcceleratorKey", "ui.rc",
         Change<TAcceleratorResourceItem>([](TAcceleratorResourceItem* A) {
             const uint16_t key = A->Accelerators()->Items(0)->Shortcut().Value;
             A->Accelerators()->Items(0)->SetShortcut(TAccelerator(uint16_t((key & 0xFF00) | 'J')));
         }),
         OfAccelerators, "vendorui.rc"},
        // The accelerator pane sets an entry's key, kind and NOINVERT on the entry itself, outside a batch.
        {"VendorAcceleratorKeyFromPane", "ui.rc",
         [](TCustomResourceModule* Module) {
             TAcceleratorItem* entry = qobject_cast<TAcceleratorResourceItem*>(OfAccelerators(Module))->Accelerators()->Items(0);
             entry->SetShortcut(TAccelerator(uint16_t((entry->Shortcut().Value & 0xFF00) | 'J')));
         },
         OfAccelerators, "vendorui.rc"},
        {"VendorAcceleratorKindFromPane", "ui.rc",
         [](TCustomResourceModule* Module) {
             qobject_cast<TAcceleratorResourceItem*>(OfAccelerators(Module))->Accelerators()->Items(0)->SetAcceleratorType(atASCII);
         },
         OfAccelerators, "vendorui.rc"},
        {"VendorAcceleratorNoInvertFromPane", "ui.rc",
         [](TCustomResourceModule* Module) { qobject_cast<TAcceleratorResourceItem*>(OfAccelerators(Module))->Accelerators()->Items(1)->SetNoInvert(true); },
         OfAccelerators, "vendorui.rc"},
        {"VendorAcceleratorRemoved", "ui.rc", Change<TAcceleratorResourceItem>([](TAcceleratorResourceItem* A) { A->Accelerators()->Delete(1); }),
         OfAccelerators, "vendorui.rc"},
        // The menu entry's text and the dialog's caption come from one #define: the caption is the dialog's.
        {"SharedMenuTextOnlyThis", "shared-ui.rc",
         Change<TMenuResourceItem>([](TMenuResourceItem* M) { Entry(M, 0, 0)->SetCaption(QStringLiteral("Demo 2")); }), OfMenu, nullptr,
         "APP_NAME|Dialog 1: CAPTION", true,
         Change<TMenuResourceItem>([](TMenuResourceItem* M) { Entry(M, 0, 0)->SetCaption(QStringLiteral("Demo 3")); })},
        {"SharedMenuTextCancelled", "shared-ui.rc",
         Change<TMenuResourceItem>([](TMenuResourceItem* M) { Entry(M, 0, 0)->SetCaption(QStringLiteral("Demo 2")); }), OfMenu, nullptr,
         "APP_NAME", false},
        {"SharedCaptionOnlyThis", "shared-ui.rc",
         Change<TDialogResourceItem>([](TDialogResourceItem* D) { D->SetCaption(QStringLiteral("Demo 2")); }), OfDialog, nullptr,
         "APP_NAME|CAPTION", true},
        {"SharedCaptionCancelled", "shared-ui.rc",
         Change<TDialogResourceItem>([](TDialogResourceItem* D) { D->SetCaption(QStringLiteral("Demo 2")); }), OfDialog, nullptr,
         "APP_NAME", false},
    };
}

void PrintTo(const TCase& Case, std::ostream* Out) { *Out << Case.Name; }

// The symbols the elements of a dialog, a menu or an accelerator table name, in their order.
QString ElementSymbols(TCustomResourceItem* Item)
{
    QStringList names;
    const auto add = [&](TCustomResourceIdentifier* Identifier) { names << (Identifier->Symbol() ? Identifier->Identifier() : QStringLiteral("-")); };
    if (auto* dialog = qobject_cast<TDialogResourceItem*>(Item))
        for (int i = 0; i < dialog->Items()->Count(); ++i) add(dialog->Items()->Items(i)->ID());
    if (auto* menu = qobject_cast<TMenuResourceItem*>(Item)) VisitItems(menu->Items(), [&](TResourceMenuItem* Entry) {
            add(Entry->ID());
            return true;
        });
    if (auto* table = qobject_cast<TAcceleratorResourceItem*>(Item))
        for (int i = 0; i < table->Accelerators()->Count(); ++i) add(table->Accelerators()->Items(i)->Command());
    return names.join(QLatin1Char(','));
}

// What the edited item holds: its strings, or its data and the symbols its elements name.
QByteArray Content(TCustomResourceItem* Item)
{
    if (auto* table = qobject_cast<TCustomStringResourceItem*>(Item)) {
        QByteArray text;
        for (int i = 0; i < table->Strings()->Count(); ++i) {
            const TResourceStringsString* string = table->Strings()->Items(i);
            text += (string->DisplayName() + QLatin1Char('=') + string->Value() + QLatin1Char('\n')).toUtf8();
        }
        return text;
    }
    return Item->DataBytes() + ElementSymbols(Item).toUtf8();
}

class EditCheck : public ::testing::TestWithParam<TCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        InitializeScriptUnits();
        const QString fixtures = QStringLiteral(ATELIER_TESTS_DIR "/fixtures/rc/edit-check");
        QDir().mkpath(Dir.filePath(QStringLiteral("sdk")));
        for (const QString& name : {QStringLiteral("drv.rc"), QStringLiteral("shared.rc"), QStringLiteral("strings.rc"), QStringLiteral("sdk/vendor.rc"),
                                     QStringLiteral("ui.rc"), QStringLiteral("ui.h"), QStringLiteral("shared-ui.rc"), QStringLiteral("sdk/vendorui.rc")})
            ASSERT_TRUE(QFile::copy(fixtures + QLatin1Char('/') + name, Dir.filePath(name)));
        // The kit's include folder: the program does not write what it holds.
        qputenv("ATELIER_RC_INCLUDE", Dir.filePath(QStringLiteral("sdk")).toLocal8Bit());
        TResourceModuleReaderRC::LoadDefaultConfig();
        FPreviousCheck = SetItemEditCheck(RCItemEditCheck());
        FPreviousQuestion = SetRCSharedDefinitionQuestion([this](const QString& Text, bool) {
            Asked << Text;
            return GetParam().Answer ? TRCSharedDefinitionAnswer::ThisValue : TRCSharedDefinitionAnswer::Cancel;
        });
    }
    void TearDown() override
    {
        SetRCSharedDefinitionQuestion(std::move(FPreviousQuestion));
        SetItemEditCheck(std::move(FPreviousCheck));
        qunsetenv("ATELIER_RC_INCLUDE");
        TResourceModuleReaderRC::LoadDefaultConfig();
        FinalizeScriptUnits();
    }
    QTemporaryDir Dir;
    QStringList Asked;
    TItemEditCheck FPreviousCheck;
    TRCSharedDefinitionQuestion FPreviousQuestion;
};

TEST_P(EditCheck, RefusesOrAsksAsTheEditIsMade)
{
    const TCase& c = GetParam();
    if (c.ReadOnly) {
        const QString script = Dir.filePath(QString::fromLatin1(c.Script));
        // The mode bits decide, for the superuser too, who could write any file.
        ASSERT_TRUE(QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    }
    std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(Dir.filePath(QString::fromLatin1(c.Script)));
    ASSERT_TRUE(module);
    TCustomResourceItem* item = c.Item(module.get());
    ASSERT_NE(item, nullptr);
    // The kit's dialog, menu and accelerators name symbols of the project: a refusal gives them back too.
    if (qstrcmp(c.Script, "ui.rc") == 0 && !qobject_cast<TStringListResourceItem*>(item))
        EXPECT_TRUE(ElementSymbols(item).contains(QLatin1String("_VENDOR_"))) << ElementSymbols(item).toStdString();
    const QByteArray before = Content(item);
    const bool hadBytes = item->HasLoadedData();
    const QByteArray bytes = item->LoadedData();

    QString refusal;
    bool aborted = false;
    try {
        c.Edit(module.get());
    } catch (const EAbort&) {
        aborted = true;
    } catch (const Exception& e) {
        refusal = e.Message();
    }
    const bool unchanged = c.Refused || (c.Asked && !c.Answer);
    if (c.Refused) {
        EXPECT_TRUE(refusal.startsWith(QLatin1String("Not changed: "))) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(QLatin1String(c.Refused))) << refusal.toStdString();
    } else {
        EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
    }
    EXPECT_EQ(aborted, c.Asked && !c.Answer);
    if (c.Asked) {
        ASSERT_EQ(Asked.size(), 1) << Asked.join(QLatin1Char('\n')).toStdString();
        for (const QString& part : QString::fromLatin1(c.Asked).split(QLatin1Char('|')))
            EXPECT_TRUE(Asked.front().contains(part)) << part.toStdString() << " not in " << Asked.front().toStdString();
    } else {
        EXPECT_TRUE(Asked.isEmpty()) << Asked.join(QLatin1Char('\n')).toStdString();
    }
    if (unchanged) {
        // Nothing of the edit is left: the content, the mark, the bytes read.
        EXPECT_EQ(Content(item).toStdString(), before.toStdString());
        EXPECT_FALSE(item->Modified());
        EXPECT_FALSE(module->Modified());
        EXPECT_EQ(item->HasLoadedData(), hadBytes);
        EXPECT_EQ(item->LoadedData(), bytes);
        return;
    }
    EXPECT_NE(Content(item), before);
    EXPECT_TRUE(item->Modified());
    // A question answered is not asked again for the next edit of the same value.
    if (c.Again) {
        Asked.clear();
        const QByteArray first = Content(item);
        EXPECT_NO_THROW(c.Again(module.get()));
        EXPECT_TRUE(Asked.isEmpty()) << Asked.join(QLatin1Char('\n')).toStdString();
        EXPECT_NE(Content(item), first);
    }
    // What was taken is what the save writes: it is not refused there either.
    EXPECT_NO_THROW(module->SaveToFile(Dir.filePath(QString::fromLatin1(c.Script))));
}

INSTANTIATE_TEST_SUITE_P(Edits, EditCheck, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<TCase>& Info) { return std::string(Info.param.Name); });

} // namespace edit_check_test
