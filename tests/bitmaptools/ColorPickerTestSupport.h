#pragma once

// Mouse events as the window system delivers them, for the colour picker tests, and a subscriber that
// records the kinds a picker tells.

#include "bitmapeditor/koBitmapEditorColorPicker.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include <vector>

namespace color_picker_test {

inline void Send(QWidget* Widget, QEvent::Type Type, Qt::MouseButton Button, QPoint Pos,
                 Qt::MouseButtons Held = Qt::NoButton)
{
    if (Type == QEvent::MouseButtonPress || Type == QEvent::MouseButtonDblClick) Held |= Button;
    QMouseEvent event(Type, QPointF(Pos), QPointF(Widget->mapToGlobal(Pos)), Button, Held, Qt::NoModifier);
    QCoreApplication::sendEvent(Widget, &event);
}

inline void Click(QWidget* Widget, Qt::MouseButton Button, QPoint Pos)
{
    Send(Widget, QEvent::MouseButtonPress, Button, Pos);
    Send(Widget, QEvent::MouseButtonRelease, Button, Pos);
}

inline void DoubleClick(QWidget* Widget, Qt::MouseButton Button, QPoint Pos)
{
    Click(Widget, Button, Pos);
    Send(Widget, QEvent::MouseButtonDblClick, Button, Pos);
    Send(Widget, QEvent::MouseButtonRelease, Button, Pos);
}

// A drag with the left button through the points, released at the last.
inline void Drag(QWidget* Widget, const std::vector<QPoint>& Points)
{
    Send(Widget, QEvent::MouseButtonPress, Qt::LeftButton, Points.front());
    for (size_t i = 1; i < Points.size(); ++i) Send(Widget, QEvent::MouseMove, Qt::NoButton, Points[i], Qt::LeftButton);
    Send(Widget, QEvent::MouseButtonRelease, Qt::LeftButton, Points.back());
}

struct TKinds : IBitmapEditorColorPickerNotification {
    std::vector<int> Kinds;
    void ColorPickerNotification(IBitmapEditorColorPicker*, uint8_t Kind) override
    {
        if (Kind != cpnSubscribed && Kind != cpnUnsubscribed) Kinds.push_back(Kind);
    }
};

} // namespace color_picker_test
