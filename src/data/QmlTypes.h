#pragma once

namespace Veltora::Data {

// Registers the data layer's types for QML under "Veltora" 1.0: the view records, the
// list models, the view-model bases and the Visibility enumeration.
void registerDataQmlTypes();

} // namespace Veltora::Data
