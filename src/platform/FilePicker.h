#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace Veltora::Platform {

// The desktop's file-open dialog (Qt Quick Dialogs) for picking several pictures.
class FilePicker
{
public:
    // The extensions offered, with their dots.
    static QStringList pictureExtensions();

    // Opens the dialog over context's window, in the user's pictures folder, for several
    // ".jpg", ".jpeg", ".png" and ".gif" files; gives the chosen paths in the dialog's order,
    // none when it was cancelled or could not be shown.
    static QCoro::Task<QStringList> PickPictures(QObject *context);

    // Tests answer in place of the dialog; an empty picker brings the dialog back.
    using Picker = std::function<QCoro::Task<QStringList>()>;
    static void setPickerForTests(Picker picker);
};

} // namespace Veltora::Platform
