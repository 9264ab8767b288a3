// Text from a file on every road that shows such text: the message box of every prompt, labels, tool
// tips, actions, and the dialog designer's controls of every class in both modes. Each shows the text
// as its characters: no markup is read, so nothing the text names is loaded (a device would never end,
// a pipe never answer) and no nesting is laid out. Hangs show as time-outs.
#include "FuzzCommon.h"

#include "editors/koDialogControlFactory.h"
#include "shell/PlainText.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>

#include <memory>

namespace {

void InitializeWidgets()
{
    static std::unique_ptr<QApplication> application = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QApplication>(argc, argv);
    }();
}

// The characters that are not white space, in order: what a reader sees whatever the line breaks.
QString Visible(const QString& Text)
{
    QString out;
    for (QChar c : Text)
        if (!c.isSpace() && c != QChar(0x2028) && c != QChar(0x2029)) out += c;
    return out;
}

// Rich text that Qt would show: it must hold nothing but text (no picture, table, list or frame) and
// show Expected's characters.
void CheckMarkupShowsCharacters(const QString& Markup, const QString& Expected, const char* Road)
{
    QTextDocument document;
    document.setHtml(Markup);
    if (!document.rootFrame()->childFrames().isEmpty()) FuzzFinding(QStringLiteral("%1 lays out a table or frame").arg(QLatin1String(Road)));
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.textList()) FuzzFinding(QStringLiteral("%1 lays out a list").arg(QLatin1String(Road)));
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) FuzzFinding(QStringLiteral("%1 loads a picture").arg(QLatin1String(Road)));
    }
    if (Visible(document.toPlainText()) != Visible(Expected))
        FuzzFinding(QStringLiteral("%1 does not show the text's characters").arg(QLatin1String(Road)));
}

// Every label in Widget: plain, or (the link control) markup that holds only text.
void CheckLabels(QWidget& Widget, const QString& Text, const char* Road)
{
    QList<QLabel*> labels = Widget.findChildren<QLabel*>();
    if (auto* self = qobject_cast<QLabel*>(&Widget)) labels << self;
    for (QLabel* label : labels) {
        if (label->textFormat() == Qt::PlainText) continue;
        if (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text())) continue;
        if (label->textFormat() != Qt::RichText)
            FuzzFinding(QStringLiteral("%1 shows text in automatic format").arg(QLatin1String(Road)));
        CheckMarkupShowsCharacters(label->text(), Text, Road);
    }
}

void Paint(QWidget& Widget)
{
    QImage image(64, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    Widget.resize(Widget.sizeHint().boundedTo(QSize(400, 200)));
    Widget.render(&image);
}

// An action's text as its menu shows it: "&x" marks x as the mnemonic, "&&" shows one ampersand.
QString WithoutMnemonics(const QString& Text)
{
    QString out;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (Text[i] == QLatin1Char('&') && ++i >= Text.size()) break;
        out += Text[i];
    }
    return out;
}

const QRegularExpression Anchor(QStringLiteral("<a(\\s[^>]*)?>|</a>"), QRegularExpression::CaseInsensitiveOption);

struct TControlClass {
    const char* ClassName;
    uint32_t Style;
};

// A control of each window class that shows a text, and of each button and static style that does.
const TControlClass Classes[] = {
    {"Button", 0x0},       {"Button", 0x1},        {"Button", 0x2},       {"Button", 0x4},
    {"Button", 0x7},       {"Button", 0x9},        {"Button", 0xC},       {"Button", 0xE},
    {"Static", 0x0},       {"Static", 0x1},        {"Static", 0xB},       {"Edit", 0x0},
    {"Edit", 0x4},         {"ListBox", 0x1},       {"ComboBox", 0x2},     {"SysListView32", 0x1},
    {"SysTreeView32", 0x3}, {"SysTabControl32", 0}, {"SysLink", 0},        {"msctls_statusbar32", 0x100},
    {"SysHeader32", 0},    {"RichEdit20W", 0x4},   {"RICHEDIT50W", 0x4},  {"ComboBoxEx32", 0x2},
    {"SysDateTimePick32", 0}, {"msctls_hotkey32", 0}, {"SysIPAddress32", 0}, {"NoSuchClass", 0},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InitializeWidgets();
    const QByteArray bytes = FuzzBytes(data, size);
    // Names and captions come as UTF-16 in modules and as ANSI or UTF-8 in scripts: either reading.
    const QString text = size % 2 == 0 && size > 0 && bytes.startsWith("\xFF\xFE")
                             ? QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2)
                             : QString::fromUtf8(bytes);
    FuzzRun([&] {
        // The box of every prompt, question and error.
        const auto box = CreatePlainMessageBox(QMessageBox::Warning, text, text, QMessageBox::Ok | QMessageBox::Cancel, nullptr);
        CheckLabels(*box, QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')), "a message box");
        Paint(*box);

        std::unique_ptr<QLabel> label(CreatePlainLabel(text));
        if (label->text() != text) FuzzFinding(QStringLiteral("a plain label changed its text"));
        CheckLabels(*label, text, "a plain label");
        Paint(*label);

        // A tool tip is a label that takes text that might be markup as markup.
        const QString tip = PlainToolTip(text);
        if (Qt::mightBeRichText(tip)) CheckMarkupShowsCharacters(tip, text, "a tool tip");
        QAction action;
        SetPlainActionText(&action, text);
        if (Qt::mightBeRichText(action.toolTip())) CheckMarkupShowsCharacters(action.toolTip(), WithoutMnemonics(text), "an action's tool tip");

        for (const TControlClass& control : Classes)
            for (const TDialogControlMode mode : {dcmDesign, dcmTest}) {
                TDialogControlTemplate item;
                item.ClassName = QString::fromLatin1(control.ClassName);
                item.Style = WS_CHILD | WS_VISIBLE | control.Style;
                item.Text = text;
                item.Rect = QRect(0, 0, 60, 20);
                item.Mode = mode;
                std::unique_ptr<QWidget> widget(CreateDialogControl(item));
                // A link control keeps <a> and </a> as its links: the rest shows as typed.
                const bool link = item.ClassName == QLatin1String("SysLink");
                CheckLabels(*widget, link ? QString(text).remove(Anchor) : text, control.ClassName);
                Paint(*widget);
            }
    });
    return 0;
}
