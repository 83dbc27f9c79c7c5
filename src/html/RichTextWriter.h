#pragma once

#include "XmlTree.h"

#include <QColor>
#include <QString>

namespace Veltora::Html {

// Writes converted rich-text markup (a Paragraph, its inlines, or a Table) as
// the rich text a Qt Quick Text item shows. Text is escaped; only the
// formatting the markup states becomes tags. Links are written with their
// name as address. A link without a colour of their own is written with an
// empty colour value whose place is recorded: the view puts its text colour
// there, so nothing the author wrote (text, styles) is ever replaced.
class RichTextWriter
{
public:
    explicit RichTextWriter(QColor accent = QColor()) : m_accent(accent) {}

    // The inline content of a block element (its own formatting applied around
    // it). linkColorAt receives, in ascending order, the positions in the result
    // where the colour of links without their own belongs; without it such links
    // are written without a colour.
    QString WriteBlock(const XmlNode *block, QList<qsizetype> *linkColorAt = nullptr) const;
    // A Table element as a rich-text table.
    QString WriteTable(const XmlNode *table, QList<qsizetype> *linkColorAt = nullptr) const;
    // The written text with a colour put at each recorded position.
    static QString WithLinkColor(const QString &text, const QList<qsizetype> &linkColorAt, const QColor &color);

    // The CSS declarations for a markup element's formatting attributes.
    QString StyleOf(const XmlNode *element) const;
    // A markup colour value as #rrggbb (#aarrggbb with transparency); empty when it does not read.
    QString ColorOf(const QString &value) const;

private:
    struct Out
    {
        QString text;
        QList<qsizetype> *linkColorAt = nullptr;
    };
    void WriteBlockTo(const XmlNode *block, Out &out) const;
    void WriteTableTo(const XmlNode *table, Out &out) const;
    void WriteInlines(const XmlNode *parent, Out &out) const;
    void WriteInline(const XmlNode *node, Out &out) const;
    void WriteCell(const XmlNode *cell, Out &out) const;

    QColor m_accent;
};

} // namespace Veltora::Html
