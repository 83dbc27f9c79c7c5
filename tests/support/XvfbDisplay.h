#pragma once

#include <QByteArray>
#include <sys/types.h>

namespace Veltora::Test {

// An X display of the suite's own (Xvfb on a free number, loopback only), for a suite that must
// draw through a graphics interface: the offscreen platform the other suites use has only Qt's
// software renderer. Made before the application object; the display ends with it.
class XvfbDisplay
{
public:
    XvfbDisplay();
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay &) = delete;
    XvfbDisplay &operator=(const XvfbDisplay &) = delete;

    bool ok() const { return !m_name.isEmpty(); }
    // ":N", for DISPLAY.
    QByteArray name() const { return m_name; }
    // Why there is none, when there is none.
    QByteArray error() const { return m_error; }

    // Points the process at the display through Qt's X platform and its OpenGL renderer.
    void use() const;

    // The graphics drivers unload as the application goes, and the sanitizer run's leak check at
    // exit could then not name what they left: every library loaded now stays to the end.
    static void keepLibrariesLoaded();

private:
    pid_t m_pid = -1;
    QByteArray m_name;
    QByteArray m_error;
};

} // namespace Veltora::Test
