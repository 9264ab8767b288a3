// A small icon file for tests that need one beside a script.
#pragma once

#include "ByteBuilder.h"

#include <QByteArray>

// A 16x16 icon of 32 bits per pixel.
inline QByteArray IconFile()
{
    QByteArray image;
    for (uint32_t v : {40u, 16u, 32u}) Add32(image, v);
    Add16(image, 1);
    Add16(image, 32);
    for (int i = 0; i < 6; ++i) Add32(image, 0);
    for (int i = 0; i < 16 * 16; ++i) Add32(image, 0xFF000000u | uint32_t(i * 0x010203));
    image += QByteArray(16 * 4, '\0');
    QByteArray file;
    for (uint16_t v : {0, 1, 1}) Add16(file, v);
    file += QByteArray("\x10\x10\x00\x00", 4);
    Add16(file, 1);
    Add16(file, 32);
    Add32(file, uint32_t(image.size()));
    Add32(file, 22);
    return file + image;
}
