#pragma once

namespace Veltora::Controls {

// The image viewer, crop controls, toast, triggers, selection and converters
// for QML (URI "Veltora" 1.0). Safe to call more than once.
void registerViewerQmlTypes();

} // namespace Veltora::Controls
