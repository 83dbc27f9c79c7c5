#pragma once

namespace Veltora::Html {

// Registers the article body and comment text controls for QML under
// "Veltora" 1.0: PostItemBase and ScrollableTextBlockBase (C++), and the
// components PostItem and ScrollableTextBlock. Registers the picture
// controls they use as well.
void registerHtmlQmlTypes();

} // namespace Veltora::Html
