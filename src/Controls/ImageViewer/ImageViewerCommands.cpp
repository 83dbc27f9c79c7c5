// The viewer's commands: the command bar, the slide show, full screen, save and share.
#include "Controls/ImageViewer/ImageViewer.h"
#include "Controls/ImageViewer/ImageViewerShared.h"

#include "Controls/BitmapCache.h"
#include "data/AppLogs.h"
#include "platform/AppData.h"
#include "platform/Clock.h"
#include "platform/FilePicker.h"

#include <QClipboard>
#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QQuickWindow>
#include <QSaveFile>
#include <QtConcurrent>

namespace Veltora::Controls {

using namespace ViewerDetail;

namespace {
// Copies through QSaveFile, which writes to a temporary file and puts it in the target's place
// only on commit. A copy that fails halfway therefore leaves an existing target as it was, and
// false is returned. The whole source is held in memory; an empty source gives an empty target and
// true.
bool copyFile(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = source.readAll();
    // A short write, such as on a full disk, counts as a failure: 4096 bytes read but 1000 written
    // drops the temporary file.
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

// The shared copy: the cached picture decoded, and written again under the known extension
// (copied as it is where Qt cannot write that format). A null image when it does not decode.
QImage writeSharedCopy(const QString &cached, const QString &file, const QByteArray &format)
{
    QImage image;
    QImageReader reader(cached);
    // Decoding comes first, so a picture that cannot be read leaves any earlier shared copy
    // untouched.
    if (!reader.read(&image))
        return {};
    if (QImageWriter::supportedImageFormats().contains(format)) {
        QImageWriter writer(file, format);
        writer.write(image);
    } else {
        // QFile::copy refuses to overwrite, so a copy left by an earlier share has to go first.
        QFile::remove(file);
        QFile::copy(cached, file);
    }
    return image;
}
} // namespace

void ImageViewer::SetupAppBar()
{
    // The fields are set directly rather than through the chrome setters, and one signal at the
    // end announces them all together.
    m_cbOpacity = 0.9;
    m_cbMinimal = isMobile();
    // The position in this list is the index that CommandClicked switches on, so the two must be
    // reordered together.
    m_commands = {
        QVariantMap{{QStringLiteral("glyph"), QString(QChar(0xE72D))}, {QStringLiteral("label"), QStringLiteral("Подел.")}},
        QVariantMap{{QStringLiteral("glyph"), QString(QChar(0xE105))}, {QStringLiteral("label"), QStringLiteral("Сохранить")}},
        QVariantMap{{QStringLiteral("glyph"), QString(QChar(0xE173))}, {QStringLiteral("label"), QStringLiteral("Слайд-шоу")}},
    };
    emit ChromeChanged();
}

void ImageViewer::CommandClicked(int index)
{
    switch (index) {
    case 0:
        ShareImage_Click();
        break;
    case 1:
        SaveImage_Click();
        break;
    case 2:
        StartSlideShow_Click();
        break;
    default:
        break;
    }
}

void ImageViewer::startSlideShowTimer()
{
    // Starting a running timer starts its interval again.
    m_slideShowRunning = true;
    // The raised number outdates a tick already booked. If generation 4 has one pending, the show
    // goes on as 5 and the old tick returns without moving the gallery, so two chains never run
    // side by side.
    scheduleSlideShowTick(++m_slideShowGeneration);
}

// Each tick books the next one: nothing holds itself, so a stopped show leaves nothing behind.
void ImageViewer::scheduleSlideShowTick(quint64 generation)
{
    QPointer<ImageViewer> self(this);
    Platform::MonotonicClock::instance().callAfter(SlideShowIntervalMs, this, [self, generation]() {
        if (!self || !self->m_slideShowRunning || self->m_slideShowGeneration != generation)
            return;
        self->PresentationTimeEvent();
        // Checked again because changing the picture may have closed the viewer or stopped or
        // restarted the show; a restart has booked its own tick already.
        if (self && self->m_slideShowRunning && self->m_slideShowGeneration == generation)
            self->scheduleSlideShowTick(generation);
    });
}

void ImageViewer::stopSlideShowTimer()
{
    m_slideShowRunning = false;
    ++m_slideShowGeneration;
}

void ImageViewer::PresentationTimeEvent()
{
    ImageViewerModel *model = S().model;
    // With one picture or none there is nowhere to go. The show still counts as running, and its
    // ticks go on.
    if (!model || !model->Images() || model->Images()->count() <= 1)
        return;
    const int last = model->Images()->count() - 1;
    // Wraps round at the end: with three pictures last is 2, so index 1 goes to 2 and index 2 goes
    // back to 0.
    const int next = S().currentind >= last ? 0 : S().currentind + 1;
    selectIndex(next, true);
}

void ImageViewer::StartSlideShow_Click()
{
    ApplicationView *view = ApplicationView::GetForCurrentView();
    // EnterFS gives up when the window does not change its state, so a window already in full
    // screen gets its show started here instead.
    if (view->IsFullScreenMode() && !m_slideShowRunning) {
        setCb(false);
        startSlideShowTimer();
        return;
    }
    EnterFS(view, true);
}

void ImageViewer::EnterFS(ApplicationView *view, bool startslideshow)
{
    // Nothing is changed before the window has agreed, so a refusal leaves the bars, the menu and
    // the zoom mode as they were.
    if (!view || !view->TryEnterFullScreenMode())
        return;
    m_enteredFullScreen = true;
    setInfo(false);
    setExitFs(true);
    setCb(false);
    shellSetTopBarVisible(false);
    shellSetPanAreaThreshold(0.0);
    shellSetDisplayMode(SwipeableSplitView::SplitViewDisplayMode::Overlay);
    if (startslideshow) {
        // Zooming is off only for a slide show; full screen by F11 leaves the zoom mode alone.
        // ExitFS turns it on again in both cases.
        if (S().model)
            S().model->setZoomMode(ImageViewerModel::ZoomModes::Disabled);
        startSlideShowTimer();
    }
}

// Undoes EnterFS and ends the slide show. A null view skips only the window itself; the viewer's
// and the shell's state are still reset.
void ImageViewer::ExitFS(ApplicationView *view)
{
    if (view)
        view->ExitFullScreenMode();
    m_enteredFullScreen = false;
    setInfo(true);
    setExitFs(false);
    setCb(true);
    if (S().model)
        S().model->setZoomMode(ImageViewerModel::ZoomModes::Enabled);
    shellSetTopBarVisible(true);
    // The menu is put back only in a viewer at least 900 wide. Where no earlier value was
    // remembered, CompactOverlay and a threshold of 20 stand in.
    if (m_w >= 900 && S().splitView) {
        // Back to what the menu had before the viewer changed it.
        S().splitView->setDisplayMode(
            m_savedDisplayMode.value_or(SwipeableSplitView::SplitViewDisplayMode::CompactOverlay));
        m_appliedThreshold = m_savedThreshold.value_or(20.0);
        S().splitView->setPanAreaThreshold(*m_appliedThreshold);
    }
    // Has to come after the general restore, since on mobile the top bar stays hidden and the pan
    // area stays at 0 outside full screen too.
    if (isMobile()) {
        shellSetTopBarVisible(false);
        shellSetPanAreaThreshold(0.0);
    }
    stopSlideShowTimer();
}

void ImageViewer::ExitFullScreen_Click()
{
    ExitFS(ApplicationView::GetForCurrentView());
}

void ImageViewer::OnKeyUp(int key)
{
    ApplicationView *view = ApplicationView::GetForCurrentView();
    if (key == Qt::Key_F11)
        EnterFS(view, false);
    else if (key == Qt::Key_Escape && view->IsFullScreenMode())
        ExitFS(view);
}

QString ImageViewer::KnownExtension(const QString &address)
{
    // Taking the path of the parsed address drops a query: "photo.JPG?size=2" gives ".jpg". A name
    // ending in ".webp", or one without a suffix, gives an empty text.
    const QString suffix = QFileInfo(QUrl(address).path()).suffix().toLower();
    static const QStringList known{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                   QStringLiteral("gif"), QStringLiteral("bmp")};
    return known.contains(suffix) ? QLatin1Char('.') + suffix : QString();
}

// Every std::exception from the cache is logged and becomes nullopt, as does a result that is not
// a local file, so callers have one failure case to test.
QCoro::Task<std::optional<QString>> ImageViewer::cachedCopy(const QString &address, bool original)
{
    const QUrl uri(address);
    const int size = original ? BitmapCache::MAXRESOLUTION : BitmapCache::MIDRESOLUTION;
    QUrl local;
    try {
        local = co_await BitmapCache::GetImageUriAsync(uri, size, size);
    } catch (const std::exception &e) {
        Data::AppLogs::WriteError(QString::fromLatin1("ImageViewer"), e);
        co_return std::nullopt;
    }
    if (local.isEmpty() || !local.isLocalFile())
        co_return std::nullopt;
    co_return local.toLocalFile();
}

void ImageViewer::SaveImage_Click()
{
    // A QCoro task starts at once and runs on after its handle is dropped, so the result can be
    // ignored here.
    SaveImageAsync();
}

QCoro::Task<bool> ImageViewer::SaveImageAsync()
{
    // Copied before the first co_await: the gallery state is shared, and the user may move to
    // another picture while this one is fetched.
    const QString address = S().currenturi;
    const QUrl uri(address);
    if (!uri.isValid() || uri.isRelative())
        co_return false;
    const QString ext = KnownExtension(address);
    if (ext.isEmpty())
        co_return false;
    // The viewer may be destroyed during a wait, so it is tested before its members are used
    // again. Past the picker only locals are needed.
    QPointer<ImageViewer> self(this);
    const std::optional<QString> cached = co_await cachedCopy(address, true);
    if (!self || !cached)
        co_return false;
    // ".png" gives the label "PNG файл".
    const QString label = ext.mid(1).toUpper() + QString::fromUtf8(" файл");
    const QString suggested = QFileInfo(uri.path()).fileName();
    QStringList extensions;
    extensions.append(ext);
    QCoro::Task<QString> picking = S().savePicker ? S().savePicker(suggested, label, extensions)
                                                  : self->pickSaveFile(suggested, label, extensions);
    const QString target = co_await std::move(picking);
    if (target.isEmpty())
        co_return false;
    // The picture as it was downloaded, byte for byte, written off the interface thread.
    const QString from = *cached;
    QFuture<bool> copied = QtConcurrent::run([from, target] { return copyFile(from, target); });
    co_return co_await copied;
}

QCoro::Task<QString> ImageViewer::pickSaveFile(QString suggestedName, QString label, QStringList extensions)
{
    QObject *context = m_content ? static_cast<QObject *>(m_content) : this;
    co_return co_await Platform::FilePicker::PickSaveFile(context, suggestedName, label, extensions);
}

void ImageViewer::ShareImage_Click()
{
    ShareImageAsync();
}

QCoro::Task<bool> ImageViewer::ShareImageAsync()
{
    const QString address = S().currenturi;
    const QUrl uri(address);
    if (!uri.isValid() || uri.isRelative())
        co_return false;
    QPointer<ImageViewer> self(this);
    const std::optional<QString> cached = co_await cachedCopy(address, false);
    if (!self || !cached)
        co_return false;
    // The shared copy is named by a known extension only, never by the address.
    QString ext = KnownExtension(address);
    // An unknown extension is not refused, as it is when saving; such a picture is shared as a
    // JPEG.
    if (ext.isEmpty())
        ext = QString::fromLatin1(".jpg");
    const QString folder = Platform::AppData::temporaryFolder() + QString::fromLatin1("/SharedImages");
    QDir().mkpath(folder);
    // The name is fixed for each extension, so a later share of the same kind replaces the earlier
    // file.
    const QString file = folder + QString::fromLatin1("/tempsharedimage") + ext;
    const QByteArray format = ext == QLatin1String(".jpeg") ? QByteArray("jpg") : ext.mid(1).toLatin1();
    // Decoding and encoding run on the pool; the clipboard is the interface thread's.
    const QString from = *cached;
    QFuture<QImage> written = QtConcurrent::run([from, file, format] { return writeSharedCopy(from, file, format); });
    const QImage image = co_await written;
    if (!self || image.isNull())
        co_return false;
    auto *mime = new QMimeData;
    mime->setImageData(image);
    QList<QUrl> urls;
    urls.append(uri);
    mime->setUrls(urls);
    mime->setText(address);
    // The clipboard takes ownership of the mime data, which must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
    emit self->notice(SharedNoticeText());
    co_return true;
}


} // namespace Veltora::Controls

