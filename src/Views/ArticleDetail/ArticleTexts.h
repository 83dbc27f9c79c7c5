/*
 * Holds the wording the article page displays as UTF-16 constants: button labels, notices, and the
 * pieces failure messages are put together from. Being inline, each constant is one object shared
 * by the whole program, however many sources include the header. CommentServer takes its
 * connection and reading errors from here, along with the prefix and suffix it wraps round a
 * message.
 */
#pragma once

#include <QString>

// The texts the article page shows, exactly as the site's users know them.
namespace Veltora::Views::ArticleTexts {

inline const QString AddFavoriteLabel = QStringLiteral("В избр.");
inline const QString RemoveFavoriteLabel = QStringLiteral("Из избр.");
inline const QString ShareLabel = QStringLiteral("Подел.");
inline const QString BrowserLabel = QStringLiteral("В браузер");
inline const QString LinkLabel = QStringLiteral("Ссылка");
inline const QString RefreshLabel = QStringLiteral("Обновить");
inline const QString FirstCommentLabel = QStringLiteral("В начало");
inline const QString LastCommentLabel = QStringLiteral("В конец");
inline const QString NoInternetText = QStringLiteral("Нет подключения к интернету");
inline const QString FavoriteSignInText = QStringLiteral("Вы должны быть авторизованы для добавления записей в избранное");
inline const QString FavoriteErrorText = QStringLiteral("Произошла ошибка. Попробуйте еще раз");
inline const QString ArticleLinkCopiedText = QStringLiteral("ссылка на новость скопирована в буфер обмена");
inline const QString CommentLinkCopiedText = QStringLiteral("ссылка на комментарий скопирована в буфер обмена");
inline const QString ReplyToPrefix = QStringLiteral("Ответ для ");
inline const QString EditingCaption = QStringLiteral("Редактирование комментария");
// The 9 is written out in the text, so it has to change together with
// PictureAttachments::MaxPictures, the limit that add() applies.
inline const QString PictureLimitText = QStringLiteral("Вы можете загрузить только 9 изображений в одном комментарии");
// Ends in a comma because it is an unfinished sentence; readAnswer hands it on as it stands in the
// response.
inline const QString ConnectErrorText = QStringLiteral("Невозможно подключиться к Veltora. Ошибка при отправке запроса на сервер, ");
inline const QString ReadErrorText = QStringLiteral("Невозможно обработать ответ с сервера, ");
inline const QString UploadErrorAnswerText = QStringLiteral("Не удалось загрузить изображения на сервер");
inline const QString UploadFailedText = QStringLiteral("Не удалось загрузить изображение на сервер");
// failureMessage puts the message straight between prefix and suffix, so the separating spaces
// belong to these two texts: the prefix ends with one and the suffix begins with one.
inline const QString FailurePrefix = QStringLiteral("Ошибка: ");
inline const QString FailureSuffix = QStringLiteral(" пожалуйста попробуйте еще раз");
inline const QString FailureTitle = QStringLiteral("Ошибка сети");
inline const QString AlreadyVotedText = QStringLiteral("Вы уже голосовали за этот комментарий");
inline const QString OwnCommentVoteText = QStringLiteral("Вы не можете голосовать за свой комментарий");
inline const QString VoteSignInText = QStringLiteral("Голосовать за комментарии могут только зарегистрированные пользователи. Нажмите ОК, если вы хотите войти на Veltora");
inline const QString VoteSignInTitle = QStringLiteral("Учетная запись");

} // namespace Veltora::Views::ArticleTexts
