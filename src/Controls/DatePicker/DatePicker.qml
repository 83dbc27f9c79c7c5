import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Veltora 1.0

// Day, month and year tumblers; `date` is what they show, `picked` follows the tumblers only.
Item {
    id: picker
    property alias date: rules.Date
    signal picked(date value)
    implicitWidth: 300
    implicitHeight: 120

    DatePickerModel {
        id: rules
        onMoved: picker.picked(rules.Date)
    }

    // A view laid out while hidden keeps an old position: put every tumbler on its value again.
    function sync() {
        dayTumbler.positionViewAtIndex(rules.DayIndex, Tumbler.Center)
        monthTumbler.positionViewAtIndex(rules.MonthIndex, Tumbler.Center)
        yearTumbler.positionViewAtIndex(rules.YearIndex, Tumbler.Center)
    }
    onVisibleChanged: if (visible) Qt.callLater(sync)
    onDateChanged: Qt.callLater(sync)

    function choose() {
        rules.Choose(dayTumbler.currentIndex, monthTumbler.currentIndex, yearTumbler.currentIndex)
    }

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.color: picker.Universal.baseMediumLowColor
        border.width: 2
    }
    Row {
        anchors.fill: parent
        anchors.margins: 2
        Tumbler {
            id: dayTumbler
            objectName: "DayTumbler"
            width: parent.width * 0.22
            height: parent.height
            visibleItemCount: 3
            model: rules.DaysInMonth
            currentIndex: rules.DayIndex
            delegate: Label {
                required property int index
                text: index + 1
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                opacity: 1.0 - Math.abs(Tumbler.displacement) / 2
            }
            onMovingChanged: if (!moving) picker.choose()
        }
        Tumbler {
            id: monthTumbler
            objectName: "MonthTumbler"
            width: parent.width * 0.48
            height: parent.height
            visibleItemCount: 3
            model: rules.MonthNames
            currentIndex: rules.MonthIndex
            delegate: Label {
                required property string modelData
                required property int index
                text: modelData
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                opacity: 1.0 - Math.abs(Tumbler.displacement) / 2
            }
            onMovingChanged: if (!moving) picker.choose()
        }
        Tumbler {
            id: yearTumbler
            objectName: "YearTumbler"
            width: parent.width * 0.30
            height: parent.height
            visibleItemCount: 3
            wrap: false
            model: rules.YearCount
            currentIndex: rules.YearIndex
            delegate: Label {
                required property int index
                text: rules.MinYear + index
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                opacity: 1.0 - Math.abs(Tumbler.displacement) / 2
            }
            onMovingChanged: if (!moving) picker.choose()
        }
    }
}
