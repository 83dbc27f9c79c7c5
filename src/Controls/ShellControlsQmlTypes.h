#pragma once

#include <memory>

namespace Veltora::Platform {
class QmlDialogPresenter;
}

namespace Veltora::Controls {

// The dialog presenter the window draws (main installs it; tests install a scripted one).
std::shared_ptr<Platform::QmlDialogPresenter> shellDialogPresenter();

// The shell's controls and the platform stand-ins they draw (URI Veltora 1.0).
void registerShellControlsQmlTypes();

} // namespace Veltora::Controls
