/*
 * Keeps what the reader had open of an article, its text, comments, scroll offsets and pivot, as a
 * one-line JSON file per article in the local cache folder, and brings it back. Saving takes a
 * snapshot of the models and lists, turns it into text and hands path and text to a worker thread.
 * Restoring clears the page, reads the file on a worker, and fills the models once the whole text
 * has parsed and belongs to the shown article. Offsets follow later, since the lists must hold
 * their content first: the comments' by a timer, the article's when postItem_PostLoaded runs.
 */
#include "ArticleDetail.h"

#include "Views/PageAddress.h"
#include "data/JsonReader.h"
#include "data/UserStorage.h"
#include "framework/ListViewExtensions.h"
#include "platform/AppData.h"
#include "platform/Dispatcher.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimer>
#include <QtConcurrent>

#include <cmath>

namespace Veltora::Views {

namespace {
// QJsonDocument holds just an object or an array at its top, so a value of another kind is written
// as null.
QByteArray compact(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    return "null";
}

// 17 significant digits bring back exactly the same double: 120.0 becomes 120, and 0.1 becomes
// 0.10000000000000001.
QByteArray number(double value)
{
    // Whole offsets are written without a fraction, others with what a double needs.
    return QByteArray::number(value, 'g', 17);
}

// A missing key arrives as an undefined value and is refused like text or a negative number. The
// target is written on success alone, so a refused value leaves it as it was.
bool finiteOffset(const QJsonValue &value, double *out)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()) || value.toDouble() < 0)
        return false;
    *out = value.toDouble();
    return true;
}

// Must match the names stateFilePath builds, or removeStaleStates passes the files over: post123
// matches, post0 and post012 do not. The expression is compiled once, on first use.
const QRegularExpression &stateFileName()
{
    static const QRegularExpression name(QStringLiteral("^post[1-9][0-9]*$"));
    return name;
}
} // namespace

QByteArray ArticleDetail::ArticleData::toJson() const
{
    // Null entries are left out, because fromJson refuses a whole state over one entry that is not
    // an object.
    QJsonArray comments;
    if (Comments)
        for (const auto &comment : *Comments)
            if (comment)
                comments.append(Data::Json::toJson(comment.data()));
    // The keys in the record's order, one line without indentation.
    QByteArray out("{\"Post\":");
    out += Post ? compact(Data::Json::toJson(Post.data())) : QByteArray("null");
    out += ",\"Comments\":";
    // Unset comments become null and an empty list becomes []. The difference survives the round
    // trip, and RestoreState uses it to tell comments that never arrived from an article without
    // any.
    out += Comments ? compact(comments) : QByteArray("null");
    out += ",\"PostVerticalOffset\":" + number(PostVerticalOffset);
    out += ",\"CommentsVerticalOffset\":" + number(CommentsVerticalOffset);
    out += ",\"PivotIndex\":" + QByteArray::number(PivotIndex);
    out += ",\"IsPivot\":" + QByteArray(IsPivot ? "true" : "false");
    out += '}';
    return out;
}

// All or nothing: one malformed part refuses the whole state, so the caller never gets half-read
// data. An absent or null Post or Comments is no error and stays unset.
std::optional<ArticleDetail::ArticleData> ArticleDetail::ArticleData::fromJson(const QByteArray &text)
{
    const auto object = Data::Json::parseObject(text);
    if (!object)
        return std::nullopt;
    ArticleData data;
    const QJsonValue post = object->value(QStringLiteral("Post"));
    if (post.isObject()) {
        data.Post = QSharedPointer<Data::NewsSchema>::create();
        if (!Data::Json::readInto(data.Post.data(), post.toObject()))
            return std::nullopt;
    } else if (!post.isNull() && !post.isUndefined()) {
        return std::nullopt;
    }
    const QJsonValue comments = object->value(QStringLiteral("Comments"));
    if (comments.isArray()) {
        Data::ItemList<Data::CommentsSchema> list;
        for (const QJsonValue &entry : comments.toArray()) {
            if (!entry.isObject())
                return std::nullopt;
            auto comment = QSharedPointer<Data::CommentsSchema>::create();
            if (!Data::Json::readInto(comment.data(), entry.toObject()))
                return std::nullopt;
            list.append(comment);
        }
        data.Comments = list;
    } else if (!comments.isNull() && !comments.isUndefined()) {
        return std::nullopt;
    }
    if (!finiteOffset(object->value(QStringLiteral("PostVerticalOffset")), &data.PostVerticalOffset)
        || !finiteOffset(object->value(QStringLiteral("CommentsVerticalOffset")), &data.CommentsVerticalOffset))
        return std::nullopt;
    const QJsonValue pivot = object->value(QStringLiteral("PivotIndex"));
    // Compared as a double, so that 0.5 is refused as well as 2; the conversion to int below is
    // then exact.
    if (!pivot.isDouble() || (pivot.toDouble() != 0 && pivot.toDouble() != 1))
        return std::nullopt;
    data.PivotIndex = pivot.toInt();
    // A missing or non-boolean value reads as false and does not refuse the state.
    data.IsPivot = object->value(QStringLiteral("IsPivot")).toBool();
    return data;
}

// An unset half passes, so a state with neither half passes too; RestoreState tests for that case
// itself.
bool ArticleDetail::ArticleData::belongsTo(const QString &pid) const
{
    if (Post && Post->PID() != pid)
        return false;
    if (Comments)
        for (const auto &comment : *Comments)
            if (!comment || comment->PostID() != pid)
                return false;
    return true;
}

// An id that isContentId refuses gives an empty path, which writing, removing and restoring all
// take as nothing to do. Id 123 gives the file post123.
QString ArticleDetail::stateFilePath(const QString &pid)
{
    if (!isContentId(pid))
        return {};
    return QDir(Platform::AppData::localCacheFolder()).filePath(QStringLiteral("post") + pid);
}

ArticleDetail::ArticleData ArticleDetail::currentState() const
{
    ArticleData data;
    if (Data::NewsSchema *shown = m_postModels->PostModel()->SelectedItem()) {
        // A copy: the shown record may belong to the feed's list.
        data.Post = QSharedPointer<Data::NewsSchema>::create();
        // The copy goes through JSON, so it carries the fields that the two helpers write and
        // read.
        Data::Json::readInto(data.Post.data(), Data::Json::toJson(shown));
    }
    if (m_postModels->CommentsModel()->Comments())
        data.Comments = m_postModels->CommentsModel()->CommentsList();
    // A list pulled past its top can report a negative offset. Clamping -12 to 0 matters, as
    // fromJson would refuse the entire state over it.
    if (_postItem)
        data.PostVerticalOffset = std::max(0.0, Controls::ListViewExtensions::GetVerticalOffset(_postItem));
    if (_commentsList)
        data.CommentsVerticalOffset = std::max(0.0, Controls::ListViewExtensions::GetVerticalOffset(_commentsList));
    data.PivotIndex = m_pivotIndex;
    data.IsPivot = _ispivot;
    return data;
}

QCoro::Task<> ArticleDetail::writeState(QString path, QByteArray text)
{
    // The worker gets its own copies of path and text and touches nothing of the page, so the
    // write does not depend on the page staying open.
    if (path.isEmpty())
        co_return;
    // Written whole or not at all (a half-written state would only be thrown away on return),
    // as a new file in place of the name: a link planted there is replaced, not written through.
    QFuture<void> written = QtConcurrent::run([path, text] {
        // An older state must not come back in place of one that could not be written.
        if (!Data::UserStorage::replaceFileAt(path, text))
            QFile::remove(path);
    });
    co_await written;
}

QCoro::Task<> ArticleDetail::removeState(QString path)
{
    if (path.isEmpty())
        co_return;
    QFuture<void> removed = QtConcurrent::run([path] { QFile::remove(path); });
    co_await removed;
}

QCoro::Task<> ArticleDetail::SaveState()
{
    // Path and text are both taken before the first suspension, so a later change of article
    // cannot put one article's state under another's name.
    const QString path = stateFilePath(_pid);
    const QByteArray text = currentState().toJson();
    co_await writeState(path, text);
}

QCoro::Task<> ArticleDetail::DeleteState()
{
    const QString path = stateFilePath(_pid);
    co_await removeState(path);
}

// The page is emptied first, so a false result leaves it cleared and the caller has to load
// everything.
QCoro::Task<bool> ArticleDetail::RestoreState()
{
    QPointer<ArticleDetail> self(this);
    ClearData();
    const QString path = stateFilePath(_pid);
    if (path.isEmpty())
        co_return false;
    // Only the cache folder's own file, and only up to the size a state can have.
    QFuture<std::optional<QByteArray>> reading = QtConcurrent::run([path] { return Data::UserStorage::readFileAt(path); });
    const std::optional<QByteArray> text = co_await reading;
    // The page may have been closed during the read, so self is tested before any member is used.
    if (!self || !text || text->isEmpty())
        co_return false;
    const auto data = ArticleData::fromJson(*text);
    // Nothing to show is no restore; a state with any part of another article is not this page's.
    if (!data || (!data->Post && !data->Comments) || !data->belongsTo(_pid))
        co_return false;
    setPivotIndex(data->PivotIndex);
    if (data->Comments) {
        m_postModels->CommentsModel()->setComments(new Data::ObservableCollection<Data::CommentsSchema>(*data->Comments));
        restoreCommentsOffset(data->CommentsVerticalOffset);
    }
    if (data->Post) {
        // Set before the models change: if postItem_PostLoaded ran with no pending offset, it
        // would scroll the article to its top.
        m_pendingPostOffset = data->PostVerticalOffset;
        m_postModels->PostModel()->setItems(new Data::ObservableCollection<Data::NewsSchema>({data->Post}));
        m_postModels->PostModel()->setSelectedItem(data->Post.data());
    }
    // A half that was not saved (it had not arrived, or had failed) is loaded by the caller.
    setLoadState(data->Post ? std::optional(false) : std::nullopt, data->Comments ? std::optional(false) : std::nullopt);
    co_return true;
}

void ArticleDetail::restoreCommentsOffset(double offset)
{
    if (!_commentsList)
        return;
    // The list lays the restored comments out on its next pass; the offset follows.
    QPointer<ArticleDetail> self(this);
    // The timer is dropped if the page goes away before it fires. The posted call runs later
    // still, hence its own check of self and the list.
    QTimer::singleShot(CommentsOffsetDelayMs, this, [self, offset] {
        Platform::Dispatcher::post([self, offset] {
            if (!self || !self->_commentsList)
                return;
            // Lays the items out at once, so that the offset is applied to the restored comments
            // and not to an older layout.
            QMetaObject::invokeMethod(self->_commentsList, "forceLayout");
            Controls::ListViewExtensions::SetVerticalOffset(self->_commentsList, offset, true);
            emit self->CommentsOffsetRestored();
        });
    });
}

void ArticleDetail::postItem_PostLoaded()
{
    if (!m_pendingPostOffset) {
        // A fresh article starts at its top, whatever the blocks' sizes did meanwhile.
        if (_postItem)
            Controls::ListViewExtensions::SetVerticalOffset(_postItem, 0, true);
        return;
    }
    restorePostOffset(*m_pendingPostOffset);
    // The offset serves one load; the next article loaded into this page starts at its top again.
    m_pendingPostOffset.reset();
}

void ArticleDetail::restorePostOffset(double offset)
{
    QPointer<ArticleDetail> self(this);
    QTimer::singleShot(PostOffsetDelayMs, this, [self, offset] {
        Platform::Dispatcher::post([self, offset] {
            if (!self || !self->_postItem)
                return;
            Controls::ListViewExtensions::SetVerticalOffset(self->_postItem, offset, true);
            emit self->PostOffsetRestored();
        });
    });
}

// Goes by the last write, compared in UTC: with 86400, states untouched for more than a day are
// removed. Files with other names in the folder stay.
void ArticleDetail::removeStaleStates(qint64 maxAgeSeconds)
{
    const QDir folder(Platform::AppData::localCacheFolder());
    const QDateTime oldest = QDateTime::currentDateTimeUtc().addSecs(-maxAgeSeconds);
    const auto files = folder.entryInfoList(QDir::Files);
    for (const QFileInfo &file : files)
        if (stateFileName().match(file.fileName()).hasMatch() && file.lastModified().toUTC() < oldest)
            QFile::remove(file.absoluteFilePath());
}

} // namespace Veltora::Views
