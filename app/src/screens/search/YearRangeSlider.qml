import QtQuick
import QtQuick.Templates as T
import Lumora

// Two handles on one line of whole years; each handle carries its year above it.
T.RangeSlider {
    id: control
    property real startYear
    property real endYear
    signal startMoved(int year)
    signal endMoved(int year)

    stepSize: 1
    snapMode: T.RangeSlider.SnapAlways
    first.value: startYear
    second.value: endYear
    first.onMoved: control.startMoved(Math.round(first.value))
    second.onMoved: control.endMoved(Math.round(second.value))
    implicitHeight: 64
    // Room for the year tags over the end handles.
    leftPadding: 14
    rightPadding: 14
    focusPolicy: Qt.StrongFocus

    background: Item {
        x: control.leftPadding
        y: control.topPadding + control.availableHeight - 22
        width: control.availableWidth
        height: 4
        Rectangle {
            anchors.fill: parent
            radius: 2
            color: AppTheme.palette.divider
        }
        Rectangle {
            x: Math.min(control.first.visualPosition, control.second.visualPosition) * parent.width
            width: Math.abs(control.second.visualPosition - control.first.visualPosition) * parent.width
            height: parent.height
            radius: 2
            color: AppTheme.primary
        }
    }

    component Handle: Item {
        id: handle
        property real position
        property bool pressed
        property bool focused
        property real value
        x: control.leftPadding + position * (control.availableWidth - width)
        y: control.topPadding + control.availableHeight - 22 + 2 - height / 2
        implicitWidth: 22
        implicitHeight: 22
        // Each end is a slider of its own to screen readers, named with its year; the arrows move it.
        Accessible.role: Accessible.Slider
        Accessible.name: qsTr("search.year") + ": " + Math.round(value)
        Accessible.focusable: true
        readonly property real minimumValue: control.from
        readonly property real maximumValue: control.to
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: "white"
            border.width: handle.focused ? 3 : 0
            border.color: AppTheme.primary
            scale: handle.pressed ? 1.15 : 1
        }
        Rectangle {
            anchors { bottom: parent.top; bottomMargin: 6; horizontalCenter: parent.horizontalCenter }
            width: tag.implicitWidth + 12
            height: 22
            radius: 6
            color: AppTheme.primary
            AppText {
                id: tag
                anchors.centerIn: parent
                text: String(Math.round(handle.value))
                color: "white"
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
        }
    }

    first.handle: Handle {
        objectName: "startHandle"
        position: control.first.visualPosition
        pressed: control.first.pressed
        focused: control.visualFocus && control.first.handle.activeFocus
        value: control.first.value
    }
    second.handle: Handle {
        objectName: "endHandle"
        position: control.second.visualPosition
        pressed: control.second.pressed
        focused: control.visualFocus && control.second.handle.activeFocus
        value: control.second.value
    }
}
