import QtQuick
import QtQuick.Controls.Universal
import Veltora 1.0

// A comment's text with its pictures, videos and links; a tapped picture goes to the page's
// CommentImageTapped with the comment.
ScrollableTextBlock {
    id: textBlock
    objectName: "CommentText"
    property QtObject item
    property QtObject page
    dataContext: item
    text: item ? CommentEditText.shownText(item.ComContent) : ""
    commentID: item ? item.ComID : ""
    fontSize: 15
    Component.onCompleted: textBlock.CommentImageTapped.connect((sender, e) => {
        if (textBlock.page && textBlock.page.CommentImageTapped)
            textBlock.page.CommentImageTapped(textBlock.item, e.ImageUrl)
    })
}
