#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QQmlEngine;

namespace Veltora::Platform {

// The desktop's file dialogs (Qt Quick Dialogs): picking pictures, and where a picture is saved.
class FilePicker
{
public:
    // The extensions offered, with their dots.
    static QStringList pictureExtensions();

    // Opens the dialog over context's window, in the user's pictures folder, for ".jpg", ".jpeg",
    // ".png" and ".gif" files; gives the chosen paths in the dialog's order, none when it was
    // cancelled. When the dialog cannot be made or shown the user is told so and nothing is picked.
    static QCoro::Task<QStringList> PickPictures(QObject *context);

    // Opens the save dialog over context's window for a file named suggestedName in the home
    // folder, offering the extensions under label; gives the path chosen, none when it was
    // cancelled. When the dialog cannot be made or shown the user is told so.
    static QCoro::Task<QString> PickSaveFile(QObject *context, QString suggestedName, QString label,
                                             QStringList extensions);

    // The message shown when the dialog cannot be opened.
    static QString cannotOpenText();

    // Whether Qt's own file dialog (used where the platform offers none) can be built in engine:
    // with a QML module of it missing, opening a dialog would crash inside Qt.
    static bool quickDialogAvailable(QQmlEngine *engine, QString *error = nullptr);

    // Tests answer in place of the dialog; an empty picker brings the dialog back.
    using Picker = std::function<QCoro::Task<QStringList>()>;
    static void setPickerForTests(Picker picker);
};

} // namespace Veltora::Platform
