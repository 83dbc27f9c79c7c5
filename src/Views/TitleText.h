#pragma once

#include <QObject>
#include <QString>

namespace Veltora::Views {

// An article title as the lists show it: plain text with its character references decoded.
// Titles come from the site as typed, markup included; shown as markup they could make the
// list fetch pictures from any address, so markup shows as the characters it is.
class TitleText : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    static QString plain(const QString &title);
    // For QML.
    Q_INVOKABLE QString shown(const QString &title) const { return plain(title); }
};

} // namespace Veltora::Views
