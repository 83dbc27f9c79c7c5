#pragma once

// What the three parts of the viewer (gallery, gestures, commands) share; no other file
// includes this.

#include "Controls/ImageViewer/ImageViewer.h"

#include <QEasingCurve>
#include <QPointer>

namespace Veltora::Controls::ViewerDetail {

// The gallery state every viewer shares: only one is open at a time.
struct Shared
{
    QString content;
    QString currenturi;
    QList<Data::Photo> photos;
    QPointer<ImageViewerModel> model;
    int count = 0;
    int currentind = 0;
    bool isViewerLoaded = false;
    QPointer<CustomPanAndZoomImage> currentimage;
    QPointer<SwipeableSplitView> splitView;
    QPointer<QQuickItem> topBar;
    ImageViewer::SavePicker savePicker;
};

Shared &S();

inline const QEasingCurve kCubicOut{QEasingCurve::OutCubic};

bool isMobile();

} // namespace Veltora::Controls::ViewerDetail
