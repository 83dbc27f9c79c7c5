/*
 * Declares the notification banner and the record of image, title and subtitle that it displays.
 * Every toast reads the same InAppToastViewModel, so new texts reach whichever banner is drawn.
 * The toast itself holds the geometry, the shown and sliding flags and the tap callback, and QML
 * follows the geometry through LayoutChanged.
 */
#pragma once

#include "data/BindableBase.h"

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <functional>
#include <memory>

namespace Veltora::Data {
// A forward declaration is enough for the unique_ptr member because the destructor is defined in
// the source file.
class DelayedExecutor;
}

namespace Veltora::Controls {

// What the banner shows; one shared record.
class InAppToastViewModel : public Data::BindableBase
{
    Q_OBJECT
    Q_PROPERTY(QString ImageSrc READ ImageSrc WRITE setImageSrc NOTIFY ImageSrcChanged)
    Q_PROPERTY(QString Title READ Title WRITE setTitle NOTIFY TitleChanged)
    Q_PROPERTY(QString Subtitle READ Subtitle WRITE setSubtitle NOTIFY SubtitleChanged)
public:
    static InAppToastViewModel *Instance();

    QString ImageSrc() const { return _imageSrc; }
    void setImageSrc(const QString &v) { SetProperty(_imageSrc, v, "ImageSrc"); }
    QString Title() const { return _title; }
    void setTitle(const QString &v) { SetProperty(_title, v, "Title"); }
    QString Subtitle() const { return _subtitle; }
    void setSubtitle(const QString &v) { SetProperty(_subtitle, v, "Subtitle"); }
    void SetData(const QString &imageSrc, const QString &title, const QString &subtitle);

signals:
    void ImageSrcChanged();
    void TitleChanged();
    void SubtitleChanged();

private:
    // Private, so that Instance() is the only way to get a record.
    InAppToastViewModel() = default;
    QString _imageSrc;
    QString _title;
    QString _subtitle;
};

// A banner that slides down from the top of its host, hides itself a few
// seconds after the last notification and reports a tap on it. The QML part
// draws it from LayoutHeight, LayoutTranslateY and the shared view record.
class InAppToast : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(double LayoutHeight READ LayoutHeight NOTIFY LayoutChanged)
    Q_PROPERTY(double LayoutTranslateY READ LayoutTranslateY WRITE setLayoutTranslateY NOTIFY LayoutChanged)
    Q_PROPERTY(Veltora::Controls::InAppToastViewModel *ViewModel READ ViewModel CONSTANT)
public:
    // Serves both as the banner's height and as the slide's distance: an offset of -112 places it
    // wholly above its resting position.
    static constexpr double VERTICAL_HEIGHT = 112.0;
    static constexpr int AutoHideDelayMs = 4000;
    static constexpr int SlideMs = 250;

    explicit InAppToast(QQuickItem *parent = nullptr);
    ~InAppToast() override;

    // The most recently constructed toast.
    static InAppToast *Instance();

    void ShowAndHideLater(const QString &imageSrc, const QString &title, const QString &subtitle,
                          std::function<void()> tapCallback, std::function<void()> autoHideCallback);
    // Slides the banner in without scheduling a hide; it stays until something hides it.
    Q_INVOKABLE void Show();
    // The callback runs after the banner is hidden. It is lost when the request arrives during a
    // slide.
    void Hide(bool animated, std::function<void()> callback);
    Q_INVOKABLE void UpdateHeight();
    Q_INVOKABLE void GridTapped();
    Q_INVOKABLE void CloseTapped();

    double LayoutHeight() const { return m_layoutHeight; }
    double LayoutTranslateY() const { return m_translateY; }
    // Must stay writable as a property, since the animator sets it by name at each step of a
    // slide.
    void setLayoutTranslateY(double v);
    InAppToastViewModel *ViewModel() const { return InAppToastViewModel::Instance(); }
    // Still false while the banner slides in and still true while it slides out.
    bool isShown() const { return _isShown; }
    bool isAnimating() const { return _isAnimating; }

signals:
    // Shared by height and offset, so a change of either makes QML read both again.
    void LayoutChanged();

private:
    void AnimateShowHide(bool show, std::function<void()> callback);

    struct ToastVars
    {
        QString ImageSrc, Title, Subtitle;
    };
    ToastVars _tvars;
    std::unique_ptr<Data::DelayedExecutor> _de;
    bool _isShown = false;
    bool _isAnimating = false;
    // Kept after a tap; the next ShowAndHideLater replaces it.
    std::function<void()> _tapCallback;
    // Stays 0 until the first UpdateHeight, so a toast never used takes up no layout height.
    double m_layoutHeight = 0;
    double m_translateY = -VERTICAL_HEIGHT;
};

} // namespace Veltora::Controls
