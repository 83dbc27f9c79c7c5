/*
 * Sets up the process and runs its event loop, or hands the activation to an instance already
 * running and exits with 0. The order matters: the Qt application comes first, then the
 * single-instance check, the QML types, the engine and App.
 */
#include "AppMain.h"

#include "App.h"
#include "Controls/ImagingQmlTypes.h"
#include "Controls/ShellControlsQmlTypes.h"
#include "Controls/ViewerQmlTypes.h"
#include "Views/ViewsQmlTypes.h"
#include "html/HtmlQmlTypes.h"
#include "data/QmlTypes.h"
#include "platform/Activation.h"
#include "platform/MessageDialog.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

namespace Veltora::Views {

int runApplication(int &argc, char **argv, const std::function<void(App &)> &started)
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("veltora"));
    QGuiApplication::setOrganizationName(QStringLiteral("veltora"));
    QGuiApplication::setDesktopFileName(QStringLiteral("veltora"));
    QQuickStyle::setStyle(QStringLiteral("Universal"));

    const Platform::ActivatedEventArgs activation = Platform::Activation::fromCommandLine(QGuiApplication::arguments());

    // A second start hands its activation to the running instance and ends.
    Platform::SingleInstance instance;
    // If the bus cannot be reached there is no one to forward to, so this process carries on as an
    // instance of its own.
    if (!instance.registerOrForward(activation) && instance.busReachable())
        return 0;

    Data::registerDataQmlTypes();
    Controls::registerImagingQmlTypes();
    Controls::registerViewerQmlTypes();
    Html::registerHtmlQmlTypes();
    registerShellQmlTypes();
    Platform::MessageDialog::setPresenter(Controls::shellDialogPresenter());

    // Declared before the App so that it is destroyed after it; the page and window go while their
    // engine still exists.
    QQmlApplicationEngine engine;
    App application(&engine);
    // Connected before Start, so an activation forwarded during the restore is not lost.
    QObject::connect(&instance, &Platform::SingleInstance::Activated, &application,
                     [&application](const Platform::ActivatedEventArgs &args) { application.OnActivated(args); });
    if (started)
        started(application);
    // The task starts at once, and the event loop below resumes it after each wait.
    application.Start(activation);
    return QGuiApplication::exec();
}

} // namespace Veltora::Views
