#pragma once

#include "XmlTree.h"

#include <QColor>
#include <QString>

namespace Veltora::Html {

// Writes converted rich-text markup (a Paragraph, its inlines, or a Table) as
// the rich text a Qt Quick Text item shows. Text is escaped; only the
// formatting the markup states becomes tags. Links are written with their
// name as address; links without a colour of their own get LinkColorToken as
// colour, which the view replaces with its text colour.
class RichTextWriter
{
public:
    explicit RichTextWriter(QColor accent = QColor()) : m_accent(accent) {}

    static const QString &LinkColorToken();

    // The inline content of a block element (its own formatting applied around it).
    QString WriteBlock(const XmlNode *block) const;
    // A Table element as a rich-text table.
    QString WriteTable(const XmlNode *table) const;

    // The CSS declarations for a markup element's formatting attributes.
    QString StyleOf(const XmlNode *element) const;
    // A markup colour value as #rrggbb (#aarrggbb with transparency); empty when it does not read.
    QString ColorOf(const QString &value) const;

private:
    void WriteInlines(const XmlNode *parent, QString &out) const;
    void WriteInline(const XmlNode *node, QString &out) const;
    void WriteCell(const XmlNode *cell, QString &out) const;

    QColor m_accent;
};

} // namespace Veltora::Html
