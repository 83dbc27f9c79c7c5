#include "HtmlToXamlConverter.h"

#include "HtmlError.h"
#include "HtmlParser.h"
#include "HtmlSchema.h"

#include <cmath>
#include <utility>

namespace Veltora::Html {

const QString &HtmlToXamlConverter::XamlNamespace()
{
    static const QString ns = QStringLiteral("http://schemas.microsoft.com/winfx/2006/xaml/presentation");
    return ns;
}

const QString HtmlToXamlConverter::MarkForegroundReference = QStringLiteral("{StaticResource PhoneAccentBrush}");

std::optional<QString> HtmlToXamlConverter::GetAttribute(const XmlNode *element, const QString &attributeName)
{
    return GetHtmlAttribute(element, attributeName);
}

QString HtmlToXamlConverter::EscapeMarkupValue(const QString &value)
{
    if (value.startsWith(QLatin1Char('{')) && !value.startsWith(QLatin1String("{}")))
        return QStringLiteral("{}") + value;
    return value;
}

QString HtmlToXamlConverter::UnescapeMarkupValue(const QString &value)
{
    return value.startsWith(QLatin1String("{}")) ? value.mid(2) : value;
}

bool HtmlToXamlConverter::IsResourceReference(const QString &value)
{
    return value.startsWith(QLatin1Char('{')) && !value.startsWith(QLatin1String("{}"));
}

namespace {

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

const Names &names()
{
    static const Names n;
    return n;
}

bool isOneOf(const QString &s, std::initializer_list<const char *> list)
{
    for (const char *l : list) {
        if (s == QLatin1String(l))
            return true;
    }
    return false;
}

// The font size of a heading element (h1 to h6), empty for other elements.
QString headingFontSize(const QString &elementName)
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
const char *directAttribute(const QString &key)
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

bool isWhiteSpaceOnly(const QString &s)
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

    XmlNode *AddBlock(XmlNode *xamlParentElement, XmlNode *htmlNode, const PropertyMap &inheritedProperties)
    {
        if (htmlNode->isComment()) {
            DefineInlineFragmentParent(htmlNode, nullptr);
            return htmlNode;
        }
        if (htmlNode->isText())
            return AddImplicitParagraph(xamlParentElement, htmlNode, inheritedProperties);
        if (!htmlNode->isElement())
            return htmlNode;

        XmlNode *result = htmlNode;
        sourceContext.append(htmlNode);
        const QString htmlElementName = htmlNode->localName().toLower();
        if (isOneOf(htmlElementName, {"html", "body", "div", "form", "pre", "blockquote", "caption", "center",
                                      "cite"})) {
            AddSection(xamlParentElement, htmlNode, inheritedProperties);
        } else if (isOneOf(htmlElementName, {"p", "h1", "h2", "h3", "h4", "h5", "h6", "textarea", "dd", "dl", "dt",
                                             "tt"})) {
            AddParagraph(xamlParentElement, htmlNode, inheritedProperties);
        } else if (isOneOf(htmlElementName, {"ol", "ul", "dir", "menu"})) {
            AddList(xamlParentElement, htmlNode, inheritedProperties);
        } else if (htmlElementName == QLatin1String("li")) {
            result = AddOrphanListItems(xamlParentElement, htmlNode, inheritedProperties);
        } else if (htmlElementName == QLatin1String("img")) {
            AddOrphanImage(xamlParentElement, htmlNode, inheritedProperties);
        } else if (htmlElementName == QLatin1String("table")) {
            AddTable(xamlParentElement, htmlNode, inheritedProperties);
        } else if (isOneOf(htmlElementName, {"style", "meta", "head", "title", "script"})) {
            // dropped with their content
        } else if (isOneOf(htmlElementName, {"td", "tr", "th", "tbody", "thead", "tfoot"})) {
            // A table part outside a table: its content stands in its place,
            // and what follows it in the container is converted as well.
            AddBlocks(xamlParentElement, htmlNode->firstChild(), inheritedProperties);
        } else {
            result = AddImplicitParagraph(xamlParentElement, htmlNode, inheritedProperties);
        }
        sourceContext.removeLast();
        return result;
    }

    // The block-level child walk.
    void AddBlocks(XmlNode *xamlParentElement, XmlNode *first, const PropertyMap &inheritedProperties)
    {
        for (XmlNode *n = first; n;) {
            XmlNode *last = AddBlock(xamlParentElement, n, inheritedProperties);
            if (!last)
                break;
            n = last->nextSibling();
        }
    }

    void AddSection(XmlNode *xamlParentElement, XmlNode *htmlElement, const PropertyMap &inheritedProperties)
    {
        bool htmlElementContainsBlocks = false;
        for (XmlNode *c = htmlElement->firstChild(); c; c = c->nextSibling()) {
            if (c->isElement() && HtmlSchema::IsBlockElement(c->localName().toLower())) {
                htmlElementContainsBlocks = true;
                break;
            }
        }
        if (!htmlElementContainsBlocks) {
            AddParagraph(xamlParentElement, htmlElement, inheritedProperties);
            return;
        }
        PropertyMap localProperties;
        const PropertyMap currentProperties = GetElementProperties(htmlElement, inheritedProperties, localProperties);
        XmlNode *xamlElement = make(names().Section);
        ApplyLocalProperties(xamlElement, localProperties, true);
        const bool keepSection = xamlElement->hasAttributes();
        AddBlocks(keepSection ? xamlElement : xamlParentElement, htmlElement->firstChild(), currentProperties);
        if (keepSection)
            xamlParentElement->appendChild(xamlElement);
    }

    void AddParagraph(XmlNode *xamlParentElement, XmlNode *htmlElement, const PropertyMap &inheritedProperties)
    {
        PropertyMap localProperties;
        const PropertyMap currentProperties = GetElementProperties(htmlElement, inheritedProperties, localProperties);
        XmlNode *xamlElement = make(names().Paragraph);
        ApplyLocalProperties(xamlElement, localProperties, true);
        for (XmlNode *c = htmlElement->firstChild(); c; c = c->nextSibling())
            AddInline(xamlElement, c, currentProperties);
        xamlParentElement->appendChild(xamlElement);
    }

    XmlNode *AddImplicitParagraph(XmlNode *xamlParentElement, XmlNode *htmlNode,
                                  const PropertyMap &inheritedProperties)
    {
        XmlNode *xamlParagraph = make(names().Paragraph);
        XmlNode *lastNodeProcessed = nullptr;
        for (XmlNode *n = htmlNode; n; n = n->nextSibling()) {
            if (n->isComment()) {
                DefineInlineFragmentParent(n, nullptr);
            } else if (n->isText()) {
                if (!n->text().trimmed().isEmpty())
                    AddTextRun(xamlParagraph, n->text());
            } else if (n->isElement()) {
                if (HtmlSchema::IsBlockElement(n->localName().toLower()))
                    break;
                AddInline(xamlParagraph, n, inheritedProperties);
            }
            lastNodeProcessed = n;
        }
        if (xamlParagraph->hasChildNodes())
            xamlParentElement->appendChild(xamlParagraph);
        return lastNodeProcessed;
    }

    void DefineInlineFragmentParent(const XmlNode *htmlComment, XmlNode *xamlParentElement)
    {
        if (htmlComment->text() == QLatin1String("StartFragment"))
            InlineFragmentParentElement = xamlParentElement;
        else if (htmlComment->text() == QLatin1String("EndFragment") && !InlineFragmentParentElement
                 && xamlParentElement)
            InlineFragmentParentElement = xamlParentElement;
    }

    XmlNode *ExtractInlineFragment(XmlNode *xamlFlowDocumentElement)
    {
        if (!InlineFragmentParentElement)
            return xamlFlowDocumentElement;
        if (InlineFragmentParentElement->localName() == names().Span)
            return InlineFragmentParentElement;
        XmlNode *span = make(names().Span);
        while (XmlNode *c = InlineFragmentParentElement->firstChild())
            span->appendChild(c);
        return span;
    }

    // ---- lists

    void AddList(XmlNode *xamlParentElement, XmlNode *htmlListElement, const PropertyMap &inheritedProperties)
    {
        const QString htmlListElementName = htmlListElement->localName().toLower();
        PropertyMap localProperties;
        const PropertyMap currentProperties =
            GetElementProperties(htmlListElement, inheritedProperties, localProperties);
        XmlNode *xamlListElement = make(names().Paragraph);
        ApplyLocalProperties(xamlListElement, localProperties, true);
        const bool ordered = htmlListElementName == QLatin1String("ol");
        int counter = 0;
        for (XmlNode *c = htmlListElement->firstChild(); c; c = c->nextSibling()) {
            if (c->isElement() && c->localName().toLower() == QLatin1String("li")) {
                sourceContext.append(c);
                if (xamlListElement->hasChildNodes())
                    AddBreak(xamlListElement, QString());
                AddListItem(xamlListElement, c, currentProperties, ordered ? counter : -1);
                sourceContext.removeLast();
                ++counter;
            }
        }
        if (xamlListElement->hasChildNodes())
            xamlParentElement->appendChild(xamlListElement);
    }

    void AddListItem(XmlNode *xamlListElement, XmlNode *htmlLIElement, const PropertyMap &inheritedProperties,
                     int index)
    {
        PropertyMap localProperties;
        const PropertyMap currentProperties = GetElementProperties(htmlLIElement, inheritedProperties, localProperties);
        XmlNode *span = make(names().Span);
        if (index < 0)
            AddTextRun(span, QStringLiteral("\u2003\u2022 "));
        else
            AddTextRun(span, QStringLiteral("\u2003") + QString::number(index + 1) + QStringLiteral(". "));
        for (XmlNode *c = htmlLIElement->firstChild(); c; c = c->nextSibling())
            AddInline(span, c, currentProperties);
        xamlListElement->appendChild(span);
    }

    XmlNode *AddOrphanListItems(XmlNode *xamlParentElement, XmlNode *htmlLIElement,
                                const PropertyMap &inheritedProperties)
    {
        XmlNode *xamlListElement = make(names().Paragraph);
        xamlParentElement->appendChild(xamlListElement);
        XmlNode *lastProcessedListItemElement = nullptr;
        for (XmlNode *n = htmlLIElement; n && n->isElement() && n->localName().toLower() == QLatin1String("li");
             n = n->nextSibling()) {
            if (xamlListElement->hasChildNodes())
                AddBreak(xamlListElement, QString());
            AddListItem(xamlListElement, n, inheritedProperties, -1);
            lastProcessedListItemElement = n;
        }
        return lastProcessedListItemElement;
    }

    // ---- tables

    // Content that stands in a table where no cell can hold it (text or other
    // elements between rows and cells) is shown before the table.
    XmlNode *m_fosterParent = nullptr;

    void AddFosteredNode(XmlNode *htmlNode, const PropertyMap &properties)
    {
        if (!m_fosterParent || htmlNode->isComment())
            return;
        if (htmlNode->isText()) {
            if (isWhiteSpaceOnly(htmlNode->text()))
                return;
            XmlNode *p = make(names().Paragraph);
            AddTextRun(p, htmlNode->text());
            if (p->hasChildNodes())
                m_fosterParent->appendChild(p);
            return;
        }
        if (!htmlNode->isElement())
            return;
        const QString name = htmlNode->localName().toLower();
        if (isOneOf(name, {"colgroup", "col"}))
            return;
        if (HtmlSchema::IsBlockElement(name)) {
            AddBlock(m_fosterParent, htmlNode, properties);
            return;
        }
        XmlNode *p = make(names().Paragraph);
        AddInline(p, htmlNode, properties);
        if (p->hasChildNodes())
            m_fosterParent->appendChild(p);
    }

    void AddTable(XmlNode *xamlParentElement, XmlNode *htmlTableElement, const PropertyMap &inheritedProperties)
    {
        PropertyMap localProperties;
        const PropertyMap currentProperties =
            GetElementProperties(htmlTableElement, inheritedProperties, localProperties);

        if (XmlNode *singleCell = GetCellFromSingleCellTable(htmlTableElement)) {
            sourceContext.append(singleCell);
            AddBlocks(xamlParentElement, singleCell->firstChild(), currentProperties);
            sourceContext.removeLast();
            return;
        }

        XmlNode *xamlTableElement = make(names().Table);
        const ColumnStarts columnStarts = AnalyzeTableStructure(htmlTableElement);
        AddColumnInformation(htmlTableElement, xamlTableElement, columnStarts, currentProperties);

        XmlNode *savedFoster = m_fosterParent;
        m_fosterParent = xamlParentElement;
        XmlNode *n = htmlTableElement->firstChild();
        while (n) {
            if (!n->isElement()) {
                AddFosteredNode(n, currentProperties);
                n = n->nextSibling();
                continue;
            }
            const QString name = n->localName().toLower();
            if (isOneOf(name, {"tbody", "thead", "tfoot"})) {
                XmlNode *xamlTableBodyElement = make(names().TableRowGroup);
                sourceContext.append(n);
                PropertyMap tbodyLocal;
                const PropertyMap tbodyProperties = GetElementProperties(n, currentProperties, tbodyLocal);
                AddTableRowsToTableBody(xamlTableBodyElement, n->firstChild(), tbodyProperties, columnStarts, false);
                if (xamlTableBodyElement->hasChildNodes())
                    xamlTableElement->appendChild(xamlTableBodyElement);
                sourceContext.removeLast();
                n = n->nextSibling();
            } else if (name == QLatin1String("tr")) {
                XmlNode *xamlTableBodyElement = make(names().TableRowGroup);
                n = AddTableRowsToTableBody(xamlTableBodyElement, n, currentProperties, columnStarts, true);
                if (xamlTableBodyElement->hasChildNodes())
                    xamlTableElement->appendChild(xamlTableBodyElement);
            } else {
                AddFosteredNode(n, currentProperties);
                n = n->nextSibling();
            }
        }
        m_fosterParent = savedFoster;
        if (xamlTableElement->hasChildNodes())
            xamlParentElement->appendChild(xamlTableElement);
    }

    static XmlNode *GetCellFromSingleCellTable(XmlNode *htmlTableElement)
    {
        XmlNode *singleCell = nullptr;
        auto scanRow = [&](XmlNode *tr) -> bool {
            for (XmlNode *td = tr->firstChildElement(); td; td = td->nextSiblingElement()) {
                const QString n = td->localName().toLower();
                if (n == QLatin1String("td") || n == QLatin1String("th")) {
                    if (singleCell)
                        return false;
                    singleCell = td;
                }
            }
            return true;
        };
        for (XmlNode *c = htmlTableElement->firstChildElement(); c; c = c->nextSiblingElement()) {
            const QString name = c->localName().toLower();
            if (isOneOf(name, {"tbody", "thead", "tfoot"})) {
                if (singleCell)
                    return nullptr;
                for (XmlNode *tr = c->firstChildElement(); tr; tr = tr->nextSiblingElement()) {
                    if (tr->localName().toLower() == QLatin1String("tr")) {
                        if (singleCell || !scanRow(tr))
                            return nullptr;
                    }
                }
            } else if (name == QLatin1String("tr")) {
                if (singleCell || !scanRow(c))
                    return nullptr;
            }
        }
        return singleCell;
    }

    static ColumnStarts AnalyzeTableStructure(XmlNode *htmlTableElement)
    {
        if (!htmlTableElement->hasChildNodes())
            return std::nullopt;
        QList<double> columnStarts;
        QList<int> activeRowSpans;
        double tableWidth = 0;
        bool columnWidthsAvailable = true;
        for (XmlNode *n = htmlTableElement->firstChild(); n && columnWidthsAvailable; n = n->nextSibling()) {
            if (!n->isElement())
                continue; // white space between the table's tags measures nothing
            const QString name = n->localName().toLower();
            double w = -1;
            if (name == QLatin1String("tbody"))
                w = AnalyzeTbodyStructure(n, columnStarts, activeRowSpans);
            else if (name == QLatin1String("tr"))
                w = AnalyzeTRStructure(n, columnStarts, activeRowSpans);
            else if (name == QLatin1String("td"))
                columnWidthsAvailable = false;
            if (w >= 0) {
                if (w > tableWidth)
                    tableWidth = w;
                else if (w == 0)
                    columnWidthsAvailable = false;
            }
            if (columnStarts.size() > HtmlToXamlConverter::MaxTableColumns)
                columnWidthsAvailable = false;
        }
        if (!columnWidthsAvailable)
            return std::nullopt;
        columnStarts.append(tableWidth);
        return columnStarts;
    }

    static void ClearActiveRowSpans(QList<int> &activeRowSpans)
    {
        for (int &s : activeRowSpans)
            s = 0;
    }

    static double AnalyzeTbodyStructure(XmlNode *htmlTbodyElement, QList<double> &columnStarts,
                                        QList<int> &activeRowSpans)
    {
        if (!htmlTbodyElement->hasChildNodes())
            return 0;
        ClearActiveRowSpans(activeRowSpans);
        double tbodyWidth = 0;
        bool columnWidthsAvailable = true;
        for (XmlNode *n = htmlTbodyElement->firstChild(); n && columnWidthsAvailable; n = n->nextSibling()) {
            if (!n->isElement())
                continue;
            const QString name = n->localName().toLower();
            if (name == QLatin1String("tr")) {
                const double w = AnalyzeTRStructure(n, columnStarts, activeRowSpans);
                if (w > tbodyWidth)
                    tbodyWidth = w;
            } else if (name == QLatin1String("td")) {
                columnWidthsAvailable = false;
            }
            if (columnStarts.size() > HtmlToXamlConverter::MaxTableColumns)
                columnWidthsAvailable = false;
        }
        ClearActiveRowSpans(activeRowSpans);
        return columnWidthsAvailable ? tbodyWidth : 0;
    }

    // Moves past columns a cell above still covers; false when that runs
    // past the last known column (the widths are then not usable).
    static bool SkipSpannedColumns(int &columnIndex, double &columnStart, const QList<double> &columnStarts,
                                   QList<int> &activeRowSpans)
    {
        while (columnIndex < activeRowSpans.size() && activeRowSpans[columnIndex] > 0) {
            activeRowSpans[columnIndex]--;
            ++columnIndex;
            if (columnIndex >= columnStarts.size())
                return false;
            columnStart = columnStarts.at(columnIndex);
        }
        return true;
    }

    static double AnalyzeTRStructure(XmlNode *htmlTRElement, QList<double> &columnStarts,
                                     QList<int> &activeRowSpans)
    {
        if (!htmlTRElement->hasChildNodes())
            return 0;
        double columnStart = 0;
        int columnIndex = 0;
        bool columnWidthsAvailable = true;
        if (!activeRowSpans.isEmpty() && !columnStarts.isEmpty() && columnStarts.first() == 0)
            columnWidthsAvailable = SkipSpannedColumns(columnIndex, columnStart, columnStarts, activeRowSpans);

        for (XmlNode *n = htmlTRElement->firstChild(); n && columnWidthsAvailable; n = n->nextSibling()) {
            if (!n->isElement() || n->localName().toLower() != QLatin1String("td"))
                continue;
            if (columnIndex >= columnStarts.size()) {
                if (columnStarts.size() >= HtmlToXamlConverter::MaxTableColumns) {
                    columnWidthsAvailable = false;
                    break;
                }
                columnStarts.append(columnStart);
                activeRowSpans.append(0);
            } else if (columnStart < columnStarts.at(columnIndex)) {
                if (columnStarts.size() >= HtmlToXamlConverter::MaxTableColumns) {
                    columnWidthsAvailable = false;
                    break;
                }
                columnStarts.insert(columnIndex, columnStart);
                activeRowSpans.insert(columnIndex, 0);
            }
            const double columnWidth = GetColumnWidth(n);
            if (columnWidth == -1) {
                columnWidthsAvailable = false;
                break;
            }
            const int rowSpan = GetRowSpan(n);
            const int nextColumnIndex = GetNextColumnIndex(columnIndex, columnWidth, columnStarts, activeRowSpans);
            if (nextColumnIndex == -1) {
                columnWidthsAvailable = false;
                break;
            }
            for (int i = columnIndex; i < nextColumnIndex; ++i)
                activeRowSpans[i] = rowSpan - 1;
            columnIndex = nextColumnIndex;
            columnStart += columnWidth;
            if (columnIndex < activeRowSpans.size() && columnStarts.at(columnIndex) == columnStart)
                columnWidthsAvailable = SkipSpannedColumns(columnIndex, columnStart, columnStarts, activeRowSpans);
        }
        return columnWidthsAvailable ? columnStart : 0;
    }

    static int GetNextColumnIndex(int columnIndex, double columnWidth, const QList<double> &columnStarts,
                                  const QList<int> &activeRowSpans)
    {
        const double columnEnd = columnStarts.at(columnIndex) + columnWidth;
        int nextColumnIndex = columnIndex + 1;
        while (nextColumnIndex < columnStarts.size() && columnStarts.at(nextColumnIndex) < columnEnd) {
            if (activeRowSpans.at(nextColumnIndex) > 0)
                return -1;
            ++nextColumnIndex;
        }
        return nextColumnIndex;
    }

    static double GetColumnWidth(const XmlNode *htmlTDElement)
    {
        std::optional<QString> columnWidthAsString = GetHtmlAttribute(htmlTDElement, QStringLiteral("width"));
        if (!columnWidthAsString)
            columnWidthAsString = GetCssAttribute(GetHtmlAttribute(htmlTDElement, QStringLiteral("style")),
                                                  QStringLiteral("width"));
        double columnWidth = 0;
        // A width that cannot be read, or that is not positive, is no width.
        if (!TryGetLengthValue(columnWidthAsString, columnWidth) || !(columnWidth > 0))
            return -1;
        return columnWidth;
    }

    static int GetRowSpan(const XmlNode *htmlTDElement)
    {
        const auto rowSpanAsString = GetHtmlAttribute(htmlTDElement, QStringLiteral("rowspan"));
        if (!rowSpanAsString)
            return 1;
        bool ok = false;
        const int rowSpan = rowSpanAsString->trimmed().toInt(&ok);
        return ok ? rowSpan : 1;
    }

    static std::optional<QString> GetCssAttribute(const std::optional<QString> &cssStyle,
                                                  const QString &attributeName)
    {
        if (!cssStyle)
            return std::nullopt;
        const QString name = attributeName.toLower();
        const QStringList pieces = cssStyle->split(QLatin1Char(';'));
        for (const QString &piece : pieces) {
            const QStringList nameAndValue = piece.split(QLatin1Char(':'));
            if (nameAndValue.size() == 2 && nameAndValue.at(0).trimmed().toLower() == name)
                return nameAndValue.at(1).trimmed();
        }
        return std::nullopt;
    }

    // Numbers are read in the invariant form.
    static bool TryGetLengthValue(const std::optional<QString> &lengthAsString, double &length)
    {
        if (!lengthAsString)
            return false;
        QString s = lengthAsString->trimmed().toLower();
        double factor = 1;
        if (s.endsWith(QLatin1String("pt"))) {
            s.chop(2);
            factor = 96.0 / 72.0;
        } else if (s.endsWith(QLatin1String("px"))) {
            s.chop(2);
        }
        bool ok = false;
        const double v = s.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return false;
        length = v * factor;
        return true;
    }

    void AddColumnInformation(XmlNode *htmlTableElement, XmlNode *xamlTableElement,
                              const ColumnStarts &columnStartsAllRows, const PropertyMap &currentProperties)
    {
        if (columnStartsAllRows) {
            const QList<double> &cs = *columnStartsAllRows;
            for (qsizetype i = 0; i + 1 < cs.size(); ++i) {
                XmlNode *column = make(names().TableColumn);
                column->appendAttribute(QStringLiteral("Width"), FormatCssNumber(cs.at(i + 1) - cs.at(i)));
                xamlTableElement->appendChild(column);
            }
            return;
        }
        for (XmlNode *c = htmlTableElement->firstChildElement(); c; c = c->nextSiblingElement()) {
            const QString name = c->localName().toLower();
            if (name == QLatin1String("colgroup"))
                AddTableColumnGroup(xamlTableElement, c, currentProperties);
            else if (name == QLatin1String("col"))
                AddTableColumn(xamlTableElement, c, currentProperties);
            else
                break;
        }
    }

    void AddTableColumnGroup(XmlNode *xamlTableElement, XmlNode *htmlColgroupElement,
                             const PropertyMap &inheritedProperties)
    {
        PropertyMap localProperties;
        const PropertyMap currentProperties =
            GetElementProperties(htmlColgroupElement, inheritedProperties, localProperties);
        for (XmlNode *c = htmlColgroupElement->firstChildElement(); c; c = c->nextSiblingElement()) {
            if (c->localName().toLower() == QLatin1String("col"))
                AddTableColumn(xamlTableElement, c, currentProperties);
        }
    }

    void AddTableColumn(XmlNode *xamlTableElement, XmlNode *htmlColElement, const PropertyMap &inheritedProperties)
    {
        PropertyMap localProperties;
        GetElementProperties(htmlColElement, inheritedProperties, localProperties);
        xamlTableElement->appendChild(make(names().TableColumn));
    }

    // Rows from htmlTRStartNode on; returns the node it stopped at. At table
    // level it stops at a row group (the table makes a group of it); inside a
    // row group a nested one is read as more rows of the same group.
    XmlNode *AddTableRowsToTableBody(XmlNode *xamlTableBodyElement, XmlNode *htmlTRStartNode,
                                     const PropertyMap &currentProperties, const ColumnStarts &columnStarts,
                                     bool atTableLevel)
    {
        std::optional<QList<int>> activeRowSpans;
        if (columnStarts)
            activeRowSpans = QList<int>(columnStarts->size(), 0);
        XmlNode *n = htmlTRStartNode;
        while (n) {
            if (!n->isElement()) {
                AddFosteredNode(n, currentProperties);
                n = n->nextSibling();
                continue;
            }
            const QString name = n->localName().toLower();
            if (isOneOf(name, {"tbody", "thead", "tfoot"})) {
                if (atTableLevel)
                    break;
                sourceContext.append(n);
                AddTableRowsToTableBody(xamlTableBodyElement, n->firstChild(), currentProperties, columnStarts, false);
                sourceContext.removeLast();
                n = n->nextSibling();
            } else if (name == QLatin1String("tr")) {
                XmlNode *xamlTableRowElement = make(names().TableRow);
                sourceContext.append(n);
                PropertyMap trLocal;
                const PropertyMap trProperties = GetElementProperties(n, currentProperties, trLocal);
                AddTableCellsToTableRow(xamlTableRowElement, n->firstChild(), trProperties, columnStarts,
                                        activeRowSpans);
                if (xamlTableRowElement->hasChildNodes())
                    xamlTableBodyElement->appendChild(xamlTableRowElement);
                sourceContext.removeLast();
                n = n->nextSibling();
            } else if (name == QLatin1String("td") || name == QLatin1String("th")) {
                XmlNode *xamlTableRowElement = make(names().TableRow);
                n = AddTableCellsToTableRow(xamlTableRowElement, n, currentProperties, columnStarts, activeRowSpans);
                if (xamlTableRowElement->hasChildNodes())
                    xamlTableBodyElement->appendChild(xamlTableRowElement);
            } else {
                AddFosteredNode(n, currentProperties);
                n = n->nextSibling();
            }
        }
        return n;
    }

    XmlNode *AddTableCellsToTableRow(XmlNode *xamlTableRowElement, XmlNode *htmlTDStartNode,
                                     const PropertyMap &currentProperties, const ColumnStarts &columnStarts,
                                     std::optional<QList<int>> &activeRowSpans)
    {
        int columnIndex = 0;
        XmlNode *n = htmlTDStartNode;
        for (; n; n = n->nextSibling()) {
            if (!n->isElement()) {
                AddFosteredNode(n, currentProperties);
                continue;
            }
            const QString name = n->localName().toLower();
            if (isOneOf(name, {"tr", "tbody", "thead", "tfoot"}))
                break;
            if (name != QLatin1String("td") && name != QLatin1String("th")) {
                AddFosteredNode(n, currentProperties);
                continue;
            }
            XmlNode *xamlTableCellElement = make(names().TableCell);
            sourceContext.append(n);
            PropertyMap tdLocal;
            const PropertyMap tdProperties = GetElementProperties(n, currentProperties, tdLocal);
            xamlTableCellElement->appendAttribute(QStringLiteral("BorderThickness"), QStringLiteral("1,1,1,1"));
            xamlTableCellElement->appendAttribute(QStringLiteral("BorderBrush"), QStringLiteral("Black"));
            if (const auto rowSpan = GetHtmlAttribute(n, QStringLiteral("rowspan")))
                xamlTableCellElement->appendAttribute(QStringLiteral("RowSpan"),
                                                      HtmlToXamlConverter::EscapeMarkupValue(*rowSpan));
            if (columnStarts && activeRowSpans) {
                QList<int> &spans = *activeRowSpans;
                while (columnIndex < spans.size() && spans[columnIndex] > 0) {
                    spans[columnIndex]--;
                    ++columnIndex;
                }
                const double columnWidth = GetColumnWidth(n);
                const int columnSpan = CalculateColumnSpan(columnIndex, columnWidth, *columnStarts);
                xamlTableCellElement->appendAttribute(QStringLiteral("ColumnSpan"), QString::number(columnSpan));
                const int rowSpan = GetRowSpan(n);
                for (int i = columnIndex; i < columnIndex + columnSpan && i < spans.size(); ++i)
                    spans[i] = rowSpan - 1;
                columnIndex += columnSpan;
            }
            AddBlocks(xamlTableCellElement, n->firstChild(), tdProperties);
            if (xamlTableCellElement->hasChildNodes())
                xamlTableRowElement->appendChild(xamlTableCellElement);
            sourceContext.removeLast();
        }
        return n;
    }

    static int CalculateColumnSpan(int columnIndex, double columnWidth, const QList<double> &columnStarts)
    {
        if (!(columnWidth > 0))
            return 0;
        int columnSpan = 0;
        double spanned = 0;
        for (int i = columnIndex; i + 1 < columnStarts.size() && spanned < columnWidth; ++i) {
            spanned += columnStarts.at(i + 1) - columnStarts.at(i);
            ++columnSpan;
        }
        return columnSpan;
    }

    // ---- inlines

    void AddInline(XmlNode *xamlParentElement, XmlNode *htmlNode, const PropertyMap &inheritedProperties)
    {
        if (htmlNode->isComment()) {
            DefineInlineFragmentParent(htmlNode, xamlParentElement);
        } else if (htmlNode->isText()) {
            AddTextRun(xamlParentElement, htmlNode->text());
        } else if (htmlNode->isElement()) {
            const QString htmlElementName = htmlNode->localName().toLower();
            sourceContext.append(htmlNode);
            if (htmlElementName == QLatin1String("a"))
                AddHyperlink(xamlParentElement, htmlNode, inheritedProperties);
            else if (htmlElementName == QLatin1String("img"))
                AddImage(xamlParentElement, htmlNode, inheritedProperties);
            else if (htmlElementName == QLatin1String("br") || htmlElementName == QLatin1String("hr"))
                AddBreak(xamlParentElement, htmlElementName);
            else if (HtmlSchema::IsInlineElement(htmlElementName) || HtmlSchema::IsBlockElement(htmlElementName))
                AddSpanOrRun(xamlParentElement, htmlNode, inheritedProperties);
            sourceContext.removeLast();
        }
    }

    void AddSpanOrRun(XmlNode *xamlParentElement, XmlNode *htmlElement, const PropertyMap &inheritedProperties)
    {
        bool elementHasChildren = false;
        for (XmlNode *c = htmlElement->firstChild(); c; c = c->nextSibling()) {
            if (!c->isElement())
                continue;
            const QString name = c->localName().toLower();
            if (HtmlSchema::IsInlineElement(name) || HtmlSchema::IsBlockElement(name)
                || isOneOf(name, {"img", "br", "hr"})) {
                elementHasChildren = true;
                break;
            }
        }
        PropertyMap localProperties;
        const PropertyMap currentProperties = GetElementProperties(htmlElement, inheritedProperties, localProperties);
        XmlNode *xamlElement = make(elementHasChildren ? names().Span : names().Run);
        ApplyLocalProperties(xamlElement, localProperties, false);
        for (XmlNode *c = htmlElement->firstChild(); c; c = c->nextSibling())
            AddInline(xamlElement, c, currentProperties);
        xamlParentElement->appendChild(xamlElement);
    }

    void AddTextRun(XmlNode *xamlElement, const QString &textData)
    {
        QString text;
        text.reserve(textData.size());
        for (QChar c : textData) {
            const char16_t u = c.unicode();
            if (u <= 0x1F || (u >= 0x7F && u <= 0x9F))
                continue;
            text += u == 0xA0 ? QChar(u' ') : c;
        }
        if (!text.isEmpty())
            xamlElement->appendChild(m_out->createText(text));
    }

    void AddHyperlink(XmlNode *xamlParentElement, XmlNode *htmlElement, const PropertyMap &inheritedProperties)
    {
        const auto href = GetHtmlAttribute(htmlElement, QStringLiteral("href"));
        if (!href) {
            AddSpanOrRun(xamlParentElement, htmlElement, inheritedProperties);
            return;
        }
        PropertyMap localProperties;
        const PropertyMap currentProperties = GetElementProperties(htmlElement, inheritedProperties, localProperties);
        XmlNode *xamlElement = make(names().Hyperlink);
        ApplyLocalProperties(xamlElement, localProperties, false);
        const QString address = HtmlToXamlConverter::EscapeMarkupValue(*href);
        xamlElement->setAttribute(QStringLiteral("Name"), address);
        xamlElement->setAttribute(QStringLiteral("NavigateUri"), address);
        for (XmlNode *c = htmlElement->firstChild(); c; c = c->nextSibling())
            AddInline(xamlElement, c, currentProperties);
        xamlParentElement->appendChild(xamlElement);
    }

    void AddImage(XmlNode *xamlParentElement, XmlNode *htmlElement, const PropertyMap &inheritedProperties)
    {
        const auto src = GetHtmlAttribute(htmlElement, QStringLiteral("src"));
        if (!src)
            return;
        PropertyMap localProperties;
        GetElementProperties(htmlElement, inheritedProperties, localProperties);
        if (src->startsWith(QLatin1String("data:")) && !src->startsWith(QLatin1String("data:image/png;base64"))
            && !src->startsWith(QLatin1String("data:image/jpg;base64"))) {
            return;
        }
        XmlNode *container = make(names().InlineUIContainer);
        XmlNode *image = make(names().Image);
        image->appendAttribute(QStringLiteral("Tag"), HtmlToXamlConverter::EscapeMarkupValue(*src));
        ApplyLocalProperties(image, localProperties, false);
        container->appendChild(image);
        xamlParentElement->appendChild(make(names().LineBreak));
        xamlParentElement->appendChild(container);
    }

    void AddOrphanImage(XmlNode *xamlParentElement, XmlNode *htmlElement, const PropertyMap &inheritedProperties)
    {
        XmlNode *paragraph = make(names().Paragraph);
        AddImage(paragraph, htmlElement, inheritedProperties);
        xamlParentElement->appendChild(paragraph);
    }

    void AddBreak(XmlNode *xamlParentElement, const QString &htmlElementName)
    {
        xamlParentElement->appendChild(make(names().LineBreak));
        if (htmlElementName == QLatin1String("hr")) {
            xamlParentElement->appendChild(m_out->createText(QString(22, QLatin1Char('-'))));
            xamlParentElement->appendChild(make(names().LineBreak));
        }
    }

    // ---- element properties

    double inheritedFontSize(const PropertyMap &inheritedProperties) const
    {
        auto it = inheritedProperties.constFind(QStringLiteral("font-size"));
        if (it != inheritedProperties.constEnd()) {
            bool ok = false;
            const double v = it->toDouble(&ok);
            if (ok && std::isfinite(v) && v > 0)
                return v;
        }
        return m_baseFontSize;
    }

    PropertyMap GetElementProperties(XmlNode *htmlElement, const PropertyMap &inheritedProperties,
                                     PropertyMap &localProperties)
    {
        PropertyMap currentProperties = inheritedProperties;
        const QString elementName = htmlElement->localName().toLower();
        localProperties.clear();
        auto set = [&](const char *k, const QString &v) { localProperties.insert(QString::fromLatin1(k), v); };

        if (isOneOf(elementName, {"i", "em"})) {
            set("font-style", QStringLiteral("italic"));
        } else if (isOneOf(elementName, {"b", "strong", "dfn"})) {
            set("font-weight", QStringLiteral("bold"));
        } else if (elementName == QLatin1String("u")) {
            set("text-decoration-underline", QStringLiteral("true"));
        } else if (elementName == QLatin1String("font")) {
            if (const auto face = GetHtmlAttribute(htmlElement, QStringLiteral("face")))
                set("font-family", HtmlToXamlConverter::EscapeMarkupValue(*face));
            if (const auto size = GetHtmlAttribute(htmlElement, QStringLiteral("size"))) {
                bool ok = false;
                double fontSize = size->trimmed().toDouble(&ok) * 4;
                if (ok && std::isfinite(fontSize)) {
                    fontSize = std::clamp(fontSize, 1.0, 1000.0);
                    set("font-size", FormatCssNumber(fontSize));
                }
            }
            if (const auto color = GetHtmlAttribute(htmlElement, QStringLiteral("color")))
                set("color", HtmlToXamlConverter::EscapeMarkupValue(*color));
        } else if (isOneOf(elementName, {"pre", "samp"})) {
            set("font-family", QStringLiteral("Courier New"));
            set("font-size", QStringLiteral("14"));
            set("text-align", QStringLiteral("Left"));
        } else if (const QString headingSize = headingFontSize(elementName); !headingSize.isEmpty()) {
            set("font-size", headingSize);
        } else if (elementName == QLatin1String("ul")) {
            set("list-style-type", QStringLiteral("disc"));
        } else if (elementName == QLatin1String("ol")) {
            set("list-style-type", QStringLiteral("decimal"));
        } else if (elementName == QLatin1String("mark")) {
            set("color", HtmlToXamlConverter::MarkForegroundReference);
        }

        HtmlCssParser::GetElementPropertiesFromCssAttributes(htmlElement, elementName, stylesheet, localProperties,
                                                             sourceContext, inheritedFontSize(inheritedProperties),
                                                             &m_cssCache);
        // A family name from a style sheet is data like any other.
        auto family = localProperties.find(QStringLiteral("font-family"));
        if (family != localProperties.end())
            *family = HtmlToXamlConverter::EscapeMarkupValue(*family);

        for (auto it = localProperties.constBegin(); it != localProperties.constEnd(); ++it)
            currentProperties.insert(it.key(), it.value());
        return currentProperties;
    }

    void ApplyLocalProperties(XmlNode *xamlElement, const PropertyMap &localProperties, bool isBlock)
    {
        const bool isImage = xamlElement->localName() == names().Image;
        for (auto it = localProperties.constBegin(); it != localProperties.constEnd(); ++it) {
            const QString &key = it.key();
            if (const char *attribute = directAttribute(key)) {
                xamlElement->setAttribute(QString::fromLatin1(attribute), it.value());
            } else if (key == QLatin1String("text-align")) {
                if (isBlock)
                    xamlElement->setAttribute(QStringLiteral("TextAlignment"), it.value());
            } else if (key == QLatin1String("text-decoration-underline")) {
                if (!isBlock && it.value() == QLatin1String("true"))
                    xamlElement->setAttribute(QStringLiteral("TextDecorations"), QStringLiteral("Underline"));
            } else if (key == QLatin1String("width")) {
                if (isImage)
                    xamlElement->setAttribute(QStringLiteral("Width"), it.value());
            } else if (key == QLatin1String("height")) {
                if (isImage)
                    xamlElement->setAttribute(QStringLiteral("Height"), it.value());
            }
        }
    }

private:
    XmlDocument *m_out;
    double m_baseFontSize;
    CssDeclarationCache m_cssCache;
};

} // namespace

std::unique_ptr<XmlDocument> HtmlToXamlConverter::ConvertHtmlToXamlInternal(const QString &htmlString,
                                                                            bool asFlowDocument, double baseFontSize)
{
    if (!std::isfinite(baseFontSize) || baseFontSize <= 0)
        baseFontSize = DefaultFontSize;
    auto out = std::make_unique<XmlDocument>();
    XmlNode *htmlElement = nullptr;
    // The HTML tree must outlive the conversion; the output has its own document.
    std::unique_ptr<XmlDocument> htmlDocument;
    try {
        HtmlParser parser(htmlString);
        htmlElement = parser.ParseHtmlContent();
        htmlDocument = parser.TakeDocument();
    } catch (const HtmlException &) {
        // The parser's own consistency checks; no input is known to reach
        // them. The caller gets an empty document rather than an exception.
        XmlNode *root = out->createElement(XamlNamespace(), asFlowDocument ? names().FlowDocument : names().RichTextBlock);
        out->setDocumentElement(root);
        return out;
    }

    Conversion c(out.get(), baseFontSize);
    XmlNode *xamlFlowDocumentElement = c.make(asFlowDocument ? names().FlowDocument : names().RichTextBlock);
    c.stylesheet = CssStylesheet(htmlElement);
    c.InlineFragmentParentElement = nullptr;
    c.AddBlock(xamlFlowDocumentElement, htmlElement, PropertyMap());
    XmlNode *result = xamlFlowDocumentElement;
    if (!asFlowDocument)
        result = c.ExtractInlineFragment(xamlFlowDocumentElement);
    out->setDocumentElement(result);
    return out;
}

QString HtmlToXamlConverter::ConvertHtmlToXaml(const QString &htmlString, bool asFlowDocument, double baseFontSize)
{
    const auto doc = ConvertHtmlToXamlInternal(htmlString, asFlowDocument, baseFontSize);
    return doc->toString();
}

} // namespace Veltora::Html
