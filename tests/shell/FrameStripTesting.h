// A person's use of the Frames pane's list: a click on a row where it shows, and what a row shows.
#pragma once

#include "shell/ResourceItemStrip.h"

#include <QImage>
#include <QScrollBar>
#include <QTest>

// Brings the row into sight and clicks it on the list's viewport, at the row's place.
inline void ClickFrameRow(TResourceItemStrip* Strip, int Row, Qt::MouseButton Button = Qt::LeftButton)
{
    Strip->ScrollToRow(Row);
    QTest::mouseClick(Strip->viewport(), Button, Qt::NoModifier, Strip->RowRect(Row).center());
}

// The row as painted, once the thumbnails in sight are drawn.
inline QImage PaintedFrameRow(TResourceItemStrip* Strip, int Row)
{
    Strip->ScrollToRow(Row);
    Strip->viewport()->grab();
    QTest::qWaitFor([Strip] { return !Strip->ThumbnailsPending(); }, 60000);
    return Strip->viewport()->grab(Strip->RowRect(Row)).toImage();
}
