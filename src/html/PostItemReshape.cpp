// The post item's reshaping of converted markup into stackable blocks; runs
// without a window, on any thread.
#include "HtmlToXamlConverter.h"
#include "PostItem.h"
#include "RichTextWriter.h"

namespace Veltora::Html {

namespace {

const QString &ns()
{
    return HtmlToXamlConverter::XamlNamespace();
}

// Accepts null and text nodes and answers false for them, so callers can pass firstChild() or
// firstChildElement() without a check of their own.
bool named(const XmlNode *n, QLatin1StringView name)
{
    return n && n->isElement() && n->localName() == name && n->namespaceUri() == ns();
}

// Text at the start of a paragraph that marks it as a quotation. Both reshaping steps leave such a
// paragraph whole, and BuildBlocks strips the marker when it makes the Quote block.
const QString QuoteMarker = QStringLiteral("[bq]");

bool startsWithQuote(const XmlNode *n)
{
    return n->textContent().startsWith(QuoteMarker);
}

// Looks at n itself and then at its whole subtree, so a picture counts however deeply spans wrap
// it.
bool holdsPicture(const XmlNode *n)
{
    if (named(n, QLatin1StringView("InlineUIContainer")))
        return true;
    for (const XmlNode *c = n->firstChild(); c; c = c->nextSibling()) {
        if (c->isElement() && holdsPicture(c))
            return true;
    }
    return false;
}

// Nothing to show: no text but white space, no line break, no table.
bool isBlank(const XmlNode *n)
{
    for (const XmlNode *c = n->firstChild(); c; c = c->nextSibling()) {
        if (c->isText()) {
            if (!c->text().trimmed().isEmpty())
                return false;
        } else if (c->isElement()) {
            if (named(c, QLatin1StringView("LineBreak")) || named(c, QLatin1StringView("Table")) || !isBlank(c))
                return false;
        }
    }
    return true;
}

// The elements splitAt may copy. A name outside this list, such as Section or TableCell, stops its
// climb, so a split never cuts a container in two.
bool isInlineOrParagraph(const XmlNode *n)
{
    static const char *const names[] = {"Paragraph", "Span", "Run", "Hyperlink", "Bold", "Italic", "Underline"};
    for (const char *name : names) {
        if (named(n, QLatin1StringView(name)))
            return true;
    }
    return false;
}

// Moves node and everything after it, up to the nearest paragraph, into
// copies of its inline ancestors (they keep their formatting and link
// addresses), placed right after the originals; returns the paragraph copy,
// or null when node is not inside a paragraph's inline content.
XmlNode *splitBefore(XmlDocument &doc, XmlNode *node)
{
    XmlNode *x = node->parent();
    XmlNode *firstMoved = node;
    while (x && x->parent() && isInlineOrParagraph(x)) {
        XmlNode *copy = doc.createElementCopy(x);
        for (XmlNode *n = firstMoved; n;) {
            XmlNode *next = n->nextSibling();
            copy->appendChild(n);
            n = next;
        }
        x->parent()->insertAfter(copy, x);
        if (named(x, QLatin1StringView("Paragraph")))
            return copy;
        firstMoved = copy;
        x = x->parent();
    }
    return nullptr;
}

// Everything after at starts a new paragraph; at is removed.
void splitAt(XmlDocument &doc, XmlNode *at)
{
    XmlNode *next = at->nextSibling();
    at->detach();
    if (next)
        splitBefore(doc, next);
}

const XmlNode *enclosingParagraph(const XmlNode *n)
{
    for (; n; n = n->parent()) {
        if (named(n, QLatin1StringView("Paragraph")))
            return n;
    }
    return nullptr;
}

// A quotation is one box: nothing inside it is split off.
bool inQuote(const XmlNode *n)
{
    if (startsWithQuote(n))
        return true;
    const XmlNode *p = enclosingParagraph(n);
    return p && startsWithQuote(p);
}

void runDevideParagraphs(XmlDocument &doc, XmlNode *root)
{
    const QList<XmlNode *> breaks = root->descendantElements(ns(), QStringLiteral("LineBreak"));
    for (XmlNode *b : breaks) {
        XmlNode *x = b->parent();
        if (!x || inQuote(x))
            continue;
        // Only an element after the break makes a split worth it.
        bool elementFollows = false;
        for (XmlNode *n = b->nextSibling(); n; n = n->nextSibling()) {
            if (n->isElement()) {
                elementFollows = true;
                break;
            }
        }
        if (!elementFollows)
            continue;
        XmlNode *next = b->nextSibling();
        if (named(next, QLatin1StringView("LineBreak"))) {
            b->detach(); // a run of line breaks keeps its last one
            continue;
        }
        if (named(next, QLatin1StringView("InlineUIContainer"))) {
            // The break before a picture: the picture gets a block of its own
            // where it stands (devideSpans), text on both sides stays in place.
            b->detach();
            continue;
        }
        if (isInlineOrParagraph(x))
            splitAt(doc, b);
    }
}

// Splits the paragraph so that the picture container c stands alone in
// one, between what came before and after it.
void isolatePicture(XmlDocument &doc, XmlNode *c)
{
    XmlNode *own = splitBefore(doc, c);
    if (!own)
        return;
    // The first node after c, at c's level or the nearest ancestor's.
    XmlNode *after = c->nextSibling();
    for (XmlNode *a = c->parent(); !after && a && a != own; a = a->parent())
        after = a->nextSibling();
    if (after && enclosingParagraph(after) == own)
        splitBefore(doc, after);
}

} // namespace

void PostItem::devideParagraphs(XmlDocument &doc)
{
    XmlNode *root = doc.documentElement();
    if (!root)
        return;
    runDevideParagraphs(doc, root);
    const QList<XmlNode *> sections = root->descendantElements(ns(), QStringLiteral("Section"));
    for (XmlNode *s : sections) {
        XmlNode *parent = s->parent();
        if (!parent)
            continue;
        for (XmlNode *c = s->firstChild(); c;) {
            XmlNode *next = c->nextSibling();
            parent->insertBefore(c, s);
            c = next;
        }
        s->detach();
    }
}

// Unwraps for as long as a Span is the only child: Paragraph[Span[Span[picture]]] becomes
// Paragraph[picture]. The formatting of those spans is lost. An empty span leaves e empty, which
// also ends the loop.
void PostItem::RemoveSpans(XmlNode *e)
{
    while (e->firstChild() && e->firstChild() == e->lastChild() && named(e->firstChild(), QLatin1StringView("Span"))) {
        XmlNode *span = e->firstChild();
        span->detach();
        for (XmlNode *c = span->firstChild(); c;) {
            XmlNode *next = c->nextSibling();
            e->appendChild(c);
            c = next;
        }
    }
}

void PostItem::devideSpans(XmlDocument &doc)
{
    XmlNode *root = doc.documentElement();
    if (!root)
        return;
    // Each picture gets a paragraph of its own at its place; the text around it
    // stays in order before and after it, in its own formatting. Bold words and
    // other spans stay in their sentence.
    const QList<XmlNode *> pictures = root->descendantElements(ns(), QStringLiteral("InlineUIContainer"));
    for (XmlNode *c : pictures) {
        const XmlNode *p = enclosingParagraph(c);
        if (!p || inQuote(p))
            continue;
        isolatePicture(doc, c);
    }
    const QList<XmlNode *> paragraphs = root->descendantElements(ns(), QStringLiteral("Paragraph"));
    for (XmlNode *p : paragraphs) {
        if (!p->hasChildNodes() && p->parent())
            p->detach();
        else if (holdsPicture(p))
            RemoveSpans(p);
    }
}

bool PostItem::IsDisplayText(const XmlNode *paragraph, double bodyFontSize)
{
    bool ok = false;
    const double size = paragraph->attribute(QStringLiteral("FontSize")).toDouble(&ok);
    return ok && size > bodyFontSize;
}

QString PostItem::YoutubeId(const QString &address)
{
    // Example: in "host/vi/abcdefghijk/0.jpg" the match is at 4, the id starts at 8, and 17
    // characters are left, enough for the 11.
    const qsizetype at = address.indexOf(QLatin1String("/vi/"));
    if (at < 0 || address.size() - (at + 4) < 11)
        return QString();
    return address.mid(at + 4, 11);
}

// The tag holds the address in escaped markup form, so it is unescaped before being compared with
// the attachments. A match has to be exact, and the first one counts.
PostBlock PostItem::PictureBlock(const QString &tag, const RenderInput &input)
{
    PostBlock b;
    b.kind = PostBlock::Kind::Picture;
    QString address = HtmlToXamlConverter::UnescapeMarkupValue(tag);
    int width = 0, height = 0;
    bool video = false;
    QString videoId;
    if (input.hasAttachments) {
        const Data::Photo *found = nullptr;
        for (const Data::Photo &p : input.attachments) {
            if (p.url == address) {
                found = &p;
                break;
            }
        }
        const bool youtube = address.contains(QLatin1String("youtube"));
        if (found) {
            // An attachment lacking a width or a height keeps its address but gives a picture
            // block of size 0 by 0, even for a video address.
            if (found->width != 0 && found->height != 0) {
                address = found->url;
                width = found->width;
                height = found->height;
                if (youtube) {
                    video = true;
                    videoId = YoutubeId(address);
                }
            }
        } else if (youtube) {
            // A video address that is not attached shows the article's "videounavailable.jpg"
            // picture if there is one, otherwise a video block with an empty id.
            const Data::Photo *unavailable = nullptr;
            for (const Data::Photo &p : input.attachments) {
                if (p.url.contains(QLatin1String("videounavailable.jpg"))) {
                    unavailable = &p;
                    break;
                }
            }
            if (unavailable) {
                address = unavailable->url;
                width = unavailable->width;
                height = unavailable->height;
            } else {
                video = true;
            }
        } else {
            address = emptyPicture();
        }
    } else if (address.contains(QLatin1String("youtube"))) {
        // Without attachments nothing says what the video is: the block shows it unavailable.
        video = true;
    } else {
        address = emptyPicture();
    }
    if (video) {
        // A video block leaves here with url and photo size untouched; its id is set only when the
        // attachment was found with a size.
        b.kind = PostBlock::Kind::Video;
        b.videoId = videoId;
        return b;
    }
    b.url = address;
    b.photoWidth = std::max(0, width);
    b.photoHeight = std::max(0, height);
    return b;
}

// Walks the subtree in document order and hands the link down: inside a Hyperlink its Name
// replaces the link from outside, while other elements pass on what they were given.
void PostItem::postParseInlinesSettings(XmlNode *parent, const RenderInput &input, QList<PostBlock> &out,
                                        const QString &link)
{
    for (XmlNode *c = parent->firstChild(); c;) {
        // Taken first, because c may be detached below.
        XmlNode *next = c->nextSibling();
        if (named(c, QLatin1StringView("Hyperlink"))) {
            postParseInlinesSettings(c, input, out, c->attribute(QStringLiteral("Name")));
        } else if (named(c, QLatin1StringView("InlineUIContainer"))) {
            XmlNode *image = c->firstChildElement();
            if (named(image, QLatin1StringView("Image"))) {
                PostBlock b = PictureBlock(image->attribute(QStringLiteral("Tag")), input);
                // Only pictures carry the link; a video block inside a Hyperlink is added without
                // it.
                if (b.kind == PostBlock::Kind::Picture)
                    b.link = link;
                out.append(std::move(b));
            }
            // The picture shows as its own block; nothing of it stays in the text.
            c->detach();
        } else if (c->isElement()) {
            postParseInlinesSettings(c, input, out, link);
        }
        c = next;
    }
}

QList<PostBlock> PostItem::BuildBlocks(const RenderInput &input)
{
    QList<PostBlock> blocks;
    auto doc = HtmlToXamlConverter::ConvertHtmlToXamlInternal(input.content, false, input.fontSize);
    if (!doc || !doc->documentElement())
        return blocks;
    devideParagraphs(*doc);
    devideSpans(*doc);
    const RichTextWriter writer(input.accent);
    XmlNode *root = doc->documentElement();
    for (XmlNode *p = root->firstChild(); p; p = p->nextSibling()) {
        if (!p->isElement())
            continue;
        if (named(p, QLatin1StringView("Table"))) {
            PostBlock t;
            t.kind = PostBlock::Kind::Table;
            QList<PostBlock> pictures;
            postParseInlinesSettings(p, input, pictures);
            blocks.append(pictures);
            t.text = writer.WriteTable(p, &t.linkColorAt);
            blocks.append(std::move(t));
            continue;
        }
        postParseInlinesSettings(p, input, blocks);
        if (isBlank(p))
            continue;
        PostBlock b;
        XmlNode *first = p->firstChild();
        // Text directly in a paragraph is its first run as much as a Run element is.
        XmlNode *firstRun = first && first->isText() ? first
            : (named(first, QLatin1StringView("Run")) ? first : nullptr);
        const QString firstText = firstRun ? firstRun->textContent() : QString();
        if (firstText.startsWith(QuoteMarker)) {
            b.kind = PostBlock::Kind::Quote;
            if (firstRun->isText()) {
                firstRun->setText(QString(firstRun->text()).remove(QuoteMarker));
            } else {
                for (XmlNode *t = firstRun->firstChild(); t; t = t->nextSibling())
                    if (t->isText())
                        t->setText(QString(t->text()).remove(QuoteMarker));
            }
        }
        b.text = writer.WriteBlock(p, &b.linkColorAt);
        b.heading = b.kind == PostBlock::Kind::Paragraph && IsDisplayText(p, input.fontSize);
        blocks.append(std::move(b));
    }
    return blocks;
}

} // namespace Veltora::Html
