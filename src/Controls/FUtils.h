#pragma once

#include <QCoroTask>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

namespace Veltora::Controls {

// What the server answers about a link; JSON keys are the member names.
struct UrlInfo
{
    Q_GADGET
    Q_PROPERTY(int success MEMBER success)
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(QString forum_id MEMBER forum_id)
    Q_PROPERTY(QString forum_title MEMBER forum_title)
    Q_PROPERTY(QString topic_id MEMBER topic_id)
    Q_PROPERTY(QString topic_title MEMBER topic_title)
    Q_PROPERTY(QString reply_id MEMBER reply_id)
    Q_PROPERTY(QString post_id MEMBER post_id)
    Q_PROPERTY(QString comment_id MEMBER comment_id)
public:
    int success = 0;
    QString type;
    QString forum_id;
    QString forum_title;
    QString topic_id;
    QString topic_title;
    QString reply_id;
    QString post_id;
    QString comment_id;

    // The callers open these inside the application.
    bool designatesArticleOrComment() const
    {
        return success == 1 && (type == QLatin1String("post") || type == QLatin1String("comment"));
    }
};


// Asks the site what one of its own links designates, so that articles and
// comments open inside the application rather than in the browser.
class FUtils
{
public:
    using UrlInfo = Veltora::Controls::UrlInfo;

    FUtils() = default;

    // The server's record for link, or none: offline (logged), no link, a
    // status other than 200/304, a transport failure or a body that does not
    // read (both logged).
    static QCoro::Task<std::optional<UrlInfo>> GetLink(QString link);

    static QString path();          // "/client/utils/get_link.php"
    static QString logSource();     // the source its log entries carry
    static std::chrono::milliseconds timeout();
    // Zero restores the default.
    static void setTimeoutForTests(std::chrono::milliseconds timeout);
};

} // namespace Veltora::Controls

Q_DECLARE_METATYPE(Veltora::Controls::UrlInfo)
