import QtQuick
import QtQuick.Layouts
import Lumora

// The cast, sideways: the mouse wheel scrolls it, and arrows at its ends do while the pointer is over it.
ColumnLayout {
    id: row
    objectName: "castRow"
    property var cast: []
    readonly property bool pointerOver: hover.hovered
    // An arrow's slide is under way.
    readonly property bool sliding: slide.running

    visible: cast.length > 0
    spacing: 12

    function page(forward) {
        // Forward is the reading direction.
        const step = rail.width * 0.8 * (forward !== L10n.rtl ? 1 : -1)
        const least = rail.originX - rail.leftMargin
        const most = least + Math.max(0, rail.contentWidth + rail.leftMargin + rail.rightMargin - rail.width)
        slide.to = Math.max(least, Math.min(rail.contentX + step, most))
        slide.restart()
    }

    SectionHeader {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        title: qsTr("detail.cast")
    }
    Item {
        Layout.fillWidth: true
        Layout.preferredHeight: 150
        HoverHandler { id: hover }

        HorizontalRail {
            id: rail
            objectName: "castRail"
            anchors.fill: parent
            spacing: 14
            model: row.cast
            delegate: CastTile {
                required property var modelData
                member: modelData
            }
            NumberAnimation on contentX { id: slide; running: false; duration: 250; easing.type: Easing.OutCubic }
        }
        RoundIconButton {
            objectName: "castBack"
            anchors { left: parent.left; leftMargin: 6; verticalCenter: parent.verticalCenter; verticalCenterOffset: -20 }
            // The start is on the right in a right-to-left page.
            visible: hover.hovered && (L10n.rtl ? !rail.atXEnd : !rail.atXBeginning)
            icon.name: L10n.rtl ? "chevron_right" : "chevron_left"
            text: qsTr("common.back")
            focusPolicy: Qt.NoFocus
            onClicked: row.page(false)
        }
        RoundIconButton {
            objectName: "castForward"
            anchors { right: parent.right; rightMargin: 6; verticalCenter: parent.verticalCenter; verticalCenterOffset: -20 }
            visible: hover.hovered && (L10n.rtl ? !rail.atXBeginning : !rail.atXEnd)
            icon.name: L10n.rtl ? "chevron_left" : "chevron_right"
            text: qsTr("common.see_all")
            focusPolicy: Qt.NoFocus
            onClicked: row.page(true)
        }
    }
    Item { Layout.preferredHeight: 8 }
}
