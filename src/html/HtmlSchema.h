#pragma once

#include <QString>

namespace Veltora::Html {

// Fixed knowledge of HTML elements: inline, block, empty and other openable
// elements, implicit closing, and the HTML 4.01 character entities.
class HtmlSchema
{
public:
    static bool IsEmptyElement(const QString &xmlElementName);       // lower-cases the name
    static bool IsBlockElement(const QString &xmlElementName);       // name as given
    static bool IsInlineElement(const QString &xmlElementName);      // name as given
    static bool IsKnownOpenableElement(const QString &xmlElementName); // name as given
    static bool ClosesOnNextElementStart(const QString &currentElementName, const QString &nextElementName);
    static bool ClosesOnParentElementEnd(const QString &xmlElementName); // lower-cases the name
    static bool IsEntity(const QString &entityName);
    static QChar EntityCharacterValue(const QString &entityName);

    // Shared copies of the known element names, so that trees built from them
    // share one string per name. Returns the name itself when unknown.
    static QString InternName(const QString &lowerCaseName);
};

} // namespace Veltora::Html
