#pragma once

#include <QMetaType>
#include <QString>
#include <QUrl>

namespace Veltora::Html {

// What the post item hands the page when a link of the body is clicked.
struct HyperlinkClickEventArgs
{
    Q_GADGET
    Q_PROPERTY(QUrl NavigationUri MEMBER NavigationUri)
public:
    QUrl NavigationUri;
};

// A picture of the body was tapped; the address is the one the picture was shown from.
struct ImageTappedEventArgs
{
    Q_GADGET
    Q_PROPERTY(QString ImageUrl MEMBER ImageUrl)
public:
    QString ImageUrl;
};

// A picture button was clicked (declared for the page; nothing raises it yet).
struct ImageClickEventArgs
{
    Q_GADGET
    Q_PROPERTY(QUrl ImageSource MEMBER ImageSource)
public:
    QUrl ImageSource;
};

} // namespace Veltora::Html

Q_DECLARE_METATYPE(Veltora::Html::HyperlinkClickEventArgs)
Q_DECLARE_METATYPE(Veltora::Html::ImageTappedEventArgs)
Q_DECLARE_METATYPE(Veltora::Html::ImageClickEventArgs)
