#pragma once

#include <QObject>
#include <QString>

namespace Veltora::Controls {

// A short notice that blinks one line of text; its markup
// (qrc:/Controls/SimplePopup/SimplePopup.qml) runs the blink when asked.
class SimplePopup : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString PopUpText WRITE setPopUpText READ shownText NOTIFY Shown)
    Q_PROPERTY(QString ShownText READ shownText NOTIFY Shown)
    Q_PROPERTY(double MaxWidth READ maxWidth NOTIFY Shown)
public:
    using QObject::QObject;

    void setPopUpText(const QString &text) { _text = text; }
    QString shownText() const { return m_shown; }
    double maxWidth() const { return m_maxWidth; }

    // Shows the text with its blink; an empty text shows nothing.
    Q_INVOKABLE void Show();

signals:
    void Shown();
    void BlinkRequested();

private:
    QString _text;
    QString m_shown;
    double m_maxWidth = 0;
};

} // namespace Veltora::Controls
