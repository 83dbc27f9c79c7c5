/*
 * Asks the user for files through a QML FileDialog created at run time and hands back local paths.
 * Both pickers go through runDialog, which finds the engine and window from the caller's item,
 * checks that the dialog can be built, shows it and waits for one answer. They differ in the mode
 * and in what their configure callback sets. A failure gives the same empty result as a cancel, so
 * callers cannot tell the two apart.
 */
#include "FilePicker.h"
#include "DialogAnswer.h"
#include "MessageDialog.h"

#include <QCoroSignal>
#include <QDir>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QUrl>

namespace Veltora::Platform {

namespace {
FilePicker::Picker &testPicker()
{
    static FilePicker::Picker picker;
    return picker;
}

// The reason goes only to the log; the user sees the fixed text. The dialog object lives in the
// coroutine frame until ShowAsync finishes.
QCoro::Task<> tellCannotOpen(QString why)
{
    qWarning("FilePicker: %s", qPrintable(why));
    MessageDialog dialog(FilePicker::cannotOpenText());
    dialog.Commands.append({QStringLiteral("OK"), 0});
    co_await dialog.ShowAsync();
}
} // namespace

QStringList FilePicker::pictureExtensions()
{
    return {QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"), QStringLiteral(".gif")};
}

QString FilePicker::cannotOpenText()
{
    return QStringLiteral("Не удалось открыть окно выбора файлов");
}

void FilePicker::setPickerForTests(Picker picker)
{
    testPicker() = std::move(picker);
}

bool FilePicker::quickDialogAvailable(QQmlEngine *engine, QString *error)
{
    // A null engine leaves error untouched.
    if (!engine)
        return false;
    // The file Qt loads for its own dialog (QtQuick.Dialogs brings its resources), compiled as
    // opening would: every module it imports is resolved.
    QQmlComponent dialogs(engine);
    dialogs.setData("import QtQuick\nimport QtQuick.Dialogs\nQtObject {}\n", QUrl());
    QQmlComponent probe(engine, QUrl(QStringLiteral("qrc:/qt-project.org/imports/QtQuick/Dialogs/quickimpl/qml/FileDialog.qml")));
    if (dialogs.isReady() && probe.isReady())
        return true;
    // The probe's errors are reported only when the import itself compiled.
    if (error)
        *error = dialogs.isReady() ? probe.errorString() : dialogs.errorString();
    return false;
}

namespace {

// The engine that made context, or the nearest item above it made by one.
QQmlEngine *engineOf(QObject *context)
{
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    // Items created from C++ may have no engine of their own, hence the walk up the parents. A
    // context that is not an item ends the loop at once.
    for (auto *item = qobject_cast<QQuickItem *>(context); !engine && item; item = item->parentItem())
        engine = qmlEngine(item);
    return engine;
}

// Opens Qt's file dialog in the given mode over context's window, set up by configure; gives the
// files chosen, none when it was cancelled. When it cannot be made or shown the user is told so.
QCoro::Task<QList<QUrl>> runDialog(QObject *context, QByteArray mode, std::function<void(QObject *)> configure)
{
    QQmlEngine *engine = engineOf(context);
    auto *item = qobject_cast<QQuickItem *>(context);
    // Only a QQuickItem yields a window here; any other context ends in the message below.
    QPointer<QQuickWindow> window(item ? item->window() : nullptr);
    QString error;
    if (!engine || !window) {
        co_await tellCannotOpen(QStringLiteral("no window to show the dialog over"));
        co_return QList<QUrl>();
    }
    if (!FilePicker::quickDialogAvailable(engine, &error)) {
        co_await tellCannotOpen(error);
        co_return QList<QUrl>();
    }
    QQmlComponent component(engine);
    // The mode is pasted into the QML source, so it must name a FileDialog.FileMode value:
    // "SaveFile" becomes FileDialog.SaveFile.
    component.setData("import QtQuick\nimport QtQuick.Dialogs\nFileDialog { fileMode: FileDialog." + mode + " }", QUrl());
    QPointer<QObject> dialog = component.create();
    if (!dialog) {
        co_await tellCannotOpen(component.errorString());
        co_return QList<QUrl>();
    }
    // Runs before the dialog opens and before any wait on its answer, so the callback's properties
    // are in place when it shows.
    configure(dialog);
    dialog->setProperty("parentWindow", QVariant::fromValue(static_cast<QWindow *>(window.data())));
    // Owned by the dialog and deleted with it.
    auto *answer = new DialogAnswer(dialog);
    QObject::connect(dialog, SIGNAL(accepted()), answer, SLOT(accept()));
    QObject::connect(dialog, SIGNAL(rejected()), answer, SLOT(reject()));
    // The dialog goes with the window it was shown over, and the wait below with it.
    QObject::connect(window, &QObject::destroyed, answer, &DialogAnswer::reject);
    QMetaObject::invokeMethod(dialog, "open");
    // A dialog that did not show would send neither accepted nor rejected, and the wait below
    // would not end.
    if (!dialog || !dialog->property("visible").toBool()) {
        if (dialog)
            dialog->deleteLater();
        co_await tellCannotOpen(QStringLiteral("the dialog did not show"));
        co_return QList<QUrl>();
    }
    const bool accepted = co_await qCoro(answer, &DialogAnswer::answered);
    QList<QUrl> files;
    if (dialog && accepted)
        files = dialog->property("selectedFiles").value<QList<QUrl>>();
    // The dialog may have been destroyed during the wait, hence the check. Deletion is deferred
    // because this code can resume from inside the dialog's own signal.
    if (dialog)
        dialog->deleteLater();
    co_return files;
}

// Label "Pictures" with ".jpg" and ".png" gives "Pictures (*.jpg *.png)".
QString nameFilter(const QString &label, const QStringList &extensions)
{
    QStringList patterns;
    for (const QString &ext : extensions)
        patterns.append(QLatin1Char('*') + ext);
    return QStringLiteral("%1 (%2)").arg(label, patterns.join(QLatin1Char(' ')));
}

} // namespace

QCoro::Task<QStringList> FilePicker::PickPictures(QObject *context)
{
    if (testPicker()) {
        // The named local keeps the task alive in this frame while it is awaited.
        QCoro::Task<QStringList> answer = testPicker()();
        co_return co_await std::move(answer);
    }
    const QList<QUrl> files = co_await runDialog(context, "OpenFiles", [](QObject *dialog) {
        dialog->setProperty("nameFilters", QStringList{nameFilter(QStringLiteral("Изображения"), pictureExtensions())});
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        if (!pictures.isEmpty())
            dialog->setProperty("currentFolder", QUrl::fromLocalFile(pictures));
    });
    QStringList paths;
    // Files without a local path are dropped, so the result can be shorter than the selection, or
    // empty.
    for (const QUrl &url : files)
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    co_return paths;
}

QCoro::Task<QString> FilePicker::PickSaveFile(QObject *context, QString suggestedName, QString label, QStringList extensions)
{
    // Capturing by reference works because the parameters stay in this coroutine's frame while
    // runDialog is awaited.
    const QList<QUrl> files = co_await runDialog(context, "SaveFile", [&](QObject *dialog) {
        dialog->setProperty("nameFilters", QStringList{nameFilter(label, extensions)});
        dialog->setProperty("selectedFile", QUrl::fromLocalFile(QDir::home().filePath(suggestedName)));
    });
    co_return files.isEmpty() || !files.first().isLocalFile() ? QString() : files.first().toLocalFile();
}

} // namespace Veltora::Platform
