// Feeds arbitrary bytes through the HTML toolkit. Besides crashes and hangs
// it checks that the markup the converter writes is always well-formed.

#include "html/HtmlCssParser.h"
#include "html/HtmlFromXamlConverter.h"
#include "html/HtmlLexicalAnalyzer.h"
#include "html/HtmlParser.h"
#include "html/HtmlToXamlConverter.h"
#include "html/HtmlUtil.h"
#include "html/XmlTree.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Veltora::Html;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    // The lexer in tag mode over the whole input, as a stray "<" would start it.
    {
        HtmlLexicalAnalyzer lex(input);
        for (int i = 0; i < 1 << 20; ++i) {
            if (i % 3 == 0)
                lex.GetNextTagToken();
            else if (i % 3 == 1)
                lex.GetNextAtomToken();
            else
                lex.GetNextContentToken();
            if (lex.NextTokenType() == HtmlTokenType::Eof)
                break;
        }
    }

    // The input as a declaration list and as a style sheet.
    PropertyMap properties;
    HtmlCssParser::ParseCssDeclarations(input, properties, 16);
    HtmlDocument parsed = HtmlParser::ParseHtml(QStringLiteral("<style>") + input + QStringLiteral("</style><p>x"));
    CssStylesheet sheet(parsed.root);

    // The whole road: parse, convert, write; the markup must read back.
    for (bool asFlowDocument : {false, true}) {
        const QString xml = HtmlToXamlConverter::ConvertHtmlToXaml(input, asFlowDocument);
        QString error;
        const auto back = XmlDocument::fromString(xml, true, &error);
        if (!back || back->toString() != xml) {
            std::fprintf(stderr, "markup does not read back: %s\n%s\n", qPrintable(error), qPrintable(xml.left(2000)));
            std::abort();
        }
        if (asFlowDocument)
            HtmlFromXamlConverter::ConvertXamlToHtml(xml);
    }

    // The text utilities, over the same bytes.
    HtmlUtil::CleanHtml(input);
    HtmlUtil::DecodeHtml(input);
    HtmlUtil::TruncateHtml(input, int(size % 200), QStringLiteral("..."));
    StringHTMLAdditions::PlainStringFromHtml(input);
    HtmlFromXamlConverter::ConvertXamlToHtml(input);
    return 0;
}
