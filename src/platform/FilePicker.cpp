/*
 * Shows a QML file dialog from C++ and waits for its answer as a coroutine. PickPictures builds
 * the dialog from inline QML in the engine of the given object, sets it up, opens it and suspends
 * until DialogAnswer reports accept or reject. A picker set for tests replaces all of this.
 */
#include "FilePicker.h"
#include "DialogAnswer.h"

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
} // namespace

QStringList FilePicker::pictureExtensions()
{
    return {QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"), QStringLiteral(".gif")};
}

void FilePicker::setPickerForTests(Picker picker)
{
    testPicker() = std::move(picker);
}

QCoro::Task<QStringList> FilePicker::PickPictures(QObject *context)
{
    if (testPicker()) {
        QCoro::Task<QStringList> answer = testPicker()();
        co_return co_await std::move(answer);
    }
    // An object that QML did not create usually has no engine, and the result is then empty, just
    // as for a cancelled dialog. context is not used after the wait below, so it may be gone by
    // then.
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    if (!engine)
        co_return QStringList();
    QQmlComponent component(engine);
    component.setData("import QtQuick\nimport QtQuick.Dialogs\nFileDialog { fileMode: FileDialog.OpenFiles }", QUrl());
    // A guarded pointer, because the dialog may be destroyed during the wait; hence the checks
    // after it.
    QPointer<QObject> dialog = component.create();
    if (!dialog)
        co_return QStringList();
    QStringList patterns;
    for (const QString &ext : pictureExtensions())
        patterns.append(QLatin1Char('*') + ext);
    // The patterns become "*.jpg *.jpeg *.png *.gif" inside the brackets, the form in which the
    // dialog expects a filter.
    dialog->setProperty("nameFilters", QStringList{QStringLiteral("Изображения (%1)").arg(patterns.join(QLatin1Char(' ')))});
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty())
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(pictures));
    if (auto *item = qobject_cast<QQuickItem *>(context); item && item->window())
        dialog->setProperty("parentWindow", QVariant::fromValue(static_cast<QWindow *>(item->window())));
    auto *answer = new DialogAnswer(dialog);
    // The dialog's type exists only in QML, so its signals are connected by name. As a child of
    // the dialog, answer is deleted with it.
    QObject::connect(dialog, SIGNAL(accepted()), answer, SLOT(accept()));
    QObject::connect(dialog, SIGNAL(rejected()), answer, SLOT(reject()));
    QMetaObject::invokeMethod(dialog, "open");
    const bool accepted = co_await qCoro(answer, &DialogAnswer::answered);
    QStringList paths;
    if (dialog && accepted) {
        const QList<QUrl> files = dialog->property("selectedFiles").value<QList<QUrl>>();
        // URLs that are not local files have no path to give and are skipped.
        for (const QUrl &url : files)
            if (url.isLocalFile())
                paths.append(url.toLocalFile());
    }
    if (dialog)
        dialog->deleteLater();
    co_return paths;
}

} // namespace Veltora::Platform

