// Text taken from files on every road that shows it, in the real window and its real boxes: the compile's
// errors naming an include or a resource file, a menu caption in the delete question, resource names,
// a dialog's caption and the texts of its controls of every class (in the designer and in Test mode),
// the tool tip naming an item. A picture naming a file, one naming /dev/zero and tables
// nested 3,000 deep are shown as their characters (as much of them as the file holds), and the named
// file is never opened.
#include "DialogEditorWindowTesting.h"

#include "editors/koAtelierMenu.h"
#include "editors/koDialogControlFactory.h"
#include "kinds/koResourceItemMenu.h"
#include "model/OrdinalIdent.h"
#include "platform/UpdateGuard.h"
#include "shell/PlainText.h"
#include "shell/ResourceItemStrip.h"
#include "views/koResourceViewMenu.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTimer>

#include <sys/inotify.h>
#include <unistd.h>

namespace plain_text_roads_window_test {

// Tells whether a file was opened since the watch began (inotify: the watch itself opens nothing).
class TOpenWatch {
public:
    explicit TOpenWatch(const QString& Path)
    {
        FHandle = inotify_init1(IN_NONBLOCK);
        if (FHandle >= 0) inotify_add_watch(FHandle, QFile::encodeName(Path).constData(), IN_OPEN | IN_ACCESS);
    }
    ~TOpenWatch()
    {
        if (FHandle >= 0) close(FHandle);
    }
    TOpenWatch(const TOpenWatch&) = delete;
    TOpenWatch& operator=(const TOpenWatch&) = delete;
    bool Valid() const { return FHandle >= 0; }
    bool Opened() const
    {
        char buffer[4096];
        return read(FHandle, buffer, sizeof(buffer)) > 0;
    }

private:
    int FHandle = -1;
};

struct THostileText {
    const char* Name;
    QString Text;
};

// The texts every road is tried with; Watched is a file that must never be opened.
std::vector<THostileText> HostileTexts(const QString& Watched)
{
    QString nest;
    for (int i = 0; i < 3000; ++i) nest += QStringLiteral("<table><tr><td>");
    return {{"a picture naming a file", QStringLiteral("<img src=\"%1\">").arg(Watched)},
            {"a picture naming /dev/zero", QStringLiteral("<img src=\"/dev/zero\">")},
            {"tables nested 3,000 deep", nest + QLatin1Char('x')}};
}

// The characters a reader sees, whatever the line breaks.
QString Visible(const QString& Text)
{
    QString out;
    for (QChar c : Text)
        if (!c.isSpace() && c != QChar(0x2028) && c != QChar(0x2029)) out += c;
    return out;
}

// Markup that Qt would show holds nothing but text: no picture (which loads what it names), no table,
// frame or list (which lay out their nesting).
bool HoldsOnlyText(const QString& Markup, QString* Shown = nullptr)
{
    QTextDocument document;
    document.setHtml(Markup);
    if (Shown) *Shown = document.toPlainText();
    if (!document.rootFrame()->childFrames().isEmpty()) return false;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.textList()) return false;
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) return false;
    }
    return true;
}

// Whether a label shows its text as characters: plain, automatic on text that reads as no markup, or
// markup that holds only text (the link control's links).
bool ShowsCharacters(const QLabel& Label)
{
    if (Label.textFormat() == Qt::PlainText) return true;
    if (Label.textFormat() == Qt::AutoText && !Qt::mightBeRichText(Label.text())) return true;
    return HoldsOnlyText(Label.text());
}

// A tool tip shows its text as characters: text that reads as no markup, or markup that holds only text.
bool ToolTipShowsCharacters(const QString& Tip) { return !Qt::mightBeRichText(Tip) || HoldsOnlyText(Tip); }

// Every label and every tool tip (of a widget or an action) of every window of the program shows its
// text as characters.
void ExpectEveryLabelShowsCharacters(const std::string& Road)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        QList<QLabel*> labels = top->findChildren<QLabel*>();
        if (auto* self = qobject_cast<QLabel*>(top)) labels << self;
        for (QLabel* label : labels)
            EXPECT_TRUE(ShowsCharacters(*label)) << Road << ": " << label->metaObject()->className() << " "
                                                 << label->objectName().toStdString() << " "
                                                 << label->text().left(80).toStdString();
        QList<QWidget*> widgets = top->findChildren<QWidget*>();
        widgets << top;
        for (QWidget* widget : widgets) {
            EXPECT_TRUE(ToolTipShowsCharacters(widget->toolTip()))
                << Road << ": the tool tip of " << widget->metaObject()->className() << " " << widget->toolTip().left(80).toStdString();
            for (QAction* action : widget->actions())
                EXPECT_TRUE(ToolTipShowsCharacters(action->toolTip()))
                    << Road << ": the tool tip of action " << action->toolTip().left(80).toStdString();
        }
    }
}

// A message box the program showed, as the person saw it.
struct TShownBox {
    Qt::TextFormat Format;
    QString Text;
    bool Painted;
};

// Answers every box of the program with Cancel (or its only button), after looking at it.
class TBoxWatcher {
public:
    TBoxWatcher()
    {
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            Boxes.push_back({label ? label->textFormat() : Qt::AutoText, label ? label->text() : QString(), !box->grab().isNull()});
            box->done(QMessageBox::Cancel);
        });
        FTimer.start();
    }
    std::vector<TShownBox> Boxes;

private:
    QTimer FTimer;
};

// The window's prompts, each shown in the program's own box (Boxes), errors too.
class TBoxedPrompts : public TScriptedPrompts {
public:
    void Information(QWidget* Parent, const QString& Text) override
    {
        TScriptedPrompts::Information(Parent, Text);
        Boxes->Information(Parent, Text);
    }
    void Error(QWidget* Parent, const QString& Caption, const QString& Text) override
    {
        TScriptedPrompts::Error(Parent, Caption, Text);
        Boxes->Error(Parent, Caption, Text);
    }
    bool ErrorConfirm(QWidget* Parent, const QString& Caption, const QString& Text) override
    {
        TScriptedPrompts::ErrorConfirm(Parent, Caption, Text);
        return Boxes->ErrorConfirm(Parent, Caption, Text);
    }
};

// A control of each window class that shows a text, and of each button and static style that does.
const struct {
    const char* ClassName;
    uint32_t Style;
} ControlClasses[] = {
    {"Button", 0x0},        {"Button", 0x1},         {"Button", 0x2},       {"Button", 0x4},
    {"Button", 0x7},        {"Button", 0x9},         {"Button", 0xC},       {"Button", 0xE},
    {"Static", 0x0},        {"Static", 0x1},         {"Static", 0xB},       {"Edit", 0x0},
    {"Edit", 0x4},          {"ListBox", 0x1},        {"ComboBox", 0x2},     {"SysListView32", 0x1},
    {"SysTreeView32", 0x3}, {"SysTabControl32", 0},  {"SysLink", 0},        {"msctls_statusbar32", 0x100},
    {"SysHeader32", 0},     {"RichEdit20W", 0x4},    {"RICHEDIT50W", 0x4},  {"ComboBoxEx32", 0x2},
    {"SysDateTimePick32", 0}, {"msctls_hotkey32", 0}, {"SysIPAddress32", 0}, {"NoSuchClass", 0},
};

class PlainTextRoadsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Watched = Dir.filePath(QStringLiteral("watched.png"));
        QFile file(Watched);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not read");
        file.close();
        InitializeResourceKinds();
        InitializeResourceKindWriters();
        FPreviousProc = RegisterPropertyEditorProc();
        AtelierFrameObjectInspector_Initialize();
        koAtelierDialog_Initialize();
        koAtelierMenu_Initialize();
        auto prompts = std::make_unique<TBoxedPrompts>();
        Prompts = prompts.get();
        Prompts->Boxes = QtPrompts.get();
        Form = std::make_unique<TFormMain>(std::move(prompts));
        Form->resize(1200, 800);
        Form->show();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Settle();
    }
    void TearDown() override
    {
        if (Form) {
            Prompts->Boxes = nullptr;
            Prompts->Answers = {IMainFormPrompts::paNo};
            Form->close();
        }
        Form.reset();
        Settle();
        koAtelierMenu_Finalize();
        koAtelierDialog_Finalize();
        RegisterPropertyEditorProc() = FPreviousProc;
        FinalizeResourceKindWriters();
        FinalizeResourceKinds();
    }
    void Open(const QString& Path)
    {
        Form->LoadFile(Path);
        Settle();
    }
    template <class T> T* FirstItem() const
    {
        for (TCustomResourceItem* item : *Form->FrameAtelier()->ResourceModule()->Items())
            if (auto* found = qobject_cast<T*>(item)) return found;
        return nullptr;
    }
    // Every box shown since Since showed Text (carriage returns as line breaks) as its characters.
    void ExpectBoxesShowed(const TBoxWatcher& Watcher, size_t Since, const QString& Text, const std::string& Road)
    {
        ASSERT_GT(Watcher.Boxes.size(), Since) << Road << ": no box";
        for (size_t i = Since; i < Watcher.Boxes.size(); ++i) {
            EXPECT_EQ(Watcher.Boxes[i].Format, Qt::PlainText) << Road;
            EXPECT_TRUE(Watcher.Boxes[i].Text.contains(Text)) << Road << ": " << Watcher.Boxes[i].Text.left(200).toStdString();
            EXPECT_TRUE(Watcher.Boxes[i].Painted) << Road;
        }
    }

    QTemporaryDir Dir;
    QString Watched;
    TMainWindowUnits Units;
    std::unique_ptr<IMainFormPrompts> QtPrompts = CreateMainFormPrompts();
    std::unique_ptr<TFormMain> Form;
    TBoxedPrompts* Prompts = nullptr;
    TRegisterPropertyEditorProc FPreviousProc;
};

// The boxes of every prompt of the window, and the box of the one road, show any text as typed.
TEST_F(PlainTextRoadsWindow, EveryPromptShowsItsTextAsCharacters)
{
    TOpenWatch watch(Watched);
    ASSERT_TRUE(watch.Valid());
    TBoxWatcher watcher;
    for (const THostileText& hostile : HostileTexts(Watched)) {
        const QString& text = hostile.Text;
        const struct {
            const char* Name;
            std::function<void()> Show;
        } prompts[] = {
            {"question", [&] { QtPrompts->Confirm(Form.get(), text); }},
            {"question with No the default", [&] { QtPrompts->ConfirmDefault(Form.get(), text, IMainFormPrompts::paNo); }},
            {"warning", [&] { QtPrompts->Warning(Form.get(), text, false); }},
            {"information", [&] { QtPrompts->Information(Form.get(), text); }},
            {"error", [&] { QtPrompts->Error(Form.get(), text, text); }},
            {"error that asks", [&] { QtPrompts->ErrorConfirm(Form.get(), text, text); }},
            {"changed elsewhere", [&] { QtPrompts->ChangedElsewhere(Form.get(), text); }},
            {"a box of its own", [&] {
                 CreatePlainMessageBox(QMessageBox::Question, text, text + QStringLiteral("\rsecond line"), QMessageBox::Ok, Form.get())->exec();
             }},
        };
        for (const auto& prompt : prompts) {
            const size_t since = watcher.Boxes.size();
            prompt.Show();
            ExpectBoxesShowed(watcher, since, text, std::string(hostile.Name) + ", " + prompt.Name);
        }
        // A carriage return alone breaks the line, as the prompts' texts use it.
        EXPECT_TRUE(watcher.Boxes.back().Text.endsWith(text + QStringLiteral("\nsecond line")));
        // A tool tip takes text that looks like markup as markup: the helper's text shows the characters.
        QString shown;
        EXPECT_TRUE(HoldsOnlyText(PlainToolTip(text), &shown)) << hostile.Name;
        EXPECT_EQ(Visible(shown), Visible(text)) << hostile.Name;
        QAction action;
        SetPlainActionText(&action, QStringLiteral("&Undo ") + text);
        EXPECT_TRUE(HoldsOnlyText(action.toolTip(), &shown)) << hostile.Name;
        EXPECT_EQ(Visible(shown), Visible(QStringLiteral("Undo ") + text)) << hostile.Name;
        // A road that read the file would read /dev/zero next, for ever.
        if (HasFailure()) break;
    }
    EXPECT_FALSE(watch.Opened());
}

// A script naming the text as an include or a resource file: the compile refuses it and the error box
// names it as typed.
TEST_F(PlainTextRoadsWindow, TheCompilesErrorNamesTheFileAsTyped)
{
    TOpenWatch watch(Watched);
    ASSERT_TRUE(watch.Valid());
    TBoxWatcher watcher;
    for (THostileText hostile : HostileTexts(Watched)) {
        // A quoted name holds no quotes; markup reads its attributes without them all the same.
        hostile.Text.remove(QLatin1Char('"'));
        for (const char* statement : {"#include \"%1\"\r\n", "1 BITMAP \"%1\"\r\n", "1 RCDATA \"%1\"\r\n"}) {
            const std::string road = std::string(hostile.Name) + ", " + statement;
            const QString script = Dir.filePath(QStringLiteral("hostile.rc"));
            QFile file(script);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QString::fromLatin1(statement).arg(hostile.Text).toUtf8());
            file.close();
            const size_t since = watcher.Boxes.size();
            Prompts->Errors.clear();
            try {
                Open(script);
            } catch (const Exception& e) {
                Prompts->Error(Form.get(), QStringLiteral("Application Error"), e.Message());
            }
            Settle();
            ExpectBoxesShowed(watcher, since, hostile.Text, road);
            ExpectEveryLabelShowsCharacters(road);
        }
        // A road that read the file would read /dev/zero next, for ever.
        if (HasFailure()) break;
    }
    EXPECT_FALSE(watch.Opened());
}

// A menu whose popup caption is the text: the menu shows, and the question before deleting the popup and
// every entry below it names the caption as typed; Cancel keeps the menu.
TEST_F(PlainTextRoadsWindow, TheDeleteQuestionNamesAMenuCaptionAsTyped)
{
    TOpenWatch watch(Watched);
    ASSERT_TRUE(watch.Valid());
    TBoxWatcher watcher;
    for (const THostileText& hostile : HostileTexts(Watched)) {
        const QString path = Dir.filePath(QStringLiteral("menu.res"));
        {
            TResourceModule module;
            auto* menu = new TMenuResourceItem(Ord(1));
            TResourceMenuItem* popup = menu->Items()->Add();
            popup->SetCaption(hostile.Text);
            TResourceMenuItem* open = popup->Items()->Add();
            open->SetCaption(QStringLiteral("&Open"));
            // A command without an ID is not written.
            open->ID()->SetOrdinalValue(100);
            module.Items()->Add(menu);
            module.SaveToFile(path);
        }
        Open(path);
        TMenuResourceItem* menu = FirstItem<TMenuResourceItem>();
        ASSERT_NE(menu, nullptr);
        IResourceItemEditorPtr editor = EditInWindow(*Form, menu);
        auto* frame = editor ? dynamic_cast<TFrameAtelierMenu*>(editor->GetControl()) : nullptr;
        ASSERT_NE(frame, nullptr);
        TMenuResourceItemView* view = frame->GetView();
        ExpectEveryLabelShowsCharacters(hostile.Name);
        EXPECT_FALSE(Form->grab().isNull());
        view->Controller()->Select((*view->ActionManager()->Items())[0]);
        const size_t since = watcher.Boxes.size();
        QTest::keyClick(view->ActionMainMenuBar, Qt::Key_Delete);
        Settle();
        // A caption is kept to what a menu holds; the question names it as kept.
        const QString caption = menu->Items()->Items(0)->Caption();
        EXPECT_TRUE(hostile.Text.startsWith(caption)) << hostile.Name;
        ExpectBoxesShowed(watcher, since, QStringLiteral("Delete \"%1\" and every entry below it?").arg(caption), hostile.Name);
        EXPECT_EQ(menu->Items()->Count(), 1) << hostile.Name;
        // A road that read the file would read /dev/zero next, for ever.
        if (HasFailure()) break;
    }
    EXPECT_FALSE(watch.Opened());
}

// A dialog whose caption, resource name and controls of every class carry the text (as much of it as a
// template holds: 4,096 characters a string): the designer, the Test mode window and the tool tip of the
// item's row show it as characters. The controls made from the whole text show it too.
TEST_F(PlainTextRoadsWindow, ADialogsCaptionNameAndControlTextsShowAsCharacters)
{
    TOpenWatch watch(Watched);
    ASSERT_TRUE(watch.Valid());
    TBoxWatcher watcher;
    for (const THostileText& hostile : HostileTexts(Watched)) {
        const QString text = hostile.Text.left(4096);
        const QString path = Dir.filePath(QStringLiteral("dialog.res"));
        {
            TResourceModule module;
            auto* dialog = new TDialogResourceItem(TResourceIdent(text.left(200).toUpper()));
            dialog->SetStyle(0x80C800C8);
            dialog->SetCaption(text);
            dialog->Font()->SetName(QStringLiteral("MS Shell Dlg"));
            dialog->Font()->SetSize(8);
            dialog->SetWidth(400);
            dialog->SetHeight(300);
            int row = 0;
            for (const auto& control : ControlClasses) {
                TDialogResourceItemControl* item = dialog->Items()->Add();
                item->SetControlClassName(QString::fromLatin1(control.ClassName));
                item->SetStyle(WS_CHILD | WS_VISIBLE | control.Style);
                item->SetLeft(uint16_t(4 + (row % 4) * 98));
                item->SetTop(uint16_t(4 + (row / 4) * 40));
                item->SetWidth(94);
                item->SetHeight(36);
                item->ID()->SetOrdinalValue(uint16_t(1000 + row++));
                item->SetText(text);
            }
            module.Items()->Add(dialog);
            module.SaveToFile(path);
        }
        Open(path);
        auto* dialog = FirstItem<TDialogResourceItem>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(dialog->Items()->Count(), int(std::size(ControlClasses)));
        IResourceItemEditorPtr editor = EditInWindow(*Form, dialog);
        auto* frame = editor ? dynamic_cast<TFrameAtelierDialog*>(editor->GetControl()) : nullptr;
        ASSERT_NE(frame, nullptr);
        ExpectEveryLabelShowsCharacters(std::string(hostile.Name) + ", designer");
        EXPECT_FALSE(Form->grab().isNull());
        // The texts the controls keep are the file's, character for character.
        int shown = 0;
        for (QWidget* widget : frame->DialogForm()->findChildren<QWidget*>()) {
            if (auto* button = qobject_cast<QAbstractButton*>(widget); button && button->text() == text) ++shown;
            if (auto* box = qobject_cast<QGroupBox*>(widget); box && box->title() == text) ++shown;
            if (auto* label = qobject_cast<QLabel*>(widget); label && label->text() == text) ++shown;
        }
        EXPECT_GE(shown, 8) << hostile.Name; // the buttons, the group box and the status bar at least

        frame->SetDesignerMode(dmTest);
        Settle();
        QDialog* test = frame->TestDialog();
        ASSERT_NE(test, nullptr) << hostile.Name;
        EXPECT_EQ(test->windowTitle(), text);
        EXPECT_FALSE(test->grab().isNull());
        ExpectEveryLabelShowsCharacters(std::string(hostile.Name) + ", Test mode");
        frame->SetDesignerMode(dmSelect);
        Settle();

        // The tool tip of a row that names the item.
        TResourceItemStrip strip;
        strip.SetItems({dialog});
        strip.resize(200, 300);
        strip.show();
        Settle();
        ASSERT_EQ(strip.Count(), 1);
        const QPoint at = strip.RowRect(0).center();
        QHelpEvent help(QEvent::ToolTip, at, strip.viewport()->mapToGlobal(at));
        QApplication::sendEvent(strip.viewport(), &help);
        Settle();
        ExpectEveryLabelShowsCharacters(std::string(hostile.Name) + ", tool tip");

        // The whole text, in every control class, designed and tried.
        for (const auto& control : ControlClasses)
            for (const TDialogControlMode mode : {dcmDesign, dcmTest}) {
                TDialogControlTemplate item;
                item.ClassName = QString::fromLatin1(control.ClassName);
                item.Style = WS_CHILD | WS_VISIBLE | control.Style;
                item.Text = hostile.Text;
                item.Rect = QRect(0, 0, 150, 60);
                item.Mode = mode;
                std::unique_ptr<QWidget> widget(CreateDialogControl(item));
                widget->show();
                EXPECT_FALSE(widget->grab().isNull());
                QList<QLabel*> labels = widget->findChildren<QLabel*>();
                if (auto* self = qobject_cast<QLabel*>(widget.get())) labels << self;
                for (QLabel* label : labels) EXPECT_TRUE(ShowsCharacters(*label)) << hostile.Name << ", " << control.ClassName;
            }
        // A road that read the file would read /dev/zero next, for ever.
        if (HasFailure()) break;
    }
    EXPECT_FALSE(watch.Opened());
    EXPECT_TRUE(watcher.Boxes.empty());
}

} // namespace plain_text_roads_window_test
