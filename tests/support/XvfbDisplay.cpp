#include "XvfbDisplay.h"

#include <QtGlobal>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace Veltora::Test {

XvfbDisplay::XvfbDisplay()
{
    int fds[2];
    if (pipe(fds) != 0) {
        m_error = "pipe failed";
        return;
    }
    // Xvfb picks a free display number and writes it to the pipe once it takes connections.
    const QByteArray fd = QByteArray::number(fds[1]);
    const char *argv[] = {"Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1600x1000x24",
                          "-nolisten", "tcp", "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const int spawned = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, const_cast<char **>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        m_pid = -1;
        m_error = QByteArray("Xvfb could not be started (package xvfb): ") + std::strerror(spawned);
        close(fds[0]);
        return;
    }
    QByteArray number;
    pollfd wait{fds[0], POLLIN, 0};
    // Until the number's line ends, Xvfb exits, or half a minute of a busy machine passes.
    while (!number.endsWith('\n') && poll(&wait, 1, 30000) > 0) {
        char buffer[16];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        number.append(buffer, n);
    }
    close(fds[0]);
    number = number.trimmed();
    if (number.isEmpty()) {
        m_error = "Xvfb did not say its display";
        return;
    }
    m_name = ':' + number;
}

XvfbDisplay::~XvfbDisplay()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

void XvfbDisplay::keepLibrariesLoaded()
{
    dl_iterate_phdr([](dl_phdr_info *info, size_t, void *) {
        if (info->dlpi_name && info->dlpi_name[0] != '\0') {
            // Loaded already: this only marks it to stay (and takes a reference that is kept).
            dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return 0;
    }, nullptr);
}

void XvfbDisplay::use() const
{
    qputenv("DISPLAY", m_name);
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QSG_RHI_BACKEND", "opengl");
    qunsetenv("WAYLAND_DISPLAY");
}

} // namespace Veltora::Test
