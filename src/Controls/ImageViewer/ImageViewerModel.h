#pragma once

#include "data/BindableBase.h"
#include "data/ServerRecords.h"

#include <QAbstractListModel>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>

namespace Veltora::Controls {

// One picture of the gallery.
struct SImage
{
    Q_GADGET
    Q_PROPERTY(QString uri MEMBER uri)
    Q_PROPERTY(QString originaluri MEMBER originaluri)
    Q_PROPERTY(int index MEMBER index)
    Q_PROPERTY(double width MEMBER width)
    Q_PROPERTY(double height MEMBER height)
public:
    QString uri;         // shown in the gallery: the photo's preview address
    QString originaluri; // the photo's full address
    int index = 0;
    double width = 0;
    double height = 0;
    bool operator==(const SImage &) const = default;
};

// The gallery's pictures in the order of the text, as the flip list shows them.
class SImageCollection : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Roles { UriRole = Qt::UserRole + 1, OriginalUriRole, IndexRole, WidthRole, HeightRole };

    explicit SImageCollection(QObject *parent = nullptr);
    explicit SImageCollection(QList<SImage> items, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_items.size()); }
    const QList<SImage> &items() const { return m_items; }
    SImage at(int i) const { return m_items.value(i); }
    Q_INVOKABLE QString uriAt(int i) const { return m_items.value(i).uri; }
    void clear();

signals:
    void countChanged();

private:
    QList<SImage> m_items;
};

class ImageViewerModel : public Data::BindableBase
{
    Q_OBJECT
    Q_PROPERTY(Veltora::Controls::SImageCollection *Images READ Images NOTIFY ImagesChanged)
    Q_PROPERTY(ZoomModes ZoomMode READ ZoomMode WRITE setZoomMode NOTIFY ZoomModeChanged)
    Q_PROPERTY(double MaxW READ MaxW WRITE setMaxW NOTIFY MaxWChanged)
    Q_PROPERTY(double MaxH READ MaxH WRITE setMaxH NOTIFY MaxHChanged)
public:
    enum class ZoomModes { Disabled = 0, Enabled = 1 };
    Q_ENUM(ZoomModes)

    explicit ImageViewerModel(QObject *parent = nullptr);

    SImageCollection *Images() const { return m_images; }
    // Takes ownership of images; the same collection again changes nothing.
    void setImages(SImageCollection *images);
    ZoomModes ZoomMode() const { return m_zoomMode; }
    void setZoomMode(ZoomModes v);
    double MaxW() const { return m_maxW; }
    void setMaxW(double v);
    double MaxH() const { return m_maxH; }
    void setMaxH(double v);

signals:
    void ImagesChanged();
    void ZoomModeChanged();
    void MaxWChanged();
    void MaxHChanged();

private:
    QPointer<SImageCollection> m_images;
    ZoomModes m_zoomMode = ZoomModes::Enabled;
    double m_maxW = 0;
    double m_maxH = 0;
};

enum class TaskResult { None = 0, Ok = 1, Cancel = 2 };

// What CancelComplete carries; the viewer always reports Ok.
struct ImageViewCancel
{
    Q_GADGET
    Q_PROPERTY(int TaskResult READ taskResultValue)
public:
    Veltora::Controls::TaskResult TaskResult = Veltora::Controls::TaskResult::None;
    int taskResultValue() const { return int(TaskResult); }
};

// The gallery's pure rules: which pictures a text shows, where it starts,
// the size a photo is known by, and the viewer's own size.
class ImageGallery
{
public:
    // The link pattern shared with the comment text block.
    static const QRegularExpression &RE_URL();
    static QString RE_URL_Text();

    struct Parsed
    {
        QList<SImage> images;
        int count = 0;
        int chosenIndex = 0;
    };
    // The attached photos that content links to, once per link, in the order
    // of the links; the chosen index is the last link to currentUri (by full
    // or preview address), 0 when none.
    static Parsed ParseImages(const QString &content, const QList<Data::Photo> &photos, const QString &currentUri);

    // 100 x 100 unless a photo with that full address is known.
    static QSizeF GetImageSizeSafelyByURL(const QString &url, const QList<Data::Photo> &photos);

    struct Size
    {
        double w = 0;
        double h = 0;
        bool operator==(const Size &) const = default;
    };
    // The viewer's size for a window of w x h: the wide layout's menu strip
    // and the top bar (48 each) are left out; a phone takes the view's visible
    // bounds; full screen passes through.
    static Size ViewerSize(double w, double h, bool fullScreen, bool isMobile, QSizeF visibleBounds);
};

} // namespace Veltora::Controls

Q_DECLARE_METATYPE(Veltora::Controls::SImage)
Q_DECLARE_METATYPE(Veltora::Controls::ImageViewCancel)
