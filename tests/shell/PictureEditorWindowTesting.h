// The bitmap editor docked in the main window, driven as a person does: an item opened in it, a pixel
// painted with the pencil through the window's handle, a key pressed where the focus is.
#pragma once

#include "MainWindowTesting.h"
#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorView.h"
#include "editors/koAtelierBitmap.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

// Item opened in the window's editor, its picture read (within WaitMs) and shown at Magnification.
inline TFrameAtelierBitmap* OpenInPictureEditor(TFormMain& Form, TCustomResourceItem* Item, int Magnification, int WaitMs)
{
    IResourceItemEditorPtr opened = EditInWindow(Form, Item);
    auto* frame = opened ? dynamic_cast<TFrameAtelierBitmap*>(opened->GetControl()) : nullptr;
    EXPECT_NE(frame, nullptr);
    if (!frame) return nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frame->Loading(); }, WaitMs));
    Settle();
    frame->Editor()->SetMagnification(Magnification);
    Settle();
    return frame;
}

// Where the centre of an image pixel shows, in the window's coordinates.
inline QPoint PixelInWindow(const TFormMain& Form, TBitmapEditor* Editor, QPoint Pixel)
{
    const QPoint corner = Editor->Image()->BitmapToControl(Pixel);
    const QPoint next = Editor->Image()->BitmapToControl(Pixel + QPoint(1, 1));
    return Form.mapFromGlobal(Editor->Image()->viewport()->mapToGlobal((corner + next) / 2));
}

// A pencil click of Colour on an image pixel, through the window's handle; the pixel shows the colour after.
inline void PaintPixel(TFormMain& Form, TBitmapEditor* Editor, QPoint Pixel, TColor32 Colour)
{
    Editor->SetColorPrimary(Colour);
    QTest::mouseClick(Form.windowHandle(), Qt::LeftButton, {}, PixelInWindow(Form, Editor, Pixel));
    Settle();
    EXPECT_EQ(Editor->GetBuffer().Pixel(Pixel.x(), Pixel.y()), Colour) << "the click painted another pixel";
}

// A key pressed where the focus is, the window let run after.
inline void PressKey(int Key, Qt::KeyboardModifiers Modifiers)
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key(Key), Modifiers);
    Settle();
}
