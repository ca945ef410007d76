import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumora

// A modal sheet that rises from the bottom of the window with rounded top corners: a handle, a title and rows.
Popup {
    id: sheet
    property string title
    property color sheetColor: AppTheme.palette.surface
    property color handleColor: AppTheme.palette.divider
    default property alias rows: rowColumn.data

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: parent ? Math.min(parent.width, 560) : 560
    x: parent ? (parent.width - width) / 2 : 0
    // Always on the bottom edge, also when wrapped lines lay out only once the sheet shows and it grows. By the
    // content's height: the window would otherwise keep the sheet at the height that fitted above its old top. The
    // rise moves what is drawn (`lowered`, the share of the sheet still below the edge), never y.
    y: parent ? Math.max(0, parent.height - implicitHeight) : 0
    property real lowered: 0
    padding: 0
    topPadding: 0
    bottomPadding: 12
    // Screen readers announce the sheet as a dialog by its title; the dialog is the popup's own item.
    onAboutToShow: {
        const item = sheet.contentItem ? sheet.contentItem.parent : null
        if (item)
            item.Accessible.name = Qt.binding(() => sheet.title)
    }

    enter: Transition {
        NumberAnimation { property: "lowered"; from: 1; to: 0; duration: 200; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 120 }
    }
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.5) }

    background: Rectangle {
        transform: Translate { y: sheet.height * sheet.lowered }
        color: sheet.sheetColor
        radius: 20
        // Square bottom corners: only the top is rounded.
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: parent.radius
            color: parent.color
        }
    }

    contentItem: ColumnLayout {
        transform: Translate { y: sheet.height * sheet.lowered }
        spacing: 0
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            width: 40
            height: 4
            radius: 2
            color: sheet.handleColor
        }
        AppText {
            id: heading
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 8
            text: sheet.title
            font.pixelSize: 18
            font.weight: Font.ExtraBold
        }
        // In a window too low for every row, the rows scroll under the title instead of the sheet's top leaving the
        // window.
        Flickable {
            id: rowsView
            objectName: "sheetRows"
            readonly property real room: sheet.parent
                ? sheet.parent.height - heading.height - heading.Layout.bottomMargin - 28 - sheet.bottomPadding
                : rowColumn.implicitHeight
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(0, Math.min(rowColumn.implicitHeight, room))
            contentWidth: width
            contentHeight: rowColumn.implicitHeight
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            clip: interactive
            ScrollIndicator.vertical: ScrollIndicator { active: rowsView.interactive }
            ColumnLayout {
                id: rowColumn
                width: rowsView.width
                spacing: 0
            }
            // A row reached by the keyboard scrolls into view.
            Connections {
                target: rowsView.Window.window
                enabled: rowsView.interactive && sheet.visible
                function onActiveFocusItemChanged() {
                    let item = rowsView.Window.activeFocusItem
                    let inRows = false
                    for (let p = item; p; p = p.parent) {
                        if (p === rowColumn) {
                            inRows = true
                            break
                        }
                    }
                    if (!inRows)
                        return
                    const top = item.mapToItem(rowColumn, 0, 0).y
                    if (top < rowsView.contentY)
                        rowsView.contentY = top
                    else if (top + item.height > rowsView.contentY + rowsView.height)
                        rowsView.contentY = top + item.height - rowsView.height
                }
            }
        }
    }
}
