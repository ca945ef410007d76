import QtQuick
import Lumora

// The top of a pushed page: the way back and the page's title.
Item {
    id: bar
    property string title
    property bool canGoBack: true
    height: 56

    FlatIconButton {
        id: back
        objectName: "backButton"
        visible: bar.canGoBack
        anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
        icon.name: L10n.rtl ? "arrow_forward" : "arrow_back"
        text: qsTr("common.back")
        focusPolicy: Qt.NoFocus
        onClicked: Navigator.pop()
    }
    AppText {
        anchors {
            left: bar.canGoBack ? back.right : parent.left
            leftMargin: bar.canGoBack ? 8 : 20
            right: parent.right
            rightMargin: 16
            verticalCenter: parent.verticalCenter
        }
        text: bar.title
        elide: Text.ElideRight
        // Screen readers announce where the person landed.
        Accessible.role: Accessible.Heading
        Accessible.name: text
        Accessible.ignored: text === ""
        font.pixelSize: bar.canGoBack ? 18 : 22
        font.weight: Font.Bold
    }
}
