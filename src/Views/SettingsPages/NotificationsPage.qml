import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Veltora 1.0

// The reply-notification switch.
Item {
    id: root
    property QtObject page
    objectName: "NotificationsPage"
    Column {
        x: 20
        y: 16
        width: parent.width - 40
        spacing: 8
        Label { text: "Уведомления"; font.pixelSize: 24 }
        Switch {
            objectName: "RepliesToggle"
            text: checked ? "Вкл." : "Выкл."
            checked: root.page ? root.page.RepliesOn : false
            enabled: root.page ? root.page.RepliesEnabled : false
            // Only the user's own move: loading the stored value does not count.
            onToggled: root.page.RepliesToggle_Toggled(checked)
        }
        Label {
            objectName: "RepliesDesc"
            width: parent.width
            wrapMode: Text.Wrap
            opacity: 0.7
            text: "Уведомлять об ответах на мои комментарии. Доступно после входа на сайт."
        }
    }
}
