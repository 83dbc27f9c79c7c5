#pragma once

#include <QObject>

namespace Veltora::Test {

// What the shell asks of the shared picture viewer: its open flag, its two events, hide and
// leaving full screen; it counts the calls.
class StandInViewer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool IsOpen MEMBER IsOpen)
public:
    bool IsOpen = false;
    int hidden = 0;
    int leftFullScreen = 0;
    Q_INVOKABLE void Hide()
    {
        ++hidden;
        IsOpen = false;
        emit ImageViewerUnloaded();
    }
    Q_INVOKABLE void ExitFS() { ++leftFullScreen; }
    void open()
    {
        IsOpen = true;
        emit ImageViewerLoaded();
    }
signals:
    void ImageViewerLoaded();
    void ImageViewerUnloaded();
};

} // namespace Veltora::Test
