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

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("veltora"));
    QGuiApplication::setOrganizationName(QStringLiteral("veltora"));
    QGuiApplication::setDesktopFileName(QStringLiteral("veltora"));
    QQuickStyle::setStyle(QStringLiteral("Universal"));

    using namespace Veltora;
    const Platform::ActivatedEventArgs activation = Platform::Activation::fromCommandLine(QGuiApplication::arguments());

    // A second start hands its activation to the running instance and ends.
    Platform::SingleInstance instance;
    if (!instance.registerOrForward(activation) && instance.busReachable())
        return 0;

    Data::registerDataQmlTypes();
    Controls::registerImagingQmlTypes();
    Controls::registerViewerQmlTypes();
    Html::registerHtmlQmlTypes();
    Views::registerShellQmlTypes();
    Platform::MessageDialog::setPresenter(Controls::shellDialogPresenter());

    QQmlApplicationEngine engine;
    Views::App application(&engine);
    QObject::connect(&instance, &Platform::SingleInstance::Activated, &application,
                     [&application](const Platform::ActivatedEventArgs &args) { application.OnActivated(args); });
    application.Start(activation);
    return QGuiApplication::exec();
}
