import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Veltora 1.0

// The one line a paged list shows when its pages fail: why, and the button that asks again.
// `failure` is the list view model's LoadFailure; `atEnd` picks the notice for a later page
// (put it in the list's footer) instead of the line for the first page (put it over the list).
Rectangle {
    id: notice
    property QtObject failure
    property bool atEnd: false
    readonly property bool shown: failure !== null && (atEnd ? failure.LaterPageFailed : failure.FirstPageFailed)

    objectName: atEnd ? "ListFailureEnd" : "ListFailureLine"
    visible: shown
    height: shown ? Math.max(48, content.implicitHeight + 16) : 0
    implicitWidth: (content.item ? content.item.implicitWidth : 0) + 24
    color: Universal.theme === Universal.Dark ? "#2b2b2b" : "#f2f2f2"
    border.color: Universal.theme === Universal.Dark ? "#3d3d3d" : "#dedede"
    border.width: 1

    // Made when the notice shows: most lists never fail.
    Loader {
        id: content
        anchors.centerIn: parent
        active: notice.shown
        sourceComponent: Row {
            id: row
            width: Math.min(implicitWidth, notice.width - 24)
            spacing: 12
            Label {
                id: message
                objectName: "ListFailureText"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, notice.width - 24 - retry.width - row.spacing)
                text: notice.failure ? notice.failure.Message : ""
                // A narrow window wraps the reason rather than cutting it.
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                font.pixelSize: 14
            }
            Button {
                id: retry
                objectName: "ListFailureRetry"
                anchors.verticalCenter: parent.verticalCenter
                text: notice.failure ? notice.failure.RetryText : ""
                onClicked: notice.failure.Retry()
            }
        }
    }
}
