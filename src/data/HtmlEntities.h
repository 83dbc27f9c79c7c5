#pragma once

#include <QString>

namespace Veltora::Data {

// Replaces the character references of HTML 4.01 (named, plus "apos") and numeric ones
// (decimal and hexadecimal) by their characters. A reference that is not recognised, and
// everything else, stays as it is; an absent text stays absent.
QString decodeHtmlEntities(const QString &text);

} // namespace Veltora::Data
