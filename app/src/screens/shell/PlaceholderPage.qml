import QtQuick
import QtQuick.Controls
import Lumora

// A page whose screen is still to come: its title and a way back.
Item {
    id: root
    property string title
    property bool canGoBack: true
    signal back()

    Rectangle {
        anchors.fill: parent
        color: AppTheme.palette.background
    }
    AppText {
        anchors.centerIn: parent
        text: root.title
        font.pixelSize: 24
        font.weight: Font.Bold
    }
    RoundIconButton {
        visible: root.canGoBack
        anchors { top: parent.top; left: parent.left; margins: 16 }
        icon.name: L10n.rtl ? "arrow_forward" : "arrow_back"
        text: qsTr("common.back")
        onClicked: Navigator.pop()
    }
}
