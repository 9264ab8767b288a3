/*
 * Builds a resource script, its resource.h and an icon in a folder from the counts in
 * TWizardSizes, and returns the script's path with the symbol count and one string ID.
 * WriteWizardScript writes the icon first, then the header's symbols in separate numeric ranges,
 * then the script text once per language, then the header and script files. The dialog, menu and
 * string loops in the script step through the same ranges and constants as the header, so each
 * name the script uses is one the header defines. The helpers in wizard format the defines, the
 * banners and the icon bytes.
 */
#pragma once
// A desktop application's script as a resource designer writes it: resource.h with every symbol (and the
// next-value block), the system header through TEXTINCLUDE 2, one LANGUAGE section per language (the
// first holds every resource; the others translate dialogs, menus and strings), DIALOGEX of every
// control kind, MENU with popups and separators, ACCELERATORS, STRINGTABLE blocks of 16 IDs, an icon
// kept in a file beside the script, and a VERSIONINFO per language.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// Languages is clamped to 1 or 2 when the script is written, so 0 still gives English and 3 gives
// two languages. SystemHeader is included in quotes inside the TEXTINCLUDE block, or in angle
// brackets without it.
struct TWizardSizes {
    int Dialogs = 150;          // each of 16 named controls, a static text and a group box, OK and Cancel
    int Menus = 10;             // each of 5 popups of 10 commands, and accelerators for 20 of them
    int Strings = 500;
    int Languages = 1;          // 1 or 2 (the second is German)
    bool TextIncludes = false;  // the designer's TEXTINCLUDE resources and APSTUDIO sections
    QByteArray SystemHeader = "windows.h";
};

// Symbols counts only the names added through the define lambda, so IDC_STATIC and the _APS_NEXT
// values are left out. With the default sizes it is 1 + 150 + 2400 + 10 + 500 + 500 = 3561, and
// StringID is 40250.
struct TWizardScript {
    QString Script;     // the script's path
    int Symbols = 0;    // #defines in resource.h
    int StringID = 0;   // a string of the first language in the middle of the tables
};

namespace wizard {

inline QByteArray Number(int Value) { return QByteArray::number(Value); }

// "#define NAME" padded to the column the designer aligns values on.
inline QByteArray Define(const QByteArray& Name, int Value)
{
    QByteArray line = "#define " + Name;
    // Pads to 40 characters with at least one space: "#define IDI_APP" has 15 characters, so 25
    // spaces follow it. Names of 39 characters or more get a single space.
    line += QByteArray(qMax(1, 40 - int(line.size())), ' ');
    return line + Number(Value) + "\n";
}

inline bool Write(const QString& Path, const QByteArray& Bytes)
{
    QFile file(Path);
    // True only when the file opens and every byte is written. WriteOnly on a QFile truncates an
    // existing file.
    return file.open(QIODevice::WriteOnly) && file.write(Bytes) == Bytes.size();
}

// A 16 x 16 icon of 32 bits.
inline QByteArray IconFile()
{
    QByteArray f("\0\0\1\0\1\0\x10\x10\0\0\1\0\x20\0", 14);
    // 40 + 1024 + 64 = 1128 bytes, all zero except the fields set below.
    QByteArray image(40 + 16 * 16 * 4 + 64, '\0');
    image[0] = 40;
    image[4] = 16;
    image[8] = 32;
    image[12] = 1;
    image[14] = 32;
    // Appends two 32-bit values low byte first; the first is the image's size, 1128.
    for (int v : {int(image.size()), 22})
        for (int i = 0; i < 4; ++i) f.append(char((v >> (8 * i)) & 0xFF));
    return f + image;
}

inline QByteArray Banner(const QByteArray& Text)
{
    return "/////////////////////////////////////////////////////////////////////////////\n//\n// " + Text + "\n//\n\n";
}

} // namespace wizard

// Writes app.rc, resource.h and res/app.ico into Folder.
inline TWizardScript WriteWizardScript(const QString& Folder, const TWizardSizes& Sizes)
{
    using namespace wizard;
    // mkpath also creates Folder itself when it is missing.
    QDir().mkpath(Folder + QStringLiteral("/res"));
    Write(Folder + QStringLiteral("/res/app.ico"), IconFile());
    TWizardScript made;
    QByteArray header = "//{{NO_DEPENDENCIES}}\n// Symbols of app.rc.\n//\n";
    auto define = [&](const QByteArray& Name, int Value) {
        header += Define(Name, Value);
        ++made.Symbols;
    };
    define("IDI_APP", 100);
    // Written but not counted in Symbols, because it bypasses the define lambda.
    header += Define("IDC_STATIC", -1);
    // Placeholders: %1 is the control's symbol, %2 its y, %3 its text. Controls take these in turn
    // as c % 8, so each template appears twice in a dialog of 16 controls.
    const char* const controls[] = {
        "    EDITTEXT        %1,50,%2,120,14,ES_AUTOHSCROLL",
        "    COMBOBOX        %1,180,%2,120,60,CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP",
        "    CONTROL         \"%3\",%1,\"Button\",BS_AUTOCHECKBOX | WS_TABSTOP,7,%2,80,10",
        "    CONTROL         \"\",%1,\"msctls_progress32\",WS_BORDER,180,%2,120,10",
        "    LISTBOX         %1,180,%2,120,40,LBS_SORT | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP",
        "    PUSHBUTTON      \"%3\",%1,200,%2,50,14",
        "    AUTORADIOBUTTON \"%3\",%1,100,%2,60,10",
        "    LTEXT           \"%3\",%1,7,%2,40,8",
    };
    // These constants drive both the header's ranges and the script's loops, so a change here
    // keeps the two in step.
    constexpr int ControlsPerDialog = 16, Popups = 5, CommandsPerPopup = 10;
    // Symbols: dialogs from 101, controls from 1000, menus from 20001, commands from 32771, strings from 40001.
    for (int d = 1; d <= Sizes.Dialogs; ++d) define("IDD_DIALOG" + Number(d), 100 + d);
    // Control symbols run on without a break across dialogs: dialog 1 holds 1000 to 1015 and
    // dialog 2 holds 1016 to 1031.
    for (int c = 0; c < Sizes.Dialogs * ControlsPerDialog; ++c) define("IDC_CONTROL" + Number(1000 + c), 1000 + c);
    for (int m = 1; m <= Sizes.Menus; ++m) define("IDR_MENU" + Number(m), 20000 + m);
    for (int c = 0; c < Sizes.Menus * Popups * CommandsPerPopup; ++c) define("ID_COMMAND" + Number(32771 + c), 32771 + c);
    for (int s = 1; s <= Sizes.Strings; ++s) define("IDS_STRING" + Number(s), 40000 + s);
    // This is the middle string: 500 strings give 40250 and 1 string gives 40001. With 0 strings
    // it is 40000, which no define names.
    made.StringID = 40000 + (Sizes.Strings + 1) / 2;
    // Each next value is one past its range. With the defaults the dialogs end at 250, giving 251,
    // the commands end at 33270, giving 33271, and the controls end at 3399, giving 3400.
    header += "\n// Next default values for new objects\n//\n#ifdef APSTUDIO_INVOKED\n#ifndef APSTUDIO_READONLY_SYMBOLS\n" +
              Define("_APS_NEXT_RESOURCE_VALUE", 101 + Sizes.Dialogs) +
              Define("_APS_NEXT_COMMAND_VALUE", 32771 + Sizes.Menus * Popups * CommandsPerPopup) +
              Define("_APS_NEXT_CONTROL_VALUE", 1000 + Sizes.Dialogs * ControlsPerDialog) + Define("_APS_NEXT_SYMED_VALUE", 101) +
              "#endif\n#endif\n";

    QByteArray script = "// Resource script of the application.\n//\n#include \"resource.h\"\n\n";
    if (Sizes.TextIncludes)
        script += "#define APSTUDIO_READONLY_SYMBOLS\n" + Banner("Generated from the TEXTINCLUDE 2 resource.") + "#include \"" +
                  Sizes.SystemHeader + "\"\n\n#undef APSTUDIO_READONLY_SYMBOLS\n\n";
    else
        script += "#include <" + Sizes.SystemHeader + ">\n\n";

    struct TLanguage {
        QByteArray Name, Statement, Word, Block, Translation;
    };
    const TLanguage languages[] = {
        {"English (United States)", "LANG_ENGLISH, SUBLANG_ENGLISH_US", "", "040904b0", "0x409, 1200"},
        {"German (Germany)", "LANG_GERMAN, SUBLANG_GERMAN", " (Deutsch)", "040704b0", "0x407, 1200"},
    };
    for (int l = 0; l < qBound(1, Sizes.Languages, 2); ++l) {
        const TLanguage& language = languages[l];
        // Word is empty for English and " (Deutsch)" for German. It is appended to captions,
        // items, menu texts and strings, so the second language's texts differ from the first.
        const QByteArray word = language.Word;
        script += Banner(language.Name + " resources") + "LANGUAGE " + language.Statement + "\n#pragma code_page(1252)\n\n";
        // Only the first language gets the TEXTINCLUDE blocks, the icon and the accelerators. The
        // second language translates dialogs, menus, version and strings.
        if (l == 0 && Sizes.TextIncludes)
            script += "#ifdef APSTUDIO_INVOKED\n" + Banner("TEXTINCLUDE") +
                      "1 TEXTINCLUDE\nBEGIN\n    \"resource.h\\0\"\nEND\n\n2 TEXTINCLUDE\nBEGIN\n    \"#include \"\"" + Sizes.SystemHeader +
                      "\"\"\\r\\n\"\n    \"\\0\"\nEND\n\n3 TEXTINCLUDE\nBEGIN\n    \"\\r\\n\"\n    \"\\0\"\nEND\n\n#endif    // APSTUDIO_INVOKED\n\n";
        if (l == 0) script += Banner("Icon") + "IDI_APP                 ICON                    \"res/app.ico\"\n\n";

        script += Banner("Dialog");
        // Restarts for each language, so every language's dialogs name the same control symbols in
        // the same order.
        int control = 1000;
        for (int d = 1; d <= Sizes.Dialogs; ++d) {
            script += "IDD_DIALOG" + Number(d) + " DIALOGEX 0, 0, 320, 200\nSTYLE DS_SETFONT | DS_MODALFRAME | DS_FIXEDSYS | WS_POPUP | "
                      "WS_CAPTION | WS_SYSMENU\nCAPTION \"Dialog " + Number(d) + word + "\"\nFONT 8, \"MS Shell Dlg\", 400, 0, 0x1\nBEGIN\n"
                      "    GROUPBOX        \"Options" + word + "\",IDC_STATIC,7,2,306,172\n";
            int y = 12;
            // With y starting at 12 and stepping by 10, the 16 controls sit at y 12 to 162. That
            // keeps them inside the group box, which ends at 174, and above the buttons at 179.
            for (int c = 0; c < ControlsPerDialog; ++c, ++control, y += 10)
                script += QByteArray(controls[c % 8])
                              .replace("%1", QByteArray("IDC_CONTROL" + Number(control)))
                              .replace("%2", Number(y))
                              .replace("%3", QByteArray("Item " + Number(c) + word)) +
                          "\n";
            script += "    DEFPUSHBUTTON   \"OK\",IDOK,209,179,50,14\n    PUSHBUTTON      \"Cancel\",IDCANCEL,263,179,50,14\nEND\n\n";
        }

        script += Banner("Menu");
        int command = 32771;
        for (int m = 1; m <= Sizes.Menus; ++m) {
            script += "IDR_MENU" + Number(m) + " MENU\nBEGIN\n";
            for (int p = 0; p < Popups; ++p) {
                script += "    POPUP \"&Menu " + Number(p) + word + "\"\n    BEGIN\n";
                for (int i = 0; i < CommandsPerPopup; ++i, ++command) {
                    script += "        MENUITEM \"Command " + Number(i) + word + "\\tCtrl+" + Number(i) + "\", ID_COMMAND" + Number(command) + "\n";
                    // A separator follows the fifth command of each popup.
                    if (i == 4) script += "        MENUITEM SEPARATOR\n";
                }
                script += "    END\n";
            }
            script += "END\n\n";
        }

        if (l == 0) {
            script += Banner("Accelerator");
            for (int m = 1; m <= Sizes.Menus; ++m) {
                script += "IDR_MENU" + Number(m) + " ACCELERATORS\nBEGIN\n";
                // Each menu's commands start 50 apart. Keys A to T go to the menu's first 20
                // commands, which are those of its first two popups.
                const int first = 32771 + (m - 1) * Popups * CommandsPerPopup;
                for (int i = 0; i < 20; ++i)
                    script += "    \"" + QByteArray(1, char('A' + i)) + "\",            ID_COMMAND" + Number(first + i) + ",       VIRTKEY, CONTROL, NOINVERT\n";
                script += "END\n\n";
            }
        }

        script += Banner("Version") + "VS_VERSION_INFO VERSIONINFO\n FILEVERSION 1,0,0,1\n PRODUCTVERSION 1,0,0,1\n FILEFLAGSMASK 0x3fL\n"
                  "#ifdef _DEBUG\n FILEFLAGS 0x1L\n#else\n FILEFLAGS 0x0L\n#endif\n FILEOS 0x40004L\n FILETYPE 0x1L\n FILESUBTYPE 0x0L\n"
                  "BEGIN\n    BLOCK \"StringFileInfo\"\n    BEGIN\n        BLOCK \"" + language.Block + "\"\n        BEGIN\n"
                  "            VALUE \"CompanyName\", \"Example" + word + "\"\n            VALUE \"FileDescription\", \"Application\"\n"
                  "            VALUE \"FileVersion\", \"1.0.0.1\"\n            VALUE \"InternalName\", \"app.exe\"\n"
                  "            VALUE \"OriginalFilename\", \"app.exe\"\n            VALUE \"ProductVersion\", \"1.0.0.1\"\n"
                  "        END\n    END\n    BLOCK \"VarFileInfo\"\n    BEGIN\n        VALUE \"Translation\", " + language.Translation +
                  "\n    END\nEND\n\n";

        script += Banner("String Table");
        for (int s = 1; s <= Sizes.Strings; ++s) {
            // A table for each block of 16 IDs, as the designer writes them.
            if (s == 1 || (40000 + s) % 16 == 0) script += "STRINGTABLE\nBEGIN\n";
            script += "    IDS_STRING" + Number(s) + "           \"The text of string " + Number(s) + word + ", as the application shows it\"\n";
            if ((40000 + s) % 16 == 15 || s == Sizes.Strings) script += "END\n\n";
        }
        script += "// end of the " + language.Name + " resources\n\n";
    }
    // The TEXTINCLUDE 3 trailer closes the script only when the TEXTINCLUDE blocks were written.
    if (Sizes.TextIncludes)
        script += "\n#ifndef APSTUDIO_INVOKED\n" + Banner("Generated from the TEXTINCLUDE 3 resource.") +
                  "\n/////////////////////////////////////////////////////////////////////////////\n#endif    // not APSTUDIO_INVOKED\n";
    made.Script = Folder + QStringLiteral("/app.rc");
    // The header and script are written only after both are fully built; the icon was written
    // earlier.
    Write(Folder + QStringLiteral("/resource.h"), header);
    Write(made.Script, script);
    return made;
}
