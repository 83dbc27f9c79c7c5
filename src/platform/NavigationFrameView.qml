import QtQuick

// Shows the content frame's current page; pages kept by the frame stay parented but hidden.
Item {
    id: host
    property QtObject frame
    clip: true

    function attach() {
        for (var i = 0; i < host.children.length; ++i)
            host.children[i].visible = false
        if (!host.frame)
            return
        var item = host.current
        if (!item)
            return
        item.parent = host
        item.anchors.fill = host
        item.visible = true
    }

    readonly property Item current: host.frame ? host.frame.ContentItem : null
    onCurrentChanged: attach()
    Component.onCompleted: attach()
    onFrameChanged: attach()
}
