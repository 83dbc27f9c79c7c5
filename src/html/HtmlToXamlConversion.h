#pragma once

// The converter's working state, shared by the files that build its markup
// (blocks, lists, tables, inlines, element properties).

#include "HtmlCssParser.h"
#include "HtmlToXamlConverter.h"
#include "XmlTree.h"

#include <QSet>

#include <optional>

namespace Veltora::Html::XamlConversion {

// Output element names, shared by every element made.
struct Names
{
    QString RichTextBlock = QStringLiteral("RichTextBlock");
    QString FlowDocument = QStringLiteral("FlowDocument");
    QString Section = QStringLiteral("Section");
    QString Paragraph = QStringLiteral("Paragraph");
    QString Span = QStringLiteral("Span");
    QString Run = QStringLiteral("Run");
    QString Hyperlink = QStringLiteral("Hyperlink");
    QString LineBreak = QStringLiteral("LineBreak");
    QString InlineUIContainer = QStringLiteral("InlineUIContainer");
    QString Image = QStringLiteral("Image");
    QString Table = QStringLiteral("Table");
    QString TableColumn = QStringLiteral("TableColumn");
    QString TableRowGroup = QStringLiteral("TableRowGroup");
    QString TableRow = QStringLiteral("TableRow");
    QString TableCell = QStringLiteral("TableCell");
};

inline const Names &names()
{
    static const Names n;
    return n;
}

inline bool isOneOf(const QString &s, std::initializer_list<const char *> list)
{
    for (const char *l : list) {
        if (s == QLatin1String(l))
            return true;
    }
    return false;
}

// The font size of a heading element (h1 to h6), empty for other elements.
inline QString headingFontSize(const QString &elementName)
{
    static const std::pair<const char *, const char *> sizes[] = {
        {"h1", "72"}, {"h2", "42.667"}, {"h3", "32"}, {"h4", "22.667"}, {"h5", "20"}, {"h6", "18.667"},
    };
    for (const auto &[name, size] : sizes) {
        if (elementName == QLatin1String(name))
            return QString::fromLatin1(size);
    }
    return {};
}

// The properties that become an attribute of the same value on any element.
inline const char *directAttribute(const QString &key)
{
    static const std::pair<const char *, const char *> attributes[] = {
        {"font-family", "FontFamily"}, {"font-style", "FontStyle"}, {"font-weight", "FontWeight"},
        {"font-size", "FontSize"},     {"color", "Foreground"},
    };
    for (const auto &[property, attribute] : attributes) {
        if (key == QLatin1String(property))
            return attribute;
    }
    return nullptr;
}

inline bool isWhiteSpaceOnly(const QString &s)
{
    for (QChar c : s) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

using ColumnStarts = std::optional<QList<double>>;

class Conversion
{
public:
    Conversion(XmlDocument *out, double baseFontSize) : m_out(out), m_baseFontSize(baseFontSize) {}

    CssStylesheet stylesheet;
    QList<XmlNode *> sourceContext;
    XmlNode *InlineFragmentParentElement = nullptr;

    XmlNode *make(const QString &name) { return m_out->createElement(HtmlToXamlConverter::XamlNamespace(), name); }

    // ---- document and blocks

    XmlNode *AddBlock(XmlNode *xamlParentElement, XmlNode *htmlNode, const PropertyMap &inheritedProperties);

    // The block-level child walk.
    void AddBlocks(XmlNode *xamlParentElement, XmlNode *first, const PropertyMap &inheritedProperties);

    void AddSection(XmlNode *xamlParentElement, XmlNode *htmlElement, const PropertyMap &inheritedProperties);

    void AddParagraph(XmlNode *xamlParentElement, XmlNode *htmlElement, const PropertyMap &inheritedProperties);

    XmlNode *AddImplicitParagraph(XmlNode *xamlParentElement, XmlNode *htmlNode,
                                  const PropertyMap &inheritedProperties);

    void DefineInlineFragmentParent(const XmlNode *htmlComment, XmlNode *xamlParentElement);

    XmlNode *ExtractInlineFragment(XmlNode *xamlFlowDocumentElement);

    // ---- lists

    void AddList(XmlNode *xamlParentElement, XmlNode *htmlListElement, const PropertyMap &inheritedProperties);

    // depth 0 for the items of a list at block level, one more per list it is nested in.
    void AddListItem(XmlNode *xamlListElement, XmlNode *htmlLIElement, const PropertyMap &inheritedProperties,
                     int index, int depth = 0);
    // A list inside inline content (an item, a paragraph): its items on lines of their own, indented.
    void AddInlineList(XmlNode *xamlParentElement, XmlNode *htmlListElement, const PropertyMap &inheritedProperties,
                       int depth);

    XmlNode *AddOrphanListItems(XmlNode *xamlParentElement, XmlNode *htmlLIElement,
                                const PropertyMap &inheritedProperties);

    // ---- tables

    // Content that stands in a table where no cell can hold it (text or other
    // elements between rows and cells) is shown before the table.
    XmlNode *m_fosterParent = nullptr;

    void AddFosteredNode(XmlNode *htmlNode, const PropertyMap &properties);

    void AddTable(XmlNode *xamlParentElement, XmlNode *htmlTableElement, const PropertyMap &inheritedProperties);

    static XmlNode *GetCellFromSingleCellTable(XmlNode *htmlTableElement);

    static ColumnStarts AnalyzeTableStructure(XmlNode *htmlTableElement);

    static void ClearActiveRowSpans(QList<int> &activeRowSpans);

    static double AnalyzeTbodyStructure(XmlNode *htmlTbodyElement, QList<double> &columnStarts,
                                        QList<int> &activeRowSpans);

    // Moves past columns a cell above still covers; false when that runs
    // past the last known column (the widths are then not usable).
    static bool SkipSpannedColumns(int &columnIndex, double &columnStart, const QList<double> &columnStarts,
                                   QList<int> &activeRowSpans);

    static double AnalyzeTRStructure(XmlNode *htmlTRElement, QList<double> &columnStarts,
                                     QList<int> &activeRowSpans);

    static int GetNextColumnIndex(int columnIndex, double columnWidth, const QList<double> &columnStarts,
                                  const QList<int> &activeRowSpans);

    static double GetColumnWidth(const XmlNode *htmlTDElement);

    static int GetRowSpan(const XmlNode *htmlTDElement);

    static std::optional<QString> GetCssAttribute(const std::optional<QString> &cssStyle,
                                                  const QString &attributeName);

    // Numbers are read in the invariant form.
    static bool TryGetLengthValue(const std::optional<QString> &lengthAsString, double &length);

    void AddColumnInformation(XmlNode *htmlTableElement, XmlNode *xamlTableElement,
                              const ColumnStarts &columnStartsAllRows, const PropertyMap &currentProperties);

    void AddTableColumnGroup(XmlNode *xamlTableElement, XmlNode *htmlColgroupElement,
                             const PropertyMap &inheritedProperties);

    void AddTableColumn(XmlNode *xamlTableElement, XmlNode *htmlColElement, const PropertyMap &inheritedProperties);

    // Rows from htmlTRStartNode on; returns the node it stopped at. At table
    // level it stops at a row group (the table makes a group of it); inside a
    // row group a nested one is read as more rows of the same group.
    XmlNode *AddTableRowsToTableBody(XmlNode *xamlTableBodyElement, XmlNode *htmlTRStartNode,
                                     const PropertyMap &currentProperties, const ColumnStarts &columnStarts,
                                     bool atTableLevel);

    XmlNode *AddTableCellsToTableRow(XmlNode *xamlTableRowElement, XmlNode *htmlTDStartNode,
                                     const PropertyMap &currentProperties, const ColumnStarts &columnStarts,
                                     std::optional<QList<int>> &activeRowSpans);

    static int CalculateColumnSpan(int columnIndex, double columnWidth, const QList<double> &columnStarts);

    // ---- inlines

    void AddInline(XmlNode *xamlParentElement, XmlNode *htmlNode, const PropertyMap &inheritedProperties);

    void AddSpanOrRun(XmlNode *xamlParentElement, XmlNode *htmlElement, const PropertyMap &inheritedProperties);

    void AddTextRun(XmlNode *xamlElement, const QString &textData);
    // Whether new content in the element would start a line (nothing but white
    // space, a list marker or a line break before it).
    bool EndsLine(const XmlNode *xamlElement) const;
    // A block inside inline content: a line break before it, and one before
    // whatever content follows it.
    void AddInlineBlock(XmlNode *xamlParentElement, XmlNode *htmlElement, const PropertyMap &inheritedProperties);

    void AddHyperlink(XmlNode *xamlParentElement, XmlNode *htmlElement, const PropertyMap &inheritedProperties);

    void AddImage(XmlNode *xamlParentElement, XmlNode *htmlElement, const PropertyMap &inheritedProperties);

    void AddOrphanImage(XmlNode *xamlParentElement, XmlNode *htmlElement, const PropertyMap &inheritedProperties);

    void AddBreak(XmlNode *xamlParentElement, const QString &htmlElementName);

    // ---- element properties

    double inheritedFontSize(const PropertyMap &inheritedProperties) const;

    PropertyMap GetElementProperties(XmlNode *htmlElement, const PropertyMap &inheritedProperties,
                                     PropertyMap &localProperties);

    void ApplyLocalProperties(XmlNode *xamlElement, const PropertyMap &localProperties, bool isBlock);

    static constexpr int MaxListIndent = 5;
    int m_listDepth = 0;
    // Text inside pre keeps its line breaks and spaces.
    int m_preDepth = 0;
    struct PreScope
    {
        PreScope(Conversion &c, const QString &elementName) : conversion(c), active(elementName == QLatin1String("pre"))
        {
            if (active)
                ++conversion.m_preDepth;
        }
        ~PreScope()
        {
            if (active)
                --conversion.m_preDepth;
        }
        Conversion &conversion;
        bool active;
    };

private:
    // The marker text of each list item (its bullet or number).
    QSet<const XmlNode *> m_listMarkers;
    // Elements whose next content starts a new line (a block ended there).
    QSet<const XmlNode *> m_breakPending;
    XmlDocument *m_out;
    double m_baseFontSize;
    CssDeclarationCache m_cssCache;
};

} // namespace Veltora::Html::XamlConversion
