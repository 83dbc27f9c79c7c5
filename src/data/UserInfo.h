#pragma once

#include "BindableBase.h"
#include "ServerRecords.h"
#include "ViewTypes.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>

namespace Veltora::Data {

// The counters, profile and reply-mark calls. Each catches its own failures, logs them
// under its source and returns its neutral result.
class UserInfo
{
public:
    using UInfo = Data::UInfo;

    // The signed-in user's counters; a count of 0 (and any failure) comes back absent.
    static QCoro::Task<UInfo> GetBothAsync();
    // The profile reply of a user as text, or absent.
    static QCoro::Task<std::optional<QString>> GetInfo(QString userid);
    // Marks all replies read (type: the count type, empty for replies; ids unused); true when
    // the server answered.
    static QCoro::Task<bool> ClearRepliesCount(QString type, QString ids);
    // Marks replies read (cid: one id or several joined by ","); the answer, the new number
    // of unread replies, becomes the current user's RepliesCount ("0" makes it absent).
    static QCoro::Task<std::optional<QString>> SendRepliesCount(QString cid, QString type);
};

// A user's profile as the profile page shows it. Plain values: they change only in
// GetUserDetails, which announces the whole record once per change through ValuesChanged.
class User : public BindableBase
{
    Q_OBJECT
    Q_PROPERTY(QString UserID READ UserID NOTIFY ValuesChanged)
    Q_PROPERTY(QUrl Avatar READ Avatar NOTIFY ValuesChanged)
    Q_PROPERTY(QString DisplayName READ DisplayName NOTIFY ValuesChanged)
    Q_PROPERTY(QString RegDate READ RegDate NOTIFY ValuesChanged)
    Q_PROPERTY(QString From READ From NOTIFY ValuesChanged)
    Q_PROPERTY(QString About READ About NOTIFY ValuesChanged)
    Q_PROPERTY(QString PostsNum READ PostsNum NOTIFY ValuesChanged)
    Q_PROPERTY(QString CommentsNum READ CommentsNum NOTIFY ValuesChanged)
    Q_PROPERTY(QString TopicsNum READ TopicsNum NOTIFY ValuesChanged)
    Q_PROPERTY(QString RepliesNum READ RepliesNum NOTIFY ValuesChanged)
    Q_PROPERTY(QString PhoneModel READ PhoneModel NOTIFY ValuesChanged)
    Q_PROPERTY(QString Birthday READ Birthday NOTIFY ValuesChanged)
    Q_PROPERTY(bool IsLoaded READ IsLoaded NOTIFY ValuesChanged)
    Q_PROPERTY(Veltora::Data::Visibility ContentVisibility READ ContentVisibility NOTIFY ValuesChanged)
    Q_PROPERTY(Veltora::Data::Visibility ProgressBarVisibility READ ProgressBarVisibility NOTIFY ValuesChanged)
public:
    explicit User(const QString &uid, QObject *parent = nullptr);

    QString UserID() const { return m_userId; }
    QUrl Avatar() const { return m_avatar; }
    QString DisplayName() const { return m_displayName; }
    QString RegDate() const { return m_regDate; }
    QString From() const { return m_from; }
    QString About() const { return m_about; }
    QString PostsNum() const { return m_postsNum; }
    QString CommentsNum() const { return m_commentsNum; }
    QString TopicsNum() const { return m_topicsNum; }
    QString RepliesNum() const { return m_repliesNum; }
    QString PhoneModel() const { return m_phoneModel; }
    QString Birthday() const { return m_birthday; }
    bool IsLoaded() const { return m_isLoaded; }
    Visibility ContentVisibility() const { return m_contentVisibility; }
    Visibility ProgressBarVisibility() const { return m_progressBarVisibility; }

    // Fetches the profile of UserID and fills the values. An unreadable profile is logged
    // and leaves the values as they were, IsLoaded false and the progress hidden.
    QCoro::Task<> GetUserDetails();

signals:
    void ValuesChanged();

private:
    QString m_userId;
    QUrl m_avatar{QStringLiteral("/Assets/DefaultAvatar.png")};
    QString m_displayName = QStringLiteral("Инкогнито");
    QString m_regDate = QStringLiteral("");
    QString m_from = QStringLiteral("");
    QString m_about = QStringLiteral("");
    QString m_postsNum = QStringLiteral("0");
    QString m_commentsNum = QStringLiteral("0");
    QString m_topicsNum = QStringLiteral("0");
    QString m_repliesNum = QStringLiteral("0");
    QString m_phoneModel = QStringLiteral("");
    QString m_birthday = QStringLiteral("");
    bool m_isLoaded = false;
    Visibility m_contentVisibility = Visibility::Collapsed;
    Visibility m_progressBarVisibility = Visibility::Visible;
};

// Favourites of the site's articles ("main") or of the forum's topics. Result codes:
// 0 not done / not listed, 1 done / listed, 2 refused or failed, 3 not sent (no signed-in
// user with identifier and password, or offline), 4 an unexpected check answer or type.
class ProcessFavorites
{
public:
    static QCoro::Task<int> StartFavorite(QString pid, QString type, QString location);
};

// The forum's exclusion list, with the same codes.
class ProcessExclude
{
public:
    static QCoro::Task<int> StartProcessExclude(QString pid, QString type);
};

} // namespace Veltora::Data
