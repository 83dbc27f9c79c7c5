/*
 * Drives the display of one post: a new Item is converted into blocks and header fields, and taps
 * in the body become signals. OnItemChanged numbers each render through m_generation and starts
 * RenderAsync, which clears the old post, converts the content on the next event loop turn or in
 * the thread pool, and publishes the result only if its number is still current. Taps on pictures
 * and links end in ImageTapped or HyperlinkClick, with LinkPolicy deciding which addresses get
 * through.
 */
#include "PostItem.h"

#include "AnimatedPictureTaps.h"
#include "HtmlUtil.h"
#include "LinkPolicy.h"
#include "data/NewsSchema.h"
#include "platform/Dispatcher.h"
#include "platform/Theme.h"

#include <QCoroFuture>
#include <QtConcurrent>

namespace Veltora::Html {

namespace {

// Resumes on the interface thread's next turn, at the high priority the render runs at.
struct NextTurn
{
    // Never ready, so the coroutine gives way to the event loop each time it awaits this.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const
    {
        Platform::Dispatcher::post([h] { h.resume(); }, Platform::Dispatcher::Priority::High);
    }
    void await_resume() const noexcept {}
};

} // namespace

PostItem::PostItem(QQuickItem *parent) : QQuickItem(parent), m_blocks(new PostBlocksModel(this))
{
    m_blocks->setLinkColor(m_foreground);
}

PostItem::~PostItem() = default;

void PostItem::setItem(QObject *item)
{
    if (m_item == item)
        return;
    m_item = item;
    emit ItemChanged();
    OnItemChanged();
}

void PostItem::setHtml(const QString &v)
{
    // Kept for the page; the body always comes from Item.
    if (m_html == v)
        return;
    m_html = v;
    emit HtmlChanged();
}

void PostItem::setHyperlinksForeground(const QColor &v)
{
    if (m_hyperlinksForeground == v)
        return;
    m_hyperlinksForeground = v;
    emit HyperlinksForegroundChanged();
}

void PostItem::setForeground(const QColor &v)
{
    if (m_foreground == v)
        return;
    m_foreground = v;
    m_blocks->setLinkColor(v);
    emit ForegroundChanged();
}

void PostItem::setFontSize(double v)
{
    // Written as a negated comparison so that NaN is rejected along with zero and negative sizes.
    if (!(v > 0) || m_fontSize == v)
        return;
    m_fontSize = v;
    emit FontSizeChanged();
}

void PostItem::setNavigaionPolitic(int v)
{
    const auto p = v == 1 ? HTMLTextBoxHyperlynkNavigaionPolitic::Manual : HTMLTextBoxHyperlynkNavigaionPolitic::Automatic;
    if (m_politic == p)
        return;
    m_politic = p;
    emit NavigaionPoliticChanged();
}

void PostItem::setScroll(QQuickItem *v)
{
    if (m_scroll == v)
        return;
    m_scroll = v;
    emit ScrollChanged();
}

void PostItem::setRendering(bool v)
{
    if (m_rendering == v)
        return;
    m_rendering = v;
    emit RenderingChanged();
}

void PostItem::setHeader(const QString &title, const QString &category, const QString &userId, const QString &avatar,
                         const QString &name, const QString &device, bool hasItem)
{
    // All fields are stored before the single signal, so a handler does not see a mix of two
    // posts.
    m_postTitle = title;
    m_postCategory = category;
    m_userId = userId;
    m_userAvatar = avatar;
    m_userName = name;
    m_userDevice = device;
    m_hasItem = hasItem;
    emit HeaderChanged();
}

void PostItem::ClearAllControls()
{
    setHeader(QString(), QString(), QString(), QString(), QString(), QString(), false);
    m_blocks->clear();
    ScrollToTop();
}

void PostItem::ScrollToTop()
{
    if (!m_scroll)
        return;
    // A list view starts above its first block, at its header.
    if (!QMetaObject::invokeMethod(m_scroll, "positionViewAtBeginning")) {
        m_scroll->setProperty("contentX", 0.0);
        m_scroll->setProperty("contentY", 0.0);
    }
}

void PostItem::OnItemChanged()
{
    // Raised even when the item is null or not a NewsSchema: the cast then gives a null record,
    // and the call clears the view while outdating any render still waiting.
    const quint64 generation = ++m_generation;
    RenderAsync(generation, QPointer<Data::NewsSchema>(qobject_cast<Data::NewsSchema *>(m_item.data())));
}

QCoro::Task<> PostItem::RenderAsync(quint64 generation, QPointer<Data::NewsSchema> record)
{
    // The control and the record can both be destroyed while the coroutine is suspended, so each
    // is held by a QPointer and tested after resuming. Up to the first co_await the code runs
    // inside the caller, so the old post is gone before OnItemChanged returns.
    QPointer<PostItem> self(this);
    ClearAllControls();
    if (!record) {
        setRendering(false);
        co_return;
    }
    setRendering(true);
    _attachments = record->Photos();
    // Everything the conversion needs is copied here on the interface thread. The pool job
    // captures only this copy, and so touches neither the control nor the record.
    RenderInput input;
    input.content = record->Content();
    input.attachments = _attachments;
    input.hasAttachments = true;
    input.fontSize = m_fontSize;
    input.accent = Platform::Theme::instance().AccentColor();
    QList<PostBlock> blocks;
    if (input.content.size() <= InlineRenderLimit) {
        // A short body converts faster than a hand-over to the pool and back:
        // it waits only for the event loop, so setting Item still returns at once.
        const NextTurn turn;
        co_await turn;
        // Checked before converting too, which spares the work for a post already replaced. self
        // is tested first because m_generation is read through it.
        if (!self || self->m_generation != generation || !record)
            co_return;
        blocks = BuildBlocks(input);
    } else {
        QFuture<QList<PostBlock>> built = QtConcurrent::run([input] { return BuildBlocks(input); });
        blocks = co_await built;
    }
    // A later value (or the control's end) replaces this render.
    if (!self || self->m_generation != generation || !record)
        co_return;
    setHeader(HtmlUtil::CleanHtml(record->Title()), record->Cats(), record->UserID(), record->UserAvatar(),
              record->UserName(), QString(record->Date()).remove(QStringLiteral("Опубликовано ")), true);
    m_blocks->setBlocks(std::move(blocks));
    setRendering(false);
    ScrollToTop();
    // Last, so that listeners find the header and blocks in place and the rendering flag off.
    emit PostLoaded(this);
}

void PostItem::LayoutRoot_SizeChanged(double width)
{
    m_blocks->setLayoutWidth(width);
}

void PostItem::hyperlink_Click(const QString &name)
{
    if (name.isEmpty())
        return;
    // An address that LinkPolicy refuses ends the click without a signal.
    const auto url = LinkPolicy::Resolve(name);
    if (!url)
        return;
    emit HyperlinkClick(this, HyperlinkClickEventArgs{*url});
}

void PostItem::Image_BimapImageLoaded(QQuickItem *image)
{
    AnimatedPictureTaps::BimapImageLoaded(image);
}

void PostItem::PlayButton_Tapped(QQuickItem *image)
{
    m_taps.PlayButtonTapped(image);
}

void PostItem::Image_Tapped(QQuickItem *image, int row)
{
    // m_taps is asked before anything else, and a false answer ends the tap for both links and
    // pictures.
    if (!m_taps.PictureTapped(image))
        return;
    // The row comes from the caller and at() needs one within the current list.
    if (row < 0 || row >= m_blocks->count())
        return;
    const PostBlock &b = m_blocks->at(row);
    // A picture inside a link follows the link.
    if (!b.link.isEmpty()) {
        hyperlink_Click(b.link);
        return;
    }
    if (b.url == emptyPicture())
        return;
    emit ImageTapped(image, ImageTappedEventArgs{b.url});
}

} // namespace Veltora::Html
