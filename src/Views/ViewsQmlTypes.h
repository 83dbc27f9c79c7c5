#pragma once

namespace Veltora::Views {

// Registers the shell's page types with the navigation frame and its QML types (URI Veltora 1.0).
void registerShellQmlTypes();

} // namespace Veltora::Views
