#pragma once

#include "platform/Page.h"

namespace Veltora::Views {

// A stand-in page for the pages that are not built yet: it shows the list's name or the
// article's title, so the road from the menu and the feed can be followed.
class InterimPage : public Platform::Page
{
    Q_OBJECT
    Q_PROPERTY(QString Heading READ Heading NOTIFY HeadingChanged)
    Q_PROPERTY(QString Detail READ Detail NOTIFY HeadingChanged)
public:
    InterimPage(const QString &pageType, const QString &heading, QObject *parent = nullptr);

    QString Heading() const { return m_heading; }
    QString Detail() const { return m_detail; }
    QVariant lastParameter() const { return m_parameter; }

    void OnNavigatedTo(const Platform::NavigationEventArgs &args) override;

    // Registers the stand-ins for the page types that have no page of their own yet.
    static void registerMissingPageTypes();

signals:
    void HeadingChanged();

private:
    QString m_heading;
    QString m_detail;
    QVariant m_parameter;
};

} // namespace Veltora::Views
