// A person's use of the Frames pane's list: a click on a row where it shows, and what a row shows.
#pragma once

#include "shell/ResourceItemStrip.h"
#include "shell/koAtelierFrame.h"
#include "shell/koTreeView.h"
#include "views/koResourceViewGraphics.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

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

// A RES file holding one GIF (resource 1, US English) under the type named GIF, as resource compilers write it.
inline void WriteGifResFile(const QString& Name, const QByteArray& Gif)
{
    QByteArray res;
    QDataStream out(&res, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint32(0) << quint32(32) << quint16(0xFFFF) << quint16(0) << quint16(0xFFFF) << quint16(0) << quint32(0)
        << quint16(0) << quint16(0) << quint32(0) << quint32(0);
    // The type's name in UTF-16 with its terminator: the header is 36 bytes, a multiple of 4.
    out << quint32(Gif.size()) << quint32(36) << quint16('G') << quint16('I') << quint16('F') << quint16(0)
        << quint16(0xFFFF) << quint16(1) << quint32(0) << quint16(0x1030) << quint16(0x409) << quint32(0) << quint32(0);
    out.writeRawData(Gif.constData(), int(Gif.size()));
    out.writeRawData("\0\0\0", int((4 - Gif.size() % 4) % 4));
    QFile file(Name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(res);
}

// Chooses the item's node in the workspace's tree with a click, as a person does, and lets the choice apply.
inline void ChooseInTree(TFrameAtelier* Atelier, TCustomResourceItem* Item)
{
    TTreeView* tree = Atelier->TreeViewResources();
    QTreeWidgetItem* node = Atelier->FindItemNode(Item);
    ASSERT_NE(node, nullptr);
    for (QTreeWidgetItem* parent = node->parent(); parent; parent = parent->parent()) parent->setExpanded(true);
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    if (Atelier->SelectPending()) Atelier->TimerSelectTimer();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// The window's preview as painted, once it has read its picture.
inline QImage ShownPreview(QWidget* Window)
{
    for (auto* view : Window->findChildren<TGraphicResourceItemView*>())
        if (view->isVisible()) {
            EXPECT_TRUE(QTest::qWaitFor([view] { return !view->Reading(); }, 60000));
            for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
            for (auto* box : view->findChildren<TGraphicPaintBox*>())
                if (box->Primary() && box->isVisible()) return box->grab().toImage();
        }
    ADD_FAILURE() << "no preview shows";
    return {};
}
