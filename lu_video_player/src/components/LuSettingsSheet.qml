import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Qt5Compat.GraphicalEffects
import Lumora.Player

// Modal bottom sheet with the playback speeds and the subtitle tracks. Picks are reported at once and the
// sheet stays open; it closes by a tap on the scrim, a drag down or Escape.
Drawer {
    id: sheet

    property var theme: LuPlayerDefaults.theme
    property var labels: LuPlayerDefaults.labels
    property var speeds: LuPlayerDefaults.speeds
    property string fontFamily
    property bool rtl: false
    property real currentSpeed: 1
    // Tracks with a `label` each (player subtitles).
    property var subtitles: []
    property int currentSubtitle: -1

    // The sheet's own selection, taken from the current values on every opening.
    property real speed: 1
    property int subtitle: -1
    readonly property int subtitleCount: subtitles ? subtitles.length : 0

    // A label by its key; a caller's object may leave keys out.
    function label(key) {
        const text = labels ? labels[key] : undefined
        return text === undefined || text === null ? LuPlayerDefaults.labels[key] : text
    }

    signal speedPicked(real speed)
    signal subtitlePicked(int index)

    edge: Qt.BottomEdge
    // Opened by the player only, never by dragging from the window's edge.
    dragMargin: 0
    modal: true
    dim: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Overlay.overlay ? Overlay.overlay.width : implicitWidth
    height: Overlay.overlay ? Math.min(implicitHeight, Overlay.overlay.height) : implicitHeight
    padding: 0
    background: Item {}
    Overlay.modal: Rectangle { color: sheet.theme.scrim }

    onAboutToShow: {
        speed = currentSpeed
        subtitle = currentSubtitle
    }

    // One choice; announced as a radio button that is checked when selected.
    component Chip: T.AbstractButton {
        id: chip
        Accessible.onPressAction: if (chip.enabled && chip.visible) chip.clicked()
        property string label
        property bool selected
        signal tapped()

        text: label
        implicitWidth: chipText.implicitWidth + 32
        implicitHeight: chipText.implicitHeight + 18
        padding: 0
        focusPolicy: Qt.TabFocus
        // The button's own state is what screen readers get (a control sets its accessible state from it once they
        // connect): checked when selected, never toggled by a click.
        checkable: false
        checked: selected
        Accessible.role: Accessible.RadioButton
        Accessible.name: label
        Accessible.checkable: true
        Accessible.checked: selected
        Keys.onReturnPressed: chip.clicked()
        Keys.onEnterPressed: chip.clicked()
        onClicked: tapped()

        background: Rectangle {
            radius: Math.min(30, height / 2)
            color: chip.selected ? sheet.theme.accent : Qt.rgba(1, 1, 1, 0.07)
            border.width: 1
            border.color: chip.selected ? sheet.theme.accent : Qt.rgba(1, 1, 1, 0.12)
            Behavior on color { ColorAnimation { duration: 160 } }
            Behavior on border.color { ColorAnimation { duration: 160 } }

            RectangularGlow {
                anchors.fill: parent
                z: -1
                glowRadius: 14
                cornerRadius: parent.radius + glowRadius
                color: sheet.theme.accentSoft
                opacity: chip.selected ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 160 } }
            }
            LuFocusRing { visible: chip.visualFocus }
        }
        contentItem: LuText {
            id: chipText
            text: chip.label
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: sheet.theme.text
            font.family: sheet.fontFamily
            font.pixelSize: 14 // 13.5 rounded: pixel sizes are whole
            font.weight: chip.selected ? Font.Bold : Font.Medium
        }
        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }

    component SectionTitle: Row {
        property string icon
        property string text
        // At the reading direction's start: a Column does not mirror its children's places.
        anchors.left: parent.left
        spacing: 8
        LuIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: parent.icon
            size: 18
            color: sheet.theme.textMuted
        }
        LuText {
            anchors.verticalCenter: parent.verticalCenter
            text: parent.text
            color: sheet.theme.text
            font.family: sheet.fontFamily
            font.pixelSize: 15
            font.weight: Font.Bold
        }
    }

    contentItem: Item {
        implicitHeight: content.implicitHeight + 12 + 24
        // Hides the panel's bottom corners and side borders: square below, one border line on top.
        clip: true
        LayoutMirroring.enabled: sheet.rtl
        LayoutMirroring.childrenInherit: true

        Rectangle {
            objectName: "panel"
            x: -1
            width: parent.width + 2
            height: parent.height + 24
            radius: 24
            color: sheet.theme.panel
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.08)
        }

        Column {
            id: content
            x: 20
            y: 12
            width: parent.width - 40

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 40
                height: 4
                radius: 2
                color: Qt.rgba(1, 1, 1, 0.25)
            }
            Item { width: 1; height: 18 }
            SectionTitle {
                icon: "speed"
                text: sheet.label("speed")
            }
            Item { width: 1; height: 12 }
            Flow {
                width: parent.width
                spacing: 10
                Repeater {
                    id: speedChips
                    objectName: "speedChips"
                    model: sheet.speeds
                    Chip {
                        required property var modelData
                        label: LuFormat.speedLabel(modelData, sheet.label("normal"))
                        selected: modelData === sheet.speed
                        onTapped: {
                            sheet.speed = modelData
                            sheet.speedPicked(modelData)
                        }
                    }
                }
            }

            Column {
                objectName: "subtitleSection"
                width: parent.width
                visible: sheet.subtitleCount > 0

                Item { width: 1; height: 26 }
                SectionTitle {
                    icon: "closed_caption"
                    text: sheet.label("subtitles")
                }
                Item { width: 1; height: 12 }
                Flow {
                    width: parent.width
                    spacing: 10
                    // Chip 0 turns subtitles off; chip i + 1 is track i.
                    Repeater {
                        id: subtitleChips
                        objectName: "subtitleChips"
                        model: sheet.subtitleCount > 0 ? sheet.subtitleCount + 1 : 0
                        Chip {
                            required property int index
                            label: index === 0 ? sheet.label("subtitlesOff") : sheet.subtitles[index - 1].label
                            selected: sheet.subtitle === index - 1
                            onTapped: {
                                sheet.subtitle = index - 1
                                sheet.subtitlePicked(index - 1)
                            }
                        }
                    }
                }
            }
        }
    }
}
