/*
 * Binds C++ classes and two markup files to names in one QML module, so that markup importing
 * Veltora 1.0 can use them. The single call has to come before the engine loads such markup,
 * because a name that is not registered yet fails to resolve there. Types that markup may create
 * are registered differently from those it only receives from an owner or uses as attached
 * properties.
 */
#include "Controls/ViewerQmlTypes.h"

#include "Controls/CropControl.h"
#include "Controls/ImageCropper.h"
#include "Controls/ImageViewer/CustomPanAndZoomImage.h"
#include "Controls/InAppToast/InAppToast.h"
#include "Controls/MetroInMotion.h"
#include "Controls/StateTriggers.h"
#include "Controls/ImageViewer/ImageViewer.h"
#include "Controls/ImageViewer/ImageViewerModel.h"
#include "Controls/ImageViewer/ItemTransform.h"
#include "converters/Converters.h"
#include "framework/BindableSelection.h"

#include <QQmlEngine>

namespace Veltora::Controls {

void registerViewerQmlTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    constexpr const char *uri = "Veltora";
    // The text QML reports when markup tries to create one of the uncreatable types, which it may
    // still name, for instance as a property type.
    const QString made = QStringLiteral("made by its owner");

    qmlRegisterType<ImageViewer>(uri, 1, 0, "ImageViewer");
    qmlRegisterType<CustomPanAndZoomImage>(uri, 1, 0, "CustomPanAndZoomImage");
    qmlRegisterUncreatableType<ItemTransform>(uri, 1, 0, "ItemTransform", made);
    qmlRegisterUncreatableType<ImageViewerModel>(uri, 1, 0, "ImageViewerModel", made);
    qmlRegisterUncreatableType<SImageCollection>(uri, 1, 0, "SImageCollection", made);

    // The C++ class takes the "Base" name because the plain name belongs to the markup file
    // registered next; one name cannot stand for both. CropControl below follows the same pattern.
    qmlRegisterType<InAppToast>(uri, 1, 0, "InAppToastBase");
    qmlRegisterType(QUrl(QStringLiteral("qrc:/Controls/InAppToast/InAppToast.qml")), uri, 1, 0, "InAppToast");
    qmlRegisterUncreatableType<InAppToastViewModel>(uri, 1, 0, "InAppToastViewModel", made);

    qmlRegisterType<CropControl>(uri, 1, 0, "CropControlBase");
    qmlRegisterType(QUrl(QStringLiteral("qrc:/Controls/CropControl.qml")), uri, 1, 0, "CropControl");
    qmlRegisterType<ImageCropper>(uri, 1, 0, "ImageCropper");
    qmlRegisterUncreatableType<SelectedRegion>(uri, 1, 0, "SelectedRegion", made);

    qmlRegisterType<DeviceFamilyStateTrigger>(uri, 1, 0, "DeviceFamilyStateTrigger");
    qmlRegisterType<OrientationStateTrigger>(uri, 1, 0, "OrientationStateTrigger");
    qmlRegisterUncreatableType<MetroInMotion>(uri, 1, 0, "MetroInMotion", QStringLiteral("attached only"));

    qmlRegisterType<ListSelection>(uri, 1, 0, "ListSelection");
    qmlRegisterType<SelectionCollection>(uri, 1, 0, "SelectionCollection");

    // The string, not the C++ class name, is what markup refers to, so changing its spelling means
    // changing the QML that uses it too.
    qmlRegisterType<BoolNumToVisibilityConverter>(uri, 1, 0, "BoolNumToVisibilityConverter");
    qmlRegisterType<BoolToVisibilityConverter>(uri, 1, 0, "BoolToVisibilityConverter");
    qmlRegisterType<BoolToWidthConverter>(uri, 1, 0, "BoolToWidthConverter");
    qmlRegisterType<CounterToFontSizeConverter>(uri, 1, 0, "CounterToFontSizeConverter");
    qmlRegisterType<InvertVisibilityConverter>(uri, 1, 0, "InvertVisibilityConverter");
    qmlRegisterType<StreamToImageSourceConverter>(uri, 1, 0, "StreamToImageSourceConverter");
    qmlRegisterType<StringToSolidColorBrushConverter>(uri, 1, 0, "StringToSolidColorBrushConverter");
    qmlRegisterType<TextToActualWidhtConverter>(uri, 1, 0, "TextToActualWidhtConverter");
    qmlRegisterType<ThumbnailConverter>(uri, 1, 0, "ThumbnailConverter");
    qmlRegisterType<VisibilityToBoolConverter>(uri, 1, 0, "VisibilityToBoolConverter");
}

} // namespace Veltora::Controls
