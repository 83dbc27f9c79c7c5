/*
 * Turns a tree of converted markup into one string of Qt rich text by walking it recursively. The
 * two public write methods each start with an empty Out, and the private writers hand it down and
 * only append to its text. The offsets recorded for uncoloured links therefore ascend and stay
 * valid, which WithLinkColor relies on when it fills the colours in later. StyleOf and ColorOf
 * turn attributes into CSS and drop values that do not read. Block, inline, cell and table writers
 * call one another, so a table may sit inside a cell and a paragraph inside inline content.
 */
#include "RichTextWriter.h"

#include "HtmlToXamlConverter.h"

#include <cmath>

namespace Veltora::Html {

namespace {

// The node must not be null. The namespace is compared as well, so an element with the same local
// name from another vocabulary does not match.
bool named(const XmlNode *n, QLatin1StringView name)
{
    return n->isElement() && n->localName() == name && n->namespaceUri() == HtmlToXamlConverter::XamlNamespace();
}

QString escapeAttribute(const QString &s)
{
    // toHtmlEscaped covers <, >, & and the double quote but leaves the apostrophe. The apostrophe
    // has to be replaced afterwards: done first, the & of its entity would itself be escaped.
    QString out = s.toHtmlEscaped();
    out.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    return out;
}

// A markup number (invariant form); NaN when it does not read.
double numberOf(const QString &value)
{
    bool ok = false;
    const double v = value.toDouble(&ok);
    return ok && std::isfinite(v) ? v : std::nan("");
}

} // namespace

// The positions refer to the text without any colours, so the result is built by copying slices
// rather than by inserting in place, which would shift the later positions. With the text
// "color:;" and position 6, red gives "color:#ff0000;".
QString RichTextWriter::WithLinkColor(const QString &text, const QList<qsizetype> &linkColorAt, const QColor &color)
{
    if (linkColorAt.isEmpty())
        return text;
    // An invalid colour becomes black, because leaving the place empty would keep a declaration
    // without a value.
    const QString name = color.isValid() ? (color.alpha() == 255 ? color.name() : color.name(QColor::HexArgb))
                                         : QStringLiteral("#000000");
    QString out;
    out.reserve(text.size() + linkColorAt.size() * name.size());
    qsizetype from = 0;
    for (const qsizetype at : linkColorAt) {
        // A position that runs backwards or past the end is skipped; the text around it is still
        // copied by the next slice or by the tail.
        if (at < from || at > text.size())
            continue;
        out += QStringView(text).mid(from, at - from);
        out += name;
        from = at;
    }
    out += QStringView(text).mid(from);
    return out;
}

QString RichTextWriter::ColorOf(const QString &value) const
{
    // A resource reference names no literal colour, so it stands for the accent. Without a valid
    // accent the result is empty, and callers then treat the element as having no colour.
    if (HtmlToXamlConverter::IsResourceReference(value))
        return m_accent.isValid() ? m_accent.name() : QString();
    const QString v = HtmlToXamlConverter::UnescapeMarkupValue(value).trimmed();
    QColor c = QColor::fromString(v);
    if (!c.isValid())
        return QString();
    return c.alpha() == 255 ? c.name() : c.name(QColor::HexArgb);
}

QString RichTextWriter::StyleOf(const XmlNode *e) const
{
    // Declarations follow the order of the attributes, each closed by a semicolon, so callers can
    // append more directly. Attributes not handled below add nothing.
    QString style;
    for (const auto &a : e->attributes()) {
        if (a.name == QLatin1String("FontSize")) {
            // NaN fails the test below, so an unreadable size is dropped. Sizes are rounded but
            // kept at 1 or more: 13.5 gives 14px, and 0.3 gives 1px instead of 0px.
            const double px = numberOf(a.value);
            // Qt's rich text reads whole pixel sizes only.
            if (px > 0)
                style += QStringLiteral("font-size:%1px;").arg(std::max(1L, std::lround(px)));
        } else if (a.name == QLatin1String("FontWeight")) {
            // Words are tried before numbers. The relative words have no parent weight to work
            // from here, so "bolder" is written as 700 and "lighter" as 400. A number outside 1 to
            // 1000 is dropped.
            const QString w = a.value.trimmed().toLower();
            if (w == QLatin1String("bold") || w == QLatin1String("bolder"))
                style += QStringLiteral("font-weight:700;");
            else if (w == QLatin1String("normal") || w == QLatin1String("lighter"))
                style += QStringLiteral("font-weight:400;");
            else if (const double n = numberOf(w); n >= 1 && n <= 1000)
                style += QStringLiteral("font-weight:%1;").arg(std::lround(n));
        } else if (a.name == QLatin1String("FontStyle")) {
            const QString s = a.value.trimmed().toLower();
            if (s == QLatin1String("italic") || s == QLatin1String("oblique"))
                style += QStringLiteral("font-style:italic;");
            else if (s == QLatin1String("normal"))
                style += QStringLiteral("font-style:normal;");
        } else if (a.name == QLatin1String("FontFamily")) {
            QString f = HtmlToXamlConverter::UnescapeMarkupValue(a.value);
            // The name is placed between single quotes inside a double-quoted style attribute.
            // Quotes or a semicolon left in it could end the name, the declaration or the
            // attribute early.
            f.remove(QLatin1Char('\'')).remove(QLatin1Char('"')).remove(QLatin1Char(';'));
            f.remove(QLatin1Char('<')).remove(QLatin1Char('>'));
            if (!f.trimmed().isEmpty())
                style += QStringLiteral("font-family:'%1';").arg(f.trimmed().toHtmlEscaped());
        } else if (a.name == QLatin1String("Foreground")) {
            const QString c = ColorOf(a.value);
            if (!c.isEmpty())
                style += QStringLiteral("color:%1;").arg(c);
        } else if (a.name == QLatin1String("TextDecorations")) {
            // The value may hold several decorations, so each is searched for separately and all
            // go into one declaration; separate declarations would override one another.
            // "Underline, Strikethrough" gives "underline line-through".
            const QString d = a.value.toLower();
            QString deco;
            if (d.contains(QLatin1String("underline")))
                deco += QStringLiteral(" underline");
            if (d.contains(QLatin1String("strikethrough")))
                deco += QStringLiteral(" line-through");
            if (d.contains(QLatin1String("overline")))
                deco += QStringLiteral(" overline");
            if (!deco.isEmpty())
                style += QStringLiteral("text-decoration:%1;").arg(deco.trimmed());
        }
    }
    return style;
}

void RichTextWriter::WriteInlines(const XmlNode *parent, Out &out) const
{
    for (const XmlNode *c = parent->firstChild(); c; c = c->nextSibling())
        WriteInline(c, out);
}

void RichTextWriter::WriteInline(const XmlNode *n, Out &out) const
{
    if (n->isText()) {
        QString text = n->text().toHtmlEscaped();
        // Rich text drops white space at a line's start: a list's em-space indent
        // is written as no-break spaces, which it keeps.
        if (text.contains(QChar(0x2003)))
            text.replace(QChar(0x2003), QStringLiteral("\u00a0\u00a0\u00a0"));
        out.text += text;
        return;
    }
    // Comments and elements of other namespaces are dropped together with their children.
    if (!n->isElement() || n->namespaceUri() != HtmlToXamlConverter::XamlNamespace())
        return;
    const QString &name = n->localName();
    if (name == QLatin1String("LineBreak")) {
        out.text += QStringLiteral("<br />");
        return;
    }
    if (name == QLatin1String("InlineUIContainer") || name == QLatin1String("Image"))
        return; // pictures are blocks of their own
    if (name == QLatin1String("Table")) {
        WriteTableTo(n, out);
        return;
    }
    const QString style = StyleOf(n);
    if (name == QLatin1String("Hyperlink")) {
        // The Name attribute becomes the address, and the style attribute stays open so that a
        // colour can still be added to it.
        out.text += QStringLiteral("<a href=\"") + escapeAttribute(n->attribute(QStringLiteral("Name")))
            + QStringLiteral("\" style=\"") + style;
        // A colour of its own that does not read counts as none.
        const bool ownColor = !ColorOf(n->attribute(QStringLiteral("Foreground"))).isEmpty();
        // The offset is taken after "color:" and before the semicolon, exactly where the value
        // belongs. For a block that begins with a link named "x" and has no other style, the
        // opening text up to there is 9 + 1 + 9 + 6 characters, so 25 is recorded.
        if (!ownColor && out.linkColorAt) {
            out.text += QStringLiteral("color:");
            out.linkColorAt->append(out.text.size());
            out.text += QLatin1Char(';');
        }
        out.text += QStringLiteral("\">");
        WriteInlines(n, out);
        out.text += QStringLiteral("</a>");
        return;
    }
    // What the element's name implies is added after its attributes. In CSS the later declaration
    // of a property wins, so a Bold element stays bold even if its FontWeight says normal.
    QString tagStyle = style;
    if (name == QLatin1String("Bold"))
        tagStyle += QStringLiteral("font-weight:700;");
    else if (name == QLatin1String("Italic"))
        tagStyle += QStringLiteral("font-style:italic;");
    else if (name == QLatin1String("Underline"))
        tagStyle += QStringLiteral("text-decoration:underline;");
    if (name == QLatin1String("Paragraph") || name == QLatin1String("Section")) {
        // A block inside inline content (a table cell's paragraphs) starts its own line.
        out.text += QStringLiteral("<div style=\"") + tagStyle + QStringLiteral("\">");
        WriteInlines(n, out);
        out.text += QStringLiteral("</div>");
        return;
    }
    // An element without formatting, such as a plain run, gets no tag of its own; its children are
    // written straight into the surrounding text.
    if (tagStyle.isEmpty()) {
        WriteInlines(n, out);
        return;
    }
    out.text += QStringLiteral("<span style=\"") + tagStyle + QStringLiteral("\">");
    WriteInlines(n, out);
    out.text += QStringLiteral("</span>");
}

QString RichTextWriter::WriteBlock(const XmlNode *block, QList<qsizetype> *linkColorAt) const
{
    // Offsets count from the start of this fresh text and are appended to the caller's list
    // without clearing it. Pass an empty list for each call, or offsets from different texts get
    // mixed.
    Out out{QString(), linkColorAt};
    WriteBlockTo(block, out);
    return out.text;
}

QString RichTextWriter::WriteTable(const XmlNode *table, QList<qsizetype> *linkColorAt) const
{
    Out out{QString(), linkColorAt};
    WriteTableTo(table, out);
    return out.text;
}

void RichTextWriter::WriteBlockTo(const XmlNode *block, Out &out) const
{
    if (named(block, QLatin1StringView("Table"))) {
        WriteTableTo(block, out);
        return;
    }
    const QString style = StyleOf(block);
    const QString align = block->attribute(QStringLiteral("TextAlignment")).toLower();
    // Only these four lower-cased words are let through, which is why the value can go into the
    // attribute unescaped.
    const bool aligned = align == QLatin1String("center") || align == QLatin1String("right")
        || align == QLatin1String("left") || align == QLatin1String("justify");
    if (style.isEmpty() && !aligned) {
        WriteInlines(block, out);
        return;
    }
    out.text += QStringLiteral("<div");
    if (aligned)
        out.text += QStringLiteral(" align=\"") + align + QLatin1Char('"');
    if (!style.isEmpty())
        out.text += QStringLiteral(" style=\"") + style + QLatin1Char('"');
    out.text += QLatin1Char('>');
    WriteInlines(block, out);
    out.text += QStringLiteral("</div>");
}

void RichTextWriter::WriteCell(const XmlNode *cell, Out &out) const
{
    out.text += QStringLiteral("<td");
    const QString rowSpan = cell->attribute(QStringLiteral("RowSpan"));
    const QString colSpan = cell->attribute(QStringLiteral("ColumnSpan"));
    // toInt gives 0 for a missing or unreadable span, so these cases and a span of 1 all write no
    // attribute.
    if (rowSpan.toInt() > 1)
        out.text += QStringLiteral(" rowspan=\"%1\"").arg(rowSpan.toInt());
    if (colSpan.toInt() > 1)
        out.text += QStringLiteral(" colspan=\"%1\"").arg(colSpan.toInt());
    out.text += QLatin1Char('>');
    bool first = true;
    for (const XmlNode *c = cell->firstChild(); c; c = c->nextSibling()) {
        if (named(c, QLatin1StringView("Paragraph")) || named(c, QLatin1StringView("Section"))) {
            // Cell blocks stay apart: two paragraphs never run together.
            if (!first)
                out.text += QStringLiteral("<br />");
            // Going through WriteBlockTo keeps the paragraph's alignment, which WriteInline would
            // not write. It may add no div for an unformatted paragraph, so the break above is
            // what separates the two.
            WriteBlockTo(c, out);
            first = false;
        } else {
            WriteInline(c, out);
        }
    }
    out.text += QStringLiteral("</td>");
}

void RichTextWriter::WriteTableTo(const XmlNode *table, Out &out) const
{
    out.text += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" style=\"border-collapse:collapse;\">");
    for (const XmlNode *g = table->firstChild(); g; g = g->nextSibling()) {
        // Rows may stand in a group or directly under the table; both are gathered here and
        // written by the same loop. Other children leave the list empty and write nothing. The
        // list borrows its pointers from the tree.
        QList<const XmlNode *> rows;
        if (named(g, QLatin1StringView("TableRowGroup"))) {
            for (const XmlNode *r = g->firstChild(); r; r = r->nextSibling())
                if (named(r, QLatin1StringView("TableRow")))
                    rows.append(r);
        } else if (named(g, QLatin1StringView("TableRow"))) {
            rows.append(g);
        }
        for (const XmlNode *r : rows) {
            out.text += QStringLiteral("<tr>");
            for (const XmlNode *c = r->firstChild(); c; c = c->nextSibling())
                if (named(c, QLatin1StringView("TableCell")))
                    WriteCell(c, out);
            out.text += QStringLiteral("</tr>");
        }
    }
    out.text += QStringLiteral("</table>");
}

} // namespace Veltora::Html
