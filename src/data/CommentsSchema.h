/*
 * Holds one comment's stored values and derives from them what a page shows: rating text, colours,
 * indent and which controls are visible. Setters go through SetProperty, which ignores equal
 * values and announces a changed one under the name it is given; that name selects the notify
 * signal, and each derived property shares the signal of a value it depends on. Edit visibility
 * depends on several sources, so it has its own signal, which is emitted by hand.
 */
#pragma once

#include "BindableSchemaBase.h"
#include "ServerRecords.h"
#include "ViewTypes.h"

#include <QList>
#include <QString>

namespace Veltora::Data {

// One comment (or one entry of the comment stream) as the pages show it.
// Three setters announce a computed value instead of themselves: CR raises "ComRating",
// ComChild raises "childOp", Status raises "BackColor". The other computed values are
// read anew each time; in QML they follow the stored property they derive from.
class CommentsSchema : public BindableSchemaBase
{
    Q_OBJECT
    Q_PROPERTY(QList<Veltora::Data::Attachments> Attachments READ Attachments WRITE setAttachments NOTIFY AttachmentsChanged)
    Q_PROPERTY(QList<Veltora::Data::Photo> Photos READ Photos WRITE setPhotos NOTIFY PhotosChanged)
    Q_PROPERTY(int CR READ CR WRITE setCR NOTIFY ComRatingChanged)
    Q_PROPERTY(QString ComChild READ ComChild WRITE setComChild NOTIFY childOpChanged)
    Q_PROPERTY(QString ComParent READ ComParent WRITE setComParent NOTIFY ComParentChanged)
    Q_PROPERTY(QString UserID READ UserID WRITE setUserID NOTIFY UserIDChanged)
    Q_PROPERTY(QString PostID READ PostID WRITE setPostID NOTIFY PostIDChanged)
    Q_PROPERTY(QString PostTitle READ PostTitle WRITE setPostTitle NOTIFY PostTitleChanged)
    Q_PROPERTY(int ComLevel READ ComLevel WRITE setComLevel NOTIFY ComLevelChanged)
    Q_PROPERTY(int ComReported READ ComReported WRITE setComReported NOTIFY ComReportedChanged)
    Q_PROPERTY(int ComVoted READ ComVoted WRITE setComVoted NOTIFY ComVotedChanged)
    Q_PROPERTY(int ComCanEdit READ ComCanEdit WRITE setComCanEdit NOTIFY ComCanEditChanged)
    Q_PROPERTY(QString ComID READ ComID WRITE setComID NOTIFY ComIDChanged)
    Q_PROPERTY(QString ComAuthor READ ComAuthor WRITE setComAuthor NOTIFY ComAuthorChanged)
    Q_PROPERTY(QString ComAvatar READ ComAvatar WRITE setComAvatar NOTIFY ComAvatarChanged)
    Q_PROPERTY(QString ComPhone READ ComPhone WRITE setComPhone NOTIFY ComPhoneChanged)
    Q_PROPERTY(QString ComContent READ ComContent WRITE setComContent NOTIFY ComContentChanged)
    Q_PROPERTY(QString ComDate READ ComDate WRITE setComDate NOTIFY ComDateChanged)
    Q_PROPERTY(int ComPage READ ComPage WRITE setComPage NOTIFY ComPageChanged)
    Q_PROPERTY(QString ItemType READ ItemType WRITE setItemType NOTIFY ItemTypeChanged)
    Q_PROPERTY(QString Status READ Status WRITE setStatus NOTIFY BackColorChanged)

    Q_PROPERTY(QString ComRating READ ComRating WRITE setComRating NOTIFY ComRatingChanged)
    Q_PROPERTY(Veltora::Data::Visibility repVis READ repVis NOTIFY ComLevelChanged)
    Q_PROPERTY(double ComFontSize READ ComFontSize NOTIFY ComFontSizeChanged)
    Q_PROPERTY(QString BackColor READ BackColor NOTIFY BackColorChanged)
    Q_PROPERTY(Veltora::Data::Visibility comVis READ comVis NOTIFY ItemTypeChanged)
    Q_PROPERTY(Veltora::Data::Visibility postVis READ postVis NOTIFY ItemTypeChanged)
    Q_PROPERTY(Veltora::Data::Visibility caneditVis READ caneditVis NOTIFY caneditVisChanged)
    Q_PROPERTY(Veltora::Data::Thickness ComMargin READ ComMargin NOTIFY ComLevelChanged)
    Q_PROPERTY(Veltora::Data::Visibility canDelete READ canDelete NOTIFY canDeleteChanged)
    Q_PROPERTY(Veltora::Data::Visibility childVis READ childVis NOTIFY childOpChanged)
    Q_PROPERTY(double childOp READ childOp NOTIFY childOpChanged)
public:
    explicit CommentsSchema(QObject *parent = nullptr);
    ~CommentsSchema() override;

    // The getter has the same name as the record type and hides it inside the class, so the type
    // is written with its full namespace here.
    QList<Veltora::Data::Attachments> Attachments() const { return m_Attachments; }
    // SetProperty compares the whole lists, so the element type needs an operator==.
    void setAttachments(const QList<Veltora::Data::Attachments> & v) { SetProperty(m_Attachments, v, "Attachments"); }
    QList<Veltora::Data::Photo> Photos() const { return m_Photos; }
    void setPhotos(const QList<Veltora::Data::Photo> & v) { SetProperty(m_Photos, v, "Photos"); }
    int CR() const { return m_CR; }
    // The announced name makes ComRatingChanged fire, which is the notify signal of both CR and
    // ComRating, so bindings on either refresh.
    void setCR(int v) { SetProperty(m_CR, v, "ComRating"); }
    QString ComChild() const { return m_ComChild; }
    // A null and an empty text count as different in SetProperty, so going from one to the other
    // is announced although childVis and childOp stay the same.
    void setComChild(const QString & v) { SetProperty(m_ComChild, v, "childOp"); }
    QString ComParent() const { return m_ComParent; }
    void setComParent(const QString & v) { SetProperty(m_ComParent, v, "ComParent"); }
    QString UserID() const { return m_UserID; }
    void setUserID(const QString & v) { SetProperty(m_UserID, v, "UserID"); }
    QString PostID() const { return m_PostID; }
    void setPostID(const QString & v) { SetProperty(m_PostID, v, "PostID"); }
    QString PostTitle() const { return m_PostTitle; }
    void setPostTitle(const QString & v) { SetProperty(m_PostTitle, v, "PostTitle"); }
    int ComLevel() const { return m_ComLevel; }
    void setComLevel(int v)
    {
        // repVis and ComMargin share ComLevelChanged and refresh by themselves. caneditVis also
        // depends on the level but has its own signal, hence the extra emit. It follows
        // SetProperty's result, so it is sent even while an Unannounced object holds back the
        // normal announcement.
        if (SetProperty(m_ComLevel, v, "ComLevel"))
            emit caneditVisChanged();
    }
    int ComReported() const { return m_ComReported; }
    void setComReported(int v) { SetProperty(m_ComReported, v, "ComReported"); }
    int ComVoted() const { return m_ComVoted; }
    void setComVoted(int v) { SetProperty(m_ComVoted, v, "ComVoted"); }
    int ComCanEdit() const { return m_ComCanEdit; }
    // Any nonzero value counts as the flag being set. The first one also subscribes the record to
    // changes of the signed-in user.
    void setComCanEdit(int v);
    QString ComID() const { return m_ComID; }
    void setComID(const QString & v) { SetProperty(m_ComID, v, "ComID"); }
    QString ComAuthor() const { return m_ComAuthor; }
    void setComAuthor(const QString & v) { SetProperty(m_ComAuthor, v, "ComAuthor"); }
    QString ComAvatar() const { return m_ComAvatar; }
    void setComAvatar(const QString & v) { SetProperty(m_ComAvatar, v, "ComAvatar"); }
    QString ComPhone() const { return m_ComPhone; }
    void setComPhone(const QString & v) { SetProperty(m_ComPhone, v, "ComPhone"); }
    QString ComContent() const { return m_ComContent; }
    void setComContent(const QString & v) { SetProperty(m_ComContent, v, "ComContent"); }
    QString ComDate() const { return m_ComDate; }
    void setComDate(const QString & v) { SetProperty(m_ComDate, v, "ComDate"); }
    int ComPage() const { return m_ComPage; }
    void setComPage(int v) { SetProperty(m_ComPage, v, "ComPage"); }
    QString ItemType() const { return m_ItemType; }
    void setItemType(const QString & v) { SetProperty(m_ItemType, v, "ItemType"); }
    QString Status() const { return m_Status; }
    // Status and BackColor share BackColorChanged, so marking a comment as read recolours it
    // without a separate signal.
    void setStatus(const QString & v) { SetProperty(m_Status, v, "BackColor"); }

    // "+N" for a positive rating, the plain number otherwise.
    QString ComRating() const;
    void setComRating(const QString &v) { SetProperty(m_ComRating, v, "ComRating"); }
    // Level 18 is the deepest that still shows this; 19 hides it. caneditVis uses the same limit,
    // so the two must be changed together.
    Visibility repVis() const { return visibleIf(m_ComLevel <= 18); }
    double ComFontSize() const;
    // The item's background by read state and theme, as "#AARRGGBB".
    QString BackColor() const;
    // Exact opposite of postVis, so one of the two is visible at a time. Any type other than
    // "post", an unset one included, is treated as a comment.
    Visibility comVis() const { return visibleIf(m_ItemType != QLatin1String("post")); }
    Visibility postVis() const { return visibleIf(m_ItemType == QLatin1String("post")); }
    // Edit is offered only where it works: the user's own comment (the server's flag, and only
    // while its author or a moderator is signed in: a comment shown before a sign-out, or restored
    // from the page's saved state, offers nobody else an edit), at a depth that still takes a
    // reply or an edit (as repVis).
    Visibility caneditVis() const;
    // The first value grows by 7 per level, the others are fixed: level 3 gives 21, 6, 0, 6.
    Thickness ComMargin() const { return Thickness{m_ComLevel * 7.0, 6, 0, 6}; }
    // Moderators may delete any comment.
    Visibility canDelete() const;
    // Only emptiness is tested, not the number in the text: "0" would count as having a child.
    Visibility childVis() const { return visibleIf(!m_ComChild.isEmpty()); }
    double childOp() const { return m_ComChild.isEmpty() ? 0.0 : 1.0; }

signals:
    // BindableBase finds a signal by the announced name plus "Changed", so these names must match
    // the strings passed to SetProperty. Renaming just one of them stops the QML refresh.
    void AttachmentsChanged();
    void BackColorChanged();
    void ComAuthorChanged();
    void ComAvatarChanged();
    void ComCanEditChanged();
    void ComContentChanged();
    void ComDateChanged();
    void ComIDChanged();
    void ComLevelChanged();
    void ComPageChanged();
    void ComParentChanged();
    void ComPhoneChanged();
    void ComRatingChanged();
    void ComReportedChanged();
    void ComVotedChanged();
    void ItemTypeChanged();
    void PhotosChanged();
    void PostIDChanged();
    void PostTitleChanged();
    void UserIDChanged();
    // Serves ComChild, childVis and childOp alike.
    void childOpChanged();

    void ComFontSizeChanged();
    void canDeleteChanged();
    // Emitted directly by setComLevel and setComCanEdit, and forwarded from CurrentUserChanged.
    // PropertyChanged is not raised along with it, so a listener to that signal alone does not
    // hear of it.
    void caneditVisChanged();

private:
    QList<Veltora::Data::Attachments> m_Attachments;
    QList<Veltora::Data::Photo> m_Photos;
    int m_CR = 0;
    QString m_ComChild;
    QString m_ComParent;
    // Compared with the signed-in user's ID in caneditVis to recognise the author.
    QString m_UserID;
    QString m_PostID;
    QString m_PostTitle;
    // Starts at 0, so a fresh record has no indent and lies within the depth limit.
    int m_ComLevel = 0;
    int m_ComReported = 0;
    int m_ComVoted = 0;
    // Starts at 0: edit stays hidden, and the record does not listen for user changes until a
    // nonzero value arrives.
    int m_ComCanEdit = 0;
    QString m_ComID;
    QString m_ComAuthor;
    QString m_ComAvatar;
    QString m_ComPhone;
    QString m_ComContent;
    QString m_ComDate;
    int m_ComPage = 0;
    QString m_ItemType;
    // Only the exact text "unread" has an effect on the colour; other values are treated as read.
    QString m_Status;

    // Rewritten from m_CR at each call of ComRating(), which is const, hence mutable. A text given
    // to setComRating therefore lasts only until the next read.
    mutable QString m_ComRating;
    // Set at the first nonzero ComCanEdit and not cleared when the flag returns to 0: the
    // connection stays, and caneditVis tests the flag itself.
    bool m_watchingUser = false;
};

} // namespace Veltora::Data
