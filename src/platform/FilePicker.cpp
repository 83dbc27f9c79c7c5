#include "FilePicker.h"
#include "DialogAnswer.h"
#include "MessageDialog.h"

#include <QCoroSignal>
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
    if (!engine)
        return false;
    // The file Qt loads for its own dialog (QtQuick.Dialogs brings its resources), compiled as
    // opening would: every module it imports is resolved.
    QQmlComponent dialogs(engine);
    dialogs.setData("import QtQuick\nimport QtQuick.Dialogs\nQtObject {}\n", QUrl());
    QQmlComponent probe(engine, QUrl(QStringLiteral("qrc:/qt-project.org/imports/QtQuick/Dialogs/quickimpl/qml/FileDialog.qml")));
    if (dialogs.isReady() && probe.isReady())
        return true;
    if (error)
        *error = dialogs.isReady() ? probe.errorString() : dialogs.errorString();
    return false;
}

QCoro::Task<QStringList> FilePicker::PickPictures(QObject *context)
{
    if (testPicker()) {
        QCoro::Task<QStringList> answer = testPicker()();
        co_return co_await std::move(answer);
    }
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    auto *item = qobject_cast<QQuickItem *>(context);
    QPointer<QQuickWindow> window(item ? item->window() : nullptr);
    QString error;
    if (!engine || !window) {
        co_await tellCannotOpen(QStringLiteral("no window to show the dialog over"));
        co_return QStringList();
    }
    if (!quickDialogAvailable(engine, &error)) {
        co_await tellCannotOpen(error);
        co_return QStringList();
    }
    QQmlComponent component(engine);
    component.setData("import QtQuick\nimport QtQuick.Dialogs\nFileDialog { fileMode: FileDialog.OpenFiles }", QUrl());
    QPointer<QObject> dialog = component.create();
    if (!dialog) {
        co_await tellCannotOpen(component.errorString());
        co_return QStringList();
    }
    QStringList patterns;
    for (const QString &ext : pictureExtensions())
        patterns.append(QLatin1Char('*') + ext);
    dialog->setProperty("nameFilters", QStringList{QStringLiteral("Изображения (%1)").arg(patterns.join(QLatin1Char(' ')))});
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty())
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(pictures));
    dialog->setProperty("parentWindow", QVariant::fromValue(static_cast<QWindow *>(window.data())));
    auto *answer = new DialogAnswer(dialog);
    QObject::connect(dialog, SIGNAL(accepted()), answer, SLOT(accept()));
    QObject::connect(dialog, SIGNAL(rejected()), answer, SLOT(reject()));
    // The dialog goes with the window it was shown over, and the wait below with it.
    QObject::connect(window, &QObject::destroyed, answer, &DialogAnswer::reject);
    QMetaObject::invokeMethod(dialog, "open");
    if (!dialog || !dialog->property("visible").toBool()) {
        if (dialog)
            dialog->deleteLater();
        co_await tellCannotOpen(QStringLiteral("the dialog did not show"));
        co_return QStringList();
    }
    const bool accepted = co_await qCoro(answer, &DialogAnswer::answered);
    QStringList paths;
    if (dialog && accepted) {
        const QList<QUrl> files = dialog->property("selectedFiles").value<QList<QUrl>>();
        for (const QUrl &url : files)
            if (url.isLocalFile())
                paths.append(url.toLocalFile());
    }
    if (dialog)
        dialog->deleteLater();
    co_return paths;
}

} // namespace Veltora::Platform
