#pragma once

#include "CommentsSchema.h"
#include "NewsSchema.h"
#include "ObservableCollection.h"
#include "ServerRecords.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace Veltora::Data {

// Screen classes for picking a picture variant.
enum class Resolutions { WVGA = 0, WXGA = 1, HD = 2, FHD = 3, QHD = 4 };

// Classifies AppGlobals' device resolution; every value is read anew.
class ResolutionHelper
{
public:
    static bool IsWvga();
    static bool IsQHD();
    static bool IsWxga();
    static bool IsHD();
    static bool IsFHD();
    static Resolutions CurrentResolution();
};

class AttachmentsHelper
{
public:
    // One Photo per attachment, with the variant suited to the screen as its preview.
    static QList<Photo> GetPhotos(const std::optional<QList<Attachments>> &attachments);
};

// Reads a news page into view records. nullopt when the text is not a readable page
// (the caller counts that as a failed request); an invalid page reads as empty.
class BaseNewsReader
{
public:
    virtual ~BaseNewsReader() = default;
    virtual std::optional<ItemList<NewsSchema>> LoadFeed(const QByteArray &json) = 0;
};

class NewsReader : public BaseNewsReader
{
public:
    std::optional<ItemList<NewsSchema>> LoadFeed(const QByteArray &json) override;
};

// Reads a comments page; a page without "comments" is unreadable.
class BaseCommentsReader
{
public:
    virtual ~BaseCommentsReader() = default;
    virtual std::optional<ItemList<CommentsSchema>> LoadFeed(const QByteArray &json) = 0;
};

class CommentsReader : public BaseCommentsReader
{
public:
    std::optional<ItemList<CommentsSchema>> LoadFeed(const QByteArray &json) override;
};

} // namespace Veltora::Data
