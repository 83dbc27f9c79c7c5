#pragma once

#include "XmlTree.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace Veltora::Html {

// Property name (lower case, CSS manner) to normalised value text.
using PropertyMap = QMap<QString, QString>;

// The font size em and % refer to when nothing above an element sets one.
inline constexpr double DefaultFontSize = 16.0;

// The value of the element's first attribute whose name equals attributeName
// ignoring case, or nothing.
std::optional<QString> GetHtmlAttribute(const XmlNode *element, const QString &attributeName);

// Numbers in markup and property values are written in the invariant form
// (a full stop, at most three decimals, no exponent for ordinary sizes).
QString FormatCssNumber(double value);

// The style rules of a document's "style" elements.
class CssStylesheet
{
public:
    explicit CssStylesheet(const XmlNode *htmlElement = nullptr);

    void DiscoverStyleDefinitions(const XmlNode *htmlElement);
    void AddStyleDefinition(const QString &selector, const QString &definition);
    // The definition of the last added rule whose rightmost simple selector
    // matches the element at the end of sourceContext, or none.
    std::optional<QString> GetStyle(const QString &elementName, const QList<XmlNode *> &sourceContext) const;

    static QString RemoveComments(const QString &text);

    struct StyleDefinition
    {
        QString Selector;
        QString Definition;
        // The rightmost simple selector, split once when the rule is added.
        QString tag;
        QString cls;
        QString id;
        bool hasTag = false, hasClass = false, hasId = false, matchable = false;
    };
    const QList<StyleDefinition> &definitions() const { return _styleDefinitions; }

private:
    static bool MatchSelectorLevel(const StyleDefinition &d, const XmlNode *xmlElement);
    QList<StyleDefinition> _styleDefinitions;
    QHash<QString, QList<qsizetype>> _byTag, _byClass, _byId;
};

// Remembers what long declaration texts gave, for one conversion, so that
// an element copied into many blocks has its style read once.
class CssDeclarationCache
{
public:
    void apply(const QString &styleText, PropertyMap &localProperties, double inheritedFontSize);

private:
    struct Key
    {
        const QChar *data;
        qsizetype size;
        double inherited;
        QString fontSize;
        bool operator==(const Key &o) const
        {
            return data == o.data && size == o.size && inherited == o.inherited && fontSize == o.fontSize;
        }
    };
    friend size_t qHash(const Key &k, size_t seed = 0)
    {
        return qHashMulti(seed, quintptr(k.data), k.size, k.inherited, k.fontSize);
    }
    struct Entry
    {
        PropertyMap delta;
        QString keepAlive; // keeps the text's storage (and so the key) valid
    };
    QHash<Key, Entry> m_entries;
};

// Reads the CSS declarations that apply to one element into a property map.
// Lengths keep their meaning: absolute units become pixels, em/ex/% refer to
// the inherited font size (for font-size) or to the element's own.
class HtmlCssParser
{
public:
    static void GetElementPropertiesFromCssAttributes(const XmlNode *htmlElement, const QString &elementName,
                                                      const CssStylesheet &stylesheet, PropertyMap &localProperties,
                                                      const QList<XmlNode *> &sourceContext,
                                                      double inheritedFontSize = DefaultFontSize,
                                                      CssDeclarationCache *cache = nullptr);

    // One declaration list ("name: value; ...") into the map.
    static void ParseCssDeclarations(const QString &styleText, PropertyMap &localProperties,
                                     double inheritedFontSize = DefaultFontSize);

    // Kept with the reader; nothing dispatches to them.
    static bool ParseCssRectangleProperty(const QString &styleValue, qsizetype &nextIndex,
                                          PropertyMap &localProperties, const QString &propertyName);
    static void ParseCssBorder(const QString &styleValue, qsizetype &nextIndex, PropertyMap &localProperties);
    static void ParseCssListStyle(const QString &styleValue, qsizetype &nextIndex, PropertyMap &localProperties);

    static std::optional<QString> ParseCssColor(const QString &styleValue, qsizetype &nextIndex);
    static std::optional<QString> ParseWordEnumeration(const QStringList &words, const QString &styleValue,
                                                       qsizetype &nextIndex);
};

} // namespace Veltora::Html
