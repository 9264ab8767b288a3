// What tests of the real main window share: prompts answered from a script (so no test blocks in a
// dialog), the units the window needs, and RES files to open.
#pragma once

#include "../model/TestKinds.h"
#include "editors/koAtelierBinary.h"
#include "model/koResourceModulePE.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourceModuleRes.h"
#include "model/koResources.h"
#include "model/koResourcesFiler.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "shell/koAtelier.h"
#include "shell/koConfigurationService.h"
#include "app/main.h"
#include "views/koResourceViewGeneric.h"

#include "shell/koAtelierFrame.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QEvent>
#include <QStringList>
#include <QTest>
#include <deque>
#include <optional>
#include <map>
#include <utility>

#include <gtest/gtest.h>

class TScriptedPrompts : public IMainFormPrompts {
public:
    TAnswer Confirm(QWidget* parent, const QString& text) override
    {
        Asked << text;
        if (Boxes) return Boxes->Confirm(parent, text);
        if (Answers.empty()) return paCancel;
        const TAnswer answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    TAnswer ConfirmDefault(QWidget* parent, const QString& text, TAnswer Default) override
    {
        if (Boxes) {
            Asked << text;
            return Boxes->ConfirmDefault(parent, text, Default);
        }
        return Confirm(parent, text);
    }
    bool Warning(QWidget* parent, const QString& text, bool okDefault) override
    {
        Asked << text;
        if (Boxes) return Boxes->Warning(parent, text, okDefault);
        return WarningAnswer;
    }
    TAnswer ChangedElsewhere(QWidget*, const QString& text) override
    {
        Asked << text;
        return ChangedElsewhereAnswer;
    }
    // The scripted answer, else the language offered first; nullopt answers Cancel.
    bool ChooseLanguage(QWidget* parent, const QString& text, const QList<uint16_t>& languages, uint16_t& language) override
    {
        Asked << text;
        OfferedLanguages = languages;
        ProposedLanguage = language;
        if (Boxes) return Boxes->ChooseLanguage(parent, text, languages, language);
        if (LanguageAnswers.empty()) return true;
        const std::optional<uint16_t> answer = LanguageAnswers.front();
        LanguageAnswers.pop_front();
        if (answer) language = *answer;
        return answer.has_value();
    }
    void Information(QWidget*, const QString& text) override { Told << text; }
    void Error(QWidget*, const QString& caption, const QString& text) override { Errors << caption + ": " + text; }
    bool ErrorConfirm(QWidget*, const QString& caption, const QString& text) override
    {
        Errors << caption + ": " + text;
        return ErrorAnswer;
    }
    bool ExecuteOpen(QWidget*, TOpenDialogState& state) override
    {
        LastOpen = state;
        if (OpenName.isEmpty() && OpenNames.isEmpty()) return false;
        state.FileNames = OpenNames.isEmpty() ? QStringList{OpenName} : OpenNames;
        state.FileName = state.FileNames.first();
        return true;
    }
    bool ExecuteSaveFile(QWidget*, TOpenDialogState& state) override
    {
        LastSaveFile = state;
        if (SaveFileName.isEmpty()) return false;
        state.FileName = SaveFileName;
        return true;
    }
    bool ExecuteSave(QWidget*, TSaveModuleDialog& dialog) override
    {
        SaveFilter = dialog.Filter();
        SaveProposedName = dialog.FileName();
        SaveEncodings = dialog.Encodings();
        SaveOfferedEncoding = dialog.Encodings().value(dialog.EncodingIndex());
        if (SaveName.isEmpty()) return false;
        dialog.SetFileName(SaveName);
        if (SaveFilterIndex > 0) dialog.SetFilterIndex(SaveFilterIndex);
        if (SaveTypeOfName) {
            // The type of the name's extension chosen in the list, which the dialog tells as it does.
            const QStringList parts = dialog.Filter().split(QLatin1Char('|'));
            const QString pattern = QStringLiteral("*.") + QFileInfo(SaveName).suffix().toLower();
            for (int i = 1; i < parts.size(); i += 2)
                if (parts[i].toLower().split(QLatin1Char(';')).contains(pattern)) {
                    dialog.SetFilterIndex(i / 2 + 1);
                    if (dialog.OnTypeChange) dialog.OnTypeChange(dialog);
                    break;
                }
        }
        if (SaveEncodingIndex >= 0) dialog.SetEncodingIndex(SaveEncodingIndex);
        return true;
    }

    // When set, questions and warnings are the program's own boxes, answered by whoever sees them.
    IMainFormPrompts* Boxes = nullptr;
    std::deque<TAnswer> Answers;
    bool ErrorAnswer = false; // OK or Cancel of ErrorConfirm
    bool WarningAnswer = false; // OK or Cancel to every warning
    TAnswer ChangedElsewhereAnswer = paCancel; // files another program changed: overwrite, reload, cancel
    std::deque<std::optional<uint16_t>> LanguageAnswers;
    QList<uint16_t> OfferedLanguages;
    uint16_t ProposedLanguage = 0; // what the question held selected when it was asked
    QStringList Asked, Told, Errors;
    TOpenDialogState LastOpen;
    QString OpenName;
    QStringList OpenNames; // a multiple selection, when given
    TOpenDialogState LastSaveFile;
    QString SaveFileName;
    QString SaveName;
    int SaveFilterIndex = 0;
    bool SaveTypeOfName = false; // the type of SaveName's extension chosen in the dialog's list
    int SaveEncodingIndex = -1; // the encoding chosen in the save dialog; -1 keeps the one it offers
    QString SaveFilter, SaveProposedName;
    QStringList SaveEncodings;
    QString SaveOfferedEncoding; // the encoding the dialog had chosen when it opened
};

// Lets every queued call, zero timer and deferred deletion run, as the event loop would.
inline void Settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Replaces the text of the edit that has the focus, as a person does, and leaves it open.
inline void TypeOver(const QString& Text)
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focus, Text);
    Settle();
}

// The row of a list whose column holds Text; -1 when none.
inline int RowWith(QAbstractItemView* View, int Column, const QString& Text)
{
    QAbstractItemModel* model = View->model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, Column).data().toString() == Text) return row;
    return -1;
}

// A main window on scripted prompts, shown and active as a person finds it.
inline std::unique_ptr<TFormMain> ShowMainWindow(TScriptedPrompts*& Prompts, QSize Size = QSize(1200, 800))
{
    auto prompts = std::make_unique<TScriptedPrompts>();
    Prompts = prompts.get();
    auto form = std::make_unique<TFormMain>(std::move(prompts));
    form->resize(Size);
    form->show();
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form.get())) ADD_FAILURE() << "the main window did not become active";
    Settle();
    return form;
}

// Closes the window without saving.
inline void CloseMainWindow(std::unique_ptr<TFormMain>& Form, TScriptedPrompts* Prompts)
{
    if (Form) {
        Prompts->Answers = {IMainFormPrompts::paNo};
        Form->close();
    }
    Form.reset();
    Settle();
}

// Selects Item as a click in the tree does and answers the editor the workspace opens for it.
inline IResourceItemEditorPtr EditInWindow(TFormMain& Form, TCustomResourceItem* Item)
{
    TFrameAtelier* frame = Form.FrameAtelier();
    frame->SelectResourceItem(Item);
    Settle();
    if (frame->SelectPending()) frame->TimerSelectTimer();
    Settle();
    return frame->GetResourceItemEditor();
}

// The units the window needs, with settings that go nowhere; finalized in reverse order.
class TMainWindowUnits {
public:
    TMainWindowUnits()
    {
        koResourcesKinds_Initialize();
        koResourceModuleRes_Initialize();
        koResourceModuleRC_Initialize();
        koResourceModulePE_Initialize();
        koResourceViewGeneric_Initialize();
        koAtelierBinary_Initialize();
        FPreviousConfiguration = SetConfigurationServiceFactory(TDummyConfigurationServiceFactory::ClassInfo());
    }
    ~TMainWindowUnits()
    {
        koAtelier_Finalize();
        SetConfigurationServiceFactory(FPreviousConfiguration);
        koAtelierBinary_Finalize();
        koResourceViewGeneric_Finalize();
        koResourceModulePE_Finalize();
        koResourceModuleRC_Finalize();
        koResourceModuleRes_Finalize();
        koResourcesKinds_Finalize();
        koResourcesFiler_Finalize();
    }
    TMainWindowUnits(const TMainWindowUnits&) = delete;
    TMainWindowUnits& operator=(const TMainWindowUnits&) = delete;

private:
    TConfigurationServiceFactoryClass FPreviousConfiguration = nullptr;
};

// A RES file of resources of one type, numbered from 1, each holding one of the data.
inline void WriteItemsRes(const QString& path, uint16_t type, const QList<QByteArray>& datas)
{
    auto module = std::make_unique<TResourceModule>();
    for (qsizetype i = 0; i < datas.size(); ++i) {
        auto item = std::make_unique<TResourceItemGeneric>(Ord(uint16_t(i + 1)));
        item->SetResourceType(TResourceIdent::FromOrdinal(type));
        TMemoryStream data;
        data.WriteBytes(datas[i]);
        data.SetPosition(0);
        item->LoadFromStream(data, data.Size());
        module->Items()->Add(item.release());
    }
    module->SaveToFile(path);
}

// A RES file of count RCDATA resources 1..count holding "payload <n>".
inline void WritePayloadRes(const QString& path, int count)
{
    QList<QByteArray> payloads;
    for (int i = 1; i <= count; ++i) payloads << QByteArray("payload ") + QByteArray::number(i);
    WriteItemsRes(path, RT_RCDATA, payloads);
}

// Every file of a folder with its bytes and the time of its last change: a file written again, even with
// the same bytes, or a backup made, shows.
inline std::map<QString, std::pair<QByteArray, qint64>> FolderState(const QString& folder)
{
    std::map<QString, std::pair<QByteArray, qint64>> state;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files)) {
        QFile file(info.filePath());
        state[info.fileName()] = {file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(), info.lastModified().toMSecsSinceEpoch()};
    }
    return state;
}

// Every file below a folder by its path relative to it ("res/app.ico"), with its bytes.
inline std::map<QString, QByteArray> FilesBelow(const QString& folder)
{
    std::map<QString, QByteArray> files;
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        QFile file(path);
        files[QDir(folder).relativeFilePath(path)] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    return files;
}

// Moves the time of the last change of every file of the folder an hour back, so a write within the
// same second still shows.
inline void AgeFiles(const QString& folder)
{
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files)) {
        QFile file(info.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(file.setFileTime(info.lastModified().addSecs(-3600), QFileDevice::FileModificationTime));
    }
}
