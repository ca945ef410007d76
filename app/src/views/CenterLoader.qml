import QtQuick
import Lumora

Item {
    Spinner {
        anchors.centerIn: parent
        width: 40
        height: 40
        running: parent.visible
    }
}
