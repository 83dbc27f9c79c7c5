/*
 * Turns the links in a text into gallery pictures, serves them to QML and computes the viewer's
 * size. ParseImages runs the link pattern over the text, pairs links with attached photos and
 * returns SImage records plus the start position. An SImageCollection holds such records and hands
 * them to a view by role, while ImageViewerModel owns the current collection and replaces it as a
 * whole.
 */
#include "Controls/ImageViewer/ImageViewerModel.h"

#include <algorithm>

namespace Veltora::Controls {

// --- SImageCollection

SImageCollection::SImageCollection(QObject *parent) : QAbstractListModel(parent) {}

SImageCollection::SImageCollection(QList<SImage> items, QObject *parent)
    : QAbstractListModel(parent), m_items(std::move(items))
{
}

int SImageCollection::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant SImageCollection::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_items.size())
        return {};
    const SImage &i = m_items.at(index.row());
    switch (role) {
    case UriRole:
        return i.uri;
    case OriginalUriRole:
        return i.originaluri;
    case IndexRole:
        return i.index;
    case WidthRole:
        return i.width;
    case HeightRole:
        return i.height;
    default:
        return {};
    }
}

QHash<int, QByteArray> SImageCollection::roleNames() const
{
    return {{UriRole, "uri"}, {OriginalUriRole, "originaluri"}, {IndexRole, "index"},
            {WidthRole, "width"}, {HeightRole, "height"}};
}

void SImageCollection::clear()
{
    if (m_items.isEmpty())
        return;
    // The items may change only between begin and end, since views drop their indexes and read the
    // rows again on a reset.
    beginResetModel();
    m_items.clear();
    endResetModel();
    emit countChanged();
}

// --- ImageViewerModel

ImageViewerModel::ImageViewerModel(QObject *parent) : Data::BindableBase(parent) {}

void ImageViewerModel::setImages(SImageCollection *images)
{
    if (m_images == images)
        return;
    // The old collection outlives the announcement: QML bindings may still point at it while they
    // react, and deleteLater puts its deletion off to the event loop.
    SImageCollection *old = m_images;
    m_images = images;
    if (images)
        images->setParent(this);
    OnPropertyChanged(QStringLiteral("Images"));
    if (old)
        old->deleteLater();
}

void ImageViewerModel::setZoomMode(ZoomModes v)
{
    SetProperty(m_zoomMode, v, "ZoomMode");
}

void ImageViewerModel::setMaxW(double v)
{
    SetProperty(m_maxW, v, "MaxW");
}

void ImageViewerModel::setMaxH(double v)
{
    SetProperty(m_maxH, v, "MaxH");
}

// --- ImageGallery

QString ImageGallery::RE_URL_Text()
{
    // fromUtf8 is needed for the curly and angle quotes in the pattern, which a web link may not
    // end with.
    return QString::fromUtf8(R"re((?i)\b(((?:https?://|www\d{0,3}[.]|[a-z0-9.\-]+[.][a-z]{2,4}/)(?:[^\s()<>]+|\(([^\s()<>]+|(\([^\s()<>]+\)))*\))+(?:\(([^\s()<>]+|(\([^\s()<>]+\)))*\)|[^\s`!()\[\]{};:'".,<>?«»“”‘’]))|([a-z0-9.\-]+(\.ru|\.com|\.net|\.org|\.us|\.it|\.co\.uk)(?![a-z0-9]))|([a-zA-Z0-9_.+-]+@[a-zA-Z0-9-]+\.[a-zA-Z0-9-.]*[a-zA-Z0-9-]+)))re");
}

const QRegularExpression &ImageGallery::RE_URL()
{
    // \s and \b follow Unicode, as the pattern expects: a non-breaking space
    // ends a link like any other blank.
    static const QRegularExpression re(RE_URL_Text(), QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

ImageGallery::Parsed ImageGallery::ParseImages(const QString &content, const QList<Data::Photo> &photos,
                                               const QString &currentUri)
{
    Parsed out;
    if (content.isNull())
        return out;
    static const QStringList pictureExtensions{QStringLiteral(".png"), QStringLiteral(".jpg"), QStringLiteral(".bmp"),
                                               QStringLiteral(".gif"), QStringLiteral(".jpeg")};
    int counter = 0;
    int chosen = 0;
    auto it = RE_URL().globalMatch(content);
    while (it.hasNext()) {
        const QString m = it.next().captured(0);
        // The extension may stand anywhere in the link but must be lower case: a.jpg?x=1 counts,
        // a.JPG does not.
        const bool picture = std::any_of(pictureExtensions.begin(), pictureExtensions.end(),
                                         [&](const QString &ext) { return m.contains(ext, Qt::CaseSensitive); });
        if (!picture || photos.isEmpty())
            continue;
        // The link must equal a photo's full address; if several photos share it, the first one
        // wins.
        const auto photo = std::find_if(photos.begin(), photos.end(), [&](const Data::Photo &p) { return p.url == m; });
        if (photo == photos.end())
            continue;
        if (m.contains(QLatin1String("youtube")))
            continue; // previews of embedded videos
        SImage image;
        // counter advances only for accepted pictures, so index equals the position in out.images
        // and skipped links leave no gaps.
        image.index = counter;
        image.originaluri = photo->url;
        image.uri = photo->turl;
        image.width = photo->width;
        image.height = photo->height;
        out.images.append(image);
        // A later match overwrites an earlier one: for links A, B, A and currentUri A the indexes
        // are 0, 1, 2 and chosen ends at 2.
        if (currentUri == m || currentUri == photo->turl)
            chosen = counter;
        ++counter;
    }
    out.count = counter;
    out.chosenIndex = chosen;
    return out;
}

QSizeF ImageGallery::GetImageSizeSafelyByURL(const QString &url, const QList<Data::Photo> &photos)
{
    const QSizeF fallback(100, 100);
    if (url.isEmpty() || photos.isEmpty())
        return fallback;
    for (const Data::Photo &p : photos) {
        if (p.url == url)
            return QSizeF(p.width, p.height);
    }
    return fallback;
}

ImageGallery::Size ImageGallery::ViewerSize(double w, double h, bool fullScreen, bool isMobile, QSizeF visibleBounds)
{
    if (fullScreen)
        return {w, h};
    Size s;
    // A 1000 x 700 desktop window gives 952 x 652; one of 800 x 700 keeps its width and gives 800
    // x 652. A width of exactly 900 is already reduced, to 852.
    s.w = w >= 900 ? w - 48 : w;
    if (isMobile) {
        s.w = visibleBounds.width();
        s.h = visibleBounds.height();
    } else {
        s.h = h - 48;
    }
    return s;
}

} // namespace Veltora::Controls
