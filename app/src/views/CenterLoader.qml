import QtQuick
import QtQuick.Controls
import Lumora

Item {
    BusyIndicator {
        anchors.centerIn: parent
        running: parent.visible
        palette.dark: AppTheme.primary
    }
}
