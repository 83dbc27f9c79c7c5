#pragma once

#include <QCoroTask>
#include <QQuickItem>
#include <QString>
#include <QUrl>

namespace Veltora::Controls {

// An embedded video in an article's body: its preview picture (a placeholder
// until it arrives, or when it never does) with a play button over it, and an
// "open with" link shown once the preview has arrived. Playing goes through the
// video resolver; the link hands the video to another application through the
// "vnd.youtube:" scheme. A tap that opens nothing (no video, no stream, no
// application to open it) leaves a short message over the preview. An
// identifier that is not one (11 characters of A-Z, a-z, 0-9, "_", "-") goes
// into no address at all.
class VideoItem : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QString VideoID READ VideoID WRITE setVideoID NOTIFY VideoIDChanged)
    // Lower-case name for markup, which reads a capitalised name as an attached type.
    Q_PROPERTY(QString videoID READ VideoID WRITE setVideoID NOTIFY VideoIDChanged)
    Q_PROPERTY(QUrl PreviewSource READ PreviewSource NOTIFY PreviewSourceChanged)
    Q_PROPERTY(bool ControlsVisible READ ControlsVisible NOTIFY ControlsVisibleChanged)
    Q_PROPERTY(bool PlayButtonVisible READ PlayButtonVisible NOTIFY PlayButtonVisibleChanged)
    Q_PROPERTY(bool ProgressActive READ ProgressActive NOTIFY ProgressActiveChanged)
    // Why the last tap opened nothing; empty otherwise.
    Q_PROPERTY(QString Message READ Message NOTIFY MessageChanged)

public:
    explicit VideoItem(QQuickItem *parent = nullptr);

    QString VideoID() const { return m_videoId; }
    void setVideoID(const QString &v);
    QUrl PreviewSource() const { return m_previewSource; }
    bool ControlsVisible() const { return m_controlsVisible; }
    bool PlayButtonVisible() const { return m_playButtonVisible; }
    bool ProgressActive() const { return m_progressActive; }
    QString Message() const { return m_message; }

    // The preview picture has arrived.
    Q_INVOKABLE void Image_ImageOpened();
    Q_INVOKABLE void PlayTap_Tapped();
    Q_INVOKABLE void OpenWith_Tapped();
    Q_INVOKABLE void Setting_Tapped() {}

    QCoro::Task<> PlayTapAsync();
    QCoro::Task<> OpenWithAsync();

    // The address the "open with" link launches.
    static QUrl openWithUri(const QString &videoId);
    static constexpr int MaxQuality = 720;

    static QString unavailableText() { return QStringLiteral("Видео недоступно"); }
    static QString openFailedText() { return QStringLiteral("Не удалось открыть видео"); }

signals:
    void VideoIDChanged();
    void PreviewSourceChanged();
    void ControlsVisibleChanged();
    void PlayButtonVisibleChanged();
    void ProgressActiveChanged();
    void MessageChanged();

private:
    void OnVideoIDChanged();
    void setPreviewSource(const QUrl &v);
    void setControlsVisible(bool v);
    void setPlayButtonVisible(bool v);
    void setProgressActive(bool v);
    void setMessage(const QString &v);

    QString m_videoId;
    QUrl m_previewSource;
    bool m_controlsVisible = false;
    bool m_playButtonVisible = true;
    bool m_progressActive = false;
    QString m_message;
};

} // namespace Veltora::Controls
