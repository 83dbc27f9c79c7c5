#pragma once

// Compact text forms of trees and token streams, so that table rows can
// state the expected structure in one line.

#include "html/HtmlLexicalAnalyzer.h"
#include "html/XmlTree.h"

#include <QString>
#include <QStringList>

namespace Veltora::Html::Test {

// element: name{attr=value,...}(children); text: 'text'; comment: !'text'
inline QString dumpNode(const XmlNode *n)
{
    if (n->isText())
        return QLatin1Char('\'') + n->text() + QLatin1Char('\'');
    if (n->isComment())
        return QStringLiteral("!'") + n->text() + QLatin1Char('\'');
    QString s = n->localName();
    if (n->hasAttributes()) {
        QStringList a;
        for (const auto &attr : n->attributes())
            a << attr.name + QLatin1Char('=') + attr.value;
        s += QLatin1Char('{') + a.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    if (n->hasChildNodes()) {
        QStringList c;
        for (const XmlNode *ch = n->firstChild(); ch; ch = ch->nextSibling())
            c << dumpNode(ch);
        s += QLatin1Char('(') + c.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return s;
}

// The markup text without the namespace declaration of the root.
inline QString stripNamespace(QString xml)
{
    xml.remove(QStringLiteral(" xmlns=\"http://schemas.microsoft.com/winfx/2006/xaml/presentation\""));
    return xml;
}

inline QString tokenName(HtmlTokenType t)
{
    switch (t) {
    case HtmlTokenType::OpeningTagStart: return QStringLiteral("Open");
    case HtmlTokenType::ClosingTagStart: return QStringLiteral("Close");
    case HtmlTokenType::TagEnd: return QStringLiteral("End");
    case HtmlTokenType::EmptyTagEnd: return QStringLiteral("EmptyEnd");
    case HtmlTokenType::EqualSign: return QStringLiteral("Eq");
    case HtmlTokenType::Name: return QStringLiteral("Name");
    case HtmlTokenType::Atom: return QStringLiteral("Atom");
    case HtmlTokenType::Text: return QStringLiteral("Text");
    case HtmlTokenType::Comment: return QStringLiteral("Comment");
    case HtmlTokenType::Eof: return QStringLiteral("EOF");
    }
    return QString();
}

} // namespace Veltora::Html::Test
