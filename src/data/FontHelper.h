#pragma once

namespace Veltora::Data {

// Comment and post font sizes from the local setting "FontSize".
class FontHelper
{
public:
    FontHelper();

    static inline double CommentFontSize = 0;
    static inline double PostFontSize = 0;
};

} // namespace Veltora::Data
