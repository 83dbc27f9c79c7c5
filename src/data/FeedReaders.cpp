/*
 * Turns the server's JSON pages for news and comments into lists of view records. Each LoadFeed
 * parses the bytes into plain server records with Json::read, then copies them field by field into
 * newly made schema objects, decoding HTML entities in the body text on the way. Both pass the
 * attachments through AttachmentsHelper::GetPhotos, which asks ResolutionHelper for the screen
 * class and picks a preview to suit it. The code keeps no state of its own between calls.
 */
#include "FeedReaders.h"

#include "AppGlobals.h"
#include "HtmlEntities.h"

namespace Veltora::Data {

namespace {
bool resolutionIs(double w, double h)
{
    // Both sides must match exactly and in this order, so 800 by 480 is not WVGA.
    const QSizeF r = AppGlobals::Current().DeviceResolution();
    return r.width() == w && r.height() == h;
}

bool variantUsable(const QString &url, int w, int h)
{
    // One empty field is enough to rule a variant out: an address with a width of 0 counts as not
    // usable.
    return !url.isEmpty() && w != 0 && h != 0;
}
} // namespace

bool ResolutionHelper::IsWvga() { return resolutionIs(480, 800); }
bool ResolutionHelper::IsQHD() { return resolutionIs(540, 960); }
bool ResolutionHelper::IsWxga() { return resolutionIs(768, 1280); }
bool ResolutionHelper::IsHD() { return resolutionIs(720, 1280); }
bool ResolutionHelper::IsFHD() { return resolutionIs(1080, 1920); }

Resolutions ResolutionHelper::CurrentResolution()
{
    if (IsWvga())
        return Resolutions::WVGA;
    if (IsQHD())
        return Resolutions::QHD;
    if (IsWxga())
        return Resolutions::WXGA;
    if (IsHD())
        return Resolutions::HD;
    if (IsFHD())
        return Resolutions::FHD;
    // A screen that matches no class, say 1440 by 2560, is treated as WVGA and so gets the murl
    // preview in GetPhotos.
    return Resolutions::WVGA;
}

QList<Photo> AttachmentsHelper::GetPhotos(const std::optional<QList<Attachments>> &attachments)
{
    QList<Photo> out;
    if (!attachments || attachments->isEmpty())
        return out;
    out.reserve(attachments->size());
    for (const Attachments &a : *attachments) {
        Photo p;
        p.url = a.url;
        p.width = a.width;
        p.height = a.height;
        // The full picture is the preview until a usable variant replaces it, so turl falls back
        // to url when the variant for this screen class is incomplete.
        p.turl = a.url;
        p.twidth = a.width;
        p.theight = a.height;
        Resolutions r = ResolutionHelper::CurrentResolution();
        if ((r == Resolutions::WVGA || r == Resolutions::QHD) && variantUsable(a.murl, a.mwidth, a.mheight)) {
            p.turl = a.murl;
            p.twidth = a.mwidth;
            p.theight = a.mheight;
        }
        r = ResolutionHelper::CurrentResolution();
        if ((r == Resolutions::WXGA || r == Resolutions::HD) && variantUsable(a.lurl, a.lwidth, a.lheight)) {
            p.turl = a.lurl;
            p.twidth = a.lwidth;
            p.theight = a.lheight;
        }
        r = ResolutionHelper::CurrentResolution();
        if (r == Resolutions::FHD && variantUsable(a.xlurl, a.xlwidth, a.xlheight)) {
            p.turl = a.xlurl;
            p.twidth = a.xlwidth;
            p.theight = a.xlheight;
        }
        out.append(p);
    }
    return out;
}

std::optional<ItemList<NewsSchema>> NewsReader::LoadFeed(const QByteArray &json)
{
    const auto page = Json::read<PostObject>(json);
    if (!page)
        return std::nullopt;
    ItemList<NewsSchema> out;
    // Absent products or a success other than 1 give an empty list, not nullopt, so the caller
    // does not count a failed request.
    if (!page->products || page->success != 1)
        return out;
    out.reserve(page->products->size());
    for (const Posts &p : *page->products) {
        auto n = QSharedPointer<NewsSchema>::create();
        const BindableBase::Unannounced filling(*n);
        n->setPID(p.pid);
        n->setPermaLink(p.permalink);
        n->setTitle(p.name);
        n->setSummary(QString(QLatin1String("")));
        n->setContent(decodeHtmlEntities(p.description));
        n->setTeaser(p.teaser);
        n->setImageUrl(p.image);
        n->setComNumber(p.cnum);
        n->setFavNumber(p.fnum);
        n->setPDay(p.day);
        n->setPMonth(p.month);
        n->setDate(p.date);
        n->setCats(p.cats);
        n->setInFavs(p.infavs);
        n->setUserID(p.userid);
        n->setUserName(p.username);
        n->setUserAvatar(p.useravatar);
        n->setUserPhone(p.userphone);
        n->setPhotos(AttachmentsHelper::GetPhotos(p.attachments));
        out.append(n);
    }
    return out;
}

std::optional<ItemList<CommentsSchema>> CommentsReader::LoadFeed(const QByteArray &json)
{
    const auto page = Json::read<ComObject>(json);
    // Unlike absent products on a news page, absent comments are a failure here; an empty comments
    // array still gives an empty list.
    if (!page || !page->comments)
        return std::nullopt;
    ItemList<CommentsSchema> out;
    out.reserve(page->comments->size());
    for (const Comments &c : *page->comments) {
        auto s = QSharedPointer<CommentsSchema>::create();
        const BindableBase::Unannounced filling(*s);
        s->setUserID(c.uid);
        s->setPostID(c.pid);
        s->setPostTitle(c.ptitle);
        s->setComID(c.cid);
        s->setComAuthor(c.cauthor);
        s->setComContent(decodeHtmlEntities(c.ccontent));
        s->setComAvatar(c.cavatar);
        s->setComDate(c.cdate);
        s->setItemType(c.itemtype);
        // A null parent and "0" both become a null text, so the record has a single form for "no
        // parent".
        s->setComParent(c.cparent.isNull() || c.cparent == QLatin1String("0") ? QString() : c.cparent);
        s->setComLevel(c.clevel);
        s->setCR(c.crating);
        s->setComVoted(c.cvoted);
        s->setComReported(c.creported);
        s->setComCanEdit(c.ce);
        s->setComPhone(c.cphone);
        s->setStatus(c.stat);
        s->setPhotos(AttachmentsHelper::GetPhotos(c.attachments));
        out.append(s);
    }
    return out;
}

} // namespace Veltora::Data
