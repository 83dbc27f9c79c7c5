/*
 * Holds one article as a QObject whose fields QML can bind to. Each setter hands its field, the
 * new value and the property's name to SetProperty(), while getters return what is stored, except
 * that Date() and SubTitle() cut a fixed label from the text. Font size and image height have no
 * field here and are asked of other services on every read. A new stored property therefore needs
 * five matching pieces: the Q_PROPERTY line, getter, setter, signal and field.
 */
#pragma once

#include "BindableSchemaBase.h"
#include "ServerRecords.h"

#include <QList>
#include <QString>

namespace Veltora::Data {

// One article as the pages show it. Stored properties announce themselves under their own
// names; the computed ones (PostFontSize, SubTitle, ImageHeight) are read anew each time.
class NewsSchema : public BindableSchemaBase
{
    Q_OBJECT
    Q_PROPERTY(QList<Veltora::Data::Attachments> Attachments READ Attachments WRITE setAttachments NOTIFY AttachmentsChanged)
    Q_PROPERTY(QList<Veltora::Data::Photo> Photos READ Photos WRITE setPhotos NOTIFY PhotosChanged)
    Q_PROPERTY(QString PID READ PID WRITE setPID NOTIFY PIDChanged)
    Q_PROPERTY(QString PermaLink READ PermaLink WRITE setPermaLink NOTIFY PermaLinkChanged)
    Q_PROPERTY(QString Title READ Title WRITE setTitle NOTIFY TitleChanged)
    Q_PROPERTY(QString Summary READ Summary WRITE setSummary NOTIFY SummaryChanged)
    Q_PROPERTY(QString Content READ Content WRITE setContent NOTIFY ContentChanged)
    Q_PROPERTY(QString Teaser READ Teaser WRITE setTeaser NOTIFY TeaserChanged)
    Q_PROPERTY(QString ImageUrl READ ImageUrl WRITE setImageUrl NOTIFY ImageUrlChanged)
    Q_PROPERTY(QString UserID READ UserID WRITE setUserID NOTIFY UserIDChanged)
    Q_PROPERTY(QString UserName READ UserName WRITE setUserName NOTIFY UserNameChanged)
    Q_PROPERTY(QString UserAvatar READ UserAvatar WRITE setUserAvatar NOTIFY UserAvatarChanged)
    Q_PROPERTY(QString UserPhone READ UserPhone WRITE setUserPhone NOTIFY UserPhoneChanged)
    Q_PROPERTY(QString ComNumber READ ComNumber WRITE setComNumber NOTIFY ComNumberChanged)
    Q_PROPERTY(QString FavNumber READ FavNumber WRITE setFavNumber NOTIFY FavNumberChanged)
    Q_PROPERTY(QString PDay READ PDay WRITE setPDay NOTIFY PDayChanged)
    Q_PROPERTY(QString PMonth READ PMonth WRITE setPMonth NOTIFY PMonthChanged)
    Q_PROPERTY(QString Date READ Date WRITE setDate NOTIFY DateChanged)
    Q_PROPERTY(QString Cats READ Cats WRITE setCats NOTIFY CatsChanged)
    Q_PROPERTY(QString InFavs READ InFavs WRITE setInFavs NOTIFY InFavsChanged)

    Q_PROPERTY(double PostFontSize READ PostFontSize NOTIFY PostFontSizeChanged)
    Q_PROPERTY(QString SubTitle READ SubTitle NOTIFY CatsChanged)
    Q_PROPERTY(double ImageHeight READ ImageHeight NOTIFY ImageHeightChanged)
public:
    // Leave parent null for a record that goes into an ObservableCollection: the list holds it by
    // QSharedPointer, and a QObject parent would be a second owner deleting the same object.
    explicit NewsSchema(QObject *parent = nullptr);
    ~NewsSchema() override;

    // The type is written with its full namespace because inside the class the plain name
    // Attachments means this getter; Photos follows the same style. The list is returned by value,
    // so changing the result does not change the record; use the setter.
    QList<Veltora::Data::Attachments> Attachments() const { return m_Attachments; }
    // The string is all that tells SetProperty() which property changed, so it must equal the
    // Q_PROPERTY name here and in every setter below. A misspelt name still compiles.
    void setAttachments(const QList<Veltora::Data::Attachments> & v) { SetProperty(m_Attachments, v, "Attachments"); }
    QList<Veltora::Data::Photo> Photos() const { return m_Photos; }
    void setPhotos(const QList<Veltora::Data::Photo> & v) { SetProperty(m_Photos, v, "Photos"); }
    QString PID() const { return m_PID; }
    void setPID(const QString & v) { SetProperty(m_PID, v, "PID"); }
    QString PermaLink() const { return m_PermaLink; }
    void setPermaLink(const QString & v) { SetProperty(m_PermaLink, v, "PermaLink"); }
    QString Title() const { return m_Title; }
    void setTitle(const QString & v) { SetProperty(m_Title, v, "Title"); }
    QString Summary() const { return m_Summary; }
    void setSummary(const QString & v) { SetProperty(m_Summary, v, "Summary"); }
    QString Content() const { return m_Content; }
    void setContent(const QString & v) { SetProperty(m_Content, v, "Content"); }
    QString Teaser() const { return m_Teaser; }
    void setTeaser(const QString & v) { SetProperty(m_Teaser, v, "Teaser"); }
    // Plain text rather than QUrl: nothing here checks or normalizes the address.
    QString ImageUrl() const { return m_ImageUrl; }
    void setImageUrl(const QString & v) { SetProperty(m_ImageUrl, v, "ImageUrl"); }
    QString UserID() const { return m_UserID; }
    void setUserID(const QString & v) { SetProperty(m_UserID, v, "UserID"); }
    QString UserName() const { return m_UserName; }
    void setUserName(const QString & v) { SetProperty(m_UserName, v, "UserName"); }
    QString UserAvatar() const { return m_UserAvatar; }
    void setUserAvatar(const QString & v) { SetProperty(m_UserAvatar, v, "UserAvatar"); }
    QString UserPhone() const { return m_UserPhone; }
    void setUserPhone(const QString & v) { SetProperty(m_UserPhone, v, "UserPhone"); }
    // This number and FavNumber are kept as text, so convert them before counting or comparing;
    // "9" sorts after "10" as a string.
    QString ComNumber() const { return m_ComNumber; }
    void setComNumber(const QString & v) { SetProperty(m_ComNumber, v, "ComNumber"); }
    QString FavNumber() const { return m_FavNumber; }
    void setFavNumber(const QString & v) { SetProperty(m_FavNumber, v, "FavNumber"); }
    // Day and month are stored on their own and are not derived from Date, so setDate() leaves
    // them as they were. Whoever fills the record sets all three.
    QString PDay() const { return m_PDay; }
    void setPDay(const QString & v) { SetProperty(m_PDay, v, "PDay"); }
    QString PMonth() const { return m_PMonth; }
    void setPMonth(const QString & v) { SetProperty(m_PMonth, v, "PMonth"); }
    // Returns the stored date without the "Опубликовано " label, or an empty string when no date
    // is set.
    QString Date() const;
    // Takes the text with or without its label and stores it unchanged, so Date() can return less
    // than was written here.
    void setDate(const QString & v) { SetProperty(m_Date, v, "Date"); }
    // The raw text, label included; SubTitle() is the form without it.
    QString Cats() const { return m_Cats; }
    void setCats(const QString & v) { SetProperty(m_Cats, v, "Cats"); }
    // Text, not a bool: even "0" is a non-empty string, so a plain truth test in QML would take it
    // as set.
    QString InFavs() const { return m_InFavs; }
    void setInFavs(const QString & v) { SetProperty(m_InFavs, v, "InFavs"); }

    double PostFontSize() const;
    // Categories without the "Категории: " label.
    QString SubTitle() const;
    // Nine sixteenths of a window narrower than 600; NaN (automatic) otherwise.
    double ImageHeight() const;

signals:
    void AttachmentsChanged();
    // Serves two properties, Cats and SubTitle, since the second is computed from the first.
    // Renaming it means changing both Q_PROPERTY lines.
    void CatsChanged();
    void ComNumberChanged();
    void ContentChanged();
    void DateChanged();
    void FavNumberChanged();
    void ImageUrlChanged();
    void InFavsChanged();
    void PDayChanged();
    void PIDChanged();
    void PMonthChanged();
    void PermaLinkChanged();
    void PhotosChanged();
    void SummaryChanged();
    void TeaserChanged();
    void TitleChanged();
    void UserAvatarChanged();
    void UserIDChanged();
    void UserNameChanged();
    void UserPhoneChanged();

    // This and ImageHeightChanged belong to values without a field, so no setter here leads to
    // them. Bindings read the font size or height again only when the signal is raised for the
    // record.
    void PostFontSizeChanged();
    void ImageHeightChanged();

private:
    QList<Veltora::Data::Attachments> m_Attachments;
    QList<Veltora::Data::Photo> m_Photos;
    QString m_PID;
    QString m_PermaLink;
    QString m_Title;
    QString m_Summary;
    QString m_Content;
    QString m_Teaser;
    QString m_ImageUrl;
    QString m_UserID;
    QString m_UserName;
    QString m_UserAvatar;
    QString m_UserPhone;
    QString m_ComNumber;
    QString m_FavNumber;
    QString m_PDay;
    QString m_PMonth;
    // Kept as received; the label is cut on reading, not on writing.
    QString m_Date;
    QString m_Cats;
    QString m_InFavs;

};

} // namespace Veltora::Data
