// The converter: tables, their columns, rows and cells.
#include "HtmlToXamlConversion.h"

#include "HtmlSchema.h"

#include <cmath>

namespace Veltora::Html::XamlConversion {

// Takes in content that stands between table tags, where XAML allows none, and puts it into
// m_fosterParent, the element that will also hold the table. AddTable appends the table last, so
// this content appears before it. Without a foster parent the node is dropped.
void Conversion::AddFosteredNode(XmlNode *htmlNode, const PropertyMap &properties)
{
    if (!m_fosterParent || htmlNode->isComment())
        return;
    if (htmlNode->isText()) {
        if (isWhiteSpaceOnly(htmlNode->text()))
            return;
        XmlNode *p = make(names().Paragraph);
        AddTextRun(p, htmlNode->text());
        // Text made of nothing but control characters leaves no text node, and then no empty
        // Paragraph is added.
        if (p->hasChildNodes())
            m_fosterParent->appendChild(p);
        return;
    }
    if (!htmlNode->isElement())
        return;
    const QString name = htmlNode->localName().toLower();
    // Column elements carry no content to show; AddColumnInformation reads them separately.
    if (isOneOf(name, {"colgroup", "col"}))
        return;
    if (HtmlSchema::IsBlockElement(name)) {
        AddBlock(m_fosterParent, htmlNode, properties);
        return;
    }
    // Inline content cannot stand directly among blocks, so it gets a Paragraph for itself.
    XmlNode *p = make(names().Paragraph);
    AddInline(p, htmlNode, properties);
    if (p->hasChildNodes())
        m_fosterParent->appendChild(p);
}

// Converts a table in two passes. The first measures the cells to find common column edges, the
// second writes the row groups using those edges. A table with a single cell is not written as a
// table at all: the cell's content goes straight into the parent.
void Conversion::AddTable(XmlNode *xamlParentElement, XmlNode *htmlTableElement, const PropertyMap &inheritedProperties)
{
    PropertyMap localProperties;
    const PropertyMap currentProperties =
        GetElementProperties(htmlTableElement, inheritedProperties, localProperties);

    // The content is read with the table's properties. The cell is pushed on sourceContext by
    // hand, because the row code that normally does so is bypassed.
    if (XmlNode *singleCell = GetCellFromSingleCellTable(htmlTableElement)) {
        sourceContext.append(singleCell);
        AddBlocks(xamlParentElement, singleCell->firstChild(), currentProperties);
        sourceContext.removeLast();
        return;
    }

    XmlNode *xamlTableElement = make(names().Table);
    const ColumnStarts columnStarts = AnalyzeTableStructure(htmlTableElement);
    // Must run before the rows, so that the columns are the first children of the Table.
    AddColumnInformation(htmlTableElement, xamlTableElement, columnStarts, currentProperties);

    // A table inside a cell comes back into this method and sets its own foster parent. Saving and
    // restoring the old one sends later stray content of the outer table to the right place.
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
            // Loose rows share one group. The call takes the rows from n on and returns the row
            // group it stopped at, or null at the end. It always gets past n, since n is a row, so
            // the loop moves on.
            n = AddTableRowsToTableBody(xamlTableBodyElement, n, currentProperties, columnStarts, true);
            if (xamlTableBodyElement->hasChildNodes())
                xamlTableElement->appendChild(xamlTableBodyElement);
        } else {
            AddFosteredNode(n, currentProperties);
            n = n->nextSibling();
        }
    }
    m_fosterParent = savedFoster;
    // A table that received neither columns nor rows is left out.
    if (xamlTableElement->hasChildNodes())
        xamlParentElement->appendChild(xamlTableElement);
}

// Returns the cell if the table has exactly one, otherwise null, which also covers a table with no
// cells. Direct children alone are examined, so the cells of a nested table do not count.
XmlNode *Conversion::GetCellFromSingleCellTable(XmlNode *htmlTableElement)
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
            // A further row group after the cell was found settles the matter, even if that group
            // is empty.
            if (singleCell)
                return nullptr;
            for (XmlNode *tr = c->firstChildElement(); tr; tr = tr->nextSiblingElement()) {
                if (tr->localName().toLower() == QLatin1String("tr")) {
                    // The same holds for a further row: a tr with one td followed by an empty tr
                    // is treated as a real table.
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

// Works out the horizontal position of each column edge from the cell widths. The result holds the
// column starts in rising order, then the right edge of the table. One row with widths 100 and 50
// gives 0, 100, 150, which is two columns. Returns no value when the widths cannot be used.
ColumnStarts Conversion::AnalyzeTableStructure(XmlNode *htmlTableElement)
{
    if (!htmlTableElement->hasChildNodes())
        return std::nullopt;
    QList<double> columnStarts;
    // Runs parallel to columnStarts: entry i tells how many further rows a cell from above still
    // covers in column i. The two lists must grow together.
    QList<int> activeRowSpans;
    double tableWidth = 0;
    bool columnWidthsAvailable = true;
    for (XmlNode *n = htmlTableElement->firstChild(); n && columnWidthsAvailable; n = n->nextSibling()) {
        if (!n->isElement())
            continue; // white space between the table's tags measures nothing
        const QString name = n->localName().toLower();
        // Stays -1 for elements that are not measured, which keeps them apart from the 0 that
        // reports a failed measurement.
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
    // The widest row sets the right edge. It is appended last, after all rows have been compared,
    // because while rows are measured the list holds column starts only.
    columnStarts.append(tableWidth);
    return columnStarts;
}

// Sets the counts to zero but keeps the length, because the entries must go on matching
// columnStarts.
void Conversion::ClearActiveRowSpans(QList<int> &activeRowSpans)
{
    for (int &s : activeRowSpans)
        s = 0;
}

// Measures the rows of one group and returns the width of the widest, or 0 if there is none to
// use. Column starts found here are added to the shared list, so later groups are fitted to the
// same edges.
double Conversion::AnalyzeTbodyStructure(XmlNode *htmlTbodyElement, QList<double> &columnStarts,
                                    QList<int> &activeRowSpans)
{
    if (!htmlTbodyElement->hasChildNodes())
        return 0;
    // A row span ends with its group, so counts are cleared on the way in and again on the way
    // out.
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
            // A cell directly in the group has no row to be measured in, so the whole group counts
            // as unusable.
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
bool Conversion::SkipSpannedColumns(int &columnIndex, double &columnStart, const QList<double> &columnStarts,
                               QList<int> &activeRowSpans)
{
    while (columnIndex < activeRowSpans.size() && activeRowSpans[columnIndex] > 0) {
        // One covered row is used up as the column is passed. With starts 0, 100 and counts 1, 0,
        // the next cell begins at column 1, position 100, and the counts become 0, 0.
        activeRowSpans[columnIndex]--;
        ++columnIndex;
        if (columnIndex >= columnStarts.size())
            return false;
        columnStart = columnStarts.at(columnIndex);
    }
    return true;
}

// Lays the cells of a row side by side and fits them to the known column starts, adding new ones
// where a cell begins between them. With starts 0, 100 and a table width of 150, a row of 60 and
// 90 adds a start at 60, so the edges end up as 0, 60, 100, 150. Returns the right end of the row,
// or 0 if it cannot be measured.
double Conversion::AnalyzeTRStructure(XmlNode *htmlTRElement, QList<double> &columnStarts,
                                 QList<int> &activeRowSpans)
{
    if (!htmlTRElement->hasChildNodes())
        return 0;
    double columnStart = 0;
    int columnIndex = 0;
    bool columnWidthsAvailable = true;
    // The row may begin under a cell that reaches down from above, so its first free column is
    // found before any cell is placed.
    if (!activeRowSpans.isEmpty() && !columnStarts.isEmpty() && columnStarts.first() == 0)
        columnWidthsAvailable = SkipSpannedColumns(columnIndex, columnStart, columnStarts, activeRowSpans);

    for (XmlNode *n = htmlTRElement->firstChild(); n && columnWidthsAvailable; n = n->nextSibling()) {
        if (!n->isElement() || n->localName().toLower() != QLatin1String("td"))
            continue;
        // The row reaches beyond the known columns, so this cell opens a new one at the end. The
        // limit is tested before growing, which keeps the list bounded whatever the input.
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
            // The cell begins inside an existing column and splits it. Both lists get the entry at
            // the same index; otherwise the counts to the right would belong to the wrong columns.
            columnStarts.insert(columnIndex, columnStart);
            activeRowSpans.insert(columnIndex, 0);
        }
        const double columnWidth = GetColumnWidth(n);
        // Later positions are sums of the widths before them, so one cell without a width makes
        // the rest of the row unknown.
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
        // The current row is already counted, hence the minus one: a rowspan of 3 leaves 2 more
        // rows covered in each column the cell spans.
        for (int i = columnIndex; i < nextColumnIndex; ++i)
            activeRowSpans[i] = rowSpan - 1;
        columnIndex = nextColumnIndex;
        columnStart += columnWidth;
        // Covered columns are skipped when the next cell would begin exactly at a known start. If
        // the position falls between two starts, the next cell splits the column above.
        if (columnIndex < activeRowSpans.size() && columnStarts.at(columnIndex) == columnStart)
            columnWidthsAvailable = SkipSpannedColumns(columnIndex, columnStart, columnStarts, activeRowSpans);
    }
    return columnWidthsAvailable ? columnStart : 0;
}

// Finds the first column that starts at or after the right end of the cell. With starts 0, 60, 100
// a cell of width 100 in column 0 covers the columns at 0 and 60 and gives 2. Returns -1 if the
// cell would run into a column still covered from above. Both lists must have the same length.
int Conversion::GetNextColumnIndex(int columnIndex, double columnWidth, const QList<double> &columnStarts,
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

double Conversion::GetColumnWidth(const XmlNode *htmlTDElement)
{
    // The width attribute comes first. The style is consulted when the attribute is missing, not
    // when it is present but unreadable.
    std::optional<QString> columnWidthAsString = GetHtmlAttribute(htmlTDElement, QStringLiteral("width"));
    if (!columnWidthAsString)
        columnWidthAsString = GetCssAttribute(GetHtmlAttribute(htmlTDElement, QStringLiteral("style")),
                                              QStringLiteral("width"));
    double columnWidth = 0;
    // A width that cannot be read, or that is not positive, is no width.
    if (!TryGetLengthValue(columnWidthAsString, columnWidth) || !(columnWidth > 0))
        return -1;
    // Always above zero, so -1 cannot be mistaken for a real width.
    return columnWidth;
}

// Gives 1 when rowspan is missing or is not a whole number. Zero and negative numbers come back
// unchanged; callers subtract one and test for counts above zero, so such a cell covers no later
// row.
int Conversion::GetRowSpan(const XmlNode *htmlTDElement)
{
    const auto rowSpanAsString = GetHtmlAttribute(htmlTDElement, QStringLiteral("rowspan"));
    if (!rowSpanAsString)
        return 1;
    bool ok = false;
    const int rowSpan = rowSpanAsString->trimmed().toInt(&ok);
    return ok ? rowSpan : 1;
}

// Looks up one property in the text of a style attribute, ignoring case and surrounding spaces in
// its name. In "color:red; Width: 80px" the name "width" finds "80px". The first match wins.
std::optional<QString> Conversion::GetCssAttribute(const std::optional<QString> &cssStyle,
                                              const QString &attributeName)
{
    if (!cssStyle)
        return std::nullopt;
    const QString name = attributeName.toLower();
    const QStringList pieces = cssStyle->split(QLatin1Char(';'));
    for (const QString &piece : pieces) {
        const QStringList nameAndValue = piece.split(QLatin1Char(':'));
        // A piece whose value contains a colon of its own splits into more than two parts and is
        // passed over.
        if (nameAndValue.size() == 2 && nameAndValue.at(0).trimmed().toLower() == name)
            return nameAndValue.at(1).trimmed();
    }
    return std::nullopt;
}

// Numbers are read in the invariant form.
bool Conversion::TryGetLengthValue(const std::optional<QString> &lengthAsString, double &length)
{
    // On failure the length is left untouched, so the caller's starting value stays in place.
    if (!lengthAsString)
        return false;
    QString s = lengthAsString->trimmed().toLower();
    double factor = 1;
    if (s.endsWith(QLatin1String("pt"))) {
        s.chop(2);
        // Points become pixels at 96 to 72, so "72pt" gives 96, while "72px" and plain "72" give
        // 72. Other units, percent included, stay in the text and make the number unreadable.
        factor = 96.0 / 72.0;
    } else if (s.endsWith(QLatin1String("px"))) {
        s.chop(2);
    }
    bool ok = false;
    const double v = s.trimmed().toDouble(&ok);
    // The conversion also accepts words for infinity and not-a-number, which would spoil the sums
    // of column positions.
    if (!ok || !std::isfinite(v))
        return false;
    length = v * factor;
    return true;
}

// Writes the TableColumn elements. Measured edges take precedence; col and colgroup elements are
// read when there are none.
void Conversion::AddColumnInformation(XmlNode *htmlTableElement, XmlNode *xamlTableElement,
                          const ColumnStarts &columnStartsAllRows, const PropertyMap &currentProperties)
{
    if (columnStartsAllRows) {
        const QList<double> &cs = *columnStartsAllRows;
        // N edges make N - 1 columns, each as wide as the gap between neighbours: 0, 60, 100, 150
        // gives widths 60, 40 and 50.
        for (qsizetype i = 0; i + 1 < cs.size(); ++i) {
            XmlNode *column = make(names().TableColumn);
            column->appendAttribute(QStringLiteral("Width"), FormatCssNumber(cs.at(i + 1) - cs.at(i)));
            xamlTableElement->appendChild(column);
        }
        return;
    }
    // Reads the column elements at the head of the table and stops at the first element of another
    // kind.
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

// The group writes no element of its own; its properties are handed down to the col elements
// inside it.
void Conversion::AddTableColumnGroup(XmlNode *xamlTableElement, XmlNode *htmlColgroupElement,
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

void Conversion::AddTableColumn(XmlNode *xamlTableElement, XmlNode *htmlColElement, const PropertyMap &inheritedProperties)
{
    PropertyMap localProperties;
    GetElementProperties(htmlColElement, inheritedProperties, localProperties);
    xamlTableElement->appendChild(make(names().TableColumn));
}

// Rows from htmlTRStartNode on; returns the node it stopped at. At table
// level it stops at a row group (the table makes a group of it); inside a
// row group a nested one is read as more rows of the same group.
XmlNode *Conversion::AddTableRowsToTableBody(XmlNode *xamlTableBodyElement, XmlNode *htmlTRStartNode,
                                 const PropertyMap &currentProperties, const ColumnStarts &columnStarts,
                                 bool atTableLevel)
{
    std::optional<QList<int>> activeRowSpans;
    // One count for each edge, starting at zero. The list is made anew on every call, so a row
    // span does not reach into another group. Without measured columns it stays empty, and the
    // cells get no column spans.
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
            // The row group is left unread and returned, so AddTable meets it next and gives it a
            // TableRowGroup of its own.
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
            // A row in which no cell was written would be empty, so it is left out.
            if (xamlTableRowElement->hasChildNodes())
                xamlTableBodyElement->appendChild(xamlTableRowElement);
            sourceContext.removeLast();
            n = n->nextSibling();
        } else if (name == QLatin1String("td") || name == QLatin1String("th")) {
            XmlNode *xamlTableRowElement = make(names().TableRow);
            // Cells without a tr around them get a row made for them. The call takes the cells
            // that follow as well and returns the tr or row group where it stopped. It moves past
            // at least this first cell, so the loop cannot stand still.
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

// Writes cells from htmlTDStartNode on into one TableRow and returns the node where the next row
// or row group begins, or null at the end. Other content between the cells goes to the foster
// parent. The counts in activeRowSpans are changed for the rows that come after.
XmlNode *Conversion::AddTableCellsToTableRow(XmlNode *xamlTableRowElement, XmlNode *htmlTDStartNode,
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
        // Pushed before the properties are worked out and kept until the cell's content is done,
        // so both see the cell on sourceContext.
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
            // Columns covered by a cell from above are passed over, and one row of that cover is
            // used up, in the same way as when the table was measured.
            while (columnIndex < spans.size() && spans[columnIndex] > 0) {
                spans[columnIndex]--;
                ++columnIndex;
            }
            const double columnWidth = GetColumnWidth(n);
            const int columnSpan = CalculateColumnSpan(columnIndex, columnWidth, *columnStarts);
            xamlTableCellElement->appendAttribute(QStringLiteral("ColumnSpan"), QString::number(columnSpan));
            const int rowSpan = GetRowSpan(n);
            // The columns under this cell are marked for the rows to come, not counting the
            // present one. The size test keeps the index inside the list.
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

// Counts how many columns, from columnIndex on, are needed to reach the width of the cell. With
// edges 0, 60, 100, 150 a cell of width 100 in column 0 adds 60 and 40 and spans 2. The count
// stops at the right edge of the table even if the cell is wider.
int Conversion::CalculateColumnSpan(int columnIndex, double columnWidth, const QList<double> &columnStarts)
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

} // namespace Veltora::Html::XamlConversion
