// Dialog templates built field by field for tests that read modules made in memory.
#pragma once

#include "../platform/ByteBuilder.h"

#include <QByteArray>
#include <QString>

// Its own names: the test files of a folder compile together, some with helpers of the same names.
namespace dialog_template_building {

inline void AddText(QByteArray& d, const QString& text)
{
    for (const QChar ch : text) Add16(d, ch.unicode());
    Add16(d, 0);
}

// A standard template captioned Caption with Controls buttons captioned "Button <i>", each RowStep dialog
// units below the one before.
inline QByteArray DialogTemplate(const QString& Caption, int Controls, int RowStep)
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
        for (int v : {4, 4 + RowStep * i, 50, 14}) Add16(d, uint16_t(v));
        Add16(d, uint16_t(1000 + i));
        Add16(d, 0xFFFF);
        Add16(d, 0x0080); // button
        AddText(d, QStringLiteral("Button %1").arg(i));
        Add16(d, 0); // no creation data
    }
    return d;
}

} // namespace dialog_template_building
