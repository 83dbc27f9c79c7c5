#include "CommentServer.h"

#include "ArticleTexts.h"
#include "data/AppLogs.h"
#include "data/JsonReader.h"
#include "data/ServerCalls.h"
#include "platform/ServerAddress.h"

#include <QFileInfo>

namespace Veltora::Views {

const QString CommentServer::AddPath = QStringLiteral("/client/main/add_comment.php");
const QString CommentServer::EditPath = QStringLiteral("/client/main/edit_comment.php");
const QString CommentServer::RatePath = QStringLiteral("/client/main/rate_comment.php");
const QString CommentServer::DeletePath = QStringLiteral("/client/main/del_comment.php");
const QString CommentServer::UploadPath = QStringLiteral("/client/main/upload.php");

QString CommentServer::failureMessage(const QString &msg)
{
    return ArticleTexts::FailurePrefix + msg + ArticleTexts::FailureSuffix;
}

namespace {
// Starts each of the four comment forms, which keeps auth_code the first field; the builders
// append the rest in the order the scripts expect.
Platform::FormFields withAuth(const Data::CurrentUser &user)
{
    Platform::FormFields fields;
    fields.append({QStringLiteral("auth_code"), user.authCode()});
    return fields;
}
} // namespace

Platform::FormFields CommentServer::newCommentFields(const Data::CurrentUser &user, const QString &pid,
                                                     const QString &text, const QString &replyto,
                                                     const QString &device)
{
    Platform::FormFields fields = withAuth(user);
    fields.append({QStringLiteral("pid"), pid});
    fields.append({QStringLiteral("comment"), text});
    // A top-level comment has no such field at all, not an empty one.
    if (!replyto.isEmpty())
        fields.append({QStringLiteral("parent_cid"), replyto});
    fields.append({QStringLiteral("device"), device});
    return fields;
}

Platform::FormFields CommentServer::editFields(const Data::CurrentUser &user, const QString &cid, const QString &text)
{
    Platform::FormFields fields = withAuth(user);
    fields.append({QStringLiteral("cid"), cid});
    fields.append({QStringLiteral("comment"), text});
    return fields;
}

// The action goes out exactly as given, so the caller must pass a word the rating script knows.
Platform::FormFields CommentServer::rateFields(const Data::CurrentUser &user, const QString &cid, const QString &action)
{
    Platform::FormFields fields = withAuth(user);
    fields.append({QStringLiteral("cid"), cid});
    fields.append({QStringLiteral("action"), action});
    return fields;
}

Platform::FormFields CommentServer::deleteFields(const Data::CurrentUser &user, const QString &cid)
{
    Platform::FormFields fields = withAuth(user);
    fields.append({QStringLiteral("cid"), cid});
    return fields;
}

// Each early return leaves received false, so succeeded() cannot be true for a message made up
// here, whatever code it carries.
CommentServer::Answer CommentServer::readAnswer(const std::optional<Platform::HttpResponse> &reply)
{
    Answer answer;
    if (!reply) {
        answer.response = Data::CommentResponse(ArticleTexts::ReadErrorText);
        return answer;
    }
    if (!Data::ServerCalls::isAnswer(*reply)) {
        answer.response = Data::CommentResponse(ArticleTexts::ConnectErrorText);
        return answer;
    }
    const auto parsed = Data::Json::read<Data::CommentResponse>(reply->body);
    if (!parsed) {
        answer.response = Data::CommentResponse(ArticleTexts::ReadErrorText);
        return answer;
    }
    answer.response = *parsed;
    // Says that a record was read, not that the server agreed: a refusal also arrives with
    // received true, and succeeded() further requires code 0.
    answer.received = true;
    return answer;
}

QCoro::Task<CommentServer::Answer> CommentServer::post(QString path, Platform::FormFields fields, QString source)
{
    if (!Data::ServerCalls::checkConnection(source))
        co_return readAnswer(std::nullopt);
    const auto reply = co_await Data::ServerCalls::postForm(path, fields, source);
    Answer answer = readAnswer(reply);
    answer.lost = !reply;
    if (reply && !answer.received)
        Data::AppLogs::WriteError(source, QStringLiteral("Unreadable answer, status %1").arg(reply->status));
    co_return answer;
}

// ---- upload ----

QString CommentServer::multipartFileName(const QString &name, int index)
{
    // Drops everything outside the ASCII set, including quotes and line breaks, which would
    // otherwise end the quoted file name in the part header. For index 2, "фото.png" loses its
    // whole base and becomes "picture2.png", while "my photo.JPG" becomes "myphoto.JPG".
    auto reduce = [](const QString &text) {
        QString out;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            const bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.'
                || u == '_' || u == '-';
            if (keep)
                out.append(c);
        }
        return out;
    };
    // Only the last path component: a name never carries a folder.
    const QString file = QFileInfo(name).fileName();
    // The last dot splits the name, so "a.tar.gz" gives "a.tar" and "gz". A dot at position 0 does
    // not count: ".png" is all base and has no extension.
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    const QString base = reduce(dot > 0 ? file.left(dot) : file);
    const QString ext = dot > 0 ? reduce(file.mid(dot + 1)).remove(QLatin1Char('.')) : QString();
    QString out = base;
    // Nothing but dots left is no name either.
    if (QString(out).remove(QLatin1Char('.')).isEmpty())
        out = QStringLiteral("picture") + QString::number(index);
    if (!ext.isEmpty())
        out += QLatin1Char('.') + ext;
    return out;
}

namespace {
// Judges by the extension alone, in any letter case, and never looks at the bytes. uploadBody
// passes the reduced name, so type and file name in a part agree.
QByteArray contentTypeFor(const QString &fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return "image/jpeg";
    if (ext == QLatin1String("png"))
        return "image/png";
    if (ext == QLatin1String("gif"))
        return "image/gif";
    return "application/octet-stream";
}
} // namespace

Platform::MultipartBody CommentServer::uploadBody(const QList<Picture> &pictures, const QString &userid)
{
    // Form data, as a PHP script reads $_FILES.
    QList<Platform::MultipartPart> parts;
    for (int i = 0; i < pictures.size(); ++i) {
        const QString fileName = multipartFileName(pictures.at(i).name, i);
        parts.append({QStringLiteral("file%1").arg(i), fileName, contentTypeFor(fileName), pictures.at(i).data});
    }
    parts.append({QStringLiteral("userid"), QString(), QByteArray(), userid.toUtf8()});
    return Platform::encodeMultipart(parts);
}

// The result starts as Failed with no addresses, and every early return relies on that. The
// addresses are stored only once all checks have passed, so a partial list never reaches the
// caller.
CommentServer::UploadResult CommentServer::readUploadAnswer(const std::optional<Platform::HttpResponse> &reply,
                                                            int pictures)
{
    UploadResult result;
    if (!reply || !reply->transportOk() || reply->status != 200)
        return result;
    // The comparison is exact. The word with a line break after it would go on to the JSON reader,
    // fail there and count as Failed.
    if (reply->body == "error") {
        result.outcome = UploadOutcome::ErrorAnswer;
        return result;
    }
    const auto parsed = Data::Json::read<Data::ImAtts>(reply->body);
    if (!parsed || !parsed->images)
        return result;
    QStringList urls;
    // One blank address fails the whole upload. Trimming serves the test only; the address is kept
    // as the server sent it.
    for (const Data::Img &img : *parsed->images) {
        if (img.url.trimmed().isEmpty())
            return result;
        urls.append(img.url);
    }
    // A reply that lost a picture must not let the comment go out without it.
    if (urls.size() != pictures)
        return result;
    result.outcome = UploadOutcome::Uploaded;
    result.urls = urls;
    return result;
}

QCoro::Task<CommentServer::UploadResult> CommentServer::upload(QList<Picture> pictures, QString userid,
                                                              std::function<void(qint64, qint64)> progress)
{
    const QString source = QStringLiteral("UploadFile");
    if (!Data::ServerCalls::checkConnection(source))
        co_return UploadResult{};
    Platform::MultipartBody body = uploadBody(pictures, userid);
    const QUrl url = Platform::serverUrl(UploadPath);
    QCoro::Task<Platform::HttpResponse> sending = Platform::Http::postMultipart(url, std::move(body), UploadTimeout, progress);
    const Platform::HttpResponse reply = co_await std::move(sending);
    if (!reply.transportOk())
        Data::AppLogs::WriteError(source, reply.failureText());
    const int count = int(pictures.size());
    co_return readUploadAnswer(std::optional<Platform::HttpResponse>(reply), count);
}

// Both steps use whole numbers and round down. With 333 of 1000 bytes sent and a width of 250.7,
// the percentage is 33, the width 250, and the result 82.
std::optional<double> CommentServer::progressLength(qint64 sent, qint64 total, double windowWidth)
{
    // Besides an unknown total, this keeps zero out of the division below.
    if (total <= 0)
        return std::nullopt;
    // Multiplying first matters: sent / total in whole numbers would stay 0 until the last byte.
    const qint64 percent = sent * 100 / total;
    const qint64 width = qint64(windowWidth);
    return double(width * percent / 100);
}

// "Hi" with two addresses a and b becomes "Hi \r\na \r\nb"; with no addresses the text comes back
// unchanged.
QString CommentServer::withAddresses(const QString &text, const QStringList &urls)
{
    QString out = text;
    for (const QString &url : urls)
        out += QStringLiteral(" \r\n") + url;
    return out;
}

// ---- identifiers ----

bool CommentServer::isPositiveNumber(const QString &text)
{
    // ok turns false for empty text, for trailing letters as in "12a" and for numbers beyond 64
    // bits; "0" and "-5" parse but fail the comparison.
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    return ok && n > 0;
}

// The cid is appended without encoding, so it should be a plain number.
QString CommentServer::commentLink(const QString &cid)
{
    return Platform::serverBase() + QStringLiteral("/?comment=") + cid;
}

} // namespace Veltora::Views
