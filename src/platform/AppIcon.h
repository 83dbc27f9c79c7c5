#pragma once

#include <QIcon>

namespace Veltora::Platform {

// The application's icon at every size the icon theme ships (16 to 256 pixels), for the
// window and its task-bar entry.
QIcon applicationIcon();

} // namespace Veltora::Platform
