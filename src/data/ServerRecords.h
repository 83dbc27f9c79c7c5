#pragma once

// Every JSON reply of the server as a record. Property names are the JSON keys
// exactly; Json::read<T> fills them (see JsonReader.h for the rules). Texts
// default to null, integers to 0 (CommentResponse.code to -1), lists to "no
// list". Counts, identifiers, dates and flags the server sends as text stay
// text; only the integer keys are numbers.

#include "JsonReader.h"

#include <QList>
#include <QMetaType>
#include <QString>

namespace Veltora::Data {

// One attached picture in up to five sizes (part of article and comment replies).
struct Attachments
{
    Q_GADGET
    Q_PROPERTY(QString url MEMBER url)
    Q_PROPERTY(int width MEMBER width)
    Q_PROPERTY(int height MEMBER height)
    Q_PROPERTY(QString turl MEMBER turl)
    Q_PROPERTY(int twidth MEMBER twidth)
    Q_PROPERTY(int theight MEMBER theight)
    Q_PROPERTY(QString murl MEMBER murl)
    Q_PROPERTY(int mwidth MEMBER mwidth)
    Q_PROPERTY(int mheight MEMBER mheight)
    Q_PROPERTY(QString lurl MEMBER lurl)
    Q_PROPERTY(int lwidth MEMBER lwidth)
    Q_PROPERTY(int lheight MEMBER lheight)
    Q_PROPERTY(QString xlurl MEMBER xlurl)
    Q_PROPERTY(int xlwidth MEMBER xlwidth)
    Q_PROPERTY(int xlheight MEMBER xlheight)
public:
    QString url;
    int width = 0;
    int height = 0;
    QString turl;
    int twidth = 0;
    int theight = 0;
    QString murl;
    int mwidth = 0;
    int mheight = 0;
    QString lurl;
    int lwidth = 0;
    int lheight = 0;
    QString xlurl;
    int xlwidth = 0;
    int xlheight = 0;

    bool operator==(const Attachments &) const = default;
};

// The picture a view record carries: the full picture and the variant shown in lists (never sent by the server; kept in cached lists and saved page state).
struct Photo
{
    Q_GADGET
    Q_PROPERTY(QString url MEMBER url)
    Q_PROPERTY(int width MEMBER width)
    Q_PROPERTY(int height MEMBER height)
    Q_PROPERTY(QString turl MEMBER turl)
    Q_PROPERTY(int twidth MEMBER twidth)
    Q_PROPERTY(int theight MEMBER theight)
public:
    QString url;
    int width = 0;
    int height = 0;
    QString turl;
    int twidth = 0;
    int theight = 0;

    bool operator==(const Photo &) const = default;
};

// One article of a feed, single-article or favourites reply.
struct Posts
{
    Q_GADGET
    Q_PROPERTY(QString pid MEMBER pid)
    Q_PROPERTY(QString permalink MEMBER permalink)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString userid MEMBER userid)
    Q_PROPERTY(QString username MEMBER username)
    Q_PROPERTY(QString useravatar MEMBER useravatar)
    Q_PROPERTY(QString userphone MEMBER userphone)
    Q_PROPERTY(QString description MEMBER description)
    Q_PROPERTY(QString teaser MEMBER teaser)
    Q_PROPERTY(QString image MEMBER image)
    Q_PROPERTY(QString cnum MEMBER cnum)
    Q_PROPERTY(QString fnum MEMBER fnum)
    Q_PROPERTY(QString day MEMBER day)
    Q_PROPERTY(QString month MEMBER month)
    Q_PROPERTY(QString date MEMBER date)
    Q_PROPERTY(QString cats MEMBER cats)
    Q_PROPERTY(QString infavs MEMBER infavs)
    Q_PROPERTY(Json::List<Attachments> attachments MEMBER attachments)
public:
    QString pid;
    QString permalink;
    QString name;
    QString userid;
    QString username;
    QString useravatar;
    QString userphone;
    QString description;
    QString teaser;
    QString image;
    QString cnum;
    QString fnum;
    QString day;
    QString month;
    QString date;
    QString cats;
    QString infavs;
    Json::List<Attachments> attachments;

    bool operator==(const Posts &) const = default;
};

// Reply of the feed, single-article and favourites scripts.
struct PostObject
{
    Q_GADGET
    Q_PROPERTY(Json::List<Posts> products MEMBER products)
    Q_PROPERTY(int success MEMBER success)
public:
    Json::List<Posts> products;
    int success = 0;

    bool operator==(const PostObject &) const = default;
};

// One comment, or one entry of the comment stream.
struct Comments
{
    Q_GADGET
    Q_PROPERTY(QString uid MEMBER uid)
    Q_PROPERTY(QString cid MEMBER cid)
    Q_PROPERTY(QString pid MEMBER pid)
    Q_PROPERTY(QString ptitle MEMBER ptitle)
    Q_PROPERTY(QString cauthor MEMBER cauthor)
    Q_PROPERTY(QString ccontent MEMBER ccontent)
    Q_PROPERTY(QString cdate MEMBER cdate)
    Q_PROPERTY(QString cparent MEMBER cparent)
    Q_PROPERTY(QString cavatar MEMBER cavatar)
    Q_PROPERTY(QString itemtype MEMBER itemtype)
    Q_PROPERTY(int clevel MEMBER clevel)
    Q_PROPERTY(int crating MEMBER crating)
    Q_PROPERTY(int cvoted MEMBER cvoted)
    Q_PROPERTY(int creported MEMBER creported)
    Q_PROPERTY(int ce MEMBER ce)
    Q_PROPERTY(QString cphone MEMBER cphone)
    Q_PROPERTY(QString stat MEMBER stat)
    Q_PROPERTY(Json::List<Attachments> attachments MEMBER attachments)
public:
    QString uid;
    QString cid;
    QString pid;
    QString ptitle;
    QString cauthor;
    QString ccontent;
    QString cdate;
    QString cparent;
    QString cavatar;
    QString itemtype;
    int clevel = 0;
    int crating = 0;
    int cvoted = 0;
    int creported = 0;
    int ce = 0;
    QString cphone;
    QString stat;
    Json::List<Attachments> attachments;

    bool operator==(const Comments &) const = default;
};

// Reply of the comment scripts (article comments, comment stream, replies).
struct ComObject
{
    Q_GADGET
    Q_PROPERTY(Json::List<Comments> comments MEMBER comments)
    Q_PROPERTY(int csuccess MEMBER csuccess)
public:
    Json::List<Comments> comments;
    int csuccess = 0;

    bool operator==(const ComObject &) const = default;
};

// Second, unused form of a comments page entry. Always named with its namespace: a page bears the short name.
struct CommentsList
{
    Q_GADGET
    Q_PROPERTY(QString uid MEMBER uid)
    Q_PROPERTY(QString pid MEMBER pid)
    Q_PROPERTY(QString ptitle MEMBER ptitle)
    Q_PROPERTY(QString cid MEMBER cid)
    Q_PROPERTY(QString comauthor MEMBER comauthor)
    Q_PROPERTY(QString comcontent MEMBER comcontent)
    Q_PROPERTY(QString comdate MEMBER comdate)
    Q_PROPERTY(QString comavatar MEMBER comavatar)
    Q_PROPERTY(QString itemtype MEMBER itemtype)
    Q_PROPERTY(QString comphone MEMBER comphone)
    Q_PROPERTY(QString stat MEMBER stat)
    Q_PROPERTY(int compage MEMBER compage)
    Q_PROPERTY(Json::List<Attachments> attachments MEMBER attachments)
public:
    QString uid;
    QString pid;
    QString ptitle;
    QString cid;
    QString comauthor;
    QString comcontent;
    QString comdate;
    QString comavatar;
    QString itemtype;
    QString comphone;
    QString stat;
    int compage = 0;
    Json::List<Attachments> attachments;

    bool operator==(const CommentsList &) const = default;
};

// Second, unused form of a comments page.
struct ComlistObject
{
    Q_GADGET
    Q_PROPERTY(Json::List<Veltora::Data::CommentsList> comments MEMBER comments)
    Q_PROPERTY(int csuccess MEMBER csuccess)
public:
    Json::List<Veltora::Data::CommentsList> comments;
    int csuccess = 0;

    bool operator==(const ComlistObject &) const = default;
};

// Reply of the comment actions (add, edit, delete, rate, delete reply, the
// reply sent from a toast). No parameterless constructor: a local failure
// is made with an error text, and the reader starts from CommentResponse({})
// so that a reply without "code" reads as -1, a failure.
struct CommentResponse
{
    Q_GADGET
    Q_PROPERTY(QString auth_code MEMBER auth_code)
    Q_PROPERTY(QString cid MEMBER cid)
    Q_PROPERTY(int code MEMBER code)
    Q_PROPERTY(QString msg MEMBER msg)
public:
    explicit CommentResponse(const QString &error);
    static CommentResponse jsonDefault() { return CommentResponse(QString()); }

    QString auth_code;
    QString cid;
    int code = -1;
    QString msg;

    bool operator==(const CommentResponse &) const = default;
};

// Reply of the login script.
struct LoginResponse
{
    Q_GADGET
    Q_PROPERTY(QString auth_code MEMBER auth_code)
    Q_PROPERTY(QString avatar MEMBER avatar)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString cid MEMBER cid)
    Q_PROPERTY(int code MEMBER code)
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(QString msg MEMBER msg)
public:
    QString auth_code;
    QString avatar;
    QString name;
    QString cid;
    int code = 0;
    QString type;
    QString msg;

    bool operator==(const LoginResponse &) const = default;
};

// Reply of the counters request (UserInfo.UInfo).
struct UInfo
{
    Q_GADGET
    Q_PROPERTY(QString favc MEMBER favc)
    Q_PROPERTY(QString repc MEMBER repc)
public:
    QString favc;
    QString repc;

    bool operator==(const UInfo &) const = default;
};

// One profile of the profile reply (User.Info); every key is text.
struct ProfileInfo
{
    Q_GADGET
    Q_PROPERTY(QString uid MEMBER uid)
    Q_PROPERTY(QString avatar MEMBER avatar)
    Q_PROPERTY(QString dname MEMBER dname)
    Q_PROPERTY(QString regdate MEMBER regdate)
    Q_PROPERTY(QString from MEMBER from)
    Q_PROPERTY(QString about MEMBER about)
    Q_PROPERTY(QString pnum MEMBER pnum)
    Q_PROPERTY(QString cnum MEMBER cnum)
    Q_PROPERTY(QString tnum MEMBER tnum)
    Q_PROPERTY(QString rnum MEMBER rnum)
    Q_PROPERTY(QString pmodel MEMBER pmodel)
    Q_PROPERTY(QString birth MEMBER birth)
public:
    QString uid;
    QString avatar;
    QString dname;
    QString regdate;
    QString from;
    QString about;
    QString pnum;
    QString cnum;
    QString tnum;
    QString rnum;
    QString pmodel;
    QString birth;

    bool operator==(const ProfileInfo &) const = default;
};

// Reply of the profile request (User.ProfileObject).
struct ProfileObject
{
    Q_GADGET
    Q_PROPERTY(Json::List<ProfileInfo> infos MEMBER infos)
    Q_PROPERTY(int success MEMBER success)
public:
    Json::List<ProfileInfo> infos;
    int success = 0;

    bool operator==(const ProfileObject &) const = default;
};

// One phone model of the phones list (UserProfile.DeviceItem).
struct DeviceItem
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
public:
    QString name;

    bool operator==(const DeviceItem &) const = default;
};

// Reply of the globals script asked for "phones" (UserProfile.PhonesObject).
struct PhonesObject
{
    Q_GADGET
    Q_PROPERTY(Json::List<DeviceItem> phones MEMBER phones)
    Q_PROPERTY(int success MEMBER success)
public:
    Json::List<DeviceItem> phones;
    int success = 0;

    bool operator==(const PhonesObject &) const = default;
};

// One stored picture of the upload reply (ArticleDetail.Img).
struct Img
{
    Q_GADGET
    Q_PROPERTY(QString url MEMBER url)
public:
    QString url;

    bool operator==(const Img &) const = default;
};

// Reply of the picture upload (ArticleDetail.ImAtts). A body that is exactly "error" is a failed upload and is not JSON.
struct ImAtts
{
    Q_GADGET
    Q_PROPERTY(Json::List<Img> images MEMBER images)
public:
    Json::List<Img> images;

    bool operator==(const ImAtts &) const = default;
};

// The link resolver's reply record lives with the resolver (Controls/FUtils.h).

} // namespace Veltora::Data

VELTORA_JSON_LIST(Veltora::Data::Attachments)
VELTORA_JSON_LIST(Veltora::Data::Photo)
VELTORA_JSON_LIST(Veltora::Data::Posts)
VELTORA_JSON_LIST(Veltora::Data::Comments)
VELTORA_JSON_LIST(Veltora::Data::CommentsList)
VELTORA_JSON_LIST(Veltora::Data::ProfileInfo)
VELTORA_JSON_LIST(Veltora::Data::DeviceItem)
VELTORA_JSON_LIST(Veltora::Data::Img)
