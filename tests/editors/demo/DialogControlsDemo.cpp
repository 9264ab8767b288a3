// One live dialog control of every class, each under its name, for looking at them under X. Arguments:
// the seconds to stay open (0: until closed) and, optionally, a file to save a grab of the window in.
#include "editors/koDialogControlFactory.h"
#include "editors/koDialogUnits.h"
#include "model/koResources.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// One cell of the grid: the title is shown above the control, and the class name, styles and text
// are handed to the control template. Size is in dialog units and is turned into pixels with the
// base units of the dialog font.
struct TSample {
    const char* Title;
    QString ClassName;
    uint32_t Style;
    uint32_t ExStyle;
    const char* Text;
    QSize Size; // dialog units
};

// Builds the class identifier from an ordinal, the form the predefined classes below take, as
// against the named common-control classes that are given as strings.
QString Ordinal(uint16_t Value) { return TResourceIdent::FromOrdinal(Value); }
} // namespace

int main(int argc, char* argv[])
{
    // The application has to exist before any font, palette or widget is made below.
    QApplication app(argc, argv);
    const QString button = Ordinal(0x80), edit = Ordinal(0x81), stat = Ordinal(0x82), list = Ordinal(0x83);
    const QString scroll = Ordinal(0x84), combo = Ordinal(0x85);
    // These bits are OR-ed into the samples' Style, or into ExStyle for clientEdge, so one class
    // can be shown with and without them.
    const uint32_t border = 0x00800000, vscroll = 0x00200000, clientEdge = 0x200;
    const TSample samples[] = {
        {"PUSHBUTTON", button, 0, 0, "&Push", {50, 14}},
        {"DEFPUSHBUTTON", button, 1, 0, "OK", {50, 14}},
        {"BS_LEFT|BS_TOP|MULTILINE", button, 0x2500, 0, "Left top text that wraps", {60, 24}},
        {"AUTOCHECKBOX", button, 3, 0, "&Check", {60, 10}},
        {"AUTO3STATE", button, 6, 0, "Three state", {60, 10}},
        {"BS_LEFTTEXT", button, 3 | 0x20, 0, "Left text", {60, 10}},
        {"PUSHLIKE", button, 3 | 0x1000, 0, "Push-like", {50, 14}},
        {"AUTORADIOBUTTON", button, 9, 0, "&Radio", {60, 10}},
        {"GROUPBOX", button, 7, 0, "&Group", {70, 30}},
        {"OWNERDRAW", button, 0xB, 0, "", {50, 14}},
        {"SPLITBUTTON", button, 0xC, 0, "Split", {50, 14}},
        {"COMMANDLINK", button, 0xE, 0, "Command link", {70, 24}},
        {"EDITTEXT", edit, 0x80, clientEdge, "Edit text", {60, 14}},
        {"ES_PASSWORD|ES_CENTER", edit, 0x21 | border, 0, "secret", {60, 14}},
        {"ES_MULTILINE", edit, 0x4 | 0x1000, clientEdge, "Multi\nline", {60, 30}},
        {"LTEXT &&", stat, 0, 0, "&Label && more", {60, 10}},
        {"CTEXT NOPREFIX", stat, 0x81, 0, "&Not a mnemonic", {60, 10}},
        {"RTEXT SUNKEN", stat, 0x1002, 0, "Right", {60, 10}},
        {"SS_ENDELLIPSIS", stat, 0x4000, 0, "A long text that does not fit at all", {60, 10}},
        {"ICON", stat, 3, 0, "1", {20, 20}},
        {"BITMAP", stat, 0xE, 0, "2", {40, 20}},
        {"BLACKRECT", stat, 4, 0, "", {30, 14}},
        {"GRAYFRAME", stat, 8, 0, "", {30, 14}},
        {"ETCHEDHORZ", stat, 0x10, 0, "", {60, 2}},
        {"ETCHEDFRAME", stat, 0x12, 0, "", {40, 20}},
        {"LISTBOX", list, border | vscroll | 0x1000, 0, "", {60, 30}},
        {"SCROLLBAR horz", scroll, 0, 0, "", {60, 10}},
        {"SCROLLBAR vert", scroll, 1, 0, "", {10, 30}},
        {"SIZEBOX", scroll, 8, 0, "", {10, 10}},
        {"CBS_SIMPLE", combo, 1, 0, "", {60, 40}},
        {"CBS_DROPDOWN", combo, 2, 0, "", {60, 40}},
        {"CBS_DROPDOWNLIST", combo, 3, 0, "", {60, 40}},
        {"SysListView32 report", QStringLiteral("SysListView32"), 1, clientEdge, "", {70, 30}},
        {"SysListView32 icon", QStringLiteral("SysListView32"), 0, clientEdge, "", {70, 30}},
        {"SysTreeView32", QStringLiteral("SysTreeView32"), 0, clientEdge, "", {70, 30}},
        {"msctls_updown32", QStringLiteral("msctls_updown32"), 0, 0, "", {10, 14}},
        {"updown UDS_HORZ", QStringLiteral("msctls_updown32"), 0x40, 0, "", {20, 10}},
        {"msctls_progress32", QStringLiteral("msctls_progress32"), border, 0, "", {60, 10}},
        {"msctls_trackbar32", QStringLiteral("msctls_trackbar32"), 1, 0, "", {70, 16}},
        {"trackbar vert both", QStringLiteral("msctls_trackbar32"), 2 | 8 | 1, 0, "", {20, 40}},
        {"SysTabControl32", QStringLiteral("SysTabControl32"), 0, 0, "", {70, 40}},
        {"SysAnimate32", QStringLiteral("SysAnimate32"), border, 0, "", {40, 20}},
        {"SysDateTimePick32", QStringLiteral("SysDateTimePick32"), 0, 0, "", {70, 14}},
        {"DTS_TIMEFORMAT", QStringLiteral("SysDateTimePick32"), 9, 0, "", {70, 14}},
        {"SysLink", QStringLiteral("SysLink"), 0, 0, "See <a href=\"x\">the link</a> <b>here</b>", {80, 10}},
        {"SysHeader32", QStringLiteral("SysHeader32"), 0, 0, "", {70, 12}},
        {"msctls_hotkey32", QStringLiteral("msctls_hotkey32"), 0, clientEdge, "", {60, 14}},
        {"SysMonthCal32", QStringLiteral("SysMonthCal32"), 0, 0, "", {130, 90}},
        {"RICHEDIT50W", QStringLiteral("RICHEDIT50W"), 4, clientEdge, "Rich edit", {70, 30}},
        {"msctls_statusbar32", QStringLiteral("msctls_statusbar32"), 0x100, 0, "Ready", {80, 12}},
        {"SysIPAddress32", QStringLiteral("SysIPAddress32"), 0, clientEdge, "", {70, 14}},
        {"ComboBoxEx32", QStringLiteral("ComboBoxEx32"), 3, 0, "", {60, 40}},
        {"ToolbarWindow32", QStringLiteral("ToolbarWindow32"), 0, 0, "Tools", {70, 20}},
        {"WS_DISABLED", button, 0x08000000, 0, "Disabled", {50, 14}},
        {"no WS_VISIBLE", button, 0, 0, "Hidden", {50, 14}},
    };

    // The base units come from the font the window uses, so every sample's dialog-unit size scales
    // with that font, as a real dialog's controls would.
    const QFont font = DialogFont(QStringLiteral("MS Shell Dlg"), 8);
    const TDialogBaseUnits units = CalcDialogBaseUnits(font);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Dialog controls"));
    window.setFont(font);
    window.setAutoFillBackground(true);
    // Without autofill the palette's window colour would not be painted behind the cells.
    window.setPalette(ClassicDialogPalette());
    auto* grid = new QGridLayout(&window);
    const int columns = 6;
    int index = 0;
    for (const TSample& sample : samples) {
        auto* cell = new QWidget;
        auto* layout = new QVBoxLayout(cell);
        layout->setContentsMargins(2, 2, 2, 2);
        auto* title = new QLabel(QLatin1String(sample.Title));
        title->setStyleSheet(QStringLiteral("color: #005"));
        layout->addWidget(title);
        auto* surface = new QWidget;
        const QSize size = DialogUnitsToPixels(sample.Size, units);
        // The surface is 8 pixels larger each way and the control sits at (4, 4), which leaves a
        // 4-pixel margin all round. For example, a control of 100×28 pixels gets a 108×36 surface.
        surface->setFixedSize(size + QSize(8, 8));
        layout->addWidget(surface);
        layout->addStretch();
        TDialogControlTemplate control;
        control.ClassName = sample.ClassName;
        // WS_CHILD is always added. WS_VISIBLE is added for every sample except the one titled "no
        // WS_VISIBLE", whose cell therefore shows an empty surface. The WS_DISABLED sample carries
        // its bit in its own Style.
        control.Style = sample.Style | WS_CHILD | (QLatin1String(sample.Title) == QLatin1String("no WS_VISIBLE") ? 0 : WS_VISIBLE);
        control.ExStyle = sample.ExStyle;
        control.Text = QString::fromUtf8(sample.Text);
        // The rectangle is in pixels relative to the surface, not in dialog units.
        control.Rect = QRect(QPoint(4, 4), size);
        CreateDialogControl(control, surface);
        // Cells fill rows of six in order. For example, index 13 goes to row 2 (13 / 6), column 1
        // (13 % 6).
        grid->addWidget(cell, index / columns, index % columns, Qt::AlignTop | Qt::AlignLeft);
        ++index;
    }
    window.show();

    // A missing or non-numeric first argument gives 0, and the window then stays open until it is
    // closed.
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 0;
    const QString grabFile = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (seconds > 0)
        QTimer::singleShot(seconds * 1000, &app, [&] {
            if (!grabFile.isEmpty()) window.grab().save(grabFile);
            app.quit();
        });
    return app.exec();
}
