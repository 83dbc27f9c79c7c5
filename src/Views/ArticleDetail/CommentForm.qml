import QtQuick
import QtQuick.Window
import QtQuick.Controls
import QtQuick.Controls.Universal
import Veltora 1.0

// The comment form under the comments. Each layout holds one copy (suffix "Pivot" in the narrow
// one); both show the page's one form state.
Column {
    id: form
    property QtObject page
    property bool pivot: false
    readonly property string suffix: pivot ? "Pivot" : ""
    readonly property QtObject models: page ? page.PostModels : null
    spacing: 0

    // The form's buttons are plain shapes: the keyboard clicks them as the mouse does.
    function keyClick(event, click) {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            if (page)
                click()
            event.accepted = true
        }
    }
    function sendByKey() {
        if (!page)
            return
        page.SendButton_PointerPressed()
        page.SendButton_PointerReleased(true)
    }

    function shadeColor(shade) {
        return shade === 2 ? form.Universal.listMediumColor : shade === 1 ? form.Universal.listLowColor : "transparent"
    }

    Rectangle {
        objectName: "CommentSeparator" + form.suffix
        width: form.width
        height: 1
        color: form.Universal.foreground
        opacity: 0.2
    }

    // The upload's progress comes as a length from 0 to the window's width; the line shows that
    // share of the form's own width.
    Rectangle {
        objectName: "CommentProgressBar" + form.suffix
        visible: form.models ? form.models.UploadProgressVisibility === Visibility.Visible : false
        width: form.models && form.Window.width > 0
               ? form.width * Math.min(1, Math.max(0, form.models.UploadProgressValue / form.Window.width)) : 0
        height: 3
        color: Theme.AccentColor
    }

    Rectangle {
        objectName: "ReplyToPanel" + form.suffix
        visible: form.models ? form.models.ReplyToVisibility === Visibility.Visible : false
        width: form.width
        height: 30
        color: form.Universal.listLowColor
        Row {
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Label {
                objectName: "ReplyToText" + form.suffix
                text: form.models ? form.models.ReplyToText : ""
                font.pixelSize: 13
                color: Theme.LinkColor
            }
            Icon { name: "cancel"; color: form.Universal.foreground; width: 12; height: 12; anchors.verticalCenter: parent.verticalCenter }
        }
        TapHandler { onTapped: form.page.ReplyTo_Cancel() }
    }

    ListView {
        objectName: "PhotosPanel" + form.suffix
        width: form.width
        height: count > 0 ? 64 : 0
        visible: count > 0
        orientation: ListView.Horizontal
        spacing: 6
        leftMargin: 12
        clip: true
        model: form.models ? form.models.SelectedPhotos : null
        delegate: Item {
            objectName: "AttachedPicture" + index
            required property QtObject modelData
            required property int index
            width: 60
            height: 60
            y: 2
            PictureThumb {
                anchors.fill: parent
                source: parent.modelData ? parent.modelData.ThumbStream : ""
            }
            TapHandler { onTapped: form.page.RemoveAttachedPicture_Tapped(parent.modelData) }
        }
    }

    Row {
        width: form.width
        height: Math.max(44, box.implicitHeight)
        Rectangle {
            id: attach
            objectName: "AttachButton" + form.suffix
            width: 44
            height: parent.height
            color: form.shadeColor(form.page ? form.page.AttachButtonShade : 0)
            Behavior on color { ColorAnimation { duration: 100 } }
            Icon { name: "attach"; anchors.centerIn: parent; width: 20; height: 20; color: form.Universal.foreground }
            // Enter or Space on the focused button is its click.
            activeFocusOnTab: true
            Keys.onPressed: (event) => form.keyClick(event, () => { form.page.AttachButton_PointerPressed(); form.page.AttachButton_PointerReleased(true) })
            FocusRing { objectName: "FocusRing"; shown: attach.activeFocus }
            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                onEntered: form.page.AttachButton_PointerEntered()
                onExited: form.page.AttachButton_PointerExited()
                onPressed: form.page.AttachButton_PointerPressed()
                onReleased: (mouse) => form.page.AttachButton_PointerReleased(containsMouse)
            }
        }
        TextArea {
            id: box
            objectName: "txtNewComment" + form.suffix
            width: parent.width - 88
            placeholderText: "Комментарий"
            wrapMode: TextEdit.Wrap
            text: form.models ? form.models.CommentText : ""
            onTextChanged: {
                if (form.models && text !== form.models.CommentText)
                    form.models.CommentText = text
                if (form.page)
                    form.page.txtNewComment_TextChanging(text)
            }
            onActiveFocusChanged: if (form.page) { if (activeFocus) form.page.txtNewComment_GotFocus(); else form.page.txtNewComment_LostFocus() }
            // Ctrl+Enter sends; Enter alone starts a new line. Tab leaves the box (a comment has
            // no use for tab characters, a keyboard user needs a way out).
            Keys.onPressed: (event) => {
                if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && (event.modifiers & Qt.ControlModifier)) {
                    form.sendByKey()
                    event.accepted = true
                } else if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
                    const next = box.nextItemInFocusChain(event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier))
                    if (next)
                        next.forceActiveFocus(event.key === Qt.Key_Tab ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                    event.accepted = true
                }
            }
        }
        Rectangle {
            id: send
            objectName: "SendButton" + form.suffix
            width: 44
            height: parent.height
            opacity: form.page ? form.page.SendButtonOpacity : 0.5
            color: form.shadeColor(form.page ? form.page.SendButtonShade : 0)
            Behavior on color { ColorAnimation { duration: 100 } }
            Icon { name: "send"; anchors.centerIn: parent; width: 20; height: 20; color: form.Universal.foreground }
            activeFocusOnTab: true
            Keys.onPressed: (event) => form.keyClick(event, form.sendByKey)
            FocusRing { objectName: "FocusRing"; shown: send.activeFocus }
            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                onEntered: form.page.SendButton_PointerEntered()
                onExited: form.page.SendButton_PointerExited()
                onPressed: form.page.SendButton_PointerPressed()
                onReleased: (mouse) => form.page.SendButton_PointerReleased(containsMouse)
            }
        }
    }
}
