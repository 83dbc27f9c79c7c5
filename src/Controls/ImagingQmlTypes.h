#pragma once

namespace Veltora::Controls {

// Registers the picture controls for QML under "Veltora" 1.0: the C++ parts
// (ImageExBase, GifControl, UserItemBase, VideoItemBase) and the components
// ImageEx, PlayButton, UserItem and VideoItem.
void registerImagingQmlTypes();

} // namespace Veltora::Controls
