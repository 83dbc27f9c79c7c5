import QtQuick
import Veltora 1.0

// The crop control's look: the picture, the masks, the lines and the handles
// the C++ part lays out, and the gestures it is given.
Item {
    id: control
    property url source
    // NaN: free; 0 or less: the picture's own ratio.
    property real desiredAspectRatio: NaN
    readonly property CropControlBase crop: cropState
    property string templateError: ""

    CropControlBase { id: cropState }
    onSourceChanged: cropState.ImageSource = source
    onDesiredAspectRatioChanged: cropState.DesiredAspectRatio = desiredAspectRatio

    Item {
        id: canvas
        objectName: "PART_Canvas"
        anchors.fill: parent
        onWidthChanged: cropState.setCanvasSize(width, height)
        onHeightChanged: cropState.setCanvasSize(width, height)

        Image {
            id: image
            objectName: "PART_Image"
            x: cropState.ImageRect.x
            y: cropState.ImageRect.y
            width: cropState.ImageRect.width
            height: cropState.ImageRect.height
            source: cropState.ImageSource
            onStatusChanged: if (status === Image.Ready) cropState.OnImageOpened(sourceSize.width, sourceSize.height)
        }
        Repeater {
            model: cropState.Masks
            Rectangle {
                required property var modelData
                x: modelData.x; y: modelData.y; width: modelData.width; height: modelData.height
                color: cropState.MaskingBrush
            }
        }
        Repeater {
            model: cropState.EdgeLines
            Rectangle {
                required property var modelData
                x: modelData.x1; y: modelData.y1
                width: Math.max(modelData.x2 - modelData.x1, cropState.OutsideLineThickness)
                height: Math.max(modelData.y2 - modelData.y1, cropState.OutsideLineThickness)
                color: cropState.Foreground
            }
        }
        Repeater {
            model: cropState.ThirdLines
            Rectangle {
                required property var modelData
                x: modelData.x1; y: modelData.y1
                width: Math.max(modelData.x2 - modelData.x1, cropState.InsideLineThickness)
                height: Math.max(modelData.y2 - modelData.y1, cropState.InsideLineThickness)
                color: cropState.Foreground
            }
        }
        Repeater {
            model: cropState.Handles
            Rectangle {
                required property var modelData
                x: modelData.x; y: modelData.y; width: modelData.width; height: modelData.height
                radius: width / 2
                color: "transparent"
                border.color: cropState.Foreground
                border.width: cropState.DragControlStrokeThickness
            }
        }

        HoverHandler {
            cursorShape: cropState.Cursor
            onPointChanged: cropState.PointerMoved(point.position)
        }
        DragHandler {
            target: null
            onActiveChanged: {
                if (active) {
                    cropState.ManipulationStarting()
                    cropState.ManipulationStarted(centroid.pressPosition, Qt.point(0, 0), 1)
                } else {
                    cropState.ManipulationCompleted(centroid.position, translation, 1)
                }
            }
            onTranslationChanged: if (active) cropState.ManipulationDelta(translation, 1)
        }
        PinchHandler {
            target: null
            onActiveChanged: {
                if (active) {
                    cropState.ManipulationStarting()
                    cropState.ManipulationStarted(centroid.position, Qt.point(0, 0), 1)
                } else {
                    cropState.ManipulationCompleted(centroid.position, Qt.point(0, 0), activeScale)
                }
            }
            onActiveScaleChanged: if (active) cropState.ManipulationDelta(Qt.point(0, 0), activeScale)
        }
    }

    Component.onCompleted: {
        cropState.setCanvasSize(canvas.width, canvas.height)
        control.templateError = cropState.OnApplyTemplate(canvas, image)
        if (control.templateError.length > 0)
            console.error(control.templateError)
        cropState.OnLoaded()
    }
}
