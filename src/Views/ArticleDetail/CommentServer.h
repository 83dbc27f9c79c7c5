#pragma once

#include "data/CurrentUser.h"
#include "data/ServerRecords.h"
#include "platform/FormEncoder.h"
#include "platform/Http.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace Veltora::Views {

// What the article page says to the comment scripts and the picture upload, and how it reads
// their answers. The page's handlers only decide what to show.
class CommentServer
{
public:
    static const QString AddPath;
    static const QString EditPath;
    static const QString RatePath;
    static const QString DeletePath;
    static const QString UploadPath;

    // The failure dialog's content: "Ошибка: " + msg + " пожалуйста попробуйте еще раз".
    static QString failureMessage(const QString &msg);

    // Pictures can take long to send; still, a dead connection must end some time.
    static constexpr std::chrono::milliseconds UploadTimeout{300000};

    // Form bodies, fields in the order the scripts expect.
    static Platform::FormFields newCommentFields(const Data::CurrentUser &user, const QString &pid,
                                                 const QString &text, const QString &replyto, const QString &device);
    static Platform::FormFields editFields(const Data::CurrentUser &user, const QString &cid, const QString &text);
    static Platform::FormFields rateFields(const Data::CurrentUser &user, const QString &cid, const QString &action);
    static Platform::FormFields deleteFields(const Data::CurrentUser &user, const QString &cid);

    // The answer of a comment script. `received` is true when a reply with status 200 or 304
    // held the JSON record; otherwise `response` carries the client's own message (code -1).
    struct Answer
    {
        Data::CommentResponse response{QString()};
        bool received = false;
        // The request went out but no whole answer came back: the server may have acted on it.
        bool lost = false;
        bool succeeded() const { return received && response.code == 0; }
    };
    // What a finished request means (nullopt: no reply at all).
    static Answer readAnswer(const std::optional<Platform::HttpResponse> &reply);
    // Posts the form and reads the answer; offline nothing is sent (logged under source).
    static QCoro::Task<Answer> post(QString path, Platform::FormFields fields, QString source);

    // ---- picture upload ----

    struct Picture
    {
        QByteArray data;
        QString name;  // the file name as picked
    };
    enum class UploadOutcome {
        Uploaded,     // status 200 with one address per picture sent
        ErrorAnswer,  // the server answered exactly "error"
        Failed,       // another status, no reply, an unreadable answer or a wrong number of addresses
    };
    struct UploadResult
    {
        UploadOutcome outcome = UploadOutcome::Failed;
        QStringList urls;  // in the order of the pictures sent
    };

    // The file name a part header may carry: the base name reduced to [A-Za-z0-9._-] with its
    // extension kept ("picture<index>" when nothing is left of the name).
    static QString multipartFileName(const QString &name, int index);
    // multipart/form-data: "file0", "file1", ... then "userid".
    static Platform::MultipartBody uploadBody(const QList<Picture> &pictures, const QString &userid);
    static UploadResult readUploadAnswer(const std::optional<Platform::HttpResponse> &reply, int pictures);
    // Sends the pictures; progress gets the bytes sent and the total as they go.
    static QCoro::Task<UploadResult> upload(QList<Picture> pictures, QString userid,
                                            std::function<void(qint64 sent, qint64 total)> progress = {});
    // The progress bar's length for a report: the window's width scaled by the whole per cent
    // sent; nullopt while the total is not known.
    static std::optional<double> progressLength(qint64 sent, qint64 total, double windowWidth);
    // The text sent: what was typed, then " \r\n" and each address.
    static QString withAddresses(const QString &text, const QStringList &urls);

    // ---- identifiers ----

    // A whole number greater than 0.
    static bool isPositiveNumber(const QString &text);
    // The site's page of one comment.
    static QString commentLink(const QString &cid);
};

} // namespace Veltora::Views
